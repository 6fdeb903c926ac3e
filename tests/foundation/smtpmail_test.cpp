/*
 * Exercises the mail functions end to end: the SMTP tests send to a test server on the loopback
 * address, take back the raw messages it stored, and split them with parsemail to compare
 * envelope, headers and decoded parts. The log filled by a send is checked too, both for what it
 * must say and for passwords it must not contain. The desktop client test replaces the mail
 * program with a shell script that records its arguments. The authority file, client program and
 * error handler are set through global setters, so the tests that change them reset them at their
 * end.
 */
#include "foundation/smtpmail.h"

#include "common/testsupport.h"
#include "platform/qtprint.h"
#include "smtpserver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Failure messages stream logs and server output.
static std::ostream &operator<<(std::ostream &os, const QString &text)
{
    // The operator stands in the global namespace, where QString is declared, so that
    // argument-dependent lookup finds it from inside the test framework's templates.
    return os << text.toStdString();
}

namespace
{

using testsupport::SmtpServer;
using testsupport::SmtpServerOptions;
using testsupport::TestCertificate;

// A received message split into its envelope, headers and decoded MIME parts.
struct receivedmail {
    // Envelope recipients in the order the message lists them. Blind copies show up here although
    // no header names them.
    QStringList envelopeto;
    QString envelopefrom;
    QMap<QString, QString> headers; // lower-case names
    struct part {
        QString contenttype;
        QString filename;
        QByteArray data;
    };
    QList<part> parts;
};

// Headers end at the first empty line. The envelope is read from the x-envelope-to and
// x-envelope-from lines, where the first may repeat and is collected into a list; another repeated
// header keeps its last value. Parts are filled only for a multipart message with a quoted
// boundary, and their data is taken to be base64.
receivedmail parsemail(const QByteArray &raw)
{
    receivedmail mail;
    const qsizetype split = raw.indexOf("\r\n\r\n");
    for (const QByteArray &line : raw.left(split).split('\n')) {
        // Splitting at the line feed leaves a carriage return at the end of the line, which
        // trimming removes.
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = text.left(colon).toLower();
        const QString value = text.mid(colon + 1).trimmed();
        if (name == QLatin1String("x-envelope-to"))
            mail.envelopeto << value;
        else if (name == QLatin1String("x-envelope-from"))
            mail.envelopefrom = value;
        else
            mail.headers[name] = value;
    }
    const QRegularExpression boundaryre(QStringLiteral("boundary=\"([^\"]+)\""));
    const QString boundary = boundaryre.match(mail.headers.value(QStringLiteral("content-type"))).captured(1);
    if (boundary.isEmpty())
        return mail;
    const QList<QByteArray> chunks = raw.mid(split).split('\n');
    QByteArray current;
    bool inpart = false;
    // Stores the part gathered so far. At the first delimiter inpart is still false, so text
    // before the first part is dropped instead of becoming a part.
    auto finish = [&]() {
        if (!inpart)
            return;
        receivedmail::part p;
        const qsizetype end = current.indexOf("\r\n\r\n");
        const QString head = QString::fromUtf8(current.left(end));
        // Takes the text after the header name up to the first semicolon, so "text/plain; name=x"
        // gives text/plain.
        p.contenttype =
            head.section(QStringLiteral("Content-Type: "), 1).section(QLatin1Char(';'), 0, 0).trimmed();
        p.filename = QRegularExpression(QStringLiteral("filename=\"([^\"]+)\"")).match(head).captured(1);
        // The four bytes of the empty line are skipped, and the line breaks that wrap the base64
        // text are removed before decoding.
        p.data = QByteArray::fromBase64(current.mid(end + 4).replace("\r\n", ""));
        mail.parts << p;
    };
    for (const QByteArray &line : chunks) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed == "--" + boundary.toLatin1() || trimmed == "--" + boundary.toLatin1() + "--") {
            finish();
            current.clear();
            // An opening delimiter is two characters longer than the boundary and a closing one
            // four: for boundary abc, --abc has 5 characters and starts a part, while --abc-- has
            // 7 and ends the last one.
            inpart = trimmed.size() == boundary.size() + 2;
            continue;
        }
        if (inpart)
            current += line + "\n";
    }
    return mail;
}

// A loopback port that was free a moment ago and has no listener now.
int freeport()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays zero from the initialisation, which makes bind choose a free one; getsockname
    // then reads back which it was. Closing the socket leaves the port without a listener, though
    // another process could take it afterwards.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

QString logtext(const QStringList &log)
{
    return log.join(QLatin1Char('\n'));
}

class SmtpMailTest : public ::testing::Test
{
protected:
    // Writes a file into the test's own directory and returns its full path. An existing file of
    // that name is overwritten. The QFile closes on return, so the data is on disk before the code
    // under test opens it.
    QString file(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // The framework builds a new fixture for each test, so files of one test are not seen by
    // another; the directory is removed with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(SmtpMailTest, PlainMailArrivesWithCopiesBlindCopiesAndExistingAttachments)
{
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.error();
    const QString present = file(QStringLiteral("report.txt"), "line one\r\nline two\r\n");
    const QString missing = m_dir.filePath(QStringLiteral("gone.pdf"));
    QStringList log;
    // Recipients are separated by commas here and copies by a semicolon, with an exclamation mark
    // making a copy blind. Attachments are joined with a vertical bar; the one that does not exist
    // is left out without failing the send.
    ASSERT_TRUE(sendsmtpmail(log, server.server(), QStringLiteral("shop@example.test"),
                             QStringLiteral("lab@example.test, second@example.test"),
                             QStringLiteral("copy@example.test;!hidden@example.test"),
                             QStringLiteral("Order 12"), present + QLatin1Char('|') + missing,
                             {QStringLiteral("<p>Hello</p>")}, true, QStringLiteral("The Shop")))
        << logtext(log);

    const QList<QByteArray> mails = server.messages();
    ASSERT_EQ(mails.size(), 1);
    const receivedmail mail = parsemail(mails.at(0));
    EXPECT_EQ(mail.envelopefrom, QStringLiteral("shop@example.test"));
    // The envelope holds direct recipients first, then open copies, then blind ones, the last
    // without their exclamation mark.
    EXPECT_EQ(mail.envelopeto, (QStringList{"lab@example.test", "second@example.test", "copy@example.test",
                                            "hidden@example.test"}));
    EXPECT_EQ(mail.headers.value("to"), QStringLiteral("<lab@example.test>, <second@example.test>"));
    EXPECT_EQ(mail.headers.value("cc"), QStringLiteral("<copy@example.test>"));
    EXPECT_FALSE(mail.headers.contains("bcc"));
    EXPECT_FALSE(mails.at(0).contains("hidden@example.test\r\n\r\n")) << "blind copy in a header";
    EXPECT_EQ(mail.headers.value("from"), QStringLiteral("\"The Shop\" <shop@example.test>"));
    EXPECT_EQ(mail.headers.value("subject"), QStringLiteral("Order 12"));
    // Two parts are the body and report.txt; gone.pdf must not leave an empty part behind.
    ASSERT_EQ(mail.parts.size(), 2);
    EXPECT_EQ(mail.parts.at(0).contenttype, QStringLiteral("text/html"));
    EXPECT_EQ(mail.parts.at(0).data, QByteArray("<p>Hello</p>"));
    EXPECT_EQ(mail.parts.at(1).contenttype, QStringLiteral("text/plain"));
    EXPECT_EQ(mail.parts.at(1).filename, QStringLiteral("report.txt"));
    EXPECT_EQ(mail.parts.at(1).data, QByteArray("line one\r\nline two\r\n"));

    // The position of these three lines is fixed. value() gives an empty string past the end, so a
    // log that is too short fails the comparison instead of stopping the program.
    EXPECT_EQ(log.value(0), QStringLiteral(" INFO: 127.0.0.1 on port ") + QString::number(server.port()));
    EXPECT_EQ(log.value(1),
              QStringLiteral(" INFO: From shop@example.test to lab@example.test, second@example.test"));
    EXPECT_EQ(log.value(2), QStringLiteral(" INFO: Attached ") + present);
    EXPECT_FALSE(logtext(log).contains(QStringLiteral("gone.pdf")));
    EXPECT_TRUE(log.contains(QStringLiteral(" INFO: Was connected"))) << logtext(log);
    EXPECT_FALSE(QFile::exists(present)) << "the delete flag removes what was attached";
}

TEST_F(SmtpMailTest, RefusedMailAndMissingServerAreReportedAsFailures)
{
    SmtpServerOptions options;
    options.refuse = true;
    SmtpServer refusing(options);
    ASSERT_TRUE(refusing.started()) << refusing.error();
    QStringList log;
    EXPECT_FALSE(sendsmtpmail(log, refusing.server(), QStringLiteral("a@example.test"),
                              QStringLiteral("b@example.test"), QString(), QStringLiteral("s"), QString(),
                              {QStringLiteral("x")}, false, QString()));
    // The server's refusal reaches the log as an INFO line; the failure itself is told by the
    // return value.
    EXPECT_TRUE(log.contains(QStringLiteral(" INFO: 554 Message refused by policy"))) << logtext(log);
    // A reply ends in a line break on the wire, which must not get into the log, where an entry is
    // one line.
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            << line.toStdString();
    EXPECT_FALSE(sendsimplemail(QStringLiteral("s"), QStringLiteral("text"), refusing.server(),
                                QStringLiteral("a@example.test"), QStringLiteral("b@example.test"),
                                QString()));
    EXPECT_TRUE(refusing.messages().isEmpty());

    // A port nobody listens on.
    const QString closed = QStringLiteral("127.0.0.1:") + QString::number(freeport());
    EXPECT_FALSE(sendsmtpmail(log, closed, QStringLiteral("a@example.test"), QStringLiteral("b@example.test"),
                              QString(), QStringLiteral("s"), QString(), {}, false, QString()));
    EXPECT_TRUE(log.contains(QStringLiteral(" ERROR: Not connected"))) << logtext(log);
    // The test does not clear log between the sends, and neither the refused mail nor the failed
    // connection may report this line.
    EXPECT_FALSE(log.contains(QStringLiteral(" INFO: Was connected")));
}

TEST_F(SmtpMailTest, SimpleMailGoesAsPlainText)
{
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(sendsimplemail(QStringLiteral("Note"), QStringLiteral("a < b & c"), server.server(),
                               QStringLiteral("a@example.test"), QStringLiteral("b@example.test"),
                               QStringLiteral("!c@example.test")));
    const QList<QByteArray> mails = server.messages();
    ASSERT_EQ(mails.size(), 1);
    const receivedmail mail = parsemail(mails.at(0));
    ASSERT_EQ(mail.parts.size(), 1);
    EXPECT_EQ(mail.parts.at(0).contenttype, QStringLiteral("text/plain"));
    // The body is sent as it was given, with < and & not turned into HTML entities, and ends in a
    // line break.
    EXPECT_EQ(mail.parts.at(0).data, QByteArray("a < b & c\r\n"));
    EXPECT_EQ(mail.envelopeto, (QStringList{"b@example.test", "c@example.test"}));
}

// Every TLS mode against the server that fits it, with a log-in; the password must not be logged.
TEST_F(SmtpMailTest, TlsModesLogInAndSend)
{
    TestCertificate certificate;
    ASSERT_TRUE(certificate.ok()) << certificate.error();
    // Without this the client would not accept the test certificate, as TlsFailuresSendNothing
    // shows.
    setmailcafile(certificate.certificate());
    // Pairs the server's TLS behaviour with the account's settings: TLS 2 and 3 go to a server
    // that upgrades the connection by STARTTLS, TLS 1 to one that speaks TLS from the first byte.
    struct row {
        SmtpServerOptions::Tls servertls;
        int tls;
        int sslv;
    };
    for (const row &r : {row{SmtpServerOptions::starttls, 2, 0}, row{SmtpServerOptions::starttls, 3, 1},
                         row{SmtpServerOptions::implicit, 1, 1}}) {
        SCOPED_TRACE(r.tls);
        SmtpServerOptions options;
        options.tls = r.servertls;
        options.certificate = &certificate;
        // User name and password joined by a colon; they must match the account below for the
        // log-in to succeed.
        options.auth = QStringLiteral("shop:s3cret!");
        SmtpServer server(options);
        ASSERT_TRUE(server.started()) << server.error();
        SMTPDefn account;
        account.Hostname = QStringLiteral("127.0.0.1");
        account.Port = server.port();
        account.Username = QStringLiteral("shop");
        account.Password = QStringLiteral("s3cret!");
        account.TLS = r.tls;
        account.SSLV = r.sslv;
        // The length is given because the data starts with a zero byte, at which a plain string
        // literal would be taken to end.
        const QString attached = file(QStringLiteral("a.dat"), QByteArray("\x00\x01\x02", 3));
        QStringList log;
        EXPECT_TRUE(sendsmtpmailtls(log, account, QStringLiteral("shop@example.test"), false,
                                    {QStringLiteral("Plain"), QStringLiteral("text")}, attached,
                                    QStringLiteral("Secure"), QString(),
                                    QStringLiteral("a@example.test;b@example.test")))
            << logtext(log) << server.serverLog();
        // SSLV decides the rest of the first log line: 1 names TLS 1.2 alone, while 0 adds a
        // method and lists the older versions as well.
        EXPECT_EQ(log.value(0),
                  QStringLiteral(" INFO: 127.0.0.1 on port ") + QString::number(server.port()) +
                      (r.sslv == 1 ? QStringLiteral(" Versions=sslvTLSV1_2")
                                   : QStringLiteral(
                                         " Method=sslvSSLv3 Versions=sslvTLSV1_2,sslvTLSV1_1, sslvTLSv1")));
        EXPECT_FALSE(logtext(log).contains(QStringLiteral("s3cret")));
        const QList<QByteArray> mails = server.messages();
        ASSERT_EQ(mails.size(), 1);
        const receivedmail mail = parsemail(mails.at(0));
        EXPECT_EQ(mail.envelopeto, (QStringList{"a@example.test", "b@example.test"}));
        ASSERT_EQ(mail.parts.size(), 2);
        EXPECT_EQ(mail.parts.at(0).contenttype, QStringLiteral("text/plain"));
        EXPECT_EQ(mail.parts.at(1).contenttype, QStringLiteral("application/octet-stream"));
        EXPECT_EQ(mail.parts.at(1).data, QByteArray("\x00\x01\x02", 3));
        // This send passes false for deleting, so the attachment survives, unlike the one in the
        // plain mail test.
        EXPECT_TRUE(QFile::exists(attached));
    }
    setmailcafile(QString());
}

TEST_F(SmtpMailTest, TlsFailuresSendNothing)
{
    TestCertificate certificate;
    ASSERT_TRUE(certificate.ok()) << certificate.error();
    SmtpServerOptions options;
    options.tls = SmtpServerOptions::starttls;
    options.certificate = &certificate;
    options.auth = QStringLiteral("shop:right");
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error();
    SMTPDefn account;
    account.Hostname = QStringLiteral("127.0.0.1");
    account.Port = server.port();
    account.Username = QStringLiteral("shop");
    account.Password = QStringLiteral("wrong");
    account.TLS = 2;
    QStringList log;

    // The certificate is not trusted until its authority is named.
    EXPECT_FALSE(sendsmtpmailtls(log, account, QStringLiteral("s@example.test"), false, {QStringLiteral("x")},
                                 QString(), QStringLiteral("s"), QString(),
                                 QStringLiteral("a@example.test")));
    // With the authority known the handshake can succeed, so the next send gets as far as the
    // log-in and fails on the password. The order matters: set earlier, the first send would not
    // test the certificate check.
    setmailcafile(certificate.certificate());
    EXPECT_FALSE(sendsmtpmailtls(log, account, QStringLiteral("s@example.test"), false, {QStringLiteral("x")},
                                 QString(), QStringLiteral("s"), QString(),
                                 QStringLiteral("a@example.test")));
    EXPECT_TRUE(logtext(log).contains(QStringLiteral(" Error: Not Authenticated "))) << logtext(log);
    // A rejected password must stay out of the log just as an accepted one does.
    EXPECT_FALSE(logtext(log).contains(QStringLiteral("wrong")));

    // TLS required of a server that does not offer it.
    SmtpServer plain;
    ASSERT_TRUE(plain.started()) << plain.error();
    // Only the port changes, so the account still asks for TLS 2 and must not fall back to sending
    // unencrypted.
    account.Port = plain.port();
    EXPECT_FALSE(sendsmtpmailtls(log, account, QStringLiteral("s@example.test"), false, {QStringLiteral("x")},
                                 QString(), QStringLiteral("s"), QString(),
                                 QStringLiteral("a@example.test")));
    EXPECT_TRUE(plain.messages().isEmpty());
    EXPECT_TRUE(server.messages().isEmpty());
    setmailcafile(QString());
}

TEST_F(SmtpMailTest, OrderFileMailLeavesOutListedNames)
{
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.error();
    // The values of USER and refer make up the subject, giving "Smith: J123".
    const QString order =
        file(QStringLiteral("order.txt"), "USER=Smith\r\nrefer=J123\r\nsecret=x\r\nlens=SV\r\n");
    // Names one entry to leave out, so of the four order lines three remain in the body: USER,
    // refer and lens.
    const QString omit = file(QStringLiteral("omit.txt"), "secret\r\n");
    // Both mails go to the same server, which keeps them in order: index 0 has the order lines in
    // its body, index 1 was sent with attachonly and has just the opening sentence.
    for (const bool attachonly : {false, true}) {
        ASSERT_TRUE(mailorderfile(omit, order, server.server(), QStringLiteral("a@example.test"),
                                  QStringLiteral("b@example.test"), QString(), attachonly));
    }
    const QList<QByteArray> mails = server.messages();
    ASSERT_EQ(mails.size(), 2);
    const receivedmail full = parsemail(mails.at(0));
    EXPECT_EQ(full.headers.value("subject"), QStringLiteral("Smith: J123"));
    EXPECT_EQ(full.parts.at(0).data,
              QByteArray("Please find order attached.\r\n\r\nUSER=Smith\r\nrefer=J123\r\nlens=SV"));
    ASSERT_EQ(full.parts.size(), 2);
    EXPECT_TRUE(full.parts.at(1).data.contains("secret=x")) << "the attachment is the whole order file";
    EXPECT_EQ(parsemail(mails.at(1)).parts.at(0).data, QByteArray("Please find order attached.\r\n"));
}

TEST(MailNames, ServerRepliesAreOneLogLineOfText)
{
    const struct {
        QByteArray reply;
        QString line;
    } cases[] = {
        {"250 2.0.0 Ok: queued as 4F2A81C0123\r\n", "250 2.0.0 Ok: queued as 4F2A81C0123"},
        {"451 4.3.0 temporary\rfailure\r\n", "451 4.3.0 temporary failure"},
        {QByteArray("554 a\0b\tc\x1b[0m\r\n", 15), "554 a b c [0m"},
        {"550 <m\xc3\xbcller@example.de> unknown\r\n",
         QString::fromUtf8("550 <m\xc3\xbcller@example.de> unknown")},
        {"\r\n", ""},
    };
    // The ending line break is dropped and control characters inside become spaces: the zero byte,
    // tab and escape of the third reply give "554 a b c [0m". UTF-8 letters are kept, and a reply
    // of only a line break gives an empty line. The size is passed because a reply may contain a
    // zero byte.
    for (const auto &c : cases)
        EXPECT_EQ(smtpreplyline(c.reply.constData(), c.reply.size()), c.line) << c.reply.toStdString();
}

TEST(MailNames, DisplayNameAndCopyLists)
{
    struct row {
        const char *address;
        const char *exe;
        const char *expected;
    };
    // The name is the address before the @ with its words capitalised, followed by a label for the
    // program in brackets. An address without @ gives an empty name, so the result begins with the
    // space. The label comes from the file name without its directory, and some programs have a
    // label of their own, as trackmaster gives Tracking.
    for (const row &r :
         {row{"john smith@x", "/opt/orbilex/orbilex", "John Smith (Orbilex)"},
          row{"noat", "orbilex", " (Orbilex)"}, row{"a@x", "qvlwsmain.exe", "A (Webservice)"},
          row{"a@x", "qvlisapi", "A (Quarendel)"}, row{"a@x", "trackmaster", "A (Tracking)"}}) {
        SCOPED_TRACE(r.address);
        EXPECT_EQ(maildisplayname(QString::fromUtf8(r.address), QString::fromUtf8(r.exe)),
                  QString::fromUtf8(r.expected));
    }
    tmailmessage message;
    // Entries are split at semicolons and trimmed. The exclamation mark sends two@x to the blind
    // copies and is removed, and the empty entries after it are dropped.
    addmailccbcc(QStringLiteral("one@x; !two@x;;"), message);
    EXPECT_EQ(message.cc, QStringList{"one@x"});
    EXPECT_EQ(message.bcc, QStringList{"two@x"});
}

TEST_F(SmtpMailTest, DesktopMailClientGetsTheMessage)
{
    const QString argsfile = m_dir.filePath(QStringLiteral("args.txt"));
    // The script writes its arguments one to a line and replaces the file on each run, so a later
    // read sees only the latest call. It exits with 0 unless FAKE_EXIT is set in the environment.
    const QString script =
        file(QStringLiteral("fake-email"), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                               argsfile.toUtf8() + "\"\nexit ${FAKE_EXIT:-0}\n");
    // The program is started directly as a file, so it needs the execute permission that a newly
    // written file lacks.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setmailclientprogram(script);
    QStringList errors;
    // The handler refers to the local errors list, so it has to be cleared before the test
    // returns.
    setmailerrorhandler([&errors](const QString &text) { errors << text; });

    EXPECT_EQ(sendmapimail(QStringLiteral("Subj"), QStringLiteral("Body"), QStringLiteral("/tmp/x.zip"),
                           QString(), QString(), QString(), QStringLiteral("lab@example.test")),
              0);
    QFile args(argsfile);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The recipient comes last and without an option name. Reading right after the call works only
    // if sendmapimail waits for the program to finish.
    EXPECT_EQ(
        QString::fromUtf8(args.readAll()),
        QStringLiteral("--utf8\n--subject\nSubj\n--body\nBody\n--attach\n/tmp/x.zip\nlab@example.test\n"));
    args.close();
    // Without a recipient the compose window opens with none.
    EXPECT_EQ(
        sendmapimail(QStringLiteral("S"), QString(), QString(), QString(), QString(), QString(), QString()),
        0);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // An empty attachment adds no --attach, but an empty body is still passed and shows as the
    // blank line after --body.
    EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("--utf8\n--subject\nS\n--body\n\n"));
    EXPECT_TRUE(errors.isEmpty());

    setmailclientprogram(m_dir.filePath(QStringLiteral("no-such-program")));
    EXPECT_EQ(
        sendmapimail(QStringLiteral("S"), QString(), QString(), QString(), QString(), QString(), QString()),
        -1);
    // A program that cannot be started gives -1 and one call of the handler; the two successful
    // calls before it left the list empty.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Error sending mail (-1).")});
    setmailclientprogram(QString());
    setmailerrorhandler({});
}

} // namespace

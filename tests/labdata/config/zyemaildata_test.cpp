/*
 * Drives the mail composer from template to delivery against servers that run inside the test. A
 * test fills the settings map, builds a body from a template, lines or a table, sets subject and
 * recipient and calls Sendemail, which goes by SMTP, web service or desktop mail client as the
 * settings say. The results are checked at both ends: what the server received, and the composer's
 * flags, status text, logs and lastemail.txt. Composer and settings are held in the process-wide
 * commondata, so the fixture starts and shuts them down around each test, and settings changed
 * after a send must be fetched again.
 */
#include "labdata/config/zyemaildata.h"

#include "configfolder.h"
#include "configtestutil.h"
#include "foundation/cipher.h"
#include "foundation/processes.h"
#include "foundation/settingstable.h"
#include "foundation/smtpmail.h"
#include "foundation/smtpserver.h"
#include "foundation/switches.h"
#include "foundation/systemqueries.h"
#include "foundation/ziparchive.h"
#include "labconnect/emaildata.h"
#include "labconnect/fakeservice.h"
#include "labdata/config/zycommon.h"
#include "labdata/tables/labtables.h"
#include "platform/clock.h"

#include <QMap>
#include <QRegularExpression>

namespace
{

using testsupport::FakeWebService;
using testsupport::SmtpServer;
using testsupport::SmtpServerOptions;

// The settings the composer reads, held in a map that a test can change between two sends. An ID
// that is not there gives nullopt and not an empty text.
class MapSettings : public settingstablesource
{
public:
    std::optional<QString> findvalue(const QString &settingid) const override
    {
        // Compared row by row without regard to case, which QMap's own look-up cannot do; the
        // look-up of INVSUBJECTFR below depends on it.
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.key().compare(settingid, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return std::nullopt;
    }
    QMap<QString, QString> values;
};

// A received message: envelope, headers and its MIME parts decoded.
struct receivedmail {
    // One entry for each X-Envelope-To line, in the order received. These are the addresses the
    // mail was really delivered to, whatever its visible headers say.
    QStringList envelopeto;
    // A header that occurs twice keeps its last value.
    QMap<QString, QString> headers; // lower-case names
    struct part {
        QString contenttype;
        QString filename;
        QByteArray data;
    };
    QList<part> parts;
};

// Splits a raw message at its first blank line, reads the headers above it and cuts the rest into
// parts at the boundary. It handles just what these tests receive: the boundary must be quoted and
// on the same line as Content-Type, and the parts must be in base64.
receivedmail parsemail(const QByteArray &raw)
{
    receivedmail mail;
    const qsizetype split = raw.indexOf("\r\n\r\n");
    // Splitting at the line feed leaves a carriage return at the end of the line, which the
    // trimming below removes.
    for (const QByteArray &line : raw.left(split).split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        // A line without a colon, such as a folded continuation, is skipped and not joined to the
        // header before it.
        if (colon < 0)
            continue;
        const QString name = text.left(colon).toLower();
        if (name == QLatin1String("x-envelope-to"))
            mail.envelopeto << text.mid(colon + 1).trimmed();
        else
            mail.headers[name] = text.mid(colon + 1).trimmed();
    }
    const QString boundary = QRegularExpression(QStringLiteral("boundary=\"([^\"]+)\""))
                                 .match(mail.headers.value(QStringLiteral("content-type")))
                                 .captured(1);
    // The line feed in front ties the marker to the start of a line, so the boundary text in the
    // Content-Type header cannot match.
    const QByteArray marker = "\n--" + boundary.toLatin1();
    QList<QByteArray> chunks;
    // Each chunk runs from behind one marker to the next one, and the last to the end of the
    // message. The search gives -1 when no marker is left, which ends the loop.
    for (qsizetype at = raw.indexOf(marker, split); at >= 0;) {
        const qsizetype next = raw.indexOf(marker, at + marker.size());
        chunks << raw.mid(at + marker.size(), next < 0 ? -1 : next - at - marker.size());
        at = next;
    }
    for (const QByteArray &chunk : chunks) {
        const qsizetype end = chunk.indexOf("\r\n\r\n");
        // The closing marker has two more dashes after the boundary, so its chunk starts with "--"
        // and is no part. A chunk without a blank line has no body to read.
        if (end < 0 || chunk.startsWith("--"))
            continue;
        const QString head = QString::fromUtf8(chunk.left(end));
        receivedmail::part p;
        // Takes what stands between the header's name and the first semicolon, so "text/html;
        // charset=utf-8" gives "text/html".
        p.contenttype =
            head.section(QStringLiteral("Content-Type: "), 1).section(QLatin1Char(';'), 0, 0).trimmed();
        p.filename = QRegularExpression(QStringLiteral("filename=\"([^\"]+)\"")).match(head).captured(1);
        // The body starts four bytes on, behind the blank line. The line breaks of the base64 text
        // are removed before it is decoded.
        p.data = QByteArray::fromBase64(chunk.mid(end + 4).replace("\r\n", ""));
        mail.parts << p;
    }
    return mail;
}

// Gives each test a composer of its own with a known laboratory, customer, user, clock and IP
// address. No mail route is set here; a test chooses one by adding its settings.
class MailComposer : public configtest::FilesFolderTest
{
protected:
    void SetUp() override
    {
        FilesFolderTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("local")));
        ASSERT_TRUE(QDir().mkpath(filespath("layout_files")));
        platform::setLocalFolderOverride(path("local/"));
        // The server log contains this machine's IP address. A fixed look-up makes it predictable,
        // and the reset drops an address found earlier.
        sethostlookup([] { return QStringLiteral("127.0.0.1"); });
        resetlocalip();
        // The lambda refers to this fixture, so TearDown has to remove it before the fixture goes.
        setsharedsettingstable([this]() -> settingstablesource * { return &m_settings; });
        // The ampersand in the laboratory's name and the angle brackets in the customer's show
        // whether values are escaped on their way into the HTML. The password is stored
        // enciphered, as the composer deciphers what it reads.
        m_settings.values = {
            {"LabName", "Lens & Co"},
            {"LabAddress1", "1 High St"},
            {"LabTown", "Leeds"},
            {"Labemail", "lab@example.test"},
            {"Labccemail", "cc@example.test"},
            {"SMTPPassword", encrypttohex(QStringLiteral("s3cret!"))},
        };
        m_customers.customer.name = QStringLiteral("Smith <Optical>");
        m_customers.customer.account = QStringLiteral("A100");
        m_tables.customertable = &m_customers;
        labtables = &m_tables;
        // Makes the composer in commondata. The folders, settings and tables are put in place
        // first, so they are there for whatever the start-up reads.
        zycommonstartup();
        currentusername = QStringLiteral("anne");
        ASSERT_TRUE(commondata.EmailObj);
    }
    void TearDown() override
    {
        // Shut down first, while the tables and settings that the shared objects may use still
        // exist.
        zycommonshutdown();
        labtables = nullptr;
        setsharedsettingstable({});
        sethostlookup({});
        resetlocalip();
        // Takes back NOEMAIL, should a test have ended before doing so; later tests would
        // otherwise send nothing.
        setcommandlineparams({});
        platform::setLocalFolderOverride(QString());
        FilesFolderTest::TearDown();
    }

    // Looked up afresh at each call, because a test may put a new composer into commondata, after
    // which a kept reference would be invalid.
    tzyEmailData &composer() { return *commondata.EmailObj; }
    void layout(const QString &name, const QByteArray &text)
    {
        writefile(filespath(QStringLiteral("layout_files/") + name), text);
    }
    // The lines are joined with a bare line feed, so the expected texts contain no carriage
    // returns even where the template has them.
    QString body() const { return commondata.EmailObj->outlist.join(QLatin1Char('\n')); }
    QString attachment(const QString &name, const QByteArray &bytes)
    {
        writefile(path(name), bytes);
        return path(name);
    }
    QString lastemail()
    {
        return QString::fromLatin1(readfile(getlocalfolder() + QStringLiteral("lastemail.txt")));
    }

    // The port is asked from the running server, so this must be called after the server has
    // started.
    void usesmtp(const SmtpServer &server)
    {
        m_settings.values[QStringLiteral("SMTPServer")] = QStringLiteral("127.0.0.1");
        m_settings.values[QStringLiteral("SMTPPort")] = QString::number(server.port());
    }

    MapSettings m_settings;
    tcustomerjartable m_customers;
    tlabtables m_tables;
    // 3 December 2026, 09:05:00. Day and month differ, so a swapped date would show up in the
    // body, the log stamps, the log's name 03Emails.log and the archive stamp 261203090500.
    platform::FakeClock m_clock{QDateTime(QDate(2026, 12, 3), QTime(9, 5))};
    platform::ClockOverride m_clockguard{m_clock};
};

// Placeholder names match in either case and their values are trimmed and escaped, so " 42 "
// becomes 42. An unknown placeholder stays as it is, and data lines without a name or without an
// equals sign are ignored.
TEST_F(MailComposer, FillsFixedAndDataPlaceholdersWithValuesEscaped)
{
    layout(QStringLiteral("confirm.htm"), "<html><body>\r\n"
                                          "<p>{CUSNAME} ({cusno}) from {labname}, {labtown}</p>\r\n"
                                          "<p>{user} {Reportdate} {subjectreference}</p>\r\n"
                                          "<p>Job {job}: {note} {unknown}</p>\r\n"
                                          "</body></html>\r\n");
    composer().SubjectReference = QStringLiteral("R&D");
    composer().processtemplate(QStringLiteral("confirm.htm"),
                               {QStringLiteral("job= 42 "), QStringLiteral("note=a<b>&\"c\""),
                                QStringLiteral("=no name"), QStringLiteral("noequals")},
                               QString());
    EXPECT_FALSE(composer().MissingTemplate);
    // The ampersand has to be escaped before the other characters; done last, it would turn &lt;
    // into &amp;lt;.
    EXPECT_EQ(body(), QStringLiteral("<html><body>\n"
                                     "<p>Smith &lt;Optical&gt; (A100) from Lens &amp; Co, Leeds</p>\n"
                                     "<p>anne 03/12/26 09:05 R&amp;D</p>\n"
                                     "<p>Job 42: a&lt;b&gt;&amp;&quot;c&quot; {unknown}</p>\n"
                                     "</body></html>"));
}

// The lines between the two marker lines are written once for each value between the bars, pass n
// taking the nth value, and the marker lines go. With qty=1|2|<3> the single cell line becomes
// three, the last one escaped.
TEST_F(MailComposer, RepeatSection)
{
    // In the second case each line of the section has just its first placeholder filled, so pass 1
    // gives "1 {b}" and "x {a}". b has one value, so from pass 2 on {b} stays, and {labname} is
    // not filled inside a section at all. In the third case the earlier start marker is ordinary
    // text, and the {a} after it gets the whole "p|q".
    struct {
        const char *name;
        const char *templ;
        const char *data;
        const char *expected;
    } const cases[] = {
        {"three items, fourth pass removed",
         "<HTML>\nhead {labname}\n<!-- start REPEAT -->\n<td>{qty}</td>\n<!-- end repeat -->\ntail "
         "{x}\n</HTML>",
         "qty=1|2|<3>\nx=X",
         "<HTML>\nhead Lens &amp; Co\n<td>1</td>\n<td>2</td>\n<td>&lt;3&gt;</td>\ntail X\n</HTML>"},
        {"only the first placeholder, short values keep theirs",
         "<HTML>\nStart repeat\n{a} {b}\n{b} {a}\n{labname}\nEnd repeat\n</HTML>", "a=1|2|3\nb=x",
         "<HTML>\n1 {b}\nx {a}\n{labname}\n2 {b}\n{b} {a}\n{labname}\n3 {b}\n{b} {a}\n{labname}\n</HTML>"},
        {"the last markers count", "<HTML>\nStart repeat\n{a}\nStart repeat\n{a}!\nEnd repeat\n</HTML>",
         "a=p|q", "<HTML>\nStart repeat\np|q\np!\nq!\n</HTML>"},
        {"start marker on the first line: plain text", "Start repeat {a}\n{a}\nEnd repeat", "a=1|2",
         "<HTML>\nStart repeat 1|2\n1|2\nEnd repeat\n</HTML>"},
        {"no end marker: the section runs to the end", "<HTML>\nStart repeat\n{a}", "a=1|2", "<HTML>\n1\n2"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A name of its own for each case, t1.htm to t5.htm, so that no case can read the template
        // of another.
        const QString name = QStringLiteral("t%1.htm").arg(++n);
        layout(name, c.templ);
        composer().processtemplate(name, QString::fromLatin1(c.data).split(QLatin1Char('\n')), QString());
        EXPECT_EQ(body(), QString::fromLatin1(c.expected));
    }
}

// The language is added to the name before the extension: "fr" looks for stmt_fr.htm. There is no
// stmt_de.htm, so "de" falls back to stmt.htm, as does an empty language.
TEST_F(MailComposer, LanguageVariantAndMissingTemplate)
{
    layout(QStringLiteral("stmt.htm"), "<HTML>english</HTML>");
    layout(QStringLiteral("stmt_fr.htm"), "<HTML>francais</HTML>");
    composer().processtemplate(QStringLiteral("stmt.htm"), {}, QStringLiteral("fr"));
    EXPECT_EQ(body(), QStringLiteral("<HTML>francais</HTML>"));
    composer().processtemplate(QStringLiteral("stmt.htm"), {}, QStringLiteral("de"));
    EXPECT_EQ(body(), QStringLiteral("<HTML>english</HTML>"));
    composer().processtemplate(QStringLiteral("stmt.htm"), {}, QString());
    EXPECT_EQ(body(), QStringLiteral("<HTML>english</HTML>"));

    composer().processtemplate(QStringLiteral("nothere.htm"), {}, QString());
    EXPECT_TRUE(composer().MissingTemplate);
    // The body of the template used before must not remain, or the next mail would carry the wrong
    // text.
    EXPECT_TRUE(composer().outlist.isEmpty());
    EXPECT_TRUE(composer().loglist.last().endsWith(QStringLiteral("Missing template ") +
                                                   filespath(QStringLiteral("layout_files/nothere.htm"))));
    // The next send only logs, reports the failure and clears the flag.
    SmtpServer server;
    // A working server is set up on purpose: the send that follows can then fail for no other
    // reason than the missing template.
    ASSERT_TRUE(server.started()) << server.error();
    usesmtp(server);
    composer().setemail(QStringLiteral("S"), QStringLiteral("shop@example.test"));
    composer().Sendemail(nullptr, QString(), QString(), nullptr);
    EXPECT_FALSE(composer().EmailSent);
    EXPECT_FALSE(composer().LastEmailSentOK());
    // The flag holds back one send; cleared, it does not block a later mail that has its template.
    EXPECT_FALSE(composer().MissingTemplate);
    EXPECT_TRUE(server.messages().isEmpty());
}

// The first line gives the headings and the others the rows, split at commas. In the rows "12" and
// the empty cell are aligned to the right while "A1" and "<b>" are not, and headings have no
// alignment.
TEST_F(MailComposer, TablesFromLinesAndFromAListView)
{
    composer().addbodytable({QStringLiteral("Code,Qty"), QStringLiteral("A1,12"), QStringLiteral("<b>,")});
    EXPECT_EQ(composer().outlist,
              QStringList({"<table>", "<tr>", "  <th >Code</th>", "  <th >Qty</th>", "</tr>", "<tr>",
                           "  <td >A1</td>", "  <td  align=\"right\">12</td>", "</tr>", "<tr>",
                           "  <td >&lt;b&gt;</td>", "  <td  align=\"right\"></td>", "</tr>", "</table>"}));

    tmaillistview view;
    // The column of width 0 is left out together with its cell "h". The comma in "Job, no." must
    // stay within one heading, although commas separate cells when a table is made from lines.
    view.columns = {
        {QStringLiteral("Job, no."), 80}, {QStringLiteral("Hidden"), 0}, {QStringLiteral("Qty"), 40}};
    view.items = {{QStringLiteral("J1"), {QStringLiteral("h"), QStringLiteral("3")}}};
    // The table made from lines is still in the body and would stand in front of this one.
    composer().clearbody();
    composer().lvtobody(view, QStringLiteral("Jobs & more"));
    EXPECT_EQ(composer().outlist,
              QStringList({"<H2>Jobs &amp; more</H2>", "<table>", "<tr>", "  <th >Job, no.</th>",
                           "  <th >Qty</th>", "</tr>", "<tr>", "  <td >J1</td>",
                           "  <td  align=\"right\">3</td>", "</tr>", "</table>"}));

    composer().addbody({QStringLiteral("one"), QStringLiteral("two")}, true);
    // The list view's table is gone: addbody starts a new body and does not add to the old one.
    EXPECT_EQ(composer().outlist, QStringList({"<HTML>", "one<BR>", "two<BR>", "</HTML>"}));
}

// Follows one mail through the SMTP route and checks what arrived, the status, lastemail.txt and
// the two logs.
TEST_F(MailComposer, SendsByServerWithLogsAndLastEmail)
{
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.error();
    usesmtp(server);
    layout(QStringLiteral("confirm.htm"), "<html><body>Order {job} for {cusname}</body></html>");
    composer().processtemplate(QStringLiteral("confirm.htm"), {QStringLiteral("job=J7")}, QString());
    composer().setemail(QStringLiteral("Order J7"), QStringLiteral("shop@example.test"));
    // A copy to the recipient itself goes to the laboratory's copy address instead.
    composer().Sendemail(nullptr, QString(), QStringLiteral("SHOP@example.test"), nullptr);
    EXPECT_TRUE(composer().EmailSent);
    EXPECT_TRUE(composer().LastEmailSentOK()) << composer().laststatus;
    // The copy address was used for this mail, and the stored one is unchanged by it.
    EXPECT_EQ(composer().Labccemail, QStringLiteral("cc@example.test"));

    const QList<QByteArray> messages = server.messages();
    ASSERT_EQ(messages.size(), 1) << server.serverLog();
    const receivedmail mail = parsemail(messages[0]);
    // The copy address given differed from the recipient in case alone, and yet it was recognised
    // as the same address and replaced.
    EXPECT_EQ(mail.envelopeto, QStringList({"shop@example.test", "cc@example.test"}));
    EXPECT_EQ(mail.headers.value("subject"), QStringLiteral("Order J7"));
    // No sender for invoices is set here, so the laboratory's own address is the sender; the next
    // test sets one.
    EXPECT_TRUE(mail.headers.value("from").contains(QLatin1String("<lab@example.test>")));
    ASSERT_EQ(mail.parts.size(), 1);
    EXPECT_EQ(mail.parts[0].contenttype, QStringLiteral("text/html"));
    EXPECT_EQ(mail.parts[0].data, QByteArray("<html><body>Order J7 for Smith &lt;Optical&gt;</body></html>"));

    const QString status = lastemail();
    EXPECT_TRUE(status.endsWith(QStringLiteral("email via SMTP\r\n"))) << status;
    EXPECT_EQ(status, composer().laststatus + QStringLiteral("\r\n"));

    // Both logs: the send log with a blank after the stamp, the server log by day with IP and process.
    const QStringList sendlines = composer().loglist;
    composer().savelog(path("send.log"));
    EXPECT_TRUE(composer().loglist.isEmpty() && composer().Serverloglist.isEmpty());
    const QString sendlog = QString::fromLatin1(readfile(path("send.log")));
    const QString serverlog = QString::fromLatin1(readfile(filespath(QStringLiteral("logs/03Emails.log"))));
    EXPECT_TRUE(sendlog.startsWith(
        QStringLiteral("03/12/2026 09:05:00 Email configured :TRUE labemail:lab@example.test\r\n")))
        << sendlog;
    for (const char *line :
         {"Email configured :TRUE labemail:lab@example.test", "WS=FALSE", "SMTP in zyemaildata",
          "lab@example.test|shop@example.test|Order J7||1", "Host=127.0.0.1"})
        EXPECT_TRUE(sendlog.contains(QStringLiteral("03/12/2026 09:05:00 ") + QLatin1String(line) +
                                     QStringLiteral("\r\n")))
            << line;
    EXPECT_TRUE(
        serverlog.startsWith(QStringLiteral("03/12/2026 09:05:00\t127.0.0.1\t") + processidtext() +
                             QStringLiteral("\tEmail configured :TRUE labemail:lab@example.test\r\n")))
        << serverlog;
    // Counts the lines by the date at their start. The first line has no line break in front of
    // it, hence the 1 added. Both logs must hold the same number of entries.
    EXPECT_EQ(serverlog.count(QStringLiteral("\r\n03/12/2026")) + 1, sendlines.size());
    // The password reaches no log and no status, in clear or enciphered.
    for (const QString &text : {sendlog, serverlog, status}) {
        EXPECT_FALSE(text.contains(QLatin1String("s3cret!")));
        EXPECT_FALSE(text.contains(encrypttohex(QStringLiteral("s3cret!"))));
    }
    // Shows that the password was really read and deciphered; without this, its absence from the
    // logs would prove nothing.
    EXPECT_EQ(commondata.Emailsettings.smtppassword, QStringLiteral("s3cret!"));
}

// The mail goes out after STARTTLS and a login, with a certificate made for this test. The
// deciphered password must match the one the server expects, and InvSenderEmail takes the place of
// the laboratory's address as sender.
TEST_F(MailComposer, EncryptedServerLogsInWithTheStoredPasswordAndSendsAsTheSender)
{
    testsupport::TestCertificate certificate;
    ASSERT_TRUE(certificate.ok()) << certificate.error();
    // The test's certificate is not known to the system, so it is named as the authority to check
    // against. This holds for the process and is taken back below.
    setmailcafile(certificate.certificate());
    SmtpServerOptions options;
    options.tls = SmtpServerOptions::starttls;
    // The options keep a pointer, so the certificate is declared before the server and outlives
    // it.
    options.certificate = &certificate;
    options.auth = QStringLiteral("shop:s3cret!");
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.error();
    usesmtp(server);
    m_settings.values[QStringLiteral("SMTPUser")] = QStringLiteral("shop");
    m_settings.values[QStringLiteral("SMTPTLS")] = QStringLiteral("2");
    m_settings.values[QStringLiteral("InvSenderEmail")] = QStringLiteral("invoices@example.test");
    composer().addbody({QStringLiteral("x")}, true);
    composer().setemail(QStringLiteral("Invoice"), QStringLiteral("shop@example.test"));
    composer().Sendemail(nullptr, QString(), QString(), nullptr);
    EXPECT_TRUE(composer().LastEmailSentOK()) << composer().laststatus;
    const QList<QByteArray> messages = server.messages();
    ASSERT_EQ(messages.size(), 1) << server.serverLog();
    EXPECT_TRUE(
        parsemail(messages[0]).headers.value("from").contains(QLatin1String("<invoices@example.test>")));

    // A wrong password is refused and reported.
    m_settings.values[QStringLiteral("SMTPPassword")] = encrypttohex(QStringLiteral("wrong"));
    // The settings were read for the first send and are held since then; without this call the
    // old, correct password would be used again.
    composer().FindEmailSettings();
    composer().Sendemail(nullptr, QString(), QString(), nullptr);
    EXPECT_FALSE(composer().LastEmailSentOK()) << composer().laststatus;
    // Still the one message of the first send.
    EXPECT_EQ(server.messages().size(), 1);
    setmailcafile(QString());

    // The subject of a code in the mail's language, or the caller's default.
    m_settings.values[QStringLiteral("INVSUBJECTFR")] = QStringLiteral("Facture");
    // The setting's ID is the code with the language added, here InvSubject and FR, found as
    // INVSUBJECTFR whatever its case. For DE there is no such setting, so the caller's text is
    // used.
    EXPECT_EQ(
        composer().findsubject(QStringLiteral("InvSubject"), QStringLiteral("FR"), QStringLiteral("Invoice")),
        QStringLiteral("Facture"));
    EXPECT_EQ(
        composer().findsubject(QStringLiteral("InvSubject"), QStringLiteral("DE"), QStringLiteral("Invoice")),
        QStringLiteral("Invoice"));
}

// Sends the same two files zipped under a generated name, zipped under a given name and unzipped,
// then with one file missing and last with an archive that cannot be written.
TEST_F(MailComposer, SeveralAttachmentsTravelAsOneArchive)
{
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.error();
    usesmtp(server);
    // The second file ends in a mark after 5000 equal bytes, so content cut short on the way would
    // not compare equal.
    const QByteArray first("first file\r\n"), second(QByteArray(5000, 'x') + "end");
    const QStringList files{attachment(QStringLiteral("a.txt"), first),
                            attachment(QStringLiteral("b.csv"), second)};
    composer().addbody({QStringLiteral("See attached")}, true);
    composer().setemail(QStringLiteral("Reports"), QStringLiteral("shop@example.test"));

    struct {
        const char *name;
        bool zip;
        QString archive;
    } const cases[] = {
        {"generated name", true, QString()},
        {"named archive holding an old entry", true, path("reports.zip")},
        {"not zipped", false, QString()},
    };
    // The named archive exists already with another file in it. Two entries are expected
    // afterwards, so it has to be written anew and not added to.
    makezip(path("reports.zip"), {attachment(QStringLiteral("old.txt"), "stale")});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One server serves the whole loop, so each case compares with the number of messages
        // received before it.
        const qsizetype before = server.messages().size();
        composer().ZipAttachments = c.zip;
        composer().ZipAttachmentname = c.archive;
        composer().Sendemail(nullptr, QString(), QString(), &files);
        ASSERT_TRUE(composer().LastEmailSentOK()) << composer().laststatus;
        const QList<QByteArray> messages = server.messages();
        ASSERT_EQ(messages.size(), before + 1);
        const receivedmail mail = parsemail(messages.last());
        if (!c.zip) {
            // Without zipping, the body is part 0 and the files follow as parts 1 and 2, in the
            // order given.
            ASSERT_EQ(mail.parts.size(), 3);
            EXPECT_EQ(mail.parts[1].filename, QStringLiteral("a.txt"));
            EXPECT_EQ(mail.parts[1].data, first);
            EXPECT_EQ(mail.parts[2].data, second);
            continue;
        }
        // The generated name contains the clock's time as yyMMddhhmmss, and the archive is placed
        // in the folder where the attachments are.
        const QString archive = c.archive.isEmpty() ? path("_Attachments_261203090500.zip") : c.archive;
        ASSERT_EQ(mail.parts.size(), 2);
        EXPECT_EQ(mail.parts[1].filename, QFileInfo(archive).fileName());
        // The entries are read from a file, so the received bytes are written to disk first.
        writefile(path("got.zip"), mail.parts[1].data);
        bool ok = false;
        const auto entries = readzipentries(path("got.zip"), &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[0].first, QStringLiteral("a.txt"));
        EXPECT_EQ(entries[0].second, first);
        EXPECT_EQ(entries[1].first, QStringLiteral("b.csv"));
        EXPECT_EQ(entries[1].second, second);
        // The archive stays on disk after the send and is byte for byte what was mailed.
        EXPECT_EQ(readfile(archive), mail.parts[1].data);
    }

    // An attachment missing is left out, as the unzipped mail leaves it out, and named in the status;
    // the archive holds this mail's files alone.
    {
        const QString missing = path("gone.txt");
        const QStringList withmissing{files.at(0), missing, files.at(1)};
        composer().ZipAttachments = true;
        composer().ZipAttachmentname = path("reports.zip");
        const qsizetype before = server.messages().size();
        composer().Sendemail(nullptr, QString(), QString(), &withmissing);
        // A missing file does not make the send fail; the status text is where it shows.
        ASSERT_TRUE(composer().LastEmailSentOK()) << composer().laststatus;
        ASSERT_EQ(server.messages().size(), before + 1);
        EXPECT_TRUE(lastemail().contains(QStringLiteral("Not attached, missing or unreadable: ") + missing))
            << lastemail();
        bool ok = false;
        const auto entries = readzipentries(path("reports.zip"), &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[0].first, QStringLiteral("a.txt"));
        EXPECT_EQ(entries[1].first, QStringLiteral("b.csv"));
    }

    // An archive that cannot be written: nothing is sent and the failure is reported.
    composer().ZipAttachments = true;
    // The folder does not exist, so the archive cannot be made. Sending without it would deliver a
    // mail that lacks its files, so the send stops before it reaches the server.
    composer().ZipAttachmentname = path("nofolder/x.zip");
    const qsizetype before = server.messages().size();
    composer().Sendemail(nullptr, QString(), QString(), &files);
    EXPECT_FALSE(composer().EmailSent);
    EXPECT_FALSE(composer().LastEmailSentOK());
    EXPECT_TRUE(lastemail().contains(QLatin1String("Error:"))) << lastemail();
    EXPECT_EQ(server.messages().size(), before);
}

// Tells the two result flags apart: EmailSent says that the mail was handed to a route,
// LastEmailSentOK that the route reported no failure.
TEST_F(MailComposer, RefusedOrUnsentMailIsNeverReportedAsSent)
{
    SmtpServerOptions refusing;
    refusing.refuse = true;
    SmtpServer server(refusing);
    ASSERT_TRUE(server.started()) << server.error();
    usesmtp(server);
    composer().addbody({QStringLiteral("x")}, false);
    composer().setemail(QStringLiteral("S"), QStringLiteral("shop@example.test"));
    composer().Sendemail(nullptr, QString(), QString(), nullptr);
    // The server was reached and refused the mail, so the first flag is set and the second is not.
    EXPECT_TRUE(composer().EmailSent);
    EXPECT_FALSE(composer().LastEmailSentOK()) << composer().laststatus;
    EXPECT_TRUE(lastemail().contains(QLatin1String("ERROR"))) << lastemail();
    EXPECT_TRUE(server.messages().isEmpty());

    // NOEMAIL: logged, not sent; the status holds only the route.
    setcommandlineparams({QStringLiteral("NOEMAIL")});
    composer().Sendemail(nullptr, QString(), QString(), nullptr);
    // The status holds no more than the route, without an error, and so LastEmailSentOK is true
    // although nothing was handed to the server.
    EXPECT_EQ(composer().laststatus, QStringLiteral("email via SMTP"));
    EXPECT_TRUE(composer().LastEmailSentOK());
    EXPECT_EQ(lastemail(), QStringLiteral("email via SMTP\r\n"));
    setcommandlineparams({});

    // No sender address, then no route at all: nothing sent, "lastemail.txt" left, the failure reported.
    for (const char *missing : {"Labemail", "SMTPServer"}) {
        SCOPED_TRACE(missing);
        // A new composer, so that the flags of the send before cannot be mistaken for the result
        // of this one; the held settings are cleared below so that the removal is noticed.
        commondata.EmailObj = std::make_shared<tzyEmailData>();
        m_settings.values.remove(QLatin1String(missing));
        commondata.Emailsettings.clear();
        composer().setemail(QStringLiteral("S"), QStringLiteral("shop@example.test"));
        composer().Sendemail(nullptr, QString(), QString(), nullptr);
        EXPECT_FALSE(composer().EmailSent);
        EXPECT_FALSE(composer().LastEmailSentOK());
        // This is still the text of the NOEMAIL send above: a mail that stops this early does not
        // touch the file.
        EXPECT_EQ(lastemail(), QStringLiteral("email via SMTP\r\n"));
    }
}

// Goes from a plain mail, which takes one call, to a mail with an archive, which takes an upload
// and a second call, and then to answers that must count as failures.
TEST_F(MailComposer, SendsThroughTheWebService)
{
    FakeWebService service;
    ASSERT_TRUE(service.listening());
    m_settings.values[QStringLiteral("InvEmailviaWS")] = QStringLiteral("1");
    m_settings.values[QStringLiteral("WSAddress")] = service.url(QStringLiteral("/cgi-bin/qvlwscgi.exe"));
    m_settings.values[QStringLiteral("WSUser")] = QStringLiteral("shop1");
    m_settings.values[QStringLiteral("WSPassword")] = encrypttohex(QStringLiteral("wspass"));
    layout(QStringLiteral("confirm.htm"), "<HTML>Order {job}</HTML>");
    composer().processtemplate(QStringLiteral("confirm.htm"), {QStringLiteral("job=J7")}, QString());
    composer().setemail(QStringLiteral("Order J7"), QStringLiteral("shop@example.test"));

    // Without attachments: the plain call, its answer in the status.
    service.setanswer(QStringLiteral("doSendEmail"), QStringLiteral("Sent"));
    composer().Sendemail(nullptr, QStringLiteral("orders@example.test"), QStringLiteral("boss@example.test"),
                         nullptr);
    EXPECT_TRUE(composer().LastEmailSentOK()) << composer().laststatus;
    EXPECT_EQ(composer().laststatus, QStringLiteral("-1 Sent"));
    // Asserted, because the next line takes the first call and there must be one.
    ASSERT_EQ(service.calls().size(), 1);
    const auto fields = FakeWebService::fields(service.calls()[0].request);
    EXPECT_EQ(fields.value("email"), "shop@example.test");
    EXPECT_EQ(fields.value("cc"), "boss@example.test");
    EXPECT_EQ(fields.value("subject"), "Order J7");
    // The body travels in base64 with a bar after its line in place of a line break.
    EXPECT_EQ(QByteArray::fromBase64(fields.value("body64").toLatin1()), "<HTML>Order J7</HTML>|");
    // The addresses passed for this one mail do not replace the laboratory's stored ones.
    EXPECT_EQ(composer().Labemail, QStringLiteral("lab@example.test"));
    EXPECT_EQ(composer().Labccemail, QStringLiteral("cc@example.test"));
    EXPECT_EQ(lastemail(), QStringLiteral("Email via WS ") +
                               service.url(QStringLiteral("/cgi-bin/qvlwscgi.exe")) +
                               QStringLiteral(" shop1\r\n-1 Sent\r\n"));

    // With two attachments zipped: the archive is uploaded and the mail names it.
    const QStringList files{attachment(QStringLiteral("a.txt"), "A"),
                            attachment(QStringLiteral("b.txt"), "B")};
    composer().ZipAttachments = true;
    composer().Sendemail(nullptr, QString(), QString(), &files);
    EXPECT_TRUE(composer().LastEmailSentOK()) << composer().laststatus;
    auto calls = service.calls();
    // One call from the plain mail before, then the upload as calls[1] and the mail as calls[2].
    ASSERT_EQ(calls.size(), 3);
    const auto upload = FakeWebService::fields(calls[1].request);
    // The archive is uploaded under a name below {userfiles}, and the mail's Attach field must
    // repeat that name exactly, or the service could not match the two.
    EXPECT_EQ(upload.value("target"), "{userfiles}_Attachments_261203090500.zip");
    writefile(path("got.zip"), QByteArray::fromBase64(upload.value("sourcebase64").toLatin1()));
    const auto entries = readzipentries(path("got.zip"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].second, QByteArray("B"));
    const auto mail = FakeWebService::fields(calls[2].request);
    EXPECT_EQ(mail.value("Email"), "shop@example.test");
    EXPECT_EQ(mail.value("From"), "lab@example.test");
    EXPECT_EQ(mail.value("Attach"), "{userfiles}_Attachments_261203090500.zip");

    // Refusals and faults are failures on both calls; the password never reaches the status.
    struct {
        const char *name;
        // The reply holds the answer text first and the fault text second; a case fills one of
        // them and leaves the other empty.
        FakeWebService::reply reply;
        bool attach;
    } const refusals[] = {
        {"plain refused", {QStringLiteral("Error: mailbox full"), {}}, false},
        {"plain fault", {{}, QStringLiteral("Service down")}, false},
        {"attachment refused", {QStringLiteral("Error: bad address"), {}}, true},
        {"attachment fault", {{}, QStringLiteral("Service down")}, true},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        const FakeWebService::reply reply = r.reply;
        // The reply is captured by value, since the service keeps the responder beyond this pass
        // of the loop.
        service.setresponder([reply](const FakeWebService::call &) { return reply; });
        composer().Sendemail(nullptr, QString(), QString(), r.attach ? &files : nullptr);
        // The service was called, so the mail counts as handed over; its answer decides the other
        // flag.
        EXPECT_TRUE(composer().EmailSent);
        EXPECT_FALSE(composer().LastEmailSentOK()) << composer().laststatus;
        // Compared without regard to case, as the service's own refusals and the text made for a
        // fault need not be written alike.
        EXPECT_TRUE(lastemail().contains(QLatin1String("Error:"), Qt::CaseInsensitive)) << lastemail();
        EXPECT_FALSE(lastemail().contains(QLatin1String("wspass")));
    }
    composer().savelog(path("send.log"));
    EXPECT_FALSE(readfile(path("send.log")).contains("wspass"));
}

// The mail client is replaced by the system commands "true" and "false", which do nothing but exit
// with 0 and 1, so the exit code alone decides whether the send succeeded.
TEST_F(MailComposer, DesktopMailClientRoute)
{
    m_settings.values[QStringLiteral("InvEmailviaMAPI")] = QStringLiteral("1");
    QStringList errors;
    // Collects the error texts instead of showing them. The handler refers to a local list and
    // must be removed before the test ends.
    setmailerrorhandler([&errors](const QString &text) { errors << text; });
    composer().addbody({QStringLiteral("x")}, false);
    composer().setemail(QStringLiteral("S"), QStringLiteral("shop@example.test"));
    for (const char *program : {"true", "false"}) {
        SCOPED_TRACE(program);
        setmailclientprogram(QLatin1String(program));
        composer().Sendemail(nullptr, QString(), QString(), nullptr);
        EXPECT_EQ(composer().LastEmailSentOK(), QLatin1String(program) == QLatin1String("true"))
            << composer().laststatus;
        EXPECT_TRUE(lastemail().startsWith(QStringLiteral("Email via mapi\r\n"))) << lastemail();
    }
    // One error for two sends: it came from "false", and the successful send reported none.
    EXPECT_EQ(errors.size(), 1);
    setmailclientprogram(QString());
    setmailerrorhandler({});
}

// Takes recipients, copies and body as lists in a single call. The blank recipient is dropped and
// the others are joined with a semicolon.
TEST_F(MailComposer, SendattachmentJoinsAddressesAndSendsNoBlindCopies)
{
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.error();
    usesmtp(server);
    const QStringList to{QStringLiteral("one@example.test"), QStringLiteral(" "),
                         QStringLiteral("two@example.test")};
    const QStringList cc{QStringLiteral("three@example.test")};
    const QStringList bcc{QStringLiteral("hidden@example.test")};
    const QStringList bodylines{QStringLiteral("<HTML>Report</HTML>")};
    const QStringList files{attachment(QStringLiteral("r.pdf"), "%PDF")};
    composer().Sendattachment(nullptr, QStringLiteral("Report"), &to, &cc, &bcc,
                              QStringLiteral("me@example.test"), &bodylines, &files);
    EXPECT_TRUE(composer().LastEmailSentOK()) << composer().laststatus;
    EXPECT_EQ(composer().fSendto, QStringLiteral("one@example.test;two@example.test"));
    const QList<QByteArray> messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    const receivedmail mail = parsemail(messages[0]);
    // The address for blind copies is missing from the envelope, so no mail goes to it, not even a
    // hidden one.
    EXPECT_EQ(mail.envelopeto, QStringList({"one@example.test", "two@example.test", "three@example.test"}));
    EXPECT_TRUE(mail.headers.value("from").contains(QLatin1String("<me@example.test>")));
    ASSERT_EQ(mail.parts.size(), 2);
    EXPECT_EQ(mail.parts[1].data, QByteArray("%PDF"));
}

// Runs without the fixture, so start-up and shut-down are tested with no settings source or tables
// set by this test.
TEST(MailComposerUnit, StartUpMakesTheComposerAndShutDownFreesIt)
{
    QTemporaryDir dir;
    platform::setLocalFolderOverride(dir.path() + QLatin1Char('/'));
    sethostlookup([] { return QStringLiteral("127.0.0.1"); });
    zycommonstartup();
    // A weak pointer does not keep the composer alive. It expires after the shut-down only if
    // commondata gave up the last owning pointer.
    std::weak_ptr<tzyEmailData> made = commondata.EmailObj;
    EXPECT_FALSE(made.expired());
    zycommonshutdown();
    EXPECT_TRUE(made.expired());
    sethostlookup({});
    platform::setLocalFolderOverride(QString());
}

} // namespace

/*
 * Builds a MIME message from the caller's texts and files and delivers it over SMTP through
 * libcurl, or hands the texts to the desktop's mail client. The SMTP routines fill a tmailmessage
 * and a tsmtpsettings; runsmtp renders the one, connects by the other and returns a tsession,
 * which logsession turns into log lines and notefailure into lasterrortext. sendsimplemail and
 * mailorderfile prepare their input and go through those routines. Attached files are read while
 * runsmtp renders, so they may be deleted only after it returns. The client program, error handler
 * and certificate file are process-wide and have no lock, so set them before sending.
 */
#include "foundation/smtpmail.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/qvlpost.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "platform/process.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>

#include <mutex>

namespace
{

// A static inside a function is built at its first use, so the setter works even when another
// file's static initialiser calls it. The reference returned is the one shared copy:
// setmailclientprogram writes through it and mapisendmail reads through it; mailerrorhandler and
// mailcafile work alike.
QString &mailclientprogram()
{
    static QString program;
    return program;
}

tmailerrorhandler &mailerrorhandler()
{
    static tmailerrorhandler handler;
    return handler;
}

QString &mailcafile()
{
    static QString path;
    return path;
}

// The bare address of "Name <a@b>" or "a@b".
QString bareaddress(const QString &text)
{
    // The last brackets count, so a name may hold some of its own. In "Name <a@b>" the brackets
    // stand at 5 and 9 and mid(6, 3) gives "a@b"; "<>" gives an empty address, which
    // envelopeaddresses drops. Text without a closed pair is returned whole, only trimmed.
    const QString t = text.trimmed();
    const qsizetype open = t.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = t.lastIndexOf(QLatin1Char('>'));
    if (open >= 0 && close > open)
        return t.mid(open + 1, close - open - 1).trimmed();
    return t;
}

// A header value: plain when it is printable ASCII, else an encoded word in UTF-8.
QByteArray headertext(const QString &text)
{
    bool plain = true;
    for (const QChar c : text) {
        // Line breaks fall below 32, so a text holding one is encoded and cannot end the header
        // line early.
        if (c.unicode() < 32 || c.unicode() > 126) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray mailbox(const QString &name, const QString &address)
{
    const QByteArray addr = bareaddress(address).toLatin1();
    if (name.isEmpty())
        return "<" + addr + ">";
    QString quoted = name;
    // Backslashes are doubled first; done after the quotes, the replacement would double the
    // backslashes just put before them. The name a"b becomes a\"b.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    const QByteArray shown = headertext(quoted);
    // An encoded word must stand outside double quotes, since mail readers do not decode it inside
    // a quoted string; a plain name is quoted so that a comma in it does not split the address.
    return (shown.startsWith("=?") ? shown : "\"" + shown + "\"") + " <" + addr + ">";
}

// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray base64lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

// The recipients as the client parses them: addresses separated by commas.
QStringList splitaddresses(const QString &text)
{
    QStringList result;
    // Each comma splits, also one inside a display name, so names given here must hold none. Empty
    // parts, as in "a@x,,b@y" or "a@x, ", are dropped.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            result << address;
    }
    return result;
}

struct tupload {
    QByteArray data;
    qsizetype sent = 0;
};

// Called by libcurl for the next piece of the message. With 10 bytes left and room for 16384 it
// copies 10 and returns 10; the next call finds nothing left and returns 0, which libcurl takes as
// the end of the mail.
size_t readupload(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *upload = static_cast<tupload *>(userdata);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype n = qMin(room, upload->data.size() - upload->sent);
    memcpy(buffer, upload->data.constData() + upload->sent, static_cast<size_t>(n));
    upload->sent += n;
    return static_cast<size_t>(n);
}

} // namespace

QString smtpreplyline(const char *data, qsizetype size)
{
    QString line = QString::fromUtf8(data, size);
    for (QChar &c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line.trimmed();
}

namespace
{

// What a session tells the routine afterwards.
struct tsession {
    bool connected = false; // the server greeted us
    QString lastreply;      // its last reply line
    CURLcode result = CURLE_OK;
    QString error;
};

// libcurl calls this with each piece of its trace, and the server's replies arrive as
// CURLINFO_HEADER_IN. Any such piece proves a connection, even a blank one, so connected is set
// before the text is looked at; lastreply keeps the latest reply that is not blank.
int debugcallback(CURL *, curl_infotype type, char *data, size_t size, void *userdata)
{
    // Only the server's replies are kept: what we send holds the log-in.
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *session = static_cast<tsession *>(userdata);
    session->connected = true;
    const QString line = smtpreplyline(data, static_cast<qsizetype>(size));
    if (!line.isEmpty())
        session->lastreply = line;
    return 0;
}

// Runs repeatedly during the transfer and lets pending events through, as curl_easy_perform
// blocks. Returning anything but 0 would abort the transfer.
int progresscallback(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    pumptransferevents();
    return 0;
}

struct tsmtpsettings {
    QString host;
    int port = 25;
    int tls = 0;
    int sslv = 0;
    QString username;
    QString password;
    bool login = false;
};

tsession runsmtp(const tsmtpsettings &settings, const tmailmessage &message)
{
    static std::once_flag once;
    // libcurl's global set-up has to come before the first handle and must not run twice at once;
    // call_once holds back other threads until it is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    tsession session;
    // Refused before any handle exists. result must be set here too, because its default is
    // CURLE_OK and logsession judges by it alone.
    if (settings.host.trimmed().isEmpty()) {
        session.result = CURLE_URL_MALFORMAT;
        session.error = QStringLiteral("no mail server set");
        return session;
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        session.result = CURLE_FAILED_INIT;
        session.error = QStringLiteral("cannot start the mail client");
        return session;
    }
    QString host = settings.host;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // The scheme settles mode 1: smtps encrypts from the first byte. Modes 2 and 3 start as plain
    // smtp and are upgraded through CURLOPT_USE_SSL below.
    const QByteArray url = (settings.tls == 1 ? QByteArray("smtps://") : QByteArray("smtp://")) +
                           host.toUtf8() + ":" + QByteArray::number(settings.port);
    const QByteArray from = "<" + bareaddress(message.fromaddress).toUtf8() + ">";
    curl_slist *rcpt = nullptr;
    // The envelope decides who receives the mail, and it is the one place where blind copies
    // appear. libcurl does not copy this list, so it has to live until curl_easy_perform is done.
    for (const QString &address : message.envelopeaddresses())
        rcpt = curl_slist_append(rcpt, ("<" + address.toUtf8() + ">").constData());
    tupload upload;
    upload.data = message.render();
    char errorbuffer[CURL_ERROR_SIZE] = {0};
    const QByteArray username = settings.username.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray cafile = QFile::encodeName(mailcafile());

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readupload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorbuffer);
    // Without verbose mode libcurl never calls the debug callback, and connected and lastreply
    // would stay unset.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugcallback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &session);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progresscallback);
    // Connecting may take 30 seconds. After that the transfer is given up when it stays below 1
    // byte per second for 60 seconds, so that a silent server does not hold the caller for good.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // ALL fails the session when the server offers no encryption; TRY goes on unencrypted then.
    if (settings.tls == 2)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    else if (settings.tls == 3)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    if (settings.tls > 0) {
        curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                         settings.sslv == 1 ? static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                                                  static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2)
                                            : static_cast<long>(CURL_SSLVERSION_TLSv1_0) |
                                                  static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        if (!cafile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, cafile.constData());
    }
    if (settings.login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, username.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    session.result = curl_easy_perform(curl);
    if (session.result != CURLE_OK) {
        session.error = QString::fromUtf8(errorbuffer);
        if (session.error.isEmpty())
            session.error = QString::fromUtf8(curl_easy_strerror(session.result));
    }
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return session;
}

QString mimetypefor(const QString &path)
{
    static const QMimeDatabase database;
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

// Takes the paths from message.attachments, so a path that was skipped as no file is not touched.
// It does not look at the outcome of the mail: the files go whether or not the server took it.
void deleteattached(const tmailmessage &message)
{
    for (const tmailmessage::attachment &a : message.attachments)
        erasediskfile(a.path);
}

QString tlsoptiontext(int sslv)
{
    if (sslv == 1)
        return QStringLiteral("Versions=sslvTLSV1_2");
    return QStringLiteral("Method=sslvSSLv3 Versions=sslvTLSV1_2,sslvTLSV1_1, sslvTLSv1");
}

// Logs the outcome of a session the way both routines share; true when the server accepted.
bool logsession(QStringList &log, const tsession &session)
{
    if (!session.connected)
        log << QStringLiteral(" ERROR: Not connected");
    if (session.result != CURLE_OK)
        log << QStringLiteral("ERROR: ") + session.error;
    if (session.connected) {
        log << QStringLiteral(" INFO: ") + session.lastreply;
        log << QStringLiteral(" INFO: Was connected");
    }
    return session.result == CURLE_OK;
}

// Why a mail did not go, kept in lasterrortext: the client's reason and the server's last words.
bool notefailure(const tsession &session, bool accepted)
{
    // lasterrortext is written on failure and left as it was on success. With an empty host it
    // becomes "Mail not sent: no mail server set"; the brackets follow when the server has spoken.
    if (!accepted) {
        lasterrortext = QStringLiteral("Mail not sent: ") + session.error;
        if (session.connected && !session.lastreply.isEmpty())
            lasterrortext += QStringLiteral(" (") + session.lastreply + QLatin1Char(')');
    }
    return accepted;
}

} // namespace

// Must match the initialisers in the struct, so that a cleared account equals a new one.
void SMTPDefn::clear()
{
    Hostname.clear();
    Username.clear();
    Password.clear();
    Port = 25;
    TLS = 0;
    SSLV = 0;
}

QStringList tmailmessage::envelopeaddresses() const
{
    QStringList result;
    for (const QStringList *list : {&to, &cc, &bcc}) {
        for (const QString &a : *list) {
            const QString bare = bareaddress(a);
            if (!bare.isEmpty())
                result << bare;
        }
    }
    return result;
}

QByteArray tmailmessage::render() const
{
    // Base64 has no underscore, so this boundary cannot occur within an encoded part, whatever the
    // body or the files hold.
    QByteArray boundary = "=_part_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray out;
    out += "From: " + mailbox(fromname, fromaddress) + "\r\n";
    auto addresslist = [](const QStringList &list) {
        QByteArrayList parts;
        for (const QString &a : list)
            parts << mailbox(QString(), a);
        return parts.join(", ");
    };
    if (!to.isEmpty())
        out += "To: " + addresslist(to) + "\r\n";
    if (!cc.isEmpty())
        out += "Cc: " + addresslist(cc) + "\r\n";
    out += "Subject: " + headertext(subject) + "\r\n";
    out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: " + bodytype.toLatin1() + "; charset=utf-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64lines(body.toUtf8());
    for (const attachment &a : attachments) {
        QFile file(a.path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.readAll();
        const QString name = QFileInfo(a.path).fileName();
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " +
               (a.mimetype.isEmpty() ? QByteArray("application/octet-stream") : a.mimetype.toLatin1()) +
               "; name=\"" + headertext(name) + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + headertext(name) + "\"\r\n\r\n";
        out += base64lines(data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

// Adds to the lists already in message. From "a@x; !b@y" a@x goes to cc and b@y to bcc; a lone "!"
// names nobody and is dropped.
void addmailccbcc(const QString &addresslist, tmailmessage &message)
{
    for (const QString &part : addresslist.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (address.startsWith(QLatin1Char('!'))) {
            if (address.size() > 1)
                message.bcc << address.mid(1).trimmed();
        } else if (!address.isEmpty()) {
            message.cc << address;
        }
    }
}

QString maildisplayname(const QString &address, const QString &exename)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    const QString name = capitalisewords(at < 0 ? QString() : address.left(at));
    QString program = filenamenoext(exename);
    // The last test that holds names the service the program stands for.
    if (samestart(program, QStringLiteral("qvlws")))
        program = QStringLiteral("Webservice");
    if (samestart(program, QStringLiteral("quarendel")) || samestart(program, QStringLiteral("qvlisapi")))
        program = QStringLiteral("Quarendel");
    if (samestart(program, QStringLiteral("wlc")))
        program = QStringLiteral("Wholesale");
    if (samestart(program, QStringLiteral("track")))
        program = QStringLiteral("Tracking");
    return name + QStringLiteral(" (") + capitalisewords(program) + QLatin1Char(')');
}

QString maildisplayname(const QString &address)
{
    return maildisplayname(address, getexename());
}

bool sendsmtpmail(QStringList &log, const QString &server, const QString &fromaddress,
                  const QString &recipients, const QString &cclist, const QString &subject,
                  const QString &attachments, const QStringList &body, bool deleteattachments,
                  const QString &sendername)
{
    log.clear();
    QStringList parts;
    // The server "mailhost:587" gives host "mailhost" and port 587. An empty text gives no parts,
    // value(0) is then empty, and runsmtp refuses it with "no mail server set".
    strtolist(server, parts, QLatin1Char(':'));
    tsmtpsettings settings;
    settings.host = parts.value(0);
    settings.port = parts.size() > 1 ? strtointsafe(parts.at(1)) : 25;
    log << QStringLiteral(" INFO: ") + settings.host + QStringLiteral(" on port ") +
               QString::number(settings.port);

    tmailmessage message;
    message.fromaddress = fromaddress;
    message.fromname = sendername.isEmpty() ? maildisplayname(fromaddress) : sendername;
    message.to = splitaddresses(recipients);
    addmailccbcc(cclist, message);
    message.subject = subject;
    message.bodytype = QStringLiteral("text/html");
    message.body = body.join(QStringLiteral("\r\n"));
    log << QStringLiteral(" INFO: From ") + fromaddress + QStringLiteral(" to ") +
               message.to.join(QStringLiteral(", "));
    for (const QString &path : attachments.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (!QFileInfo(path).isFile())
            continue;
        message.attachments << tmailmessage::attachment{path, mimetypefor(path)};
        log << QStringLiteral(" INFO: Attached ") + path;
    }
    const tsession session = runsmtp(settings, message);
    const bool accepted = notefailure(session, logsession(log, session));
    if (deleteattachments)
        deleteattached(message);
    return accepted;
}

bool sendsmtpmailtls(QStringList &log, const SMTPDefn &account, const QString &fromaddress,
                     bool deleteattachments, const QStringList &body, const QString &attachments,
                     const QString &subject, const QString &cclist, const QString &recipients)
{
    log.clear();
    tsmtpsettings settings;
    settings.host = account.Hostname;
    settings.port = account.Port;
    settings.tls = account.TLS;
    settings.sslv = account.SSLV;
    settings.username = account.Username;
    settings.password = account.Password;
    settings.login = account.TLS > 0;
    log << QStringLiteral(" INFO: ") + settings.host + QStringLiteral(" on port ") +
               QString::number(settings.port) + QLatin1Char(' ') + tlsoptiontext(account.SSLV);

    tmailmessage message;
    message.fromaddress = fromaddress;
    message.fromname = maildisplayname(fromaddress);
    // ";" is turned into "," first, so this routine takes either separator.
    message.to = splitaddresses(QString(recipients).replace(QLatin1Char(';'), QLatin1Char(',')));
    addmailccbcc(cclist, message);
    message.subject = subject;
    message.body = body.join(QStringLiteral("\r\n"));
    const QString head = message.body.left(512);
    // A body counts as HTML when it starts with "<" or has "<html>", in any letter case, within
    // its first 512 characters, so one with leading blank lines is still recognised.
    message.bodytype = message.body.startsWith(QLatin1Char('<')) ||
                               head.contains(QLatin1String("<html>"), Qt::CaseInsensitive)
                           ? QStringLiteral("text/html")
                           : QStringLiteral("text/plain");
    log << QStringLiteral(" INFO: From ") + fromaddress + QStringLiteral(" to ") +
               message.to.join(QStringLiteral(", "));
    // A carriage return marks the list form: "a.pdf\r\nb.pdf" gives two paths. Without one the
    // text is taken as a single path.
    const QStringList paths =
        attachments.contains(QLatin1Char('\r'))
            ? attachments.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)
            : QStringList{attachments};
    for (const QString &path : paths) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        message.attachments << tmailmessage::attachment{path, QString()};
        log << QStringLiteral(" INFO: Attached ") + path;
    }
    const tsession session = runsmtp(settings, message);
    bool accepted = false;
    // A refused log-in gets its own lines in place of logsession's; accepted stays false, and
    // notefailure still records the reason.
    if (session.result == CURLE_LOGIN_DENIED) {
        log << QStringLiteral(" Error: Not Authenticated ELogin ") + session.error + QLatin1Char(' ');
        log << QStringLiteral(" INFO: ") + session.lastreply;
        log << QStringLiteral(" INFO: Was connected");
    } else {
        accepted = logsession(log, session);
    }
    notefailure(session, accepted);
    if (deleteattachments)
        deleteattached(message);
    return accepted;
}

bool sendsimplemail(const QString &subject, const QString &text, const QString &server,
                    const QString &fromaddress, const QString &recipients, const QString &cclist)
{
    QStringList log;
    // Plain text goes as text/plain: through the routine of the account form, without TLS.
    QStringList parts;
    strtolist(server, parts, QLatin1Char(':'));
    SMTPDefn account;
    account.Hostname = parts.value(0);
    account.Port = parts.size() > 1 ? strtointsafe(parts.at(1)) : 25;
    // The empty string after the text makes the join end the body with CR LF: "Hi" becomes
    // "Hi\r\n". TLS stays 0, so no log-in is tried.
    return sendsmtpmailtls(log, account, fromaddress, false, QStringList{text, QString()}, QString(), subject,
                           cclist, recipients);
}

bool mailorderfile(const QString &omitfile, const QString &orderfile, const QString &server,
                   const QString &fromaddress, const QString &recipients, const QString &cclist,
                   bool attachonly)
{
    QStringList omit;
    QStringList order;
    loadlistfromfile(omit, omitfile);
    loadlistfromfile(order, orderfile);
    // The first line with the name wins, letter case ignored; the text after the first "=" comes
    // back untrimmed, and an absent name gives an empty text.
    auto value = [&order](const QString &name) {
        for (const QString &line : order) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
        return QString();
    };
    // Built before the omitted names are taken out, since USER or refer may be among them.
    // USER=anna and refer=1234 give "anna: 1234".
    const QString subject =
        value(QStringLiteral("USER")) + QStringLiteral(": ") + value(QStringLiteral("refer"));
    for (const QString &name : omit) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Compares the whole part before the first "=", so omitting "ref" leaves "refer=1" in
        // place; lines without "=" stay too.
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [&trimmed](const QString &line) {
                                       const qsizetype eq = line.indexOf(QLatin1Char('='));
                                       return eq >= 0 &&
                                              line.left(eq).compare(trimmed, Qt::CaseInsensitive) == 0;
                                   }),
                    order.end());
    }
    QStringList body{QStringLiteral("Please find order attached."), QString()};
    if (!attachonly)
        body << order;
    QStringList log;
    // The order file is attached as it lies on disk, so the names taken out of the body are still
    // in the attachment. The log is dropped, but lasterrortext keeps the reason of a failure.
    return sendsmtpmail(log, server, fromaddress, recipients, cclist, subject, orderfile, body, false,
                        QString());
}

int mapisendmail(const QByteArray &subject, const QByteArray &body, const QByteArray &attachment,
                 const QByteArray &sendername, const QByteArray &senderaddress,
                 const QByteArray &recipientname, const QByteArray &recipientaddress, const QByteArray &)
{
    // The desktop's mail client composes as the user's own account: the sender is not passed on.
    Q_UNUSED(sendername);
    Q_UNUSED(senderaddress);
    Q_UNUSED(recipientname);
    const QString program = mailclientprogram().isEmpty() ? QStringLiteral("xdg-email") : mailclientprogram();
    // Each value is an argument of its own, so no quoting is done here. Subject and body are
    // passed even when empty; the attachment and the recipient only when there is one.
    QStringList arguments{QStringLiteral("--utf8")};
    arguments << QStringLiteral("--subject") << ansitotext(subject);
    arguments << QStringLiteral("--body") << ansitotext(body);
    if (!attachment.isEmpty())
        arguments << QStringLiteral("--attach") << ansitotext(attachment);
    if (!recipientaddress.isEmpty())
        arguments << ansitotext(recipientaddress);
    int code = 0;
    QString error;
    // False means the program could not be run, and code is then forced to -1, whatever was put
    // into it.
    if (!platform::runAndWait(
            program, arguments, QString(), &code,
            [] {
                pumptransferevents();
                return true;
            },
            &error))
        code = -1;
    if (code != 0) {
        const QString text =
            QStringLiteral("Error sending mail (") + QString::number(code) + QStringLiteral(").");
        if (mailerrorhandler())
            mailerrorhandler()(text);
        else
            qWarning("%s", qPrintable(text));
    }
    return code;
}

int sendmapimail(const QString &subject, const QString &body, const QString &attachment,
                 const QString &sendername, const QString &senderaddress, const QString &recipientname,
                 const QString &recipientaddress, const QString &unused)
{
    return mapisendmail(texttoansi(subject), texttoansi(body), texttoansi(attachment), texttoansi(sendername),
                        texttoansi(senderaddress), texttoansi(recipientname), texttoansi(recipientaddress),
                        texttoansi(unused));
}

void setmailclientprogram(const QString &program)
{
    mailclientprogram() = program;
}

void setmailerrorhandler(tmailerrorhandler handler)
{
    mailerrorhandler() = std::move(handler);
}

void setmailcafile(const QString &path)
{
    mailcafile() = path;
}

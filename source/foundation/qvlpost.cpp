/*
 * Sends HTTP requests through libcurl for posts, page reads and file downloads, and keeps a log
 * with passwords masked. The public calls fill a tqvltransfer and hand it to perform, which sets
 * up the client's curl handle, runs the transfer and writes the outcome back into the same object.
 * While curl runs, its callbacks store the body and headers, move the progress bar, pump the
 * application's events and stop the transfer on a deadline, a stall or a closing program. Because
 * events run in the middle of a transfer, a busy flag refuses a second transfer on the same
 * client. The pump, the scope counters, the certificate file and the disk query are shared by all
 * clients.
 */
#include "foundation/qvlpost.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "platform/clock.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace
{

const QString proxysection = QStringLiteral("PROXY");

// libcurl needs its global set-up before the first handle is made. The once flag lets perform call
// this for each transfer while the set-up runs a single time, even when two threads arrive
// together.
void initcurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ttransferpump &installedpump()
{
    // A static inside a function is built on first use, so setting the pump does not depend on the
    // order in which source files initialise their globals. The other accessors of this kind below
    // work the same way.
    static ttransferpump pump;
    return pump;
}

bool ishttps(const QString &address)
{
    return address.left(5).compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// A substring test without regard to case: UserPassword and newPWD2 match, and so does compass. It
// errs towards masking too much.
bool namedlikepassword(const QString &name)
{
    return name.contains(QLatin1String("pass"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("pwd"), Qt::CaseInsensitive);
}

// An address as it may appear in the log: without a password in its user part or its query.
QString loggableurl(const QString &address)
{
    QUrl url(address);
    if (!url.isValid())
        return address;
    QUrlQuery query(url);
    bool masked = false;
    const auto items = query.queryItems(QUrl::FullyEncoded);
    for (const auto &item : items) {
        if (namedlikepassword(item.first)) {
            query.removeAllQueryItems(item.first);
            query.addQueryItem(item.first, QStringLiteral("****"));
            masked = true;
        }
    }
    if (masked)
        url.setQuery(query);
    if (url.password().isEmpty() && !masked)
        return address;
    return url.toString(QUrl::RemovePassword);
}

// The body of a reply as text, in the character set its Content-Type names (UTF-8 otherwise).
QString decodebody(const QByteArray &body, const QStringList &headers)
{
    QByteArray charset;
    for (const QString &line : headers) {
        if (!line.startsWith(QLatin1String("content-type:"), Qt::CaseInsensitive))
            continue;
        // For Content-Type: text/html; charset="ISO-8859-1" the text after the 8 characters of
        // charset= is cut at the next semicolon and loses its quotes, which leaves ISO-8859-1. If
        // several such headers name a character set, the last one counts.
        const qsizetype at = line.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            charset = line.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed().toLatin1();
            charset.replace('"', QByteArray());
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A character set the decoder does not know is no error: the body falls through to UTF-8.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

} // namespace

// ---- Proxy settings --------------------------------------------------------------------------------------

QString proxysettingsfilename()
{
    return getlocalfolder() + QStringLiteral("ProxySettings.ini");
}

bool readproxysettings(const QString &inifilename, tproxysettings &settings)
{
    // The settings are reset before anything can fail, so a caller that gets false holds defaults
    // and not a mixture of old and new values.
    settings = tproxysettings();
    const QString path = platform::findPath(inifilename);
    if (!QFileInfo(path).isFile())
        return false;
    const platform::IniFile ini(path);
    const QString host = ini.readString(proxysection, QStringLiteral("HOST"), QString()).trimmed();
    // The host decides whether a proxy is set at all; a file with a port or user but no host
    // counts as having none.
    if (host.isEmpty())
        return false;
    settings.host = host;
    settings.port = ini.readInteger(proxysection, QStringLiteral("PORT"), 3128);
    settings.user = ini.readString(proxysection, QStringLiteral("USER"), QString()).trimmed();
    settings.password =
        decryptfromhex(ini.readString(proxysection, QStringLiteral("PASS"), QString()).trimmed()).trimmed();
    return true;
}

QStringList proxyloglines(const tproxysettings &settings)
{
    // The password is left out on purpose of these lines, because SetProxyINI writes them to the
    // log.
    return {QStringLiteral("Proxy Info:"), settings.host, QString::number(settings.port), settings.user};
}

namespace
{
QString &httpcafile()
{
    static QString path;
    return path;
}
} // namespace

void sethttpcafile(const QString &path)
{
    httpcafile() = path;
}

namespace
{
tdiskspacequery &diskspacequery()
{
    static tdiskspacequery query;
    return query;
}
} // namespace

void setdiskspacequery(tdiskspacequery query)
{
    diskspacequery() = std::move(query);
}

qint64 diskspacefor(const QString &path)
{
    // A folder is asked itself (it may be a mount point of its own); a file, the folder that holds it.
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // An installed query replaces the real disk question entirely and is given the folder, never
    // the file name. A negative answer means unknown, which the download code treats as no reason
    // to stop.
    if (diskspacequery())
        return diskspacequery()(folder);
    QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// ---- Pump ------------------------------------------------------------------------------------------------

void settransferpump(ttransferpump pump)
{
    installedpump() = std::move(pump);
}

namespace
{
// State shared by all clients. The counters tell how many scopes of a kind are open, and the ended
// flags are polled by curlprogress in the running transfers.
bool pumping = false;
int questionscopes = 0;
bool questionsended = false;
int uploadscopes = 0;
bool uploadsended = false;
} // namespace

void pumptransferevents()
{
    // The pump may handle a click that starts another transfer, whose progress calls arrive here
    // again. The flag stops that inner transfer from pumping a second level of events.
    if (pumping || !installedpump())
        return;
    pumping = true;
    installedpump()();
    pumping = false;
}

tquestiontransfers::tquestiontransfers()
{
    ++questionscopes;
}

tquestiontransfers::~tquestiontransfers()
{
    // Scopes may nest, so the ended flag is cleared when the last one closes. Cleared earlier, it
    // would let an outer question go on after the program asked it to stop.
    if (--questionscopes == 0)
        questionsended = false;
}

bool tquestiontransfers::ended() const
{
    return questionsended;
}

void endquestiontransfers()
{
    // Without an open scope the request is dropped; a flag set then would stop the next question
    // before it had begun.
    if (questionscopes > 0)
        questionsended = true;
}

tuploadtransfers::tuploadtransfers()
{
    ++uploadscopes;
}

tuploadtransfers::~tuploadtransfers()
{
    if (--uploadscopes == 0)
        uploadsended = false;
}

bool tuploadtransfers::ended() const
{
    return uploadsended;
}

void enduploadtransfers()
{
    if (uploadscopes > 0)
        uploadsended = true;
}

bool uploadtransfersended()
{
    // perform asks this before it starts, so inside an ended upload scope the remaining files of a
    // batch fail at once instead of each opening a connection.
    return uploadscopes > 0 && uploadsended;
}

QString uploadclosedtext()
{
    return QStringLiteral("Stopped as the program closed: not sent.");
}

// ---- Transfers -------------------------------------------------------------------------------------------

struct tqvltransfer {
    // What to send.
    QString url;
    QByteArray method = "GET";
    QList<tqvlformfield> form; // a multipart POST when not empty
    QByteArray body;
    QList<QByteArray> headers;
    tproxysettings proxy;
    QString username;
    QString password;
    int connecttimeout = 30000;
    int stalltimeout = 0;
    int deadline = 0;
    bool closeafter = false;
    // Where the body goes: false stops the transfer. Without one the body is collected, up to
    // maxreceived bytes (when above 0); a longer body stops the transfer.
    std::function<bool(const char *data, qsizetype size)> sink;
    qint64 maxreceived = maxreplybytes;

    // What came back.
    bool transferred = false;
    QString error;
    int code = 0;
    QString statusline;
    QStringList headerlines;
    QByteArray received;
    // -1 means that no length is known, which differs from an announced length of 0; GetFile
    // refuses to keep a download without one.
    qint64 contentlength = -1;

    // Progress and the stall watch.
    TQVLPost *owner = nullptr;
    qint64 maximum = -1;
    bool begun = false;
    // No real byte count is -1, so the first progress call always sees a change and starts the
    // stall watch from there.
    curl_off_t lastcount = -1;
    qint64 started = 0;
    qint64 lastactivity = 0;
    bool timedout = false;
    bool pastdeadline = false;
    bool toolarge = false; // the body kept would pass maxreceived
    bool question = false; // begun inside a question's scope, not by a click its pump handled
    bool questionended = false;
    bool upload = false; // begun inside an upload's scope
    bool uploadended = false;
    QString sinkerror;     // why the sink stopped the transfer
};

namespace
{

size_t curlwrite(char *data, size_t size, size_t count, void *userdata)
{
    tqvltransfer &t = *static_cast<tqvltransfer *>(userdata);
    const size_t bytes = size * count;
    if (t.sink)
        return t.sink(data, static_cast<qsizetype>(bytes)) ? bytes : 0;
    // A reply kept in memory ends at its bound: a server that floods is stopped, not followed.
    if (t.maxreceived > 0 && t.received.size() + static_cast<qint64>(bytes) > t.maxreceived) {
        // The flag keeps the reason, as curl itself would report a plain write failure. Nothing of
        // the block that passes the bound is appended.
        t.toolarge = true;
        return 0;
    }
    t.received.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t curlheader(char *data, size_t size, size_t count, void *userdata)
{
    tqvltransfer &t = *static_cast<tqvltransfer *>(userdata);
    const size_t bytes = size * count;
    QString line = QString::fromLatin1(data, static_cast<qsizetype>(bytes));
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.startsWith(QLatin1String("HTTP/"))) {
        // A new reply (after a redirect or an interim reply) replaces what came before.
        t.statusline = line.trimmed();
        // With a redirect from 302 to 200 both header blocks pass through here, and just those of
        // the 200 reply remain. decodebody therefore reads the character set of the final reply.
        t.headerlines.clear();
    } else if (!line.isEmpty()) {
        t.headerlines.append(line);
    }
    return bytes;
}

// Drives the progress, keeps the window alive and gives up when no byte moved for the stall time or
// the whole transfer took longer than its deadline.
int curlprogress(void *userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    tqvltransfer &t = *static_cast<tqvltransfer *>(userdata);
    // One bar serves both directions: it follows the upload until the first sign of a reply body,
    // then the download.
    const bool downloading = dltotal > 0 || dlnow > 0;
    const qint64 total = downloading ? dltotal : ultotal;
    const qint64 now = downloading ? dlnow : ulnow;
    // A new total restarts the bar. A post of 2000 bytes with a reply of 500 calls WorkBegin(2000)
    // and later WorkBegin(500). While no total is known the bar stays still and the events are
    // pumped directly.
    if (total > 0 && total != t.maximum) {
        t.maximum = total;
        t.begun = true;
        t.owner->WorkBegin(total);
    }
    if (t.begun)
        t.owner->Working(now);
    else
        pumptransferevents();

    // Checked after the pump, since the handlers it runs are what may set the flag. A nonzero
    // return makes curl abort, and the field set beside it tells perform which reason to report.
    if (t.question && questionsended) {
        t.questionended = true;
        return 1;
    }
    if (t.upload && uploadsended) {
        t.uploadended = true;
        return 1;
    }
    const qint64 clocknow = platform::clock().msecsSinceStart();
    // With started at 1000 and a deadline of 60000 ms, the first call at 61000 or later ends the
    // transfer, even while bytes still flow. A deadline of 0 sets no limit.
    if (t.deadline > 0 && clocknow - t.started >= t.deadline) {
        t.pastdeadline = true;
        return 1;
    }
    // Both directions are added up, so a slow upload counts as activity as well. With a stall time
    // of 30000 ms and the last movement at 5000, a call at 35000 with the same count gives up.
    const curl_off_t count = dlnow + ulnow;
    if (count != t.lastcount) {
        t.lastcount = count;
        t.lastactivity = clocknow;
    } else if (t.stalltimeout > 0 && clocknow - t.lastactivity >= t.stalltimeout) {
        t.timedout = true;
        return 1;
    }
    return 0;
}

} // namespace

// Runs one transfer to its end and returns true when curl finished without error, whatever the
// HTTP status; callers must look at code themselves. They must also check m_busy first, because
// this method does not.
bool TQVLPost::perform(tqvltransfer &t)
{
    initcurl();
    // The handle is made on first use and kept for the life of the client, so that connections can
    // be reused between transfers.
    if (!m_curl)
        m_curl = curl_easy_init();
    CURL *curl = static_cast<CURL *>(m_curl);
    if (!curl) {
        t.error = QStringLiteral("The HTTP client could not be started.");
        return false;
    }
    // An upload's transfer begun after the program closed does not start.
    if (uploadtransfersended()) {
        t.error = uploadclosedtext();
        return false;
    }
    // The reset clears the options of the previous transfer, such as its login or form, but keeps
    // live connections. Every option must therefore be set again below.
    curl_easy_reset(curl);
    t.owner = this;
    // A transfer started by a handler the pump runs belongs to the user's click and not to the
    // question on screen, so ending the question does not stop it.
    t.question = questionscopes > 0 && !pumping;
    t.upload = uploadscopes > 0;
    t.started = platform::clock().msecsSinceStart();
    t.lastactivity = t.started;

    // curl writes its message here during the transfer, so the buffer has to live until the option
    // is cleared further down.
    char errorbuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = t.url.trimmed().toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorbuffer);
    // Keeps curl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // From an https address only https is followed: a redirect never sends a form or a download in clear.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, ishttps(t.url.trimmed()) ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Orbilex");
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const QByteArray cafile = QFile::encodeName(httpcafile());
    if (!cafile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, cafile.constData());
    // A negative time is raised to 0, and curl takes 0 as its built-in default rather than as no
    // waiting.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(qMax(0, t.connecttimeout)));
    if (t.closeafter)
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);

    // Without a proxy setting the connection is direct, whatever the environment says.
    const QByteArray proxyhost = t.proxy.host.toUtf8();
    const QByteArray proxyuser = t.proxy.user.toUtf8();
    const QByteArray proxypassword = t.proxy.password.toUtf8();
    // The empty text, unlike leaving the option unset, switches off proxies named by environment
    // variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, t.proxy.isset() ? proxyhost.constData() : "");
    if (t.proxy.isset()) {
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(t.proxy.port));
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        if (!t.proxy.user.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyuser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxypassword.constData());
        }
    }

    const QByteArray username = t.username.toUtf8();
    const QByteArray password = t.password.toUtf8();
    if (!t.username.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, username.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }

    // The mime calls copy the texts they are given.
    curl_mime *mime = nullptr;
    if (t.method == "POST") {
        t.headers.append("Expect:"); // no wait for "100 Continue"
        if (!t.form.isEmpty()) {
            mime = curl_mime_init(curl);
            for (const tqvlformfield &field : std::as_const(t.form)) {
                curl_mimepart *part = curl_mime_addpart(mime);
                curl_mime_name(part, field.name.toUtf8().constData());
                if (!field.filename.isEmpty()) {
                    // curl reads the file from disk while it sends, so the file must stay readable
                    // until the transfer ends.
                    curl_mime_filedata(part,
                                       QFile::encodeName(platform::findPath(field.filename)).constData());
                    // The server is shown the bare file name and not the local path: for
                    // /home/data/a.zip it sees a.zip.
                    const QString shown = QFileInfo(platform::normalizeSeparators(field.filename)).fileName();
                    curl_mime_filename(part, shown.toUtf8().constData());
                    curl_mime_type(part, "application/octet-stream");
                } else {
                    const QByteArray value = field.value.toUtf8();
                    // The explicit size lets an empty value go out as an empty field and keeps
                    // null bytes inside a value.
                    curl_mime_data(part, value.constData(), static_cast<size_t>(value.size()));
                }
            }
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
        } else {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // The size is given so that binary bodies are not cut at a null byte. curl does not
            // copy the data of the next option, so t.body must stay unchanged while the transfer
            // runs.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body.constData());
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    curl_slist *headerlist = nullptr;
    for (const QByteArray &line : std::as_const(t.headers))
        headerlist = curl_slist_append(headerlist, line.constData());
    if (headerlist)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerlist);

    // A body kept in memory whose announced length passes its bound is refused before it is read.
    if (!t.sink && t.maxreceived > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxreceived));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, curlwrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, curlheader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, curlprogress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    // Set just around the blocking call, during which the pump may run code that uses this same
    // client. Starting the handle again from inside its own transfer is not allowed by curl.
    m_busy = true;
    const CURLcode result = curl_easy_perform(curl);
    m_busy = false;
    // WorkEnd follows a WorkBegin even after a failure, so the bar does not stay half filled.
    if (t.begun)
        WorkEnd();

    // Read even after a failure: a download stopped in the middle still has the status the server
    // sent, and the callers store it in ResponseCode.
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    t.code = static_cast<int>(code);
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        t.contentlength = length;

    // The handle must not keep pointers into this transfer.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    // The list and the form are freed only after the handle has let go of them, as curl keeps the
    // pointers it was given and does not own them.
    curl_slist_free_all(headerlist);
    curl_mime_free(mime);

    // A length announced above the bound is refused by curl with its own code. Setting the flag
    // gives it the same message as a reply that grows past the bound in curlwrite.
    if (result == CURLE_FILESIZE_EXCEEDED && !t.sink)
        t.toolarge = true;
    if (result != CURLE_OK) {
        // What came of a reply that failed is not handed on, a part of a flood least of all.
        t.received.clear();
        // The program's own reasons come first, because after a stop by a callback curl can say no
        // more than that a callback or a write failed. Its own text is used when none of them
        // applies.
        if (t.toolarge)
            t.error =
                QStringLiteral("Reply larger than %1 bytes: the transfer was stopped and the reply dropped.")
                    .arg(t.maxreceived);
        else if (!t.sinkerror.isEmpty())
            t.error = t.sinkerror;
        else if (t.questionended)
            t.error = QStringLiteral("Stopped as the program closes.");
        else if (t.uploadended)
            t.error = uploadclosedtext();
        else if (t.pastdeadline)
            t.error = QStringLiteral("Transfer not finished within %1 s.").arg(t.deadline / 1000);
        else if (t.timedout)
            t.error = QStringLiteral("Read timed out.");
        else if (errorbuffer[0])
            t.error = QString::fromLocal8Bit(errorbuffer);
        else
            t.error = QString::fromLatin1(curl_easy_strerror(result));
        return false;
    }
    t.transferred = true;
    return true;
}

// ---- The client ------------------------------------------------------------------------------------------

TQVLPost::TQVLPost() : TQVLPost(nullptr) {}

TQVLPost::TQVLPost(tqvlprogress *AProgressBar)
{
    // The client owns only the hidden progress made here. A bar passed in belongs to the caller
    // and must outlive the client, which keeps a plain pointer to it.
    if (!AProgressBar) {
        m_ownprogress = std::make_unique<tqvlhiddenprogress>();
        AProgressBar = m_ownprogress.get();
    }
    pProgressBar = AProgressBar;
}

TQVLPost::~TQVLPost()
{
    // Log lines are gathered in memory and reach the disk here at the latest.
    flushlog();
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
}

void TQVLPost::SetSite(const QString &aWebsite)
{
    pWebsite = aWebsite;
}

void TQVLPost::SetName(const QString &aName)
{
    pName = aName;
}

void TQVLPost::setusername(const QString &aUsername, const QString &aPassword)
{
    pUsername = aUsername;
    pPassword = aPassword;
}

void TQVLPost::AddExtraField(const QString &aName, const QString &aValue)
{
    // An empty password is logged as empty, so the log shows that it was missing; a filled one
    // appears as four stars.
    log(QStringLiteral("Set field ") + aName + QStringLiteral(" = ") +
        (namedlikepassword(aName) && !aValue.isEmpty() ? QStringLiteral("****") : aValue));
    pParams.append({aName, aValue, QString()});
}

bool TQVLPost::PostFile(const QString &aFilename, const QString &aCustomer)
{
    AddExtraField(QStringLiteral("customer"), aCustomer);
    return PostFile(aFilename);
}

bool TQVLPost::PostFile(const QString &aFilename)
{
    return postform(true, aFilename);
}

bool TQVLPost::PostFileToFolder(const QString &aFileName, const QString &aTargetFolder)
{
    AddExtraField(QStringLiteral("base"), aTargetFolder);
    return PostFile(aFileName);
}

bool TQVLPost::PostNoFile()
{
    return postform(false, QString());
}

// Posts the form, with the file for PostFile. The form is emptied whatever happens, so the next post
// never sends this one's fields again.
bool TQVLPost::postform(bool withfile, const QString &aFilename)
{
    // Taken out before the first check, so even a post refused for a missing file or site leaves
    // no fields behind. Callers must add their fields again before a retry.
    QList<tqvlformfield> form = std::exchange(pParams, {});
    ResponseCode = 0;
    ResponseText.clear();
    if (m_busy) {
        pErrstr = QStringLiteral("Another transfer of this client is still running.");
        log(pErrstr);
        return false;
    }
    if (pWebsite.isEmpty()) {
        pErrstr = QStringLiteral("Website not set.");
        log(pErrstr);
        return false;
    }
    if (withfile && (aFilename.isEmpty() || !platform::fileExistsNoCase(aFilename))) {
        pErrstr = QStringLiteral("Missing file:") + aFilename;
        log(pErrstr);
        return false;
    }
    applyproxyfile();
    const QString site = loggableurl(pWebsite);
    log(site);
    if (withfile) {
        form.append({pName, QString(), aFilename});
        log(QStringLiteral("Parameter=") + pName + QLatin1Char(' ') + aFilename);
        // The TLS line is logged once per client for posts, however many files it sends.
        if (ishttps(pWebsite) && !pHttpIOSSLSet) {
            logtls();
            pHttpIOSSLSet = true;
        }
    }

    tqvltransfer t;
    t.url = pWebsite;
    t.method = "POST";
    t.form = form;
    t.proxy = m_proxy;
    t.stalltimeout = pStallTimeout;
    t.deadline = pDeadline;
    // The reply body is not kept, but counted: a script that answers without end is stopped at the
    // bound of a kept reply rather than holding the post to its deadline.
    qint64 answered = 0;
    // The sink refers to the two locals above, which is sound because perform returns before they
    // leave scope. Crossing the bound fails the post even if the server had accepted the file.
    t.sink = [&t, &answered](const char *, qsizetype size) {
        answered += size;
        if (answered <= maxreplybytes)
            return true;
        t.sinkerror = QStringLiteral("answer too long");
        return false;
    };
    const bool transferred = perform(t);
    ResponseCode = t.code;
    if (!transferred || t.code >= 400) {
        const QString message = transferred ? t.statusline : t.error;
        pErrstr = withfile ? message : message + QStringLiteral("   ") + t.statusline;
        ResponseText = pErrstr;
        log(message);
        log(QStringLiteral("Site = ") + site);
        if (withfile)
            log(QStringLiteral("Filename = ") + aFilename);
        log(QStringLiteral("Name = ") + pName);
        return false;
    }
    ResponseText = t.statusline;
    if (withfile)
        log(QStringLiteral("Got: ") + ResponseText + QStringLiteral(" with ") + aFilename);
    // Success means exactly 200. A 204, for example, arrives without an error but still returns
    // false, with its status line as the error text.
    if (t.code != 200) {
        pErrstr = ResponseText;
        return false;
    }
    return true;
}

bool TQVLPost::PostRaw(const QString &aTargetURL, const QString &aFileName, QString &result,
                       const QString &aContentType)
{
    result.clear();
    ResponseCode = 0;
    QFile file(platform::findPath(aFileName));
    if (!file.open(QIODevice::ReadOnly)) {
        pErrstr = QStringLiteral("Cannot read file ") + aFileName + QStringLiteral(": ") + file.errorString();
        ResponseText = pErrstr;
        return false;
    }
    tqvlrequest request;
    request.url = aTargetURL;
    // The whole file is read into memory and sent as the bare body, without form fields; fields
    // added with AddExtraField stay waiting for the next form post.
    request.body = file.readAll();
    request.headers.append("Content-Type: " + aContentType.toUtf8());
    request.username = pUsername;
    request.password = pPassword;
    request.closeafter = true;
    const tqvlreply reply = SendRequest(request);
    ResponseCode = reply.code;
    ResponseText = reply.transferred ? reply.statusline : reply.error;
    if (!reply.transferred) {
        pErrstr = reply.error;
        return false;
    }
    // The body is decoded before the status is judged, so the caller can read a server's
    // explanation in result even when a status other than 200 makes the call return false.
    result = decodebody(reply.body, reply.headers);
    if (reply.code != 200) {
        pErrstr = reply.statusline;
        return false;
    }
    return true;
}

bool TQVLPost::PostXML(const QString &aTargetURL, const QString &aFileName, QString &result)
{
    return PostRaw(aTargetURL, aFileName, result, QStringLiteral("text/xml"));
}

// The general request: everything comes from the request object, including its proxy and login,
// and the client's own settings are not consulted. It reports through the reply alone and leaves
// ResponseCode, ResponseText and the log as they were.
tqvlreply TQVLPost::SendRequest(const tqvlrequest &request)
{
    tqvlreply reply;
    if (m_busy) {
        reply.error = QStringLiteral("Another transfer of this client is still running.");
        return reply;
    }
    tqvltransfer t;
    t.url = request.url;
    t.method = request.method;
    t.body = request.body;
    t.headers = request.headers;
    t.proxy = request.proxy;
    t.username = request.username;
    t.password = request.password;
    t.connecttimeout = request.connecttimeout;
    t.stalltimeout = request.stalltimeout;
    t.deadline = request.deadline;
    t.closeafter = request.closeafter;
    t.maxreceived = request.maxreply;
    reply.transferred = perform(t);
    reply.error = t.error;
    reply.code = t.code;
    reply.statusline = t.statusline;
    reply.headers = t.headerlines;
    // The body is moved and not copied, as t ends here; after a failed transfer perform has
    // already emptied it.
    reply.body = std::move(t.received);
    return reply;
}

bool TQVLPost::GetFile(const QString &aSourceURL, const QString &aFileName)
{
    ResponseCode = 0;
    ResponseText.clear();
    ErrorStr.clear();
    pErrstr.clear();
    if (m_busy) {
        pErrstr = ErrorStr = QStringLiteral("Another transfer of this client is still running.");
        log(QStringLiteral("Exception message:") + pErrstr);
        return false;
    }
    applyproxyfile();
    // The new content goes to a temporary file beside the target, which replaces the target only
    // when everything arrived; until then the old file stays where it is.
    const QString target = platform::findPath(aFileName);
    QSaveFile file(target);
    if (QFileInfo(target).isDir() || !file.open(QIODevice::WriteOnly)) {
        pErrstr = ErrorStr =
            QStringLiteral("Cannot create file ") + aFileName +
            (file.errorString().isEmpty() ? QString() : QStringLiteral(": ") + file.errorString());
        log(QStringLiteral("Exception message:") + pErrstr);
        return false;
    }
    if (ishttps(aSourceURL))
        logtls();
    const QString address = loggableurl(aSourceURL);
    log(QStringLiteral("Asking for: ") + address);

    tqvltransfer t;
    t.url = aSourceURL;
    t.proxy = m_proxy;
    t.connecttimeout = pTimeout;
    t.stalltimeout = pTimeout;
    t.deadline = pDownloadDeadline;
    qint64 written = 0;
    QString writeerror;
    const qint64 bound = pMaxDownload;
    const QString folder = QFileInfo(target).absolutePath();
    // The disk is asked again after each stretch of this many bytes.
    constexpr qint64 diskcheckstride = 1024 * 1024;
    qint64 nextdiskcheck = 0;
    // Asks whether the reserve would still be free after more bytes. With 900 free, 200 to come
    // and a reserve of 800, 700 would remain and the answer is no.
    const auto diskkeepsreserve = [&](qint64 more) {
        const qint64 free = diskspacefor(folder);
        return free < 0 || free - more >= downloaddiskreserve;
    };
    // The helpers return false so that the sink can hand their result straight to curl, while the
    // stored text becomes the error that perform reports.
    const auto refuse = [&](const QString &why) {
        t.sinkerror = why;
        return false;
    };
    const auto toolarge = [&] {
        return refuse(
            QStringLiteral("Download larger than %1 bytes: stopped, the partial file removed.").arg(bound));
    };
    const auto diskfull = [&] {
        return refuse(QStringLiteral("Download stopped: the disk would keep less than %1 bytes free; the "
                                     "partial file removed.")
                          .arg(downloaddiskreserve));
    };
    // The sink captures locals by reference and runs only inside perform below. Its checks go from
    // the announced length to the bound, the disk and the write, so a block is written after all
    // of them have passed.
    t.sink = [&](const char *data, qsizetype size) {
        // A length announced past the bounds stops the download before its first byte is written.
        if (written == 0 && t.contentlength < 0) {
            curl_off_t announced = -1;
            if (curl_easy_getinfo(static_cast<CURL *>(m_curl), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                                  &announced) == CURLE_OK &&
                announced > 0) {
                t.contentlength = announced;
                if (bound > 0 && announced > bound)
                    return toolarge();
                if (!diskkeepsreserve(announced))
                    return diskfull();
            }
        }
        // Needed besides the announced length, since a reply may announce none. A bound of 0 or
        // less means no limit.
        if (bound > 0 && written + size > bound)
            return toolarge();
        // The first block is always checked, as the mark starts at 0. If it holds 16384 bytes, the
        // next check comes once 16384 + 1048576 = 1064960 bytes are reached, which spares a disk
        // query for each small block.
        if (written + size >= nextdiskcheck) {
            if (!diskkeepsreserve(size))
                return diskfull();
            nextdiskcheck = written + size + diskcheckstride;
        }
        if (file.write(data, size) != size) {
            // curl reports a refused block in general terms, so the file's own reason is kept and
            // added to the error text after the transfer.
            writeerror = file.errorString();
            return false;
        }
        written += size;
        return true;
    };
    const bool transferred = perform(t);
    ResponseCode = t.code;
    ResponseText = transferred ? t.statusline : t.error;
    // With a status of 400 or more the body is the server's error page, which went to the
    // temporary file; cancelling drops it and leaves the target alone.
    if (!transferred || t.code >= 400) {
        pErrstr = transferred ? t.statusline : t.error;
        if (!writeerror.isEmpty())
            pErrstr += QStringLiteral(" ") + writeerror;
        log(QStringLiteral("Exception:") + pErrstr + QLatin1Char(' ') + address);
        file.cancelWriting();
        return false;
    }
    log(QStringLiteral("Reply: ") + QString::number(t.code) + QStringLiteral(": ") + t.statusline);
    // The order of this chain matters: the commit, which replaces the target, is the last
    // condition and is reached only when the status is 200, a length is known and exactly that
    // many bytes were written.
    if (t.code != 200)
        pErrstr = QStringLiteral("Not downloaded: ") + t.statusline;
    else if (t.contentlength < 0)
        pErrstr = QStringLiteral("The reply gave no length; the download is not kept.");
    else if (written != t.contentlength)
        pErrstr = QStringLiteral("Incomplete download: %1 of %2 bytes.").arg(written).arg(t.contentlength);
    else if (!platform::commitSaveFile(file))
        pErrstr = QStringLiteral("Cannot save file ") + aFileName + QStringLiteral(": ") + file.errorString();
    else
        return true;
    // What arrived was refused: the reason is the error, not the status line that came with it.
    ErrorStr = pErrstr;
    file.cancelWriting();
    log(pErrstr);
    return false;
}

bool TQVLPost::OpenURL(const QString &aURL)
{
    Headers.clear();
    ReplyStr.clear();
    ResponseCode = 0;
    ResponseText.clear();
    applyproxyfile();
    const QString address = loggableurl(aURL);
    if (m_busy) {
        pErrstr = ResponseText = QStringLiteral("Another transfer of this client is still running.");
        log(QStringLiteral("Tried: ") + address + QStringLiteral(" but failed."));
        return false;
    }
    tqvltransfer t;
    t.url = aURL;
    t.proxy = m_proxy;
    t.connecttimeout = pTimeout;
    t.stalltimeout = pTimeout;
    const bool transferred = perform(t);
    // ReplyStr is filled for any status below 400, while the return value is true for 200 alone.
    // For an error status it stays empty and the status line becomes the error.
    if (!transferred || t.code >= 400) {
        pErrstr = transferred ? t.statusline : t.error;
        log(QStringLiteral("Tried: ") + address + QStringLiteral(" but failed."));
    } else {
        ReplyStr = decodebody(t.received, t.headerlines);
    }
    ResponseCode = t.code;
    ResponseText = transferred ? t.statusline : t.error;
    // The loop takes each line by value because replace changes it in place. Server: nginx becomes
    // Server= nginx, and further colons in the line are changed as well.
    for (QString line : std::as_const(t.headerlines))
        Headers.append(line.replace(QLatin1Char(':'), QLatin1Char('=')));
    // A status of 200 whose body did not arrive (stopped at its bound, timed out) is no page.
    if (transferred && ResponseCode == 200)
        return true;
    log(QStringLiteral("Failed: ") + QString::number(ResponseCode) + QStringLiteral(": ") + ResponseText);
    return false;
}

namespace
{
QString &netcheck()
{
    static QString address;
    return address;
}
} // namespace

QString TQVLPost::netcheckaddress()
{
    return netcheck();
}

void TQVLPost::setnetcheckaddress(const QString &address)
{
    netcheck() = address;
}

bool TQVLPost::NetCheck(const QString &aURL)
{
    // An explicit address wins over the one set for all clients. If both are empty the check fails
    // without touching the network.
    const QString address = aURL.isEmpty() ? netcheckaddress() : aURL;
    if (address.isEmpty()) {
        pErrstr = QStringLiteral("No address to check.");
        log(pErrstr);
        return false;
    }
    return OpenURL(address);
}

void TQVLPost::HashFile(const QString &aFileName, QString &result) const
{
    QFile file(platform::findPath(aFileName));
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The file is fed to the hash as a stream and not loaded whole. A result is 32 upper-case hex
    // digits, so the text No File cannot be mistaken for a digest.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        result = QStringLiteral("No File");
        return;
    }
    result = QString::fromLatin1(hash.result().toHex().toUpper());
}

void TQVLPost::md5File(const QString &aFilename) const
{
    QString digest;
    HashFile(aFilename, digest);
    const QFileInfo info(platform::normalizeSeparators(aFilename));
    // Only the last suffix is dropped, together with its dot: data/a.tar.gz loses 3 characters and
    // the digest is saved as data/a.tar.md5, beside the file.
    const QString name =
        info.suffix().isEmpty() ? info.filePath() : info.filePath().chopped(info.suffix().size() + 1);
    savelisttofile({digest}, name + QStringLiteral(".md5"));
}

bool TQVLPost::CompareFiles(const QString &aSource, const QString &aTarget) const
{
    QString source;
    QString target;
    HashFile(aSource, source);
    HashFile(aTarget, target);
    return source == target;
}

void TQVLPost::WorkBegin(qint64 max)
{
    pProgressBar->setmaximum(max);
    pProgressBar->setposition(0);
}

void TQVLPost::Working(qint64 count)
{
    pProgressBar->setposition(count);
    // Pumping after the new position is set lets the window paint it. Handlers may run here, in
    // the middle of the transfer.
    pumptransferevents();
}

void TQVLPost::WorkEnd()
{
    pProgressBar->setposition(pProgressBar->maximum());
}

void TQVLPost::SetProxyINI(const QString &aFileName)
{
    tproxysettings settings;
    // A file that is missing or names no host leaves the proxy and pProxyIni as they were; it does
    // not switch an earlier proxy off.
    if (!readproxysettings(aFileName, settings))
        return;
    m_proxy = settings;
    for (const QString &line : proxyloglines(settings))
        log(line);
    pProxyIni = aFileName;
}

void TQVLPost::applyproxyfile()
{
    // Form posts, GetFile and OpenURL read the file again each time, so a change made while the
    // program runs takes effect with the next transfer. When it names a host, it replaces settings
    // from an earlier SetProxyINI.
    const QString name = proxysettingsfilename();
    if (QFileInfo::exists(name))
        SetProxyINI(name);
}

// Certificates are always checked; TLS 1.2 is the oldest version offered.
void TQVLPost::logtls()
{
    log(QStringLiteral("Versions=TLSv1_2,TLSv1_3"));
}

void TQVLPost::log(const QString &text)
{
    pLogList.append(userdatetimetext(platform::clock().now()) + QLatin1Char(' ') + text);
}

QString TQVLPost::logfilename() const
{
    // The name holds the day alone, as in 07.qvlpost.log, so there are at most 31 files and each
    // is reused a month later.
    return getlocalfolder() + QStringLiteral("QVLPost/") +
           platform::clock().now().toString(QStringLiteral("dd")) + QStringLiteral(".qvlpost.log");
}

// One file per day of the month: a file left from an earlier month is replaced, one of today is
// appended to. A file that cannot be written loses the lines.
void TQVLPost::flushlog()
{
    if (pLogList.isEmpty())
        return;
    const QString name = logfilename();
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QFileInfo info(name);
    // Age tells the two cases apart: on the 7th, a file last written on the 7th of the month
    // before is far older than a day and is removed, while one written this morning is kept.
    if (info.exists() && info.lastModified() < platform::clock().now().addDays(-1))
        QFile::remove(name);
    appendlisttofile(pLogList, name);
    pLogList.clear();
}

void installqvlpostdownloads()
{
    setdownloadhandler([](const QString &address, const QString &filename, tdownloadprogress *progress) {
        // The cast gives null when no progress was passed or it is of another kind, and the
        // constructor then makes its hidden one. The client lives for one download, so its log is
        // written as soon as the handler returns.
        TQVLPost client(dynamic_cast<tqvlprogress *>(progress));
        // What is fetched by address is read whole into a list afterwards.
        client.SetMaxDownload(maxlistdownloadbytes);
        return client.GetFile(address, filename);
    });
}

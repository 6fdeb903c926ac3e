/*
 * Runs FTP sessions through libcurl for uploads, downloads, listings and folder work, with a log
 * and progress display. Nearly every server action fills a tqvlftprequest and passes it to
 * perform(), which drives libcurl on a second thread while the calling thread shows progress and
 * pumps events. A host is set first, then makeconnection() logs in with a fresh request; until
 * that has worked, perform() refuses other requests. Names are resolved against m_cwd, the folder
 * kept here, so requests carry absolute paths. The scans and uploadfile() look things up in
 * m_listing, the last listing taken. Failures end up in errcode and errmessage, and the log lines
 * are moved to a daily file.
 */
#include "labconnect/qvlftp.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/processes.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <QtDebug>

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// One request to the server as perform() runs it.
struct tqvlftprequest {
    enum class tkind {
        command,  // only the quoted commands (after logging in when needed)
        listing,  // a listing of the folder in path
        upload,   // file -> path
        download, // path -> file
        size      // the size of the file in path
    };
    tkind kind = tkind::command;
    QString path; // absolute server path
    QList<QByteArray> quotes;
    QByteArray listcommand; // "MLSD", or empty for LIST
    // Not owned. The caller opens the file and keeps it open until perform() returns, because the
    // transfer thread reads or writes it. When it stays null, received bytes are collected in data
    // instead.
    QFile *file = nullptr;
    // Only send() fills this in. A download leaves it at -1, which perform() turns into a progress
    // maximum of 0 until libcurl reports a total.
    qint64 filesize = -1;
    bool append = false;
    bool ascii = false;
    // A fresh request is also the one kind that passes without connectionmade, and after it
    // succeeds m_cwd is set to the login folder.
    bool fresh = false; // log in on a new connection

    QByteArray data;     // the listing
    bool toolarge = false; // the listing passed maxlistingbytes and was stopped
    // command() finds its answers by counting from the end of this list, so the final replies of
    // every command in one request have to fit within maxreplies.
    QStringList replies; // the server's reply lines, last ones kept
    // Stays at -1 when the server gives no size. It is filled in from libcurl after the transfer
    // thread has ended.
    qint64 contentlength = -1;
    QString message; // why it failed
};

// The sockets the library opened for the client and has not closed yet. The library opens and closes
// them on a request's thread; a close of the program shuts them from the window's thread.
struct tftpsockets {
    void add(curl_socket_t socket)
    {
        const std::lock_guard<std::mutex> guard(lock);
        open.insert(socket);
    }
    // Removing and closing happen under one lock. If the descriptor were closed first, the system
    // could hand its number to something else, and a shutdownall() at that moment would shut a
    // stranger's socket.
    int close(curl_socket_t socket)
    {
        const std::lock_guard<std::mutex> guard(lock);
        open.remove(socket);
        return ::close(socket);
    }
    // The sockets are shut down, not closed: a wait on them ends at once, while the descriptors
    // stay valid until libcurl closes them through closesocketcallback().
    void shutdownall()
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (const curl_socket_t socket : std::as_const(open))
            ::shutdown(socket, SHUT_RDWR);
    }
    std::mutex lock;
    QSet<curl_socket_t> open;
};

namespace
{

// Longest listing taken in; a server that sends more is cut off rather than filling memory.
constexpr qsizetype maxlistingbytes = 64 * 1024 * 1024;
// Reply lines kept per request.
constexpr qsizetype maxreplies = 64;

void initcurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returns a reference to the static pointer, so setftplogviewer() can assign through it. It stays
// null until a viewer is installed, and displaylog() then falls back to the program's log.
tftplogviewer *&installedviewer()
{
    static tftplogviewer *viewer = nullptr;
    return viewer;
}

QString booltext(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// ".OMA" from "job.oma"; empty without a dot.
QString extensionof(const QString &name)
{
    // The last dot decides: "a.tar.gz" gives ".gz", and a name ending in a dot gives just ".".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString withoutextension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The extension is compared with its dot, so ".oma" equals that of "JOB.OMA" while "oma" does not.
// When the texts differ, ext is tried as a wildcard pattern. A name without a dot has an empty
// extension.
bool extensionmatches(const QString &name, const QString &ext)
{
    const QString upper = extensionof(name).toUpper();
    return upper == ext.toUpper() || wildcardmatch(upper, ext);
}

// The line a request carries must not end early or smuggle in a second command.
bool safeforcommand(const QString &text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}

// Puts a command together without checking the argument. perform() rejects line breaks and null
// characters in the finished line, so commands have to go through it.
QByteArray commandline(const char *verb, const QString &argument)
{
    return QByteArray(verb) + ' ' + argument.toUtf8();
}

// Reply code of a reply line ("550 No such file" -> 550); 0 for a continuation line.
int replycode(const QString &line)
{
    if (line.size() < 3)
        return 0;
    for (int k = 0; k < 3; ++k) {
        if (!line.at(k).isDigit())
            return 0;
    }
    // The three digits must stand alone or be followed by a blank or a hyphen. "226", "226 Done"
    // and "226-More" give 226; "2260 files" gives 0 and is taken as ordinary text.
    if (line.size() > 3 && line.at(3) != QLatin1Char(' ') && line.at(3) != QLatin1Char('-'))
        return 0;
    return line.left(3).toInt();
}

// libcurl treats any return value other than the number of bytes offered as a write error and ends
// the transfer. A full local disk and an oversized listing are both stopped this way; toolarge
// lets perform() tell the second case apart.
size_t writecallback(char *data, size_t size, size_t count, void *userdata)
{
    auto *request = static_cast<tqvlftprequest *>(userdata);
    const size_t bytes = size * count;
    if (request->file != nullptr)
        return request->file->write(data, qint64(bytes)) == qint64(bytes) ? bytes : 0;
    // Tested before appending, so data does not grow past 67108864 bytes. The block that would
    // cross the limit is dropped whole.
    if (request->data.size() + qsizetype(bytes) > maxlistingbytes) {
        request->toolarge = true;
        return 0;
    }
    request->data.append(data, qsizetype(bytes));
    return bytes;
}

// Used by requests that expect no content. Without a write function libcurl would print whatever
// arrives to standard output.
size_t discardcallback(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// A return of 0 tells libcurl that the file has ended, so a read error must not look like 0: the
// -1 from QFile becomes the abort code, and a half-read file is not passed off as complete.
size_t readcallback(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *request = static_cast<tqvlftprequest *>(userdata);
    const qint64 got = request->file->read(buffer, qint64(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

// For FTP, libcurl hands the server's reply lines to the header function. They are stored without
// their line ends, and the oldest line is dropped once there are more than 64, because the last
// replies are the ones that explain a result.
size_t headercallback(char *data, size_t size, size_t count, void *userdata)
{
    auto *request = static_cast<tqvlftprequest *>(userdata);
    const size_t bytes = size * count;
    QString line = QString::fromUtf8(data, qsizetype(bytes));
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    request->replies.append(line);
    if (request->replies.size() > maxreplies)
        request->replies.removeFirst();
    return bytes;
}

// What the transfer's thread reports and the calling thread shows; the calling thread ends an upload
// that passed its deadline (a trickling upload keeps the low-speed watch content).
struct tprogresscontext {
    bool upload = false;
    // These are atomic because the transfer thread writes the counters while the calling thread
    // reads them, and pastdeadline goes the other way. The upload flag needs no such care: it is
    // set before the thread starts and not changed afterwards.
    std::atomic<qint64> total{0};
    std::atomic<qint64> done{0};
    std::atomic<bool> pastdeadline{false};
};

curl_socket_t opensocketcallback(void *clientp, curlsocktype, struct curl_sockaddr *address)
{
    // SOCK_CLOEXEC keeps programs started by this one from inheriting the socket. An inherited
    // copy would hold the connection open after it was closed here.
    const curl_socket_t socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD)
        static_cast<tftpsockets *>(clientp)->add(socket);
    return socket;
}

int closesocketcallback(void *clientp, curl_socket_t socket)
{
    return static_cast<tftpsockets *>(clientp)->close(socket);
}

// Runs on the transfer thread, so it only stores numbers; the progress bar is touched by the
// calling thread alone. libcurl gives a total of 0 while the size is unknown. A return value other
// than 0 makes it abort the transfer.
int progresscallback(void *userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                     curl_off_t ulnow)
{
    auto *context = static_cast<tprogresscontext *>(userdata);
    context->total = context->upload ? ultotal : dltotal;
    context->done = context->upload ? ulnow : dlnow;
    return context->pastdeadline ? 1 : 0;
}

// An upload's data connection keeps a small send buffer. The system would otherwise take a whole job
// into its buffers at once, and the progress, which counts the bytes handed over, would stand at the
// end from the start of each transfer; so it follows what the server takes.
constexpr int uploadsendbuffer = 64 * 1024;

int smallsendbuffer(void *, curl_socket_t socket, curlsocktype purpose)
{
    // IPCXN marks a connection opened from this side, as in passive mode, and ACCEPT one that the
    // server opened in active mode. The result of setsockopt is not examined, since a refusal only
    // makes the progress less exact.
    if (purpose == CURLSOCKTYPE_IPCXN || purpose == CURLSOCKTYPE_ACCEPT) {
        const int size = uploadsendbuffer;
        setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    return CURL_SOCKOPT_OK;
}

// Path of a server folder or file: "/" followed by the segments, each percent-encoded. The leading
// "%2F" makes the path absolute instead of relative to the login folder.
QByteArray encodedpath(const QString &path, bool folder)
{
    // The path "/jobs/a b.oma" becomes "/%2Fjobs/a%20b.oma". Slashes are added between segments
    // and not encoded, so a "?" or "#" inside a name cannot cut the address short.
    QByteArray encoded = "/%2F";
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < segments.size(); ++k) {
        if (k > 0)
            encoded += '/';
        encoded += QUrl::toPercentEncoding(segments.at(k));
    }
    // libcurl lists a path that ends in a slash and would fetch a file otherwise, so the folder
    // "/jobs" becomes "/%2Fjobs/". The root needs no extra slash because its "%2F" already decodes
    // to one.
    if (folder && !segments.isEmpty())
        encoded += '/';
    return encoded;
}

// The text "20240305143000.250" is read as 5 March 2024, 14:30:00 UTC, with the fraction ignored.
// The result is in local time, like the times of the other listing formats. Short or impossible
// values give an invalid time.
QDateTime parsemlsdtime(const QString &text)
{
    // YYYYMMDDHHMMSS with optional fractions, in UTC.
    if (text.size() < 14)
        return {};
    const QDate date(text.mid(0, 4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    const QTime time(text.mid(8, 2).toInt(), text.mid(10, 2).toInt(), text.mid(12, 2).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
}

int monthnumber(const QString &name)
{
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    // A name that is not in the list has index -1 and so gives 0, which parseunixline() takes as a
    // reason to reject the line. "Mar" has index 2 and gives 3.
    return int(months.indexOf(name.toLower())) + 1;
}

// Reads lines such as "-rw-r--r-- 1 lab users 1234 Mar 5 14:30 job.oma". A single blank is taken
// between the time and the name, so further blanks belong to the name. The item is written only
// after the last check, which lets parseftplist() try the other format with the same item after a
// failure.
bool parseunixline(const QString &line, const QDateTime &now, tftplistitem &item)
{
    // Type and permissions, links, owner, an optional group, size, month, day, time or year, name.
    static const QRegularExpression unix(QStringLiteral(
        R"(^([-dlbcps])\S{9}\S*\s+\d+\s+\S+(?:\s+\S+)?\s+(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    const QRegularExpressionMatch m = unix.match(line);
    if (!m.hasMatch())
        return false;
    const int month = monthnumber(m.captured(3));
    if (month == 0)
        return false;
    const int day = m.captured(4).toInt();
    const QString when = m.captured(5);
    QDateTime modified;
    if (when.contains(QLatin1Char(':'))) {
        const QTime time(when.section(QLatin1Char(':'), 0, 0).toInt(),
                         when.section(QLatin1Char(':'), 1, 1).toInt());
        // Without a year the entry is from the last twelve months.
        int year = now.date().year();
        QDate date(year, month, day);
        // The extra day allows for a server whose clock or time zone runs ahead. With the date at
        // 2 January 2025, "Dec 31 10:00" would lie far in the future as 2025 and becomes 31
        // December 2024, while "Jan 3 01:00" stays in 2025.
        if (date.isValid() && QDateTime(date, time) > now.addDays(1))
            date = QDate(--year, month, day);
        modified = QDateTime(date, time);
    } else {
        // Entries that show a year carry no time of day, so midnight is used.
        modified = QDateTime(QDate(when.toInt(), month, day), QTime(0, 0));
    }
    item.isfolder = m.captured(1) == QLatin1String("d");
    item.size = m.captured(2).toLongLong();
    item.modified = modified.isValid() ? modified : QDateTime();
    item.name = m.captured(6);
    // A link is listed as "name -> target"; the part before the arrow is the name that commands
    // need. Links count as files here, because only the type letter "d" makes a folder.
    if (m.captured(1) == QLatin1String("l")) {
        const qsizetype arrow = item.name.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            item.name = item.name.left(arrow);
    }
    return true;
}

// Reads lines such as "03-05-24 02:15PM 1234 job.oma", with the month before the day. Folders show
// "<DIR>" where files show their size, and get the size -1.
bool parsedosline(const QString &line, tftplistitem &item)
{
    static const QRegularExpression dos(QStringLiteral(
        R"(^(\d{2})-(\d{2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    const QRegularExpressionMatch m = dos.match(line);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    // Two-digit years are split at 70: "24" gives 2024 and "69" gives 2069, while "70" gives 1970.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toUpper();
    // "02:15PM" becomes hour 14, "12:05AM" hour 0, and "12:05PM" stays at 12. A time without AM or
    // PM is taken as a 24-hour time.
    if (half == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (half == QLatin1String("AM") && hour == 12)
        hour = 0;
    const QDateTime modified(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                             QTime(hour, m.captured(5).toInt()));
    item.isfolder = m.captured(7) == QLatin1String("<DIR>");
    item.size = item.isfolder ? -1 : m.captured(7).toLongLong();
    item.modified = modified.isValid() ? modified : QDateTime();
    item.name = m.captured(8);
    return true;
}

bool isdotentry(const QString &name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

} // namespace

// ---- Listing parsers -------------------------------------------------------------------------------------

QList<tftplistitem> parseftpmlsd(const QByteArray &listing)
{
    QList<tftplistitem> items;
    // A line looks like "type=file;size=1234;modify=20240305143000; job 1.oma". The first blank
    // ends the facts and everything after it is the name, inner blanks included. Lines without a
    // blank, or beginning with one, are skipped.
    for (const QByteArray &raw : listing.split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank <= 0)
            continue;
        tftplistitem item;
        item.name = line.mid(blank + 1);
        QString type;
        for (const QString &fact : line.left(blank).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = fact.section(QLatin1Char('='), 0, 0).toLower();
            const QString value = fact.section(QLatin1Char('='), 1);
            if (key == QLatin1String("type"))
                type = value.toLower();
            else if (key == QLatin1String("size")) {
                bool ok = false;
                const qint64 size = value.toLongLong(&ok);
                // A negative size is no size.
                item.size = ok && size >= 0 ? size : -1;
            } else if (key == QLatin1String("modify"))
                item.modified = parsemlsdtime(value);
        }
        // The entries for the listed folder itself and its parent are left out, whether the server
        // marks them by type or by the names "." and "..". Otherwise scans would report them as
        // subfolders.
        if (type == QLatin1String("cdir") || type == QLatin1String("pdir") || item.name.isEmpty() ||
            isdotentry(item.name))
            continue;
        // Everything that is not "dir" counts as a file, including an entry without a type.
        item.isfolder = type == QLatin1String("dir");
        if (item.isfolder)
            item.size = -1;
        items.append(item);
    }
    return items;
}

QList<tftplistitem> parseftplist(const QByteArray &listing, const QDateTime &now)
{
    QList<tftplistitem> items;
    for (const QByteArray &raw : listing.split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        tftplistitem item;
        // The Unix format is tried first, then the DOS one. Lines that fit neither, such as the
        // "total 12" heading, are dropped without an error.
        if ((parseunixline(line, now, item) || parsedosline(line, item)) && !isdotentry(item.name))
            items.append(item);
    }
    return items;
}

// The viewer is not owned. It has to live as long as it is installed; null takes it out again.
void setftplogviewer(tftplogviewer *viewer)
{
    installedviewer() = viewer;
}

// ---- Life ------------------------------------------------------------------------------------------------

TQVLFtp::TQVLFtp() : TQVLFtp(nullptr) {}

// The libcurl handles are made by the first request: an object that never connects (the program
// keeps two from its start) costs no TLS set-up.
TQVLFtp::TQVLFtp(tqvlprogress *aProgressBar) : m_sockets(std::make_unique<tftpsockets>())
{
    setprogress(aProgressBar);
}

// An unknown size of -1 gives a maximum of 0.
void TQVLFtp::startprogress(qint64 size)
{
    pProgressBar->setmaximum(std::max<qint64>(size, 0));
    pProgressBar->setposition(0);
}

// With null, a hidden progress object stands in, made once and then reused. The transfers can
// therefore use pProgressBar without testing it. A bar passed in is not owned and has to outlive
// its use here.
void TQVLFtp::setprogress(tqvlprogress *aProgressBar)
{
    if (aProgressBar == nullptr) {
        if (!pLocalProgressBar)
            pLocalProgressBar = std::make_unique<tqvlhiddenprogress>();
        aProgressBar = pLocalProgressBar.get();
    }
    pProgressBar = aProgressBar;
}

TQVLFtp::~TQVLFtp()
{
    savelog();
    // Cleaning up the multi handle closes the kept connection, and libcurl then calls
    // closesocketcallback() with m_sockets. That works because members are destroyed after this
    // body has run. The easy handle is not attached at this point, since perform() takes it off at
    // the end of a request.
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
    if (idftp1)
        curl_easy_cleanup(static_cast<CURL *>(idftp1));
}

// ---- Settings --------------------------------------------------------------------------------------------

bool TQVLFtp::SetHost(const QString &aSiteName, const QString &aUserName, const QString &aPassword,
                      bool aPassive)
{
    // While an upload run holds the client, the host stays as it is. Requests are built from
    // m_host, so a change in the middle would send the rest of the files to another server.
    if (m_inrun) {
        addlog(QStringLiteral("Host not changed to ") + aSiteName + QStringLiteral(": an upload to ") + m_host +
               QStringLiteral(" is running"));
        return false;
    }
    sethost(aSiteName, aUserName, aPassword, aPassive);
    return true;
}

bool TQVLFtp::beginrun(const QString &aSiteName, const QString &aUserName, const QString &aPassword,
                       bool aPassive)
{
    if (m_inrun) {
        addlog(QStringLiteral("Upload to ") + aSiteName + QStringLiteral(" not begun: an upload to ") + m_host +
               QStringLiteral(" is running"));
        return false;
    }
    // Held before the log line, whose pumped events may ask for another host.
    m_inrun = true;
    sethost(aSiteName, aUserName, aPassword, aPassive);
    return true;
}

// Belongs to a beginrun() that returned true. Calling it after a refused one would release the
// host while the other run still needs it.
void TQVLFtp::endrun()
{
    m_inrun = false;
}

void TQVLFtp::sethost(const QString &aSiteName, const QString &aUserName, const QString &aPassword,
                      bool aPassive)
{
    pUsingExternal = aSiteName.compare(QLatin1String("!script"), Qt::CaseInsensitive) == 0;
    m_host = aSiteName;
    m_port = m_optionport;
    // "ftp.example:2121" gives the host "ftp.example" and port 2121, which overrides the port from
    // SetOptions() for this host. When the text after the first colon yields no port from 1 to
    // 65535, the whole text remains the host; perform() treats a host with a colon as an IPv6
    // address.
    const qsizetype colon = aSiteName.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        const int port = strtointsafe(aSiteName.mid(colon + 1, 30));
        if (port > 0 && port <= 65535) {
            m_host = aSiteName.left(colon);
            m_port = port;
        }
    }
    m_user = aUserName;
    m_password = aPassword;
    m_passive = aPassive;
    // Every file goes up byte for byte: an ASCII transfer lets the server rewrite the line ends of
    // job files, so the automatic choice by content is not used.
    m_binary = true;
    addlog(QStringLiteral("Host:") + aSiteName + QStringLiteral("  ") + aUserName + QStringLiteral("  ") +
           QStringLiteral("****") + QLatin1Char(' ') + booltext(aPassive));
}

// The port applies at once, replacing one taken from the host text, and is also remembered for
// later hosts that name none. Setting the host after the options therefore lets "host:2121" win;
// the other order does not.
void TQVLFtp::SetOptions(int aPort, bool aUseControlHost)
{
    m_port = aPort;
    m_optionport = aPort;
    m_usecontrolhost = aUseControlHost;
}

void TQVLFtp::SetProxyINI(const QString &aFileName)
{
    tproxysettings settings;
    // Settings that cannot be read leave the previous proxy in force.
    if (!readproxysettings(aFileName, settings))
        return;
    m_proxy = settings;
    for (const QString &line : proxyloglines(settings))
        addlog(line);
    pProxyIni = aFileName;
}

bool TQVLFtp::SetTransferType(bool aBinary)
{
    // ForceBinary overrules a request for ASCII. Setting a host puts the mode back to binary, so
    // an ASCII choice has to come after it.
    m_binary = aBinary || ForceBinary;
    addlog(QStringLiteral("Set Binary ") + booltext(m_binary));
    return true;
}

// Looks at the first 1000 bytes and calls the file binary when one of them is 128 or higher. A
// file that cannot be opened or read counts as binary, the mode that changes nothing; an empty
// file counts as text.
bool TQVLFtp::IsBinary(const QString &aFileName)
{
    QFile file(platform::findPath(aFileName));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(1000);
    if (file.error() != QFileDevice::NoError)
        return true;
    return std::any_of(head.cbegin(), head.cend(),
                       [](char c) { return static_cast<unsigned char>(c) >= 128; });
}

// ---- Errors and the log ----------------------------------------------------------------------------------

int TQVLFtp::initerror()
{
    errcode = -1;
    errmessage.clear();
    return -1;
}

// Logs the code without a text and empties errmessage, so a message from an earlier failure is not
// shown with the new code. The log is saved at once, which moves its lines to the day's file.
int TQVLFtp::seterror(int code)
{
    errcode = code;
    errmessage.clear();
    addlog(QStringLiteral("Error ") + padleftchar(QString::number(code), 6, QLatin1Char(' ')) +
           QLatin1Char(' '));
    savelog();
    return code;
}

int TQVLFtp::seterror(const QString &failuremessage, int code)
{
    errcode = code;
    // The text is cleaned of passwords before it reaches either the caller or the log. An empty
    // message is replaced by the number, so code 201 without a text reads "201".
    errmessage = failuremessage.isEmpty() ? QString::number(code) : scrub(failuremessage);
    addlog(QStringLiteral("Error ") + padleftchar(QString::number(code), 6, QLatin1Char(' ')) +
           QLatin1Char(' ') + errmessage);
    savelog();
    return code;
}

// Server and library messages never carry the passwords on purpose; this makes sure of it.
QString TQVLFtp::scrub(const QString &text) const
{
    QString clean = text;
    for (const QString &secret : {m_password, m_proxy.password}) {
        // An empty or very short password is not searched for: replacing an empty text, or a
        // single letter, would scatter stars through the whole message.
        if (secret.size() >= 4)
            clean.replace(secret, QStringLiteral("****"));
    }
    return clean;
}

void TQVLFtp::addlog(const QString &text)
{
    loglist.append(userdatetimetext(platform::clock().now()) + QLatin1Char(' ') + text);
    // Every log line also lets waiting events run, so other code may call into this object before
    // addlog() returns. State that must hold across a log line has to be set before it, as
    // beginrun() does with m_inrun.
    pumptransferevents();
}

// Worked out at the moment of saving, so lines gathered before midnight and saved after it go to
// the new day's file.
QString TQVLFtp::daylogfilename()
{
    return getlocalfolder() + QStringLiteral("QVLFTP/") + todayddmmyy() + QStringLiteral(".FTPLOG");
}

void TQVLFtp::savelog()
{
    // When saving is switched off the lines stay in loglist, where displaylog() can still show
    // them.
    if (!savelogallowed)
        return;
    const QString folder = getlocalfolder() + QStringLiteral("QVLFTP");
    if (QFileInfo(folder).isDir())
        purgeoldfiles(folder, QStringLiteral("*.FTPLOG"), 30);
    else
        QDir().mkpath(folder);
    if (loglist.isEmpty())
        return;
    logname = daylogfilename();
    appendlisttofile(loglist, logname);
    loglist.clear();
}

// Shows the lines gathered since the last save, not the whole day. The file is erased as soon as
// showlogfile() returns, so a viewer has to have read it by then.
void TQVLFtp::displaylog()
{
    const QString name = getlocalfolder() + QStringLiteral("ftpdisplay.log");
    savelisttofile(loglist, name);
    if (lastfileerror != 0) {
        const QString warning = QStringLiteral("Error ") + QStringLiteral("I/O error %1").arg(lastfileerror) +
                                QStringLiteral(" when displaying log");
        if (installedviewer() != nullptr)
            installedviewer()->showwarning(warning);
        else
            qWarning().noquote() << warning;
        return;
    }
    if (installedviewer() != nullptr)
        installedviewer()->showlogfile(name);
    erasediskfile(name);
}

// Gives the script's exit code after waiting for it to end. The result is 1 when the host is not
// "!script" or the script file does not exist, and exitcode starts at 1 for the same reason.
int TQVLFtp::RunExternalScript(const QString &aScriptName)
{
    if (!pUsingExternal)
        return 1;
    const QString script = platform::findPath(aScriptName);
    if (!QFileInfo(script).isFile())
        return 1;
    int exitcode = 1;
    shellrunandwait(script, QString(), QDir::currentPath(), exitcode, swshow);
    return exitcode;
}

// ---- Requests --------------------------------------------------------------------------------------------

bool TQVLFtp::perform(tqvlftprequest &request)
{
    // An upload's command begun after the program closed does not start.
    if (uploadtransfersended()) {
        request.message = uploadclosedtext();
        return false;
    }
    // Events pumped during a request can lead to another call on the same object. It is refused
    // here, because the single easy handle belongs to the transfer thread until the first request
    // is over.
    if (m_busy) {
        request.message = QStringLiteral("The FTP client is busy");
        return false;
    }
    if (!request.fresh && !connectionmade) {
        request.message = QStringLiteral("Not connected.");
        return false;
    }
    // Blanks, slashes, "@", "?" and "#" would end the host part of the address built below or turn
    // part of it into a user name or path.
    static const QRegularExpression badhost(QStringLiteral(R"([\s/\\@?#])"));
    if (m_host.isEmpty() || m_host.contains(badhost)) {
        request.message = QStringLiteral("Invalid host name");
        return false;
    }
    if (m_port < 1 || m_port > 65535) {
        request.message = QStringLiteral("Invalid port %1").arg(m_port);
        return false;
    }
    for (const QByteArray &line : std::as_const(request.quotes)) {
        if (!safeforcommand(QString::fromUtf8(line))) {
            request.message = QStringLiteral("Invalid name");
            return false;
        }
    }
    if (!safeforcommand(request.path)) {
        request.message = QStringLiteral("Invalid name");
        return false;
    }

    // Created on first use. A handle given to setidftp() is used in the same way, and afterwards
    // this object frees it.
    if (!idftp1) {
        initcurl();
        idftp1 = curl_easy_init();
    }
    if (!m_multi)
        m_multi = curl_multi_init();
    auto *curl = static_cast<CURL *>(idftp1);
    // The reset drops every option of the previous request but keeps the handle. Without it an
    // upload's settings or quoted commands would carry over into the next request, which is also
    // why all options are set anew below.
    curl_easy_reset(curl);

    // An address with colons, such as "::1", needs brackets so that its colons are not read as the
    // start of the port. Other names go through toAce(), which turns "müller.example" into
    // "xn--mller-kva.example".
    const QByteArray host =
        m_host.contains(QLatin1Char(':')) ? '[' + m_host.toUtf8() + ']' : QUrl::toAce(m_host);
    const bool folder = request.kind == tqvlftprequest::tkind::listing;
    const QByteArray path =
        request.kind == tqvlftprequest::tkind::command ? QByteArray("/") : encodedpath(request.path, folder);
    const QByteArray url = "ftp://" + host + ':' + QByteArray::number(m_port) + path;
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    // A negative time-out is treated as 0, which leaves libcurl's default limit for connecting
    // and, further down, sets no watch for stalled transfers.
    const long timeout = std::max(0, timeoutval);
    char errorbuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    // Keeps libcurl from using signals for its time-outs, which must not happen when it runs on a
    // thread other than the main one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorbuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, timeout * 1000L);
    if (timeout > 0) {
        // A transfer that stalls for the time-out is given up.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    }
    // Every command names its full path, so the server's current folder never matters.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    // With m_usecontrolhost the data connection goes to the host of the control connection,
    // ignoring the address in the server's passive reply. This helps with servers behind address
    // translation that announce an internal address.
    curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, m_usecontrolhost ? 1L : 0L);
    // "-" selects active mode with this machine's own address on the control connection; the
    // server then connects back for the data.
    if (!m_passive)
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headercallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &request);
    // The client knows its sockets, so that a close of the program can wake a request that waits on them.
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, opensocketcallback);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, m_sockets.get());
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closesocketcallback);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, m_sockets.get());

    // A web proxy carries the session through a tunnel; without one, no proxy from the environment.
    const QByteArray proxyhost = m_proxy.host.toUtf8();
    const QByteArray proxyuser = m_proxy.user.toUtf8();
    const QByteArray proxypassword = m_proxy.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_PROXY, m_proxy.isset() ? proxyhost.constData() : "");
    if (m_proxy.isset()) {
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(m_proxy.port));
        // Without the tunnel, libcurl would turn the FTP address into an HTTP request to the
        // proxy, and the quoted commands would not reach the FTP server.
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!m_proxy.user.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyuser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxypassword.constData());
        }
    }
    if (request.fresh)
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);

    // libcurl sends these commands ahead of the transfer. The list copies the text of the lines,
    // but libcurl keeps only a pointer to the list, so it is freed after the request is over and
    // the option cleared.
    curl_slist *quotes = nullptr;
    for (const QByteArray &line : std::as_const(request.quotes))
        quotes = curl_slist_append(quotes, line.constData());
    if (quotes != nullptr)
        curl_easy_setopt(curl, CURLOPT_QUOTE, quotes);

    tprogresscontext progress;
    progress.upload = request.kind == tqvlftprequest::tkind::upload;
    const qint64 started = platform::clock().msecsSinceStart();
    const bool transfer =
        request.kind == tqvlftprequest::tkind::upload || request.kind == tqvlftprequest::tkind::download;
    switch (request.kind) {
    case tqvlftprequest::tkind::command:
    case tqvlftprequest::tkind::size:
        // With no body wanted, a command request runs its quoted lines and transfers nothing, and
        // a size request asks the server for the file's size without fetching it.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardcallback);
        break;
    case tqvlftprequest::tkind::listing:
        // Replaces the LIST that libcurl would send; the listing still arrives over the data
        // connection in the same way.
        if (!request.listcommand.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.listcommand.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writecallback);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
        break;
    case tqvlftprequest::tkind::upload:
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readcallback);
        curl_easy_setopt(curl, CURLOPT_READDATA, &request);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.filesize));
        curl_easy_setopt(curl, CURLOPT_APPEND, request.append ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, request.ascii ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, smallsendbuffer);
        break;
    case tqvlftprequest::tkind::download:
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writecallback);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, request.ascii ? 1L : 0L);
        break;
    }
    if (transfer) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progresscallback);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
        pProgressBar->setmaximum(std::max<qint64>(request.filesize, 0));
        pProgressBar->setposition(0);
    }

    // Driven through the multi handle, which keeps the connection between requests; polling in short
    // steps avoids the easy interface's one-second waits between steps. The library waits for the
    // server's word on a finished transfer without returning (as long as a slow server takes to store
    // the file), so the request runs on a thread of its own and this one keeps the window alive
    // through the transfer pump, showing the progress, until it is done.
    auto *multi = static_cast<CURLM *>(m_multi);
    CURLcode result = CURLE_OK;
    std::mutex donelock;
    std::condition_variable donesignal;
    bool finished = false;
    // The library's error buffer keeps the first complaint of a request only. One written while the
    // request still ran did not end it (an active data connection's listening socket has no remote
    // address to print, say), and is no reason for a failure that came later.
    bool earlycomplaint = false;
    // Set once the program closes during an upload's request: the request is taken off its connection,
    // which goes with it.
    std::atomic<bool> stop{false};
    bool stopped = false;
    m_busy = true;
    // The thread works on this function's local variables by reference, so it has to be joined
    // before any return. While it runs, the calling thread stays away from the libcurl handles and
    // uses the atomic values, the guarded flag and the socket set.
    std::thread transferthread([&] {
        if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
        } else {
            int running = 1;
            while (running > 0) {
                if (stop.load()) {
                    stopped = true;
                    break;
                }
                if (curl_multi_perform(multi, &running) != CURLM_OK)
                    break;
                if (running > 0 && errorbuffer[0] != '\0')
                    earlycomplaint = true;
                // Waits at most 10 ms for network activity, so a stop request is noticed quickly
                // without keeping the processor busy.
                if (running > 0)
                    curl_multi_poll(multi, nullptr, 0, 10, nullptr);
            }
            // Stands when the loop ended without a completion message, for example after
            // curl_multi_perform() itself failed. A finished request replaces it below with its
            // real result.
            result = stopped ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                    result = message->data.result;
            }
            // Takes the easy handle off so that the next request can add it again. The connection
            // stays in the multi handle, and that is what saves a new login for each command.
            curl_multi_remove_handle(multi, curl);
        }
        const std::lock_guard<std::mutex> guard(donelock);
        finished = true;
        donesignal.notify_one();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(donelock);
            // Wakes as soon as the thread reports the end, otherwise after 10 ms for another round
            // of progress and events. The flag is tested under the lock, so a signal sent before
            // the wait began is not missed.
            if (donesignal.wait_for(guard, std::chrono::milliseconds(10), [&finished] { return finished; }))
                break;
        }
        // Once a stop has been ordered only the end of the thread is awaited; progress and events
        // are left alone while the program closes.
        if (stop.load())
            continue;
        if (transfer) {
            const qint64 total = progress.total;
            if (total > 0 && pProgressBar->maximum() != total)
                pProgressBar->setmaximum(total);
            if (pProgressBar->position() != progress.done)
                pProgressBar->setposition(progress.done);
        }
        // Only marks the upload as late. The transfer thread sees the mark in progresscallback(),
        // whose return value makes libcurl end the transfer.
        if (progress.upload && platform::clock().msecsSinceStart() - started >= transferdeadline)
            progress.pastdeadline = true;
        pumptransferevents();
        if (uploadtransfersended()) {
            // The library may wait on the server inside a call (for its word on a finished transfer):
            // the connection's sockets are shut, so that the wait ends at once.
            stop = true;
            m_sockets->shutdownall();
        }
    }
    transferthread.join();
    m_busy = false;

    if (transfer)
        pProgressBar->setposition(pProgressBar->maximum());
    // libcurl reports -1 when the server named no size, so a request can succeed and still have no
    // length.
    if (request.kind == tqvlftprequest::tkind::size) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            request.contentlength = length;
    }
    // The entry path is the folder the server reported at login, and relative names start from
    // there. When none is given, or it is not absolute, the root is used so that m_cwd always
    // begins with a slash.
    if (request.fresh && result == CURLE_OK) {
        const char *entry = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry != nullptr &&
            entry[0] == '/')
            m_cwd = QString::fromUtf8(entry);
        else
            m_cwd = QStringLiteral("/");
    }
    // The handle must not point at this stack frame's buffers once the call is over.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quotes);

    if (result == CURLE_OK && !stopped)
        return true;
    // The server's own refusal says most; else the library's description of the failure itself.
    const QString last = request.replies.isEmpty() ? QString() : request.replies.constLast();
    // The first matching cause gives the message. The causes set on this side come first, because
    // stopping a transfer also produces a libcurl error that would hide the real reason. A reply
    // such as "552 Disk full" comes next, then libcurl's detailed text, then its general one.
    if (stopped) {
        // The connection went with the request.
        closeconnection();
        connectionmade = false;
        request.message = uploadclosedtext();
    } else if (progress.pastdeadline)
        request.message = QStringLiteral("Transfer not finished within %1 s.").arg(transferdeadline / 1000);
    else if (request.toolarge)
        request.message = QStringLiteral("Listing larger than %1 bytes: stopped.").arg(maxlistingbytes);
    else if (replycode(last) >= 400)
        request.message = last;
    else if (errorbuffer[0] != '\0' && !earlycomplaint)
        request.message = QString::fromUtf8(errorbuffer);
    else
        request.message = QString::fromUtf8(curl_easy_strerror(result));
    return false;
}

// Sends the commands in one request and succeeds when none was refused, or with onlylast when the
// last one was not. On refusal message holds the server's reply line. The caller's replies are
// filled in either way.
bool TQVLFtp::command(const QList<QByteArray> &commands, QString &message, QStringList *replies,
                      bool onlylast)
{
    // With "*" the library goes on after a refused command and keeps the connection; the replies
    // tell which commands failed.
    tqvlftprequest request;
    for (const QByteArray &line : commands)
        request.quotes.append('*' + line);
    const bool ok = perform(request);
    message = request.message;
    if (replies != nullptr)
        *replies = request.replies;
    if (!ok)
        return false;
    // The final reply line of each command, in order, ends the list.
    QStringList finals;
    // A long reply has lines such as "257-..." before its closing "257 ...". Only the closing
    // form, or a bare code, counts as the end of a reply.
    for (const QString &line : std::as_const(request.replies)) {
        if (replycode(line) != 0 && (line.size() == 3 || line.at(3) == QLatin1Char(' ')))
            finals.append(line);
    }
    if (finals.size() < commands.size()) {
        message = QStringLiteral("No reply from the server");
        return false;
    }
    // Replies from the login or from libcurl's own commands may come first. With two commands and
    // the final codes 230, 350 and 250, the first is cut off and 350 and 250 are matched to the
    // commands.
    finals = finals.mid(finals.size() - commands.size());
    for (qsizetype k = onlylast ? finals.size() - 1 : 0; k < finals.size(); ++k) {
        if (replycode(finals.at(k)) >= 400) {
            message = finals.at(k);
            return false;
        }
    }
    return true;
}

// Turns a name into an absolute path without asking the server. With m_cwd at "/jobs/temp",
// "a.oma" gives "/jobs/temp/a.oma", "../a.oma" gives "/jobs/a.oma" and "/x/a.oma" ignores m_cwd.
// Going up from the root stays at the root.
QString TQVLFtp::serverpath(const QString &name) const
{
    const QString given = platform::normalizeSeparators(name);
    QStringList parts;
    if (!given.startsWith(QLatin1Char('/')))
        parts = m_cwd.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : given.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

bool TQVLFtp::fetchlisting(QList<tftplistitem> &items, QString &message)
{
    items.clear();
    // Runs at most twice. m_mlsd is -1 while it is unknown whether the server has MLSD, 1 once it
    // has worked and 0 when LIST must be used.
    for (;;) {
        tqvlftprequest request;
        request.kind = tqvlftprequest::tkind::listing;
        request.path = m_cwd;
        if (m_mlsd != 0)
            request.listcommand = "MLSD";
        if (perform(request)) {
            if (m_mlsd != 0) {
                m_mlsd = 1;
                items = parseftpmlsd(request.data);
            } else {
                items = parseftplist(request.data, platform::clock().now());
            }
            return true;
        }
        // A server that does not know MLSD gets LIST from now on.
        const QString last = request.replies.isEmpty() ? QString() : request.replies.constLast();
        const int code = replycode(last);
        // Only a server not yet tried falls back, and only on the codes for an unknown or
        // unsupported command. A refusal such as 550 concerns the folder and is reported; trying
        // LIST would hide it.
        if (m_mlsd == -1 && (code == 500 || code == 502 || code == 504)) {
            m_mlsd = 0;
            continue;
        }
        message = request.message;
        return false;
    }
}

// A true result with size -1 means that the server answered but named no size.
bool TQVLFtp::remotesize(const QString &path, qint64 &size, QString &message)
{
    tqvlftprequest request;
    request.kind = tqvlftprequest::tkind::size;
    request.path = path;
    const bool ok = perform(request);
    message = request.message;
    size = ok ? request.contentlength : -1;
    return ok;
}

// Both commands travel in one request so that RNTO directly follows its RNFR. When the server
// refuses RNFR it refuses RNTO as well, and the message is the first refusal, which names the
// cause.
bool TQVLFtp::renameonserver(const QString &from, const QString &to, QString &message)
{
    return command({commandline("RNFR", serverpath(from)), commandline("RNTO", serverpath(to))}, message);
}

bool TQVLFtp::deleteonserver(const QString &name, QString &message)
{
    return command({commandline("DELE", serverpath(name))}, message);
}

// Expects an absolute path. Since requests carry full paths, CWD mainly proves that the folder
// exists and may be entered; m_cwd follows only after that, so a refusal leaves later names
// pointing at the old folder.
bool TQVLFtp::changefolder(const QString &path, QString &message)
{
    if (!command({commandline("CWD", path)}, message))
        return false;
    m_cwd = path;
    return true;
}

bool TQVLFtp::send(const QString &sourcename, const QString &sendname, QString &message)
{
    QFile source(platform::findPath(sourcename));
    if (!source.open(QIODevice::ReadOnly)) {
        message = source.errorString();
        return false;
    }
    tqvlftprequest request;
    request.kind = tqvlftprequest::tkind::upload;
    request.path = serverpath(sendname);
    request.file = &source;
    // The size is taken when the upload starts and announced to libcurl, which expects that many
    // bytes from readcallback().
    request.filesize = source.size();
    request.append = qvlftpappendmode;
    request.ascii = !m_binary;
    const bool ok = perform(request);
    message = request.message;
    return ok;
}

bool TQVLFtp::fetch(const QString &sourcename, const QString &workfile, QString &message)
{
    QFile target(workfile);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        message = target.errorString();
        return false;
    }
    tqvlftprequest request;
    request.kind = tqvlftprequest::tkind::download;
    request.path = serverpath(sourcename);
    request.file = &target;
    request.ascii = !m_binary;
    const bool ok = perform(request);
    message = request.message;
    // Closing writes out what is still buffered, so a full disk may show only here. That is why
    // the file's error is examined after the close, and the incomplete file is removed even when
    // the transfer itself went well.
    target.close();
    if (!ok || target.error() != QFileDevice::NoError) {
        if (ok)
            message = target.errorString();
        QFile::remove(workfile);
        return false;
    }
    return true;
}

// ---- Connection ------------------------------------------------------------------------------------------

void TQVLFtp::closeconnection()
{
    // The multi handle holds the connection: cleaning it up says goodbye to the server and closes
    // it; a new one serves the next connection.
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
    m_multi = nullptr;
    // The next connection may go to another server, so the question of MLSD is open again.
    m_mlsd = -1;
}

// Takes over the handle given and later frees it. The result is true only when an earlier handle
// was replaced; the first handle, the same handle again and a busy client all give false. The
// connection is dropped in an exchange, so makeconnection() must follow.
bool TQVLFtp::setidftp(void *aclient)
{
    if (m_busy || aclient == idftp1)
        return false;
    closeconnection();
    connectionmade = false;
    const bool replaced = idftp1 != nullptr;
    if (idftp1)
        curl_easy_cleanup(static_cast<CURL *>(idftp1));
    idftp1 = aclient;
    return replaced;
}

bool TQVLFtp::makeconnection()
{
    if (pUsingExternal) {
        connectionmade = false;
        return false;
    }
    if (connectionmade)
        disconnect();
    const QString proxyfile = proxysettingsfilename();
    // Read again for each connection, so changed proxy settings apply from the next one without a
    // restart.
    if (QFileInfo::exists(proxyfile))
        SetProxyINI(proxyfile);
    addlog(QStringLiteral("Make connection"));
    tqvlftprequest request;
    // With no commands and no path, this request does nothing but connect and log in.
    request.fresh = true;
    if (perform(request)) {
        addlog(QStringLiteral("Connected"));
        connectionmade = true;
    } else {
        connectionmade = false;
        seterror(request.message, 201);
    }
    return connectionmade;
}

bool TQVLFtp::disconnect()
{
    // Closing now would free the multi handle that the transfer thread is still using.
    if (m_busy) {
        seterror(QStringLiteral("The FTP client is busy"), 202);
        return false;
    }
    if (connectionmade)
        closeconnection();
    connectionmade = false;
    return true;
}

// ---- Folders ---------------------------------------------------------------------------------------------

bool TQVLFtp::ftpcd(const QString &directoryname)
{
    // Remembers the folder asked for, even when the change fails or there is no connection.
    ftpcddir = directoryname;
    if (directoryname.isEmpty() || !connectionmade)
        return true;
    addlog(QStringLiteral("Change directory ") + directoryname);
    QString name = directoryname;
    // One trailing separator is cut, but a lone "/" is kept because it names the root.
    if (name.size() > 1 && (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))))
        name.chop(1);
    const QString target = serverpath(name);
    QString message;
    if (!changefolder(target, message)) {
        if (!Automakedir) {
            seterror(message, 119);
            return false;
        }
        addlog(QStringLiteral("Make directory"));
        // Each missing level is made in turn; only the last one has to succeed.
        QList<QByteArray> makes;
        QString level;
        // For "/a/b/c" this sends MKD for "/a", "/a/b" and "/a/b/c". Levels that already exist are
        // refused by the server, so only the last answer is looked at.
        for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            level += QLatin1Char('/') + part;
            makes.append(commandline("MKD", level));
        }
        if (!command(makes, message, nullptr, true)) {
            seterror(message, 120);
            return false;
        }
        addlog(QStringLiteral("Change again"));
        // A folder made but not entered would send the files elsewhere.
        if (!changefolder(target, message)) {
            seterror(message, 121);
            return false;
        }
    }
    // The folder has been entered at this point. A failed query is recorded as error 131 but does
    // not turn the change into a failure, since m_cwd already holds the target.
    readcurrentworkingdirectory();
    return true;
}

bool TQVLFtp::readcurrentworkingdirectory()
{
    QString message;
    QStringList replies;
    if (!command({QByteArrayLiteral("PWD")}, message, &replies)) {
        seterror(message, 131);
        return false;
    }
    // 257 "<folder>" is the current directory; a quote inside the name is doubled.
    for (const QString &line : std::as_const(replies)) {
        if (replycode(line) != 257)
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('"'));
        if (open < 0)
            break;
        QString folder;
        for (qsizetype k = open + 1; k < line.size(); ++k) {
            if (line.at(k) == QLatin1Char('"')) {
                // The reply 257 "/a""b" gives the folder /a"b: two quotes together are one quote
                // of the name, and a single one ends it.
                if (k + 1 < line.size() && line.at(k + 1) == QLatin1Char('"')) {
                    folder += QLatin1Char('"');
                    ++k;
                    continue;
                }
                break;
            }
            folder += line.at(k);
        }
        currentworkingdirectory = folder;
        // Only an absolute folder may become m_cwd, because serverpath() builds on it. The text as
        // the server gave it is kept in currentworkingdirectory.
        if (folder.startsWith(QLatin1Char('/')))
            m_cwd = folder;
        addlog(QStringLiteral("Current directory is ") + folder);
        return true;
    }
    seterror(QStringLiteral("No current directory in the reply"), 131);
    return false;
}

QString TQVLFtp::getcurrentworkingdirectory()
{
    if (!readcurrentworkingdirectory())
        return QString();
    return currentworkingdirectory;
}

// ---- Listings --------------------------------------------------------------------------------------------

bool TQVLFtp::getlisting()
{
    addlog(QStringLiteral("Making a listing"));
    QString message;
    if (fetchlisting(m_listing, message))
        return true;
    // Leaves errcode and the log alone; listforscan() adds those. uploadfile() relies on this when
    // it takes a listing while already reporting another failure. After a failure m_listing is
    // empty.
    errmessage = scrub(message);
    return false;
}

// The pointer leads into m_listing and is invalid as soon as that list changes, so callers copy
// the name before they delete or list again.
const tftplistitem *TQVLFtp::finditem(const QString &name, bool ignorecase, bool folder) const
{
    const Qt::CaseSensitivity cs = ignorecase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const tftplistitem &item : m_listing) {
        if (item.isfolder == folder && item.name.compare(name, cs) == 0)
            return &item;
    }
    return nullptr;
}

// A listing for the scans; a failure is the listing error.
bool TQVLFtp::listforscan()
{
    if (getlisting())
        return true;
    seterror(errmessage, 110);
    return false;
}

// False covers both a missing file and a failed listing; only the second sets errcode. filesize is
// -1 in both cases, and also for a file whose size the server did not give.
bool TQVLFtp::fileexists(const QString &reqfilename, bool ignorecase, qint64 &filesize)
{
    filesize = -1;
    if (!listforscan())
        return false;
    const tftplistitem *item = finditem(reqfilename, ignorecase, false);
    if (item == nullptr)
        return false;
    filesize = item->size;
    return true;
}

bool TQVLFtp::folderexists(const QString &reqfilename, bool ignorecase)
{
    return listforscan() && finditem(reqfilename, ignorecase, true) != nullptr;
}

// Lists passed as null are skipped, and the others stay in step entry by entry. An unknown size is
// given as "0" and an unknown time as the present. A failed listing adds nothing and is logged as
// 0 files.
void TQVLFtp::scandirectory(const QString &ext, QStringList *filelist, QStringList *sizelist,
                            QStringList *timelist, bool clearlists)
{
    if (clearlists) {
        for (QStringList *list : {filelist, sizelist, timelist}) {
            if (list != nullptr)
                list->clear();
        }
    }
    int count = 0;
    if (listforscan()) {
        const QDateTime now = platform::clock().now();
        for (const tftplistitem &item : std::as_const(m_listing)) {
            if (item.isfolder || !extensionmatches(item.name, ext))
                continue;
            ++count;
            if (filelist != nullptr)
                filelist->append(item.name);
            if (sizelist != nullptr)
                sizelist->append(QString::number(std::max<qint64>(item.size, 0)));
            if (timelist != nullptr)
                timelist->append(userdatetimetext(item.modified.isValid() ? item.modified : now));
        }
    }
    addlog(QString::number(count) + QStringLiteral(" files found"));
}

void TQVLFtp::ScanDirectoryForFiles(const QString &aMatchStr, QStringList &FileList, bool aExcludeMatch)
{
    QStringList sizes;
    QStringList dates;
    ScanDirectoryForFiles(aMatchStr, FileList, sizes, dates, aExcludeMatch);
}

void TQVLFtp::ScanDirectoryForFiles(const QString &aMatchStr, QStringList &FileList, QStringList &SizeList,
                                    QStringList &DateList, bool aExcludeMatch)
{
    FileList.clear();
    SizeList.clear();
    DateList.clear();
    if (listforscan()) {
        const QDateTime now = platform::clock().now();
        for (const tftplistitem &item : std::as_const(m_listing)) {
            // With aExcludeMatch false the names that do not match are skipped; with true the
            // matching ones are. The same comparison serves both cases.
            if (item.isfolder || wildcardmatch(item.name, aMatchStr) == aExcludeMatch)
                continue;
            FileList.append(item.name);
            SizeList.append(QString::number(std::max<qint64>(item.size, 0)));
            DateList.append(userdatetimetext(item.modified.isValid() ? item.modified : now));
        }
    }
    addlog(QString::number(FileList.size()) + QStringLiteral(" files found"));
}

// Adds to the lists without clearing them. The name is compared without its last extension: "job1"
// finds "JOB1.OMA" and "job1.txt", but not "job1.old.oma".
void TQVLFtp::scandirectoryformatchfilename(const QString &filename, QStringList &filelist,
                                            QStringList &sizelist, QStringList &timelist)
{
    if (!connectionmade)
        return;
    addlog(QStringLiteral("Scan for ") + filename);
    if (!listforscan()) {
        // A failed listing is taken as a lost connection, so the caller has to connect again
        // before further requests are accepted.
        connectionmade = false;
        return;
    }
    const QDateTime now = platform::clock().now();
    for (const tftplistitem &item : std::as_const(m_listing)) {
        if (item.isfolder || withoutextension(item.name).compare(filename, Qt::CaseInsensitive) != 0)
            continue;
        filelist.append(item.name);
        sizelist.append(padleftchar(QString::number(std::max<qint64>(item.size, 0)), 6, QLatin1Char(' ')));
        timelist.append(userdatetimetext(item.modified.isValid() ? item.modified : now));
    }
}

void TQVLFtp::findsubfolders(QStringList &folderlist)
{
    addlog(QStringLiteral("Scan for sub folders"));
    int count = 0;
    if (listforscan()) {
        for (const tftplistitem &item : std::as_const(m_listing)) {
            if (!item.isfolder)
                continue;
            folderlist.append(item.name);
            ++count;
        }
    }
    addlog(QString::number(count) + QStringLiteral(" subfolders found"));
}

void TQVLFtp::findoldfiles(const QString &ext, int daystokeep, QStringList *oldfilelist)
{
    if (oldfilelist == nullptr || !listforscan())
        return;
    const QDateTime limit = platform::clock().now().addDays(-daystokeep);
    for (const tftplistitem &item : std::as_const(m_listing)) {
        // With 30 days to keep, on 31 March at noon, files from before 1 March at noon are named.
        // A file without a known time is left out, so deleteoldfiles() does not remove it on a
        // guess.
        if (!item.isfolder && item.modified.isValid() && item.modified < limit &&
            extensionmatches(item.name, ext))
            oldfilelist->append(item.name);
    }
}

void TQVLFtp::deleteoldfiles(const QString &ext, int daystokeep)
{
    QStringList old;
    findoldfiles(ext, daystokeep, &old);
    // The names were collected beforehand. A file that cannot be deleted is logged and the rest
    // are still tried; errcode is not changed.
    for (const QString &name : std::as_const(old)) {
        QString message;
        if (deleteonserver(name, message))
            addlog(QStringLiteral("Deleted ") + name);
        else
            addlog(QStringLiteral("Error ") + scrub(message) + QStringLiteral(" deleting ") + name);
    }
}

// ---- Files -----------------------------------------------------------------------------------------------

bool TQVLFtp::deletefile(const QString &filename)
{
    QString message;
    if (deleteonserver(filename, message)) {
        addlog(QStringLiteral("Deleted ") + filename);
        return true;
    }
    addlog(QStringLiteral("Deletion ") + filename + QStringLiteral(" failed ") + scrub(message));
    return false;
}

// Asks for the size under the new name as proof that the file is there, and returns true only when
// that size is above 0. Failures fill in errmessage but not errcode.
bool TQVLFtp::Rename(const QString &aFrom, const QString &aTo)
{
    QString message;
    qint64 size = -1;
    if (!renameonserver(aFrom, aTo, message)) {
        errmessage = scrub(message);
        return false;
    }
    if (!remotesize(serverpath(aTo), size, message)) {
        errmessage = scrub(message);
        return false;
    }
    return size > 0;
}

bool TQVLFtp::sendnoop()
{
    QString message;
    if (command({QByteArrayLiteral("NOOP")}, message))
        return true;
    seterror(message, 160);
    return false;
}

// Changes to the folder, clears the way for the name, sends, checks the listing, and then renames.
// With putviarename "JOB1.oma" travels as "JOB1.$$$", so a program watching the folder does not
// pick up a half-sent file under its final name. With putviasub it travels in a "temp" subfolder
// and is moved up at the end. A negative sourcesize switches off the size check.
bool TQVLFtp::uploadfile(const QString &sourcename, const QString &targetfolder, const QString &targetname,
                         qint64 sourcesize, bool deleteafter, bool deleteremote)
{
    addlog(QStringLiteral("Upload file ") + sourcename + QStringLiteral(" Size=") +
           QString::number(sourcesize));
    // The progress shows this file from its start, not the end of the transfer before.
    startprogress(sourcesize);

    QString folder = targetfolder;
    if (putviasub)
        folder = folder.isEmpty() ? QStringLiteral("temp") : folder + QStringLiteral("/temp");
    // A refusal before any transfer: logged, and its text kept for the caller to show.
    const auto refuse = [this](const QString &text) {
        addlog(text);
        errmessage = text;
        return false;
    };
    if (!folder.isEmpty() && !ftpcd(folder))
        return refuse(QStringLiteral("Could not change to ") + folder);
    // Asked again before each step that matters, because log lines and requests let events run and
    // the local file may disappear in the meantime.
    const auto sourceexists = [&sourcename] { return platform::fileExistsNoCase(sourcename); };
    if (!sourceexists())
        return refuse(QStringLiteral("Source file missing:") + sourcename);

    QString message;
    qint64 size = -1;
    // Through a temporary name, a file that is to be replaced goes only once the new one arrived whole:
    // a failed send leaves the server's file as it was.
    QString replacedlater;
    const bool exists = fileexists(targetname, true, size);
    if (exists && putviarename && deleteremote) {
        // fileexists() has just found this entry in the same listing with the same arguments, so
        // the result is not null. The server's own spelling is kept because the search ignored
        // case.
        replacedlater = finditem(targetname, true, false)->name;
    } else if (exists) {
        if (putviarename)
            return refuse(QStringLiteral("File already exists ") + targetname);
        if (!deleteremote)
            return refuse(QStringLiteral("File exists ") + targetname);
        // Looked at once more just before the server's file is deleted, so that a vanished source
        // does not cost the copy on the server.
        if (!sourceexists())
            return refuse(QStringLiteral("Remote File exists ") + targetname);
        addlog(QStringLiteral("Delete file(a) on FTP ") + targetname);
        const QString listed = finditem(targetname, true, false)->name;
        if (!deleteonserver(listed, message)) {
            seterror(message, 153);
            return false;
        }
        // Keeps the listing in step with the server. Without a temporary name, sendname is the
        // target name; the search below would find the deleted entry, try to delete it again and
        // end the upload with error 153.
        m_listing.removeIf([&listed](const tftplistitem &item) { return item.name == listed; });
    }

    const QString sendname =
        putviarename ? withoutextension(targetname) + QStringLiteral(".$$$") : targetname;
    // Only this file's own temporary, left by an earlier upload of it, goes: the folder may be shared,
    // and another client's "*.$$$" may be an upload still running. Its name is exactly the one given
    // here: "job1.$$$" beside an upload of "JOB1.oma" is another client's.
    if (const tftplistitem *stale = finditem(sendname, false, false); stale != nullptr) {
        addlog(QStringLiteral("Delete file ") + stale->name);
        if (!deleteonserver(stale->name, message)) {
            seterror(message, 153);
            return false;
        }
    }

    // A transfer that failed leaves nothing of itself on the server: what arrived under the sending
    // name (a part, or nothing at all on a full disk) is deleted. When it cannot be, the failure says
    // what is left there.
    const auto dropsent = [this, &sendname](int code, const QString &why) {
        QString failure = why;
        QString dropmessage;
        addlog(QStringLiteral("Delete file ") + sendname);
        if (!deleteonserver(sendname, dropmessage)) {
            // A refused delete may simply mean that nothing had arrived, so a new listing decides
            // whether the warning is added. When the listing fails too, the text says "may be
            // left".
            const bool listed = getlisting();
            if (!listed || finditem(sendname, false, false) != nullptr)
                failure += QStringLiteral("; ") + sendname +
                           (listed ? QStringLiteral(" is left on the server")
                                   : QStringLiteral(" may be left on the server")) +
                           (dropmessage.isEmpty() ? QString() : QStringLiteral(": ") + dropmessage);
        }
        m_listing.removeIf([&sendname](const tftplistitem &item) { return item.name == sendname; });
        seterror(failure, code);
        return false;
    };

    addlog(QStringLiteral("Put file ") + sendname);
    if (sourceexists()) {
        if (!send(sourcename, sendname, message))
            return dropsent(151, message);
    } else {
        addlog(QStringLiteral("Already gone"));
    }

    // A file the listing cannot show is not counted as sent, and what may be there goes.
    errcode = 0;
    errmessage.clear();
    // errcode was cleared just before, so a value other than 0 afterwards means that the listing
    // itself failed, and 0 means that the name was not in it. The search respects case because the
    // name was chosen here.
    if (!fileexists(sendname, false, size)) {
        const QString why =
            errcode != 0 ? QStringLiteral("The listing after the upload failed: ") + errmessage
                         : sendname + QStringLiteral(" is not in the server's listing after the upload");
        return dropsent(152, why);
    }
    addlog(QStringLiteral("Uploaded"));

    // If 5000 bytes were sent and 4096 are listed, the upload fails with 155 and the partial file
    // is deleted. dontcareaboutsize turns this off for servers whose listed sizes cannot be
    // compared.
    if (sourcesize >= 0 && sourcesize != size && !dontcareaboutsize) {
        addlog(QStringLiteral("Upload size is ") + padleftchar(QString::number(size), 6, QLatin1Char(' ')));
        return dropsent(155, QStringLiteral("The server holds %1 of the %2 bytes sent").arg(size).arg(sourcesize));
    }
    if (putviarename) {
        // The old file goes only now, after the new one has arrived and its size has been checked,
        // and before the rename, because a server may refuse to rename onto an existing name.
        if (!replacedlater.isEmpty()) {
            addlog(QStringLiteral("Delete file(a) on FTP ") + replacedlater);
            if (!deleteonserver(replacedlater, message))
                return dropsent(153, message);
            m_listing.removeIf([&replacedlater](const tftplistitem &item) { return item.name == replacedlater; });
        }
        addlog(QStringLiteral("Rename file from ") + sendname + QLatin1Char(' ') + targetname);
        if (!renameonserver(sendname, targetname, message))
            return dropsent(154, message);
    }

    bool result = true;
    if (putviasub) {
        // serverpath() resolves the "..": with m_cwd at "/jobs/temp" the file moves to "/jobs"
        // under its target name.
        const QString up = QStringLiteral("../") + targetname;
        addlog(QStringLiteral("Rename from ") + targetname + QStringLiteral(" to") + up);
        if (!renameonserver(targetname, up, message)) {
            seterror(message, 154);
            return false;
        }
        // Leaves the "temp" folder, so that an upload without a target folder ends where it began.
        // If this fails the result is false and the local file is kept.
        result = ftpcd(QStringLiteral(".."));
    }

    if (deleteafter && result) {
        addlog(QStringLiteral("Delete local file ") + sourcename);
        // A local file that cannot be erased is only logged; the upload itself has succeeded.
        const int code = erasediskfile(sourcename);
        if (code != 0)
            addlog(QStringLiteral("Delete file error:") + QString::number(code) + QLatin1Char(' ') +
                   sourcename);
    }
    return result;
}

// Fetches into a work file first, so "job.oma" arrives as "job.$$$" and takes its real name after
// the checks. A broken transfer thus leaves an existing local file untouched. A negative
// sourcesize skips the size check.
int TQVLFtp::downloadfile(const QString &sourcename, const QString &targetfolder, const QString &targetname,
                          qint64 sourcesize, bool deleteafter)
{
    addlog(QStringLiteral("Download file:") + sourcename + QStringLiteral(" Size:") +
           QString::number(sourcesize));
    QString folder = targetfolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    const QString workfile = platform::findPath(folder + withoutextension(QFileInfo(targetname).fileName()) +
                                                QStringLiteral(".$$$"));
    addlog(QStringLiteral("Using file:") + workfile);
    if (!connectionmade)
        return 0;

    QString message;
    if (!fetch(sourcename, workfile, message))
        return seterror(message, 101);
    addlog(QStringLiteral("File read"));

    if (sourcesize >= 0) {
        const QFileInfo info(workfile);
        if (!info.isFile())
            return seterror(103);
        addlog(QStringLiteral("Download size is ") + QString::number(info.size()));
        // The wrong-sized file is removed before the error is reported, and the existing target
        // has not been touched yet.
        if (info.size() != sourcesize) {
            QFile::remove(workfile);
            return seterror(104);
        }
    }

    const QString target = platform::findPath(folder + targetname);
    addlog(QStringLiteral("Target is ") + target);
    if (QFileInfo::exists(target)) {
        addlog(QStringLiteral("Delete file ") + target);
        const int code = erasediskfile(target);
        if (code != 0)
            return seterror(QStringLiteral("I/O error %1").arg(code), 105);
    }
    addlog(QStringLiteral("Rename file ") + workfile + QStringLiteral(" to ") + target);
    const int code = renamediskfile(workfile, target);
    if (code != 0)
        return seterror(QStringLiteral("I/O error %1").arg(code), 102);

    // Comes last, so the server's copy goes only after the local file has its final name. A
    // refusal returns 105 although the download is in place; the same code is used when the old
    // local file cannot be erased.
    if (deleteafter) {
        addlog(QStringLiteral("Delete source file ") + sourcename);
        if (!deleteonserver(sourcename, message))
            return seterror(message, 105);
    }
    return 0;
}

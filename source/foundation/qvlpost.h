#pragma once
// TQVLPost, the program's HTTP and HTTPS client over libcurl: multipart posts of job files to a
// laboratory script, downloads that never lose the previous copy of the target, page fetches, MD5
// of files and a daily log. Also the proxy settings that every client of the program reads from
// ProxySettings.ini, and the pump that keeps the window alive while data flows.
//
// Everything runs on the calling (main) thread. Certificate checks stay on. Passwords (proxy,
// basic authentication, form fields named like a password) never reach the log.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// ---- Proxy settings --------------------------------------------------------------------------------------

// Section "PROXY" of ProxySettings.ini in the local data folder. The program only reads the file.
struct tproxysettings {
    QString host; // trimmed; empty means a direct connection
    int port = 3128;
    QString user;     // trimmed
    QString password; // deciphered from its hexadecimal cipher text, trimmed; never logged

    bool isset() const { return !host.isEmpty(); }
};

// "<local data folder>ProxySettings.ini".
QString proxysettingsfilename();
// Reads the file. False, and settings back at their defaults (no proxy), when the file does not
// exist or its "HOST" is empty or blank; the other keys are then not read.
bool readproxysettings(const QString &inifilename, tproxysettings &settings);
// The lines that tell in a log which proxy is used: "Proxy Info:", the host, the port and the user.
// The password is left out.
QStringList proxyloglines(const tproxysettings &settings);

// The certificate authorities HTTPS servers are checked against in place of the system's (a test's
// own authority); empty for the system's.
void sethttpcafile(const QString &path);

// ---- Keeping the window alive ----------------------------------------------------------------------------

// Called while a transfer runs (on every progress event of the HTTP client, after each FTP log line);
// the window layer installs one that processes pending events. None is installed at first.
using ttransferpump = std::function<void()>;
void settransferpump(ttransferpump pump);
// Runs the installed pump; does nothing when called from inside the pump itself.
void pumptransferevents();

// ---- Questions the program asks for itself ---------------------------------------------------------------

// A transfer that only asks something for the program (a newer version, a newer copy of a laboratory's
// file; no job, measurement or order rides on it) is begun inside a tquestiontransfers scope. Once the
// program closes, endquestiontransfers() stops such a transfer at its next progress event, so that a
// server that stalls keeps no closed program alive. A transfer begun outside a scope, or by a click
// handled while a question's transfer keeps the window alive, is never stopped so.
class tquestiontransfers
{
public:
    tquestiontransfers();
    ~tquestiontransfers();
    tquestiontransfers(const tquestiontransfers &) = delete;
    tquestiontransfers &operator=(const tquestiontransfers &) = delete;
    // True once endquestiontransfers() was called while the scope was open: what the question found
    // is of no use any more, and nothing of it is to be said.
    bool ended() const;
};
void endquestiontransfers();

// ---- Uploads the program closes on -----------------------------------------------------------------------

// The transfers of an upload (a post to a laboratory's script, a web-service call, an FTP command or
// transfer) run inside a tuploadtransfers scope. Once the program closes, enduploadtransfers() stops
// such a transfer at its next progress event, and every later one of the scope fails at once with
// uploadclosedtext(): a server that stalls keeps no closed program alive, and the jobs that did not go
// are said as not sent. Transfers outside a scope are never stopped so.
class tuploadtransfers
{
public:
    tuploadtransfers();
    ~tuploadtransfers();
    tuploadtransfers(const tuploadtransfers &) = delete;
    tuploadtransfers &operator=(const tuploadtransfers &) = delete;
    // True once enduploadtransfers() was called while the scope was open: nothing more is to be sent.
    bool ended() const;
};
void enduploadtransfers();
// True while an upload's scope is open and the program has closed: a transfer begun now fails at once.
bool uploadtransfersended();
// Why a transfer of an upload stopped so.
QString uploadclosedtext();

// ---- Progress --------------------------------------------------------------------------------------------

// What a transfer reports; the window layer implements it over a progress bar (it may also
// implement tdownloadprogress of fileroutines.h, and the download handler then hands it on).
class tqvlprogress
{
public:
    virtual ~tqvlprogress() = default;
    virtual void setmaximum(qint64 maximum) = 0;
    virtual qint64 maximum() const = 0;
    virtual void setposition(qint64 position) = 0;
    virtual qint64 position() const = 0;
};

// The progress a client keeps when it is given none: values only, never shown.
class tqvlhiddenprogress : public tqvlprogress
{
public:
    void setmaximum(qint64 maximum) override { m_maximum = maximum; }
    qint64 maximum() const override { return m_maximum; }
    void setposition(qint64 position) override { m_position = position; }
    qint64 position() const override { return m_position; }

private:
    qint64 m_maximum = 0;
    qint64 m_position = 0;
};

// Milliseconds an upload (a post to a laboratory script, a web-service call) may take in all: a
// server that trickles its answer a byte at a time keeps the stall watch content, never this limit.
inline constexpr int transferdeadline = 300000;

// Bytes a reply kept in memory may hold (a web-service answer, a page, a script's answer): far above
// any answer the program asks for, a job or a settings file sent back percent-encoded in an envelope.
// A server that sends more is stopped there, and the reply is dropped with that reason.
inline constexpr qint64 maxreplybytes = 8 * 1024 * 1024;

// What a download (GetFile) may write unless its caller sets another bound: far above any file the
// program fetches, the installer included. A download past it is stopped and its partial file removed.
inline constexpr qint64 maxdownloadbytes = 256 * 1024 * 1024;
// What a list or settings file fetched by address (the file routines' downloads) may be: it is read
// whole into memory afterwards.
inline constexpr qint64 maxlistdownloadbytes = 32 * 1024 * 1024;
// Milliseconds a download may take in all unless its caller sets another deadline.
inline constexpr int downloaddeadline = 30 * 60 * 1000;
// Bytes a download leaves free on the disk it writes to: the trace folder may share that disk, and a
// traced job must still find room.
inline constexpr qint64 downloaddiskreserve = 64 * 1024 * 1024;

// The free bytes of the disk that holds the path: of a folder, that folder's own disk (a mount point is
// not its parent's disk); of a file, its folder's. The query is given that folder (the tests replace
// it; empty restores the system's).
using tdiskspacequery = std::function<qint64(const QString &path)>;
void setdiskspacequery(tdiskspacequery query);
qint64 diskspacefor(const QString &path);

// ---- Plain requests --------------------------------------------------------------------------------------

// One request as the SOAP layer and the raw posts send it.
struct tqvlrequest {
    QString url;
    QByteArray method = "POST"; // "POST" or "GET"
    QByteArray body;
    QList<QByteArray> headers; // "Name: value" lines
    tproxysettings proxy;      // used as given; the proxy file is not read
    QString username;          // basic authentication when not empty
    QString password;
    int connecttimeout = 30000; // milliseconds
    int stalltimeout = 0;       // milliseconds without data before giving up; 0 waits for ever
    int deadline = 0;           // milliseconds the whole transfer may take; 0 has no limit
    bool closeafter = false;    // do not keep the connection for a later request
    qint64 maxreply = maxreplybytes; // bytes of the reply's body kept; a longer reply fails unread
};

struct tqvlreply {
    bool transferred = false; // a reply arrived (whatever its status)
    QString error;            // why not, when transferred is false
    int code = 0;
    QString statusline;  // "HTTP/1.1 200 OK"
    QStringList headers; // raw header lines of the final reply, without the status line
    QByteArray body;
};

// ---- The client ------------------------------------------------------------------------------------------

// A field of the multipart form: a text, or a file part when filename is not empty.
struct tqvlformfield {
    QString name;
    QString value;
    QString filename;
};

struct tqvltransfer;

class TQVLPost
{
public:
    // Without a progress object the client keeps its own, never shown.
    TQVLPost();
    // The progress object is not owned; it must outlive the client.
    explicit TQVLPost(tqvlprogress *AProgressBar);
    // Writes the pending log.
    ~TQVLPost();
    TQVLPost(const TQVLPost &) = delete;
    TQVLPost &operator=(const TQVLPost &) = delete;

    void SetSite(const QString &aWebsite);
    void SetName(const QString &aName);
    // Credentials for PostRaw.
    void setusername(const QString &aUsername, const QString &aPassword);

    // Adds a text field to the form of the next post; logged (values of fields named like a password
    // are masked).
    void AddExtraField(const QString &aName, const QString &aValue);

    // Each post sends the fields added since the previous post (and its file), then starts an empty
    // form, whatever the outcome. True exactly when the reply status is 200. The answer is read and
    // dropped; one longer than maxreplybytes stops the post with "answer too long".
    bool PostFile(const QString &aFilename, const QString &aCustomer); // with the field "customer"
    bool PostFile(const QString &aFilename);
    bool PostFileToFolder(const QString &aFileName, const QString &aTargetFolder); // field "base"
    bool PostNoFile();

    // Posts the file's bytes as the body with the given content type; basic authentication when a
    // user name is set; no proxy; the connection is closed afterwards. result receives the reply
    // body. False (message in ReportError and ResponseText) on any failure or a status other than 200.
    bool PostRaw(const QString &aTargetURL, const QString &aFileName, QString &result,
                 const QString &aContentType);
    bool PostXML(const QString &aTargetURL, const QString &aFileName, QString &result);

    // Downloads into the file. The previous file stays untouched under its own name until the whole
    // new content has arrived and is then replaced; on any failure it is left as it was, and a new
    // file is not created. True exactly on status 200 with a body of the announced length.
    // A download larger than MaxDownload (announced or as it flows), one that would leave the disk
    // less than downloaddiskreserve free, or one past DownloadDeadline is stopped, its partial file
    // removed, and the reason is in ReportError.
    bool GetFile(const QString &aSourceURL, const QString &aFileName);

    // Fetches a page into ReplyStr and Headers; true when the status is 200. A page larger than
    // maxreplybytes is stopped there and dropped, with that reason.
    bool OpenURL(const QString &aURL);
    // OpenURL of aURL, or of netcheckaddress() when aURL is empty (false when that is empty too).
    bool NetCheck(const QString &aURL);

    // The MD5 of the file as 32 upper-case hexadecimal digits, or "No File".
    void HashFile(const QString &aFileName, QString &result) const;
    // Writes HashFile's text as the one line of aFilename with the extension ".md5".
    void md5File(const QString &aFilename) const;
    // True when both HashFile texts are equal (two missing files compare equal).
    bool CompareFiles(const QString &aSource, const QString &aTarget) const;

    // One request with nothing from the proxy file and no log lines; progress and the pump as for
    // the other transfers. Used by the SOAP layer.
    tqvlreply SendRequest(const tqvlrequest &request);

    void Savelog() { flushlog(); }
    QString ReportError() const { return pErrstr; }

    // Progress events of a transfer.
    void WorkBegin(qint64 max);
    void Working(qint64 count);
    void WorkEnd();

    QString ProxyINI() const { return pProxyIni; }
    // Applies a proxy settings file; nothing happens when it does not exist or its HOST is empty
    // (an earlier setting then stays).
    void SetProxyINI(const QString &aFileName);
    const tproxysettings &proxy() const { return m_proxy; }

    int Timeout() const { return pTimeout; }
    void SetTimeout(int aTimeout) { pTimeout = aTimeout; }
    // Milliseconds without a byte moving before a post gives up (a script that took the job and
    // never answers); 0 waits for ever.
    int StallTimeout() const { return pStallTimeout; }
    void SetStallTimeout(int aTimeout) { pStallTimeout = aTimeout; }
    // Milliseconds a post may take in all (transferdeadline unless set); 0 has no limit.
    int Deadline() const { return pDeadline; }
    void SetDeadline(int aDeadline) { pDeadline = aDeadline; }
    // Bytes a download may write (maxdownloadbytes unless set); 0 or less has no bound.
    qint64 MaxDownload() const { return pMaxDownload; }
    void SetMaxDownload(qint64 aBytes) { pMaxDownload = aBytes; }
    // Milliseconds a download may take in all (downloaddeadline unless set); 0 has no limit.
    int DownloadDeadline() const { return pDownloadDeadline; }
    void SetDownloadDeadline(int aDeadline) { pDownloadDeadline = aDeadline; }

    // The log lines not yet written and the file they go to on the next flush.
    const QStringList &pendinglog() const { return pLogList; }
    QString logfilename() const;

    // The address NetCheck uses when given none; empty until the program sets it.
    static QString netcheckaddress();
    static void setnetcheckaddress(const QString &address);

    // The last HTTP status code (0 before a request), status line (or error text), reply headers
    // of the last OpenURL with every ':' replaced by '=', its body, and the error of a GetFile that
    // failed before its transfer started or refused what arrived (no length, short, not saved).
    int ResponseCode = 0;
    QString ResponseText;
    QStringList Headers;
    QString ReplyStr;
    QString ErrorStr;

private:
    void log(const QString &text);
    void flushlog();
    void applyproxyfile();
    void logtls();
    bool postform(bool withfile, const QString &aFilename);
    bool perform(tqvltransfer &transfer);

    int pTimeout = 5000;
    int pStallTimeout = 120000;
    int pDeadline = transferdeadline;
    qint64 pMaxDownload = maxdownloadbytes;
    int pDownloadDeadline = downloaddeadline;
    QString pUsername;
    QString pPassword;
    QString pWebsite;
    QString pName = QStringLiteral("file");
    QStringList pLogList;
    std::unique_ptr<tqvlhiddenprogress> m_ownprogress;
    tqvlprogress *pProgressBar = nullptr;
    QString pErrstr;
    QString pProxyIni;
    bool pHttpIOSSLSet = false;
    QList<tqvlformfield> pParams;
    tproxysettings m_proxy;
    bool m_busy = false;
    void *m_curl = nullptr; // one handle for the object's life, so connections are reused
};

// Makes TQVLPost::GetFile the download handler of the file routines (fileroutines.h).
void installqvlpostdownloads();

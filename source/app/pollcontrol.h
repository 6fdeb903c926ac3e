#pragma once
// The decisions of the main window's tracer timers, apart from the window: one poll of the session per
// main-timer tick with its counters and interval, when a networked tracer is opened again, the interval
// of the discovery timer, the ten-second guard of the Get button and the trimming of the session log.

#include <QString>
#include <QStringList>

// What a tick needs of the tracer session.
class pollsession
{
public:
    virtual ~pollsession() = default;
    virtual bool active() const = 0;
    // One poll: send, read and handle a complete message.
    virtual void process() = 0;
    virtual bool tracefound() const = 0;
    virtual void cleartracefound() = 0;
    // Bytes came in during the last poll.
    virtual bool datareceived() const = 0;
    virtual bool nidekmode() const = 0;
    // A networked session whose connection is no longer open (and is not being opened).
    virtual bool linkdown() const = 0;
    // A networked session whose connection is still being opened: it is not polled yet.
    virtual bool opening() const { return false; }
    // A complete message waits in the session's input (a found trace ended the last poll early).
    virtual bool inputpending() const { return false; }
};

class tvcaobj;

// The tracer session as the poll sees it.
class vcapollsession : public pollsession
{
public:
    explicit vcapollsession(tvcaobj &session) : v(session) {}
    bool active() const override;
    void process() override;
    bool tracefound() const override;
    void cleartracefound() override;
    bool datareceived() const override;
    bool nidekmode() const override;
    bool linkdown() const override;
    bool opening() const override;
    bool inputpending() const override;

private:
    tvcaobj &v;
};

// The window's side of a tick.
class pollhost
{
public:
    virtual ~pollhost() = default;
    // The session found a trace: log it and save it (as a job, or as the day's control shape).
    virtual void savetrace(bool nidek) = 0;
    // Moves the session's new log lines to the communication page.
    virtual void updatelog() = 0;
    // Nidek mode: data is coming in.
    virtual void transmitting() = 0;
    // A networked tracer's connection dropped while it was being polled.
    virtual void linklost() = 0;
};

class pollcontrol
{
public:
    static constexpr int fastinterval = 100; // ms between ticks while data comes
    static constexpr int slowinterval = 500; // ms between ticks once idle
    static constexpr int idleticks = 100;    // ticks without data before the poll slows down
    static constexpr int logticks = 100;     // the log is moved at least every this many ticks
    // Messages that wait in the input are handled in the same tick, each found trace saved before the
    // next, up to this many polls a tick; the rest follow at the next tick.
    static constexpr int maxpollspertick = 50;

    // Steps 1 and 3 to 8 of a main-timer tick on the window's counters; session may be null. Returns the
    // interval the timer runs at from now on.
    static int tick(int &inactivecount, int &logcount, pollsession *session, pollhost &host);

    // ---- Reconnecting a networked tracer ------------------------------------------------------------------
    // Tries of the reconnect timer after one loss of the connection.
    static constexpr int maxreconnecttries = 5;
    // A failed Start keeps the reconnect timer running while the try count is at most this.
    static constexpr int maxretrycount = 11;
    static constexpr int reconnectinterval = 2000;

    enum class reconnectaction {
        none,     // nothing to do
        restart,  // run Start again (the count went up)
        discover, // no host and port: run discovery instead (the count went up)
    };
    // Only for an existing networked session whose connection is not open and while fewer than
    // maxreconnecttries tries were made.
    static reconnectaction reconnect(bool sessionexists, bool netmode, bool linkopen, int &trycount,
                                     const QString &host, const QString &port);
    static bool retryafterfailure(int trycount) { return trycount <= maxretrycount; }

    // ---- Discovery ----------------------------------------------------------------------------------------
    static constexpr int discoverylooking = 1000;
    static constexpr int discoveryfound = 60000;
    static constexpr int discoveryfailed = 3600000;
    // The interval after a discovery tick.
    static int discoveryinterval(bool listener, int devicesfound);
    // Opens brought about by the chosen tracer's announcements while its host and port stay the same
    // are at least this far apart.
    static constexpr qint64 announcedretry = 10000;
    // The networked session's link, seen from where the chosen tracer announces itself.
    enum class announcedlink {
        none,      // no networked session: nothing to open
        down,      // not open and not being opened
        here,      // open, or being opened, at the host and port announced
        elsewhere, // open, or being opened, at another host or port: the tracer is no longer there (it
                   // restarted; the old connection may never have learnt it, or another program took
                   // its port)
    };
    // Whether the chosen tracer, heard heardago ms ago, is opened now, when it was heard within the
    // listener's stale time: while its link is down, at once when its announced host or port differ
    // from the edits (moved), else when sincelastopen (-1: none yet) reached announcedretry; while its
    // link is elsewhere, when sincelastopen reached announcedretry (two devices announcing one name do
    // not take the link from each other at every announcement); never while it is here.
    static bool openannounced(announcedlink link, bool moved, qint64 heardago, qint64 sincelastopen);

    // ---- Session log --------------------------------------------------------------------------------------
    static constexpr int maxloglines = 50000;
    static constexpr int keptloglines = 400;
    // Characters the memo may hold: long lines from a device that sends without line ends reach it
    // long before the line count does.
    static constexpr qint64 maxlogchars = 16 * 1024 * 1024;
    // True when the memo must be cut before new lines are added.
    static bool logneedstrim(int memolines, qint64 memochars = 0)
    {
        return memolines > maxloglines || memochars > maxlogchars;
    }
    // The last keptloglines lines.
    static QStringList trimmedlog(const QStringList &lines);
};

// The logs the program keeps growing, the link log ("Quarendeltracerlink.log") and the upload log
// ("Quarendeltracerftp.log"): the lines are appended; once the file grows past maxlogfilebytes only
// its last keptlogfilebytes (from a line's start) are kept, rewritten through a temporary file, as the
// session log memo keeps its last lines. A line longer than maxloglinechars is cut there, saying how
// much was left out, so the kept part is always whole lines. False when it could not be written.
inline constexpr qint64 maxlogfilebytes = 1024 * 1024;
inline constexpr qint64 keptlogfilebytes = 256 * 1024;
inline constexpr qsizetype maxloglinechars = 4096;
bool appendboundedlog(const QString &path, const QStringList &lines);

// The Get button: a press less than ten seconds after the last accepted one (lastpress, -1 for none) is
// ignored. True, and lastpress set to now, when the press is accepted. Times are platform clock ms.
inline constexpr qint64 getpressguardmsecs = 10000;
bool acceptgetpress(qint64 &lastpress, qint64 now);

// Decisions of the tracer timers.

#include "app/pollcontrol.h"

#include "foundation/fileroutines.h"
#include "platform/fileopen.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/vcaobj.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>

// Appends first and trims afterwards, so the file may pass maxlogfilebytes for the length of one
// call. False can also mean that the lines were written and only the trimming failed.
bool appendboundedlog(const QString &path, const QStringList &lines)
{
    // One line never holds more than a line's worth: a line of megabytes would push every earlier
    // line out of the kept part, and the cut would then fall inside it.
    QStringList bounded = lines;
    for (QString &line : bounded) {
        if (line.size() > maxloglinechars)
            line = line.left(maxloglinechars) +
                   QStringLiteral(" ... (%1 more characters not shown)").arg(line.size() - maxloglinechars);
    }
    if (!writelistappend(path, bounded))
        return false;
    if (QFileInfo(path).size() <= maxlogfilebytes)
        return true;
    // The size is above 1048576 here, so the seek to size - 262144 - 1 cannot go negative.
    QFile file(path);
    // The kept part begins at a line's start: at the cut itself when a line ends just before it.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - keptlogfilebytes - 1))
        return false;
    QByteArray tail = file.readAll();
    file.close();
    // The read begins one byte before the kept part. If that byte is a line end, only it is
    // removed and exactly keptlogfilebytes stay; otherwise the rest of the broken line goes too. A
    // tail without any line end is dropped whole.
    const qsizetype lineend = tail.indexOf('\n');
    tail.remove(0, lineend < 0 ? tail.size() : lineend + 1);
    // The old log stays in place until the commit, so a failed write does not leave a half-written
    // file.
    QSaveFile kept(path);
    if (!kept.open(QIODevice::WriteOnly))
        return false;
    kept.write(tail);
    return platform::commitSaveFile(kept);
}

bool vcapollsession::active() const
{
    return v.active;
}

void vcapollsession::process()
{
    v.process();
}

bool vcapollsession::tracefound() const
{
    return v.tracefound;
}

void vcapollsession::cleartracefound()
{
    v.tracefound = false;
}

bool vcapollsession::datareceived() const
{
    return v.datareceived;
}

bool vcapollsession::nidekmode() const
{
    return v.Nidekmode;
}

bool vcapollsession::linkdown() const
{
    // A network session without a connection object counts as down too; a session outside NetMode
    // never does.
    return v.NetMode && (!v.vcaNet || (!v.vcaNet->Opened() && !v.vcaNet->Opening()));
}

bool vcapollsession::opening() const
{
    return v.NetMode && v.vcaNet && v.vcaNet->Opening();
}

bool vcapollsession::inputpending() const
{
    return v.inputpending();
}

int pollcontrol::tick(int &inactivecount, int &logcount, pollsession *session, pollhost &host)
{
    // Both counters stop at INT_MAX, because signed overflow is undefined.
    if (logcount < INT_MAX)
        ++logcount;
    if (inactivecount < INT_MAX)
        ++inactivecount;
    // Chosen before the poll: a count of 100 still gives 100 ms, 101 gives 500 ms. Data received
    // in this tick resets the count, which shows in the interval from the next tick on.
    const int interval = inactivecount <= idleticks ? fastinterval : slowinterval;

    bool tracepending = false;
    if (session && session->active() && session->opening()) {
        // The link is not open yet; its open ends on its own.
    } else if (session && session->active() && session->linkdown()) {
        // A dropped network link is not polled; the window opens it again.
        host.linklost();
    } else if (session && session->active()) {
        bool received = false;
        // Goes round again only after a trace was saved and another complete message waits; a poll
        // without a trace ends the loop.
        for (int polls = 0; polls < maxpollspertick; ++polls) {
            session->process();
            const bool found = session->tracefound();
            if (found) {
                host.savetrace(session->nidekmode());
                session->cleartracefound();
                host.updatelog();
            }
            // Read again after the clear, so true means that another trace turned up meanwhile. It
            // ends the loop and stays set for the next tick.
            tracepending = session->tracefound();
            // datareceived covers the last poll only, so the results are gathered over the loop.
            received = received || session->datareceived();
            // Saving lets other handlers run: the session may have been stopped meanwhile.
            if (!found || tracepending || !session->active() || !session->inputpending())
                break;
        }
        if (received) {
            inactivecount = 0;
            if (session->nidekmode()) {
                host.updatelog();
                host.transmitting();
            }
        }
    }
    if (logcount % logticks == 0 && !tracepending)
        host.updatelog();
    host.updatelog();
    return interval;
}

pollcontrol::reconnectaction pollcontrol::reconnect(bool sessionexists, bool netmode, bool linkopen,
                                                    int &trycount, const QString &host, const QString &port)
{
    // The count goes up only when an action is returned: 4 becomes 5 and acts, 5 gives none.
    if (!sessionexists || !netmode || linkopen || trycount >= maxreconnecttries)
        return reconnectaction::none;
    ++trycount;
    if (!host.isEmpty() || !port.isEmpty())
        return reconnectaction::restart;
    return reconnectaction::discover;
}

int pollcontrol::discoveryinterval(bool listener, int devicesfound)
{
    if (!listener)
        return discoveryfailed;
    return devicesfound > 0 ? discoveryfound : discoverylooking;
}

bool pollcontrol::openannounced(announcedlink link, bool moved, qint64 heardago, qint64 sincelastopen)
{
    if (link == announcedlink::none || link == announcedlink::here || heardago < 0 ||
        heardago > TQVLNetDetect::stalemsecs)
        return false;
    // With the last open 4000 ms ago, a link that is down opens only if moved; one that is
    // elsewhere waits for the full 10000 ms either way.
    const bool due = sincelastopen < 0 || sincelastopen >= announcedretry;
    return link == announcedlink::down ? moved || due : due;
}

QStringList pollcontrol::trimmedlog(const QStringList &lines)
{
    if (lines.size() <= keptloglines)
        return lines;
    return lines.mid(lines.size() - keptloglines);
}

bool acceptgetpress(qint64 &lastpress, qint64 now)
{
    // An ignored press leaves lastpress alone, so repeated pressing does not lengthen the wait.
    // After a press accepted at 5000, one at 14999 is ignored and one at 15000 accepted.
    if (lastpress >= 0 && now - lastpress < getpressguardmsecs)
        return false;
    lastpress = now;
    return true;
}

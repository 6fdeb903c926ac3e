// Decisions of the tracer timers, with a fake session and a fake window.

#include "app/pollcontrol.h"
#include "tracerlink/networktransport.h"

#include <gtest/gtest.h>

namespace
{

// Drives the tick, reconnect, discovery, log-trimming and press decisions with plain values, so no
// timer, link or window is needed. A test sets the fake session's public fields, calls the tick
// with its own two counters, and reads back the session's poll count and the calls the fake window
// recorded. The counters belong to the test and carry state from one tick to the next, so the
// order of ticks within a test matters. Each test builds its own fakes and shares nothing with the
// others.
class fakesession : public pollsession
{
public:
    bool active() const override { return isactive; }
    void process() override
    {
        ++polls;
        // The empty check must come first, because takeFirst needs a non-empty list. Once the
        // scripted entries are used up, each further poll reports no data.
        datareceivedflag = !incoming.isEmpty() && incoming.takeFirst();
        // A trace set this way goes before the waiting ones and is not counted by inputpending, so
        // it gives a single find without asking for another poll.
        if (tracenext) {
            tracefoundflag = true;
            tracenext = false;
        } else if (waitingtraces > 0) {
            tracefoundflag = true;
            --waitingtraces;
        }
    }
    bool tracefound() const override { return tracefoundflag; }
    // Polling never lowers this flag. If the tick did not clear it after saving, the next poll
    // would look like another find.
    void cleartracefound() override { tracefoundflag = false; }
    bool datareceived() const override { return datareceivedflag; }
    bool nidekmode() const override { return nidek; }
    bool linkdown() const override { return down; }
    bool opening() const override { return isopening; }
    // Turns false once the last waiting trace is taken, which is what ends the repeated polls
    // within one tick.
    bool inputpending() const override { return waitingtraces > 0; }

    // The defaults describe an open, idle link, so a test sets only what differs from that.
    bool isactive = true;
    bool nidek = false;
    bool down = false;
    bool tracenext = false;
    bool tracefoundflag = false;
    bool datareceivedflag = false;
    QList<bool> incoming; // per poll: data came
    bool isopening = false;
    int waitingtraces = 0; // jobs that came in one read: one found per poll
    int polls = 0;
};

// Records calls instead of acting on them. The events list keeps the order across different calls,
// while saved and logupdates keep their totals when a test clears events.
class fakehost : public pollhost
{
public:
    void savetrace(bool nidekmode) override
    {
        saved << nidekmode;
        events << QStringLiteral("save");
    }
    void updatelog() override
    {
        ++logupdates;
        events << QStringLiteral("log");
    }
    void transmitting() override { events << QStringLiteral("transmitting"); }
    void linklost() override { events << QStringLiteral("lost"); }

    QList<bool> saved;
    int logupdates = 0;
    QStringList events;
};

TEST(PollControl, IntervalSlowsAfterHundredIdleTicksAndRecoversAtTheNextTick)
{
    fakesession session;
    fakehost host;
    int inactive = 0;
    int logcount = 0;
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(pollcontrol::tick(inactive, logcount, &session, host), pollcontrol::fastinterval) << i;
    // The limit is exclusive: a count of 100 still gives the fast interval, and 101 is the first
    // to give the slow one.
    EXPECT_EQ(pollcontrol::tick(inactive, logcount, &session, host), pollcontrol::slowinterval);
    EXPECT_EQ(inactive, 101);

    // One message: the counter restarts, the interval returns at the next tick.
    session.incoming = {true};
    // The slow interval comes back although the counter ends at 0, so the interval reflects the
    // idle count from before this poll's data reset it.
    EXPECT_EQ(pollcontrol::tick(inactive, logcount, &session, host), pollcontrol::slowinterval);
    EXPECT_EQ(inactive, 0);
    EXPECT_EQ(pollcontrol::tick(inactive, logcount, &session, host), pollcontrol::fastinterval);
    // 100 fast ticks, one slow, one with the message and one after it make 103, with one poll in
    // each.
    EXPECT_EQ(session.polls, 103);
    EXPECT_EQ(logcount, 103);
}

TEST(PollControl, FoundTraceIsSavedOnceAndTheLogMoved)
{
    fakesession session;
    fakehost host;
    int inactive = 0;
    int logcount = 0;
    session.tracenext = true;
    session.incoming = {true};
    pollcontrol::tick(inactive, logcount, &session, host);
    EXPECT_EQ(host.saved, QList<bool>{false});
    EXPECT_FALSE(session.tracefoundflag);
    // The first log update belongs to the save, the second is the one that a tick makes even when
    // nothing happened, as the next tick shows.
    EXPECT_EQ(host.events, (QStringList{"save", "log", "log"}));

    host.events.clear();
    pollcontrol::tick(inactive, logcount, &session, host);
    // The size is still 1 because the flag was cleared; a second entry would mean the same trace
    // was saved twice.
    EXPECT_EQ(host.saved.size(), 1);
    EXPECT_EQ(host.events, QStringList{"log"});

    // Nidek: data coming in moves the log and shows that it is transmitting.
    session.nidek = true;
    session.incoming = {true};
    host.events.clear();
    pollcontrol::tick(inactive, logcount, &session, host);
    EXPECT_EQ(host.events, (QStringList{"log", "transmitting", "log"}));
}

// The session holds one found flag, not a queue, so each poll's trace must be saved and cleared
// before the next poll or two jobs would merge into one.
TEST(PollControl, JobsThatCameTogetherAreEachSavedInTheSameTickUpToABound)
{
    fakesession session;
    fakehost host;
    int inactive = 0;
    int logcount = 0;
    session.waitingtraces = 3;
    pollcontrol::tick(inactive, logcount, &session, host);
    EXPECT_EQ(session.polls, 3);
    EXPECT_EQ(host.saved.size(), 3);
    // Only the first six events are compared, which leaves out the tick's own closing log update.
    EXPECT_EQ(host.events.mid(0, 6), (QStringList{"save", "log", "save", "log", "save", "log"}));

    // A flood is taken a bounded number of polls a tick; the rest waits for the next ticks.
    session.polls = 0;
    // Two full ticks and one trace over: the three ticks below take maxpollspertick,
    // maxpollspertick and 1.
    session.waitingtraces = 2 * pollcontrol::maxpollspertick + 1;
    pollcontrol::tick(inactive, logcount, &session, host);
    EXPECT_EQ(session.polls, pollcontrol::maxpollspertick);
    pollcontrol::tick(inactive, logcount, &session, host);
    pollcontrol::tick(inactive, logcount, &session, host);
    EXPECT_EQ(session.waitingtraces, 0);
    EXPECT_EQ(host.saved.size(), 3 + 2 * pollcontrol::maxpollspertick + 1);
}

// The session is active here and its link is not down, so the opening state alone must hold back
// the poll.
TEST(PollControl, LinkBeingOpenedIsNeitherPolledNorLost)
{
    fakesession session;
    session.isopening = true;
    fakehost host;
    int inactive = 0;
    int logcount = 0;
    pollcontrol::tick(inactive, logcount, &session, host);
    EXPECT_EQ(session.polls, 0);
    EXPECT_FALSE(host.events.contains(QStringLiteral("lost")));
}

TEST(PollControl, EveryHundredthTickMovesTheLogOnceMore)
{
    fakehost host;
    int inactive = 0;
    // Starting at 98, the first tick reaches 99 and updates the log once. The second reaches 100
    // and updates it twice, giving 3 in all. The null session shows that this does not depend on a
    // link.
    int logcount = 98;
    pollcontrol::tick(inactive, logcount, nullptr, host);
    EXPECT_EQ(host.logupdates, 1);
    pollcontrol::tick(inactive, logcount, nullptr, host);
    EXPECT_EQ(logcount, 100);
    EXPECT_EQ(host.logupdates, 3);
}

TEST(PollControl, InactiveOrMissingSessionIsNotPolled)
{
    fakesession session;
    session.isactive = false;
    // The link is down as well, yet no loss may be reported while the session is inactive.
    session.down = true;
    fakehost host;
    int inactive = 0;
    int logcount = 0;
    pollcontrol::tick(inactive, logcount, &session, host);
    pollcontrol::tick(inactive, logcount, nullptr, host);
    EXPECT_EQ(session.polls, 0);
    EXPECT_FALSE(host.events.contains(QStringLiteral("lost")));

    // A dropped network link is not polled; the window is told instead.
    session.isactive = true;
    pollcontrol::tick(inactive, logcount, &session, host);
    EXPECT_TRUE(host.events.contains(QStringLiteral("lost")));
    EXPECT_EQ(session.polls, 0);
}

TEST(PollControl, ReconnectTriesFiveTimesPerLoss)
{
    using action = pollcontrol::reconnectaction;
    int tries = 0;
    const QString host = QStringLiteral("10.0.0.5");
    // Each of these three calls has one flag that forbids a reconnect, and none of them may use up
    // a try.
    EXPECT_EQ(pollcontrol::reconnect(false, true, false, tries, host, {}), action::none);
    EXPECT_EQ(pollcontrol::reconnect(true, false, false, tries, host, {}), action::none);
    EXPECT_EQ(pollcontrol::reconnect(true, true, true, tries, host, {}), action::none);
    EXPECT_EQ(tries, 0);
    for (int i = 1; i <= pollcontrol::maxreconnecttries; ++i) {
        EXPECT_EQ(pollcontrol::reconnect(true, true, false, tries, host, {}), action::restart);
        EXPECT_EQ(tries, i);
        // Holds even at the fifth try, although the next reconnect is refused.
        EXPECT_TRUE(pollcontrol::retryafterfailure(tries));
    }
    EXPECT_EQ(pollcontrol::reconnect(true, true, false, tries, host, {}), action::none);
    // The refused call leaves the count alone. The literal 5 also pins maxreconnecttries, so
    // changing that constant fails here.
    EXPECT_EQ(tries, 5);
    // A successful open sets the count back (the window does), so the next loss is tried again.
    tries = 0;
    // Without a host, a text in the last argument is still enough for a restart; with both empty,
    // the answer is to discover.
    EXPECT_EQ(pollcontrol::reconnect(true, true, false, tries, {}, QStringLiteral("5000")), action::restart);
    EXPECT_EQ(pollcontrol::reconnect(true, true, false, tries, {}, {}), action::discover);
    EXPECT_FALSE(pollcontrol::retryafterfailure(12));
}

TEST(PollControl, DiscoveryIntervalAndLogTrimming)
{
    // With false as the first argument the interval is 3600000 even at a count of 3, where true
    // gives 1000 at 0 and 60000 at 2.
    EXPECT_EQ(pollcontrol::discoveryinterval(false, 3), 3600000);
    EXPECT_EQ(pollcontrol::discoveryinterval(true, 0), 1000);
    EXPECT_EQ(pollcontrol::discoveryinterval(true, 2), 60000);

    EXPECT_FALSE(pollcontrol::logneedstrim(50000));
    EXPECT_TRUE(pollcontrol::logneedstrim(50001));
    // The second argument is a limit of its own: ten lines are few, but one character over
    // maxlogchars asks for a trim.
    EXPECT_FALSE(pollcontrol::logneedstrim(10, pollcontrol::maxlogchars));
    EXPECT_TRUE(pollcontrol::logneedstrim(10, pollcontrol::maxlogchars + 1));
    QStringList lines;
    for (int i = 0; i < 50001; ++i)
        lines << QString::number(i);
    const QStringList kept = pollcontrol::trimmedlog(lines);
    ASSERT_EQ(kept.size(), 400);
    // The newest 400 lines stay: of 0 to 50000, the first one kept is 50001 - 400 = 49601.
    EXPECT_EQ(kept.first(), QStringLiteral("49601"));
    EXPECT_EQ(kept.last(), QStringLiteral("50000"));
    EXPECT_EQ(pollcontrol::trimmedlog({QStringLiteral("a")}), QStringList{QStringLiteral("a")});
}

TEST(PollControl, AnAnnouncedTracerIsOpenedWhileItsLinkIsDownOrElsewhere)
{
    constexpr qint64 stale = TQVLNetDetect::stalemsecs;
    constexpr qint64 retry = pollcontrol::announcedretry;
    using link = pollcontrol::announcedlink;
    // A sincelastopen of -1 stands for no open so far, so the retry wait does not apply.
    struct opencase {
        const char *name;
        link state;
        bool moved;
        qint64 heardago, sincelastopen;
        bool opened;
    };
    // The rows around retry and stale fix the edges: exactly retry is long enough to open again,
    // and exactly stale still counts as heard. A move skips the retry wait only while the link is
    // down; with a link open elsewhere, the wait holds even for a moved tracer.
    const opencase cases[] = {
        {"no networked session", link::none, true, 0, -1, false},
        {"link open or being opened where it announces itself", link::here, true, 0, -1, false},
        {"first announcement", link::down, false, 0, -1, true},
        {"moved to another port", link::down, true, 0, 10, true},
        {"same place, soon after the last open", link::down, false, 0, retry - 1, false},
        {"same place, a while after the last open", link::down, false, 0, retry, true},
        {"heard just within the stale time", link::down, false, stale, -1, true},
        {"not heard for longer", link::down, true, stale + 1, -1, false},
        {"link open elsewhere, no announced open yet", link::elsewhere, true, 0, -1, true},
        {"link open elsewhere, a while after the last open", link::elsewhere, false, 0, retry, true},
        {"link open elsewhere, soon after the last open", link::elsewhere, true, 0, retry - 1, false},
        {"link open elsewhere, not heard for longer", link::elsewhere, true, stale + 1, -1, false},
    };
    for (const opencase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pollcontrol::openannounced(c.state, c.moved, c.heardago, c.sincelastopen), c.opened);
    }
}

TEST(PollControl, GetPressWithinTenSecondsIsIgnored)
{
    // -1 means no press was accepted yet, so a press at time 0 passes.
    qint64 last = -1;
    EXPECT_TRUE(acceptgetpress(last, 0));
    EXPECT_FALSE(acceptgetpress(last, 9999));
    // Passes only because the refused press at 9999 did not move the stored time: 10000 - 0 meets
    // the limit, while 10000 - 9999 would not.
    EXPECT_TRUE(acceptgetpress(last, 10000));
    EXPECT_FALSE(acceptgetpress(last, 15000));
    EXPECT_EQ(last, 10000);
}

} // namespace

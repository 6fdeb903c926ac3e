// Whole native Nidek and Hoya exchanges against the simulator on a pseudo-terminal, through the serial
// transport as the program runs them, and the same jobs again from the recorded session log.

#include "tracerlink/vcaobj.h"

#include "nativesimlink.h"

#include "platform/clock.h"
#include "platform/serialports.h"
#include "tracedata/radiilist.h"
#include "tracerlink/vcadata.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

constexpr int testport = 12;

bool hasrecord(const QStringList &job, const QString &label)
{
    for (const QString &line : job) {
        if (line.startsWith(label + QLatin1Char('=')))
            return true;
    }
    return false;
}

// Polls as the main window's timer does; a Nidek session is asked again (Get) after each job. The clock
// moves 20 ms a poll, so a silent tracer counts as stalled after 100 polls.
QList<QStringList> poll(tvcaobj &session, platform::FakeClock &clock, const std::function<bool()> &done,
                        qsizetype jobs, int msecs = 30000)
{
    QList<QStringList> found;
    if (session.Nidek)
        session.Nidek->NidekStatus = tNidekObj::start;
    QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired() && !(done() && found.size() >= jobs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clock.advance(20);
        session.process();
        if (session.tracefound) {
            found << session.dataobj->jobdatalist;
            session.tracefound = false;
            if (session.Nidek)
                session.Nidek->NidekStatus = tNidekObj::start;
        }
    }
    // Nothing more may arrive: no job is reported twice.
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        clock.advance(20);
        session.process();
        if (session.tracefound) {
            found << session.dataobj->jobdatalist;
            session.tracefound = false;
        }
    }
    return found;
}

void expectradii(const QStringList &job, const QList<int> &right, const QList<int> &left, int tolerance)
{
    tradiilist shape;
    tradiilist r;
    tradiilist l;
    shape.extractradiilistfromomalist2(job, &r, &l, true);
    for (const bool lefteye : {false, true}) {
        SCOPED_TRACE(lefteye ? "left" : "right");
        const tradiilist &eye = lefteye ? l : r;
        const QList<int> &expected = lefteye ? left : right;
        ASSERT_EQ(eye.readcount(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(eye.extractradiuselement(i), expected.at(i), tolerance) << i;
    }
}

struct nativecase {
    const char *name;
    const char *protocol;
    int stalljob;
    int shortjob;
    int lonebytejob;
};

class NativeE2E : public ::testing::TestWithParam<nativecase>
{
protected:
    QTemporaryDir logs;
};

TEST_P(NativeE2E, TwoJobsArriveOverAPseudoTerminalAndAgainByReplay)
{
    const nativecase &c = GetParam();
    const bool nidek = QLatin1String(c.protocol) == QLatin1String("nidek");
    nativesimoptions sim;
    sim.protocol = QLatin1String(c.protocol);
    sim.jobs = 2;
    sim.gapmsecs = 60;
    sim.jobmsecs = 50;
    sim.stalljob = c.stalljob;
    sim.shortjob = c.shortjob;
    sim.lonebytejob = c.lonebytejob;
    nativesimlink link(sim);
    QString error;
    ASSERT_TRUE(link.open(error)) << error.toStdString();
    platform::setPortDevice(testport, link.slavepath());

    platform::FakeClock clock;
    tvcaobj session(&clock);
    session.portsettings.setportsettings(testport, 9600, 8, 0, 1, 0);
    session.SetNidek(nidek);
    session.SetHoya(!nidek);
    if (nidek)
        session.Nidek->logfolder = logs.path();
    else
        session.Hoya->logfolder = logs.path();
    session.openport();
    ASSERT_TRUE(session.vcacom->Opened()) << session.vcacom->Errormessage().toStdString();

    const QList<QStringList> jobs = poll(
        session, clock, [&] { return link.finished(); }, 2);
    session.closeport();
    platform::setPortDevice(testport, {});
    ASSERT_EQ(jobs.size(), 2) << session.loggingtext.join(QLatin1Char('\n')).toStdString();

    const QList<int> right = nidek ? nativesim::nidekradii(sim) : nativesim::hoyaradii(sim, false);
    QList<int> left;
    if (nidek) {
        tradiilist drawn;
        for (int i = 0; i < right.size(); ++i)
            drawn.addradiilist(i * 360.0 / right.size(), right.at(i));
        tradiilist mirrored;
        mirrored.mirrorshape(drawn);
        for (int i = 0; i < mirrored.readcount(); ++i)
            left << mirrored.extractradiuselement(i);
    } else {
        left = nativesim::hoyaradii(sim, true);
    }
    const int faulty = qMax(c.stalljob, qMax(c.shortjob, c.lonebytejob));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i + 1);
        const QStringList &job = jobs.at(i);
        ASSERT_GE(job.size(), 2);
        EXPECT_EQ(job.at(0), QStringLiteral("JOB=?"));
        EXPECT_EQ(job.at(1), nidek ? QStringLiteral("_NIDEK=1") : QStringLiteral("_HOYA=1"));
        if (i + 1 == faulty) {
            // A record cut short, or a Hoya record out of step, is no job: it says why and carries no
            // trace to be saved. A Nidek block's last byte is only removed, whatever it holds, so a
            // stray byte there is left to the shape checks.
            if (c.stalljob != 0 || c.shortjob != 0 || !nidek) {
                EXPECT_TRUE(hasrecord(job, QStringLiteral("BAD")))
                    << job.join(QLatin1Char('\n')).toStdString();
                EXPECT_FALSE(hasrecord(job, QStringLiteral("TRCFMT")))
                    << job.join(QLatin1Char('\n')).toStdString();
            }
            continue;
        }
        EXPECT_FALSE(hasrecord(job, QStringLiteral("BAD"))) << job.join(QLatin1Char('\n')).toStdString();
        const QString points = nidek ? QStringLiteral("1000") : QStringLiteral("1500");
        EXPECT_TRUE(job.contains(QStringLiteral("TRCFMT=1;") + points + QStringLiteral(";E;R;F")));
        EXPECT_TRUE(job.contains(QStringLiteral("TRCFMT=1;") + points + QStringLiteral(";E;L;F")));
        // The Hoya host centres each shape again, which may move a radius by a hundredth or two.
        expectradii(job, right, left, nidek ? 0 : 2);
        if (!nidek) {
            EXPECT_TRUE(job.contains(QStringLiteral("DBL=18.00")))
                << job.join(QLatin1Char('\n')).toStdString();
        }
    }
    if (faulty != 0)
        return;

    // The recorded session gives the same jobs.
    const QString logfile = logs.filePath(QStringLiteral("session.log"));
    {
        QFile file(logfile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : std::as_const(session.loggingtext))
            file.write(line.toLatin1() + "\r\n");
    }
    platform::FakeClock replayclock;
    tvcaobj replay(&replayclock);
    ASSERT_TRUE(replay.setsimulationmode(logfile));
    replay.SetNidek(nidek);
    replay.SetHoya(!nidek);
    if (nidek)
        replay.Nidek->logfolder = logs.path();
    else
        replay.Hoya->logfolder = logs.path();
    replay.openport();
    const QList<QStringList> replayed = poll(
        replay, replayclock, [] { return true; }, 2, 20000);
    EXPECT_EQ(replayed, jobs);
}

// A Hoya tracer that answers "C" with a run of 300,000 ACKs over the pseudo-terminal: each ACK is
// answered with "I" or dropped and counted (at most eight answers a poll), and the job that follows
// arrives whole.
TEST(NativeFlood, ARunOfAcksIsAnsweredWithinItsBoundAndTheJobArrivesWhole)
{
    constexpr qsizetype acks = 300000;
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    nativesimoptions sim;
    sim.protocol = QStringLiteral("hoya");
    sim.jobs = 1;
    sim.gapmsecs = 60;
    sim.ackflood = int(acks);
    nativesimlink link(sim);
    QString error;
    ASSERT_TRUE(link.open(error)) << error.toStdString();
    qsizetype answers = 0;
    QObject::connect(&link, &nativesimlink::logline, [&](const QString &line) {
        if (line.startsWith(QLatin1String("< ")))
            answers += line.mid(2).count(QLatin1Char('I'));
    });
    platform::setPortDevice(testport, link.slavepath());
    platform::FakeClock clock;
    tvcaobj session(&clock);
    session.portsettings.setportsettings(testport, 9600, 8, 0, 1, 0);
    session.SetHoya(true);
    session.Hoya->logfolder = logs.path();
    session.openport();
    ASSERT_TRUE(session.vcacom->Opened()) << session.vcacom->Errormessage().toStdString();
    const QList<QStringList> jobs = poll(
        session, clock, [&] { return link.finished(); }, 1, 60000);
    session.closeport();
    platform::setPortDevice(testport, {});
    ASSERT_EQ(jobs.size(), 1) << session.lostlog.join(QLatin1Char('\n')).toStdString();
    const QStringList &job = jobs.first();
    EXPECT_FALSE(hasrecord(job, QStringLiteral("BAD"))) << job.join(QLatin1Char('\n')).toStdString();
    expectradii(job, nativesim::hoyaradii(sim, false), nativesim::hoyaradii(sim, true), 2);
    qsizetype dropped = 0;
    const QRegularExpression said(QStringLiteral("Hoya input over its bound: (\\d+) bytes dropped$"));
    for (const QString &line : std::as_const(session.lostlog)) {
        const QRegularExpressionMatch m = said.match(line);
        if (m.hasMatch())
            dropped += m.captured(1).toLongLong();
    }
    EXPECT_EQ(answers + dropped, acks);
    EXPECT_LT(answers, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, NativeE2E,
    ::testing::Values(nativecase{"nidek", "nidek", 0, 0, 0}, nativecase{"nidekstall", "nidek", 1, 0, 0},
                      nativecase{"nidekshort", "nidek", 0, 2, 0},
                      nativecase{"nideklonebyte", "nidek", 0, 0, 1}, nativecase{"hoya", "hoya", 0, 0, 0},
                      nativecase{"hoyastall", "hoya", 2, 0, 0}, nativecase{"hoyashort", "hoya", 0, 1, 0},
                      nativecase{"hoyalonebyte", "hoya", 0, 0, 2}),
    [](const ::testing::TestParamInfo<nativecase> &param) { return std::string(param.param.name); });

} // namespace

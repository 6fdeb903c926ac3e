// Whole sessions against the tracer simulator: the simulator plays the device on a pseudo-terminal (or
// TCP), the session runs as the program runs it, through the serial (or TCP client) transport.

#include "tracerlink/vcaobj.h"

#include "scriptedstream.h"
#include "simlink.h"
#include "tracersim.h"

#include "platform/clock.h"
#include "platform/qtprint.h"
#include "platform/serialports.h"
#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"
#include "tracerlink/vcadata.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{

constexpr int testport = 11;

// Polls the session as the main window's timer does until the simulator is done and the jobs are in.
QList<QStringList> runsession(tvcaobj &session, const tracersimlink &link, qsizetype jobs, int msecs = 20000)
{
    QList<QStringList> found;
    QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired() && !(link.finished() && found.size() >= jobs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        session.process();
        if (session.tracefound) {
            found << session.dataobj->jobdatalist;
            session.tracefound = false;
        }
    }
    return found;
}

// The job carries the number and the simulator's shape of each eye traced, in the format expected.
void expectjob(const QStringList &job, const QString &jobno, const QString &format,
               const tracersimoptions &sim)
{
    SCOPED_TRACE(jobno.toStdString());
    EXPECT_TRUE(job.contains(QStringLiteral("JOB=") + jobno));
    const bool rightonly = jobno.endsWith(QLatin1Char('+'));
    const bool leftonly = jobno.endsWith(QLatin1Char('-'));
    const int points = ttrcfmtsetting(format).points;

    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(job, &right, &left, true);
    for (const bool lefteye : {false, true}) {
        SCOPED_TRACE(lefteye ? "left" : "right");
        const tradiilist &eye = lefteye ? left : right;
        const bool traced = lefteye ? !rightonly : !leftonly;
        const QString trcfmt = format.left(format.size() - 3) + (lefteye ? "L" : "R") + format.right(2);
        EXPECT_EQ(job.contains(QStringLiteral("TRCFMT=") + trcfmt), traced);
        if (!traced) {
            continue;
        }
        const QList<int> expected = tracersim::shaperadii(points, sim.boxwidth, sim.boxheight, lefteye);
        ASSERT_EQ(eye.readcount(), points);
        for (int i = 0; i < points; ++i) {
            ASSERT_EQ(eye.extractradiuselement(i), expected.at(i)) << i;
        }
        EXPECT_EQ(job.contains(lefteye ? QStringLiteral("DRILL=L;-21.50;3.00;1.40;;;2.00")
                                       : QStringLiteral("DRILL=R;21.50;3.00;1.40;;;2.00")),
                  sim.drill);
    }
}

struct e2ecase {
    const char *name;
    std::function<void(tracersimoptions &, simlinkoptions &)> setup;
    bool preferbinary;
    QString format; // the format the jobs arrive in
};

class SessionE2E : public ::testing::TestWithParam<e2ecase>
{
};

TEST_P(SessionE2E, JobsArriveWholeOverAPseudoTerminal)
{
    const e2ecase &c = GetParam();
    tracersimoptions sim;
    sim.trcfmts = QStringList{"1;400;E;B;F", "3;1000;E;B;F"};
    sim.jobs = QStringList{"1001", "1002+", "1003-"};
    simlinkoptions linkopts;
    linkopts.gapmsecs = 1;
    linkopts.jobmsecs = 0;
    linkopts.retrymsecs = 0;
    c.setup(sim, linkopts);

    tracersimlink link(sim, linkopts);
    QString error;
    ASSERT_TRUE(link.open(error)) << error.toStdString();
    platform::setPortDevice(testport, link.slavepath());

    tvcaobj session;
    session.portsettings.setportsettings(testport, 9600, 8, 0, 1, 0);
    session.dataobj->sendcrc = true;
    session.dataobj->preferbinary = c.preferbinary;
    session.openport();
    ASSERT_TRUE(session.vcacom->Opened()) << session.vcacom->Errormessage().toStdString();

    const QList<QStringList> jobs = runsession(session, link, sim.jobs.size());
    EXPECT_TRUE(link.finished());
    ASSERT_EQ(jobs.size(), sim.jobs.size()) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        expectjob(jobs.at(i), sim.jobs.at(i), c.format, sim);
    }
    // Every NAK the device sent reached the session.
    qsizetype naks = 0;
    for (const QString &line : std::as_const(session.loggingtext)) {
        naks += line.mid(9, 2) == QLatin1String("D ") ? line.count(QLatin1String("<nak>")) : 0;
    }
    EXPECT_EQ(naks, sim.naks.size());
    session.closeport();
    platform::setPortDevice(testport, {});
}

INSTANTIATE_TEST_SUITE_P(
    Handshakes, SessionE2E,
    ::testing::Values(
        e2ecase{"v3ascii", [](tracersimoptions &, simlinkoptions &) {}, false, "1;400;E;B;F"},
        e2ecase{"v3binarydrillsplit",
                [](tracersimoptions &s, simlinkoptions &l) {
                    s.drill = true;
                    l.splitsize = 7;
                },
                true, "3;1000;E;B;F"},
        e2ecase{"v2", [](tracersimoptions &s, simlinkoptions &) { s.handshake = QStringLiteral("v2"); },
                false, "1;400;E;B;F"},
        e2ecase{"limited",
                [](tracersimoptions &s, simlinkoptions &) { s.handshake = QStringLiteral("limited"); }, false,
                "1;400;E;B;F"},
        e2ecase{"radiionly",
                [](tracersimoptions &s, simlinkoptions &) { s.handshake = QStringLiteral("radii"); }, false,
                "1;400;E;B;F"},
        e2ecase{"naksgarbagesplit",
                [](tracersimoptions &s, simlinkoptions &l) {
                    // The acknowledgement of the initialisation and the first job's confirmation.
                    s.naks = {1, 5};
                    s.garbage = {1, 3, 4};
                    l.splitsize = 5;
                },
                true, "3;1000;E;B;F"},
        // A refused configuration: the host acknowledges the initialisation again and the device
        // sends its definitions once more.
        e2ecase{"nakconfiguration", [](tracersimoptions &s, simlinkoptions &) { s.naks = {2}; }, false,
                "1;400;E;B;F"}),
    [](const ::testing::TestParamInfo<e2ecase> &param) { return std::string(param.param.name); });

TEST(SessionE2ELink, DroppedLineIsLoggedOnceAndDeliversNoJob)
{
    tracersimoptions sim;
    simlinkoptions linkopts;
    linkopts.gapmsecs = 1;
    linkopts.jobmsecs = 0;
    linkopts.retrymsecs = 0;
    linkopts.hangupafter = 3; // after the job request, before the job
    tracersimlink link(sim, linkopts);
    QString error;
    ASSERT_TRUE(link.open(error)) << error.toStdString();
    platform::setPortDevice(testport, link.slavepath());

    tvcaobj session;
    session.portsettings.setportsettings(testport, 9600, 8, 0, 1, 0);
    session.openport();
    ASSERT_TRUE(session.vcacom->Opened());
    bool hungup = false;
    QObject::connect(&link, &tracersimlink::hungup, [&hungup] { hungup = true; });
    QDeadlineTimer deadline(20000);
    while (!hungup && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        session.process();
    }
    ASSERT_TRUE(hungup);
    for (int i = 0; i < 20; ++i) {
        session.process();
    }
    EXPECT_FALSE(session.tracefound);
    EXPECT_TRUE(session.dataobj->jobdatalist.isEmpty());
    qsizetype readerrors = 0;
    for (const QString &line : std::as_const(session.loggingtext)) {
        readerrors += line.contains(QLatin1String(" M Init ")) ? 1 : 0;
    }
    EXPECT_EQ(readerrors, 1) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(session.vcacom->errorlist.size(), 1);
    platform::setPortDevice(testport, {});
}

TEST(SessionE2ELink, JobOverTcp)
{
    platform::FakeClock clock; // the client's settling pause after connecting passes at once
    platform::ClockOverride useclock(clock);
    tracersimoptions sim;
    sim.jobs = QStringList{"77"};
    simlinkoptions linkopts;
    linkopts.tcpport = 0;
    linkopts.announceport = -1;
    linkopts.gapmsecs = 1;
    linkopts.jobmsecs = 0;
    linkopts.retrymsecs = 0;
    tracersimlink link(sim, linkopts);
    QString error;
    ASSERT_TRUE(link.open(error)) << error.toStdString();

    tvcaobj session;
    session.NetMode = true;
    session.dataobj->sendcrc = true;
    ASSERT_TRUE(session.vcaNet->Open(QStringLiteral("127.0.0.1"), link.tcpport()))
        << session.vcaNet->ErrorMessage().toStdString();
    const QList<QStringList> jobs = runsession(session, link, 1);
    ASSERT_EQ(jobs.size(), 1) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
    expectjob(jobs.first(), QStringLiteral("77"), QStringLiteral("1;400;E;B;F"), sim);
    // No TIMEOUT for USB or server modes only; the TCP client gets it like the serial port.
    EXPECT_TRUE(session.loggingtext.join(QLatin1Char('\n')).contains(QLatin1String("TIMEOUT=012;005;006")));
}

// A tracer that opens its session anew on a line whose session went on (switched off and on, or
// another tracer put in its place) is initialised anew, whatever handshake either of them speaks, and
// its job arrives. Each row is a way the second tracer comes: over a scripted link in place of the
// first one, over a pseudo-terminal made anew behind the port's link, which the session opens again
// itself, or over a TCP connection to the tracer that listens now, as the window connects again.
//
// A second tracer that initialises itself owns its configuration alone: the identity records are its
// own (another tracer's never), the definitions are its own and stay one set however often it comes,
// and its jobs come in a format it offered.
enum class comebacklink { scripted, pty, tcp };

struct comebackcase {
    const char *name;
    const char *first;  // the handshake of the tracer that was there
    const char *second; // the handshake of the tracer that comes
    comebacklink link;
    bool other; // the second is another tracer: another identity, and only the ASCII format
};

class TracerComesBack : public ::testing::TestWithParam<comebackcase>
{
};

TEST_P(TracerComesBack, ItIsInitialisedAnewAndItsJobArrives)
{
    const comebackcase &c = GetParam();
    // The first tracer's jobs come packed (preferred), the other tracer offers ASCII alone.
    const QString packed = QStringLiteral("3;1000;E;B;F");
    const QString ascii = QStringLiteral("1;400;E;B;F");
    tracersimoptions first;
    first.handshake = QLatin1String(c.first);
    first.jobs = QStringList{"1001"};
    first.trcfmts = QStringList{ascii, packed};
    // The first tracer offers Z formats as well; the other tracer offers none.
    first.zfmts = QStringList{ascii};
    tracersimoptions second;
    second.handshake = QLatin1String(c.second);
    second.jobs = QStringList{"2001"};
    if (c.other) {
        second.sn = QStringLiteral("0002");
        second.ven = QStringLiteral("OTHERCO");
        second.model = QStringLiteral("TS-2");
        second.trcfmts = QStringList{ascii};
    } else {
        second.trcfmts = first.trcfmts;
        second.zfmts = first.zfmts;
    }
    const auto jobnumbers = [](const QList<QStringList> &jobs) {
        QStringList numbers;
        for (const QStringList &job : jobs)
            numbers << job.filter(QRegularExpression(QStringLiteral("^JOB="))).join(QLatin1Char(','));
        return numbers;
    };
    // What the session holds of the second tracer once its job is in.
    const auto expectsecond = [&](const tvcaobj &session, const QList<QStringList> &jobs,
                                  const QStringList &hostzformats) {
        const QString full = session.loggingtext.join(QLatin1Char('\n'));
        ASSERT_EQ(jobnumbers(jobs), QStringList{QStringLiteral("JOB=2001")}) << full.toStdString();
        // The host never answers the tracer with a Z format it did not offer.
        for (const QString &z : hostzformats)
            EXPECT_TRUE(second.zfmts.contains(z)) << z.toStdString();
        expectjob(jobs.first(), QStringLiteral("2001"), c.other ? ascii : packed, second);
        const bool initialises =
            second.handshake == QLatin1String("v3") || second.handshake == QLatin1String("v2");
        if (!initialises)
            return;
        const tvcadataobj &data = *session.dataobj;
        // A VCA 3 tracer names itself in front of its definitions; a VCA 2 tracer's identity comes
        // before its first DEF record, so it has no identity records at all.
        const QStringList identity =
            data.configlist.filter(QRegularExpression(QStringLiteral("^(SN|VEN|MODEL)=")));
        if (second.handshake == QLatin1String("v3"))
            EXPECT_EQ(identity.join(' '),
                      "VEN=" + second.ven + " MODEL=" + second.model + " SN=" + second.sn);
        else
            EXPECT_EQ(identity.join(' '), QString());
        EXPECT_EQ(data.configlist.count(QStringLiteral("ENDDEF=")), 1)
            << data.configlist.join(' ').toStdString();
        EXPECT_EQ(data.multidefnnamelist[0], QStringLiteral("SIMDEF"));
        EXPECT_TRUE(data.multidefnnamelist[1].isEmpty()) << data.multidefnnamelist[1].toStdString();
        EXPECT_EQ(data.multitrcfmtlist[0].join(' '), second.trcfmts.join(' '));
        EXPECT_EQ(data.multizfmtlist[0].join(' '), second.zfmts.join(' '));
        // The request of its job took the definition's own formats.
        EXPECT_EQ(data.zfmtlist.join(' '), second.zfmts.join(' '));
    };

    if (c.link == comebacklink::scripted) {
        platform::FakeClock clock;
        tvcaobj session(&clock);
        auto owned = std::make_unique<scriptedstream>();
        scriptedstream *stream = owned.get();
        session.setstream(std::move(owned));
        session.portsettings.vcaport = 1;
        session.dataobj->sendcrc = true;
        session.dataobj->preferbinary = true;
        const auto run = [&](tracersim &tracer) {
            QList<QStringList> jobs;
            stream->chunks << tracer.start();
            for (int poll = 0; poll < 200 && !(tracer.finished() && !jobs.isEmpty()); ++poll) {
                session.process();
                if (session.tracefound) {
                    jobs << session.dataobj->jobdatalist;
                    session.tracefound = false;
                }
                const QByteArray out = stream->take();
                if (!out.isEmpty())
                    stream->chunks << tracer.receive(out);
                if (tracer.jobdue())
                    stream->chunks << tracer.sendnextjob();
            }
            return jobs;
        };
        tracersim was(first);
        EXPECT_EQ(jobnumbers(run(was)), QStringList{QStringLiteral("JOB=1001")});
        tracersim comes(second);
        const QList<QStringList> jobs = run(comes);
        expectsecond(session, jobs, comes.hostzformats());
        EXPECT_TRUE(comes.finished());
        return;
    }

    if (c.link == comebacklink::tcp) {
        platform::FakeClock clock; // the client's settling pause after connecting passes at once
        platform::ClockOverride useclock(clock);
        simlinkoptions linkopts;
        linkopts.tcpport = 0;
        linkopts.announceport = -1;
        linkopts.gapmsecs = 1;
        linkopts.jobmsecs = 0;
        linkopts.retrymsecs = 0;
        tvcaobj session;
        session.NetMode = true;
        session.dataobj->sendcrc = true;
        session.dataobj->preferbinary = true;
        {
            tracersimlink was(first, linkopts);
            QString error;
            ASSERT_TRUE(was.open(error)) << error.toStdString();
            ASSERT_TRUE(session.vcaNet->Open(QStringLiteral("127.0.0.1"), was.tcpport()))
                << session.vcaNet->ErrorMessage().toStdString();
            EXPECT_EQ(jobnumbers(runsession(session, was, 1)), QStringList{QStringLiteral("JOB=1001")});
        }
        // The first tracer is gone with its connection; the window connects to the one that listens now.
        tracersimlink comes(second, linkopts);
        QString error;
        ASSERT_TRUE(comes.open(error)) << error.toStdString();
        ASSERT_TRUE(session.vcaNet->Open(QStringLiteral("127.0.0.1"), comes.tcpport()))
            << session.vcaNet->ErrorMessage().toStdString();
        const QList<QStringList> jobs = runsession(session, comes, 1);
        ASSERT_NE(comes.tracer(), nullptr);
        expectsecond(session, jobs, comes.tracer()->hostzformats());
        EXPECT_TRUE(comes.finished());
        return;
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    simlinkoptions linkopts;
    linkopts.linkpath = dir.filePath(QStringLiteral("tracer"));
    linkopts.gapmsecs = 1;
    linkopts.jobmsecs = 0;
    linkopts.retrymsecs = 0;
    platform::setPortDevice(testport, linkopts.linkpath);
    tvcaobj session;
    session.portsettings.setportsettings(testport, 9600, 8, 0, 1, 0);
    session.dataobj->sendcrc = true;
    session.dataobj->preferbinary = true;
    {
        tracersimlink was(first, linkopts);
        QString error;
        ASSERT_TRUE(was.open(error)) << error.toStdString();
        session.openport();
        ASSERT_TRUE(session.vcacom->Opened()) << session.vcacom->Errormessage().toStdString();
        EXPECT_EQ(jobnumbers(runsession(session, was, 1)), QStringList{QStringLiteral("JOB=1001")});
    }
    // The first tracer is gone: the line hangs up, and the session notices it.
    for (int i = 0; i < 20 && !session.vcacom->Lost(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        session.process();
    }
    ASSERT_TRUE(session.vcacom->Lost());
    tracersimlink comes(second, linkopts);
    QString error;
    ASSERT_TRUE(comes.open(error)) << error.toStdString();
    const QList<QStringList> jobs = runsession(session, comes, 1);
    // Without its tracer the link cannot tell what the host chose: a format no tracer offered.
    expectsecond(session, jobs,
                 comes.tracer() ? comes.tracer()->hostzformats() : QStringList{QStringLiteral("no tracer")});
    EXPECT_TRUE(comes.finished());
    session.closeport();
    platform::setPortDevice(testport, {});
}

constexpr comebacklink scripted = comebacklink::scripted;
constexpr comebacklink pty = comebacklink::pty;
constexpr comebacklink tcp = comebacklink::tcp;

INSTANTIATE_TEST_SUITE_P(Handshakes, TracerComesBack,
                         ::testing::Values(comebackcase{"v2again", "v2", "v2", scripted, false},
                                           comebackcase{"v3thenv2", "v3", "v2", scripted, true},
                                           comebackcase{"limitedthenv2", "limited", "v2", scripted, true},
                                           comebackcase{"radiithenv2", "radii", "v2", scripted, true},
                                           comebackcase{"v3again", "v3", "v3", scripted, false},
                                           comebackcase{"v3thenanotherv3", "v3", "v3", scripted, true},
                                           comebackcase{"v2thenv3", "v2", "v3", scripted, true},
                                           comebackcase{"v2thenlimited", "v2", "limited", scripted, true},
                                           comebackcase{"v3thenradii", "v3", "radii", scripted, true},
                                           comebackcase{"v2againoverapty", "v2", "v2", pty, false},
                                           comebackcase{"v3againoverapty", "v3", "v3", pty, false},
                                           comebackcase{"v3thenanotherv3overapty", "v3", "v3", pty, true},
                                           comebackcase{"v2againovertcp", "v2", "v2", tcp, false},
                                           comebackcase{"v3thenv2overtcp", "v3", "v2", tcp, true},
                                           comebackcase{"v3againovertcp", "v3", "v3", tcp, false},
                                           comebackcase{"v3thenanotherv3overtcp", "v3", "v3", tcp, true}),
                         [](const ::testing::TestParamInfo<comebackcase> &param) {
                             return std::string(param.param.name);
                         });

} // namespace

// The networked tracer's bytes may come split over the reads at any point: each burst the simulator
// writes (its opening, its answers and its job) is cut at one split point, or into single bytes, and
// delivered one piece a poll through a scripted link in place of the TCP client. Every split gives
// the same job as the bytes in one read.
TEST(SessionSplitReads, AnySplitOfTheTracersBytesGivesTheSameJob)
{
    tracersimoptions sim;
    sim.jobs = QStringList{"2001"};
    sim.trcfmts = {QStringLiteral("1;400;E;B;F"), QStringLiteral("3;400;E;B;F")};
    sim.sendcrc = true;
    QList<qsizetype> splits;
    // 0: each burst in one read; -1: one byte a read; else cut after k bytes (every place in the
    // opening messages and the job's first records, then a sample further in).
    for (qsizetype k = 0; k <= 160; ++k)
        splits << k;
    for (qsizetype k = 167; k <= 400; k += 7)
        splits << k;
    splits << -1;
    QStringList reference;
    for (const qsizetype split : std::as_const(splits)) {
        SCOPED_TRACE("split at " + std::to_string(split));
        tracersim tracer(sim);
        platform::FakeClock clock;
        tvcaobj session(&clock);
        auto owned = std::make_unique<scriptedstream>();
        scriptedstream *stream = owned.get();
        session.setstream(std::move(owned));
        session.NetMode = true;
        session.dataobj->sendcrc = true;

        QList<QByteArray> reads;
        const auto send = [&](const QList<QByteArray> &burst) {
            QByteArray bytes;
            for (const QByteArray &b : burst)
                bytes += b;
            if (split < 0)
                for (const char c : std::as_const(bytes))
                    reads << QByteArray(1, c);
            else if (split > 0 && bytes.size() > split)
                reads << bytes.left(split) << bytes.mid(split);
            else if (!bytes.isEmpty())
                reads << bytes;
        };
        send(tracer.start());
        QList<QStringList> jobs;
        for (int poll = 0; poll < 20000 && jobs.isEmpty(); ++poll) {
            if (reads.isEmpty() && tracer.jobdue())
                send(tracer.sendnextjob());
            if (!reads.isEmpty())
                stream->chunks << reads.takeFirst();
            session.process();
            const QByteArray out = stream->take();
            if (!out.isEmpty())
                send(tracer.receive(out));
            if (session.tracefound) {
                jobs << session.dataobj->jobdatalist;
                session.tracefound = false;
            }
        }
        // A split that fails leaves the others to run.
        EXPECT_EQ(jobs.size(), 1) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
        if (jobs.isEmpty())
            continue;
        if (split == 0) {
            reference = jobs.first();
            expectjob(reference, QStringLiteral("2001"), QStringLiteral("1;400;E;B;F"), sim);
        }
        EXPECT_EQ(jobs.first(), reference);
    }
}

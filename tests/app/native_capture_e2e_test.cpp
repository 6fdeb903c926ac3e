// End to end: the program starts with a Nidek or Hoya tracer on a pseudo-terminal, played by the tracer
// simulator in a child process, and the traced jobs land as job files in the trace folder.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "windowfixture.h"

#include "foundation/switches.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/serialports.h"
#include "tracedata/radiilist.h"
#include "tracerlink/nidekobj.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcaobj.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using capturejobs::readlines;
using windowfixture::tracersimpath;

constexpr int simport = 18;
constexpr int waitmsecs = 30000;

class NativeCaptureE2E : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
    }

    void TearDown() override
    {
        w.reset();
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(5000);
        }
        platform::setPortDevice(simport, QString());
    }

    // quiet false: the simulator writes its log to its standard error, for the test to read.
    void startsimulator(const QStringList &arguments, bool quiet = true)
    {
        const QString program = tracersimpath();
        ASSERT_TRUE(QFileInfo(program).isExecutable())
            << "build the tracersim tool: " << program.toStdString();
        sim.setProgram(program);
        sim.setArguments(arguments + QStringList{QStringLiteral("--timeout"), QStringLiteral("120")} +
                         (quiet ? QStringList{QStringLiteral("--quiet")} : QStringList{}));
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return sim.canReadLine(); }, 10000));
        const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
        ASSERT_TRUE(first.startsWith(QStringLiteral("PTY "))) << first.toStdString();
        platform::setPortDevice(simport, first.mid(4));
    }

    // The program configured for the format (its position in the list) on the simulator's port.
    void startprogram(int format)
    {
        capturejobs::writejob(
            local + tracerininame,
            {QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
             QStringLiteral("format=") + QString::number(format), QStringLiteral("[orbilex]"),
             QStringLiteral("defaultport=") + QString::number(simport), QStringLiteral("[Misc]"),
             QStringLiteral("ShapeOnTrace=0"),
             QStringLiteral("[vcastr") + QString::number(simport) + QLatin1Char(']'),
             QStringLiteral("Format=") + (format == 1 ? formatnidek : formathoya)});
        setcommandlineparams({});
        w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        traces = w->tracefolder;
        ASSERT_TRUE(w->v) << log().toStdString();
        ASSERT_TRUE(w->MainTimer->isActive());
    }

    // The job files in the trace folder, oldest name first.
    QStringList jobfiles() const
    {
        return QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files, QDir::Name);
    }
    bool waitfor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, waitmsecs); }
    QString log() const { return w ? w->Logmemo->toPlainText() : QString(); }

    // The next job of a Nidek tracer is asked for in a later second, so its file gets its own name.
    void pressget()
    {
        const QString second = QDateTime::currentDateTime().toString(QStringLiteral("ss"));
        ASSERT_TRUE(
            waitfor([&] { return QDateTime::currentDateTime().toString(QStringLiteral("ss")) != second; }));
        w->lasttimegetpressed = -1;
        w->GetbtnClick();
    }

    QString traces;
    QProcess sim;
    std::unique_ptr<TTracerfm> w;
};

// The radii of one eye in a job file.
QList<int> radii(const QString &path, bool lefteye)
{
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(readlines(path), &right, &left, true);
    const tradiilist &eye = lefteye ? left : right;
    QList<int> out;
    for (int i = 0; i < eye.readcount(); ++i)
        out << eye.extractradiuselement(i);
    return out;
}

// The simulator's frame: an ellipse a little wider on the nasal side (Nidek), a plain one (Hoya).
int drawn(int k, int n, double boxwidth, double boxheight, bool nasal)
{
    const double angle = 2.0 * M_PI * k / n;
    const double a = boxwidth / 2.0;
    const double b = boxheight / 2.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double r = a * b / std::sqrt(b * b * c * c + a * a * s * s);
    return int(std::nearbyint(nasal ? r * (1.0 + 0.04 * c) / 1.04 : r));
}

TEST_F(NativeCaptureE2E, NidekJobsLandAsJobFilesWithTheirRawRecords)
{
    // The tracer fills each block's last byte its own way: the jobs take a sum, zeros and random
    // bytes in turn. None is judged: every job is good and saved without a question.
    scripteddialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(
        startsimulator({QStringLiteral("--native"), QStringLiteral("nidek"), QStringLiteral("--jobs"),
                        QStringLiteral("3"), QStringLiteral("--check-bytes"), QStringLiteral("vary"),
                        QStringLiteral("--seed"), QStringLiteral("7")}));
    ASSERT_NO_FATAL_FAILURE(startprogram(1));
    EXPECT_TRUE(w->v->Nidekmode);
    w->GetbtnClick();
    ASSERT_TRUE(waitfor([&] { return jobfiles().size() == 1; })) << log().toStdString();
    ASSERT_NO_FATAL_FAILURE(pressget());
    ASSERT_TRUE(waitfor([&] { return jobfiles().size() == 2; })) << log().toStdString();
    ASSERT_NO_FATAL_FAILURE(pressget());
    ASSERT_TRUE(waitfor([&] { return jobfiles().size() == 3; })) << log().toStdString();
    QTest::qWait(200);
    EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().value(0).message.toStdString();

    for (const QString &name : jobfiles()) {
        SCOPED_TRACE(name.toStdString());
        const QString path = traces + name;
        const QStringList records = readlines(path);
        EXPECT_EQ(records.mid(0, 2), (QStringList{"JOB=?", "_NIDEK=1"}));
        EXPECT_TRUE(records.contains(QStringLiteral("TRCFMT=1;1000;E;R;F")));
        EXPECT_TRUE(records.filter(QStringLiteral("BAD=")).isEmpty());
        const QList<int> right = radii(path, false);
        ASSERT_EQ(right.size(), 1000);
        for (int k = 0; k < 1000; ++k)
            ASSERT_EQ(right.at(k), drawn(k, 1000, 5000, 3400, true)) << k;
        // The left eye is the right one mirrored: angle a is 180 - a.
        const QList<int> left = radii(path, true);
        ASSERT_EQ(left.size(), 1000);
        EXPECT_EQ(left.at(0), right.at(500));
        const QFileInfo raw(traces + QFileInfo(name).completeBaseName() + QStringLiteral(".nidek"));
        EXPECT_EQ(raw.size(), 9 * 128);
    }
}

TEST_F(NativeCaptureE2E, HoyaJobsLandAsJobFiles)
{
    ASSERT_NO_FATAL_FAILURE(
        startsimulator({QStringLiteral("--native"), QStringLiteral("hoya"), QStringLiteral("--jobs"),
                        QStringLiteral("2"), QStringLiteral("--job-interval"), QStringLiteral("1200")}));
    ASSERT_NO_FATAL_FAILURE(startprogram(4));
    EXPECT_TRUE(w->v->Hoyamode);
    ASSERT_TRUE(waitfor([&] { return jobfiles().size() == 2; })) << log().toStdString();
    for (const QString &name : jobfiles()) {
        SCOPED_TRACE(name.toStdString());
        const QString path = traces + name;
        const QStringList records = readlines(path);
        EXPECT_TRUE(records.contains(QStringLiteral("DBL=18.00")));
        EXPECT_TRUE(records.filter(QStringLiteral("BAD=")).isEmpty());
        for (const bool lefteye : {false, true}) {
            const QList<int> eye = radii(path, lefteye);
            ASSERT_EQ(eye.size(), 1500);
            for (int k = 0; k < 1500; ++k)
                ASSERT_NEAR(eye.at(k), drawn(k, 1500, lefteye ? 4800 : 5000, lefteye ? 3300 : 3400, false), 2)
                    << k;
        }
    }
}

// A Hoya tracer gets the host's "C" once, as its port opens. One switched on only after that (or
// switched off and on) waits for it; Stop and Start on the Communication page open the port again,
// the "C" goes out once more, and the tracer's job arrives.
TEST_F(NativeCaptureE2E, HoyaTracerThatMissedItsCIsWokenByStopAndStart)
{
    ASSERT_NO_FATAL_FAILURE(
        startsimulator({QStringLiteral("--native"), QStringLiteral("hoya"), QStringLiteral("--jobs"),
                        QStringLiteral("1"), QStringLiteral("--missed-c"), QStringLiteral("1")},
                       false));
    ASSERT_NO_FATAL_FAILURE(startprogram(4));
    QByteArray simlog;
    ASSERT_TRUE(waitfor([&] {
        simlog += sim.readAllStandardError();
        return simlog.contains("unanswered");
    })) << log().toStdString();
    EXPECT_TRUE(jobfiles().isEmpty());
    w->StopbtnClick();
    EXPECT_FALSE(w->v);
    w->StartbtnClick();
    ASSERT_TRUE(w->v);
    EXPECT_TRUE(w->v->Hoyamode);
    ASSERT_TRUE(waitfor([&] { return jobfiles().size() == 1; }))
        << log().toStdString() << (simlog + sim.readAllStandardError()).toStdString();
    EXPECT_EQ(readlines(traces + jobfiles().first()).filter(QStringLiteral("TRCFMT=1;1500;E;")).size(), 2);
}

TEST_F(NativeCaptureE2E, DamagedRecordsGiveNoJobAndTheUserIsAskedToRetrace)
{
    // A record with a stray byte in it (out of step), and one cut short after 2000 of its 3058 bytes:
    // neither is saved, each is logged and warned about, and the good job after them is saved.
    struct damagedcase {
        const char *fault;
        const char *reason;
    };
    for (const damagedcase &c :
         {damagedcase{"--lone-byte", "Hoya data out of step: the record does not end where "
                                     "it should"},
          damagedcase{"--short", "Short Hoya data: 2000 of 3058 bytes"}}) {
        SCOPED_TRACE(c.fault);
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        ASSERT_NO_FATAL_FAILURE(
            startsimulator({QStringLiteral("--native"), QStringLiteral("hoya"), QStringLiteral("--jobs"),
                            QStringLiteral("2"), QLatin1String(c.fault), QStringLiteral("1"),
                            QStringLiteral("--job-interval"), QStringLiteral("1200")}));
        ASSERT_NO_FATAL_FAILURE(startprogram(4));
        ASSERT_TRUE(waitfor([&] { return jobfiles().size() == 1 && dialogs.pending() == 0; }))
            << log().toStdString();
        // The one job is the second, good one.
        const QStringList records = readlines(traces + jobfiles().first());
        EXPECT_TRUE(records.filter(QStringLiteral("BAD=")).isEmpty());
        EXPECT_EQ(records.filter(QStringLiteral("TRCFMT=1;1500;E;")).size(), 2);
        ASSERT_EQ(dialogs.questions().size(), 1);
        // One line: the reason and the request to retrace.
        EXPECT_EQ(dialogs.lastquestion().message,
                  QStringLiteral("Warning:") + QLatin1String(c.reason) + QStringLiteral(", please retrace"));
        QFile linklog(w->Logfolder + QStringLiteral("Quarendeltracerlink.log"));
        ASSERT_TRUE(linklog.open(QIODevice::ReadOnly));
        EXPECT_TRUE(linklog.readAll().contains(QByteArray("Job not saved: ") + c.reason));
        // Nothing is reported twice.
        QTest::qWait(500);
        EXPECT_EQ(jobfiles().size(), 1);
        EXPECT_EQ(dialogs.questions().size(), 1);
        w.reset();
        sim.kill();
        sim.waitForFinished(5000);
        for (const QString &name : jobfiles())
            QFile::remove(traces + name);
    }
}

TEST_F(NativeCaptureE2E, ARecordedNidekSessionReplaysIntoAJobFile)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));
    platform::ClockOverride useclock(clock);
    // The tracer's side of one exchange as the session log shows it: a circle of radius 2000.
    QByteArray record(9 * 128, '\0');
    record[0] = 'F';
    record[1] = 1;
    record[6] = char(2000 >> 8);
    record[7] = char(2000 & 0xFF);
    QStringList lines;
    for (const QByteArray &answer :
         {QByteArray(1, 6), QByteArray(1, 6), QByteArray(1, 5), QByteArray("LT900")})
        lines << QStringLiteral("10:00:00 D ") + showcontrolchars(answer);
    QByteArray blocks;
    for (int k = 0; k < 9; ++k) {
        QByteArray block = record.mid(k * 128, 128);
        block += char(37 * k + 11); // a check byte of the tracer's own making
        lines << QStringLiteral("10:00:00 D ") + showcontrolchars(block);
        blocks += block;
    }
    lines << QStringLiteral("10:00:00 D <eot>");
    const QString simfile = root + QStringLiteral("nidek.log");
    capturejobs::writejob(simfile, lines);

    capturejobs::writejob(local + tracerininame,
                          {QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
                           QStringLiteral("format=1"), QStringLiteral("[orbilex]"),
                           QStringLiteral("defaultport=") + QString::number(simport),
                           QStringLiteral("[vcastr") + QString::number(simport) + QLatin1Char(']'),
                           QStringLiteral("Format=") + formatnidek});
    setcommandlineparams({QStringLiteral("SIMUL=") + simfile});
    w = std::make_unique<TTracerfm>();
    windowfixture::startwindow(*w);
    traces = w->tracefolder;
    ASSERT_TRUE(w->v) << log().toStdString();
    ASSERT_TRUE(w->v->simulationmode);
    ASSERT_TRUE(w->v->Nidekmode);
    for (int tick = 0; tick < 40 && jobfiles().isEmpty(); ++tick)
        w->MainTimerTimer();
    ASSERT_EQ(jobfiles(), QStringList{"_240603120000.oma"}) << log().toStdString();
    const QStringList records = readlines(traces + jobfiles().first());
    EXPECT_TRUE(records.contains(QStringLiteral("TRCFMT=1;1000;E;R;F")));
    EXPECT_TRUE(records.filter(QStringLiteral("BAD=")).isEmpty());
    EXPECT_EQ(radii(traces + jobfiles().first(), true), QList<int>(1000, 2000));
    QFile raw(traces + QStringLiteral("_240603120000.nidek"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), record);
}

} // namespace

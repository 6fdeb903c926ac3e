// What the main window's save takes from the tracer session: the device's identity only from its
// definition records, and a job that cannot be written recorded in the link log file.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "windowfixture.h"

#include "foundation/switches.h"
#include "tracerlink/scriptedstream.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"
#include "tracersim.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using capturejobs::jobrecords;
using capturejobs::readlines;

class CaptureLink : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
        capturejobs::writejob(local + tracerininame,
                              {QStringLiteral("[Config]"), QStringLiteral("Set=1"),
                               QStringLiteral("[lasttime]"), QStringLiteral("format=-1")});
        setcommandlineparams({});
        w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        w->MinJobNoLened->setText(QString());
    }

    void TearDown() override { w.reset(); }

    std::unique_ptr<TTracerfm> w;
};

TEST_F(CaptureLink, IdentityComesOnlyFromTheDefinitionRecords)
{
    w->v = std::make_unique<tvcaobj>();
    // What a VCA 2 device said when it asked to be initialised, and the device type a REQ=TRC label
    // gave: none of it is a definition record.
    defnstrings &d = w->v->dataobj->d;
    d.vendor = QStringLiteral("VIS");
    d.MachineID = QStringLiteral("M1");
    d.Model = QStringLiteral("T1");
    d.Modelname = QStringLiteral("Tracer");
    d.DevType = QStringLiteral("TRC");
    d.serialno = QStringLiteral("77");
    w->v->dataobj->configlist = {QStringLiteral("DEF=ORBI"), QStringLiteral("SN=0001")};
    w->v->dataobj->jobdatalist = jobrecords(QStringLiteral("4711"), QStringLiteral("18.00"));
    w->savetracetolocalfile();
    const QStringList records = readlines(w->tracefolder + QStringLiteral("4711.oma"));
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.mid(0, 3), (QStringList{"JOB=4711", "SN=0001", "DBL=18.00"}));
    for (const char *label : {"VEN=", "MID=", "MODEL=", "MNAME=", "DEV="})
        EXPECT_FALSE(records.join(QLatin1Char('\n')).contains(QLatin1String(label))) << label;
}

// Tracers put one after another on the line of one run, each played by the simulator over a scripted
// link and polled by the window's timer: each job is saved with the identity of the tracer that sent
// it, never with the one before it.
TEST_F(CaptureLink, EachTracerOnTheLineSavesItsJobsUnderItsOwnIdentity)
{
    struct row {
        const char *name;
        const char *second; // the handshake of the tracer that comes second
        bool other;         // another tracer, not the first switched off and on
        QString identity;   // SN, VEN and MODEL records of its saved job, in file order
    };
    const QList<row> rows{
        {"another VCA 3 tracer", "v3", true, QStringLiteral("VEN=OTHERCO SN=0002 MODEL=TS-2")},
        // A VCA 2 tracer names itself before its definitions: its job carries no identity at all.
        {"another VCA 2 tracer", "v2", true, QString()},
        {"the same tracer again", "v3", false, QStringLiteral("VEN=SIM SN=0001 MODEL=TS-1")},
    };
    int n = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        ++n;
        w->v = std::make_unique<tvcaobj>();
        auto owned = std::make_unique<scriptedstream>();
        scriptedstream *stream = owned.get();
        w->v->setstream(std::move(owned));
        w->v->portsettings.vcaport = 1;
        const auto run = [&](const tracersimoptions &options) {
            tracersim tracer(options);
            const QString path = w->tracefolder + options.jobs.first() + QStringLiteral(".oma");
            stream->chunks << tracer.start();
            for (int tick = 0; tick < 200 && !(tracer.finished() && QFile::exists(path)); ++tick) {
                w->MainTimerTimer();
                const QByteArray out = stream->take();
                if (!out.isEmpty())
                    stream->chunks << tracer.receive(out);
                if (tracer.jobdue())
                    stream->chunks << tracer.sendnextjob();
            }
            const QStringList records = readlines(path);
            EXPECT_FALSE(records.isEmpty()) << w->Logmemo->toPlainText().toStdString();
            return records.filter(QRegularExpression(QStringLiteral("^(SN|VEN|MODEL)="))).join(' ');
        };
        tracersimoptions first;
        first.jobs = {QStringLiteral("1%1").arg(n, 3, 10, QLatin1Char('0'))};
        EXPECT_EQ(run(first), QStringLiteral("VEN=SIM SN=0001 MODEL=TS-1"));
        tracersimoptions second;
        second.handshake = QLatin1String(r.second);
        second.jobs = {QStringLiteral("2%1").arg(n, 3, 10, QLatin1Char('0'))};
        if (r.other) {
            second.sn = QStringLiteral("0002");
            second.ven = QStringLiteral("OTHERCO");
            second.model = QStringLiteral("TS-2");
        }
        EXPECT_EQ(run(second), r.identity);
        w->v.reset();
    }
}

TEST_F(CaptureLink, JobThatCannotBeWrittenIsRecordedInTheLinkLog)
{
    // The trace folder's place is taken by a file: nothing can be written there.
    const QString blocked = w->tracefolder + QStringLiteral("blocked");
    capturejobs::writejob(blocked, {QStringLiteral("x")});
    w->tracefolder = blocked + QLatin1Char('/');
    w->v = std::make_unique<tvcaobj>();
    w->v->dataobj->jobdatalist = jobrecords(QStringLiteral("4712"), QStringLiteral("18.00"));
    w->savetracetolocalfile();
    QFile linklog(w->Logfolder + QStringLiteral("Quarendeltracerlink.log"));
    ASSERT_TRUE(linklog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(linklog.readAll().contains(" Job not saved: " +
                                           (blocked + QStringLiteral("/4712.oma")).toLocal8Bit()));
}

} // namespace

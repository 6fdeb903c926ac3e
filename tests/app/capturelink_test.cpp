// What the main window's save takes from the tracer session: the device's identity only from its
// definition records, and a job that cannot be written recorded in the link log file.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "windowfixture.h"

#include "foundation/switches.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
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

// Measurements: the Visioffice conversion, the VisuReal reader, the inset rule and the left-eye sync,
// typed measurements, the measurement route; then the page capturing a device file and uploading it
// to a laboratory over loopback FTP and by LAN copy.

#include "app/pages/controlshapes.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/measurements.h"
#include "app/pages/measurementspage.h"
#include "app/services/settingslocks.h"

#include "../../foundation/httptestserver.h"
#include "../../labconnect/ftpserver.h"
#include "pagefixture.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>
#include <tuple>

using namespace pagetest;

namespace
{

QByteArray visioffice(const QByteArray &client)
{
    return "REQ=FIL\r\nClient=" + client +
           "\r\nIPD=32.5;31.5\r\nNPD=31.0;30.5\r\n_FRAMETYPE=rimless\r\n_HE=0.4\r\n_ST=0.2\r\n"
           "_HEADCAPE=1.5\r\n_ERC_BVD=26;27\r\nPANTO=8\r\nZTILT=5\r\nBVD=12;12\r\n";
}

const char visureal[] = "UNH+1+ORDERS'\r\nDTM+137:20240305:102\r\nNAD+BY+4711:92'\r\nRFF+CR:VR-77'\r\n"
                        "FTX+GLA:1+DEZ:2'\r\n";

} // namespace

TEST(Measurements, VisiofficeRecordsGetInsetFrameTypeAndDeviceValues)
{
    QStringList records =
        QString::fromLatin1(visioffice("C1")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    convertdevicemeasurement(records);
    EXPECT_EQ(records.filter(QStringLiteral("_INSET=")), QStringList{QStringLiteral("_INSET=1.50;1.00")});
    EXPECT_TRUE(records.contains(QStringLiteral("FTYP=3")));
    EXPECT_TRUE(records.contains(QStringLiteral("ETYP=2")));
    EXPECT_TRUE(records.contains(QStringLiteral("HE=0.4")));
    EXPECT_TRUE(records.contains(QStringLiteral("CAPE=1.5")));
    EXPECT_TRUE(records.contains(QStringLiteral("ERCD=26;27")));

    // A present _INSET stays; an unknown frame sets no types; a missing device value removes its record.
    QStringList other{QStringLiteral("_INSET=2;2"), QStringLiteral("IPD=30;30"), QStringLiteral("NPD=28;28"),
                      QStringLiteral("_FRAMETYPE=Wood"), QStringLiteral("ST=9")};
    convertdevicemeasurement(other);
    EXPECT_EQ(other.filter(QStringLiteral("_INSET")).size(), 1);
    EXPECT_TRUE(other.filter(QStringLiteral("FTYP")).isEmpty());
    EXPECT_TRUE(other.filter(QRegularExpression(QStringLiteral("^ST="))).isEmpty());
}

TEST(Measurements, InsetRuleAndSync)
{
    const struct {
        const char *ipd, *npd, *inset;
        tinsetfield typed;
        bool numbers;
        const char *eipd, *enpd, *einset;
    } cases[] = {
        {"32.00", "30.50", "", tinsetfield::none, true, "32.00", "30.50", "1.50"},
        {"0", "30.00", "1.50", tinsetfield::none, true, "31.50", "30.00", "1.50"},
        {"", "30.00", "1.50", tinsetfield::none, true, "31.50", "30.00", "1.50"},
        {"32.00", "", "2.00", tinsetfield::none, true, "32.00", "30.00", "2.00"},
        {"0", "0", "0", tinsetfield::none, true, "0", "0", "0"},
        // A single PD derives no other PD and no inset.
        {"32.00", "", "", tinsetfield::ipd, true, "32.00", "", ""},
        {"", "30.00", "", tinsetfield::npd, true, "", "30.00", ""},
        // An inset typed beside both PDs is kept; the near PD follows it. A typed NPD moves the inset.
        {"32.00", "30.00", "1.00", tinsetfield::inset, true, "32.00", "31.00", "1.00"},
        {"32.00", "30.00", "1.00", tinsetfield::npd, true, "32.00", "30.00", "2.00"},
        {"32.00", "30.00", "0", tinsetfield::inset, true, "32.00", "32.00", "0"},
        // A value that is no number stays as typed and nothing is worked out.
        {"3I.50", "30.00", "1.50", tinsetfield::ipd, false, "3I.50", "30.00", "1.50"},
        {"32.00", "30.00", "1.2.3", tinsetfield::inset, false, "32.00", "30.00", "1.2.3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ipd) + "/" + c.npd + "/" + c.inset);
        QString ipd = QString::fromLatin1(c.ipd), npd = QString::fromLatin1(c.npd),
                inset = QString::fromLatin1(c.inset);
        EXPECT_EQ(calcinset(ipd, npd, inset, c.typed), c.numbers);
        EXPECT_EQ(ipd, QString::fromLatin1(c.eipd));
        EXPECT_EQ(npd, QString::fromLatin1(c.enpd));
        EXPECT_EQ(inset, QString::fromLatin1(c.einset));
    }
    EXPECT_TRUE(syncmeasurement(false, QString(), "1", "2", "3", "4"));
    EXPECT_FALSE(syncmeasurement(false, QStringLiteral("12"), "1", "1", "3", "3"));
    EXPECT_TRUE(syncmeasurement(true, QStringLiteral("12"), "1", "1", "3", "3"));
    EXPECT_FALSE(syncmeasurement(true, QStringLiteral("12"), "1", "1", "3", "4"));
}

TEST(Measurements, DeviceFilesAreListedWithTheirReferencesAndOnlyRecordFilesCaptured)
{
    QTemporaryDir dir;
    const QString device = dir.path() + QStringLiteral("/device/");
    const QString folder = dir.path() + QStringLiteral("/measurements/");
    ASSERT_TRUE(writebytes(device + QStringLiteral("v1.oma"), visioffice("AB/12")));
    ASSERT_TRUE(writebytes(device + QStringLiteral("r1.edifact"), visureal));

    tvcaVisurealdefn reader;
    reader.loadfromfile(device + QStringLiteral("r1.edifact"));
    EXPECT_EQ(reader.Visulinedata.reference, QStringLiteral("VR-77'"));
    EXPECT_EQ(reader.Visulinedata.cusno, QStringLiteral("4711"));
    EXPECT_EQ(reader.Visulinedata.enteredstr, QStringLiteral("240305"));

    const QList<tdevicemeasurement> vis = listdevicemeasurements(device, QStringLiteral("Visioffice"));
    ASSERT_EQ(vis.size(), 1);
    EXPECT_EQ(vis[0].reference, QStringLiteral("AB/12"));
    const QList<tdevicemeasurement> vr = listdevicemeasurements(device, QStringLiteral("VisuReal"));
    ASSERT_EQ(vr.size(), 1);
    EXPECT_EQ(vr[0].reference, QStringLiteral("VR-77'"));

    // The reference names the file, encoded so it stays in the folder; a VisuReal file writes nothing.
    EXPECT_EQ(capturemeasurement(device, vis[0], QStringLiteral("oma"), folder), tcaptureresult::written);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("AB%2F12.oma")));
    ASSERT_EQ(listcapturedmeasurements(folder, QString()).size(), 1);
    EXPECT_EQ(listcapturedmeasurements(folder, QString())[0].reference, QStringLiteral("AB/12"));
    EXPECT_EQ(capturemeasurement(device, vr[0], QStringLiteral("edifact"), folder),
              tcaptureresult::notrecords);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

// The file name is encoded so it stays in its folder; the JOB record and the list hold the name as
// typed (or as the device gave it), and the filter looks for what the user sees.
TEST(Measurements, TypedMeasurementIsEncodedAndNeverReplacesOne)
{
    QTemporaryDir dir;
    tmeasurementfields f;
    f.panto = QStringLiteral("8");
    f.ipdr = QStringLiteral("32,00");
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 20, 30));
    QString name;
    EXPECT_EQ(savemanualmeasurement(dir.path(), QStringLiteral("Smith:J 1"), f, now, name),
              tmeasurementsave::saved);
    EXPECT_EQ(name, QStringLiteral("Smith%3AJ%201.oma"));
    EXPECT_EQ(readlines(dir.path() + QLatin1Char('/') + name).mid(0, 3),
              (QStringList{"JOB=Smith:J 1.oma", "PANTO=8.00", "BVD=;"}));
    EXPECT_EQ(savemanualmeasurement(dir.path(), QStringLiteral("Smith:J 1"), f, now, name),
              tmeasurementsave::exists);
    // A name whose file differs from another's only in letter case is refused, the other named.
    for (const char *twin : {"SMITH:J 1", "smith:j 1"}) {
        SCOPED_TRACE(twin);
        QString other;
        EXPECT_EQ(savemanualmeasurement(dir.path(), QLatin1String(twin), f, now, name, &other),
                  tmeasurementsave::twin);
        EXPECT_EQ(other, QStringLiteral("Smith%3AJ%201.oma"));
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QLatin1Char('/') + name));
    }
    EXPECT_EQ(savemanualmeasurement(dir.path(), QString(), f, now, name), tmeasurementsave::saved);
    EXPECT_EQ(name, QStringLiteral("__102030.oma"));
    const tmeasurementfields back =
        measurementfields(readlines(dir.path() + QStringLiteral("/Smith%3AJ%201.oma")));
    EXPECT_EQ(back.ipdr, QStringLiteral("32.00"));
    // Numbers are written with two decimals after a point, whatever mark was typed.
    EXPECT_EQ(back.panto, QStringLiteral("8.00"));
    EXPECT_EQ(savemanualmeasurement(dir.path(), QStringLiteral("JOB 7:x"), f, now, name),
              tmeasurementsave::saved);
    EXPECT_EQ(name, QStringLiteral("JOB%207%3Ax.oma"));
    EXPECT_EQ(readlines(dir.path() + QLatin1Char('/') + name).value(0), QStringLiteral("JOB=JOB 7:x.oma"));

    const struct {
        const char *filter;
        QStringList references;
    } listings[] = {{"", {"JOB 7:x", "Smith:J 1", "__102030"}}, {"j 1", {"Smith:J 1"}}, {"7:X", {"JOB 7:x"}}};
    for (const auto &l : listings) {
        SCOPED_TRACE(l.filter);
        QStringList references;
        for (const tcapturedmeasurement &row :
             listcapturedmeasurements(dir.path(), QString::fromLatin1(l.filter)))
            references << row.reference;
        references.sort();
        EXPECT_EQ(references, l.references);
    }
}

TEST(Measurements, RouteFolderFollowsTheTraceFolderAndTheLabsOwnLanFlag)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/labupload.ini");
    ASSERT_TRUE(writebytes(ini, "[Data]\r\nSite=LAN\r\nHosttracefolder2=" +
                                    encrypttohex(QStringLiteral("/srv/lab/trace_files")).toLatin1() +
                                    "\r\nUserAccountnumber=9\r\n[9]\r\nPassword=" +
                                    encrypttohex(QStringLiteral("pw9")).toLatin1() + "\r\n"));
    tmeasurementroute r = readmeasurementroute(ini);
    EXPECT_TRUE(r.uselan);
    EXPECT_EQ(r.folder, QStringLiteral("/srv/lab/measurements"));
    EXPECT_EQ(r.account, QStringLiteral("9"));
    EXPECT_EQ(r.accountpassword, QStringLiteral("pw9"));
    ASSERT_TRUE(writebytes(ini, "[Data]\r\nSite=ftp.example\r\nPHP=0\r\n"));
    r = readmeasurementroute(ini);
    EXPECT_FALSE(r.uselan);
    EXPECT_FALSE(r.php);
    EXPECT_EQ(r.folder, QStringLiteral("measurements"));

    // A trace folder is never the measurement folder, and the copy route has no default folder (it
    // would be one of the program's working folder): such a laboratory has none, and nothing is sent.
    const QByteArray lanfolder = encrypttohex(QStringLiteral("/srv/lab/jobs")).toLatin1();
    const struct {
        const char *name;
        QByteArray data;
        QString folder;
    } cases[] = {
        {"copy route, trace folder without trace_files", "Site=LAN\r\nHosttracefolder2=" + lanfolder,
         QString()},
        {"copy route, plain trace folder with trace_files", "Site=\r\nHosttracefolder=/srv/x/Trace_Files",
         QStringLiteral("/srv/x/measurements")},
        {"copy route, the trace folder stored as measurement folder",
         "Site=LAN\r\nHosttracefolder2=" + lanfolder + "\r\nHostMeasurementfolder2=" + lanfolder, QString()},
        {"FTP, the README's traces", "Site=ftp.example\r\nHosttracefolder=traces",
         QStringLiteral("measurements")},
        {"FTP, measurement folder stored as traces/",
         "Site=ftp.example\r\nHosttracefolder=traces\r\nHostMeasurementfolder2=" +
             encrypttohex(QStringLiteral("traces/")).toLatin1(),
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writebytes(ini, "[Data]\r\n" + c.data + "\r\n"));
        r = readmeasurementroute(ini);
        EXPECT_EQ(r.folder, c.folder);
        EXPECT_EQ(measurementfolderproblem(r).isEmpty(), !c.folder.isEmpty());
    }
}

// ---- On the page ------------------------------------------------------------------------------------------

class Measurementspage : public programfixture
{
protected:
    void capture(const QString &device)
    {
        TMeasurementspage &p = *w->Measurementspage;
        p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
        p.MeasurementdevicecbClick();
        p.Measurementlocationed->setText(device);
        p.MeasurementlocationedExit();
        ASSERT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 1);
        p.DeviceMeasurementslv->topLevelItem(0)->setSelected(true);
        EXPECT_EQ(p.CaptureHighlightedbtnClick(), 1);
    }

    void choose(const QString &lab)
    {
        TMeasurementspage &p = *w->Measurementspage;
        p.Uploadmeasurementstocb->setCurrentIndex(p.Uploadmeasurementstocb->findText(lab));
        ASSERT_TRUE(p.UploadmeasurementstocbClick());
        p.ShowCapturedMeasurements();
        p.MeasurementsCapturedlv->clearSelection();
        ASSERT_GE(p.MeasurementsCapturedlv->topLevelItemCount(), 1);
        p.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
    }
};

TEST_F(Measurementspage, CapturedMeasurementGoesOverFtpAndLanAndIsStampedAndColoured)
{
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString device = root + QStringLiteral("visioffice/");
    ASSERT_TRUE(writebytes(device + QStringLiteral("export1.oma"), visioffice("M1")));
    const QString lan = root + QStringLiteral("lan/trace_files");
    writelab(QStringLiteral("ftplab"),
             {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + server.site(), "User=lab", "Apassword=secret-pw",
              "PHP=0", "Measurements=1", "UserAccountnumber=55", "[Control]", "Shape=0"});
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lan),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_TRUE(w->Measurementspage);
    TMeasurementspage &p = *w->Measurementspage;
    ASSERT_NO_FATAL_FAILURE(capture(device));
    const QString captured = local + QStringLiteral("Measurements/M1.oma");
    ASSERT_TRUE(QFileInfo::exists(captured));
    EXPECT_TRUE(readlines(captured).contains(QStringLiteral("_INSET=1.50;1.00")));

    {
        // The Traces page shows the other laboratory: the measurement goes under its own one's account.
        w->Labcb->setCurrentIndex(w->Labcb->findText(QStringLiteral("Lan Lab")));
        w->LabcbClick();
        ASSERT_EQ(w->Useraccountnumber, QStringLiteral("66"));
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab")));
        EXPECT_EQ(w->Measureuploadlbl1->text(), QStringLiteral("55"));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload completed"
        p.DoUploadmeasurementsbtnClick();
        EXPECT_EQ(readbytes(server.path(QStringLiteral("measurements/55/M1.oma"))).left(7), "REQ=FIL")
            << uploadlog().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("measurements/66"))));
    }
    // Stamped with the date alone; the row shows it in a colour of its own.
    const QStringList stamped = readlines(captured).filter(QStringLiteral("_Uploaded="));
    ASSERT_EQ(stamped.size(), 1);
    EXPECT_FALSE(stamped[0].contains(QLatin1Char(':')));
    ASSERT_TRUE(writebytes(local + QStringLiteral("Measurements/Other.oma"), visioffice("X")));
    p.ShowCapturedMeasurements();
    QTreeWidgetItem *uploaded = nullptr;
    QTreeWidgetItem *other = nullptr;
    for (int i = 0; i < p.MeasurementsCapturedlv->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = p.MeasurementsCapturedlv->topLevelItem(i);
        (row->text(1) == QLatin1String("M1") ? uploaded : other) = row;
    }
    ASSERT_TRUE(uploaded && other);
    EXPECT_NE(uploaded->background(1), other->background(1));

    {
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab")));
        p.MeasurementsCapturedlv->clearSelection();
        for (int i = 0; i < p.MeasurementsCapturedlv->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = p.MeasurementsCapturedlv->topLevelItem(i);
            (row->text(1) == QLatin1String("M1") ? uploaded : other) = row;
        }
        uploaded->setSelected(true);
        other->setSelected(true);
        other->setText(3, QStringLiteral("Error reading file"));
        // The laboratory's measurement folder exists (a missing one is a copy error).
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("lan/measurements")));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // the refused row
        dialogs.answer(mrok); // "Upload completed"
        p.DoUploadmeasurementsbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 2);
        EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Not Uploaded Other\nError reading file"));
        EXPECT_EQ(dialogs.questions()[1].message, QStringLiteral("Upload completed"));
    }
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("lan/measurements/M1.oma")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("lan/measurements/Other.oma")));
    EXPECT_FALSE(uploadlog().join(QLatin1Char('\n')).contains(QLatin1String("secret-pw")));
}

// The dialog layer's stand-in that notes, as each box is shown, what the files sent look like then.
class sentwatch : public scripteddialogs
{
public:
    explicit sentwatch(std::function<QString()> state) : m_state(std::move(state)) {}
    int execute(tdialogrequest &request) override
    {
        shown << request.message.section(QLatin1Char('\n'), 0, 0) + QStringLiteral(": ") + m_state();
        return scripteddialogs::execute(request);
    }
    QStringList shown;

private:
    std::function<QString()> m_state;
};

// A program closed or killed while "Upload completed" or "Upload Failed" waits must leave no sent
// measurement unmarked, to be sent again: on every route the files that went out are stamped, and the
// run is in the upload log, before the box is shown. A run with a failure shows "Upload Failed" only.
TEST_F(Measurementspage, EveryRouteStampsAndLogsWhatWentOutBeforeTheBox)
{
    testsupport::FtpServer ftp{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(ftp.started()) << ftp.error().toStdString();
    // The script takes every file but S2.
    httptest::server script([](const httptest::request &req) {
        for (const httptest::formpart &part : httptest::parseform(req)) {
            if (part.name == "file" && part.filename.startsWith("S2"))
                return httptest::response::text(500, "Internal Server Error");
        }
        return httptest::response::text(200, "OK");
    });
    ASSERT_TRUE(script.listening());
    const QString lan = root + QStringLiteral("lan/trace_files");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("lan/measurements")));
    writelab(QStringLiteral("ftplab"),
             {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + ftp.site(), "User=lab", "Apassword=secret-pw",
              "PHP=0", "UserAccountnumber=55", "[Control]", "Shape=0"});
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lan),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    writelab(QStringLiteral("scriptlab"),
             {"[Lab]", "Name=Script Lab", "[Data]", "Site=127.0.0.1:" + QString::number(script.port()),
              "PHP=1", "UserAccountnumber=777", "[777]", "Password=" + encrypttohex(QStringLiteral("pw")),
              "[Control]", "Shape=0"});
    for (const char *name : {"F1", "L1", "S1", "S2"})
        ASSERT_TRUE(
            writebytes(local + QStringLiteral("Measurements/") + QLatin1String(name) + QStringLiteral(".oma"),
                       visioffice(name)));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;

    const struct {
        const char *lab;
        QStringList names;
        QStringList shown;
    } cases[] = {
        {"FTP Lab", {QStringLiteral("F1")}, {QStringLiteral("Upload completed: F1 stamped logged")}},
        {"Lan Lab", {QStringLiteral("L1")}, {QStringLiteral("Upload completed: L1 stamped logged")}},
        {"Script Lab",
         {QStringLiteral("S1"), QStringLiteral("S2")},
         {QStringLiteral("Upload Failed: S1 stamped logged, S2 unstamped logged")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lab);
        const QString lab = QString::fromLatin1(c.lab);
        p.Uploadmeasurementstocb->setCurrentIndex(p.Uploadmeasurementstocb->findText(lab));
        ASSERT_TRUE(p.UploadmeasurementstocbClick());
        p.ShowCapturedMeasurements();
        p.MeasurementsCapturedlv->clearSelection();
        for (int i = 0; i < p.MeasurementsCapturedlv->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = p.MeasurementsCapturedlv->topLevelItem(i);
            row->setSelected(c.names.contains(row->text(1)));
        }
        ASSERT_EQ(p.MeasurementsCapturedlv->selectedItems().size(), c.names.size());
        sentwatch dialogs([&] {
            QStringList state;
            const QString log = uploadlog().join(QLatin1Char('\n'));
            for (const QString &name : c.names) {
                const QString file = local + QStringLiteral("Measurements/") + name + QStringLiteral(".oma");
                const bool stamped = !readlines(file).filter(QStringLiteral("_Uploaded=")).isEmpty();
                state << name + (stamped ? QStringLiteral(" stamped") : QStringLiteral(" unstamped")) +
                             (log.contains(file) ? QStringLiteral(" logged") : QStringLiteral(" unlogged"));
            }
            return state.join(QStringLiteral(", "));
        });
        for (qsizetype i = 0; i < c.shown.size(); ++i)
            dialogs.answer(mrok);
        p.DoUploadmeasurementsbtnClick();
        EXPECT_EQ(dialogs.shown, c.shown);
    }
    EXPECT_TRUE(QFileInfo::exists(ftp.path(QStringLiteral("measurements/55/F1.oma"))));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("lan/measurements/L1.oma")));
}

TEST_F(Measurementspage, TypedMeasurementKeepsTheLeftEyeInStepAndRefusesAnExistingName)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    w->PageControl->setTabVisible(w->PageControl->indexOf(w->Measurementstab), true);
    w->PageControl->setCurrentWidget(w->Measurementstab);
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
    p.MeasurementdevicecbClick();
    ASSERT_TRUE(p.Measurementdetailspnl->isVisibleTo(&p));
    EXPECT_TRUE(p.Measurementsavebtn->isVisibleTo(&p));
    EXPECT_FALSE(p.DeviceMeasurementslv->isVisibleTo(&p));

    // Typing into a right-eye field with an empty left one copies it; leaving IPD works out the inset.
    p.IPDed->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(p.SyncMeasurements);
    QTest::keyClicks(p.IPDed, QStringLiteral("32.00"));
    EXPECT_EQ(p.LIPDed->text(), QStringLiteral("32.00"));
    p.NPDed->setFocus();
    QCoreApplication::processEvents();
    // Leaving IPD with no NPD and no inset makes up no near PD; the left NPD is empty, so it follows.
    EXPECT_EQ(p.NPDed->text(), QString());
    EXPECT_EQ(p.Inseted->text(), QString());
    EXPECT_TRUE(p.SyncMeasurements);
    QTest::keyClicks(p.NPDed, QStringLiteral("30.50"));
    EXPECT_EQ(p.LNPDed->text(), QStringLiteral("30.50"));
    p.Pantoed->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.Inseted->text(), QStringLiteral("1.50"));
    EXPECT_EQ(p.LInseted->text(), QStringLiteral("1.50"));

    // An inset typed over the pre-filled left one stays; the left near PD follows it.
    p.LInseted->setFocus();
    QCoreApplication::processEvents();
    p.LInseted->setText(QStringLiteral("2.00"));
    p.Pantoed->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.LInseted->text(), QStringLiteral("2.00"));
    EXPECT_EQ(p.LNPDed->text(), QStringLiteral("30.00"));
    EXPECT_EQ(p.NPDed->text(), QStringLiteral("30.50"));
    // A left PD that is no number stays as typed; the user, still typing, is told nothing until OK, which
    // saves nothing and says that the left eye's inset was not worked out.
    {
        scripteddialogs dialogs;
        p.LIPDed->setFocus();
        QCoreApplication::processEvents();
        p.LIPDed->setText(QStringLiteral("3I.00"));
        p.Pantoed->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(p.LIPDed->text(), QStringLiteral("3I.00"));
        EXPECT_EQ(p.LNPDed->text(), QStringLiteral("30.00"));
        EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions()[0].message.toStdString();
        dialogs.answer(mrok);
        p.MeasurementsavebtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message,
                  QStringLiteral("Values must be numbers; nothing was saved. Please correct: IPD\nIPD, NPD and "
                                 "Inset must be numbers in millimetres; the left eye's inset was not worked out."));
        EXPECT_TRUE(QDir(local + QStringLiteral("Measurements/")).entryList(QDir::Files).isEmpty());
    }
    p.LIPDed->setText(QStringLiteral("32.00"));
    p.LNPDed->setText(QStringLiteral("30.50"));
    p.LInseted->setText(QStringLiteral("1.50"));

    {
        scripteddialogs dialogs;
        dialogs.answer(mrok, QStringLiteral("Doe 1"));
        p.MeasurementsavebtnClick();
    }
    const QString saved = local + QStringLiteral("Measurements/Doe%201.oma");
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_TRUE(readlines(saved).contains(QStringLiteral("IPD=32.00;32.00")));
    ASSERT_EQ(p.MeasurementsCapturedlv->topLevelItemCount(), 1);

    p.IPDed->setText(QStringLiteral("31.00"));
    scripteddialogs dialogs;
    dialogs.answer(mrok, QStringLiteral("Doe 1"));
    dialogs.answer(mrok); // the refusal
    p.MeasurementsavebtnClick();
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_TRUE(dialogs.questions()[1].message.contains(QLatin1String("exists")));
    EXPECT_TRUE(readlines(saved).contains(QStringLiteral("IPD=32.00;32.00")));

    // With a device chosen, passing the mouse over a captured row shows it read-only; leaving hides it.
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
    p.MeasurementdevicecbClick();
    p.ShowCapturedMeasurements();
    const QRect rect = p.MeasurementsCapturedlv->visualItemRect(p.MeasurementsCapturedlv->topLevelItem(0));
    QMouseEvent move(QEvent::MouseMove, QPointF(rect.center()), QPointF(rect.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p.MeasurementsCapturedlv->viewport(), &move);
    EXPECT_TRUE(p.Measurementdetailspnl->isVisibleTo(&p));
    EXPECT_EQ(p.IPDed->text(), QStringLiteral("32.00"));
    EXPECT_FALSE(p.IPDed->isEnabled());
    EXPECT_FALSE(p.Measurementsavebtn->isVisibleTo(&p));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(p.MeasurementsCapturedlv->viewport(), &leave);
    EXPECT_FALSE(p.Measurementdetailspnl->isVisibleTo(&p));
}

// A right-eye value copied into its empty left-eye field is selected however the user enters that field,
// by a click or by Tab: what is typed replaces the copy ("12" typed over "12" is "12", never "1212"). A
// value the user typed there is not, and a click puts the cursor where it falls.
TEST_F(Measurementspage, ACopyInALeftEyeFieldIsReplacedByWhatIsTyped)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    w->PageControl->setTabVisible(w->PageControl->indexOf(w->Measurementstab), true);
    w->PageControl->setCurrentWidget(w->Measurementstab);
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
    p.MeasurementdevicecbClick();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    const std::pair<QLineEdit *, QLineEdit *> pairs[] = {
        {p.BVDed, p.LBVDed},   {p.IPDed, p.LIPDed},   {p.NPDed, p.LNPDed},  {p.Inseted, p.LInseted},
        {p.ERCDed, p.LERCDed}, {p.SGHTed, p.LSGHTed}, {p.OChted, p.LOChted}};
    enum class tentry { click, tab };
    const auto enter = [&](QLineEdit *right, QLineEdit *left, tentry entry) {
        if (entry == tentry::tab)
            QTest::keyClick(right, Qt::Key_Tab);
        else
            QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(left->width() - 4, left->height() / 2));
        QCoreApplication::processEvents();
    };
    for (const auto &[right, left] : pairs) {
        for (const tentry entry : {tentry::click, tentry::tab}) {
            SCOPED_TRACE(left->objectName().toStdString() + (entry == tentry::tab ? " by Tab" : " by a click"));
            p.ClearMeasurementpanel();
            scripteddialogs dialogs;
            right->setFocus();
            QCoreApplication::processEvents();
            ASSERT_TRUE(right->hasFocus());
            QTest::keyClicks(right, QStringLiteral("12"));
            ASSERT_TRUE(left->text().startsWith(QLatin1String("12"))) << left->text().toStdString();
            enter(right, left, entry);
            ASSERT_TRUE(left->hasFocus());
            QTest::keyClicks(left, QStringLiteral("34"));
            EXPECT_EQ(left->text(), QStringLiteral("34"));
            // Typed by the user, the value is the user's: a click that enters the field again puts the
            // cursor at its end.
            p.Pantoed->setFocus();
            QCoreApplication::processEvents();
            const QString typed = left->text();
            enter(right, left, tentry::click);
            ASSERT_TRUE(left->hasFocus());
            QTest::keyClicks(left, QStringLiteral("5"));
            EXPECT_EQ(left->text(), typed + QStringLiteral("5"));
            EXPECT_TRUE(dialogs.questions().isEmpty());
        }
    }
}

// "Upload Highlighted" pressed again while the script still answers the first press sends nothing
// more: each measurement goes once.
TEST_F(Measurementspage, APressWhileAnUploadRunsSendsNothingTwice)
{
    httptest::server server([](const httptest::request &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return httptest::response::text(200, "OK");
    });
    ASSERT_TRUE(server.listening());
    const QString device = root + QStringLiteral("visioffice/");
    ASSERT_TRUE(writebytes(device + QStringLiteral("export1.oma"), visioffice("S1")));
    writelab(QStringLiteral("scriptlab"),
             {"[Lab]", "Name=Script Lab", "[Data]", "Site=127.0.0.1:" + QString::number(server.port()),
              "PHP=1", "Hosttracefolder2=" + encrypttohex(QStringLiteral("private/folder/acme/trace_files")),
              "UserAccountnumber=777", "[777]", "Password=" + encrypttohex(QStringLiteral("pw")), "[Control]",
              "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(capture(device));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Script Lab")));
    bool pressed = false;
    QTimer::singleShot(150, w.get(), [this, &pressed] {
        pressed = true;
        w->Measurementspage->DoUploadmeasurementsbtnClick();
    });
    {
        // The script route shows no box when it went.
        scripteddialogs dialogs;
        w->Measurementspage->DoUploadmeasurementsbtnClick();
        EXPECT_TRUE(dialogs.questions().isEmpty());
    }
    ASSERT_TRUE(pressed);
    EXPECT_EQ(server.requests().size(), 1) << uploadlog().join(QLatin1Char('\n')).toStdString();
}

TEST_F(Measurementspage, ScriptRouteSendsWithTheMeasurementLabsAccountAndNoSizeCorrection)
{
    httptest::server server([](const httptest::request &) { return httptest::response::text(200, "OK"); });
    ASSERT_TRUE(server.listening());
    const QString device = root + QStringLiteral("visioffice/");
    ASSERT_TRUE(writebytes(device + QStringLiteral("export1.oma"), visioffice("S1")));
    // The trace laboratory copies into a folder; the measurement laboratory takes the script and
    // would ask for size corrections of traces.
    writelab(QStringLiteral("tracelab"),
             {"[Lab]", "Name=Trace Lab", "[Data]", "Site=LAN", "ApplyCorrection=1", "UserAccountnumber=1",
              "[Control]", "Shape=0"});
    writelab(QStringLiteral("scriptlab"),
             {"[Lab]", "Name=Script Lab", "[Data]", "Site=127.0.0.1:" + QString::number(server.port()),
              "PHP=1", "ApplyCorrection=1",
              "Hosttracefolder2=" + encrypttohex(QStringLiteral("private/folder/acme/trace_files")),
              "UserAccountnumber=777", "[777]", "Password=" + encrypttohex(QStringLiteral("pw")), "[Control]",
              "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    w->Labcb->setCurrentIndex(w->Labcb->findText(QStringLiteral("Trace Lab")));
    w->LabcbClick();
    ASSERT_TRUE(w->UseLan);
    ASSERT_NO_FATAL_FAILURE(capture(device));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Script Lab")));
    {
        // No question at all: a size-correction window would be one.
        scripteddialogs dialogs;
        w->Measurementspage->DoUploadmeasurementsbtnClick();
        EXPECT_TRUE(dialogs.questions().isEmpty());
    }

    const QList<httptest::request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1) << uploadlog().join(QLatin1Char('\n')).toStdString();
    QByteArray customer;
    QByteArray sent;
    for (const httptest::formpart &part : httptest::parseform(requests[0])) {
        if (part.name == "customer")
            customer = part.data;
        if (part.name == "file")
            sent = part.data;
    }
    EXPECT_EQ(customer, "acme\\measurements\\777");
    EXPECT_TRUE(sent.startsWith("REQ=FIL"));
    EXPECT_FALSE(sent.contains("_CORR"));
    // The trace laboratory's route is untouched.
    EXPECT_TRUE(w->UseLan);
    EXPECT_FALSE(readlines(local + QStringLiteral("Measurements/S1.oma"))
                     .filter(QStringLiteral("_Uploaded="))
                     .isEmpty());
}

// Measurements go through the senders of the trace upload, so the faults mended there stay mended:
// a transfer the FTP server cut short yet answered 226 is neither counted nor stamped and leaves no
// part of the file under its name; a copy into a laboratory folder that is missing (an unmounted
// share) makes nothing on the local disk and fails with its reason on screen.
TEST_F(Measurementspage, AnUploadCutShortOrIntoAMissingFolderFailsAndStampsNothing)
{
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"),
                                                        QStringLiteral("elradfmw"), QString(), -1, 3000)}};
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString share = root + QStringLiteral("share/unmounted/trace_files");
    writelab(QStringLiteral("ftplab"),
             {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + server.site(), "User=lab", "Apassword=secret-pw",
              "PHP=0", "Passive=1", "Measurements=1", "UserAccountnumber=55", "[Control]", "Shape=0"});
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(share),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    const QString file = local + QStringLiteral("Measurements/M1.oma");
    ASSERT_TRUE(writebytes(file, visioffice("M1") + "_PAD=" + QByteArray(10000, 'p') + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    auto stamped = [&file] { return !readlines(file).filter(QStringLiteral("_Uploaded=")).isEmpty(); };

    {
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab")));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload Failed"
        p.DoUploadmeasurementsbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed\nM1.oma: ")))
            << dialogs.questions()[0].message.toStdString();
        EXPECT_FALSE(stamped());
        EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("measurements/55/M1.oma"))));
        EXPECT_TRUE(uploadlog().filter(QStringLiteral("Uploaded:")).isEmpty());
    }
    {
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab")));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload Failed"
        p.DoUploadmeasurementsbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message,
                  QStringLiteral("Upload Failed\nM1.oma: Copy error:3 Copy file ") + root +
                      QStringLiteral("share/unmounted/measurements not found"));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("share")));
        EXPECT_FALSE(stamped());
        EXPECT_EQ(uploadlog().filter(QStringLiteral("Copy error:3 ")).size(), 1);
    }
}

// The buttons under the captured list stay where they are whatever shows: "Upload Highlighted" once a
// laboratory is chosen, "Delete Highlighted" once a row is highlighted (never where the other was), and
// the detail panel of the row under the pointer, which floats over the page near the pointer (never
// under it) and moves neither the list nor a button. A measurement typed by hand has its panel in the
// device list's room, over no row and no button. Checked at the window's opening size and at a smaller one.
TEST_F(Measurementspage, ButtonsAndTheListStayPutWhateverShowsOrIsHovered)
{
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Measurements=1",
              "Hosttracefolder=" + root + "lan", "UserAccountnumber=66", "[Control]", "Shape=0"});
    for (const char *name : {"P1", "P2", "P3", "P4", "P5", "P6"})
        ASSERT_TRUE(
            writebytes(local + QStringLiteral("Measurements/") + QLatin1String(name) + QStringLiteral(".oma"),
                       visioffice(name)));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    w->PageControl->setTabVisible(w->PageControl->indexOf(w->Measurementstab), true);
    w->PageControl->setCurrentWidget(w->Measurementstab);
    const QSize opening = w->size();

    auto place = [&](const QWidget *widget) {
        return QRect(widget->mapTo(w.get(), QPoint(0, 0)), widget->size());
    };
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    for (const QSize &size : {opening, QSize(800, 600).boundedTo(opening)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        p.Uploadmeasurementstocb->setCurrentIndex(-1);
        p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
        p.MeasurementdevicecbClick();
        p.MeasurementsCapturedlv->clearSelection();
        p.ShowCapturedMeasurements();
        settle();
        ASSERT_EQ(p.MeasurementsCapturedlv->topLevelItemCount(), 6);
        ASSERT_FALSE(p.DoUploadmeasurementsbtn->isVisible());
        const QRect list = place(p.MeasurementsCapturedlv);

        // "Upload to" chosen: the upload button shows.
        p.Uploadmeasurementstocb->setCurrentIndex(
            p.Uploadmeasurementstocb->findText(QStringLiteral("Lan Lab")));
        ASSERT_TRUE(p.UploadmeasurementstocbClick());
        settle();
        ASSERT_TRUE(p.DoUploadmeasurementsbtn->isVisible());
        const QRect upload = place(p.DoUploadmeasurementsbtn);
        EXPECT_EQ(place(p.MeasurementsCapturedlv), list);

        // A row highlighted: the delete button shows beside it, never where the upload button is.
        p.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
        settle();
        ASSERT_TRUE(p.DeleteMeasurementsbtn->isVisible());
        const QRect remove = place(p.DeleteMeasurementsbtn);
        EXPECT_EQ(place(p.DoUploadmeasurementsbtn), upload);
        EXPECT_FALSE(remove.intersects(upload));
        EXPECT_EQ(place(p.MeasurementsCapturedlv), list);

        // The pointer over a row: the panel floats over the page near it, never under it.
        QTreeWidgetItem *hovered = p.MeasurementsCapturedlv->topLevelItem(1);
        const QPoint at = p.MeasurementsCapturedlv->visualItemRect(hovered).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(p.MeasurementsCapturedlv->viewport(), &move);
        settle();
        ASSERT_TRUE(p.Measurementdetailspnl->isVisible());
        EXPECT_EQ(place(p.MeasurementsCapturedlv), list);
        EXPECT_EQ(place(p.DoUploadmeasurementsbtn), upload);
        EXPECT_EQ(place(p.DeleteMeasurementsbtn), remove);
        const QRect panel = place(p.Measurementdetailspnl);
        EXPECT_FALSE(panel.contains(p.MeasurementsCapturedlv->viewport()->mapTo(w.get(), at)));
        EXPECT_TRUE(place(&p).contains(panel));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(p.MeasurementsCapturedlv->viewport(), &leave);
        settle();
        EXPECT_FALSE(p.Measurementdetailspnl->isVisible());

        // Typed by hand: the panel in the device list's room covers no row and no button.
        p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
        p.MeasurementdevicecbClick();
        settle();
        ASSERT_TRUE(p.Measurementdetailspnl->isVisible());
        const QRect manual = place(p.Measurementdetailspnl);
        EXPECT_TRUE(place(&p).contains(manual));
        for (const QWidget *other : {static_cast<const QWidget *>(p.MeasurementsCapturedlv),
                                     static_cast<const QWidget *>(p.DoUploadmeasurementsbtn),
                                     static_cast<const QWidget *>(p.DeleteMeasurementsbtn)})
            EXPECT_FALSE(manual.intersects(place(other))) << other->objectName().toStdString();
        EXPECT_GT(p.MeasurementsCapturedlv->height(), 3 * p.MeasurementsCapturedlv->sizeHintForRow(0));
    }
}

// Choosing a device moves no control: the device box stays under the pointer that chose it, and the
// captured list, its filter and its buttons stay where they are; "Manual" takes the location away with
// its caption, and its panel opens where the device list was, over no other control.
TEST_F(Measurementspage, ChoosingADeviceMovesNoControlAndLeavesNoCaptionWithoutItsField)
{
    writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Measurements=1",
                                        "UserAccountnumber=66", "[Control]", "Shape=0"});
    ASSERT_TRUE(writebytes(local + QStringLiteral("Measurements/P1.oma"), visioffice("P1")));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    w->PageControl->setTabVisible(w->PageControl->indexOf(w->Measurementstab), true);
    w->PageControl->setCurrentWidget(w->Measurementstab);
    p.Uploadmeasurementstocb->setCurrentIndex(p.Uploadmeasurementstocb->findText(QStringLiteral("Lan Lab")));
    ASSERT_TRUE(p.UploadmeasurementstocbClick());
    p.ShowCapturedMeasurements();
    p.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
    const QSize opening = w->size();

    QList<QLabel *> captions;
    for (QLabel *label : p.findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("Location"))
            captions << label;
    }
    ASSERT_EQ(captions.size(), 1);
    auto place = [&](const QWidget *widget) {
        return QRect(widget->mapTo(&p, QPoint(0, 0)), widget->size());
    };
    const QList<QWidget *> kept{p.Measurementdevicecb,    p.Measurementfiltered,   p.Refreshmeasurementsbtn,
                                p.MeasurementsCapturedlv, p.DeleteMeasurementsbtn, p.DoUploadmeasurementsbtn};
    auto places = [&] {
        QList<QRect> rects;
        for (const QWidget *widget : kept)
            rects << place(widget);
        return rects;
    };
    auto choose = [&](const QString &device) {
        p.Measurementdevicecb->setCurrentText(device);
        p.MeasurementdevicecbClick();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    for (const QSize &size : {opening, QSize(1000, 600).boundedTo(opening)}) {
        SCOPED_TRACE(size.height());
        w->resize(size);
        choose(QStringLiteral("Visioffice"));
        const QList<QRect> before = places();
        ASSERT_TRUE(captions[0]->isVisible());
        for (const QString &device : {QStringLiteral("Manual"), QStringLiteral("VisuReal"),
                                      QStringLiteral("Manual"), QStringLiteral("Visioffice")}) {
            SCOPED_TRACE(device.toStdString());
            choose(device);
            const QList<QRect> after = places();
            for (int i = 0; i < kept.size(); ++i)
                EXPECT_EQ(after[i], before[i]) << kept[i]->objectName().toStdString();
            EXPECT_EQ(captions[0]->isVisible(), p.Measurementlocationed->isVisible());
            EXPECT_EQ(p.Measurementlocationed->isVisible(), device != QLatin1String("Manual"));
            EXPECT_EQ(p.Measurementdetailspnl->isVisible(), device == QLatin1String("Manual"));
            if (device != QLatin1String("Manual"))
                continue;
            const QRect panel = place(p.Measurementdetailspnl);
            EXPECT_TRUE(p.rect().contains(panel));
            for (const QWidget *other : kept)
                EXPECT_FALSE(panel.intersects(place(other))) << other->objectName().toStdString();
        }
    }
}

// What the Manual panel refuses is never saved or sent, and whatever went out is stamped once, however
// few its records: a typed measurement (8 records) and a captured one, over the copy and FTP routes,
// the two laboratories switched between runs; a typed value that is no number, and a file holding one,
// are refused on both.
TEST_F(Measurementspage, WhatWentOutIsStampedAndWhatThePanelRefusesIsNeverSavedOrSent)
{
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString lan = root + QStringLiteral("lan/trace_files");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("lan/measurements")));
    writelab(QStringLiteral("ftplab"),
             {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + server.site(), "User=lab", "Apassword=secret-pw",
              "PHP=0", "UserAccountnumber=55", "[Control]", "Shape=0"});
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lan),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
    p.MeasurementdevicecbClick();
    const QString folder = local + QStringLiteral("Measurements/");

    // Types a measurement and presses "OK" with the name given; the boxes shown.
    auto type = [&](const QString &name, const QString &npd) {
        p.ClearMeasurementpanel();
        p.BVDed->setText(QStringLiteral("12"));
        p.LBVDed->setText(QStringLiteral("12"));
        p.NPDed->setText(npd);
        p.LNPDed->setText(npd);
        scripteddialogs dialogs;
        dialogs.answer(mrok, name);
        p.MeasurementsavebtnClick();
        QStringList shown;
        for (const tdialogrequest &q : dialogs.questions())
            shown << q.message;
        // An unanswered name question is left over when the panel refused first.
        if (dialogs.pending() > 0)
            dialogs.clear();
        return shown;
    };
    // Sends the named measurements to the laboratory; the boxes shown.
    auto send = [&](const QString &lab, const QStringList &names) {
        p.Uploadmeasurementstocb->setCurrentIndex(p.Uploadmeasurementstocb->findText(lab));
        EXPECT_TRUE(p.UploadmeasurementstocbClick());
        p.ShowCapturedMeasurements();
        p.MeasurementsCapturedlv->clearSelection();
        for (int i = 0; i < p.MeasurementsCapturedlv->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = p.MeasurementsCapturedlv->topLevelItem(i);
            row->setSelected(names.contains(row->text(1)));
        }
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        dialogs.answer(mrok);
        p.DoUploadmeasurementsbtnClick();
        QStringList shown;
        for (const tdialogrequest &q : dialogs.questions())
            shown << q.message;
        dialogs.clear();
        return shown;
    };
    auto sentto = [&](const QString &lab, const QString &name) {
        return lab == QLatin1String("FTP Lab")
                   ? server.path(QStringLiteral("measurements/55/") + name + QStringLiteral(".oma"))
                   : root + QStringLiteral("lan/measurements/") + name + QStringLiteral(".oma");
    };
    auto stamps = [&](const QString &name) {
        return readlines(folder + name + QStringLiteral(".oma")).filter(QStringLiteral("_Uploaded=")).size();
    };

    const QStringList both{QStringLiteral("FTP Lab"), QStringLiteral("Lan Lab")};
    for (const QString &lab : both) {
        SCOPED_TRACE(lab.toStdString());
        const QString other = lab == both[0] ? both[1] : both[0];
        const QString typed = QStringLiteral("T") + lab.left(1);
        const QString bad = QStringLiteral("X") + lab.left(1);
        const QString badfile = QStringLiteral("F") + lab.left(1);

        // A typed measurement of numbers is saved (8 records), sent and stamped.
        EXPECT_EQ(type(typed, QStringLiteral("30.50")), QStringList{QStringLiteral("Filename")});
        ASSERT_EQ(readlines(folder + typed + QStringLiteral(".oma")).size(), 8);
        // A value that is no number: refused before anything is asked, nothing saved.
        const QStringList refused = type(bad, QStringLiteral("30.5x"));
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(testsupport::withoutfolders(refused[0]).contains(QLatin1String("NPD")))
            << refused[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + bad + QStringLiteral(".oma")));
        // A file holding one is listed with a note and never sent.
        ASSERT_TRUE(
            writebytes(folder + badfile + QStringLiteral(".oma"), "JOB=x.oma\r\nNPD=30.5x;30.5x\r\n"));

        send(other, {}); // the other laboratory chosen first
        const QStringList shown = send(lab, {typed, badfile});
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Not Uploaded ") + badfile +
                                          QStringLiteral("\nNot a number: NPD"),
                                      QStringLiteral("Upload completed")}));
        EXPECT_TRUE(QFileInfo::exists(sentto(lab, typed)));
        EXPECT_FALSE(QFileInfo::exists(sentto(lab, badfile)));
        EXPECT_EQ(stamps(typed), 1);
        EXPECT_EQ(stamps(badfile), 0);
        // Sent again: stamped once still (the date replaced).
        send(lab, {typed});
        EXPECT_EQ(stamps(typed), 1);
    }
}

// A typed value that is a number beyond its field's limits is said with them, never called no number:
// on leaving the field, on OK (nothing is saved), and in the note of a file that holds one (which is
// never sent).
TEST_F(Measurementspage, ANumberBeyondItsLimitsIsSaidWithThemNotCalledNoNumber)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
    p.MeasurementdevicecbClick();
    const QString folder = local + QStringLiteral("Measurements/");
    p.ClearMeasurementpanel();
    p.IPDed->setText(QStringLiteral("99999999999"));
    p.LIPDed->setText(QStringLiteral("32.00"));
    {
        scripteddialogs dialogs;
        p.CalcInset(p.IPDed);
        EXPECT_TRUE(dialogs.questions().isEmpty()) << "said while the user is still typing";
    }
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        p.MeasurementsavebtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(
            dialogs.questions()[0].message,
            QStringLiteral("Values must lie within their limits; nothing was saved. IPD: 99999999999 is "
                           "outside 0.00 to 200.00.\nIPD, NPD and Inset must lie within -200.00 to 200.00 "
                           "millimetres; the right eye's inset was not worked out."));
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    ASSERT_TRUE(writebytes(folder + QStringLiteral("B9.oma"), "JOB=B9.oma\r\nIPD=99999999999;32.00\r\n"));
    ASSERT_TRUE(writebytes(folder + QStringLiteral("B8.oma"), "JOB=B8.oma\r\nIPD=3x;32.00\r\n"));
    p.ShowCapturedMeasurements();
    QMap<QString, QString> notes;
    for (int i = 0; i < p.MeasurementsCapturedlv->topLevelItemCount(); ++i)
        notes[p.MeasurementsCapturedlv->topLevelItem(i)->text(1)] =
            p.MeasurementsCapturedlv->topLevelItem(i)->text(3);
    EXPECT_EQ(notes.value(QStringLiteral("B9")),
              QStringLiteral("IPD: 99999999999 is outside 0.00 to 200.00."));
    EXPECT_EQ(notes.value(QStringLiteral("B8")), QStringLiteral("Not a number: IPD"));
}

// Two device files of one client never leave one measurement in silence: the second asks before it
// replaces the first, and No keeps it. A device file without a client is refused and named, not
// written as a hidden ".oma". A delete that the folder refuses is said.
TEST_F(Measurementspage, CaptureAsksBeforeReplacingRefusesAnEmptyClientAndAFailedDeleteIsSaid)
{
    const QString device = root + QStringLiteral("visioffice/");
    QByteArray first = visioffice("SMITH");
    QByteArray second = visioffice("SMITH");
    second.replace("PANTO=8", "PANTO=11");
    ASSERT_TRUE(writebytes(device + QStringLiteral("a1.oma"), first));
    ASSERT_TRUE(writebytes(device + QStringLiteral("a2.oma"), second));
    ASSERT_TRUE(writebytes(device + QStringLiteral("a3.oma"), visioffice("")));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
    p.MeasurementdevicecbClick();
    p.Measurementlocationed->setText(device);
    p.MeasurementlocationedExit();
    ASSERT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 3);
    const QString folder = local + QStringLiteral("Measurements/");
    const QString smith = folder + QStringLiteral("SMITH.oma");
    for (const int answer : {mrno, mryes}) {
        SCOPED_TRACE(answer == mrno ? "No keeps the first" : "Yes takes the second");
        QFile::remove(smith);
        p.ShowDeviceMeasurements();
        for (int i = 0; i < p.DeviceMeasurementslv->topLevelItemCount(); ++i)
            p.DeviceMeasurementslv->topLevelItem(i)->setSelected(true);
        scripteddialogs dialogs;
        dialogs.answer(answer); // SMITH exists already
        dialogs.answer(mrok);   // the refused file
        EXPECT_EQ(p.CaptureHighlightedbtnClick(), answer == mryes ? 2 : 1);
        ASSERT_EQ(dialogs.questions().size(), 2);
        const QString asked = testsupport::withoutfolders(dialogs.questions()[0].message);
        EXPECT_TRUE(asked.contains(QLatin1String("SMITH"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QLatin1String("a2.oma"))) << asked.toStdString();
        EXPECT_EQ(dialogs.questions()[1].message,
                  QStringLiteral("Not captured:\na3.oma (The device file gives no client name.)"));
        EXPECT_TRUE(readlines(smith).contains(answer == mryes ? QStringLiteral("PANTO=11")
                                                              : QStringLiteral("PANTO=8")));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("SMITH.oma")});
    }

    // Delete in a write-protected folder: the measurement stays, and the box says so.
    testsupport::smalldisk disk(local + QStringLiteral("Measurements"), 128);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    ASSERT_TRUE(writebytes(smith, first));
    ASSERT_TRUE(disk.makereadonly());
    p.ShowCapturedMeasurements();
    ASSERT_EQ(p.MeasurementsCapturedlv->topLevelItemCount(), 1);
    p.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    p.DeleteMeasurementsbtnClick();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QLatin1String("Not deleted:\nSMITH (")))
        << dialogs.questions()[0].message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(smith));
}

// A measurement that went out but whose stamp cannot be written (a full disk, a write-protected
// measurements folder) is said with its reason, kept whole, and logged; the laboratory has it.
TEST_F(Measurementspage, ASentMeasurementWhoseStampCannotBeWrittenIsSaid)
{
    const QString lan = root + QStringLiteral("lan/trace_files");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("lan/measurements")));
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lan),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    const QString folder = local + QStringLiteral("Measurements/");
    for (const bool readonly : {true, false}) {
        SCOPED_TRACE(readonly ? "a write-protected folder" : "a full disk");
        testsupport::smalldisk disk(local + QStringLiteral("Measurements"), 64);
        ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
        ASSERT_TRUE(writebytes(folder + QStringLiteral("L1.oma"), visioffice("L1")));
        ASSERT_TRUE(readonly ? disk.makereadonly() : disk.fill());
        const auto before = testsupport::filesunder(folder);
        QFile::remove(root + QStringLiteral("lan/measurements/L1.oma"));
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab")));
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        dialogs.answer(mrok);
        p.DoUploadmeasurementsbtnClick();
        EXPECT_EQ(readbytes(root + QStringLiteral("lan/measurements/L1.oma")), visioffice("L1"));
        EXPECT_EQ(testsupport::filesunder(folder), before);
        QStringList said;
        for (const auto &q : dialogs.questions())
            said << q.message;
        ASSERT_FALSE(said.filter(QStringLiteral("Sent, but the upload stamp could not be written:\nL1.oma ("))
                         .isEmpty())
            << said.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(
            uploadlog().join(QLatin1Char('\n')).contains(QLatin1String("upload stamp could not be written")));
    }
}

namespace
{

// The bytes this process has read from files and sockets so far (the kernel's count), or -1.
qint64 bytesreadsofar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A file of size bytes that takes no room on the disk: head, then a hole.
bool sparsefile(const QString &path, const QByteArray &head, qint64 size)
{
    if (!writebytes(path, head))
        return false;
    QFile file(path);
    return file.resize(size);
}

// The dialog layer's stand-in that does something (a device writing its file anew) while the first
// question is open.
class whileasked : public scripteddialogs
{
public:
    explicit whileasked(std::function<void()> action) : m_action(std::move(action)) {}
    int execute(tdialogrequest &request) override
    {
        if (m_action) {
            m_action();
            m_action = {};
        }
        return scripteddialogs::execute(request);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// A capture names the measurement from the device file as it reads it then: a file the device wrote
// anew for another client after it was listed (before the click, or while "Replace it?" is open) is
// named with both clients and nothing is captured from it; one written anew for the same client is
// captured as it is now.
TEST_F(Measurementspage, ACaptureIsNamedFromTheDeviceFileAsItIsReadThen)
{
    const QString device = root + QStringLiteral("visioffice/");
    const QString folder = local + QStringLiteral("Measurements/");
    QByteArray brown = visioffice("BROWN");
    brown.replace("PANTO=8", "PANTO=4").replace("BVD=12;12", "BVD=15;15");
    QByteArray jonesagain = visioffice("JONES");
    jonesagain.replace("PANTO=8", "PANTO=6");
    const QByteArray earlier = visioffice("JONES").replace("PANTO=8", "PANTO=9");
    enum class twhen { beforeclick, whileasked };
    const struct {
        const char *name;
        twhen when;
        QByteArray rewritten;
        bool captured; // the new contents are captured as JONES
    } rows[] = {
        {"another client, before the click", twhen::beforeclick, brown, false},
        {"another client, while Replace it? is open", twhen::whileasked, brown, false},
        {"the same client, before the click", twhen::beforeclick, jonesagain, true},
        {"the same client, while Replace it? is open", twhen::whileasked, jonesagain, true},
    };
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
    p.MeasurementdevicecbClick();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(writebytes(device + QStringLiteral("v5.oma"), visioffice("JONES")));
        const bool asked = row.when == twhen::whileasked;
        if (asked) {
            ASSERT_TRUE(writebytes(folder + QStringLiteral("JONES.oma"), earlier));
        }
        p.Measurementlocationed->setText(device);
        ASSERT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 1);
        ASSERT_EQ(p.DeviceMeasurementslv->topLevelItem(0)->text(1), QStringLiteral("JONES"));
        p.DeviceMeasurementslv->topLevelItem(0)->setSelected(true);
        const auto rewrite = [&] {
            ASSERT_TRUE(writebytes(device + QStringLiteral("v5.oma"), row.rewritten));
        };
        if (!asked)
            rewrite();
        whileasked dialogs(asked ? std::function<void()>(rewrite) : std::function<void()>());
        if (asked)
            dialogs.answer(mryes); // "The measurement JONES exists already. Replace it with v5.oma?"
        if (!row.captured)
            dialogs.answer(mrok); // what was not captured
        EXPECT_EQ(p.CaptureHighlightedbtnClick(), row.captured ? 1 : 0);
        QStringList said;
        for (const auto &q : dialogs.questions())
            said << q.message;
        if (row.captured) {
            EXPECT_TRUE(
                readlines(folder + QStringLiteral("JONES.oma")).contains(QStringLiteral("Client=JONES")));
            EXPECT_TRUE(readlines(folder + QStringLiteral("JONES.oma")).contains(QStringLiteral("PANTO=6")));
            EXPECT_EQ(said.size(), asked ? 1 : 0) << said.join(QStringLiteral(" / ")).toStdString();
        } else {
            ASSERT_FALSE(said.isEmpty());
            EXPECT_EQ(said.constLast(),
                      QStringLiteral("Not captured:\nv5.oma (The device file now holds the measurement of "
                                     "BROWN, not of JONES as listed: nothing was captured from it.)"));
            // BROWN's records are under no name: JONES keeps what it held, and BROWN is not written.
            EXPECT_EQ(readbytes(folder + QStringLiteral("JONES.oma")), asked ? earlier : QByteArray());
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      asked ? QStringList{QStringLiteral("JONES.oma")} : QStringList());
            // The list shows the device file as it is now.
            ASSERT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 1);
            EXPECT_EQ(p.DeviceMeasurementslv->topLevelItem(0)->text(1), QStringLiteral("BROWN"));
        }
        p.Measurementlocationed->clear();
    }
}

// A file in the device's folder larger than a measurement can be is never read whole: listing skips it
// and names it, on the page too; a file that grew so after it was listed is not captured, and named.
TEST_F(Measurementspage, ADeviceFileLargerThanAMeasurementIsSkippedNamedAndNeverReadWhole)
{
    ASSERT_GE(bytesreadsofar(), 0) << "the kernel's count of bytes read cannot be read";
    const qint64 big = 64LL * 1024 * 1024;
    // Reading whole would read the whole file; a bounded read reads at most a measurement's bytes.
    const qint64 bound = 1024 * 1024;
    const QString device = root + QStringLiteral("device/");
    const QString folder = local + QStringLiteral("Measurements/");
    const struct {
        const char *device;
        const char *small, *large;
        QByteArray head;
    } kinds[] = {
        {"Visioffice", "v1.oma", "big.oma", visioffice("BIG")},
        {"VisuReal", "r1.edifact", "big.edifact", QByteArray(visureal)},
    };
    ASSERT_TRUE(writebytes(device + QStringLiteral("v1.oma"), visioffice("V1")));
    ASSERT_TRUE(writebytes(device + QStringLiteral("r1.edifact"), visureal));
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.device);
        const QString large = QString::fromLatin1(kind.large);
        ASSERT_TRUE(sparsefile(device + large, kind.head, big));
        QStringList skipped;
        const qint64 before = bytesreadsofar();
        const QList<tdevicemeasurement> rows =
            listdevicemeasurements(device, QString::fromLatin1(kind.device), &skipped);
        EXPECT_LT(bytesreadsofar() - before, bound);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].filename, QLatin1String(kind.small));
        EXPECT_EQ(skipped, QStringList{large + QStringLiteral(" (The file is too large for a measurement: ") +
                                       QString::number(big) + QStringLiteral(" bytes, at most 49999.)")});
    }
    // Grown after it was listed: not captured, named, and read no further than a measurement.
    const tdevicemeasurement grown{QStringLiteral("big.oma"), QStringLiteral("BIG"), QString()};
    QString why;
    const qint64 before = bytesreadsofar();
    EXPECT_EQ(capturemeasurement(device, grown, QStringLiteral("oma"), folder, false, &why),
              tcaptureresult::failed);
    EXPECT_LT(bytesreadsofar() - before, bound);
    EXPECT_EQ(why, QStringLiteral("The file is too large for a measurement: ") + QString::number(big) +
                       QStringLiteral(" bytes, at most 49999."));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("BIG.oma")));

    // On the page: the list holds the measurement, and the caption above it names the file left out.
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
    p.MeasurementdevicecbClick();
    const qint64 listed = bytesreadsofar();
    p.Measurementlocationed->setText(device);
    EXPECT_LT(bytesreadsofar() - listed, bound);
    ASSERT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 1);
    EXPECT_EQ(p.DeviceMeasurementslv->topLevelItem(0)->text(1), QStringLiteral("V1"));
    EXPECT_EQ(p.DeviceSkippedlbl->text(),
              QStringLiteral("Not listed: big.oma (The file is too large for a measurement: ") +
                  QString::number(big) + QStringLiteral(" bytes, at most 49999.)"));
    // A location that does not exist lists nothing, and the caption says why.
    p.Measurementlocationed->setText(root + QStringLiteral("none/"));
    EXPECT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 0);
    EXPECT_EQ(p.DeviceSkippedlbl->text(),
              QStringLiteral("Not listed: the Location ") + root + QStringLiteral("none/ is not a folder"));
}

// No laboratory copies into one of the program's own folders (the trace folder and what lies inside
// it, the archive, the measurement folder, the control-shape folder, another laboratory's own trace
// folder on this computer, the trace folder of the laboratories without one while another's is in
// use), by any sender: a job, a measurement or a control shape sent to a LAN laboratory whose Folder
// or Measurements is one of them is refused and named, and nothing in the program's folders changes.
// Lab set up refuses such a folder on Update, named, and writes nothing.
TEST_F(Measurementspage, NoSenderCopiesIntoTheProgramsOwnFolders)
{
    const QString archive = root + QStringLiteral("archived/");
    ASSERT_TRUE(QDir().mkpath(archive));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("J71.oma"), jobbytes("J71")));
    ASSERT_TRUE(QDir().mkpath(traces + QStringLiteral("archive")));
    const QString measurementfolder = local + QStringLiteral("Measurements/");
    ASSERT_TRUE(writebytes(measurementfolder + QStringLiteral("J71.oma"), visioffice("J71")));
    const QString safe = root + QStringLiteral("lan/");
    ASSERT_TRUE(QDir().mkpath(safe + QStringLiteral("measurements")));
    // Home Lab keeps its traces in a folder of its own, which holds a job.
    const QString owntraces = root + QStringLiteral("owntraces/");
    ASSERT_TRUE(writebytes(owntraces + QStringLiteral("J71.oma"), jobbytes("J71")));
    ASSERT_NO_FATAL_FAILURE(
        startprogram({QStringLiteral("SUPER")}, "[Folder]\r\nArchive=" + archive.toLocal8Bit() + "\r\n"));
    w->EstablishControlShapefolder();
    const QString control = w->ControlShapefolder;
    ASSERT_FALSE(control.isEmpty());
    ASSERT_TRUE(QDir().mkpath(control));
    ASSERT_TRUE(
        writebytes(makedailyshapename(control, controldateid(QDate::currentDate()), QStringLiteral("7")),
                   jobbytes("C1")));
    const QString deftraces = w->tracefolder;
    // The shared control-shape folder is in use; the local one is the program's all the same.
    const QString localcontrol = local + QStringLiteral("Control_Shapes/");
    ASSERT_NE(QDir(control).canonicalPath(), QDir(localcontrol).canonicalPath());
    ASSERT_TRUE(QDir(localcontrol).exists());
    // The same folders under a second path: a link, and a bind mount, which names no link (only the
    // folder's identity on the disk tells).
    ASSERT_TRUE(QFile::link(w->tracefolder, root + QStringLiteral("tracelink")));
    ASSERT_TRUE(QFile::link(archive, root + QStringLiteral("archivelink")));
    const testsupport::bindmount boundtraces(w->tracefolder, root + QStringLiteral("mounted/traces"));
    const testsupport::bindmount boundmeasurements(measurementfolder,
                                                   root + QStringLiteral("mounted/measurements"));
    const testsupport::bindmount boundcontrol(localcontrol, root + QStringLiteral("mounted/control"));
    for (const testsupport::bindmount *bound : {&boundtraces, &boundmeasurements, &boundcontrol})
        ASSERT_TRUE(bound->mounted()) << "cannot bind-mount a folder: " << bound->error().toStdString();
    const struct {
        const char *name;
        QString folder;
        const char *inuse = nullptr; // the laboratory chosen before Lab set up's Update
    } own[] = {
        {"the trace folder", w->tracefolder},
        {"a folder inside the trace folder",
         platform::folderWithSlash(w->tracefolder) + QStringLiteral("archive")},
        {"the archive", archive},
        {"the measurement folder", measurementfolder},
        {"the control-shape folder", control},
        {"the local control-shape folder while the shared one is in use", localcontrol},
        {"another laboratory's own trace folder", owntraces},
        {"the trace folder while another laboratory's own is in use", deftraces, "Home Lab"},
        {"the trace folder through a link", root + QStringLiteral("tracelink")},
        {"the archive through a link", root + QStringLiteral("archivelink/")},
        {"the trace folder under a bind mount", root + QStringLiteral("mounted/traces/")},
        {"a folder inside the trace folder under a bind mount",
         root + QStringLiteral("mounted/traces/archive")},
        {"the measurement folder under a bind mount", root + QStringLiteral("mounted/measurements")},
        {"the local control-shape folder under a bind mount", root + QStringLiteral("mounted/control/")},
    };
    const QStringList everyown{w->tracefolder, archive, measurementfolder, control, localcontrol, owntraces};
    const auto snapshot = [&] {
        QMap<QString, QByteArray> files;
        for (const QString &folder : everyown) {
            const QMap<QString, QByteArray> under = testsupport::filesunder(folder);
            for (auto it = under.begin(); it != under.end(); ++it)
                files.insert(folder + QLatin1Char('|') + it.key(), it.value());
        }
        return files;
    };
    const auto lanlab = [&](const QString &folder, const QString &measurementsat) {
        writelab(QStringLiteral("lanlab"),
                 {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(folder),
                  "HostMeasurementfolder2=" + encrypttohex(measurementsat), "UserAccountnumber=66", "PHP=1",
                  "Measurements=1", "[Control]", "Shape=1", "Days=7"});
    };
    lanlab(safe + QStringLiteral("traces"), safe + QStringLiteral("measurements"));
    writelab(QStringLiteral("homelab"),
             {"[Lab]", "Name=Home Lab", "[Data]", "Site=ftp.home.example", "PHP=0",
              "TraceFolder=" + owntraces, "UserAccountnumber=68", "[Control]", "Shape=0"});
    w->relistlabs(false);
    w->Labcb->setCurrentIndex(w->Labcb->findText(QStringLiteral("Lan Lab")));
    w->LabcbClick();
    ASSERT_EQ(w->tracefolder, deftraces);
    TMeasurementspage &p = *w->Measurementspage;
    enum class tsender { jobs, measurements, controlshapes, updatefolder, updatemeasurements };
    const struct {
        const char *name;
        tsender sender;
    } senders[] = {{"a job", tsender::jobs},
                   {"a measurement", tsender::measurements},
                   {"control shapes", tsender::controlshapes},
                   {"Update with Folder", tsender::updatefolder},
                   {"Update with Measurements", tsender::updatemeasurements}};
    for (const auto &target : own) {
        for (const auto &sender : senders) {
            SCOPED_TRACE(std::string(sender.name) + " into " + target.name);
            const auto before = snapshot();
            boxrecorder boxes;
            switch (sender.sender) {
            case tsender::jobs:
                lanlab(target.folder, safe + QStringLiteral("measurements"));
                ASSERT_NO_FATAL_FAILURE(
                    programfixture::choose(QStringLiteral("Lan Lab"), {QStringLiteral("J71.oma")}));
                w->UploadbtnClick();
                EXPECT_TRUE(boxes.said().contains(QLatin1String("J71.oma would be copied ")) &&
                            boxes.said().contains(QLatin1String(": not copied")))
                    << boxes.said().toStdString();
                break;
            case tsender::measurements:
                lanlab(safe + QStringLiteral("traces"), target.folder);
                p.Uploadmeasurementstocb->setCurrentIndex(
                    p.Uploadmeasurementstocb->findText(QStringLiteral("Lan Lab")));
                ASSERT_TRUE(p.UploadmeasurementstocbClick());
                p.ShowCapturedMeasurements();
                ASSERT_EQ(p.MeasurementsCapturedlv->topLevelItemCount(), 1);
                p.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
                p.DoUploadmeasurementsbtnClick();
                EXPECT_TRUE(boxes.said().contains(QLatin1String("J71.oma would be copied ")) &&
                            boxes.said().contains(QLatin1String(": not copied")))
                    << boxes.said().toStdString();
                break;
            case tsender::controlshapes:
                lanlab(target.folder, target.folder);
                w->Labcb->setCurrentIndex(w->Labcb->findText(QStringLiteral("Lan Lab")));
                w->LabcbClick();
                w->Uploadcontroldata(0);
                break;
            case tsender::updatefolder:
            case tsender::updatemeasurements: {
                const bool folder = sender.sender == tsender::updatefolder;
                if (target.inuse) {
                    w->Labcb->setCurrentIndex(w->Labcb->findText(QLatin1String(target.inuse)));
                    w->LabcbClick();
                    ASSERT_EQ(w->tracefolder, owntraces);
                }
                w->PageControl->setCurrentWidget(w->ftpsetuptab);
                TLabsetuppage &l = *w->Labsetuppage;
                l.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
                l.Labidlab->clear();
                l.Labnameed->setText(QStringLiteral("Own Lab"));
                l.FTPHosted->setText(QStringLiteral("LAN"));
                l.Tracefoldered->setText(folder ? target.folder : safe + QStringLiteral("traces"));
                l.Measurementsfoldered->setText(folder ? safe + QStringLiteral("measurements")
                                                       : target.folder);
                l.UpdateftpconfigbtnClick();
                EXPECT_FALSE(QFileInfo::exists(labs + QStringLiteral("Own_Labupload.ini")));
                EXPECT_TRUE(boxes.said().startsWith(folder ? QLatin1String("The Folder ")
                                                           : QLatin1String("The Measurements folder ")) &&
                            boxes.said().contains(QLatin1String(" is one of the program's own folders")))
                    << boxes.said().toStdString();
                QFile::remove(labs + QStringLiteral("Own_Labupload.ini"));
                break;
            }
            }
            EXPECT_EQ(testsupport::changedfiles(before, snapshot()), QStringList());
        }
    }
}

// After an upload every highlighted measurement stays highlighted, as on the Traces page: a retry
// after a failure sends them all.
TEST_F(Measurementspage, EveryHighlightedMeasurementStaysHighlightedAfterAnUpload)
{
    const QString lan = root + QStringLiteral("lan/trace_files");
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lan),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    const QString folder = local + QStringLiteral("Measurements/");
    for (const char *name : {"M1", "M2", "M3"})
        ASSERT_TRUE(writebytes(folder + QLatin1String(name) + QStringLiteral(".oma"), visioffice(name)));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab")));
    const auto rowof = [&p](const QString &reference) -> QTreeWidgetItem * {
        for (int i = 0; i < p.MeasurementsCapturedlv->topLevelItemCount(); ++i) {
            if (p.MeasurementsCapturedlv->topLevelItem(i)->text(1) == reference)
                return p.MeasurementsCapturedlv->topLevelItem(i);
        }
        return nullptr;
    };
    const auto highlighted = [&p] {
        QStringList references;
        for (const QTreeWidgetItem *row : p.MeasurementsCapturedlv->selectedItems())
            references << row->text(1);
        references.sort();
        return references;
    };
    // As a click does: the last row clicked is the current one.
    p.MeasurementsCapturedlv->clearSelection();
    ASSERT_TRUE(rowof(QStringLiteral("M1")) && rowof(QStringLiteral("M3")));
    rowof(QStringLiteral("M1"))->setSelected(true);
    p.MeasurementsCapturedlv->setCurrentItem(rowof(QStringLiteral("M3")), 0, QItemSelectionModel::Select);
    ASSERT_EQ(highlighted(), (QStringList{"M1", "M3"}));
    {
        // The laboratory's measurement folder is missing: nothing goes.
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload Failed"
        p.DoUploadmeasurementsbtnClick();
        EXPECT_EQ(highlighted(), (QStringList{"M1", "M3"}));
    }
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("lan/measurements")));
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload completed"
        p.DoUploadmeasurementsbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Upload completed"));
    }
    EXPECT_EQ(QDir(root + QStringLiteral("lan/measurements")).entryList(QDir::Files),
              (QStringList{"M1.oma", "M3.oma"}));
    EXPECT_EQ(highlighted(), (QStringList{"M1", "M3"}));
}

// A typed measurement that cannot be saved is said on screen with the reason, and its values stay.
TEST_F(Measurementspage, ATypedMeasurementThatCannotBeSavedIsSaidWithItsReason)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    testsupport::smalldisk disk(local + QStringLiteral("Measurements"), 64);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    ASSERT_TRUE(disk.makereadonly());
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
    p.MeasurementdevicecbClick();
    p.Pantoed->setText(QStringLiteral("8"));
    scripteddialogs dialogs;
    dialogs.answer(mrok, QStringLiteral("M9"));
    dialogs.answer(mrok);
    p.MeasurementsavebtnClick();
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.questions()[1].message, QStringLiteral("The measurement M9 could not be saved: ") +
                                                  platform::winErrorText(platform::ErrorWriteProtect));
    EXPECT_EQ(p.Pantoed->text(), QStringLiteral("8"));
}

// The Manual panel's name is the measurement's job name: one that cannot be a job's name (a path, a
// line break, a hidden name, a trailing dot, one too long for a job name) is refused and named, as
// Import refuses such a name, and nothing is written; the values stay for another name. Its JOB record
// never holds such a name.
TEST_F(Measurementspage, ATypedNameThatCannotBeAJobsNameIsRefusedAndNamed)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Manual"));
    p.MeasurementdevicecbClick();
    const QString slash = QStringLiteral("A job name cannot hold \"/\".");
    const QString longname(240, QLatin1Char('q'));
    const struct {
        QString typed;
        QString name; // as the message names it
        QString why;
    } rows[] = {
        {QStringLiteral("../EVIL.oma"), QStringLiteral("../EVIL.oma"), slash},
        {QStringLiteral("Smith/J 1"), QStringLiteral("Smith/J 1"), slash},
        {QStringLiteral("\"../x\""), QStringLiteral("../x"), slash},
        {QStringLiteral("a\\b"), QStringLiteral("a\\b"), QStringLiteral("A job name cannot hold \"\\\".")},
        {QStringLiteral("x\ny"), QStringLiteral("x\ny"),
         QStringLiteral("A job name cannot hold a line break.")},
        {QStringLiteral("x\ty"), QStringLiteral("x\ty"),
         QStringLiteral("A job name cannot hold a line break.")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden"),
         QStringLiteral("A job name cannot begin with \".\".")},
        {QStringLiteral("dot."), QStringLiteral("dot."), QStringLiteral("A job name cannot end with \".\".")},
        {longname, longname,
         QStringLiteral("The reference %1 is too long for a job name: no job is saved under it")
             .arg(longname)},
    };
    const QString folder = local + QStringLiteral("Measurements/");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.left(20).toStdString());
        p.Pantoed->setText(QStringLiteral("8"));
        scripteddialogs dialogs;
        dialogs.answer(mrok, row.typed);
        dialogs.answer(mrok);
        p.MeasurementsavebtnClick();
        EXPECT_EQ(dialogs.questions().size(), 2);
        EXPECT_EQ(dialogs.questions().value(1).message,
                  QStringLiteral("The measurement %1 could not be saved: %2").arg(row.name, row.why));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder + name);
        EXPECT_EQ(p.Pantoed->text(), QStringLiteral("8"));
    }
}

// The page's lists' column captions, the detail panel's captions and the reason a measurement was not
// deleted are shown in the program's language.
TEST_F(Measurementspage, TheListsThePanelAndTheDeleteReasonAreInTheProgramsLanguage)
{
    const QString langs = root + QStringLiteral("program/lang_files/");
    QByteArray file =
        "\xEF\xBB\xBF"
        "listview_DeviceMeasurementslv=xx File|xx Reference|xx Date\r\n"
        "listview_MeasurementsCapturedlv=xx Filename|xx Reference|xx Date/Time|xx Note|xx Uploaded\r\n"
        "message_Access_denied=xx denied\r\n"
        "message_The_medium_is_write-protected=xx protected\r\n";
    const struct {
        const char *edit, *caption;
    } captions[] = {{"Pantoed", "Pantoscopic Ang."},
                    {"ZTilted", "Wrap Angle"},
                    {"Initialsed", "Initials"},
                    {"HEed", "HE"},
                    {"STed", "ST"},
                    {"CAPEed", "CAPE"},
                    {"BVDed", "BVD"},
                    {"IPDed", "IPD"},
                    {"NPDed", "NPD"},
                    {"Inseted", "Inset"},
                    {"ERCDed", "ERCD"},
                    {"SGHTed", "Seg Ht"},
                    {"OChted", "OC Ht"}};
    for (const auto &c : captions)
        file += "label_" + QByteArray(c.edit) + "=xx " + c.caption + "\r\n";
    ASSERT_TRUE(writebytes(langs + QStringLiteral("xx_orbilex.lang"), file));
    const QString folder = local + QStringLiteral("Measurements/");
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("SUPER"), QStringLiteral("LANG=xx")}));
    TMeasurementspage &p = *w->Measurementspage;
    const auto headers = [](const QTreeWidget *view) {
        QStringList texts;
        for (int i = 0; i < view->columnCount(); ++i)
            texts << view->headerItem()->text(i);
        return texts;
    };
    EXPECT_EQ(headers(p.DeviceMeasurementslv), (QStringList{"xx File", "xx Reference", "xx Date"}));
    EXPECT_EQ(headers(p.MeasurementsCapturedlv),
              (QStringList{"xx Filename", "xx Reference", "xx Date/Time", "xx Note", "xx Uploaded"}));
    for (const auto &c : captions) {
        SCOPED_TRACE(c.edit);
        const auto *edit = p.Measurementdetailspnl->findChild<QLineEdit *>(QLatin1String(c.edit));
        ASSERT_TRUE(edit);
        QString shown;
        for (const QLabel *label : p.Measurementdetailspnl->findChildren<QLabel *>()) {
            if (label->buddy() == edit)
                shown = label->text();
        }
        EXPECT_EQ(shown, QStringLiteral("xx ") + QLatin1String(c.caption));
    }

    // A delete the folder refuses gives its reason in the program's language.
    testsupport::smalldisk disk(local + QStringLiteral("Measurements"), 64);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    ASSERT_TRUE(writebytes(folder + QStringLiteral("D1.oma"), visioffice("D1")));
    ASSERT_TRUE(disk.makereadonly());
    p.ShowCapturedMeasurements();
    ASSERT_EQ(p.MeasurementsCapturedlv->topLevelItemCount(), 1);
    p.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    p.DeleteMeasurementsbtnClick();
    ASSERT_EQ(dialogs.questions().size(), 1);
    const QString said = dialogs.questions()[0].message;
    EXPECT_TRUE(said.endsWith(QStringLiteral("D1 (xx protected)"))) << said.toStdString();
}

// A delete that a read-only medium refuses gives one reason on every page that deletes: the Traces
// page's "Delete" and the Measurements page's "Delete Highlighted" both say the medium is write-protected,
// and the file stays.
TEST_F(Measurementspage, ADeleteAReadOnlyMediumRefusesIsSaidAlikeOnEveryPage)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    const struct {
        const char *name;
        bool tracespage;
    } rows[] = {{"Traces page", true}, {"Measurements page", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = row.tracespage ? traces : local + QStringLiteral("Measurements/");
        testsupport::smalldisk disk(folder.chopped(1), 64);
        ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
        const QString file = folder + QStringLiteral("D1.oma");
        ASSERT_TRUE(writebytes(file, visioffice("D1")));
        ASSERT_TRUE(disk.makereadonly());
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        if (row.tracespage) {
            w->RefreshbtnClick();
            QTreeWidgetItem *job = w->findtracerow(QStringLiteral("D1.oma"));
            ASSERT_TRUE(job);
            w->ListView1->clearSelection();
            job->setSelected(true);
            w->DeletebtnClick();
        } else {
            p.ShowCapturedMeasurements();
            ASSERT_EQ(p.MeasurementsCapturedlv->topLevelItemCount(), 1);
            p.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
            p.DeleteMeasurementsbtnClick();
        }
        ASSERT_EQ(dialogs.questions().size(), 1);
        const QString said = dialogs.questions()[0].message;
        EXPECT_TRUE(said.contains(QStringLiteral("The medium is write-protected"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Access denied"))) << said.toStdString();
        EXPECT_TRUE(QFileInfo::exists(file));
    }
}

// A measurement keeps the name it was given in any script: the list shows it and finds it, and a
// typed measurement's JOB record holds it with ".oma", in the job file's code page (Windows-1252), or
// as its file name where that code page has no byte for a letter of it.
TEST(Measurements, AMeasurementNamedInAnyScriptKeepsItsNameInTheListAndItsJobRecord)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 20, 30));
    tmeasurementfields f;
    f.panto = QStringLiteral("8");
    const struct {
        const char *name; // as typed, UTF-8
        const char *file;
        QByteArray job; // the JOB record's bytes
    } typed[] = {
        {"Zo\u00eb", "Zo%EB.oma", "JOB=Zo\xEB.oma"},
        {"\u20acuro", "%u20ACuro.oma", "JOB=\x80uro.oma"},
        {"\u03a9mega", "%u03A9mega.oma", "JOB=%u03A9mega.oma"},
        {"\u5149\u5b66 2", "%u5149%u5B66%202.oma", "JOB=%u5149%u5B66%202.oma"},
    };
    for (const auto &t : typed) {
        const QString name = QString::fromUtf8(t.name);
        SCOPED_TRACE(t.file);
        QString filename;
        ASSERT_EQ(savemanualmeasurement(folder, name, f, now, filename), tmeasurementsave::saved);
        EXPECT_EQ(filename, QLatin1String(t.file));
        EXPECT_EQ(readbytes(folder + filename).split('\r').value(0), t.job);
        EXPECT_EQ(measurementname(filename), name);
        // Found by the name's first letter, and by its whole.
        for (const QString &filter : {name.left(1), name}) {
            QStringList found;
            for (const tcapturedmeasurement &row : listcapturedmeasurements(folder, filter))
                found << row.reference;
            EXPECT_TRUE(found.contains(name)) << filter.toStdString();
        }
    }
}

namespace
{

// Answers every box as the user would go on (Yes where it may, else OK) and notes it.
class goingon : public dialogprovider
{
public:
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        if (whileshown) {
            const auto action = std::exchange(whileshown, {});
            action();
        }
        if (request.mode == tdialogmode::input)
            request.value = answer;
        return request.buttons.contains(tmsgdlgbtn::yes) ? mryes : mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }
    QStringList messages;
    std::function<void()> whileshown; // done once, while the next box is open
    QString answer;                   // typed into a question that asks for a text

private:
    dialogprovideroverride m_install{this};
};

} // namespace

// An upload keeps the window alive while it sends, so the user may click on: "Upload Highlighted"
// again sends nothing a second time, and a measurement captured anew while it went is not stamped as
// sent (the laboratory may have the one chosen): the run names it and says "Upload Failed". On every
// route that sends while the window lives, and the same for a measurement captured anew while the
// question for the laboratory's missing account is open.
TEST_F(Measurementspage, WhatTheUserDoesWhileAnUploadSendsNeitherSendsTwiceNorStampsAnother)
{
    testsupport::FtpServer ftp{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(ftp.started()) << ftp.error().toStdString();
    httptest::server script([](const httptest::request &) { return httptest::response::text(200, "OK"); });
    ASSERT_TRUE(script.listening());
    writelab(QStringLiteral("ftplab"),
             {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + ftp.site(), "User=lab", "Apassword=secret-pw",
              "PHP=0", "UserAccountnumber=55", "[Control]", "Shape=0"});
    writelab(QStringLiteral("scriptlab"),
             {"[Lab]", "Name=Script Lab", "[Data]", "Site=127.0.0.1:" + QString::number(script.port()),
              "PHP=1", "UserAccountnumber=777", "[Control]", "Shape=0"});
    writelab(QStringLiteral("asklab"),
             {"[Lab]", "Name=Asking Lab", "[Data]", "Site=127.0.0.1:" + QString::number(script.port()),
              "PHP=1", "[Control]", "Shape=0"});
    const QString device = root + QStringLiteral("visioffice/");
    const QString folder = local + QStringLiteral("Measurements/");
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
    p.MeasurementdevicecbClick();

    // How often each measurement reached the laboratory.
    const auto received = [&](const QString &lab) {
        QMap<QString, int> count;
        if (lab != QLatin1String("FTP Lab")) {
            for (const httptest::request &r : script.requests()) {
                for (const httptest::formpart &part : httptest::parseform(r)) {
                    if (part.name == "file")
                        ++count[QString::fromUtf8(part.filename)];
                }
            }
        } else {
            for (const QString &line : uploadlog())
                if (line.contains(QLatin1String("Uploaded:")))
                    ++count[QFileInfo(line).fileName()];
        }
        return count;
    };
    enum class tmeanwhile { clickagain, captureanew, captureanewatquestion };
    const struct {
        const char *lab;
        tmeanwhile meanwhile;
    } rows[] = {
        {"Script Lab", tmeanwhile::clickagain},
        {"FTP Lab", tmeanwhile::clickagain},
        {"Script Lab", tmeanwhile::captureanew},
        {"FTP Lab", tmeanwhile::captureanew},
        {"Asking Lab", tmeanwhile::captureanewatquestion},
    };
    for (const auto &row : rows) {
        const QString lab = QString::fromLatin1(row.lab);
        const bool anew = row.meanwhile != tmeanwhile::clickagain;
        const bool atquestion = row.meanwhile == tmeanwhile::captureanewatquestion;
        SCOPED_TRACE(lab.toStdString() + (atquestion ? " captured anew at the account question"
                                          : anew     ? " captured anew"
                                                     : " clicked again"));
        if (atquestion)
            writelab(QStringLiteral("asklab"),
                     {"[Lab]", "Name=Asking Lab", "[Data]",
                      "Site=127.0.0.1:" + QString::number(script.port()), "PHP=1", "[Control]", "Shape=0"});
        QDir(folder).removeRecursively();
        QFile::remove(local + QStringLiteral("logs/Quarendeltracerftp.log"));
        QDir(ftp.root()).removeRecursively();
        QDir().mkpath(ftp.root());
        script.clearrequests();
        ASSERT_TRUE(writebytes(device + QStringLiteral("v1.oma"), visioffice("M1")));
        ASSERT_TRUE(writebytes(folder + QStringLiteral("M2.oma"), visioffice("M2")));
        p.Measurementlocationed->setText(device);
        ASSERT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 1);
        p.DeviceMeasurementslv->topLevelItem(0)->setSelected(true);
        ASSERT_EQ(p.CaptureHighlightedbtnClick(), 1);
        const QByteArray chosen = readbytes(folder + QStringLiteral("M1.oma"));
        if (atquestion) {
            // Picked without a word: the account is asked when the upload starts.
            p.Uploadmeasurementstocb->setCurrentIndex(p.Uploadmeasurementstocb->findText(lab));
            p.ShowCapturedMeasurements();
        } else {
            ASSERT_NO_FATAL_FAILURE(choose(lab));
        }
        p.MeasurementsCapturedlv->selectAll();
        ASSERT_EQ(p.MeasurementsCapturedlv->selectedItems().size(), 2);

        goingon boxes;
        // The device measures M1 again, and the user captures it over the one going out.
        const QByteArray again = visioffice("M1").replace("PANTO=8", "PANTO=6");
        bool done = false;
        const auto captureagain = [&] {
            ASSERT_TRUE(writebytes(device + QStringLiteral("v1.oma"), again));
            p.ShowDeviceMeasurements();
            ASSERT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 1);
            p.DeviceMeasurementslv->topLevelItem(0)->setSelected(true);
            EXPECT_EQ(p.CaptureHighlightedbtnClick(), 1); // "Replace it?" Yes
        };
        if (atquestion) {
            done = true;
            boxes.answer = QStringLiteral("777");
            boxes.whileshown = captureagain;
        }
        settransferpump([&] {
            if (std::exchange(done, true))
                return;
            if (!anew) {
                p.DoUploadmeasurementsbtn->click();
                return;
            }
            captureagain();
        });
        p.DoUploadmeasurementsbtnClick();
        settransferpump({});
        ASSERT_TRUE(done);
        if (atquestion) {
            ASSERT_TRUE(boxes.messages.value(0).startsWith(QLatin1String("Your Account number at")))
                << boxes.messages.join(QStringLiteral(" / ")).toStdString();
        }
        const QMap<QString, int> got = received(lab);
        EXPECT_EQ(got.value(QStringLiteral("M1.oma")), 1)
            << boxes.messages.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(got.value(QStringLiteral("M2.oma")), 1);
        EXPECT_FALSE(
            readlines(folder + QStringLiteral("M2.oma")).filter(QStringLiteral("_Uploaded=")).isEmpty());
        const QStringList m1 = readlines(folder + QStringLiteral("M1.oma"));
        if (anew) {
            EXPECT_TRUE(m1.contains(QStringLiteral("PANTO=6")));
            EXPECT_TRUE(m1.filter(QStringLiteral("_Uploaded=")).isEmpty());
            ASSERT_FALSE(boxes.messages.isEmpty());
            EXPECT_TRUE(boxes.messages.constLast().startsWith(QLatin1String("Upload Failed")))
                << boxes.messages.join(QStringLiteral(" / ")).toStdString();
            EXPECT_TRUE(boxes.messages.constLast().contains(
                QLatin1String("M1.oma changed on disk after it was chosen")))
                << boxes.messages.constLast().toStdString();
        } else {
            EXPECT_EQ(readbytes(folder + QStringLiteral("M1.oma")).left(chosen.size()), chosen);
            EXPECT_FALSE(m1.filter(QStringLiteral("_Uploaded=")).isEmpty());
            // One run, and what it says: nothing of a second one.
            EXPECT_EQ(boxes.messages, lab == QLatin1String("FTP Lab")
                                          ? QStringList{QStringLiteral("Upload completed")}
                                          : QStringList());
        }
    }
}

// Highlighted measurements that cannot go are named together in one box, and the rows are read
// before it: a list shown anew while the box is open changes nothing of the run.
TEST_F(Measurementspage, MeasurementsThatCannotGoAreNamedInOneBoxAndTheRestGo)
{
    const QString lan = root + QStringLiteral("lan/trace_files");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("lan/measurements")));
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lan),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    const QString folder = local + QStringLiteral("Measurements/");
    for (const char *name : {"B1", "B2", "B3"})
        ASSERT_TRUE(
            writebytes(folder + QLatin1String(name) + QStringLiteral(".oma"), "REQ=FIL\r\nIPD=abc;31\r\n"));
    ASSERT_TRUE(writebytes(folder + QStringLiteral("G1.oma"), visioffice("G1")));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab")));
    p.MeasurementsCapturedlv->selectAll();
    ASSERT_EQ(p.MeasurementsCapturedlv->selectedItems().size(), 4);
    goingon boxes;
    boxes.whileshown = [&p] { p.ShowCapturedMeasurements(); };
    p.DoUploadmeasurementsbtnClick();
    ASSERT_EQ(boxes.messages.size(), 2) << boxes.messages.join(QStringLiteral(" / ")).toStdString();
    QStringList refused = boxes.messages[0].split(QStringLiteral("\n\n"));
    refused.sort();
    EXPECT_EQ(refused,
              (QStringList{"Not Uploaded B1\nNot a number: IPD", "Not Uploaded B2\nNot a number: IPD",
                           "Not Uploaded B3\nNot a number: IPD"}));
    EXPECT_EQ(boxes.messages[1], QStringLiteral("Upload completed"));
    EXPECT_EQ(QDir(root + QStringLiteral("lan/measurements")).entryList(QDir::Files), QStringList{"G1.oma"});
}

// A file in the measurement folder larger than a measurement can be (gigabytes put there) is never read
// whole, by any reader of measurement files: the list notes it, the detail panel shows nothing of it,
// an upload names it and sends nothing of it, and a stamp leaves it as it is.
TEST_F(Measurementspage, AMeasurementFileLargerThanAMeasurementIsNeverReadWholeNorSent)
{
    ASSERT_GE(bytesreadsofar(), 0) << "the kernel's count of bytes read cannot be read";
    const qint64 big = 64LL * 1024 * 1024;
    const qint64 bound = 1024 * 1024;
    const QString folder = local + QStringLiteral("Measurements/");
    const QString lan = root + QStringLiteral("lan/trace_files");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("lan/measurements")));
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lan),
              "UserAccountnumber=66", "[Control]", "Shape=0"});
    ASSERT_TRUE(sparsefile(folder + QStringLiteral("BIG.oma"), visioffice("BIG"), big));
    const QString toolarge = QStringLiteral("The file is too large for a measurement: ") +
                             QString::number(big) + QStringLiteral(" bytes, at most 49999.");
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
    p.MeasurementdevicecbClick();
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab")));
    // As the user chose it (the upload notes what it holds before it sends).
    tjobstamp chosen;
    chosen.take(folder + QStringLiteral("BIG.oma"));
    const struct {
        const char *reader;
        std::function<void()> read;
    } readers[] = {
        {"the list", [&] { p.ShowCapturedMeasurements(); }},
        {"the list's rows",
         [&] {
             const QList<tcapturedmeasurement> rows = listcapturedmeasurements(folder, QString());
             ASSERT_EQ(rows.size(), 1);
             EXPECT_EQ(rows[0].note, toolarge);
         }},
        {"the detail panel", [&] { p.ShowMeasurementdetail(QStringLiteral("BIG.oma"), 10, false); }},
        {"the upload",
         [&] {
             p.ShowCapturedMeasurements();
             p.MeasurementsCapturedlv->selectAll();
             ASSERT_EQ(p.MeasurementsCapturedlv->selectedItems().size(), 1);
             goingon boxes;
             p.DoUploadmeasurementsbtnClick();
             EXPECT_EQ(boxes.messages, (QStringList{QStringLiteral("Not Uploaded BIG\n") + toolarge,
                                                    QStringLiteral("No measurements are selected")}));
             EXPECT_TRUE(QDir(root + QStringLiteral("lan/measurements")).isEmpty());
         }},
        {"the stamp",
         [&] {
             EXPECT_EQ(
                 stampmeasurement(folder + QStringLiteral("BIG.oma"), chosen, QDateTime::currentDateTime()),
                 tmeasurementstamp::failed);
         }},
    };
    for (const auto &reader : readers) {
        SCOPED_TRACE(reader.reader);
        const qint64 before = bytesreadsofar();
        reader.read();
        EXPECT_LT(bytesreadsofar() - before, bound);
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("BIG.oma")).size(), big);
    }
}

// A device's location is kept in the program's ini for the next start; one the file's code page
// cannot hold (CJK letters in a folder's name) cannot be kept: it is said, naming it, and the edit shows
// again the location kept, rather than listing one the next start does not list.
TEST_F(Measurementspage, ALocationTheSettingsFileCannotHoldIsSaidNotKeptInSilence)
{
    const QString kept = root + QStringLiteral("visioffice");
    const QString wide = root + QString::fromUtf8("\u5149");
    ASSERT_TRUE(QDir().mkpath(kept) && QDir().mkpath(wide));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(QStringLiteral("Visioffice"));
    p.MeasurementdevicecbClick();
    const QString ini = local + tracerininame;
    const auto leave = [&p](const QString &location) {
        p.Measurementlocationed->setText(location);
        emit p.Measurementlocationed->editingFinished();
    };
    {
        goingon boxes;
        leave(kept);
        EXPECT_EQ(boxes.messages, QStringList());
    }
    const QByteArray before = readbytes(ini);
    ASSERT_TRUE(before.contains("Visioffice=" + kept.toLatin1()));
    goingon boxes;
    const QString logged = w->Logmemo->toPlainText();
    leave(wide);
    // The edit shows again the location the file holds, which is the one listed; the status line and
    // the log say the one not kept, without a box.
    EXPECT_EQ(p.Measurementlocationed->text(), kept);
    const QString said = w->Logmemo->toPlainText().mid(logged.size());
    EXPECT_TRUE(said.contains(QStringLiteral("Settings not saved: "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("\"") + wide + QStringLiteral("\""))) << said.toStdString();
    EXPECT_EQ(boxes.messages, QStringList());
    EXPECT_EQ(readbytes(ini), before);
}

// A copy laboratory's measurement folder that is its trace folder under another path (a link to it, a
// link to the folder above it, a bind mount of it) is its trace folder: the Measurements page's upload
// copies nothing among the laboratory's jobs (a job there of the measurement's name stays as it is) and
// says that the laboratory has no measurement folder of its own, and Lab set up's "Update" refuses it as
// the trace folder and writes nothing. A folder of its own beside the trace folder still takes them.
TEST_F(Measurementspage, AMeasurementFolderThatIsTheTraceFolderByAnotherPathTakesNoMeasurement)
{
    const QString jobs = root + QStringLiteral("lab/jobs");
    ASSERT_TRUE(QDir().mkpath(jobs));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("lab/own")));
    ASSERT_TRUE(QFile::link(jobs, root + QStringLiteral("jobslink")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("lab"), root + QStringLiteral("lablink")));
    const testsupport::bindmount bound(jobs, root + QStringLiteral("mounted/jobs"));
    ASSERT_TRUE(bound.mounted()) << "cannot bind-mount a folder: " << bound.error().toStdString();
    const QByteArray job = jobbytes("M1");
    ASSERT_TRUE(writebytes(jobs + QStringLiteral("/M1.oma"), job));
    const QString measurement = local + QStringLiteral("Measurements/M1.oma");
    ASSERT_TRUE(writebytes(measurement, visioffice("M1")));
    // The laboratory copies by its site "LAN", or by "Local" beside a server's site.
    QStringList route{"Site=LAN"};
    const auto lanlab = [&](const QString &measurements) {
        writelab(QStringLiteral("lanlab"),
                 QStringList{"[Lab]", "Name=Lan Lab", "[Data]", "Measurements=1",
                             "Hosttracefolder2=" + encrypttohex(jobs + QStringLiteral("/")),
                             "HostMeasurementfolder2=" + encrypttohex(measurements), "UserAccountnumber=66"} +
                     route + QStringList{"[Control]", "Shape=0"});
    };
    lanlab(root + QStringLiteral("lab/own"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    const struct {
        const char *name;
        QString folder;
        bool istracefolder;
    } spellings[] = {
        {"a link to the trace folder", root + QStringLiteral("jobslink"), true},
        {"a link to the folder above it", root + QStringLiteral("lablink/jobs/"), true},
        {"a bind mount of it", root + QStringLiteral("mounted/jobs"), true},
        {"a folder of its own beside it", root + QStringLiteral("lab/own"), false},
    };
    enum class tcaller { upload, labsetup };
    for (const QStringList &site :
         {QStringList{"Site=LAN"}, QStringList{"Site=ftp.lan.example", "UseLocalLAN=1", "PHP=0"}})
        for (const auto &spelling : spellings) {
            for (const tcaller caller : {tcaller::upload, tcaller::labsetup}) {
                SCOPED_TRACE(
                    std::string(spelling.name) +
                    (caller == tcaller::upload ? ", the Measurements page's upload" : ", Lab set up") + ", " +
                    site.join(QLatin1Char(' ')).toStdString());
                route = site;
                lanlab(caller == tcaller::upload ? spelling.folder : root + QStringLiteral("lab/own"));
                QFile::remove(root + QStringLiteral("lab/own/M1.oma"));
                ASSERT_TRUE(writebytes(jobs + QStringLiteral("/M1.oma"), job));
                ASSERT_TRUE(writebytes(measurement, visioffice("M1")));
                const QByteArray ini = readbytes(labs + QStringLiteral("lanlabupload.ini"));
                boxrecorder boxes;
                if (caller == tcaller::upload) {
                    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab")));
                    p.DoUploadmeasurementsbtnClick();
                    if (spelling.istracefolder) {
                        EXPECT_EQ(boxes.said(),
                                  QStringLiteral("Lan Lab has no measurement folder of its own: nothing "
                                                 "was uploaded. Please give it one on Lab set up "
                                                 "(Measurements)."));
                        EXPECT_TRUE(readlines(measurement).filter(QStringLiteral("_Uploaded=")).isEmpty());
                    } else {
                        EXPECT_EQ(boxes.said(), QStringLiteral("Upload completed"));
                        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("lab/own/M1.oma")));
                    }
                } else {
                    w->PageControl->setCurrentWidget(w->ftpsetuptab);
                    TLabsetuppage &l = *w->Labsetuppage;
                    l.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
                    w->labstv->setCurrentItem(
                        w->labstv->findItems(QStringLiteral("lanlab"), Qt::MatchExactly).value(0));
                    l.labstvClick();
                    ASSERT_EQ(l.Labnameed->text(), QStringLiteral("Lan Lab"));
                    l.Measurementsfoldered->setText(spelling.folder);
                    l.MeasurementChk->setChecked(true);
                    l.UpdateftpconfigbtnClick();
                    if (spelling.istracefolder) {
                        EXPECT_EQ(
                            boxes.said(),
                            QStringLiteral("The measurement folder is the trace folder: measurements would "
                                           "replace the laboratory's jobs. Please give Measurements a folder "
                                           "of its own."));
                        EXPECT_EQ(readbytes(labs + QStringLiteral("lanlabupload.ini")), ini);
                    } else {
                        EXPECT_FALSE(boxes.said().contains(QLatin1String("trace folder")))
                            << boxes.said().toStdString();
                    }
                }
                EXPECT_EQ(readbytes(jobs + QStringLiteral("/M1.oma")), job);
                EXPECT_EQ(QDir(jobs).entryList(QDir::Files), QStringList{QStringLiteral("M1.oma")});
            }
        }
}

// Two copy laboratories: one's measurement folder that is the other's job folder (as written, or through
// a link) takes no measurement, whichever laboratory's file is read first: the upload says so, naming
// that laboratory, and that laboratory's job of the measurement's name stays as it is; the other
// laboratory's own measurement folder still takes them.
TEST_F(Measurementspage, AMeasurementFolderThatIsAnotherLaboratorysJobFolderTakesNoMeasurement)
{
    const QString jobs = root + QStringLiteral("laba/jobs");
    const QString bjobs = root + QStringLiteral("labb/jobs");
    ASSERT_TRUE(QDir().mkpath(jobs));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("laba/measurements")));
    ASSERT_TRUE(QDir().mkpath(bjobs));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("labb/measurements")));
    ASSERT_TRUE(QFile::link(jobs, root + QStringLiteral("jobslink")));
    const QByteArray job = jobbytes("M1");
    const QString measurement = local + QStringLiteral("Measurements/M1.oma");
    // laba's file is read before labb's.
    const auto laba = [&](const QString &measurements) {
        writelab(QStringLiteral("laba"), {"[Lab]", "Name=Lab A", "[Data]", "Site=LAN", "Measurements=1",
                                          "Hosttracefolder2=" + encrypttohex(jobs),
                                          "HostMeasurementfolder2=" + encrypttohex(measurements),
                                          "UserAccountnumber=1", "[Control]", "Shape=0"});
    };
    const auto labb = [&](const QString &measurements) {
        writelab(QStringLiteral("labb"), {"[Lab]", "Name=Lab B", "[Data]", "Site=LAN", "Measurements=1",
                                          "Hosttracefolder2=" + encrypttohex(bjobs),
                                          "HostMeasurementfolder2=" + encrypttohex(measurements),
                                          "UserAccountnumber=2", "[Control]", "Shape=0"});
    };
    laba(root + QStringLiteral("laba/measurements"));
    labb(jobs);
    ASSERT_TRUE(writebytes(measurement, visioffice("M1")));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &p = *w->Measurementspage;
    const auto refused = [](const QString &lab, const QString &folder, const QString &joblab) {
        return QStringLiteral("The measurement folder of %1 (%2) is the Folder of the laboratory \"%3\": "
                              "measurements would stand among its jobs, and nothing was uploaded. Please "
                              "give %1 a measurement folder of its own on Lab set up (Measurements).")
            .arg(lab, folder, joblab);
    };
    const struct {
        const char *name;
        const char *lab;
        QString afolder; // Lab A's measurement folder
        QString bfolder; // Lab B's
        QString said;
    } rows[] = {
        {"Lab A's job folder as written", "Lab B", root + QStringLiteral("laba/measurements"), jobs,
         refused(QStringLiteral("Lab B"), jobs, QStringLiteral("Lab A"))},
        {"Lab A's job folder through a link", "Lab B", root + QStringLiteral("laba/measurements"),
         root + QStringLiteral("jobslink/"),
         refused(QStringLiteral("Lab B"), root + QStringLiteral("jobslink/"), QStringLiteral("Lab A"))},
        {"Lab B's job folder, Lab A's own file read first", "Lab A", bjobs,
         root + QStringLiteral("labb/measurements"),
         refused(QStringLiteral("Lab A"), bjobs, QStringLiteral("Lab B"))},
        {"Lab A, to its own measurement folder", "Lab A", root + QStringLiteral("laba/measurements"), jobs,
         QStringLiteral("Upload completed")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        laba(row.afolder);
        labb(row.bfolder);
        for (const QString &folder : {jobs, bjobs})
            ASSERT_TRUE(writebytes(folder + QStringLiteral("/M1.oma"), job));
        ASSERT_TRUE(writebytes(measurement, visioffice("M1")));
        ASSERT_NO_FATAL_FAILURE(choose(QString::fromLatin1(row.lab)));
        boxrecorder boxes;
        p.DoUploadmeasurementsbtnClick();
        EXPECT_EQ(boxes.said(), row.said);
        for (const QString &folder : {jobs, bjobs}) {
            EXPECT_EQ(readbytes(folder + QStringLiteral("/M1.oma")), job);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("M1.oma")});
        }
        EXPECT_EQ(readlines(measurement).filter(QStringLiteral("_Uploaded=")).isEmpty(),
                  row.said != QLatin1String("Upload completed"));
    }
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("laba/measurements/M1.oma")));
}

// No copy lands among another copy laboratory's files of the other kind. Pair Lab whose Folder is Demo
// Lab's measurement folder, or whose measurement folder is Demo Lab's Folder (as written, in other
// letters, through a link to the folder above it, under a bind mount, or a folder inside it), gets
// nothing there by any road: Upload Highlighted, UPLOADREFS=, copy mode and the Measurements page refuse
// the copy and name Demo Lab, and Lab set up's Update refuses the Folder or Measurements, naming it, and
// writes nothing. Folders of one kind are shared (two files of one laboratory): Pair Lab's jobs go into
// Demo Lab's Folder and its measurements into Demo Lab's measurement folder by every road, replacing at
// most a file of their name, and Update keeps such a folder. Whichever laboratory's file is read first,
// and whether Demo Lab copies by its site "LAN" or by "Local". Demo Lab's other files stay as they were;
// Pair Lab's own folders still take its copies.
TEST_F(Measurementspage, NoLaboratoryCopiesIntoAnotherCopyLaboratorysFolders)
{
    const QString demo = root + QStringLiteral("demo/");
    const QString demojobs = demo + QStringLiteral("jobs");
    const QString demomeas = demo + QStringLiteral("labmeas");
    const QString pairjobs = root + QStringLiteral("pair/jobs");
    const QString pairmeas = root + QStringLiteral("pair/meas");
    for (const QString &folder : {demojobs + QStringLiteral("/66"), demomeas, pairjobs, pairmeas})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(demo, root + QStringLiteral("demolink")));
    const testsupport::bindmount bound(demomeas, root + QStringLiteral("mounted/labmeas"));
    ASSERT_TRUE(bound.mounted()) << "cannot bind-mount a folder: " << bound.error().toStdString();
    ASSERT_TRUE(writebytes(traces + QStringLiteral("M82.oma"), jobbytes("M82")));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("X.oma"), jobbytes("X")));
    const QString measurement = local + QStringLiteral("Measurements/M82.oma");
    const QByteArray captured = visioffice("M82");
    // Demo Lab's own measurement of that name, which a shared measurement folder takes Pair Lab's over.
    const QByteArray demos = visioffice("D82");
    const struct {
        const char *name;
        QString folder;
        bool theirs;        // Demo Lab's
        tlabfilekind kind;  // of Demo Lab's folder
        const char *within; // the folder below Demo Lab's that it is
    } targets[] = {
        {"Demo Lab's measurement folder", demomeas, true, tlabfilekind::measurements, "labmeas"},
        {"Demo Lab's measurement folder in capitals", demo + QStringLiteral("LABMEAS/"), true,
         tlabfilekind::measurements, "labmeas"},
        {"Demo Lab's Folder through a link to the folder above it", root + QStringLiteral("demolink/jobs"),
         true, tlabfilekind::jobs, "jobs"},
        {"Demo Lab's measurement folder under a bind mount", root + QStringLiteral("mounted/labmeas"), true,
         tlabfilekind::measurements, "labmeas"},
        {"a folder inside Demo Lab's Folder", demojobs + QStringLiteral("/66"), true, tlabfilekind::jobs,
         "jobs/66"},
        {"Pair Lab's own folders", QString(), false, tlabfilekind::jobs, ""},
    };
    const struct {
        const char *name;
        QStringList lines;
    } demoroutes[] = {{"Demo Lab on LAN", {"Site=LAN"}},
                      {"Demo Lab Local", {"Site=ftp.demo.example", "UseLocalLAN=1", "PHP=0"}}};
    // The laboratory files are read in the order of their names.
    const char *pairfiles[] = {"apair", "zpair"};
    enum class troad { highlighted, uploadrefs, copymode, measurements, updatefolder, updatemeasurements };
    const struct {
        const char *name;
        troad road;
    } roads[] = {{"Upload Highlighted", troad::highlighted},
                 {"UPLOADREFS=", troad::uploadrefs},
                 {"copy mode", troad::copymode},
                 {"the Measurements page", troad::measurements},
                 {"Lab set up's Update with Folder", troad::updatefolder},
                 {"Lab set up's Update with Measurements", troad::updatemeasurements}};
    for (const auto &route : demoroutes) {
        for (const char *pairfile : pairfiles) {
            const QString pairini = labs + QLatin1String(pairfile) + QStringLiteral("upload.ini");
            const auto pair = [&](const QString &folder, const QString &measurements) {
                writelab(QLatin1String(pairfile),
                         {"[Lab]", "Name=Pair Lab", "[Data]", "Site=LAN", "Measurements=1",
                          "Hosttracefolder2=" + encrypttohex(folder),
                          "HostMeasurementfolder2=" + encrypttohex(measurements), "UserAccountnumber=66",
                          "[Control]", "Shape=0"});
            };
            for (const QString &file : QDir(labs).entryList(QDir::Files))
                QFile::remove(labs + file);
            writelab(QStringLiteral("demolab"),
                     QStringList{"[Lab]", "Name=Demo Lab", "[Data]", "Measurements=1",
                                 "Hosttracefolder2=" + encrypttohex(demojobs),
                                 "HostMeasurementfolder2=" + encrypttohex(demomeas), "UserAccountnumber=7"} +
                         route.lines + QStringList{"[Control]", "Shape=0"});
            pair(pairjobs, pairmeas);
            for (const auto &target : targets) {
                for (const auto &road : roads) {
                    SCOPED_TRACE(std::string(road.name) + " into " + target.name + ", " + route.name +
                                 ", Pair Lab's file " + pairfile);
                    ASSERT_TRUE(writebytes(demomeas + QStringLiteral("/M82.oma"), demos));
                    ASSERT_TRUE(writebytes(demojobs + QStringLiteral("/J1.oma"), jobbytes("J1")));
                    ASSERT_TRUE(writebytes(measurement, captured));
                    const QMap<QString, QByteArray> before = testsupport::filesunder(demo);
                    const QByteArray demoini = readbytes(labs + QStringLiteral("demolabupload.ini"));
                    const bool folderroad =
                        road.road != troad::measurements && road.road != troad::updatemeasurements;
                    const QString folder = !target.theirs ? pairjobs : folderroad ? target.folder : pairjobs;
                    const QString measurements = !target.theirs ? pairmeas
                                                 : folderroad   ? pairmeas
                                                                : target.folder;
                    const bool update =
                        road.road == troad::updatefolder || road.road == troad::updatemeasurements;
                    // Demo Lab's folder of the other kind refuses the copy; one of the kind sent shares.
                    const tlabfilekind sent = folderroad ? tlabfilekind::jobs : tlabfilekind::measurements;
                    const bool refused = target.theirs && target.kind != sent;
                    const bool shared = target.theirs && target.kind == sent;
                    // Lab set up types the folders; every other road finds them in the file.
                    pair(update ? pairjobs : folder, update ? pairmeas : measurements);
                    const QByteArray pairbefore = readbytes(pairini);
                    boxrecorder boxes;
                    switch (road.road) {
                    case troad::highlighted:
                    case troad::measurements:
                    case troad::updatefolder:
                    case troad::updatemeasurements:
                        if (!w) {
                            ASSERT_NO_FATAL_FAILURE(startprogram());
                        }
                        w->relistlabs(false);
                        break;
                    case troad::uploadrefs:
                        w.reset();
                        ASSERT_NO_FATAL_FAILURE(
                            startprogram({QStringLiteral("UPLOADREFS=M82"), QStringLiteral("LAB=Pair Lab")}));
                        break;
                    case troad::copymode:
                        w.reset();
                        QFile::remove(traces + QStringLiteral("M83.oma"));
                        ASSERT_NO_FATAL_FAILURE(
                            startprogram({QStringLiteral("COPY"), QStringLiteral("TRACE=M83")}));
                        break;
                    }
                    switch (road.road) {
                    case troad::highlighted:
                        ASSERT_NO_FATAL_FAILURE(
                            programfixture::choose(QStringLiteral("Pair Lab"), {QStringLiteral("M82.oma")}));
                        w->UploadbtnClick();
                        break;
                    case troad::uploadrefs:
                        w->MainTimerTimer();
                        EXPECT_EQ(w->exitstatus(), refused ? 1 : 0);
                        w.reset();
                        break;
                    case troad::copymode:
                        ASSERT_NO_FATAL_FAILURE(
                            programfixture::choose(QStringLiteral("Pair Lab"), {QStringLiteral("X.oma")}));
                        w->UploadbtnClick();
                        w.reset();
                        break;
                    case troad::measurements:
                        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Pair Lab")));
                        w->Measurementspage->DoUploadmeasurementsbtnClick();
                        break;
                    case troad::updatefolder:
                    case troad::updatemeasurements: {
                        w->PageControl->setCurrentWidget(w->ftpsetuptab);
                        TLabsetuppage &l = *w->Labsetuppage;
                        l.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
                        w->labstv->setCurrentItem(
                            w->labstv->findItems(QLatin1String(pairfile), Qt::MatchExactly).value(0));
                        l.labstvClick();
                        ASSERT_EQ(l.Labnameed->text(), QStringLiteral("Pair Lab"));
                        l.Tracefoldered->setText(folder);
                        l.Measurementsfoldered->setText(measurements);
                        l.UpdateftpconfigbtnClick();
                        if (refused) {
                            EXPECT_EQ(readbytes(pairini), pairbefore);
                        }
                        if (shared) {
                            EXPECT_NE(readbytes(pairini), pairbefore);
                        }
                        break;
                    }
                    }
                    const QString said = boxes.said();
                    if (refused) {
                        EXPECT_TRUE(said.contains(QLatin1String("of the laboratory \"Demo Lab\"")))
                            << said.toStdString();
                        EXPECT_FALSE(said.contains(QLatin1String("Upload completed"))) << said.toStdString();
                    } else {
                        // The single-job caller says nothing when every job went.
                        EXPECT_EQ(said, update || road.road == troad::uploadrefs
                                            ? QString()
                                            : QStringLiteral("Upload completed"));
                    }
                    const QStringList changed =
                        testsupport::changedfiles(before, testsupport::filesunder(demo));
                    if (shared && !update) {
                        // The one copy sent, among Demo Lab's files of its kind: added, or in place of
                        // Demo Lab's measurement of its name.
                        const QString within = QLatin1String(target.within) + QLatin1Char('/');
                        ASSERT_EQ(changed.size(), 1) << changed.join(QLatin1Char(' ')).toStdString();
                        EXPECT_TRUE(changed[0] == QLatin1Char('+') + within + QStringLiteral("M82.oma") ||
                                    changed[0] == QLatin1Char('+') + within + QStringLiteral("M83.oma") ||
                                    changed[0] == QLatin1Char('~') + within + QStringLiteral("M82.oma"))
                            << changed[0].toStdString();
                        if (changed[0].startsWith(QLatin1Char('+')))
                            QFile::remove(demo + changed[0].mid(1));
                    } else {
                        EXPECT_EQ(changed, QStringList());
                    }
                    EXPECT_EQ(readbytes(labs + QStringLiteral("demolabupload.ini")), demoini);
                    QFile::remove(pairjobs + QStringLiteral("/M82.oma"));
                    QFile::remove(pairjobs + QStringLiteral("/M83.oma"));
                    QFile::remove(pairmeas + QStringLiteral("/M82.oma"));
                }
            }
            w.reset();
        }
    }
}

// Lab set up's Update looks both ways: a Folder that holds another copy laboratory's measurement folder,
// or a measurement folder that holds another's Folder, would have that laboratory's copies land in a
// folder of the other kind from then on, and is refused, naming it, nothing written. One that holds
// another laboratory's folder of its own kind is kept, and that laboratory goes on sending there.
TEST_F(Measurementspage, UpdateRefusesAFolderHoldingAnotherLaboratorysFolderOfTheOtherKindOnly)
{
    const QString demojobs = root + QStringLiteral("d/jobs");
    const QString demomeas = root + QStringLiteral("m/meas");
    const QString pairjobs = root + QStringLiteral("pair/jobs");
    const QString pairmeas = root + QStringLiteral("pair/meas");
    for (const QString &folder : {demojobs, demomeas, pairjobs, pairmeas})
        ASSERT_TRUE(QDir().mkpath(folder));
    writelab(QStringLiteral("demolab"), {"[Lab]", "Name=Demo Lab", "[Data]", "Site=LAN", "Measurements=1",
                                         "Hosttracefolder2=" + encrypttohex(demojobs),
                                         "HostMeasurementfolder2=" + encrypttohex(demomeas),
                                         "UserAccountnumber=7", "[Control]", "Shape=0"});
    const QString pairini = labs + QStringLiteral("pairupload.ini");
    const QString measurement = local + QStringLiteral("Measurements/M82.oma");
    ASSERT_TRUE(writebytes(traces + QStringLiteral("M82.oma"), jobbytes("M82")));
    const struct {
        const char *name;
        QString folder;       // Pair Lab's Folder typed
        QString measurements; // and its measurement folder
        QString held;         // the refusal names it; empty: kept
    } rows[] = {
        {"a Folder holding Demo Lab's measurement folder", root + QStringLiteral("m"), pairmeas,
         QStringLiteral("holds the Measurements folder of the laboratory \"Demo Lab\"")},
        {"a measurement folder holding Demo Lab's Folder", pairjobs, root + QStringLiteral("d"),
         QStringLiteral("holds the Folder of the laboratory \"Demo Lab\"")},
        {"a Folder holding Demo Lab's Folder", root + QStringLiteral("d"), pairmeas, QString()},
        {"a measurement folder holding Demo Lab's", pairjobs, root + QStringLiteral("m"), QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        writelab(QStringLiteral("pair"), {"[Lab]", "Name=Pair Lab", "[Data]", "Site=LAN", "Measurements=1",
                                          "Hosttracefolder2=" + encrypttohex(pairjobs),
                                          "HostMeasurementfolder2=" + encrypttohex(pairmeas),
                                          "UserAccountnumber=66", "[Control]", "Shape=0"});
        const QByteArray pairbefore = readbytes(pairini);
        w.reset();
        ASSERT_NO_FATAL_FAILURE(startprogram());
        {
            w->PageControl->setCurrentWidget(w->ftpsetuptab);
            TLabsetuppage &l = *w->Labsetuppage;
            l.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
            w->labstv->setCurrentItem(
                w->labstv->findItems(QStringLiteral("pair"), Qt::MatchExactly).value(0));
            l.labstvClick();
            ASSERT_EQ(l.Labnameed->text(), QStringLiteral("Pair Lab"));
            l.Tracefoldered->setText(row.folder);
            l.Measurementsfoldered->setText(row.measurements);
            boxrecorder boxes;
            l.UpdateftpconfigbtnClick();
            if (!row.held.isEmpty()) {
                EXPECT_TRUE(boxes.said().contains(row.held)) << boxes.said().toStdString();
                EXPECT_EQ(readbytes(pairini), pairbefore);
                continue;
            }
            EXPECT_EQ(boxes.said(), QString());
            EXPECT_NE(readbytes(pairini), pairbefore);
        }
        // Demo Lab sends as before, a job and a measurement, each into its own folder.
        w->relistlabs(false);
        {
            boxrecorder boxes;
            ASSERT_NO_FATAL_FAILURE(
                programfixture::choose(QStringLiteral("Demo Lab"), {QStringLiteral("M82.oma")}));
            w->UploadbtnClick();
            EXPECT_EQ(boxes.said(), QStringLiteral("Upload completed"));
        }
        {
            ASSERT_TRUE(writebytes(measurement, visioffice("M82")));
            ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Demo Lab")));
            boxrecorder boxes;
            w->Measurementspage->DoUploadmeasurementsbtnClick();
            EXPECT_EQ(boxes.said(), QStringLiteral("Upload completed"));
        }
        EXPECT_TRUE(QFile::remove(demojobs + QStringLiteral("/M82.oma")));
        EXPECT_TRUE(QFile::remove(demomeas + QStringLiteral("/M82.oma")));
    }
}

// Two laboratory files whose copies land where one laboratory's own set-up puts them anyway: identical
// Folders with a Measurements folder inside (two accounts of one laboratory kept as two files), the same
// when the second file takes no measurements, and Folders of their own sharing a Measurements folder
// that lies inside one of them. Update of either file saves, and a job and a measurement to each go into
// its folders, by Upload Highlighted and the Measurements page. What stands among another laboratory's
// files of the other kind in a place the sender's own folders do not give it stays refused both ways,
// naming the other laboratory, nothing copied and nothing written: a Folder that is another's
// Measurements folder, a Measurements folder that is another's Folder or its account sub-folder (which
// that Folder's laboratory's Update refuses too, though its jobs still go).
TEST_F(Measurementspage, AMeasurementsFolderInsideASharedFolderTakesWhatOneLaboratoryWouldPutThere)
{
    const QString d = root + QStringLiteral("d/");
    for (const char *folder : {"lab/meas", "lab/66", "lab2", "pm"})
        ASSERT_TRUE(QDir().mkpath(d + QLatin1String(folder)));
    const QString measurement = local + QStringLiteral("Measurements/M82.oma");
    struct tlab {
        const char *folder;       // below d
        const char *measurements; // below d; none: the laboratory takes no measurements
    };
    // What each road says: empty when Update saves, or the job or the measurement goes; else a part of
    // the refusal.
    struct tsaid {
        QString update, job, measurement;
    };
    const auto of = [](const char *what, const char *lab) {
        return QStringLiteral("%1 of the laboratory \"%2\"").arg(QLatin1String(what), QLatin1String(lab));
    };
    const QString demofolder = of("the Folder", "Demo Lab");
    const QString demomeas = of("the Measurements folder", "Demo Lab");
    const QString pairfolder = of("the Folder", "Pair Lab");
    const QString pairmeas = of("the Measurements folder", "Pair Lab");
    const struct {
        const char *name;
        tlab demo, pair;
        tsaid demosaid, pairsaid;
    } rows[] = {
        {"identical folders", {"lab", "lab/meas"}, {"lab", "lab/meas"}, {}, {}},
        {"Pair Lab takes no measurements",
         {"lab", "lab/meas"},
         {"lab", nullptr},
         {},
         {{}, {}, QStringLiteral("has no measurement folder of its own")}},
        {"Folders of their own, one Measurements folder inside one",
         {"lab", "lab/meas"},
         {"lab2", "lab/meas"},
         {},
         {}},
        {"Pair Lab's Folder is Demo Lab's Measurements folder",
         {"lab", "lab/meas"},
         {"lab/meas", "pm"},
         {QStringLiteral("is ") + pairfolder, {}, pairfolder},
         {QStringLiteral("is ") + demomeas, demomeas, {}}},
        {"Pair Lab's Measurements folder is Demo Lab's Folder",
         {"lab", "lab/meas"},
         {"lab2", "lab"},
         {QStringLiteral("is ") + pairmeas, pairmeas, {}},
         {QStringLiteral("is ") + demofolder, {}, QStringLiteral("is ") + demofolder}},
        {"Pair Lab's Measurements folder is a sub-folder of Demo Lab's Folder",
         {"lab", "lab/meas"},
         {"lab2", "lab/66"},
         {QStringLiteral("holds ") + pairmeas, {}, {}},
         {QStringLiteral("is ") + demofolder, {}, demofolder}},
    };
    const auto writeboth = [&](const tlab &demo, const tlab &pair) {
        for (const auto &[labid, name, account, lab] :
             {std::tuple{"demolab", "Demo Lab", "7", demo}, std::tuple{"pair", "Pair Lab", "66", pair}}) {
            QStringList lines{"[Lab]",
                              QStringLiteral("Name=") + QLatin1String(name),
                              "[Data]",
                              "Site=LAN",
                              "Hosttracefolder2=" + encrypttohex(d + QLatin1String(lab.folder)),
                              QStringLiteral("UserAccountnumber=") + QLatin1String(account)};
            lines << (lab.measurements ? QStringLiteral("Measurements=1") : QStringLiteral("Measurements=0"));
            if (lab.measurements)
                lines << "HostMeasurementfolder2=" + encrypttohex(d + QLatin1String(lab.measurements));
            writelab(QLatin1String(labid), lines + QStringList{"[Control]", "Shape=0"});
        }
    };
    for (const auto &row : rows) {
        writeboth(row.demo, row.pair);
        w.reset();
        ASSERT_NO_FATAL_FAILURE(startprogram());
        for (const auto &[labid, name, lab, said] :
             {std::tuple{"demolab", "Demo Lab", row.demo, row.demosaid},
              std::tuple{"pair", "Pair Lab", row.pair, row.pairsaid}}) {
            const QString labname = QLatin1String(name);
            const QString labini = labs + QLatin1String(labid) + QStringLiteral("upload.ini");
            {
                SCOPED_TRACE(std::string(row.name) + ", Update of " + name);
                const QByteArray before = readbytes(labini);
                const QMap<QString, QByteArray> files = testsupport::filesunder(d);
                w->PageControl->setCurrentWidget(w->ftpsetuptab);
                TLabsetuppage &l = *w->Labsetuppage;
                l.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
                w->labstv->setCurrentItem(
                    w->labstv->findItems(QLatin1String(labid), Qt::MatchExactly).value(0));
                l.labstvClick();
                ASSERT_EQ(l.Labnameed->text(), labname);
                l.Websiteed->setText(QStringLiteral("https://orders.example/") + QLatin1String(labid));
                boxrecorder boxes;
                l.UpdateftpconfigbtnClick();
                if (said.update.isEmpty()) {
                    EXPECT_EQ(boxes.said(), QString());
                    EXPECT_EQ(platform::IniFile(labini).readString(QStringLiteral("Data"),
                                                                   QStringLiteral("Website"), {}),
                              QStringLiteral("https://orders.example/") + QLatin1String(labid));
                } else {
                    EXPECT_TRUE(boxes.said().contains(said.update)) << boxes.said().toStdString();
                    EXPECT_EQ(readbytes(labini), before);
                }
                EXPECT_EQ(testsupport::changedfiles(files, testsupport::filesunder(d)), QStringList());
            }
            // What the page wrote is what the uploads read.
            w->relistlabs(false);
            for (const bool job : {true, false}) {
                SCOPED_TRACE(std::string(row.name) + (job ? ", a job to " : ", a measurement to ") + name);
                const QString refusal = job ? said.job : said.measurement;
                ASSERT_TRUE(writebytes(traces + QStringLiteral("M82.oma"), jobbytes("M82")));
                ASSERT_TRUE(writebytes(measurement, visioffice("M82")));
                const QMap<QString, QByteArray> files = testsupport::filesunder(d);
                boxrecorder boxes;
                if (job) {
                    ASSERT_NO_FATAL_FAILURE(programfixture::choose(labname, {QStringLiteral("M82.oma")}));
                    w->UploadbtnClick();
                } else {
                    ASSERT_NO_FATAL_FAILURE(choose(labname));
                    w->Measurementspage->DoUploadmeasurementsbtnClick();
                }
                const QStringList changed = testsupport::changedfiles(files, testsupport::filesunder(d));
                if (!refusal.isEmpty()) {
                    EXPECT_TRUE(boxes.said().contains(refusal)) << boxes.said().toStdString();
                    EXPECT_FALSE(boxes.said().contains(QLatin1String("Upload completed")));
                    EXPECT_EQ(changed, QStringList());
                    continue;
                }
                EXPECT_EQ(boxes.said(), QStringLiteral("Upload completed"));
                const QString sent =
                    QLatin1String(job ? lab.folder : lab.measurements) + QStringLiteral("/M82.oma");
                EXPECT_EQ(changed, QStringList{QLatin1Char('+') + sent});
                QFile::remove(d + sent);
            }
        }
    }
}

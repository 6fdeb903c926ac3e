// Import and export of jobs: the scan, the record filter, Nidek files, saving without overwriting,
// and the export with its file request, stamp and mirrored eye; then both pages in the window.

#include "app/pages/importexport.h"
#include "app/pages/importexportpages.h"
#include "app/pages/measurements.h"
#include "app/tracelistcache.h"
#include "app/tracereference.h"
#include "tracedata/omafile.h"
#include "tracerlink/nidekobj.h"

#include "../savedanew.h"
#include "digitizing.h"
#include "pagefixture.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace pagetest;

namespace
{

QStringList lines(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char('|'));
}

// A Nidek frame record: right eye, curve 4.0, PD 68.00, a round-ish outline from the radius given.
QByteArray nidekrecord(int radius = 2500)
{
    QByteArray data(1016, '\0');
    data[0] = 'F';
    data[1] = 1;
    data[3] = 40;
    data[4] = char(6800 >> 8);
    data[5] = char(6800 & 0xff);
    data[6] = char(radius >> 8);
    data[7] = char(radius & 0xff);
    for (int i = 1; i <= 999; ++i)
        data[7 + i] = char(i <= 250 ? 1 : i <= 750 ? -1 : 1);
    return data;
}

// Clears the Nidek decoder a test installed.
struct decoderguard {
    ~decoderguard() { setnidekdecoder({}); }
};

} // namespace

TEST(Importrecords, FilterKeepsTheFirstRequestOrAnswerOnly)
{
    const struct {
        const char *name;
        const char *in;
        const char *out;
    } cases[] = {
        {"a plain job", "REQ=FIL|JOB=1|DBL=18", "REQ=FIL|JOB=1|DBL=18"},
        {"a log with framing marks", "12:00 session|<FS>REQ=FIL|JOB=7|TRCFMT=1|<RS>|ANS=FIL|JOB=8",
         "<FS>REQ=FIL|JOB=7|TRCFMT=1"},
        {"an answer gets a request first", "ANS=FIL|JOB=9|<x>=1|JOB=10", "REQ=FIL|ANS=FIL|JOB=9"},
        {"a request in lower case gets one in capitals", "req=fil|JOB=3", "REQ=FIL|req=fil|JOB=3"},
        {"no request, few lines", "JOB=1|DBL=2", ""},
        {"no request, 11 lines", "A=1|B=2|C=3|D=4|E=5|F=6|G=7|H=8|I=9|J=10|K=11",
         "REQ=FIL|A=1|B=2|C=3|D=4|E=5|F=6|G=7|H=8|I=9|J=10|K=11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList expected = *c.out ? lines(c.out) : QStringList();
        EXPECT_EQ(filterimportrecords(lines(c.in)), expected);
    }
}

TEST(Importrecords, BadShapeIsMarkedButKept)
{
    QStringList records = lines("REQ=FIL|JOB=1|TRCFMT=1;8;E;R;F|R=2500;2500;2500;2500;2500;2500;2500;2500|"
                                "TRCFMT=1;8;E;L;F|R=2500;2500;9000;2500;2500;2500;2500;2500");
    const QString bad = markbadimport(records, QStringLiteral("Bad trace detected"));
    ASSERT_FALSE(bad.isEmpty());
    EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^BAD=.+"))).size(), 1);
    QStringList good = QString::fromLatin1(jobbytes("2")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(markbadimport(good, QStringLiteral("x")), QString());
    EXPECT_EQ(good.filter(QStringLiteral("BAD=")).size(), 0);
}

TEST(Importscan, ListsJobsAndNidekFilesBySizeContentAndMask)
{
    QTemporaryDir dir;
    const QString f = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(writebytes(f + QStringLiteral("job1.oma"), jobbytes("1")));
    ASSERT_TRUE(writebytes(f + QStringLiteral("notes.txt"), "nothing here\r\n"));
    QByteArray big = jobbytes("2");
    big += QByteArray(50000 - big.size(), 'x');
    ASSERT_TRUE(writebytes(f + QStringLiteral("big.oma"), big));
    QByteArray limit = jobbytes("3");
    limit += QByteArray(49999 - limit.size(), 'x'); // the largest job file a scan looks into
    ASSERT_TRUE(writebytes(f + QStringLiteral("limit.vca"), limit));
    ASSERT_TRUE(writebytes(f + QStringLiteral("a.SCN"), "xx"));
    ASSERT_TRUE(writebytes(f + QStringLiteral("b.nidek"), "yy"));
    ASSERT_TRUE(writebytes(f + QStringLiteral("sub/deep.oma"), jobbytes("4")));

    auto names = [](const QList<timportfile> &files) {
        QStringList out;
        for (const timportfile &file : files)
            out << file.relative + QLatin1Char(':') + file.format;
        return out;
    };
    EXPECT_EQ(names(scanimportfolder(f, QString(), false)),
              (QStringList{"a.SCN:Nidek", "b.nidek:Nidek", "job1.oma:VCA", "limit.vca:VCA"}));
    EXPECT_EQ(names(scanimportfolder(f, QStringLiteral("*.OMA"), true)),
              (QStringList{"job1.oma:VCA", "sub/deep.oma:VCA"}));
    EXPECT_EQ(names(scanimportfolder(f, QStringLiteral("*.scn;*.nidek"), false)),
              (QStringList{"a.SCN:Nidek", "b.nidek:Nidek"}));
    EXPECT_TRUE(scanimportfolder(f + QStringLiteral("missing"), QString(), true).isEmpty());
}

TEST(Importnidek, ScnFilesLoseTwoBytesAndTheRecordsFollowAFileRequest)
{
    decoderguard guard;
    QByteArray seen;
    setnidekdecoder([&seen](const QByteArray &bytes) {
        seen = bytes;
        return QStringList{QStringLiteral("JOB=N1")};
    });
    QTemporaryDir dir;
    const QString scn = dir.path() + QStringLiteral("/n1.SCN");
    const QString nidek = dir.path() + QStringLiteral("/n2.nidek");
    ASSERT_TRUE(writebytes(scn, "\x01\x02"
                                "ABC"));
    ASSERT_TRUE(writebytes(nidek, "\x01\x02"
                                  "ABC"));
    EXPECT_EQ(nidekfiletorecords(scn), (QStringList{"REQ=FIL", "JOB=N1"}));
    EXPECT_EQ(seen, "ABC");
    nidekfiletorecords(nidek);
    EXPECT_EQ(seen, "\x01\x02"
                    "ABC");
    EXPECT_TRUE(nidekfiletorecords(dir.path() + QStringLiteral("/none.nidek")).isEmpty());

    // Imported: the job and the raw bytes beside it.
    const QString traces = dir.path() + QStringLiteral("/traces/");
    QDir().mkpath(traces);
    timportfile file{scn, QStringLiteral("n1.SCN"), QString(), QStringLiteral("Nidek")};
    QByteArray scnbytes;
    const QStringList scnrecords = nidekfiletorecords(scn, &scnbytes);
    EXPECT_EQ(scnbytes, "\x01\x02"
                        "ABC");
    EXPECT_EQ(importjob(file, scnrecords, scnbytes, traces, false, false), timportresult::saved);
    EXPECT_EQ(readbytes(traces + QStringLiteral("n1.nidek")), "\x01\x02"
                                                              "ABC");
    EXPECT_EQ(readlines(traces + QStringLiteral("n1.oma")), (QStringList{"REQ=FIL", "JOB=N1"}));
}

// A named pipe put under a listed file's name (after the listing, or among the files listed) is named
// as unreadable at once by every reader of a file from outside: the Import page's scan, the records
// shown of a Nidek file and its raw bytes taken in beside the job, and the Measurements page's readers
// of a device's files and of captured measurements. None waits for a writer that never comes.
TEST(Outsidefiles, APipeUnderAListedFilesNameIsNamedAndNeverWaitedOn)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 20, 30));
    const QByteArray measurement = "JOB=R.oma\r\nClient=R\r\nPANTO=8.00\r\n";
    const struct {
        const char *caller;
        const char *pipe; // the name the pipe takes, in the folder the caller reads
        std::function<void(const QString &folder, const QString &elsewhere)> road;
    } rows[] = {
        {"Import: the scan", "P.oma",
         [](const QString &folder, const QString &) {
             QStringList listed;
             for (const timportfile &file : scanimportfolder(folder, QStringLiteral("*.oma"), false))
                 listed << file.relative;
             EXPECT_EQ(listed, QStringList{QStringLiteral("R.oma")});
         }},
        {"Import: the records shown of a Nidek file", "N.nidek",
         [](const QString &folder, const QString &) {
             const timportfile file{folder + QStringLiteral("N.nidek"), QStringLiteral("N.nidek"), QString(),
                                    QStringLiteral("Nidek")};
             EXPECT_TRUE(importrecords(file).isEmpty());
         }},
        {"Import: a Nidek file's bytes beside its job", "N.nidek",
         [](const QString &folder, const QString &traces) {
             const timportfile file{folder + QStringLiteral("N.nidek"), QStringLiteral("N.nidek"), QString(),
                                    QStringLiteral("Nidek")};
             QString why;
             EXPECT_EQ(importjob(file, {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=N")}, nidekrecord(),
                                 traces, false, false, &why),
                       timportresult::failed);
             EXPECT_TRUE(why.startsWith(QStringLiteral("N.nidek ("))) << why.toStdString();
             EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("N.oma")));
         }},
        {"Measurements: the device's list", "P.oma",
         [](const QString &folder, const QString &) {
             QStringList clients;
             for (const tdevicemeasurement &row :
                  listdevicemeasurements(folder, QStringLiteral("Visioffice")))
                 clients << row.filename + QLatin1Char('=') + row.reference;
             EXPECT_TRUE(clients.contains(QStringLiteral("R.oma=R"))) << clients.join(' ').toStdString();
         }},
        {"Measurements: Capture Highlighted", "P.oma",
         [](const QString &folder, const QString &captured) {
             QString why;
             EXPECT_EQ(capturemeasurement(folder, {QStringLiteral("P.oma"), QStringLiteral("P"), QString()},
                                          QStringLiteral("oma"), captured, false, &why),
                       tcaptureresult::failed);
             EXPECT_FALSE(why.isEmpty());
             EXPECT_TRUE(QDir(captured).entryList(QDir::Files).isEmpty());
         }},
        {"Measurements: the captured list", "P.oma",
         [](const QString &folder, const QString &) {
             QStringList listed;
             for (const tcapturedmeasurement &row : listcapturedmeasurements(folder, QString()))
                 listed << row.filename + QLatin1Char('|') + row.note;
             EXPECT_TRUE(listed.contains(QStringLiteral("R.oma|"))) << listed.join(' ').toStdString();
         }},
        {"Measurements: the stamp after an upload", "P.oma",
         [&now](const QString &folder, const QString &) {
             tjobstamp chosen;
             chosen.take(folder + QStringLiteral("R.oma"));
             EXPECT_EQ(stampmeasurement(folder + QStringLiteral("P.oma"), chosen, now),
                       tmeasurementstamp::failed);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.caller);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/outside/");
        const QString elsewhere = dir.path() + QStringLiteral("/elsewhere/");
        QDir().mkpath(elsewhere);
        const bool nidek = QByteArray(row.pipe).endsWith(".nidek");
        const bool import = QByteArray(row.caller).startsWith("Import");
        ASSERT_TRUE(writebytes(folder + QStringLiteral("R.oma"), import ? jobbytes("R") : measurement));
        // What was listed as a file is a pipe when it is read.
        ASSERT_TRUE(writebytes(folder + QLatin1String(row.pipe), nidek ? nidekrecord() : measurement));
        ASSERT_TRUE(QFile::remove(folder + QLatin1String(row.pipe)));
        testsupport::WaitingPipe pipe(folder + QLatin1String(row.pipe));
        ASSERT_TRUE(pipe.made());
        row.road(folder, elsewhere);
        EXPECT_FALSE(pipe.released()) << "the reader waited for a writer";
    }
}

TEST(Importjob, AnExistingJobIsNeverOverwrittenUnasked)
{
    QTemporaryDir dir;
    const QString traces = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(writebytes(traces + QStringLiteral("J1.oma"), "old"));
    const timportfile file{dir.path() + QStringLiteral("/src/ J1 .vca"), QString(), QString(),
                           QStringLiteral("VCA")};
    const QStringList records{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=J1")};
    EXPECT_EQ(importjobname(file.path), QStringLiteral("J1.oma"));
    EXPECT_EQ(importjob(file, records, {}, traces, false, false), timportresult::exists);
    EXPECT_EQ(readbytes(traces + QStringLiteral("J1.oma")), "old");
    EXPECT_EQ(importjob(file, records, {}, traces, true, false), timportresult::saved);
    EXPECT_EQ(readlines(traces + QStringLiteral("J1.oma")), records);
    EXPECT_EQ(importjob(file, {}, {}, traces, true, false), timportresult::failed);
}

// A file whose name holds "%" is imported under the name the program gives its reference, so the
// trace list shows the name as it was; other names are kept as they are.
TEST(Importjob, ANameHoldingPercentIsListedUnderTheNameAsItWas)
{
    QTemporaryDir dir;
    const QString traces = dir.path() + QStringLiteral("/traces/");
    QDir().mkpath(traces);
    const QStringList records{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=1")};
    const struct {
        const char *source;
        const char *job;
    } cases[] = {{"50%.oma", "50%25.oma"},
                 {"%41BC.oma", "%2541BC.oma"},
                 {"a 100% b.vca", "a%20100%25%20b.oma"},
                 {"J1.vca", "J1.oma"},
                 {"a b.oma", "a b.oma"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const timportfile file{dir.path() + QStringLiteral("/src/") + QString::fromLatin1(c.source),
                               QString(), QString(), QStringLiteral("VCA")};
        EXPECT_EQ(importjobname(file.path), QString::fromLatin1(c.job));
        EXPECT_EQ(importjob(file, records, {}, traces, false, false), timportresult::saved);
        EXPECT_TRUE(QFileInfo::exists(traces + QString::fromLatin1(c.job)));
        EXPECT_EQ(tracereference(traces + QString::fromLatin1(c.job)),
                  QFileInfo(file.path).completeBaseName());
    }
}

TEST(Exportjob, OneEyedJobGoesOutMirroredWithAFileRequestAndStamp)
{
    QTemporaryDir dir;
    const QString traces = dir.path() + QStringLiteral("/traces/");
    const QString out = dir.path() + QStringLiteral("/out/");
    QDir().mkpath(out);
    ASSERT_TRUE(
        writebytes(traces + QStringLiteral("AB%2012.oma"),
                   "REQ=TRC\r\nJOB=AB 12\r\nDBL=18.00\r\nREQ=INI\r\nTRCFMT=1;16;E;R;F\r\n"
                   "R=2500;2450;2400;2350;2300;2350;2400;2450;2500;2450;2400;2350;2300;2350;2400;2450\r\n"));
    // A decoded name that would lead out of the trace folder is not followed.
    ASSERT_TRUE(writebytes(dir.path() + QStringLiteral("/secret.oma"), jobbytes("S")));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("x%2F..%2F..%2Fsecret.oma"), jobbytes("T")));
    QDir().mkpath(traces + QStringLiteral("x"));

    const QList<texportrow> rows = listexportjobs(traces, QStringLiteral("ab"));
    ASSERT_EQ(rows.size(), 1);
    // The list shows the file's name, decoded, not its path.
    EXPECT_EQ(rows[0].filename, QStringLiteral("AB 12.oma"));
    EXPECT_EQ(rows[0].reference, QStringLiteral("AB 12"));
    const QString source = exportsourcepath(rows[0], traces);
    EXPECT_EQ(source, traces + QStringLiteral("AB%2012.oma"));
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 20, 30));
    ASSERT_EQ(exportjob(source, out, QStringLiteral("/opt/orbilex"), QStringLiteral("2.37"), now),
              texportresult::written);

    const QStringList written = readlines(out + QStringLiteral("AB%2012.oma"));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.first(), QStringLiteral("REQ=FIL"));
    EXPECT_EQ(written.filter(QRegularExpression(QStringLiteral("^REQ="))).size(), 1);
    EXPECT_EQ(written.filter(QStringLiteral("_EXPORTED=/opt/orbilex;v2.37;")).size(), 1);
    EXPECT_EQ(written.filter(QRegularExpression(QStringLiteral("^TRCFMT=.*;L;"))).size(), 1);

    const QList<texportrow> all = listexportjobs(traces, QString());
    ASSERT_EQ(all.size(), 2);
    for (const texportrow &row : all) {
        if (row.reference.contains(QLatin1String("secret"))) {
            const QString path = exportsourcepath(row, traces);
            EXPECT_EQ(QFileInfo(path).path() + QLatin1Char('/'), traces) << path.toStdString();
        }
    }
    EXPECT_EQ(exportjob(traces + QStringLiteral("none.oma"), out, QString(), QString(), now),
              texportresult::failed);
}

// ---- In the window ----------------------------------------------------------------------------------------

TEST_F(programfixture, ScannedFolderIsImportedAskingBeforeReplacingAndExported)
{
    const QString source = root + QStringLiteral("source/");
    ASSERT_TRUE(writebytes(source + QStringLiteral("K1.oma"), jobbytes("K1")));
    ASSERT_TRUE(
        writebytes(source + QStringLiteral("sub/K2.txt"), "log\r\n<FS>\r\n" + jobbytes("K2") + "<GS>\r\n"));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("K1.oma"), "old"));
    ASSERT_TRUE(writebytes(source + QStringLiteral("N3.nidek"), nidekrecord()));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TImportpage &page = *w->Importpage;
    ASSERT_EQ(w->ImportFolderEd, page.ImportFolderEd);

    page.ImportFolderEd->setText(source);
    page.ImportExtEd->setText(QString());
    page.Subfolderscb->setChecked(true);
    {
        // Import All needs a mask.
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        page.ImportAllBtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Import extension filter not set"));
        // The field the message asks for is the one that says so.
        EXPECT_TRUE(page.ImportExtEd->placeholderText().startsWith(QLatin1String("Import extension filter")));
    }
    page.ImportExtEd->setText(QStringLiteral("*.oma;*.txt;*.nidek"));
    page.ImportScanbtnClick();
    ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 3);
    EXPECT_FALSE(page.Importfilebtn->isEnabled());
    {
        scripteddialogs dialogs;
        dialogs.answer(mrno); // K1 exists: keep it
        page.ImportAllBtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.contains(QLatin1String("K1.oma")));
    }
    EXPECT_EQ(readbytes(traces + QStringLiteral("K1.oma")), "old");
    const QStringList k2 = readlines(traces + QStringLiteral("K2.oma"));
    ASSERT_FALSE(k2.isEmpty());
    EXPECT_EQ(k2.first(), QStringLiteral("REQ=FIL"));
    EXPECT_FALSE(k2.contains(QStringLiteral("<GS>")));
    EXPECT_TRUE(w->findtracerow(QStringLiteral("K2.oma")));
    // The Nidek file is a job with both eyes, its bytes kept beside it.
    EXPECT_EQ(readlines(traces + QStringLiteral("N3.oma")).filter(QStringLiteral("TRCFMT=1;1000;E;")).size(),
              2);
    EXPECT_EQ(readbytes(traces + QStringLiteral("N3.nidek")), nidekrecord());
    EXPECT_EQ(platform::IniFile(local + tracerininame)
                  .readString(QStringLiteral("Import"), QStringLiteral("Ext"), {}),
              QStringLiteral("*.oma;*.txt;*.nidek"));

    // Export: the button follows the folder; the highlighted job goes out.
    TExportpage &out = *w->Exportpage;
    const QString exportfolder = root + QStringLiteral("export");
    out.ExportFolderEd->setText(exportfolder);
    out.ExportTabShow();
    EXPECT_FALSE(out.ExportBtn->isEnabled());
    QDir().mkpath(exportfolder);
    // Typed in, the folder enables "Export" before the field is left.
    out.ExportFolderEd->clear();
    QTest::keyClicks(out.ExportFolderEd, exportfolder.chopped(1));
    EXPECT_FALSE(out.ExportBtn->isEnabled());
    QTest::keyClicks(out.ExportFolderEd, exportfolder.right(1));
    EXPECT_TRUE(out.ExportBtn->isEnabled());
    out.ExportFilterEd->setText(QStringLiteral("k2"));
    out.ExportLookBtnClick();
    ASSERT_EQ(out.ExportLV->topLevelItemCount(), 1);
    EXPECT_EQ(out.ExportLV->topLevelItem(0)->text(0), QStringLiteral("K2.oma"));
    out.ExportLV->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(out.ExportBtnClick(), 1);
    EXPECT_EQ(readlines(exportfolder + QStringLiteral("/K2.oma")).filter(QStringLiteral("_EXPORTED=")).size(),
              1);
}

// Every highlighted row goes out under its own file name, also one whose name holds "%"; a row that
// cannot be written is named in a message, not left out in silence.
TEST_F(programfixture, AnExportThatCannotWriteARowSaysSo)
{
    ASSERT_TRUE(writebytes(traces + QStringLiteral("50%.oma"), jobbytes("50")));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("K2.oma"), jobbytes("K2")));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("K3.oma"), jobbytes("K3")));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    const QString exportfolder = root + QStringLiteral("export/");
    // A folder holds the name K3's job would be written under.
    QDir().mkpath(exportfolder + QStringLiteral("K3.oma"));
    TExportpage &out = *w->Exportpage;
    out.ExportFolderEd->setText(exportfolder);
    out.ExportTabShow();
    ASSERT_EQ(out.ExportLV->topLevelItemCount(), 3);
    for (int i = 0; i < out.ExportLV->topLevelItemCount(); ++i)
        out.ExportLV->topLevelItem(i)->setSelected(true);

    scripteddialogs dialogs;
    dialogs.answer(mrok);
    EXPECT_EQ(out.ExportBtnClick(), 2);
    EXPECT_EQ(readlines(exportfolder + QStringLiteral("K2.oma")).filter(QStringLiteral("_EXPORTED=")).size(),
              1);
    EXPECT_EQ(readlines(exportfolder + QStringLiteral("50%.oma")).filter(QStringLiteral("JOB=50")).size(), 1);
    ASSERT_EQ(dialogs.questions().size(), 1);
    // The question names the file in the way, then the folder: only the file is judged, since the
    // folder's random name may hold any short name.
    const QString message = dialogs.questions()[0].message;
    const QString tail = QStringLiteral(" exists already in %1. Replace it?").arg(exportfolder);
    ASSERT_TRUE(message.endsWith(tail)) << message.toStdString();
    EXPECT_EQ(message.chopped(tail.size()), QStringLiteral("K3.oma")) << message.toStdString();
}

TEST(Importnidek, ARealRecordDecodesIntoBothEyes)
{
    QTemporaryDir logs;
    const QStringList records = nidekdatatorecords(nidekrecord(), logs.path());
    ASSERT_GE(records.size(), 4);
    EXPECT_EQ(records.mid(0, 2), (QStringList{"JOB=?", "_NIDEK=1"}));
    EXPECT_TRUE(records.contains(QStringLiteral("FCRV=4.00")));
    EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^TRCFMT=1;1000;E;[RL];F$"))).size(), 2);
    EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^R="))).size(), 250);
    EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^DBL=\\d+\\.\\d\\d$"))).size(), 1);
    // A header with two bytes in front is corrected.
    EXPECT_EQ(nidekdatatorecords("\x01\x02" + nidekrecord(), logs.path()), records);
    // Too short to hold a record: its records say why the trace is bad.
    EXPECT_TRUE(nidekdatatorecords(QByteArray(100, 'F'), logs.path())
                    .contains(QStringLiteral("BAD=Short Nidek data: 100 of 1007 bytes")));
}

// ---- Names from outside -----------------------------------------------------------------------------------

namespace
{

// A file from outside and what it becomes in the trace folder, whichever caller takes it in.
struct toutsidename {
    const char *label;
    QString file;               // its name in the outside folder
    QString job;                // the job it becomes; empty: refused, and named
    QString shown;              // a part of the file's name that the refusal shows
    QString other;              // what names the job in the way (or the reason), said with it
    bool scanned;               // the Import page's scan lists it (not hidden, a job's records)
    QString otherexternal = {}; // other as EXTERNAL= says it, when it says it otherwise
};

// A name that is not valid UTF-8 (Latin-1 from a stick), as the program shows it.
const QString latin1name = QStringLiteral("caf\\xE9.oma");

QList<toutsidename> outsidenames()
{
    const QString nfd = QStringLiteral("e") + QChar(0x0301);
    return {
        // The job in the way is named by its reference, as the list shows it.
        {"a letter-case twin of a job",
         QStringLiteral("Case.oma"),
         {},
         QStringLiteral("Case.oma"),
         QStringLiteral("Reference already in use: case differs"),
         true},
        {"a Unicode twin (NFD beside NFC)",
         nfd + QStringLiteral(".oma"),
         {},
         nfd + QStringLiteral(".oma"),
         QStringLiteral("Reference already in use: ") + QChar(0xE9) + QStringLiteral(" differs"),
         true},
        {"the reference of a job under another name",
         QStringLiteral("a b.oma"),
         {},
         QStringLiteral("a b.oma"),
         QStringLiteral("Reference already in use\na b"),
         true,
         QStringLiteral("the job a b has its reference")},
        {"Latin-1 bytes", latin1name, {}, latin1name, QStringLiteral("its name is not valid text"), true},
        {"percent", QStringLiteral("50%.oma"), QStringLiteral("50%25.oma"), {}, {}, true},
        {"percent, 241 bytes",
         QStringLiteral("%") + QString(236, QLatin1Char('p')) + QStringLiteral(".oma"),
         {},
         QStringLiteral("%ppppppppppppppp"),
         {},
         true},
        {"244 bytes",
         QString(240, QLatin1Char('q')) + QStringLiteral(".oma"),
         {},
         QStringLiteral("qqqqqqqqqqqqqqqq"),
         {},
         true},
        // Named as a copy under that reference is, so that a copy upload can place it.
        {"dash first", QStringLiteral("-R1.oma"), QStringLiteral("%2DR1.oma"), {}, {}, true},
        {"dot first", QStringLiteral(".hidden.oma"), {}, QStringLiteral(".hidden.oma"), {}, false},
        {"a colon", QStringLiteral("a:b.oma"), QStringLiteral("a:b.oma"), {}, {}, true},
        {"a semicolon", QStringLiteral("c;d.oma"), QStringLiteral("c;d.oma"), {}, {}, true},
        {"a double quote first", QStringLiteral("\"q.oma"), QStringLiteral("\"q.oma"), {}, {}, true},
        {"backslashes and dot-dot",
         QStringLiteral("archive\\..\\..\\x.oma"),
         {},
         QStringLiteral("archive\\"),
         {},
         true},
        {"a line break", QStringLiteral("nl\nnewline.oma"), {}, QStringLiteral("newline.oma"), {}, true},
        {"a trailing space", QStringLiteral("trail .oma"), QStringLiteral("trail.oma"), {}, {}, true},
        {"a trailing dot", QStringLiteral("dot..oma"), {}, QStringLiteral("dot..oma"), {}, true},
        {"a trailing dot before a blank",
         QStringLiteral("dotblank. .oma"),
         {},
         QStringLiteral("dotblank. .oma"),
         {},
         true},
        {"Greek", QStringLiteral("Ωμέγα.oma"), QStringLiteral("Ωμέγα.oma"), {}, {}, true},
        {"CJK", QStringLiteral("漢字.oma"), QStringLiteral("漢字.oma"), {}, {}, true},
        {"a link to a job outside the folder",
         QStringLiteral("link.oma"),
         {},
         QStringLiteral("link.oma"),
         {},
         true},
        {"a link to a system file", QStringLiteral("pw.oma"), {}, QStringLiteral("pw.oma"), {}, false},
    };
}

enum class toutsidecaller { importone, importall, external };

class Outsidenames : public programfixture, public ::testing::WithParamInterface<toutsidecaller>
{
};

} // namespace

// Every caller of the routine that reads a file name from outside (outsidejob): the Import page's one
// file and all files, and the single-job caller's EXTERNAL= folder, over the names a file may have.
// A name is taken whole or refused and named; it never becomes a path, a cut name or a twin.
TEST_P(Outsidenames, ANameIsTakenWholeOrRefusedAndNamedAndNeverBecomesAPath)
{
    const toutsidecaller caller = GetParam();
    const QString source = root + QStringLiteral("outside/");
    const QString elsewhere = root + QStringLiteral("elsewhere/");
    ASSERT_TRUE(writebytes(traces + QStringLiteral("case.oma"), jobbytes("tcase")));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("%E9.oma"), jobbytes("te")));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("a%20b.oma"), jobbytes("tab")));
    ASSERT_TRUE(QDir().mkpath(traces + QStringLiteral("archive")));
    ASSERT_TRUE(writebytes(elsewhere + QStringLiteral("L.oma"), jobbytes("outsider")));
    ASSERT_TRUE(writebytes(elsewhere + QStringLiteral("passwd"), "root:x:0:0:root:/root:/bin/bash\n"));
    const QList<toutsidename> names = outsidenames();
    std::optional<rawnamedfile> latin1file;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const toutsidename &n = names[i];
        bool made = false;
        if (n.file == QLatin1String("link.oma"))
            made = QFile::link(elsewhere + QStringLiteral("L.oma"), source + n.file);
        else if (n.file == QLatin1String("pw.oma"))
            made = QFile::link(elsewhere + QStringLiteral("passwd"), source + n.file);
        else if (n.file == latin1name)
            made =
                latin1file
                    .emplace(QFile::encodeName(source) + "caf\xE9.oma", jobbytes("S" + QByteArray::number(i)))
                    .made;
        else
            made = writebytes(source + n.file, jobbytes("S" + QByteArray::number(i)));
        ASSERT_TRUE(made) << n.file.toStdString();
    }
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    const auto before = testsupport::filesunder(traces);

    boxrecorder boxes;
    if (caller == toutsidecaller::external) {
        ASSERT_NO_FATAL_FAILURE(
            startprogram({QStringLiteral("EXTERNAL=") + source, QStringLiteral("LAB=Lan Lab")}));
        w->MainTimerTimer();
        // Files were refused: the run ends, and not with success; the jobs taken in went out, each
        // under its whole name.
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->exitstatus(), 1);
        for (const char *sent : {"c;d.oma", "\"q.oma", "a:b.oma", "50%25.oma", "%2DR1.oma"})
            EXPECT_TRUE(QFileInfo::exists(lan + QString::fromLatin1(sent)))
                << sent << " | " << boxes.said().toStdString();
    } else {
        ASSERT_NO_FATAL_FAILURE(startprogram());
        TImportpage &page = *w->Importpage;
        page.ImportFolderEd->setText(source);
        page.ImportExtEd->setText(QStringLiteral("*.oma"));
        page.ImportScanbtnClick();
        if (caller == toutsidecaller::importall) {
            page.ImportAllBtnClick();
        } else {
            for (int i = 0; i < page.Importfileslv->topLevelItemCount(); ++i) {
                page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(i));
                page.ImportfileslvClick();
                page.ImportfilebtnClick();
            }
        }
    }
    const auto after = testsupport::filesunder(traces);

    QStringList expected = before.keys();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const toutsidename &n = names[i];
        SCOPED_TRACE(n.label);
        if (!n.job.isEmpty()) {
            expected << n.job;
            EXPECT_TRUE(after.value(n.job).contains("JOB=S" + QByteArray::number(i) + "\r\n"))
                << n.job.toStdString() << " | " << boxes.said().toStdString();
            continue;
        }
        // Refused: said (where the caller sees the file), naming the file and the job in the way.
        if (caller == toutsidecaller::external || n.scanned) {
            const QStringList saying = boxes.messages.filter(n.shown);
            ASSERT_EQ(saying.size(), 1) << boxes.said().toStdString();
            const QString other =
                caller == toutsidecaller::external && !n.otherexternal.isEmpty() ? n.otherexternal : n.other;
            if (!other.isEmpty()) {
                EXPECT_TRUE(saying[0].contains(other)) << saying[0].toStdString();
            }
        }
    }
    expected.sort();
    EXPECT_EQ(after.keys(), expected) << testsupport::changedfiles(before, after).join(' ').toStdString();
    for (const QString &job : before.keys())
        EXPECT_EQ(after.value(job), before.value(job)) << job.toStdString();
    // Nothing landed beside the trace folder, where "archive\..\..\x.oma" as a path would lead.
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("x.oma")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("x.oma")));
}

INSTANTIATE_TEST_SUITE_P(Callers, Outsidenames,
                         ::testing::Values(toutsidecaller::importone, toutsidecaller::importall,
                                           toutsidecaller::external),
                         [](const ::testing::TestParamInfo<toutsidecaller> &caller) {
                             switch (caller.param) {
                             case toutsidecaller::importone:
                                 return std::string("ImportShape");
                             case toutsidecaller::importall:
                                 return std::string("ImportAll");
                             case toutsidecaller::external:
                                 return std::string("External");
                             }
                             return std::string();
                         });

// What goes wrong between choosing and acting is said: a scanned file removed before Import All, an
// export folder removed after it was typed, a job name the export folder cannot hold; and a reference
// too long for a job name is refused by Set Reference, the job keeping its name.
TEST_F(programfixture, FailuresBetweenChoosingAndActingAreSaid)
{
    const QString source = root + QStringLiteral("source/");
    ASSERT_TRUE(writebytes(source + QStringLiteral("K1.oma"), jobbytes("K1")));
    ASSERT_TRUE(writebytes(source + QStringLiteral("K2.oma"), jobbytes("K2")));
    const QString older = QString(245, QLatin1Char('r')) + QStringLiteral(".oma");
    ASSERT_TRUE(writebytes(traces + older, jobbytes("R")));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    {
        TImportpage &page = *w->Importpage;
        page.ImportFolderEd->setText(source);
        page.ImportExtEd->setText(QStringLiteral("*.oma"));
        page.ImportScanbtnClick();
        ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 2);
        ASSERT_TRUE(QFile::remove(source + QStringLiteral("K1.oma")));
        boxrecorder boxes;
        page.ImportAllBtnClick();
        ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
        EXPECT_TRUE(boxes.messages[0].startsWith(QLatin1String("Not imported: K1.oma\n")));
        EXPECT_TRUE(boxes.messages[0].contains(QLatin1String("File not found")));
        EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("K1.oma")));
        EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("K2.oma")));
    }
    {
        TExportpage &out = *w->Exportpage;
        const QString exportfolder = root + QStringLiteral("export/");
        QDir().mkpath(exportfolder);
        out.ExportFolderEd->setText(exportfolder);
        out.ExportTabShow();
        ASSERT_TRUE(out.ExportBtn->isEnabled());
        for (int i = 0; i < out.ExportLV->topLevelItemCount(); ++i)
            out.ExportLV->topLevelItem(i)->setSelected(true);
        {
            boxrecorder boxes;
            EXPECT_EQ(out.ExportBtnClick(), 1);
            ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
            EXPECT_TRUE(boxes.messages[0].contains(QLatin1String("rrrrrrrr (The file name is too long)")))
                << boxes.messages[0].toStdString();
        }
        ASSERT_TRUE(QDir(exportfolder).removeRecursively());
        boxrecorder boxes;
        EXPECT_EQ(out.ExportBtnClick(), 0);
        ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
        EXPECT_EQ(boxes.messages[0],
                  QStringLiteral("Not exported: the folder %1 does not exist.").arg(exportfolder));
        EXPECT_FALSE(out.ExportBtn->isEnabled());
    }
    {
        w->RefreshbtnClick();
        QTreeWidgetItem *row = w->findtracerow(QStringLiteral("K2.oma"));
        ASSERT_TRUE(row);
        w->ListView1->clearSelection();
        row->setSelected(true);
        w->ListView1->setCurrentItem(row);
        w->ListView1Click();
        const QString reference(250, QLatin1Char('s'));
        w->Nameed->setText(reference);
        w->NameedChange();
        boxrecorder boxes;
        w->NameedExit();
        ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
        EXPECT_TRUE(boxes.messages[0].contains(QLatin1String("too long"))) << boxes.messages[0].toStdString();
        EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("K2.oma")));
        EXPECT_FALSE(QFileInfo::exists(traces + reference + QStringLiteral(".oma")));
    }
}

// The shape shown is the file imported: the current row moved by the arrow keys or by a sort shows its
// own file, and Import Shape writes that file's records under that file's name; a rescan leaves no
// earlier file's records to import.
TEST_F(programfixture, ImportShapeTakesTheFileOfTheRowShownHoweverTheRowWasChosen)
{
    const QString source = root + QStringLiteral("source/");
    ASSERT_TRUE(writebytes(source + QStringLiteral("A1.oma"), jobbytes("A1", 2500)));
    ASSERT_TRUE(writebytes(source + QStringLiteral("B2.oma"), jobbytes("B2", 2200)));
    ASSERT_TRUE(writebytes(source + QStringLiteral("C3.oma"), jobbytes("C3", 2300)));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TImportpage &page = *w->Importpage;
    page.ImportFolderEd->setText(source);
    page.ImportExtEd->setText(QStringLiteral("*.oma"));
    page.ImportScanbtnClick();
    ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 3);
    QTreeWidget &list = *page.Importfileslv;
    auto click = [&list](int index) {
        QTreeWidgetItem *item = list.topLevelItem(index);
        const QRect place = list.visualItemRect(item);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place.center());
    };
    w->PageControl->setCurrentWidget(w->Importtab);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(list.isVisible());
    boxrecorder boxes;

    struct road {
        const char *label;
        std::function<void()> choose;
        QString file;
        QByteArray job;
    };
    const QList<road> roads{
        {"a click", [&] { click(0); }, QStringLiteral("A1.oma"), "A1"},
        {"the arrow key after a click",
         [&] {
             click(0);
             QTest::keyClick(&list, Qt::Key_Down);
         },
         QStringLiteral("B2.oma"), "B2"},
        {"two arrow keys",
         [&] {
             click(0);
             QTest::keyClick(&list, Qt::Key_Down);
             QTest::keyClick(&list, Qt::Key_Down);
         },
         QStringLiteral("C3.oma"), "C3"},
    };
    for (const road &r : roads) {
        SCOPED_TRACE(r.label);
        for (const QString &name : QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files))
            QFile::remove(traces + name);
        r.choose();
        ASSERT_TRUE(list.currentItem());
        ASSERT_EQ(list.currentItem()->text(0), r.file);
        EXPECT_TRUE(page.Importfilebtn->isEnabled());
        EXPECT_TRUE(page.importrecordsshown.contains(QStringLiteral("JOB=") + QString::fromLatin1(r.job)))
            << page.importrecordsshown.join(' ').toStdString();
        EXPECT_TRUE(page.ImportfilebtnClick()) << boxes.said().toStdString();
        EXPECT_EQ(QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files), QStringList{r.file});
        EXPECT_TRUE(readbytes(traces + r.file).contains("JOB=" + r.job + "\r\n"))
            << readbytes(traces + r.file).toStdString();
    }

    // After a rescan nothing of the list before is chosen: the button waits for a row.
    page.ImportScanbtnClick();
    EXPECT_FALSE(page.Importfilebtn->isEnabled());
    EXPECT_TRUE(page.importrecordsshown.isEmpty());
    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.said().toStdString();

    // A folder that is not there is said, not shown as an empty list; nothing of the list before stays.
    page.ImportFolderEd->setText(root + QStringLiteral("missing"));
    page.ImportScanbtnClick();
    ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
    EXPECT_EQ(
        boxes.messages[0],
        QStringLiteral("Not scanned: the folder %1 does not exist.").arg(root + QStringLiteral("missing")));
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

// A job is never imported or exported onto itself: the trace folder scanned for import, or given (or
// linked) as the export folder, leaves every job as it was, and each job not written is named.
TEST_F(programfixture, AJobIsNeverImportedOrExportedOverItself)
{
    ASSERT_TRUE(writebytes(traces + QStringLiteral("J1.oma"), jobbytes("J1") + "NOTE LINE\r\n_LATE=1\r\n"));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("J2.oma"), jobbytes("J2")));
    const QString linked = root + QStringLiteral("linked");
    ASSERT_TRUE(QFile::link(traces, linked));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    const auto before = testsupport::filesunder(traces);

    struct road {
        const char *label;
        std::function<void()> run;
    };
    TImportpage &page = *w->Importpage;
    TExportpage &out = *w->Exportpage;
    auto scan = [&page, this] {
        page.ImportFolderEd->setText(traces);
        page.ImportExtEd->setText(QStringLiteral("*.oma"));
        page.ImportScanbtnClick();
        ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 2);
    };
    auto exportall = [&out](const QString &folder) {
        out.ExportFolderEd->setText(folder);
        out.ExportTabShow();
        for (int i = 0; i < out.ExportLV->topLevelItemCount(); ++i)
            out.ExportLV->topLevelItem(i)->setSelected(true);
        EXPECT_EQ(out.ExportBtnClick(), 0);
    };
    const QList<road> roads{
        {"Import Shape",
         [&] {
             scan();
             for (int i = 0; i < 2; ++i) {
                 page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(i));
                 EXPECT_FALSE(page.ImportfilebtnClick());
             }
         }},
        {"Import All",
         [&] {
             scan();
             page.ImportAllBtnClick();
         }},
        {"Export into the trace folder", [&] { exportall(traces); }},
        {"Export into a link to the trace folder", [&] { exportall(linked); }},
    };
    for (const road &r : roads) {
        SCOPED_TRACE(r.label);
        boxrecorder boxes;
        r.run();
        const auto after = testsupport::filesunder(traces);
        EXPECT_EQ(after, before) << testsupport::changedfiles(before, after).join(' ').toStdString();
        // Each job is named with the reason, and nothing is asked.
        const QString said = testsupport::withoutfolders(boxes.said());
        for (const char *job : {"J1", "J2"})
            EXPECT_TRUE(said.contains(QLatin1String(job))) << said.toStdString();
        EXPECT_TRUE(said.contains(onefilemessage())) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("Replace"))) << said.toStdString();
    }
}

namespace
{

// Answers every box: Yes to "Replace it?", after the middle has run; OK to the rest.
class replaceyes : public dialogprovider
{
public:
    explicit replaceyes(std::function<void()> middle) : m_middle(std::move(middle)) {}
    QStringList messages;
    int ran = 0;
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        if (!request.message.endsWith(QLatin1String("Replace it?")))
            return mrok;
        ++ran;
        m_middle();
        return mryes;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }

private:
    std::function<void()> m_middle;
    dialogprovideroverride m_install{this};
};

} // namespace

// Import's, Export's and the digitizer's "Replace it?": the file replaced is the one the question
// named, and the job exported the one chosen. A job saved anew under that name while the question is
// open (a retrace, another program) is named and stays as it was saved; nothing is written in its place.
TEST_F(programfixture, AJobSavedAnewWhileReplaceItIsAskedIsNamedAndKept)
{
    enum class troad { importreplaced, exportchosen, exportreplaced, digitizerreplaced };
    const QList<QPair<troad, const char *>> roads{{troad::importreplaced, "Import, the job replaced"},
                                                  {troad::exportchosen, "Export, the job exported"},
                                                  {troad::exportreplaced, "Export, the file replaced"},
                                                  {troad::digitizerreplaced, "Digitizer, the job replaced"}};
    const QString source = root + QStringLiteral("source/");
    const QString exportfolder = root + QStringLiteral("export/");
    ASSERT_NO_FATAL_FAILURE(startprogram());
    int n = 0;
    for (const auto &[road, roadname] : roads) {
        for (const tsavedanew how : {tsavedanew::retrace, tsavedanew::otherprogram}) {
            SCOPED_TRACE(std::string(roadname) + " / " + savedanewname(how));
            const QByteArray name = "E" + QByteArray::number(++n);
            const QString file = QString::fromLatin1(name) + QStringLiteral(".oma");
            QDir(source).removeRecursively();
            QDir(exportfolder).removeRecursively();
            QDir().mkpath(exportfolder);
            // The job in the trace folder, the one outside to import and the one exported before.
            ASSERT_TRUE(writebytes(traces + file, jobbytes(name)));
            ASSERT_TRUE(writebytes(source + file, jobbytes(name, 2600)));
            ASSERT_TRUE(writebytes(exportfolder + file, jobbytes(name, 2700)));
            const QString saved = road == troad::exportreplaced ? exportfolder + file : traces + file;
            QMap<QString, QByteArray> expected;
            for (const QString &path : {traces + file, source + file, exportfolder + file})
                expected[path] = readbytes(path);
            QByteArray savedbytes;
            replaceyes boxes([&] { savedbytes = saveanew(saved, how); });
            if (road == troad::importreplaced) {
                TImportpage &page = *w->Importpage;
                page.ImportFolderEd->setText(source);
                page.ImportExtEd->setText(QStringLiteral("*.oma"));
                page.ImportScanbtnClick();
                ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 1);
                page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(0));
                page.ImportfileslvClick();
                EXPECT_FALSE(page.ImportfilebtnClick());
            } else if (road == troad::digitizerreplaced) {
                digitize(traces, QString::fromLatin1(name));
            } else {
                TExportpage &out = *w->Exportpage;
                out.ExportFolderEd->setText(exportfolder);
                out.ExportTabShow();
                out.ExportFilterEd->setText(QString::fromLatin1(name));
                out.ExportLookBtnClick();
                ASSERT_EQ(out.ExportLV->topLevelItemCount(), 1);
                out.ExportLV->topLevelItem(0)->setSelected(true);
                EXPECT_EQ(out.ExportBtnClick(), 0);
            }
            ASSERT_EQ(boxes.ran, 1) << boxes.messages.join(QLatin1Char('\n')).toStdString();
            expected[saved] = savedbytes;
            const QString said = boxes.messages.join(QLatin1Char('\n'));
            EXPECT_TRUE(said.contains(file + QStringLiteral(" changed on disk after it was chosen")))
                << said.toStdString();
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                EXPECT_EQ(readbytes(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

// A Nidek file holds one record: a file larger than the most the decoder reads of it is no Nidek
// record. Every road that reads one refuses it and names it, as job files over their limit are
// refused: the shown records, the import with its raw twin (also a file that grew after it was shown),
// and the page's Import. A file of exactly the bound still goes in.
TEST_F(programfixture, ANidekFileLargerThanARecordIsRefusedNamedOnEveryRoad)
{
    constexpr qint64 bound = 3000; // the most of a Nidek file the import reads, written out
    const QString source = root + QStringLiteral("nsource/");
    const QByteArray atbound = nidekrecord() + QByteArray(bound - 1016, '\0');
    const QByteArray over = atbound + QByteArray(1, '\0');
    ASSERT_TRUE(writebytes(source + QStringLiteral("EDGE.nidek"), atbound));
    ASSERT_TRUE(writebytes(source + QStringLiteral("BIG.nidek"), over));
    const QString said = QStringLiteral("The file is too large for a Nidek record: %1 bytes, at most %2.")
                             .arg(over.size())
                             .arg(bound);
    ASSERT_NO_FATAL_FAILURE(startprogram());

    // The shown records.
    EXPECT_FALSE(nidekfiletorecords(source + QStringLiteral("EDGE.nidek")).isEmpty());
    EXPECT_TRUE(nidekfiletorecords(source + QStringLiteral("BIG.nidek")).isEmpty());

    // The import, with the records shown before the file grew.
    const timportfile grown{source + QStringLiteral("GROWN.nidek"), QStringLiteral("GROWN.nidek"), QString(),
                            QStringLiteral("Nidek")};
    ASSERT_TRUE(writebytes(grown.path, nidekrecord()));
    QByteArray shownbytes;
    const QStringList shown = importrecords(grown, &shownbytes);
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_TRUE(writebytes(grown.path, over));
    QString why;
    EXPECT_EQ(importjob(grown, shown, shownbytes, traces, false, false, &why), timportresult::refused);
    EXPECT_EQ(why, QStringLiteral("GROWN.nidek (") + said + QLatin1Char(')'));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("GROWN.oma")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("GROWN.nidek")));

    // The page's Import: the oversized file is named, the one at the bound goes in with its twin.
    TImportpage &page = *w->Importpage;
    page.ImportFolderEd->setText(source);
    page.ImportExtEd->setText(QStringLiteral("*.nidek"));
    page.ImportScanbtnClick();
    QStringList listed;
    for (int i = 0; i < page.Importfileslv->topLevelItemCount(); ++i)
        listed << page.Importfileslv->topLevelItem(i)->text(0);
    const int big = int(listed.indexOf(QStringLiteral("BIG.nidek")));
    const int edge = int(listed.indexOf(QStringLiteral("EDGE.nidek")));
    ASSERT_GE(big, 0);
    ASSERT_GE(edge, 0);
    {
        boxrecorder boxes;
        page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(big));
        EXPECT_FALSE(page.ImportfilebtnClick());
        ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
        EXPECT_EQ(boxes.messages[0], QStringLiteral("Not imported: BIG.nidek\n") + said);
    }
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("BIG.oma")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("BIG.nidek")));
    {
        boxrecorder boxes;
        page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(edge));
        EXPECT_TRUE(page.ImportfilebtnClick()) << boxes.said().toStdString();
    }
    EXPECT_EQ(readbytes(traces + QStringLiteral("EDGE.nidek")), atbound);
}

// A Nidek file's job and its twin come from one read. A device that writes the file anew (its next
// trace under the same name) after the shape was shown, or while "Replace it?" is open, gets the
// import refused and the file named on every road: the routine itself, Import Shape, Import Shape
// across the question and Import All across it. Clicked on again, the file goes in as it is now, job
// and twin alike.
TEST_F(programfixture, ANidekFileRewrittenAfterItWasShownIsNamedNotImportedFromTwoReads)
{
    const QString source = root + QStringLiteral("nrewritten/");
    const QString file = source + QStringLiteral("N5.nidek");
    const QByteArray tracea = nidekrecord(2500);
    const QByteArray traceb = nidekrecord(2100);
    const QByteArray earlierjob = jobbytes("N5", 2700);
    const QByteArray earliertwin = nidekrecord(2700);
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TImportpage &page = *w->Importpage;
    auto scanandshow = [&page, &source] {
        page.ImportFolderEd->setText(source);
        page.ImportExtEd->setText(QStringLiteral("*.nidek"));
        page.ImportScanbtnClick();
        ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 1);
        page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(0));
        page.ImportfileslvClick();
        ASSERT_FALSE(page.importrecordsshown.isEmpty());
    };
    const QString said = QStringLiteral("N5.nidek changed on disk after it was chosen");

    enum class troad { routine, importshape, importshapereplace, importallreplace };
    const QList<QPair<troad, const char *>> roads{
        {troad::routine, "the routine"},
        {troad::importshape, "Import Shape"},
        {troad::importshapereplace, "Import Shape, during Replace it?"},
        {troad::importallreplace, "Import All, during Replace it?"}};
    for (const auto &[road, roadname] : roads) {
        SCOPED_TRACE(roadname);
        QDir(source).removeRecursively();
        for (const QString &name : QDir(traces).entryList(QDir::Files))
            QFile::remove(traces + name);
        ASSERT_TRUE(writebytes(file, tracea));
        const bool asked = road == troad::importshapereplace || road == troad::importallreplace;
        if (asked) {
            ASSERT_TRUE(writebytes(traces + QStringLiteral("N5.oma"), earlierjob));
            ASSERT_TRUE(writebytes(traces + QStringLiteral("N5.nidek"), earliertwin));
        }
        const auto before = testsupport::filesunder(traces);
        replaceyes boxes([&] { ASSERT_TRUE(writebytes(file, traceb)); });
        if (road == troad::routine) {
            const timportfile chosen{file, QStringLiteral("N5.nidek"), QString(), QStringLiteral("Nidek")};
            QByteArray shownbytes;
            const QStringList shown = importrecords(chosen, &shownbytes);
            ASSERT_FALSE(shown.isEmpty());
            ASSERT_TRUE(writebytes(file, traceb));
            QString why;
            EXPECT_EQ(importjob(chosen, shown, shownbytes, traces, false, false, &why),
                      timportresult::refused);
            EXPECT_TRUE(why.startsWith(said)) << why.toStdString();
        } else {
            ASSERT_NO_FATAL_FAILURE(scanandshow());
            if (road == troad::importshape) {
                ASSERT_TRUE(writebytes(file, traceb));
            }
            if (road == troad::importallreplace)
                page.ImportAllBtnClick();
            else
                EXPECT_FALSE(page.ImportfilebtnClick());
            EXPECT_EQ(boxes.ran, asked ? 1 : 0);
            const QString text = boxes.messages.join(QLatin1Char('\n'));
            EXPECT_TRUE(text.contains(QStringLiteral("Not imported: N5.nidek\n") + said))
                << text.toStdString();
        }
        const auto after = testsupport::filesunder(traces);
        EXPECT_EQ(after, before) << testsupport::changedfiles(before, after).join(' ').toStdString();
    }

    // Refused, and then clicked on its row again: it is read anew, shown and imported as it is now,
    // job and twin being trace B.
    for (const QString &name : QDir(traces).entryList(QDir::Files))
        QFile::remove(traces + name);
    ASSERT_TRUE(writebytes(file, tracea));
    w->PageControl->setCurrentWidget(w->Importtab);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QTreeWidget &list = *page.Importfileslv;
    auto clickrow = [&list] {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.topLevelItem(0)).center());
    };
    page.ImportFolderEd->setText(source);
    page.ImportScanbtnClick();
    ASSERT_EQ(list.topLevelItemCount(), 1);
    clickrow();
    const QStringList showna = page.importrecordsshown;
    ASSERT_FALSE(showna.isEmpty());
    ASSERT_TRUE(writebytes(file, traceb));
    boxrecorder boxes;
    QTest::mouseClick(page.Importfilebtn, Qt::LeftButton);
    ASSERT_TRUE(boxes.said().contains(said)) << boxes.said().toStdString();
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("N5.oma")));
    clickrow();
    EXPECT_NE(page.importrecordsshown, showna);
    EXPECT_TRUE(page.ImportfilebtnClick()) << boxes.said().toStdString();
    EXPECT_EQ(readbytes(traces + QStringLiteral("N5.nidek")), traceb);
    EXPECT_EQ(readlines(traces + QStringLiteral("N5.oma")), page.importrecordsshown);
    EXPECT_EQ(page.importrecordsshown,
              importrecords({file, QStringLiteral("N5.nidek"), QString(), QStringLiteral("Nidek")}));
}

// A file larger than any job under a job's name is never read whole, on each road that reads a file
// as a job: the job object, the trace list's note, a scanned file that grew after the scan, the
// laboratory's file a merge reads, an export. A file at the bound is a job still.
TEST_F(programfixture, AFileLargerThanAJobIsNeverReadWhole)
{
    constexpr qint64 bound = 16 * 1024 * 1024; // the largest job file read, written out
    const QString source = root + QStringLiteral("bigsource/");
    const QByteArray job = jobbytes("BIG1");
    // Sparse files: the job's records, then noughts up to the size.
    auto sized = [&job](const QString &path, qint64 size) {
        if (!writebytes(path, job))
            return false;
        QFile file(path);
        return file.resize(size);
    };
    ASSERT_TRUE(sized(traces + QStringLiteral("EDGE.oma"), bound));
    ASSERT_TRUE(sized(traces + QStringLiteral("BIG.oma"), bound + 1));
    ASSERT_NO_FATAL_FAILURE(startprogram());

    // The job object.
    tomafileobj edge;
    EXPECT_TRUE(edge.readomafile(traces + QStringLiteral("EDGE.oma")));
    tomafileobj big;
    EXPECT_FALSE(big.readomafile(traces + QStringLiteral("BIG.oma")));
    EXPECT_TRUE(big.omastrasansi.isEmpty());

    // The trace list's note.
    const tracenotetexts texts;
    EXPECT_EQ(readtracenote(traces + QStringLiteral("BIG.oma"), QString(), texts).note, texts.errorreading);
    EXPECT_EQ(readtracenote(traces + QStringLiteral("EDGE.oma"), QString(), texts).note,
              QStringLiteral("18.00"));

    // A file scanned at its size, grown past the bound before it is chosen.
    ASSERT_TRUE(writebytes(source + QStringLiteral("GROWN.oma"), job));
    const QList<timportfile> scanned = scanimportfolder(source, QStringLiteral("*.oma"), false);
    ASSERT_EQ(scanned.size(), 1);
    ASSERT_FALSE(importrecords(scanned.first()).isEmpty());
    ASSERT_TRUE(sized(source + QStringLiteral("GROWN.oma"), bound + 1));
    EXPECT_TRUE(importrecords(scanned.first()).isEmpty());

    // The laboratory's file a merge reads: nothing of it is taken.
    tomafileobj merged;
    merged.omalist = {QStringLiteral("JOB=M1"), QStringLiteral("DBL=18.00")};
    merged.listtoomastr();
    merged.mergeomafile(traces + QStringLiteral("BIG.oma"));
    EXPECT_TRUE(merged.omalist == (QStringList{QStringLiteral("JOB=M1"), QStringLiteral("DBL=18.00")}));

    // An export: said, nothing written.
    const QString exportfolder = root + QStringLiteral("bigexport/");
    QDir().mkpath(exportfolder);
    QString why;
    EXPECT_EQ(exportjob(traces + QStringLiteral("BIG.oma"), exportfolder, QStringLiteral("orbilex"),
                        QStringLiteral("2.37"), QDateTime::currentDateTime(), false, &why),
              texportresult::failed);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(exportfolder + QStringLiteral("BIG.oma")));
}

namespace
{

// Answers "Yes to All" where it is offered, else No where it may, else OK; every box is recorded.
class yestoallrecorder : public dialogprovider
{
public:
    QStringList messages;
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        if (request.buttons.contains(tmsgdlgbtn::yestoall))
            return mryestoall;
        return request.buttons.contains(tmsgdlgbtn::no) ? mrno : mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }
    QString said() const { return messages.join(QStringLiteral(" / ")); }

private:
    dialogprovideroverride m_install{this};
};

// A road that takes in every file of a folder in one run.
struct truntakesin {
    const char *name;
    // The file of the two that gives the job, and the one refused.
    const char *kept;
    const char *refused;
    std::function<void(TTracerfm &window, const QString &source)> run;
    // The two files are "A1.oma" in two subfolders ("one" gives the job) instead of "A1.OMA" and
    // "A1.oma" side by side.
    bool subfolders = false;
};

} // namespace

// Two files of one folder that give one job ("A1.OMA" and "A1.oma", or "A1.oma" in two subfolders) in
// one run: the first taken gives
// the job, the other is refused and named, and the job is never replaced by the second file of the
// same run, also after "Yes to All" was answered for a job that was there before the run (0K). Each
// road that takes in a whole folder is a row.
TEST_F(programfixture, ASecondFileOfTheSameRunNeverReplacesTheJobTheFirstGave)
{
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    const truntakesin roads[] = {
        {"Import All: TImportpage::ImportAllBtnClick", "A1.OMA", "A1.oma",
         [](TTracerfm &window, const QString &source) {
             TImportpage &page = *window.Importpage;
             page.ImportFolderEd->setText(source);
             page.ImportExtEd->setText(QStringLiteral("*.oma"));
             page.ImportScanbtnClick();
             ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 3);
             page.ImportAllBtnClick();
         }},
        {"EXTERNAL=: copyexternaljobs", "A1.oma", "A1.OMA",
         [](TTracerfm &window, const QString &) { window.MainTimerTimer(); }},
        {"Import All, subfolders: TImportpage::ImportAllBtnClick", "one/A1.oma", "two/A1.oma",
         [](TTracerfm &window, const QString &source) {
             TImportpage &page = *window.Importpage;
             page.ImportFolderEd->setText(source);
             page.ImportExtEd->setText(QStringLiteral("*.oma"));
             page.Subfolderscb->setChecked(true);
             page.ImportScanbtnClick();
             ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 3);
             page.ImportAllBtnClick();
         },
         true},
    };
    for (const truntakesin &road : roads) {
        SCOPED_TRACE(road.name);
        w.reset();
        const QString source = root + QStringLiteral("source/");
        QDir(source).removeRecursively();
        QDir(traces).removeRecursively();
        QDir(lan).removeRecursively();
        QDir().mkpath(lan);
        ASSERT_TRUE(writebytes(traces + QStringLiteral("0K.oma"), jobbytes("old")));
        ASSERT_TRUE(writebytes(source + QStringLiteral("0K.oma"), jobbytes("0K")));
        ASSERT_TRUE(writebytes(source + QString::fromLatin1(road.subfolders ? "one/A1.oma" : "A1.OMA"),
                               jobbytes("upper")));
        ASSERT_TRUE(writebytes(source + QString::fromLatin1(road.subfolders ? "two/A1.oma" : "A1.oma"),
                               jobbytes("lower")));
        const QByteArray keptjob =
            QLatin1String(road.kept) == QLatin1String(road.subfolders ? "one/A1.oma" : "A1.OMA") ? "upper"
                                                                                                 : "lower";
        yestoallrecorder boxes;
        const QString name = QString::fromLatin1(road.name);
        ASSERT_NO_FATAL_FAILURE(startprogram(
            name.startsWith(QLatin1String("EXTERNAL"))
                ? QStringList{QStringLiteral("EXTERNAL=") + source, QStringLiteral("LAB=Lan Lab")}
                : QStringList{QStringLiteral("SUPER")}));
        ASSERT_NO_FATAL_FAILURE(road.run(*w, source));
        QString said = boxes.said();
        said.replace(root, QStringLiteral("<root>/"));
        // The job that was there before the run is replaced by the run's file of its name.
        EXPECT_TRUE(readbytes(traces + QStringLiteral("0K.oma")).contains("JOB=0K\r\n"))
            << said.toStdString();
        // The job the first file gave stays; the second file is named with the job it would have been.
        EXPECT_TRUE(readbytes(traces + QStringLiteral("A1.oma")).contains("JOB=" + keptjob + "\r\n"))
            << readbytes(traces + QStringLiteral("A1.oma")).left(40).toStdString() << " | "
            << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("A1.OMA")));
        EXPECT_TRUE(said.contains(QLatin1String(road.refused)) &&
                    said.contains(QLatin1String("gave the job A1 already")))
            << said.toStdString();
        // No question treats the first file's job as one that was there before.
        for (const QString &message : std::as_const(boxes.messages))
            EXPECT_FALSE(message.contains(QLatin1String("A1")) && message.contains(QLatin1String("?")))
                << message.toStdString();
        w.reset();
    }
}

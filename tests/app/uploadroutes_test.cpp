#include "app/tracelistcache.h"
#include "app/uploadrefs.h"
#include "app/uploadroutes.h"

#include "platform/clock.h"
#include "platform/formatsettings.h"
#include "common/testsupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 7));

platform::FormatSettings dayfirst()
{
    platform::FormatSettings fs;
    fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    fs.timeSeparator = QLatin1Char(':');
    return fs;
}

// A job of 12 records with its trace format in the middle.
QStringList job(const QStringList &extra = {})
{
    QStringList records{QStringLiteral("REQ=FIL"),
                        QStringLiteral("JOB=1234"),
                        QStringLiteral("DBL=18.00"),
                        QStringLiteral("CIRC=150.00;150.20"),
                        QStringLiteral("HBOX=50.00;50.10"),
                        QStringLiteral("VBOX=30.00;30.10"),
                        QStringLiteral("FTYP=2")};
    records << extra;
    records << QStringLiteral("TRCFMT=1;4;E;R;F") << QStringLiteral("R=2500;2500;2500;2500")
            << QStringLiteral("TRCFMT=1;4;E;L;F") << QStringLiteral("R=2500;2500;2500;2500")
            << QStringLiteral("_ASASCII=QVL;x");
    return records;
}

} // namespace

TEST(UploadRoutes, RouteFollowsTheLaboratoryFlags)
{
    EXPECT_EQ(chooseuploadroute(true, true, true), tuploadroute::copy);
    EXPECT_EQ(chooseuploadroute(false, true, true), tuploadroute::webservice);
    EXPECT_EQ(chooseuploadroute(false, true, false), tuploadroute::script);
    EXPECT_EQ(chooseuploadroute(false, false, false), tuploadroute::ftp);
}

// The note judged is the one of the job file as it stands when it is sent, read in the texts given,
// whatever the list showed of it.
TEST(UploadRoutes, OnlyTracesWithNumberOrEmptyNoteAndAReferenceGo)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    struct tcase {
        const char *reference;
        QStringList records; // empty: no file at all
        bool accepted;
        const char *message;
    } cases[] = {
        {"ACME1", {"JOB=1", "DBL=18.5"}, true, ""},
        {"ACME1", {"JOB=1", "DBL=18,5"}, true, ""},
        {"ACME1", {"JOB=1", "DBL= 18.00 ", "_Uploaded=240229"}, true, ""},
        {"No Reference", {"JOB=1", "DBL=18"}, false, "No Reference"},
        {"ACME1", {"JOB=1"}, false, "Not Uploaded ACME1\nDBL required"},
        {"ACME1", {"JOB=1", "DBL=0"}, false, "Not Uploaded ACME1\nPlease enter DBL"},
        {"ACME1", {"JOB=1", "DBL="}, false, "Not Uploaded ACME1\nPlease enter DBL"},
        {"ACME1",
         {"JOB=1", "DBL=18.00", "BAD=Right:bad radii"},
         false,
         "Not Uploaded ACME1\nError:Right:bad radii"},
        {"ACME1", {}, false, "Not Uploaded ACME1\nError reading file"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::string(c.reference) + " / " + c.records.join(QLatin1Char(' ')).toStdString());
        const QString path = tmp.filePath(QStringLiteral("job.oma"));
        QFile::remove(path);
        if (!c.records.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.records.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        }
        const ttraceentrycheck check = checktraceentry(QString::fromLatin1(c.reference), path,
                                                       tracenotetexts(), QStringLiteral("Not Uploaded"));
        EXPECT_EQ(check.accepted, c.accepted);
        EXPECT_EQ(check.message, QString::fromLatin1(c.message));
    }
    // In the program's language.
    QFile file(tmp.filePath(QStringLiteral("job.oma")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("JOB=1\r\n");
    file.close();
    tracenotetexts french;
    french.dblnotset = QStringLiteral("DBL requis");
    const ttraceentrycheck check =
        checktraceentry(QStringLiteral("ACME1"), file.fileName(), french, QStringLiteral("Non envoy\u00e9"));
    EXPECT_FALSE(check.accepted);
    EXPECT_EQ(check.message, QStringLiteral("Non envoy\u00e9 ACME1\nDBL requis"));
}

TEST(UploadRoutes, CopyTargetTakesTheSubFolderBeforeTheFirstDash)
{
    struct tcase {
        const char *file;
        const char *path;
    } cases[] = {
        {"ACC12-job7.oma", "/lan/in/ACC12/job7.oma"},
        {"ACC12-job-7.oma", "/lan/in/ACC12/job-7.oma"},
        {"job7.oma", "/lan/in/job7.oma"},
        // No customer before the "-": refused, never "job7.oma" in the folder itself.
        {"-job7.oma", nullptr},
        // A sub-folder that would leave the target folder is not taken.
        {"..-job7.oma", "/lan/in/..-job7.oma"},
        {".-job7.oma", "/lan/in/.-job7.oma"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.file);
        const tcopytarget target = copytarget(QStringLiteral("/lan/in"), QString::fromLatin1(c.file));
        if (!c.path) {
            EXPECT_TRUE(target.refusal.contains(QString::fromLatin1(c.file))) << target.refusal.toStdString();
            continue;
        }
        EXPECT_EQ(target.path(), QString::fromLatin1(c.path));
        EXPECT_TRUE(target.refusal.isEmpty());
    }
    // Without sub-folders every name is taken whole.
    EXPECT_EQ(copytarget(QStringLiteral("/lan/in"), QStringLiteral("-job7.oma"), false).path(),
              QStringLiteral("/lan/in/-job7.oma"));
    EXPECT_EQ(copytarget(QStringLiteral("\\\\lan\\in\\"), QStringLiteral("a.oma")).folder,
              QStringLiteral("//lan/in/"));
}

TEST(UploadRoutes, FtpFoldersAndNames)
{
    EXPECT_EQ(ftpremotefolders(false, QStringLiteral("private/folder/orbilex/"), QStringLiteral("traces"),
                               false, QStringLiteral("1234")),
              (QStringList{QStringLiteral("traces"), QStringLiteral("1234")}));
    // The account already in the folder, or one folder for all accounts: no account folder.
    EXPECT_EQ(
        ftpremotefolders(false, QString(), QStringLiteral("traces/1234"), false, QStringLiteral("1234")),
        QStringList{QStringLiteral("traces/1234")});
    EXPECT_EQ(ftpremotefolders(false, QString(), QStringLiteral("traces"), true, QStringLiteral("1234")),
              QStringList{QStringLiteral("traces")});
    // Whole folder names: the account's text inside another folder's name is no account folder.
    const struct {
        const char *folder, *account;
        bool included;
    } names[] = {{"lab10/traces", "10", false},     {"traces/10", "10", true},       {"a\\10\\traces", "10", true},
                 {"traces/100", "10", false},       {"traces/Ab", "ab", true},      {"x/a/b/y", "a/b", true},
                 {"x/ab/y", "a/b", false},          {"traces", "", false},
                 // A server finds its folders in any letter case, and é written either way.
                 {"labs/ACC12/traces", "acc12", true}, {"x/A/B", "a/b", true},  {"caf\u00e9/t", "cafe\u0301", true},
                 {"traces/acc12x", "ACC12", false}};
    for (const auto &n : names) {
        SCOPED_TRACE(std::string(n.folder) + " / " + n.account);
        EXPECT_EQ(foldernamesinclude(QString::fromUtf8(n.folder), QString::fromUtf8(n.account)), n.included);
        if (*n.account) {
            EXPECT_EQ(ftpremotefolders(false, QString(), QString::fromUtf8(n.folder), false,
                                       QString::fromUtf8(n.account))
                          .size(),
                      n.included ? 1 : 2);
        }
    }
    // The UPLOAD switch sends to the Fenwright folder alone.
    EXPECT_EQ(ftpremotefolders(true, QStringLiteral("private/folder/orbilex/"), QStringLiteral("traces"),
                               false, QStringLiteral("1234")),
              QStringList{QStringLiteral("private/folder/orbilex/")});

    EXPECT_EQ(ftpremotename(QStringLiteral("Acme.oma"), true, QStringLiteral("1234")),
              QStringLiteral("1234_Acme.oma"));
    EXPECT_EQ(ftpremotename(QStringLiteral("Acme.oma"), false, QStringLiteral("1234")),
              QStringLiteral("Acme.oma"));
}

TEST(UploadRoutes, RequestedReferencesMatchTheNameWithoutExtension)
{
    const QStringList refs{QStringLiteral("acme1"), QStringLiteral("B2")};
    EXPECT_TRUE(matchesuploadrefs(QStringLiteral("ACME1.oma"), refs));
    EXPECT_TRUE(matchesuploadrefs(QStringLiteral("b2.OMA"), refs));
    EXPECT_FALSE(matchesuploadrefs(QStringLiteral("acme12.oma"), refs));
    EXPECT_FALSE(matchesuploadrefs(QStringLiteral("acme1.oma"), {}));
    // A dotted job's name is matched whole: neither its first part nor all but its last part names it.
    EXPECT_TRUE(matchesuploadrefs(QStringLiteral("Job.Left.oma"), {QStringLiteral("JOB.LEFT")}));
    EXPECT_FALSE(matchesuploadrefs(QStringLiteral("Job.Left.oma"), {QStringLiteral("job")}));
    EXPECT_FALSE(matchesuploadrefs(QStringLiteral("A.B.C.oma"), {QStringLiteral("a.b")}));
}

// One reference selects one job: exactly its name or the name the program gives it, else the one
// job differing only in letter case; a reference fitting two jobs selects none and names both.
TEST(UploadRoutes, OneReferenceSelectsOneJob)
{
    const QStringList files{"a%20b.oma", "a%2520b.oma", "Case.oma", "case.oma", "A1.oma", "50%25.oma",
                            "Job.Left.oma", "X.Y.Z.oma"};
    const struct {
        const char *refs;
        QStringList jobs;
        QStringList missing;
        QStringList ambiguous;
    } cases[] = {
        {"a%20b", {}, {}, {"a%20b"}},
        {"CASE", {}, {}, {"CASE"}},
        {"case;Case", {"case.oma", "Case.oma"}, {}, {}},
        {"A1;NOPE", {"A1.oma"}, {"NOPE"}, {}},
        {"a1", {"A1.oma"}, {}, {}},
        {"50%", {"50%25.oma"}, {}, {}},
        {"a b", {"a%20b.oma"}, {}, {}},
        {"A1;CASE", {"A1.oma"}, {}, {"CASE"}},
        // A dotted job is named by its whole name alone.
        {"JOB.LEFT", {"Job.Left.oma"}, {}, {}},
        {"job", {}, {"job"}, {}},
        {"x.y", {}, {"x.y"}, {}},
        {"x.y.z;A1", {"X.Y.Z.oma", "A1.oma"}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refs);
        const tuploadrefsselection selection =
            selectuploadrefs(files, QString::fromLatin1(c.refs).split(QLatin1Char(';')));
        EXPECT_EQ(selection.jobs, c.jobs);
        EXPECT_EQ(selection.missing, c.missing);
        EXPECT_EQ(selection.ambiguous, c.ambiguous);
        EXPECT_EQ(selection.refusals.size(), c.ambiguous.size() + (c.missing.isEmpty() ? 0 : 1));
        for (const QString &missing : c.missing)
            EXPECT_TRUE(selection.refusals.join(' ').contains(missing));
    }
    // A refusal names both jobs.
    const tuploadrefsselection twins = selectuploadrefs(files, {QStringLiteral("CASE")});
    ASSERT_EQ(twins.refusals.size(), 1);
    EXPECT_TRUE(twins.refusals.first().contains(QLatin1String("Case.oma")));
    EXPECT_TRUE(twins.refusals.first().contains(QLatin1String("case.oma")));
}

TEST(UploadRoutes, FirstUploadStampsDateAndTimeLaterOnesTheDate)
{
    const platform::ScopedUserFormatSettings format(dayfirst());
    QStringList records = job();
    ASSERT_TRUE(stampuploaded(records, when));
    const int trcfmt = records.indexOf(QStringLiteral("TRCFMT=1;4;E;R;F"));
    EXPECT_EQ(records.at(trcfmt - 1), QStringLiteral("_Uploaded=09/03/2024 14:05:07"));
    EXPECT_EQ(records.size(), job().size() + 1);

    ASSERT_TRUE(stampuploaded(records, when.addDays(1)));
    EXPECT_EQ(records.at(trcfmt - 1), QStringLiteral("_Uploaded=10/03/2024"));
    EXPECT_EQ(records.size(), job().size() + 1);
}

TEST(UploadRoutes, SmallJobsAndJobsWithoutTraceFormatAreNotStamped)
{
    QStringList small = job().mid(0, 10);
    const QStringList keptsmall = small;
    EXPECT_FALSE(stampuploaded(small, when));
    EXPECT_EQ(small, keptsmall);

    QStringList notrace = job();
    notrace.removeAll(QStringLiteral("TRCFMT=1;4;E;R;F"));
    notrace.removeAll(QStringLiteral("TRCFMT=1;4;E;L;F"));
    notrace << QStringLiteral("X=1") << QStringLiteral("Y=2");
    const QStringList kept = notrace;
    EXPECT_FALSE(stampuploaded(notrace, when));
    EXPECT_EQ(notrace, kept);
}

TEST(UploadRoutes, FrameTypeOfTheCorrection)
{
    struct tcase {
        const char *ftyp; // nullptr: no FTYP record
        const char *trcfmt;
        int frametype;
    } cases[] = {
        {"1", "1;4;E;R;F", 1}, {"3;2", "1;4;E;R;F", 2},   {"3;~", "1;4;E;R;F", 3},
        {"x", "1;4;E;R;F", 0}, {nullptr, "1;4;E;R;F", 2}, {nullptr, "1;4;E;R;P", 3},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.ftyp ? c.ftyp : "none");
        QStringList records{QStringLiteral("REQ=FIL")};
        if (c.ftyp)
            records << QStringLiteral("FTYP=") + QString::fromLatin1(c.ftyp);
        records << QStringLiteral("TRCFMT=") + QString::fromLatin1(c.trcfmt);
        EXPECT_EQ(correctionframetype(records), c.frametype);
    }
    EXPECT_EQ(correctionforframetype(1, QStringLiteral("0.5"), QStringLiteral("0.2")), QStringLiteral("0.5"));
    EXPECT_EQ(correctionforframetype(2, QStringLiteral("0.5"), QStringLiteral("0.2")), QStringLiteral("0.5"));
    EXPECT_EQ(correctionforframetype(3, QStringLiteral("0.5"), QStringLiteral("0.2")), QStringLiteral("0.2"));
    EXPECT_EQ(correctionforframetype(4, QStringLiteral("0.5"), QStringLiteral("0.2")), QString());
}

TEST(UploadRoutes, CorrectionRecordsKeepTheValuesBeforeTheFirstCorrection)
{
    const platform::ScopedUserFormatSettings format(dayfirst());
    QStringList records = job();
    const tcorrectionbefore first = correctionbefore(records);
    EXPECT_EQ(first.circ, QStringLiteral("150.00;150.20"));
    addcorrectionrecords(records, first, QStringLiteral("0.50"), when);
    const int at = records.indexOf(QStringLiteral("TRCFMT=1;4;E;R;F"));
    EXPECT_EQ(records.mid(at - 5, 5),
              (QStringList{QStringLiteral("_B4CIRC=150.00;150.20"), QStringLiteral("_B4HBOX=50.00;50.10"),
                           QStringLiteral("_B4VBOX=30.00;30.10"), QStringLiteral("_CORRECT=0.50"),
                           QStringLiteral("_CORR=09/03/2024 14:05:07")}));

    // A second correction: the window changed CIRC, the values before stay those of the first.
    records.replace(records.indexOf(QStringLiteral("CIRC=150.00;150.20")),
                    QStringLiteral("CIRC=153.14;153.34"));
    const tcorrectionbefore second = correctionbefore(records);
    EXPECT_EQ(second.circ, QStringLiteral("150.00;150.20"));
    addcorrectionrecords(records, second, QStringLiteral("0.30"), when);
    EXPECT_EQ(records.filter(QStringLiteral("_B4")).size(), 3);
    EXPECT_EQ(records.filter(QStringLiteral("_CORR")).size(), 2);
    EXPECT_TRUE(records.contains(QStringLiteral("_CORRECT=0.30")));
    EXPECT_TRUE(records.contains(QStringLiteral("_B4CIRC=150.00;150.20")));
    EXPECT_EQ(records.size(), job().size() + 5);

    // A correction record with no date beside it goes too: the job carries the one applied alone.
    QStringList undated = job();
    undated.insert(undated.indexOf(QStringLiteral("TRCFMT=1;4;E;R;F")), QStringLiteral("_CORRECT=2.01"));
    addcorrectionrecords(undated, correctionbefore(undated), QStringLiteral("0.20"), when);
    EXPECT_EQ(undated.filter(QStringLiteral("_CORRECT=")), QStringList{QStringLiteral("_CORRECT=0.20")});
    EXPECT_EQ(undated.size(), job().size() + 5);
}

// Temporaries that killed copies left in a laboratory's folder go at the next copy into that folder
// once they are older than an hour; fresh ones (a copy running beside) and other programs' files stay.
TEST(UploadRoutes, ACopyRemovesItsOwnStaleTemporariesFromTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lab = dir.path() + QStringLiteral("/lab/");
    const QString source = dir.path() + QStringLiteral("/A1.oma");
    ASSERT_TRUE(QDir().mkpath(lab + QStringLiteral("ACC1")));
    {
        QFile job(source);
        ASSERT_TRUE(job.open(QIODevice::WriteOnly));
        job.write("REQ=FIL\r\n");
    }
    struct tcase {
        const char *name;
        int agehours;
        bool stays;
    };
    const tcase cases[] = {{"A1.oma.k3x9a0zq.$$$", 2, false}, {"ACC1/B7.oma.0000abcd.$$$", 2, false},
                           {".~abcdefgh.$$$", 2, false},      {"A1.oma.k3x9a0zq.$$$.keep", 2, true},
                           {"B2.oma.fresh123.$$$", 0, true},  {"REPORT.$$$", 2, true},
                           {"B2.oma.UPPER123.$$$", 2, true},  {"B2.oma.short.$$$", 2, true},
                           {"notes.backup.$$$", 2, true},     {"plan.draft1.$$$", 2, true},
                           {"B2.oma.k3x9a0z.$$$", 2, true},   {"B2.oma.k3x9a0zqr.$$$", 2, true}};
    const QDateTime now = QDateTime::currentDateTime();
    for (const tcase &c : cases) {
        QFile file(lab + QLatin1String(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name;
        file.write("part of a job");
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(
            file.setFileTime(now.addSecs(-3600 * c.agehours - 60), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(copytolanfolder(source, lab).copied);
    ASSERT_TRUE(
        copytolanfolder(dir.path() + QStringLiteral("/A1.oma"), lab + QStringLiteral("ACC1"), false).copied);
    for (const tcase &c : cases)
        EXPECT_EQ(QFile::exists(lab + QLatin1String(c.name)), c.stays) << c.name;
    EXPECT_TRUE(QFile::exists(lab + QStringLiteral("A1.oma")));
    EXPECT_TRUE(QFile::exists(lab + QStringLiteral("ACC1/A1.oma")));
}

// A copy that cannot be made says why in its log line, and leaves the laboratory's folder as it was.
TEST(UploadRoutes, ACopyThatCannotBeMadeSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lab = dir.path() + QStringLiteral("/lab/");
    const QString source = dir.path() + QStringLiteral("/A1.oma");
    {
        QFile job(source);
        ASSERT_TRUE(job.open(QIODevice::WriteOnly));
        job.write("REQ=FIL\r\n");
    }
    ASSERT_TRUE(QDir().mkpath(lab + QStringLiteral("A1.oma/inside")));
    const struct {
        const char *what;
        QString folder;
        QString log;
    } cases[] = {
        {"no laboratory folder", dir.path() + QStringLiteral("/unmounted"),
         QStringLiteral("Copy error:3 Copy file ") + dir.path() + QStringLiteral("/unmounted not found")},
        {"a folder under the job's name", lab,
         QStringLiteral("Copy error:5 Copy file ") + lab + QStringLiteral("A1.oma is a folder")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const tlancopy copy = copytolanfolder(source, c.folder);
        EXPECT_FALSE(copy.copied);
        EXPECT_EQ(copy.log, c.log);
    }
    EXPECT_EQ(QDir(lab).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("A1.oma")});
    EXPECT_EQ(QDir(lab + QStringLiteral("A1.oma")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("inside")});
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/unmounted")).exists());
}

// A laboratory's account is written into its file by the routines that judge it (storelabaccount for a
// question's answer, Lab set up's writes after its own checks): a road that writes UserAccountnumber
// itself would keep an account in the file's own [Data] section, or one the code page cannot hold.
TEST(UploadRoutes, EveryAccountWriteGoesThroughTheAccountCheck)
{
    const QStringList allowed{QStringLiteral("app/uploadroutes.cpp storelabaccount"),
                              QStringLiteral("app/pages/labsetup.cpp writelabsetup"),
                              QStringLiteral("app/pages/labsetup.cpp putlabaccounts")};
    QStringList around;
    const int files = testsupport::scansources({}, {QStringLiteral("*.cpp")}, [&](const testsupport::tsourceline &s) {
        // The key named in a write, or kept in a variable a write takes.
        if (!s.line.contains(QLatin1String("\"UserAccountnumber\""), Qt::CaseInsensitive) ||
            s.line.contains(QLatin1String("readString")) || s.line.contains(QLatin1String("str(ini")))
            return;
        if (!allowed.contains(s.file + QLatin1Char(' ') + s.function))
            around << s.file + QLatin1Char(':') + QString::number(s.number) + QLatin1Char(' ') + s.line.trimmed();
    });
    EXPECT_GT(files, 100);
    EXPECT_TRUE(around.isEmpty()) << around.join(QLatin1Char('\n')).toStdString();
}

// Whether an upload run completed is worked out in one routine for every road that confirms a run (the
// trace upload and the Measurements page): a road that counts its own files, or shows "Upload
// completed" itself, could say so for a run whose job went changed, or one that sent nothing.
TEST(UploadRoutes, EveryRoadLearnsFromOneRoutineWhetherItsRunCompleted)
{
    QStringList around;
    int callers = 0;
    const int files =
        testsupport::scansources({}, {QStringLiteral("*.cpp")}, [&](const testsupport::tsourceline &s) {
            const QString code = s.line.section(QStringLiteral("//"), 0, 0);
            const QString where = s.file + QLatin1Char(' ') + s.function;
            if (code.contains(QLatin1String("sayuploadrunend(")) &&
                where != QLatin1String("app/uploadroutes.cpp sayuploadrunend"))
                ++callers;
            const bool completed = code.contains(QLatin1String("\"Upload completed\"")) ||
                                   code.contains(QLatin1String("gUploadcompletemess"));
            if (completed && where != QLatin1String("app/uploadroutes.cpp sayuploadrunend") &&
                s.file != QLatin1String("app/userconst.cpp"))
                around << s.file + QLatin1Char(':') + QString::number(s.number) + QLatin1Char(' ') +
                              code.trimmed();
            // "Upload Failed" is put together for a run only by that routine; Send Log and the daily control
            // shapes, which never confirm a run, say their own failures through the same text.
            if (code.contains(QLatin1String("uploadfailedmessage(")) &&
                !QStringList{
                    QStringLiteral("app/uploadroutes.cpp uploadfailedmessage"),
                    QStringLiteral("app/uploadroutes.cpp sayuploadrunend"),
                    QStringLiteral("app/services/tracerfm_services.cpp TTracerfm::SendftplogbtnClick"),
                    QStringLiteral("app/pages/tracerfm_pages.cpp TTracerfm::Uploadcontroldata")}
                     .contains(where))
                around << s.file + QLatin1Char(':') + QString::number(s.number) + QLatin1Char(' ') +
                              code.trimmed();
        });
    EXPECT_GT(files, 100);
    // The trace upload and the Measurements page.
    EXPECT_EQ(callers, 2);
    EXPECT_TRUE(around.isEmpty()) << "decide a run's end their own way:\n"
                                  << around.join(QLatin1Char('\n')).toStdString();
}

// A laboratory's own folders are left out only for that laboratory: its upload ini named in another
// letter case or through a link is that file. Another laboratory's folders of the kind sent are left out
// too (two files of one laboratory share them); its folders of the other kind and the program's stay in.
TEST(UploadRoutes, OnlyTheLaboratorysOwnFoldersAreLeftOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString labs = dir.path() + QStringLiteral("/config_files/");
    ASSERT_TRUE(QDir().mkpath(labs));
    for (const char *file : {"labaupload.ini", "labbupload.ini"}) {
        QFile ini(labs + QLatin1String(file));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(labs, dir.path() + QStringLiteral("/labslink")));
    const QString a = labs + QStringLiteral("labaupload.ini");
    const QString b = labs + QStringLiteral("labbupload.ini");
    const QList<townfolder> own{{QStringLiteral("the trace folder"), dir.path() + QStringLiteral("/traces")},
                                {QStringLiteral("A's Folder"), dir.path() + QStringLiteral("/a"), true, a},
                                {QStringLiteral("A's Measurements"), dir.path() + QStringLiteral("/am"), true,
                                 a, tlabfilekind::measurements},
                                {QStringLiteral("B's Folder"), dir.path() + QStringLiteral("/b"), true, b},
                                {QStringLiteral("B's Measurements"), dir.path() + QStringLiteral("/bm"), true,
                                 b, tlabfilekind::measurements}};
    const auto captions = [](const QList<townfolder> &folders) {
        QStringList list;
        for (const townfolder &folder : folders)
            list << folder.caption;
        return list;
    };
    const struct {
        const char *name;
        QString labini;
        tlabfilekind kind;
        QStringList kept;
    } rows[] = {
        {"no laboratory, jobs",
         QString(),
         tlabfilekind::jobs,
         {"the trace folder", "A's Measurements", "B's Measurements"}},
        {"no laboratory, measurements",
         QString(),
         tlabfilekind::measurements,
         {"the trace folder", "A's Folder", "B's Folder"}},
        {"A, jobs", a, tlabfilekind::jobs, {"the trace folder", "B's Measurements"}},
        {"A, measurements", a, tlabfilekind::measurements, {"the trace folder", "B's Folder"}},
        {"A in capitals",
         labs + QStringLiteral("LABAupload.ini"),
         tlabfilekind::jobs,
         {"the trace folder", "B's Measurements"}},
        {"A through a link",
         dir.path() + QStringLiteral("/labslink/labaupload.ini"),
         tlabfilekind::measurements,
         {"the trace folder", "B's Folder"}},
        {"B, jobs", b, tlabfilekind::jobs, {"the trace folder", "A's Measurements"}},
        {"B, measurements", b, tlabfilekind::measurements, {"the trace folder", "A's Folder"}},
        {"a laboratory without folders, jobs",
         labs + QStringLiteral("labcupload.ini"),
         tlabfilekind::jobs,
         {"the trace folder", "A's Measurements", "B's Measurements"}},
        {"a laboratory without folders, measurements",
         labs + QStringLiteral("labcupload.ini"),
         tlabfilekind::measurements,
         {"the trace folder", "A's Folder", "B's Folder"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(captions(ownfoldersbesides(own, row.labini, row.kind)), row.kept);
    }
}

// A copy is refused where it would stand among another laboratory's files of the other kind in a place
// the sender's own folders do not already give it: a Measurements folder inside a Folder two laboratory
// files share (as written, through a link, in other letters) takes the measurements of both, and a Folder
// holding the other's Measurements folder takes the jobs; so does a Measurements folder shared inside one
// laboratory's own Folder. A job into another's Measurements folder, a measurement into another's Folder
// or its sub-folder that is not also a Measurements folder, and any copy into the program's own folders
// stay refused.
TEST(UploadRoutes, ACopyIsRefusedOnlyWhereItWouldStandAmongAnotherLaboratorysFilesOfTheOtherKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path() + QLatin1Char('/');
    for (const char *folder : {"lab/meas", "lab/66", "lab2", "pm", "traces", "labs"})
        ASSERT_TRUE(QDir().mkpath(d + QLatin1String(folder)));
    ASSERT_TRUE(QFile::link(d, d + QStringLiteral("dlink")));
    const QString a = d + QStringLiteral("labs/demoupload.ini");
    const QString b = d + QStringLiteral("labs/pairupload.ini");
    const auto folders = [&](const QString &ini, const QString &name, const QString &folder,
                             const QString &measurements) {
        QList<townfolder> own{{name + QStringLiteral("'s Folder"), d + folder, true, ini}};
        if (!measurements.isEmpty())
            own.append({name + QStringLiteral("'s Measurements"), d + measurements, true, ini,
                        tlabfilekind::measurements});
        return own;
    };
    const QList<townfolder> program{{QStringLiteral("the trace folder"), d + QStringLiteral("traces")}};
    const QList<townfolder> demo =
        folders(a, QStringLiteral("A"), QStringLiteral("lab"), QStringLiteral("lab/meas"));
    const auto jobs = tlabfilekind::jobs;
    const auto measurements = tlabfilekind::measurements;
    const struct {
        const char *name;
        QList<townfolder> pair;
        QString sender;
        tlabfilekind kind;
        const char *target; // below d
        const char *refusedby;
    } rows[] = {
        {"identical folders, A's measurement", folders(b, "B", "lab", "lab/meas"), a, measurements,
         "lab/meas", ""},
        {"identical folders, B's measurement", folders(b, "B", "lab", "lab/meas"), b, measurements,
         "lab/meas", ""},
        {"identical folders, A's job", folders(b, "B", "lab", "lab/meas"), a, jobs, "lab", ""},
        {"identical folders, A's job of account meas", folders(b, "B", "lab", "lab/meas"), a, jobs,
         "lab/meas", ""},
        {"identical folders through a link and in capitals, A's measurement",
         folders(b, "B", "dlink/lab", "LAB/MEAS"), a, measurements, "lab/meas", ""},
        {"identical folders through a link and in capitals, B's measurement",
         folders(b, "B", "dlink/lab", "LAB/MEAS"), b, measurements, "dlink/LAB/meas", ""},
        {"B takes no measurements, A's measurement", folders(b, "B", "lab", ""), a, measurements, "lab/meas",
         ""},
        {"B takes no measurements, B's job", folders(b, "B", "lab", ""), b, jobs, "lab", ""},
        {"one Measurements folder inside A's Folder, B's measurement", folders(b, "B", "lab2", "lab/meas"), b,
         measurements, "lab/meas", ""},
        {"one Measurements folder inside A's Folder, A's measurement", folders(b, "B", "lab2", "lab/meas"), a,
         measurements, "lab/meas", ""},
        {"one Measurements folder inside A's Folder, B's measurement in a sub-folder of it",
         folders(b, "B", "lab2", "lab/meas/sub"), b, measurements, "lab/meas/sub", ""},
        {"B's Folder is A's Measurements folder, B's job", folders(b, "B", "lab/meas", "pm"), b, jobs,
         "lab/meas", "A's Measurements"},
        {"B's Folder is A's Measurements folder, A's measurement", folders(b, "B", "lab/meas", "pm"), a,
         measurements, "lab/meas", "B's Folder"},
        {"B's Measurements folder is A's Folder, B's measurement", folders(b, "B", "lab2", "lab"), b,
         measurements, "lab", "A's Folder"},
        {"B's Measurements folder is A's Folder, A's job", folders(b, "B", "lab2", "lab"), a, jobs, "lab",
         "B's Measurements"},
        {"B's Measurements folder in A's account sub-folder, B's measurement",
         folders(b, "B", "lab2", "lab/66"), b, measurements, "lab/66", "A's Folder"},
        {"B's Measurements folder in A's account sub-folder, A's job", folders(b, "B", "lab2", "lab/66"), a,
         jobs, "lab", ""},
        {"B's Measurements folder in A's account sub-folder, A's job of account 66",
         folders(b, "B", "lab2", "lab/66"), a, jobs, "lab/66", "B's Measurements"},
        {"B's Folder inside the Measurements folder both share, B's measurement",
         folders(b, "B", "lab/meas/b", "lab/meas"), b, measurements, "lab/meas", ""},
        {"the trace folder as B's Folder", folders(b, "B", "traces", "lab/meas"), b, jobs, "traces",
         "the trace folder"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            copyownfolderat(d + QLatin1String(row.target), program + demo + row.pair, row.sender, row.kind)
                .caption,
            QLatin1String(row.refusedby));
    }
}

// Every road that judges where a laboratory's copy may land goes through copyownfolderat: the senders'
// check of each copy and Lab set up's Update, both ways. A road that picks the folders to refuse itself
// (ownfoldersbesides) would refuse what the rule lets through, or let through what it refuses.
TEST(UploadRoutes, EveryJudgeOfALaboratorysCopyFolderGoesThroughOneRoutine)
{
    QStringList callers;
    QStringList around;
    const int files =
        testsupport::scansources({}, {QStringLiteral("*.cpp")}, [&](const testsupport::tsourceline &s) {
            const QString code = s.line.section(QStringLiteral("//"), 0, 0);
            const QString where = s.file + QLatin1Char(' ') + s.function;
            if (code.contains(QLatin1String("copyownfolderat(")) &&
                where != QLatin1String("app/uploadroutes.cpp copyownfolderat"))
                callers << where;
            if (code.contains(QLatin1String("ownfoldersbesides(")) &&
                !where.startsWith(QLatin1String("app/uploadroutes.cpp ")))
                around << s.file + QLatin1Char(':') + QString::number(s.number) + QLatin1Char(' ') +
                              code.trimmed();
        });
    EXPECT_GT(files, 100);
    callers.removeDuplicates();
    callers.sort();
    EXPECT_EQ(callers, (QStringList{QStringLiteral("app/labsenders.cpp tlabsenders::owntargetrefusal"),
                                    QStringLiteral("app/pages/labsetup.cpp heldlabfolder"),
                                    QStringLiteral("app/pages/labsetup.cpp labsetupownfolderproblem")}));
    EXPECT_TRUE(around.isEmpty()) << "choose the refusing folders their own way:\n"
                                  << around.join(QLatin1Char('\n')).toStdString();
}

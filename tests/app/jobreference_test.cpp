// A job keeps its reference on every road in and out of the trace folder, and no road writes one job
// over another the user did not name: one table over the roads (capture naming, import, export then
// import again, rename, archive at start, the archive button, the single-job caller) and the kinds of
// reference (plain, a percent sign, a blank and a slash, letter-case twins, a character above 255, a
// line break). Each case checks the names on disk, the names in the list and that every other job
// is as it was.

#include "app/pages/importexportpages.h"
#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "foundation/ui/scripteddialogs.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

using capturejobs::jobrecords;
using capturejobs::readlines;

enum class troad { capture, import, reimport, rename, archivestart, archivebutton, caller };

const char *roadname(troad road)
{
    switch (road) {
    case troad::capture:
        return "capture naming";
    case troad::import:
        return "import";
    case troad::reimport:
        return "export then import";
    case troad::rename:
        return "rename";
    case troad::archivestart:
        return "archive at start";
    case troad::archivebutton:
        return "archive button";
    case troad::caller:
        return "single-job caller";
    }
    return "";
}

struct tkind {
    const char *label;
    QString reference; // the reference the job is made with
    QString name;      // the job's file name in the trace folder, as the rule gives it
    QString other;     // another job's file name that must survive every road
};

// The kinds, their names written out from the rule (letters and digits stay, a blank "%20", other
// characters up to 255 "%XX", above 255 "%uXXXX"), never from the code under test.
QList<tkind> kinds()
{
    return {
        {"plain", QStringLiteral("6001"), QStringLiteral("6001.oma"), QStringLiteral("6002.oma")},
        {"percent", QStringLiteral("50%"), QStringLiteral("50%25.oma"), QStringLiteral("50.oma")},
        {"blank and slash", QStringLiteral("a b/c"), QStringLiteral("a%20b%2Fc.oma"),
         QStringLiteral("c.oma")},
        {"letter-case twin", QStringLiteral("case"), QStringLiteral("case.oma"), QStringLiteral("Case.oma")},
        {"above 255", QStringLiteral("\u00DCn\u00EF\u20AC"), QStringLiteral("%DCn%EF%u20AC.oma"),
         QStringLiteral("%DCn%EF%20%AC.oma")},
        {"line break", QStringLiteral("a\nb"), QStringLiteral("a%0Ab.oma"), QStringLiteral("a%20b.oma")},
    };
}

class JobReferenceRule : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override { ASSERT_TRUE(foldersvalid()); }
    void TearDown() override
    {
        w.reset();
        setfolderpicker({});
    }

    // A fresh local folder with two LAN laboratories, the trace folder empty.
    void prepare()
    {
        w.reset();
        QDir(local).removeRecursively();
        QDir(root + QStringLiteral("lab")).removeRecursively();
        traces = local + QStringLiteral("Quarendeltraces/");
        QDir().mkpath(traces);
        QDir().mkpath(local + QStringLiteral("config_files"));
        QDir().mkpath(root + QStringLiteral("lab/a"));
        QDir().mkpath(root + QStringLiteral("lab/b"));
        writelab(QStringLiteral("laba"), QStringLiteral("Lab A"), root + QStringLiteral("lab/a/"));
        writelab(QStringLiteral("labb"), QStringLiteral("Lab B"), root + QStringLiteral("lab/b/"));
        ASSERT_TRUE(capturejobs::writejob(local + tracerininame,
                                          {QStringLiteral("[Config]"), QStringLiteral("Set=1"),
                                           QStringLiteral("[lasttime]"), QStringLiteral("format=-1"),
                                           QStringLiteral("[Misc]"), QStringLiteral("NoSSL=1"),
                                           QStringLiteral("ShapeOnTrace=0")}));
    }

    void writelab(const QString &id, const QString &name, const QString &folder)
    {
        ASSERT_TRUE(capturejobs::writejob(
            local + QStringLiteral("config_files/") + id + QStringLiteral("upload.ini"),
            {QStringLiteral("[Lab]"), QStringLiteral("Name=") + name, QStringLiteral("[Data]"),
             QStringLiteral("Site=LAN"), QStringLiteral("Hosttracefolder=") + folder,
             QStringLiteral("UserAccountnumber=7"), QStringLiteral("[Control]"), QStringLiteral("Shape=0")}));
    }

    void start(const QStringList &switches = {})
    {
        setcommandlineparams(switches);
        w = std::make_unique<TTracerfm>();
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        w->ShapeOnTracecb->setChecked(false);
        ASSERT_EQ(w->tracefolder, traces);
    }

    // A job file of the folder, changed `age` seconds ago; its records say which job it is.
    static void putjob(const QString &path, const QString &job, qint64 age = 600)
    {
        ASSERT_TRUE(capturejobs::writejob(path, jobrecords(job, QStringLiteral("18.00"))));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }
    static bool isjob(const QString &path, const QString &job)
    {
        return readlines(path).contains(QStringLiteral("JOB=") + job);
    }

    // The jobs and their Nidek twins in a folder.
    static QStringList files(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.oma"), QStringLiteral("*.nidek")}, QDir::Files,
                                      QDir::Name);
    }
    QStringList listed(int column) const
    {
        QStringList texts;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            texts << w->ListView1->topLevelItem(i)->text(column);
        texts.sort();
        return texts;
    }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    QString traces;
    std::unique_ptr<TTracerfm> w;
};

} // namespace

TEST_F(JobReferenceRule, EveryRoadKeepsTheReferenceAndReplacesNoOtherJob)
{
    const troad roads[] = {troad::capture,      troad::import,        troad::reimport, troad::rename,
                           troad::archivestart, troad::archivebutton, troad::caller};
    // Each case runs on its own, so a case that stops early leaves the others to run.
    auto runcase = [this](troad road, const tkind &kind) {
        ASSERT_NO_FATAL_FAILURE(prepare());
        const QString stem = kind.name.chopped(4);
        // Another job lives beside it on every road; none may touch it.
        ASSERT_NO_FATAL_FAILURE(putjob(traces + kind.other, QStringLiteral("other"), 700));
        scripteddialogs dialogs;

        switch (road) {
        case troad::capture: {
            // The reference given with TRACE=.
            ASSERT_NO_FATAL_FAILURE(start());
            w->SingleTrace = kind.reference;
            w->v = std::make_unique<tvcaobj>();
            w->v->dataobj->jobdatalist = jobrecords(QStringLiteral("traced"), QStringLiteral("18.00"));
            w->savetracetolocalfile();
            EXPECT_EQ(files(traces), sorted({kind.name, kind.other}));
            EXPECT_TRUE(isjob(traces + kind.name, QStringLiteral("traced")));
            w->RefreshbtnClick();
            EXPECT_EQ(listed(0), sorted({kind.name, kind.other}));
            EXPECT_TRUE(listed(1).contains(kind.reference));
            break;
        }
        case troad::import: {
            // A file named after the reference where a file name can hold it, else the name the
            // program gives it.
            const QString source = root + QStringLiteral("in/");
            QDir(source).removeRecursively();
            QDir().mkpath(source);
            QString filename = kind.reference + QStringLiteral(".oma");
            if (kind.reference.contains(QLatin1Char('/')))
                filename = kind.name;
            ASSERT_NO_FATAL_FAILURE(putjob(source + filename, QStringLiteral("imported")));
            ASSERT_NO_FATAL_FAILURE(start());
            TImportpage &page = *w->Importpage;
            page.ImportFolderEd->setText(source);
            page.ImportExtEd->setText(QStringLiteral("*.oma"));
            page.ImportScanbtnClick();
            ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 1);
            page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(0));
            page.ImportfileslvClick();
            if (kind.reference.contains(QLatin1Char('\n'))) {
                // No job name holds a line break: refused, and the user told.
                dialogs.answer(mrok);
                EXPECT_FALSE(page.ImportfilebtnClick());
                ASSERT_EQ(dialogs.questions().size(), 1);
                EXPECT_TRUE(dialogs.questions()[0].message.contains(QStringLiteral("line break")))
                    << dialogs.questions()[0].message.toStdString();
                EXPECT_EQ(files(traces), QStringList{kind.other});
                break;
            }
            if (kind.other.compare(kind.name, Qt::CaseInsensitive) == 0) {
                // A name that differs from another job's only in letter case: refused, both named, the
                // job in the way by its reference.
                dialogs.answer(mrok);
                EXPECT_FALSE(page.ImportfilebtnClick());
                ASSERT_EQ(dialogs.questions().size(), 1);
                const QString asked = testsupport::withoutfolders(dialogs.questions()[0].message);
                EXPECT_TRUE(
                    asked.contains(kind.name) &&
                    asked.contains(QStringLiteral(": ") + kind.other.chopped(4) + QStringLiteral(" differs")))
                    << dialogs.questions()[0].message.toStdString();
                EXPECT_EQ(files(traces), QStringList{kind.other});
                break;
            }
            EXPECT_TRUE(page.ImportfilebtnClick());
            EXPECT_TRUE(dialogs.questions().isEmpty());
            w->RefreshbtnClick();
            ASSERT_EQ(files(traces).size(), 2) << files(traces).join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(listed(1).contains(kind.reference)) << listed(1).join(QLatin1Char('|')).toStdString();
            break;
        }
        case troad::reimport: {
            // Exported, then imported again: the same job, asked about like any other.
            ASSERT_NO_FATAL_FAILURE(putjob(traces + kind.name, QStringLiteral("mine")));
            ASSERT_NO_FATAL_FAILURE(start());
            const QString out = root + QStringLiteral("out/");
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            TExportpage &exportpage = *w->Exportpage;
            exportpage.ExportFolderEd->setText(out);
            exportpage.ExportTabShow();
            ASSERT_EQ(exportpage.ExportLV->topLevelItemCount(), 2);
            for (int i = 0; i < exportpage.ExportLV->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = exportpage.ExportLV->topLevelItem(i);
                item->setSelected(item->text(1) == kind.reference);
            }
            EXPECT_EQ(exportpage.ExportBtnClick(), 1);
            EXPECT_EQ(files(out), QStringList{kind.name});
            TImportpage &page = *w->Importpage;
            page.ImportFolderEd->setText(out);
            page.ImportExtEd->setText(QStringLiteral("*.oma"));
            page.ImportScanbtnClick();
            ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 1);
            page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(0));
            page.ImportfileslvClick();
            dialogs.answer(mrno);
            EXPECT_FALSE(page.ImportfilebtnClick());
            ASSERT_EQ(dialogs.questions().size(), 1);
            EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("The job ") + kind.name +
                                                          QStringLiteral(" exists already. Replace it?"));
            EXPECT_FALSE(readlines(traces + kind.name).filter(QStringLiteral("_EXPORTED=")).size());
            dialogs.answer(mryes);
            EXPECT_TRUE(page.ImportfilebtnClick());
            EXPECT_EQ(files(traces), sorted({kind.name, kind.other}));
            EXPECT_EQ(readlines(traces + kind.name).filter(QStringLiteral("_EXPORTED=")).size(), 1);
            w->RefreshbtnClick();
            EXPECT_EQ(listed(0), sorted({kind.name, kind.other}));
            EXPECT_TRUE(listed(1).contains(kind.reference));
            break;
        }
        case troad::rename: {
            // The job's twin by letter case is the job renamed: its file and Nidek twin take the
            // new case. Any other kind renames a job of another name.
            const bool casetwin = kind.other.compare(kind.name, Qt::CaseInsensitive) == 0;
            const QString from = casetwin ? kind.other : QStringLiteral("X1.oma");
            const QString fromstem = from.chopped(4);
            if (casetwin)
                QFile::remove(traces + kind.other);
            ASSERT_NO_FATAL_FAILURE(putjob(traces + from, QStringLiteral("mine")));
            ASSERT_TRUE(capturejobs::writejob(traces + fromstem + QStringLiteral(".nidek"), {"raw"}));
            if (casetwin) {
                ASSERT_NO_FATAL_FAILURE(putjob(traces + QStringLiteral("y.oma"), QStringLiteral("other")));
            }
            const QString other = casetwin ? QStringLiteral("y.oma") : kind.other;
            ASSERT_NO_FATAL_FAILURE(start());
            w->RefreshbtnClick();
            QTreeWidgetItem *row = w->findtracerow(from);
            ASSERT_TRUE(row);
            w->ListView1->clearSelection();
            row->setSelected(true);
            w->ListView1Click();
            w->Nameed->setText(kind.reference);
            w->NameedChange();
            w->NameedExit();
            EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().value(0).message.toStdString();
            EXPECT_EQ(files(traces), sorted({kind.name, stem + QStringLiteral(".nidek"), other}));
            EXPECT_TRUE(isjob(traces + kind.name, QStringLiteral("mine")));
            EXPECT_TRUE(isjob(traces + other, QStringLiteral("other")));
            EXPECT_EQ(listed(0), sorted({kind.name, other}));
            EXPECT_TRUE(listed(1).contains(kind.reference));
            return;
        }
        case troad::archivestart:
        case troad::archivebutton: {
            // An earlier job of the same name, with its twin, lies in the archive: both are kept,
            // the job goes in beside it under a free name, its twin with it.
            const bool atstart = road == troad::archivestart;
            const QString archive =
                traces + (atstart ? QStringLiteral("Archive/") : QStringLiteral("archive/"));
            QDir().mkpath(archive);
            ASSERT_NO_FATAL_FAILURE(putjob(archive + kind.name, QStringLiteral("earlier")));
            ASSERT_TRUE(capturejobs::writejob(archive + stem + QStringLiteral(".nidek"), {"earlier raw"}));
            ASSERT_NO_FATAL_FAILURE(putjob(traces + kind.name, QStringLiteral("mine"), 40 * 86400));
            ASSERT_TRUE(capturejobs::writejob(traces + stem + QStringLiteral(".nidek"), {"raw"}));
            // The other job is young: it stays.
            if (atstart) {
                QFile nidek(traces + stem + QStringLiteral(".nidek"));
                ASSERT_TRUE(nidek.open(QIODevice::ReadWrite));
                nidek.setFileTime(QDateTime::currentDateTime().addDays(-40),
                                  QFileDevice::FileModificationTime);
                ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("DAYSOLD=30"), QStringLiteral("ARCHIVEOLD")}));
                EXPECT_TRUE(dialogs.questions().isEmpty());
            } else {
                ASSERT_NO_FATAL_FAILURE(start());
                setfolderpicker([&](QWidget *, const QString &, const QString &, QString &folder) {
                    folder = archive;
                    return true;
                });
                w->RefreshbtnClick();
                QTreeWidgetItem *row = w->findtracerow(kind.name);
                ASSERT_TRUE(row);
                w->ListView1->clearSelection();
                row->setSelected(true);
                w->ListView1Click();
                dialogs.answer(mrno);
                w->ArchivebtnClick();
                ASSERT_EQ(dialogs.questions().size(), 1);
            }
            EXPECT_EQ(files(traces), QStringList{kind.other});
            EXPECT_EQ(files(archive),
                      sorted({kind.name, stem + QStringLiteral(".nidek"), stem + QStringLiteral("_2.oma"),
                              stem + QStringLiteral("_2.nidek")}));
            EXPECT_TRUE(isjob(archive + kind.name, QStringLiteral("earlier")));
            EXPECT_EQ(readlines(archive + stem + QStringLiteral(".nidek")), QStringList{"earlier raw"});
            EXPECT_TRUE(isjob(archive + stem + QStringLiteral("_2.oma"), QStringLiteral("mine")));
            EXPECT_EQ(readlines(archive + stem + QStringLiteral("_2.nidek")), QStringList{"raw"});
            w->RefreshbtnClick();
            EXPECT_EQ(listed(0), QStringList{kind.other});
            break;
        }
        case troad::caller: {
            // The caller names the job by its reference and a laboratory: a laboratory the list
            // does not hold gets nothing and the run fails; the one named gets this job alone.
            ASSERT_NO_FATAL_FAILURE(putjob(traces + kind.name, QStringLiteral("mine")));
            // Named with UPLOADREFS=, or traced with TRACE= (saved under its name, as a capture
            // leaves it) and sent at the close-down tick.
            for (const bool traced : {false, true}) {
                // LAB= with no name is a value typed, and refused as soon as it is read.
                for (const QString &lab : {QStringLiteral("Nope"), QStringLiteral("Lab B"), QString()}) {
                    SCOPED_TRACE(lab.toStdString() + (traced ? " TRACE=" : " UPLOADREFS="));
                    dialogs.clear();
                    QDir(root + QStringLiteral("lab/b/")).removeRecursively();
                    QDir().mkpath(root + QStringLiteral("lab/b/"));
                    const QString job = traced ? QStringLiteral("TRACE=") : QStringLiteral("UPLOADREFS=");
                    if (lab.isEmpty())
                        dialogs.answer(mrok);
                    ASSERT_NO_FATAL_FAILURE(start({job + kind.reference, QStringLiteral("LAB=") + lab}));
                    const bool known = lab == QLatin1String("Lab B");
                    if (!known && !lab.isEmpty())
                        dialogs.answer(mrok);
                    if (traced) {
                        w->SingleTrace = stem;
                        w->SingleTraceClosedown = true;
                        w->MainTimerTimer();
                        EXPECT_FALSE(w->isVisible());
                    } else {
                        w->Uploadrequestedtraces();
                    }
                    EXPECT_EQ(w->exitstatus(), known ? 0 : 1);
                    EXPECT_TRUE(files(root + QStringLiteral("lab/a/")).isEmpty());
                    if (known) {
                        EXPECT_TRUE(dialogs.questions().isEmpty())
                            << dialogs.questions().value(0).message.toStdString();
                        EXPECT_EQ(files(root + QStringLiteral("lab/b/")), QStringList{kind.name});
                        EXPECT_TRUE(
                            isjob(root + QStringLiteral("lab/b/") + kind.name, QStringLiteral("mine")));
                    } else {
                        // Each row fails on its own: a row that says nothing leaves the next rows run.
                        EXPECT_EQ(dialogs.questions().size(), 1);
                        EXPECT_TRUE(dialogs.questions().value(0).message.contains(
                            lab.isEmpty() ? QStringLiteral("LAB= is refused")
                                          : QStringLiteral("Unknown laboratory")))
                            << dialogs.questions().value(0).message.toStdString();
                        if (dialogs.pending() > 0)
                            dialogs.clear();
                        EXPECT_TRUE(files(root + QStringLiteral("lab/b/")).isEmpty());
                    }
                    w.reset();
                }
            }
            break;
        }
        }
        // The other job is where it was, as it was.
        EXPECT_TRUE(isjob(traces + kind.other, QStringLiteral("other")));
    };
    for (const troad road : roads) {
        for (const tkind &kind : kinds()) {
            SCOPED_TRACE(std::string(roadname(road)) + " / " + kind.label);
            runcase(road, kind);
        }
    }
}

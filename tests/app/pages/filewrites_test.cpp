// Every road of the program that writes, copies, moves or replaces a job, against the four things the
// folder it writes into may hold: a job whose name differs only in letter case ("Case.oma" beside the
// road's "case.oma"), a job of the same name, a full disk and a read-only folder. Every file of that
// folder and of the trace folder is compared before and after; a failure must be said.

#include "app/pages/importexport.h"
#include "app/pages/importexportpages.h"
#include "app/pages/singlejob.h"
#include "app/tracearchive.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "pagefixture.h"
#include "platform/fileopen.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QLineEdit>

#include <functional>

namespace
{

using namespace pagetest;
using testsupport::changedfiles;
using testsupport::filesunder;

enum class tcondition { twin, samename, fulldisk, readonly };
const tcondition allconditions[] = {tcondition::twin, tcondition::samename, tcondition::fulldisk,
                                    tcondition::readonly};

const char *conditionname(tcondition c)
{
    switch (c) {
    case tcondition::twin:
        return "a job differing only in letter case";
    case tcondition::samename:
        return "a job of the same name";
    case tcondition::fulldisk:
        return "a full disk";
    case tcondition::readonly:
        return "a read-only folder";
    }
    return "";
}

// Every box recorded; a question whether to replace is answered No, an input with the queued text.
class recorder : public dialogprovider
{
public:
    QStringList messages;
    QStringList inputs;
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        if (request.mode == tdialogmode::input) {
            request.value = inputs.isEmpty() ? QString() : inputs.takeFirst();
            return mrok;
        }
        if (request.buttons.contains(tmsgdlgbtn::no))
            return mrno;
        return mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }
    bool said(const QString &fragment) const
    {
        for (const QString &message : messages)
            if (testsupport::withoutfolders(message).contains(fragment))
                return true;
        return false;
    }

private:
    dialogprovideroverride m_install{this};
};

// The jobs of a road: "case" is the road's job, "Case" another job, "old" the job of the same name
// that was there before.
QByteArray casejob()
{
    return jobbytes("case", 2500);
}
QByteArray twinjob()
{
    return jobbytes("Case", 2100);
}
QByteArray oldjob()
{
    return jobbytes("case-old", 2300);
}

class FileWrites : public programfixture
{
public:
    // The roads below drive the program through these.
    using programfixture::choose;
    using programfixture::traces;
    using programfixture::w;

    // The folder the road writes into, by its place.
    enum class tplace { traces, exportfolder, labfolder, archive };
    // What a job of the same name there meets.
    enum class tsame {
        replaced, // replaced whole by the road's job, as the road is for
        kept,     // the user is asked; No keeps it, and the road's job goes nowhere or elsewhere
        refused   // the road refuses the name, and says so
    };
    struct troad {
        const char *name; // the caller
        tplace place;
        tsame same;
        bool twinrefused;    // a name that only another job's differs from is refused (a reference)
        bool needsroom;      // a full disk stops it (a rename needs no room)
        const char *failure; // what it says when it cannot write
        std::function<void(FileWrites &)> prepare; // before the program starts
        std::function<void(FileWrites &, recorder &)> act;
    };

    QString folderof(tplace place) const
    {
        switch (place) {
        case tplace::traces:
            return traces;
        case tplace::exportfolder:
            return root + QStringLiteral("export/");
        case tplace::labfolder:
            return root + QStringLiteral("lan/trace_files/");
        case tplace::archive:
            return root + QStringLiteral("kept/");
        }
        return {};
    }

    // The files that matter: every file under the folder but the last-trace pictures and summaries a
    // capture makes beside its job.
    static QMap<QString, QByteArray> jobfiles(const QString &folder)
    {
        QMap<QString, QByteArray> files = filesunder(folder);
        for (auto it = files.begin(); it != files.end();) {
            const QString name = it.key();
            if (name.startsWith(QLatin1String("lasttrace")) || name == QLatin1String("error.txt") ||
                name.startsWith(QLatin1Char('.')))
                it = files.erase(it);
            else
                ++it;
        }
        return files;
    }

    void selectonly(const QString &file)
    {
        w->RefreshbtnClick();
        w->ListView1->clearSelection();
        QTreeWidgetItem *row = w->findtracerow(file);
        ASSERT_TRUE(row) << file.toStdString();
        row->setSelected(true);
        w->ListView1->setCurrentItem(row);
        w->ListView1Click();
    }

    void runroad(const troad &road, tcondition condition)
    {
        const QString dest = folderof(road.place);
        QDir().mkpath(dest);
        std::unique_ptr<testsupport::smalldisk> disk;
        if (condition == tcondition::fulldisk || condition == tcondition::readonly) {
            QString mountpoint = dest;
            mountpoint.chop(1);
            disk = std::make_unique<testsupport::smalldisk>(mountpoint, 128);
            ASSERT_TRUE(disk->mounted()) << "cannot mount a small disk: " << disk->error().toStdString();
        }
        if (road.prepare)
            road.prepare(*this);
        // On a full or read-only disk a road that replaces a job meets the job it would replace; one
        // that asks first meets another job beside, so that it goes on to write.
        const bool bystander = (condition == tcondition::fulldisk || condition == tcondition::readonly) &&
                               road.same != tsame::replaced;
        if (condition == tcondition::twin) {
            ASSERT_TRUE(writebytes(dest + QStringLiteral("Case.oma"), twinjob()));
        } else {
            ASSERT_TRUE(writebytes(
                dest + (bystander ? QStringLiteral("other.oma") : QStringLiteral("case.oma")), oldjob()));
        }
        ASSERT_NO_FATAL_FAILURE(startprogram());
        if (condition == tcondition::fulldisk) {
            ASSERT_TRUE(disk->fill()) << "the small disk could not be filled";
        }
        if (condition == tcondition::readonly) {
            ASSERT_TRUE(disk->makereadonly()) << "the small disk could not be made read-only";
        }

        const auto destbefore = jobfiles(dest);
        const auto tracesbefore = jobfiles(traces);
        recorder dialogs;
        road.act(*this, dialogs);
        QCoreApplication::processEvents();
        const auto destafter = jobfiles(dest);
        const auto tracesafter = jobfiles(traces);
        const QString changed = changedfiles(destbefore, destafter).join(QLatin1Char(' '));
        const QString said = dialogs.messages.join(QStringLiteral(" / "));
        const QString log = w->Logmemo->toPlainText();

        switch (condition) {
        case tcondition::twin:
            EXPECT_EQ(destafter.value(QStringLiteral("Case.oma")), twinjob()) << changed.toStdString();
            if (road.twinrefused) {
                EXPECT_FALSE(destafter.contains(QStringLiteral("case.oma"))) << changed.toStdString();
                EXPECT_TRUE(dialogs.said(QStringLiteral("Reference already in use"))) << said.toStdString();
            } else {
                EXPECT_TRUE(destafter.value(QStringLiteral("case.oma")).contains("JOB=case\r\n"))
                    << changed.toStdString() << " | " << said.toStdString();
            }
            break;
        case tcondition::samename:
            switch (road.same) {
            case tsame::replaced:
                EXPECT_TRUE(destafter.value(QStringLiteral("case.oma")).contains("JOB=case\r\n"))
                    << changed.toStdString() << " | " << said.toStdString();
                break;
            case tsame::kept:
                EXPECT_EQ(destafter.value(QStringLiteral("case.oma")), oldjob()) << changed.toStdString();
                EXPECT_TRUE(dialogs.said(QStringLiteral("case"))) << "not asked: " << said.toStdString();
                break;
            case tsame::refused:
                EXPECT_EQ(destafter.value(QStringLiteral("case.oma")), oldjob()) << changed.toStdString();
                EXPECT_TRUE(dialogs.said(QStringLiteral("Reference already in use"))) << said.toStdString();
                break;
            }
            break;
        case tcondition::fulldisk:
        case tcondition::readonly:
            if (condition == tcondition::readonly || road.needsroom) {
                EXPECT_EQ(destafter, destbefore) << "changed: " << changed.toStdString();
                if (road.place != tplace::traces) {
                    EXPECT_EQ(tracesafter, tracesbefore)
                        << changedfiles(tracesbefore, tracesafter).join(' ').toStdString();
                }
                EXPECT_TRUE(dialogs.said(QLatin1String(road.failure)))
                    << "not said: " << said.toStdString() << "\nlog: " << log.toStdString();
            }
            break;
        }
        w.reset();
    }

    const QString lan() const { return root + QStringLiteral("lan/trace_files"); }
    void writelanlab()
    {
        writelab(QStringLiteral("lanlab"),
                 {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder2=" + encrypttohex(lan()),
                  "UserAccountnumber=66", "[Control]", "Shape=0"});
    }
};

// The roads, taken from the code: every caller of the routines that write, copy, move or replace a
// job or its twin.
const FileWrites::troad roads[] = {
    {"capture: savetracetolocalfile", FileWrites::tplace::traces, FileWrites::tsame::replaced, false, true,
     "could not be saved", nullptr,
     [](FileWrites &f, recorder &) {
         f.w->v = std::make_unique<tvcaobj>();
         f.w->v->dataobj->jobdatalist =
             QString::fromLatin1(casejob()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
         f.w->savetracetolocalfile();
     }},
    {"import: TImportpage::importchosen", FileWrites::tplace::traces, FileWrites::tsame::kept, true, true,
     "Not imported",
     [](FileWrites &f) { ASSERT_TRUE(writebytes(f.root + QStringLiteral("in/case.oma"), casejob())); },
     [](FileWrites &f, recorder &) {
         TImportpage &page = *f.w->Importpage;
         page.ImportFolderEd->setText(f.root + QStringLiteral("in"));
         page.ImportExtEd->setText(QStringLiteral("*.oma"));
         page.ImportScanbtnClick();
         ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 1);
         page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(0));
         page.ImportfileslvClick();
         page.ImportfilebtnClick();
     }},
    {"import all: TImportpage::ImportAllBtnClick", FileWrites::tplace::traces, FileWrites::tsame::kept, true,
     true, "Not imported",
     [](FileWrites &f) { ASSERT_TRUE(writebytes(f.root + QStringLiteral("in/case.oma"), casejob())); },
     [](FileWrites &f, recorder &) {
         TImportpage &page = *f.w->Importpage;
         page.ImportFolderEd->setText(f.root + QStringLiteral("in"));
         page.ImportExtEd->setText(QStringLiteral("*.oma"));
         page.ImportScanbtnClick();
         page.ImportAllBtnClick();
     }},
    {"export: TExportpage::ExportBtnClick", FileWrites::tplace::exportfolder, FileWrites::tsame::kept, false,
     true, "Not exported",
     [](FileWrites &f) { ASSERT_TRUE(writebytes(f.traces + QStringLiteral("case.oma"), casejob())); },
     [](FileWrites &f, recorder &) {
         TExportpage &out = *f.w->Exportpage;
         out.ExportFolderEd->setText(f.root + QStringLiteral("export"));
         out.ExportTabShow();
         out.ExportLookBtnClick();
         out.ExportLV->clearSelection();
         for (int i = 0; i < out.ExportLV->topLevelItemCount(); ++i)
             if (out.ExportLV->topLevelItem(i)->text(1) == QLatin1String("case"))
                 out.ExportLV->topLevelItem(i)->setSelected(true);
         out.ExportBtnClick();
     }},
    {"LAN copy: copytolanfolder from UploadbtnClick", FileWrites::tplace::labfolder,
     FileWrites::tsame::replaced, false, true, "Upload Failed",
     [](FileWrites &f) {
         f.writelanlab();
         ASSERT_TRUE(writebytes(f.traces + QStringLiteral("case.oma"), casejob()));
     },
     [](FileWrites &f, recorder &) {
         f.choose(QStringLiteral("Lan Lab"), {QStringLiteral("case.oma")});
         f.w->UploadbtnClick();
     }},
    {"EXTERNAL=: copyexternaljobs", FileWrites::tplace::traces, FileWrites::tsame::replaced, true, true,
     "Not copied into the trace folder",
     [](FileWrites &f) { ASSERT_TRUE(writebytes(f.root + QStringLiteral("ext/case.oma"), casejob())); },
     [](FileWrites &f, recorder &) {
         f.w->ScanFolder = f.root + QStringLiteral("ext/");
         f.w->singlejobtick();
     }},
    {"Archive button: ArchivebtnClick", FileWrites::tplace::archive, FileWrites::tsame::kept, false, true,
     "Not archived",
     [](FileWrites &f) { ASSERT_TRUE(writebytes(f.traces + QStringLiteral("case.oma"), casejob())); },
     [](FileWrites &f, recorder &) {
         const QString chosen = f.root + QStringLiteral("kept/");
         setfolderpicker([chosen](QWidget *, const QString &, const QString &, QString &folder) {
             folder = chosen;
             return true;
         });
         f.selectonly(QStringLiteral("case.oma"));
         f.w->ArchivebtnClick();
         setfolderpicker({});
     }},
    {"rename: NameedExit", FileWrites::tplace::traces, FileWrites::tsame::refused, true, false,
     "Rename failed",
     [](FileWrites &f) { ASSERT_TRUE(writebytes(f.traces + QStringLiteral("x1.oma"), casejob())); },
     [](FileWrites &f, recorder &) {
         f.selectonly(QStringLiteral("x1.oma"));
         f.w->Nameed->setText(QStringLiteral("case"));
         f.w->NameedChange();
         f.w->NameedExit();
     }},
    {"copy: CopyBtnClick", FileWrites::tplace::traces, FileWrites::tsame::refused, true, true, "Copy file",
     [](FileWrites &f) { ASSERT_TRUE(writebytes(f.traces + QStringLiteral("x1.oma"), casejob())); },
     [](FileWrites &f, recorder &dialogs) {
         f.selectonly(QStringLiteral("x1.oma"));
         dialogs.inputs << QStringLiteral("case");
         f.w->CopyBtnClick();
     }},
};

} // namespace

// Set Reference renames the job, which needs no room; "Save as ASCII" then rewrites it, which does:
// on a full disk that rewrite fails, is said, and the renamed job keeps its bytes whole.
TEST_F(FileWrites, SetReferenceSavedAsAsciiSaysARewriteThatFailed)
{
    QString mountpoint = traces;
    mountpoint.chop(1);
    testsupport::smalldisk disk(mountpoint, 128);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    ASSERT_TRUE(writebytes(traces + QStringLiteral("x1.oma"), casejob()));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    w->SaveAsAsciicb->setChecked(true);
    ASSERT_TRUE(disk.fill()) << "the small disk could not be filled";
    recorder dialogs;
    selectonly(QStringLiteral("x1.oma"));
    w->Nameed->setText(QStringLiteral("case"));
    w->NameedChange();
    w->NameedExit();
    EXPECT_EQ(readbytes(traces + QStringLiteral("case.oma")), casejob());
    EXPECT_TRUE(dialogs.said(QStringLiteral("could not be saved as ASCII")))
        << "not said: " << dialogs.messages.join(QStringLiteral(" / ")).toStdString();
    w.reset();
}

TEST_F(FileWrites, EveryRoadWritesExactlyItsJobAndAFailureChangesNothingAndIsSaid)
{
    for (const troad &road : roads) {
        for (const tcondition condition : allconditions) {
            SCOPED_TRACE(std::string(road.name) + " meets " + conditionname(condition));
            // Each case in folders of its own.
            w.reset();
            QDir(root).removeRecursively();
            for (const char *folder : {"program", "docs", "temp", "config", "data"})
                QDir().mkpath(root + QLatin1String(folder));
            QDir().mkpath(traces);
            QDir().mkpath(labs);
            runroad(road, condition);
        }
    }
}

// Archiving at start into an archive that holds the twin or a job of the same name, and on a full or
// read-only archive: the job goes in under exactly its own name or beside, or stays and is logged.
TEST(FileWritesAtStart, ArchiveAtStartKeepsEveryJob)
{
    for (const tcondition condition : allconditions) {
        SCOPED_TRACE(conditionname(condition));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString traces = dir.path() + QStringLiteral("/traces/");
        const QString archive = traces + QStringLiteral("Archive/");
        QDir().mkpath(archive);
        std::unique_ptr<testsupport::smalldisk> disk;
        if (condition == tcondition::fulldisk || condition == tcondition::readonly) {
            disk = std::make_unique<testsupport::smalldisk>(traces + QStringLiteral("Archive"), 128);
            ASSERT_TRUE(disk->mounted()) << "cannot mount a small disk: " << disk->error().toStdString();
        }
        ASSERT_TRUE(writebytes(traces + QStringLiteral("case.oma"), casejob()));
        ASSERT_TRUE(writebytes(archive + (condition == tcondition::twin ? QStringLiteral("Case.oma")
                                                                        : QStringLiteral("case.oma")),
                               condition == tcondition::twin ? twinjob() : oldjob()));
        if (condition == tcondition::fulldisk) {
            ASSERT_TRUE(disk->fill());
        }
        if (condition == tcondition::readonly) {
            ASSERT_TRUE(disk->makereadonly());
        }
        const auto before = filesunder(dir.path());
        const QStringList log = archivejobsbeside(traces, {QStringLiteral("case.oma")}, archive);
        const auto after = filesunder(dir.path());
        switch (condition) {
        case tcondition::twin:
            EXPECT_EQ(after.value(QStringLiteral("traces/Archive/Case.oma")), twinjob());
            EXPECT_EQ(after.value(QStringLiteral("traces/Archive/case.oma")), casejob());
            EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();
            break;
        case tcondition::samename:
            EXPECT_EQ(after.value(QStringLiteral("traces/Archive/case.oma")), oldjob());
            EXPECT_EQ(after.value(QStringLiteral("traces/Archive/case_2.oma")), casejob());
            break;
        case tcondition::fulldisk:
        case tcondition::readonly: {
            auto kept = after;
            kept.remove(QStringLiteral("traces/Archive/.filler"));
            auto was = before;
            was.remove(QStringLiteral("traces/Archive/.filler"));
            EXPECT_EQ(kept, was) << changedfiles(was, kept).join(' ').toStdString();
            ASSERT_EQ(log.size(), 1);
            EXPECT_TRUE(log.first().startsWith(QStringLiteral("Not archived: case.oma")));
            break;
        }
        }
    }
}

// UPLOADREFS= with letter-case twins and a reference the program encodes: each reference sends the
// one job it names, byte for byte, under its own name; a reference fitting two jobs sends nothing and
// names both; one fitting none is named; either ends the run with 1.
TEST_F(FileWrites, RequestedUploadsSendOneJobPerReference)
{
    writelanlab();
    const QByteArray lower = casejob();
    const QByteArray upper = twinjob();
    const struct {
        const char *refs;
        QStringList arrived; // the files at the laboratory afterwards
        bool sent;           // the run's exit status is 0
        QStringList named;   // what the messages name
    } cases[] = {
        {"case;Case", {"Case.oma", "case.oma"}, true, {}},
        {"CASE", {}, false, {"Case.oma", "case.oma"}},
        {"a%20b", {}, false, {"a%20b.oma", "a%2520b.oma"}},
        {"A1;NOPE", {"A1.oma"}, false, {"NOPE"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refs);
        w.reset();
        QDir(lan()).removeRecursively();
        QDir().mkpath(lan());
        QDir(traces).removeRecursively();
        ASSERT_TRUE(writebytes(traces + QStringLiteral("case.oma"), lower));
        ASSERT_TRUE(writebytes(traces + QStringLiteral("Case.oma"), upper));
        ASSERT_TRUE(writebytes(traces + QStringLiteral("a%20b.oma"), jobbytes("ab")));
        ASSERT_TRUE(writebytes(traces + QStringLiteral("a%2520b.oma"), jobbytes("a%20b")));
        ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {}));
        recorder dialogs;
        w->Uploadrefs = QLatin1String(c.refs);
        w->Uploadrequestedtraces();
        QStringList arrived = QDir(lan()).entryList(QDir::Files);
        arrived.sort();
        EXPECT_EQ(arrived, c.arrived);
        // Each job arrived as it is in the trace folder (apart from its stamp there).
        if (arrived.contains(QStringLiteral("case.oma"))) {
            EXPECT_EQ(readbytes(lan() + QStringLiteral("/case.oma")), lower);
        }
        if (arrived.contains(QStringLiteral("Case.oma"))) {
            EXPECT_EQ(readbytes(lan() + QStringLiteral("/Case.oma")), upper);
        }
        EXPECT_EQ(w->exitstatus(), c.sent ? 0 : 1);
        for (const QString &name : c.named)
            EXPECT_TRUE(dialogs.said(name))
                << name.toStdString() << ": " << dialogs.messages.join(" / ").toStdString();
    }
}

// The single job that cannot be written: on a full trace folder, when its DBL cannot be written into
// it, and when its reference is too long for a file name. Each is said on screen and the run ends
// with 1 at the next tick, the caller not left waiting; nothing is cut or left half written.
TEST_F(FileWrites, ASingleJobThatCannotBeWrittenIsSaidAndEndsTheRun)
{
    const QString greek = QString(42, QChar(0x0399));
    const struct {
        const char *name;
        QString reference;
        bool fulldisk; // the trace folder is full: the job, its DBL filled in, cannot be saved
        const char *said;
    } cases[] = {
        {"full trace folder", QStringLiteral("case"), true, "could not be saved"},
        {"reference too long", greek, false, "too long for a job name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        QDir(traces).removeRecursively();
        QDir().mkpath(traces);
        std::unique_ptr<testsupport::smalldisk> disk;
        if (c.fulldisk) {
            QString mountpoint = traces;
            mountpoint.chop(1);
            disk = std::make_unique<testsupport::smalldisk>(mountpoint, 128);
            ASSERT_TRUE(disk->mounted()) << "cannot mount a small disk: " << disk->error().toStdString();
        }
        ASSERT_TRUE(writebytes(traces + QStringLiteral("other.oma"), oldjob()));
        ASSERT_NO_FATAL_FAILURE(
            startprogram({QStringLiteral("TRACE=") + c.reference, QStringLiteral("DBL=18.00")}));
        if (c.fulldisk) {
            ASSERT_TRUE(disk->fill());
        }
        const auto before = jobfiles(traces);
        recorder dialogs;
        w->v = std::make_unique<tvcaobj>();
        QStringList records = QString::fromLatin1(casejob()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // A zero DBL: the default DBL goes in, in the job's one save.
        records.replaceInStrings(QStringLiteral("DBL=18.00"), QStringLiteral("DBL=0.00"));
        w->v->dataobj->jobdatalist = records;
        w->savetracetolocalfile();
        QCoreApplication::processEvents();
        platform::clearOpenFailures();
        w->singlejobtick();
        const auto after = jobfiles(traces);
        EXPECT_TRUE(dialogs.said(QLatin1String(c.said))) << dialogs.messages.join(" / ").toStdString();
        EXPECT_EQ(w->exitstatus(), 1);
        EXPECT_FALSE(w->isVisible()) << "the run goes on waiting";
        EXPECT_FALSE(w->SingleTraceClosedown);
        EXPECT_EQ(after, before) << changedfiles(before, after).join(' ').toStdString();
    }
}

// A traced control shape that cannot be written (a full disk) is said on screen.
TEST_F(FileWrites, AControlShapeThatCannotBeWrittenIsSaid)
{
    ASSERT_NO_FATAL_FAILURE(startprogram());
    w->EstablishControlShapefolder();
    QString folder = w->ControlShapefolder;
    ASSERT_FALSE(folder.isEmpty());
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    testsupport::smalldisk disk(folder, 128);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    ASSERT_TRUE(disk.fill());
    const auto before = jobfiles(folder);
    recorder dialogs;
    w->v = std::make_unique<tvcaobj>();
    w->v->dataobj->jobdatalist =
        QString::fromLatin1(casejob()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    w->SaveControlTrace();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.said(QStringLiteral("The control shape could not be saved")))
        << dialogs.messages.join(" / ").toStdString();
    EXPECT_EQ(jobfiles(folder), before);
    w.reset();
}

// A job is a family of files: its job file and its twins (the raw Nidek record, the pictures). Every
// road that renames, copies, archives, deletes, imports, digitizes or captures a job, each through its own
// button or tick, against a job without twins, a job with twins, twins lying at the target's name
// without their job (or an older job's), a twin too large for the disk it goes to, and a folder
// standing at the name the family's last twin takes (the job placed already when it fails). Every file of
// the folders the road touches is compared before and after: the whole family moves, or nothing does
// and the failure is said.

#include "app/editors/drilledit.h"
#include "app/editors/shapeedit.h"
#include "app/jobfamily.h"
#include "app/pages/importexport.h"
#include "app/pages/importexportpages.h"
#include "app/pages/measurementspage.h"
#include "app/pages/singlejob.h"
#include "app/tracenaming.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "digitizing.h"
#include "foundation/cipher.h"
#include "foundation/fileroutines.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "pagefixture.h"
#include "platform/fileopen.h"
#include "tracedata/omafile.h"
#include "tracerlink/nidekobj.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/statvfs.h>
#include <sys/time.h>

#include <cmath>
#include <functional>

namespace
{

using namespace pagetest;
using testsupport::changedfiles;
using testsupport::filesunder;

enum class tcase {
    plain, // a job without twins
    twins, // a job with its twins: the raw Nidek record (40 KB) and a picture
    stray, // twins at the target's name without their job (or an older job's, replaced)
    nofit, // the twins, to a disk with 16 KB left
    folder // the twins, and a folder standing at the name of the last twin placed
};
const tcase allcases[] = {tcase::plain, tcase::twins, tcase::stray, tcase::nofit, tcase::folder};

const char *casename(tcase c)
{
    switch (c) {
    case tcase::plain:
        return "a job without twins";
    case tcase::twins:
        return "a job with twins";
    case tcase::stray:
        return "twins of the target's name lying there";
    case tcase::nofit:
        return "a twin that does not fit on the disk";
    case tcase::folder:
        return "a folder standing at the name of the last twin";
    }
    return "";
}

QByteArray rawnidek()
{
    return QByteArray(40 * 1024, 'N');
}

// A Nidek file as large as the import takes one (3000 bytes).
QByteArray importednidek()
{
    return QByteArray(3000, 'N');
}

// The job's records as the session or a decoder gives them.
QStringList records(const QByteArray &job)
{
    return QString::fromLatin1(jobbytes(job)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Every box recorded and answered Yes (replace, archive over); an input with the queued text.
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
        return request.buttons.contains(tmsgdlgbtn::yes) ? mryes : mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }
    bool said(const QString &fragment) const { return messages.join(QLatin1Char('\n')).contains(fragment); }

private:
    dialogprovideroverride m_install{this};
};

// Leaves about room bytes free on the disk of the folder.
bool leaveroom(const QString &folder, qint64 room)
{
    struct statvfs fs = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    if (free <= room)
        return true;
    return writebytes(folder + QStringLiteral("/.filler"), QByteArray(free - room, 'f'));
}

class JobFamily : public programfixture
{
public:
    using programfixture::choose;
    using programfixture::traces;
    using programfixture::w;
    using programfixture::writelab;

    enum class tkind {
        move,   // the source's family goes to the target
        copy,   // the source's family is copied to the target
        remove, // the source's family goes
        write   // a new job comes to the target with the twins the road brings
    };
    struct troad {
        const char *name; // the caller, through its own road
        tkind kind;
        const char *dest;   // the folder below root written into, ending in "/"
        const char *target; // the target job file there (empty: none)
        // With twins, what the road brings: twin ending -> bytes (empty bytes: any bytes, e.g. a
        // picture drawn by the road).
        QMap<QString, QByteArray> brought;
        bool needsroom; // the twin takes room on the destination's disk
        // Where the job goes when twins lie at the target's name, when not there: beside them, under
        // a free name, the twins left to whoever they belong to.
        const char *besidestray;
        const char *failure;                             // what it says when it cannot
        std::function<void(JobFamily &, tcase)> prepare; // before the program starts
        std::function<void(JobFamily &, recorder &, tcase)> act;
        const char *holds = "JOB=B200\r\n"; // a line the job a road writes holds
    };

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

    // The files of the folders a road touches, by their path below root; the last-trace pictures and
    // summaries, the list cache and the filler are not the road's.
    QMap<QString, QByteArray> touched() const
    {
        QMap<QString, QByteArray> files;
        for (const QString &folder : {QStringLiteral("traces/"), QStringLiteral("kept/")}) {
            const QString base = folder == QLatin1String("traces/") ? traces : root + folder;
            const auto under = filesunder(base);
            for (auto it = under.cbegin(); it != under.cend(); ++it) {
                const QString name = QFileInfo(it.key()).fileName();
                if (name.startsWith(QLatin1String("lasttrace")) || name == QLatin1String("error.txt") ||
                    name == QLatin1String(".filler") || name.startsWith(QLatin1String("TraceLVContents")))
                    continue;
                files.insert(folder + it.key(), it.value());
            }
        }
        return files;
    }

    // The files a road that did all it was for leaves.
    QMap<QString, QByteArray> expected(const troad &road, tcase c, QMap<QString, QByteArray> files) const
    {
        const bool withtwins = c == tcase::twins || c == tcase::nofit || c == tcase::folder;
        const QString target =
            QLatin1String(road.dest) +
            QLatin1String((c == tcase::stray || c == tcase::folder) && *road.besidestray ? road.besidestray
                                                                                         : road.target);
        QMap<QString, QByteArray> family; // job name ending -> bytes
        if (road.kind != tkind::write) {
            // The job, its raw Nidek record, its picture and the picture the shape editor draws.
            const QStringList members{QStringLiteral("X100.oma"), QStringLiteral("X100.nidek"),
                                      QStringLiteral("X100.jpg"), QStringLiteral("X100.oma.jpeg")};
            for (const QString &twin : members) {
                const QString path = QStringLiteral("traces/") + twin;
                if (files.contains(path))
                    family.insert(twin.mid(4), files.value(path));
                if (road.kind != tkind::copy)
                    files.remove(path);
            }
        } else {
            family.insert(QStringLiteral(".oma"), QByteArray());
            if (withtwins)
                for (auto it = road.brought.cbegin(); it != road.brought.cend(); ++it)
                    family.insert(it.key(), it.value());
        }
        if (road.kind == tkind::remove)
            return files;
        // Whatever lay at the target's names goes; the family takes them.
        const QString stem = target.chopped(4);
        for (const QString &ending : {QStringLiteral(".oma"), QStringLiteral(".nidek"),
                                      QStringLiteral(".jpg"), QStringLiteral(".oma.jpeg")})
            files.remove(stem + ending);
        for (auto it = family.cbegin(); it != family.cend(); ++it)
            files.insert(stem + it.key(), it.value());
        return files;
    }

    // The ending of the family's twin that takes its name last: the road's own picture, else the
    // picture, else the raw record.
    static QString lasttwin(const troad &road)
    {
        if (road.kind != tkind::write)
            return QStringLiteral(".jpg");
        for (const QString &ending :
             {QStringLiteral(".oma.jpeg"), QStringLiteral(".jpg"), QStringLiteral(".nidek")}) {
            if (road.brought.contains(ending))
                return ending;
        }
        return {};
    }

    void runroad(const troad &road, tcase c)
    {
        const QString place = QLatin1String(road.dest);
        const QString dest =
            place.startsWith(QLatin1String("traces/")) ? traces + place.mid(7) : root + place;
        const QString archive = root + QStringLiteral("kept/");
        QDir().mkpath(dest);
        QDir().mkpath(archive);
        std::unique_ptr<testsupport::smalldisk> disk;
        // An archive folder on a disk of its own: the family is copied there, then placed.
        const bool otherdisk =
            c == tcase::folder && road.kind == tkind::move && place != QLatin1String("traces/");
        if (c == tcase::nofit || otherdisk) {
            disk = std::make_unique<testsupport::smalldisk>(dest.chopped(1), 256);
            ASSERT_TRUE(disk->mounted()) << "cannot mount a small disk: " << disk->error().toStdString();
        }
        const bool withtwins = c == tcase::twins || c == tcase::nofit || c == tcase::folder;
        // The job the roads act on, with its twins.
        ASSERT_TRUE(writebytes(traces + QStringLiteral("X100.oma"), jobbytes("X100")));
        if (withtwins) {
            ASSERT_TRUE(writebytes(traces + QStringLiteral("X100.nidek"), rawnidek()));
            ASSERT_TRUE(writebytes(traces + QStringLiteral("X100.jpg"), "picture of X100"));
        }
        if (c == tcase::stray && *road.target) {
            const QString stem = dest + QString::fromLatin1(road.target).chopped(4);
            // A road writing a new job replaces an older one there; any other finds its twins alone.
            if (road.kind == tkind::write) {
                ASSERT_TRUE(writebytes(stem + QStringLiteral(".oma"), jobbytes("older")));
            }
            ASSERT_TRUE(writebytes(stem + QStringLiteral(".nidek"), "older raw record"));
            ASSERT_TRUE(writebytes(stem + QStringLiteral(".jpg"), "older picture"));
        }
        if (c == tcase::folder) {
            const QString stem = dest + QString::fromLatin1(road.target).chopped(4);
            ASSERT_TRUE(QDir().mkpath(stem + lasttwin(road) + QStringLiteral("/inside")));
        }
        if (road.prepare)
            road.prepare(*this, c);
        ASSERT_NO_FATAL_FAILURE(startprogram());
        if (c == tcase::nofit) {
            ASSERT_TRUE(leaveroom(dest, 16 * 1024));
        }
        const auto before = touched();
        recorder dialogs;
        road.act(*this, dialogs, c);
        QCoreApplication::processEvents();
        const auto after = touched();
        const QString said = dialogs.messages.join(QStringLiteral(" / "));
        const QString changes =
            changedfiles(before, after).join(QLatin1Char(' ')) + QStringLiteral(" | ") + said;

        if ((c == tcase::nofit && road.needsroom) || (c == tcase::folder && !*road.besidestray)) {
            EXPECT_EQ(after, before) << changes.toStdString();
            EXPECT_TRUE(dialogs.said(QLatin1String(road.failure))) << "not said: " << said.toStdString();
            return;
        }
        auto want = expected(road, c, before);
        // A job the road writes anew is compared by its job, bytes any; a picture it draws by its being.
        for (auto it = want.begin(); it != want.end(); ++it) {
            if (it.value().isEmpty() && after.contains(it.key()))
                it.value() = after.value(it.key());
        }
        EXPECT_EQ(after, want) << changes.toStdString();
        if (road.kind == tkind::write) {
            const QString job = QLatin1String(road.dest) + QLatin1String(road.target);
            EXPECT_TRUE(after.value(job).contains(road.holds)) << changes.toStdString();
        }
    }
};

const JobFamily::troad roads[] = {
    {"rename: NameedExit",
     JobFamily::tkind::move,
     "traces/",
     "B200.oma",
     {},
     false,
     "",
     "Rename failed",
     nullptr,
     [](JobFamily &f, recorder &, tcase) {
         f.selectonly(QStringLiteral("X100.oma"));
         f.w->Nameed->setText(QStringLiteral("B200"));
         f.w->NameedChange();
         f.w->NameedExit();
     }},
    {"copy: CopyBtnClick",
     JobFamily::tkind::copy,
     "traces/",
     "B200.oma",
     {},
     true,
     "",
     "Copy file",
     nullptr,
     [](JobFamily &f, recorder &dialogs, tcase) {
         f.selectonly(QStringLiteral("X100.oma"));
         dialogs.inputs << QStringLiteral("B200");
         f.w->CopyBtnClick();
     }},
    {"delete: DeletebtnClick",
     JobFamily::tkind::remove,
     "traces/",
     "",
     {},
     false,
     "",
     "Not deleted",
     nullptr,
     [](JobFamily &f, recorder &, tcase) {
         f.selectonly(QStringLiteral("X100.oma"));
         f.w->DeletebtnClick();
     }},
    {"Archive button: ArchivebtnClick",
     JobFamily::tkind::move,
     "kept/",
     "X100.oma",
     {},
     true,
     "",
     "Not archived",
     nullptr,
     [](JobFamily &f, recorder &, tcase) {
         const QString chosen = f.root + QStringLiteral("kept/");
         setfolderpicker([chosen](QWidget *, const QString &, const QString &, QString &folder) {
             folder = chosen;
             return true;
         });
         f.selectonly(QStringLiteral("X100.oma"));
         f.w->ArchivebtnClick();
         setfolderpicker({});
     }},
    {"archive at start: archiveoldtraces",
     JobFamily::tkind::move,
     "traces/Archive/",
     "X100.oma",
     {},
     true,
     "X100_2.oma",
     "Not archived",
     nullptr,
     [](JobFamily &f, recorder &, tcase) {
         // The job and its twins were last written ten days ago.
         const QDateTime old = QDateTime::currentDateTime().addDays(-10);
         for (const char *name : {"X100.oma", "X100.nidek", "X100.jpg"}) {
             QFile file(f.traces + QLatin1String(name));
             if (file.exists() && file.open(QIODevice::ReadWrite))
                 file.setFileTime(old, QFileDevice::FileModificationTime);
         }
         f.w->fDaysOldStr = QStringLiteral("2");
         f.w->archiveoldtraces();
     }},
    {"import: TImportpage::ImportfilebtnClick",
     JobFamily::tkind::write,
     "traces/",
     "B200.oma",
     {{QStringLiteral(".nidek"), importednidek()}, {QStringLiteral(".jpg"), QByteArray()}},
     true,
     "",
     "Not imported",
     [](JobFamily &f, tcase c) {
         const bool nidek = c == tcase::twins || c == tcase::nofit || c == tcase::folder;
         ASSERT_TRUE(
             writebytes(f.root + (nidek ? QStringLiteral("in/B200.nidek") : QStringLiteral("in/B200.oma")),
                        nidek ? importednidek() : jobbytes("B200")));
     },
     [](JobFamily &f, recorder &, tcase c) {
         setnidekdecoder([](const QByteArray &) { return records("B200").mid(1); });
         if (c == tcase::nofit) {
             // A Nidek record and its picture fit in 16 KB: the disk keeps room for the job alone.
             QFile::remove(f.traces + QStringLiteral("/.filler"));
             ASSERT_TRUE(leaveroom(f.traces, 4 * 1024));
         }
         TImportpage &page = *f.w->Importpage;
         page.ImportFolderEd->setText(f.root + QStringLiteral("in"));
         page.ImportExtEd->setText(QStringLiteral("*.*"));
         page.ImportJpegcb->setChecked(c == tcase::twins || c == tcase::nofit || c == tcase::folder);
         page.ImportScanbtnClick();
         ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 1);
         page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(0));
         page.ImportfileslvClick();
         page.ImportfilebtnClick();
         setnidekdecoder({});
     }},
    {"EXTERNAL=: copyexternaljobs",
     JobFamily::tkind::write,
     "traces/",
     "B200.oma",
     {},
     false,
     "",
     "Not copied into the trace folder",
     [](JobFamily &f, tcase) {
         ASSERT_TRUE(writebytes(f.root + QStringLiteral("ext/B200.oma"), jobbytes("B200")));
     },
     [](JobFamily &f, recorder &, tcase) {
         f.w->ScanFolder = f.root + QStringLiteral("ext/");
         f.w->singlejobtick();
     }},
    {"capture: savetracetolocalfile",
     JobFamily::tkind::write,
     "traces/",
     "B200.oma",
     {{QStringLiteral(".nidek"), rawnidek()}},
     true,
     "",
     "could not be saved",
     nullptr,
     [](JobFamily &f, recorder &, tcase c) {
         f.w->v = std::make_unique<tvcaobj>();
         f.w->v->dataobj->jobdatalist = records("B200");
         if (c == tcase::twins || c == tcase::nofit || c == tcase::folder) {
             f.w->v->SetNidek(true);
             f.w->v->Nidek->NidekData = rawnidek();
         }
         f.w->savetracetolocalfile();
     }},
    {"shape editor's copy: tshapeedit::writecopy",
     JobFamily::tkind::write,
     "traces/",
     "B200(Copy).oma",
     {{QStringLiteral(".oma.jpeg"), QByteArray()}},
     false,
     "",
     "B200(Copy).oma.jpeg",
     nullptr,
     [](JobFamily &f, recorder &dialogs, tcase c) {
         tshapeedit editor;
         editor.filename = f.traces + QStringLiteral("B200.oma");
         QStringList job = records("B200");
         // The window's box names the member that failed, as given here.
         QString failure;
         EXPECT_EQ(editor.writecopy(job, c != tcase::plain && c != tcase::stray, nullptr, &failure),
                   c != tcase::folder);
         if (!failure.isEmpty())
             dialogs.messages << QStringLiteral("Could not write: ") + failure;
     }},
    {"digitizer: TDigitizeufm::OKbtnClick",
     JobFamily::tkind::write,
     "traces/",
     "B200.oma",
     {},
     false,
     "",
     "Could not write",
     nullptr,
     [](JobFamily &f, recorder &, tcase) { digitize(f.traces, QStringLiteral("B200")); },
     "\r\nDO=B\r\n"},
};

} // namespace

TEST_F(JobFamily, EveryRoadTakesTheWholeFamilyOrNothingAndNeverAStrayTwin)
{
    for (const troad &road : roads) {
        for (const tcase c : allcases) {
            // A picture the editor draws may take the little room left: that road meets no small disk.
            if (c == tcase::nofit && !road.needsroom && road.kind == tkind::write && !road.brought.isEmpty())
                continue;
            // A road that places no twin (Delete, EXTERNAL=) meets no folder in a twin's way.
            if (c == tcase::folder && (road.kind == tkind::remove || lasttwin(road).isEmpty()))
                continue;
            SCOPED_TRACE(std::string(road.name) + " with " + casename(c));
            w.reset();
            QDir(root + QStringLiteral("kept")).removeRecursively();
            QDir(root + QStringLiteral("in")).removeRecursively();
            QDir(root + QStringLiteral("ext")).removeRecursively();
            QDir(traces).removeRecursively();
            QDir().mkpath(traces);
            runroad(road, c);
            w.reset();
        }
    }
}

namespace
{

// A road that gives a new job or measurement its file name, and the name it gives: "Smith.oma" beside
// "SMITH.oma", a file the road's folder holds already.
struct ttwinroad {
    const char *name;     // the caller, through its own button
    bool measurement;     // the road writes into the measurements folder, else the trace folder
    const char *existing; // the file in the way
    std::function<void(JobFamily &)> prepare;
    std::function<void(JobFamily &, recorder &)> act;
    // The road's own name as its refusal names it (empty: the window shows it in the field typed).
    const char *own = "Smith";
};

void choosedevice(JobFamily &f, const QString &device)
{
    TMeasurementspage &p = *f.w->Measurementspage;
    p.Measurementdevicecb->setCurrentText(device);
    p.MeasurementdevicecbClick();
}

const ttwinroad twinroads[] = {
    {"Import Shape: ImportfilebtnClick", false, "SMITH.oma",
     [](JobFamily &f) {
         ASSERT_TRUE(writebytes(f.root + QStringLiteral("in/Smith.oma"), jobbytes("Smith")));
     },
     [](JobFamily &f, recorder &) {
         TImportpage &page = *f.w->Importpage;
         page.ImportFolderEd->setText(f.root + QStringLiteral("in"));
         page.ImportExtEd->setText(QStringLiteral("*.oma"));
         page.ImportScanbtnClick();
         ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 1);
         page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(0));
         page.ImportfileslvClick();
         page.ImportfilebtnClick();
     }},
    {"EXTERNAL=: copyexternaljobs", false, "SMITH.oma",
     [](JobFamily &f) {
         ASSERT_TRUE(writebytes(f.root + QStringLiteral("ext/Smith.oma"), jobbytes("Smith")));
     },
     [](JobFamily &f, recorder &) {
         f.w->ScanFolder = f.root + QStringLiteral("ext/");
         f.w->singlejobtick();
     }},
    {"digitizer: TDigitizeufm::OKbtnClick", false, "SMITH.oma", nullptr,
     [](JobFamily &f, recorder &) { digitize(f.traces, QStringLiteral("Smith")); }, ""},
    {"shape editor's copy: tshapeedit::writecopy", false, "SMITH(COPY).oma",
     [](JobFamily &f) { ASSERT_TRUE(writebytes(f.traces + QStringLiteral("Smith.oma"), jobbytes("Smith"))); },
     [](JobFamily &f, recorder &dialogs) {
         tshapeedit editor;
         editor.load(f.traces + QStringLiteral("Smith.oma"));
         // The window's box names the copy and what failed, as given here.
         QString copy;
         QString failure;
         if (!editor.writecopy(records("Smith"), false, &copy, &failure))
             dialogs.messages << QStringLiteral("Could not write ") + copy + QStringLiteral(": ") + failure;
     },
     "Smith(Copy)"},
    {"Manual panel: MeasurementsavebtnClick", true, "SMITH.oma", nullptr,
     [](JobFamily &f, recorder &dialogs) {
         choosedevice(f, QStringLiteral("Manual"));
         dialogs.inputs << QStringLiteral("Smith");
         f.w->Measurementspage->MeasurementsavebtnClick();
     }},
    {"Capture Highlighted: CaptureHighlightedbtnClick", true, "SMITH.oma",
     [](JobFamily &f) {
         ASSERT_TRUE(writebytes(f.root + QStringLiteral("device/v5.oma"),
                                "REQ=FIL\r\nClient=Smith\r\nIPD=32.5;31.5\r\nPANTO=8\r\nBVD=12;12\r\n"));
     },
     [](JobFamily &f, recorder &) {
         choosedevice(f, QStringLiteral("Visioffice"));
         TMeasurementspage &p = *f.w->Measurementspage;
         p.Measurementlocationed->setText(f.root + QStringLiteral("device"));
         p.MeasurementlocationedExit();
         ASSERT_EQ(p.DeviceMeasurementslv->topLevelItemCount(), 1);
         p.DeviceMeasurementslv->topLevelItem(0)->setSelected(true);
         p.CaptureHighlightedbtnClick();
     }},
};

} // namespace

// Every road that gives a new job or measurement its file name refuses a name that differs from a file
// of its folder only in letter case, and says so naming both: the two would be read as one.
TEST_F(JobFamily, ANameThatDiffersFromAnotherOnlyInLetterCaseIsRefusedAndBothAreNamed)
{
    for (const ttwinroad &road : twinroads) {
        SCOPED_TRACE(road.name);
        w.reset();
        for (const char *folder : {"in", "ext", "device"})
            QDir(root + QLatin1String(folder)).removeRecursively();
        const QString folder = road.measurement ? local + QStringLiteral("Measurements/") : traces;
        QDir(traces).removeRecursively();
        QDir(folder).removeRecursively();
        QDir().mkpath(traces);
        QDir().mkpath(folder);
        ASSERT_TRUE(writebytes(folder + QLatin1String(road.existing), jobbytes("SMITH")));
        if (road.prepare)
            road.prepare(*this);
        ASSERT_NO_FATAL_FAILURE(startprogram());
        const auto before = filesunder(folder);
        recorder dialogs;
        road.act(*this, dialogs);
        QCoreApplication::processEvents();
        const auto after = filesunder(folder);
        // Judged without the test's own folders, whose names are random.
        QString said =
            dialogs.messages.join(QStringLiteral(" / ")) + QStringLiteral(" / ") + w->Logmemo->toPlainText();
        said.replace(root, QStringLiteral("<root>/"));
        EXPECT_EQ(after, before) << changedfiles(before, after).join(' ').toStdString() << " | "
                                 << said.toStdString();
        const QString existing = QString::fromLatin1(road.existing).chopped(4);
        EXPECT_TRUE(said.contains(existing))
            << "not named: " << existing.toStdString() << " | " << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(road.own)))
            << "not named: " << road.own << " | " << said.toStdString();
        w.reset();
    }
}

namespace
{

// Two jobs whose names differ after a ".": "A.oma" and "A.B.oma", each with its raw record, its
// picture and its editor's picture. Every file holds its own name.
const char *const dottedfolder[] = {"A.oma",   "A.nidek",   "A.jpg",   "A.oma.jpeg",
                                    "A.B.oma", "A.B.nidek", "A.B.jpg", "A.B.oma.jpeg"};

struct tdottedrow {
    const char *name;
    std::function<tfamilyresult(const QString &folder)> act;
    QStringList gone;                   // files of the folder that go
    QList<QPair<QString, QString>> now; // file -> the file whose bytes it holds ("new:" bytes written)
};

const tdottedrow dottedrows[] = {
    {"rename A.B to C.D",
     [](const QString &d) {
         return movejobfamily(d + QStringLiteral("A.B.oma"), d + QStringLiteral("C.D.oma"), false,
                              tarrival::renamed);
     },
     {"A.B.oma", "A.B.nidek", "A.B.jpg", "A.B.oma.jpeg"},
     {{"C.D.oma", "A.B.oma"},
      {"C.D.nidek", "A.B.nidek"},
      {"C.D.jpg", "A.B.jpg"},
      {"C.D.oma.jpeg", "A.B.oma.jpeg"}}},
    {"rename A to C.D",
     [](const QString &d) {
         return movejobfamily(d + QStringLiteral("A.oma"), d + QStringLiteral("C.D.oma"), false,
                              tarrival::renamed);
     },
     {"A.oma", "A.nidek", "A.jpg", "A.oma.jpeg"},
     {{"C.D.oma", "A.oma"}, {"C.D.nidek", "A.nidek"}, {"C.D.jpg", "A.jpg"}, {"C.D.oma.jpeg", "A.oma.jpeg"}}},
    {"archive A.B",
     [](const QString &d) {
         return movejobfamily(d + QStringLiteral("A.B.oma"), d + QStringLiteral("Archive/A.B.oma"), true,
                              tarrival::asitwas);
     },
     {"A.B.oma", "A.B.nidek", "A.B.jpg", "A.B.oma.jpeg"},
     {{"Archive/A.B.oma", "A.B.oma"},
      {"Archive/A.B.nidek", "A.B.nidek"},
      {"Archive/A.B.jpg", "A.B.jpg"},
      {"Archive/A.B.oma.jpeg", "A.B.oma.jpeg"}}},
    {"copy A.B to C.D",
     [](const QString &d) {
         return copyjobfamily(d + QStringLiteral("A.B.oma"), d + QStringLiteral("C.D.oma"), false);
     },
     {},
     {{"C.D.oma", "A.B.oma"},
      {"C.D.nidek", "A.B.nidek"},
      {"C.D.jpg", "A.B.jpg"},
      {"C.D.oma.jpeg", "A.B.oma.jpeg"}}},
    {"delete A.B",
     [](const QString &d) { return deletejobfamily(d + QStringLiteral("A.B.oma")); },
     {"A.B.oma", "A.B.nidek", "A.B.jpg", "A.B.oma.jpeg"},
     {}},
    {"A.B written anew without twins",
     [](const QString &d) {
         const QByteArray job = "new:A.B.oma";
         return writejobfamily(d + QStringLiteral("A.B.oma"), &job, {}, true);
     },
     {"A.B.nidek", "A.B.jpg", "A.B.oma.jpeg"},
     {{"A.B.oma", "new:A.B.oma"}}},
    {"C.D written with a raw record and a picture",
     [](const QString &d) {
         const QByteArray job = "new:C.D.oma";
         return writejobfamily(d + QStringLiteral("C.D.oma"), &job,
                               {bytestwin(QStringLiteral(".nidek"), "new:C.D.nidek"),
                                bytestwin(QStringLiteral(".jpg"), "new:C.D.jpg")},
                               false);
     },
     {},
     {{"C.D.oma", "new:C.D.oma"}, {"C.D.nidek", "new:C.D.nidek"}, {"C.D.jpg", "new:C.D.jpg"}}},
};

} // namespace

// A "." inside a job's name is part of its name: the twins of "A.B.oma" are "A.B.nidek", "A.B.jpg"
// and "A.B.oma.jpeg", never job A's, on every family routine.
// A renamed job loses its upload stamp, its bytes read and written anew without it; a file larger than
// any job read (16 MiB, written out) under a job's name is no job: it is renamed as it is, never read
// whole to look for a stamp. A job at that size still loses its stamp.
TEST(JobFamilySize, AFileLargerThanAJobIsRenamedAsItIsAndNeverReadWhole)
{
    constexpr qint64 bound = 16 * 1024 * 1024;
    QTemporaryDir dir;
    const QString f = dir.path() + QLatin1Char('/');
    const QByteArray job = "REQ=FIL\r\nJOB=S1\r\n_Uploaded=15/01/2024\r\nDBL=18.00\r\n";
    const struct {
        const char *name;
        qint64 size;
        bool stampkept;
    } rows[] = {{"at the bound", bound, false}, {"one byte past it", bound + 1, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString from = f + QStringLiteral("S1.oma");
        const QString to = f + QStringLiteral("S2.oma");
        QFile::remove(to);
        ASSERT_TRUE(writebytes(from, job));
        ASSERT_TRUE(QFile(from).resize(row.size));
        ASSERT_TRUE(movejobfamily(from, to, false, tarrival::renamed).ok());
        QFile moved(to);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
        EXPECT_EQ(moved.read(job.size()).contains("_Uploaded="), row.stampkept);
        if (row.stampkept) {
            EXPECT_EQ(moved.size(), row.size);
        }
    }
}

TEST(JobFamilyNames, ADotInsideAJobsNameIsPartOfItsName)
{
    for (const tdottedrow &row : dottedrows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        QDir().mkpath(folder + QStringLiteral("Archive"));
        QMap<QString, QByteArray> want;
        for (const char *file : dottedfolder) {
            ASSERT_TRUE(writebytes(folder + QLatin1String(file), file));
            want.insert(QLatin1String(file), file);
        }
        const tfamilyresult result = row.act(folder);
        EXPECT_TRUE(result.ok()) << result.failuretext().toStdString();
        for (const QString &file : row.gone)
            want.remove(file);
        for (const auto &[file, from] : row.now)
            want.insert(file, from.toLatin1());
        EXPECT_EQ(filesunder(folder), want) << changedfiles(want, filesunder(folder)).join(' ').toStdString();
    }
}

namespace
{

// A job never sent: rimless, so that the drill editor gives it a hole, and round in 36 points, enough
// for the shape editor to make a copy of.
QByteArray unsentjob(const QByteArray &name)
{
    QByteArray eight = "R=2500";
    QByteArray many = "R=2500";
    for (int i = 1; i < 36; ++i) {
        if (i < 8)
            eight += ";2500";
        many += ";2500";
    }
    return jobbytes(name)
        .replace("FTYP=2", "FTYP=3")
        .replace("TRCFMT=1;8;", "TRCFMT=1;36;")
        .replace(eight + "\r\n", many + "\r\n");
}
// The label of the stamp the jobs of a round of the stamp table hold: as the upload writes it, or in
// another letter case or with blanks around it, as a record is read.
QByteArray stamplabel = "_Uploaded";
const char *const stamplabels[] = {"_Uploaded", "_UPLOADED", " _uploaded "};

QByteArray stamp()
{
    return stamplabel + "=15/01/2024 10:00:00";
}

// The same job sent to a laboratory: its upload stamp stands before its first TRCFMT, as the upload
// writes it.
QByteArray sentjob(const QByteArray &name)
{
    return unsentjob(name).replace("TRCFMT=1;36;E;R;F", stamp() + "\r\nTRCFMT=1;36;E;R;F");
}

bool holdsstamp(const QByteArray &bytes)
{
    return bytes.toLower().contains("_uploaded");
}

enum class tstampwant {
    gone,     // the job left is the job it came from, byte for byte, without its stamp
    goneonly, // the job left holds no stamp (the road rewrote other records too)
    kept      // the job left is the sent job, byte for byte, stamp and all
};

struct tstamproad {
    const char *name;   // the caller, through its own button or function
    const char *result; // the job the road leaves, below root
    tstampwant want;
    const char *from;                         // the job it comes from
    const char *holds;                        // a line the job left holds besides (empty: none)
    bool sentstays;                           // the sent job traces/X100.oma stays as it was, listed as sent
    QStringList switches;                     // the program's switches
    std::function<void(JobFamily &)> prepare; // before the program starts, after the sent job is put
    std::function<void(JobFamily &, recorder &)> act;
};

void importfolder(JobFamily &f, const QString &mask)
{
    TImportpage &page = *f.w->Importpage;
    page.ImportFolderEd->setText(f.root + QStringLiteral("in"));
    page.ImportExtEd->setText(mask);
    page.ImportScanbtnClick();
}

void setreference(JobFamily &f, bool button)
{
    f.selectonly(QStringLiteral("X100.oma"));
    f.w->Nameed->setText(QStringLiteral("B200"));
    if (button)
        f.w->SetRefbtn->click();
    else
        emit f.w->Nameed->editingFinished();
}

const QStringList super{QStringLiteral("SUPER")};

const tstamproad stamproads[] = {
    {"Copy Highlighted: CopyBtnClick", "traces/B200.oma", tstampwant::gone, "X100", "", true, super, nullptr,
     [](JobFamily &f, recorder &dialogs) {
         f.selectonly(QStringLiteral("X100.oma"));
         dialogs.inputs << QStringLiteral("B200");
         f.w->CopyBtnClick();
     }},
    {"Import Shape: ImportfilebtnClick", "traces/B200.oma", tstampwant::gone, "B200", "", true, super,
     [](JobFamily &f) { ASSERT_TRUE(writebytes(f.root + QStringLiteral("in/B200.oma"), sentjob("B200"))); },
     [](JobFamily &f, recorder &) {
         importfolder(f, QStringLiteral("*.oma"));
         TImportpage &page = *f.w->Importpage;
         ASSERT_EQ(page.Importfileslv->topLevelItemCount(), 1);
         page.Importfileslv->setCurrentItem(page.Importfileslv->topLevelItem(0));
         page.ImportfileslvClick();
         page.ImportfilebtnClick();
     }},
    {"Import All: ImportAllBtnClick", "traces/B200.oma", tstampwant::gone, "B200", "", true, super,
     [](JobFamily &f) { ASSERT_TRUE(writebytes(f.root + QStringLiteral("in/B200.oma"), sentjob("B200"))); },
     [](JobFamily &f, recorder &) {
         importfolder(f, QStringLiteral("*.oma"));
         f.w->Importpage->ImportAllBtnClick();
     }},
    {"Export: ExportBtnClick", "export/X100.oma", tstampwant::goneonly, "X100", "_EXPORTED=", true, super,
     nullptr,
     [](JobFamily &f, recorder &) {
         QDir().mkpath(f.root + QStringLiteral("export"));
         TExportpage &out = *f.w->Exportpage;
         out.ExportFolderEd->setText(f.root + QStringLiteral("export"));
         out.ExportTabShow();
         out.ExportLookBtnClick();
         ASSERT_EQ(out.ExportLV->topLevelItemCount(), 1);
         out.ExportLV->topLevelItem(0)->setSelected(true);
         out.ExportBtnClick();
     }},
    {"rename: leaving the reference edit (NameedExit)", "traces/B200.oma", tstampwant::gone, "X100", "",
     false, super, nullptr, [](JobFamily &f, recorder &) { setreference(f, false); }},
    {"Set Reference: SetRefbtn", "traces/B200.oma", tstampwant::gone, "X100", "", false, super, nullptr,
     [](JobFamily &f, recorder &) { setreference(f, true); }},
    {"Save as Ascii after Set Reference", "traces/B200.oma", tstampwant::goneonly, "X100", "JOB=X100", false,
     super, nullptr,
     [](JobFamily &f, recorder &) {
         f.w->SaveAsAsciicb->setChecked(true);
         setreference(f, true);
     }},
    {"the listing's default DBL: readtracenote (UPLOADREFS= DBL=)", "traces/X100.oma", tstampwant::goneonly,
     "X100", "DBL=18.50", false,
     QStringList{QStringLiteral("SUPER"), QStringLiteral("UPLOADREFS=X100"), QStringLiteral("DBL=18.50")},
     [](JobFamily &f) {
         ASSERT_TRUE(writebytes(f.traces + QStringLiteral("X100.oma"),
                                sentjob("X100").replace("DBL=18.00", "DBL=0.00")));
     },
     [](JobFamily &f, recorder &) { f.w->RefreshbtnClick(); }},
    {"Set DBL: DBLedExit", "traces/X100.oma", tstampwant::goneonly, "X100", "DBL=19.50", false, super,
     nullptr,
     [](JobFamily &f, recorder &) {
         f.selectonly(QStringLiteral("X100.oma"));
         f.w->DBLed->setText(QStringLiteral("19.50"));
         f.w->DBLedExit();
     }},
    {"Edit Drill's Apply: tdrilledit::apply", "traces/X100.oma", tstampwant::goneonly, "X100",
     "DRILL=", false, super, nullptr,
     [](JobFamily &f, recorder &) {
         tdrilledit editor(tdrilledit::tkind::drill);
         editor.filename = f.traces + QStringLiteral("X100.oma");
         ASSERT_TRUE(editor.load());
         ASSERT_TRUE(editor.addclick(100, 100, 200, 200));
         EXPECT_EQ(editor.apply(), tdrilledit::twrite::written);
     }},
    {"shape editor's copy: tshapeedit::save", "traces/X100(Copy).oma", tstampwant::goneonly, "X100",
     "_COPY=X100", true, super, nullptr,
     [](JobFamily &f, recorder &) {
         tshapeedit editor;
         editor.load(f.traces + QStringLiteral("X100.oma"));
         EXPECT_TRUE(editor.save(QStringLiteral("X100"), false, false, false));
     }},
    {"capture: savetracetolocalfile", "traces/B200.oma", tstampwant::goneonly, "B200", "JOB=B200", true,
     super, nullptr,
     [](JobFamily &f, recorder &) {
         f.w->v = std::make_unique<tvcaobj>();
         f.w->v->dataobj->jobdatalist = records("B200") << QString::fromLatin1(stamp());
         f.w->savetracetolocalfile();
     }},
    {"EXTERNAL=: copyexternaljobs", "traces/B200.oma", tstampwant::gone, "B200", "", true, super,
     [](JobFamily &f) { ASSERT_TRUE(writebytes(f.root + QStringLiteral("ext/B200.oma"), sentjob("B200"))); },
     [](JobFamily &f, recorder &) {
         f.w->ScanFolder = f.root + QStringLiteral("ext/");
         f.w->singlejobtick();
     }},
    // Copy mode: the copy is made, then its laboratory cannot be reached (its folder lies under a file).
    {"copy mode: UploadbtnClick (COPY TRACE=REF)", "traces/REF.oma", tstampwant::gone, "X100", "", true,
     QStringList{QStringLiteral("SUPER"), QStringLiteral("COPY"), QStringLiteral("TRACE=REF")},
     [](JobFamily &f) {
         ASSERT_TRUE(writebytes(f.root + QStringLiteral("afile"), "not a folder"));
         f.writelab(QStringLiteral("lanlab"),
                    {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN",
                     "Hosttracefolder2=" + encrypttohex(f.root + QStringLiteral("afile/lan")),
                     "UserAccountnumber=66", "[Control]", "Shape=0"});
     },
     [](JobFamily &f, recorder &dialogs) {
         f.choose(QStringLiteral("Lan Lab"), {QStringLiteral("X100.oma")});
         f.w->Uploadbtn->click();
         EXPECT_FALSE(dialogs.said(QStringLiteral("Upload completed")))
             << dialogs.messages.join(' ').toStdString();
     }},
    {"Archive button: ArchivebtnClick", "kept/X100.oma", tstampwant::kept, "X100", "", false, super, nullptr,
     [](JobFamily &f, recorder &) {
         const QString chosen = f.root + QStringLiteral("kept/");
         setfolderpicker([chosen](QWidget *, const QString &, const QString &, QString &folder) {
             folder = chosen;
             return true;
         });
         f.selectonly(QStringLiteral("X100.oma"));
         f.w->ArchivebtnClick();
         setfolderpicker({});
     }},
    {"archive at start: archiveoldtraces", "traces/Archive/X100.oma", tstampwant::kept, "X100", "", false,
     super, nullptr,
     [](JobFamily &f, recorder &) {
         QFile file(f.traces + QStringLiteral("X100.oma"));
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.setFileTime(QDateTime::currentDateTime().addDays(-10), QFileDevice::FileModificationTime);
         file.close();
         f.w->fDaysOldStr = QStringLiteral("2");
         f.w->archiveoldtraces();
     }},
};

} // namespace

// A stamp says that these bytes went to a laboratory under this name. Every road that makes a job of
// another job's or a foreign file's bytes, renames a job or rewrites its records leaves a job without
// the stamp, listed as not sent; a job archived is the job that went, and keeps it. The file left is
// checked by its bytes, and the trace list by its "Uploaded" column. A stamp is a stamp in any letter
// case and with blanks around its label, as the list reads it.
TEST_F(JobFamily, AJobMadeRenamedOrRewrittenIsNeverListedAsSent)
{
    for (const char *label : stamplabels)
        for (const tstamproad &road : stamproads) {
            stamplabel = label;
            SCOPED_TRACE(std::string(road.name) + ", stamped \"" + label + "=\"");
            w.reset();
            for (const char *folder : {"kept", "in", "ext", "export"})
                QDir(root + QLatin1String(folder)).removeRecursively();
            QDir(traces).removeRecursively();
            QDir().mkpath(traces);
            // The list's cache knows a job by its name and time to the second: another row's job of that
            // name, written within the same second, is not this one.
            QDirIterator caches(root, {QStringLiteral("TraceLVContents*")}, QDir::Files,
                                QDirIterator::Subdirectories);
            while (caches.hasNext())
                QFile::remove(caches.next());
            ASSERT_TRUE(writebytes(traces + QStringLiteral("X100.oma"), sentjob("X100")));
            if (road.prepare)
                road.prepare(*this);
            ASSERT_NO_FATAL_FAILURE(startprogram(road.switches));
            recorder dialogs;
            road.act(*this, dialogs);
            QCoreApplication::processEvents();
            const QString said = dialogs.messages.join(QStringLiteral(" / "));
            const QString result = root + QLatin1String(road.result);
            const QString path = QString::fromLatin1(road.result).startsWith(QLatin1String("traces/"))
                                     ? traces + QString::fromLatin1(road.result).mid(7)
                                     : result;
            ASSERT_TRUE(QFileInfo::exists(path))
                << "not written: " << road.result << " | " << said.toStdString();
            const QByteArray bytes = readbytes(path);
            const QByteArray from(road.from);
            switch (road.want) {
            case tstampwant::gone:
                EXPECT_EQ(bytes, unsentjob(from)) << said.toStdString();
                break;
            case tstampwant::goneonly:
                EXPECT_FALSE(holdsstamp(bytes)) << bytes.toStdString();
                break;
            case tstampwant::kept:
                EXPECT_EQ(bytes, sentjob(from)) << said.toStdString();
                break;
            }
            if (*road.holds) {
                EXPECT_TRUE(bytes.startsWith(road.holds) || bytes.contains("\r\n" + QByteArray(road.holds)))
                    << road.holds << " not in " << bytes.toStdString();
            }
            w->RefreshbtnClick();
            if (QFileInfo(path).path() + QLatin1Char('/') == traces) {
                const QTreeWidgetItem *row = w->findtracerow(QFileInfo(path).fileName());
                ASSERT_TRUE(row);
                EXPECT_TRUE(row->text(4).isEmpty()) << "listed as sent: " << row->text(4).toStdString();
            }
            if (road.sentstays) {
                EXPECT_EQ(readbytes(traces + QStringLiteral("X100.oma")), sentjob("X100"));
                const QTreeWidgetItem *row = w->findtracerow(QStringLiteral("X100.oma"));
                ASSERT_TRUE(row);
                EXPECT_FALSE(row->text(4).isEmpty()) << "the sent job is no longer listed as sent";
            }
            w.reset();
        }
    stamplabel = "_Uploaded";
    setcommandlineparams({});
}

namespace
{

// A family road killed between two of its file operations. Every file's bytes name the family it
// belongs to and the member it is ("old:.nidek"): the job B200 with its twins replaced by a capture
// or an import, X100 with its twins renamed, archived over an older archived job, or copied, with
// twins of the target's name lying there without their job; and every writer of a job anew that
// replaces nothing (a capture, an import, the digitizer, the editor's copy, a job of the EXTERNAL=
// folder), whose job is nowhere else once it is staged.
struct tkillroad {
    const char *name;
    QStringList before; // path below the root: its family
    std::function<tfamilyresult(const QString &traces)> act;
    QStringList arrives;          // a family the road writes: "family=its members' endings"
    const char *newjob = nullptr; // the job "new" written anew where no job stands
};

QByteArray member(const QString &family, const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    return (family + QLatin1Char(':') + file.mid(file.indexOf(QLatin1Char('.')))).toLatin1();
}

// A member's bytes as a road wrote them: the digitizer ends its one record with a line end.
QByteArray wholemember(QByteArray bytes)
{
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    return bytes;
}

// A job whose name leaves no room for a temporary's ending: it is staged as ".~<8>.$$$".
const std::string longjob = std::string(246, 'L') + ".oma";

const tkillroad killroads[] = {
    {"capture",
     {"traces/B200.oma=old", "traces/B200.nidek=old", "traces/B200.jpg=old"},
     [](const QString &t) {
         const QByteArray job = member(QStringLiteral("new"), QStringLiteral("B200.oma"));
         return writejobfamily(t + QStringLiteral("B200.oma"), &job,
                               {bytestwin(QStringLiteral(".nidek"),
                                          member(QStringLiteral("new"), QStringLiteral("B200.nidek")))},
                               true);
     },
     {"new=.oma .nidek"}},
    {"import",
     {"traces/B200.oma=old", "traces/B200.nidek=old", "traces/B200.jpg=old"},
     [](const QString &t) {
         const QByteArray job = member(QStringLiteral("new"), QStringLiteral("B200.oma"));
         return writejobfamily(
             t + QStringLiteral("B200.oma"), &job,
             {bytestwin(QStringLiteral(".nidek"),
                        member(QStringLiteral("new"), QStringLiteral("B200.nidek"))),
              bytestwin(QStringLiteral(".jpg"), member(QStringLiteral("new"), QStringLiteral("B200.jpg")))},
             true);
     },
     {"new=.oma .nidek .jpg"}},
    // A job traced without a number takes the next free date-time name, with its raw record.
    {"capture without a number",
     {"traces/_D1.oma=other", "traces/_D1_2.jpg=stray"},
     [](const QString &t) {
         tomafileobj job;
         job.takefilebytes(member(QStringLiteral("new"), QStringLiteral("_D1.oma")));
         QString name = QStringLiteral("_D1");
         QString path;
         tfamilyresult result;
         if (!writejobundernewname(job, t, name, path,
                                   {bytestwin(QStringLiteral(".nidek"),
                                              member(QStringLiteral("new"), QStringLiteral("_D1.nidek")))}))
             result.code = lastfileerror != 0 ? lastfileerror : 1;
         return result;
     },
     {"new=.oma .nidek"},
     "_D1_2.oma"},
    {"capture of a new job",
     {"traces/C500.jpg=stray"},
     [](const QString &t) {
         const QByteArray job = member(QStringLiteral("new"), QStringLiteral("C500.oma"));
         return writejobfamily(t + QStringLiteral("C500.oma"), &job,
                               {bytestwin(QStringLiteral(".nidek"),
                                          member(QStringLiteral("new"), QStringLiteral("C500.nidek")))},
                               true);
     },
     {"new=.oma .nidek"},
     "C500.oma"},
    {"capture of a job of a long name",
     {},
     [](const QString &t) {
         const QString name = QString::fromStdString(longjob);
         const QByteArray job = member(QStringLiteral("new"), name);
         return writejobfamily(
             t + name, &job,
             {bytestwin(QStringLiteral(".nidek"), member(QStringLiteral("new"), name.chopped(4) + ".nidek"))},
             true);
     },
     {"new=.oma .nidek"},
     longjob.c_str()},
    {"import of a new job",
     {},
     [](const QString &t) {
         const QByteArray job = member(QStringLiteral("new"), QStringLiteral("I400.oma"));
         return writejobfamily(
             t + QStringLiteral("I400.oma"), &job,
             {bytestwin(QStringLiteral(".nidek"),
                        member(QStringLiteral("new"), QStringLiteral("I400.nidek"))),
              bytestwin(QStringLiteral(".jpg"), member(QStringLiteral("new"), QStringLiteral("I400.jpg")))},
             false);
     },
     {"new=.oma .nidek .jpg"},
     "I400.oma"},
    {"the digitizer",
     {},
     [](const QString &t) {
         tfamilyresult result;
         result.code =
             tdigitizer::writejob(t + QStringLiteral("D600.oma"), {QStringLiteral("new:.oma")}, false);
         return result;
     },
     {"new=.oma"},
     "D600.oma"},
    {"the editor's copy",
     {"traces/E700.oma.jpeg=stray"},
     [](const QString &t) {
         const QByteArray job = member(QStringLiteral("new"), QStringLiteral("E700.oma"));
         return writejobfamily(t + QStringLiteral("E700.oma"), &job,
                               {bytestwin(QStringLiteral(".jpeg"),
                                          member(QStringLiteral("new"), QStringLiteral("E700.oma.jpeg")))},
                               true);
     },
     {"new=.oma .oma.jpeg"},
     "E700.oma"},
    {"a job of the EXTERNAL= folder",
     {"outside/F800.oma=new"},
     [](const QString &t) {
         tfamilyresult result;
         const texternalcopy copied = copyexternaljobs(t + QStringLiteral("../outside/"), t);
         result.code = copied.failures.isEmpty() ? 0 : 1;
         return result;
     },
     {"new=.oma"},
     "F800.oma"},
    {"Set Reference (a rename)",
     {"traces/X100.oma=X100", "traces/X100.nidek=X100", "traces/X100.jpg=X100", "traces/B200.nidek=stray"},
     [](const QString &t) {
         return movejobfamily(t + QStringLiteral("X100.oma"), t + QStringLiteral("B200.oma"), false,
                              tarrival::renamed);
     },
     {}},
    {"archive",
     {"traces/X100.oma=X100", "traces/X100.nidek=X100", "traces/X100.jpg=X100", "traces/Archive/X100.oma=old",
      "traces/Archive/X100.nidek=old"},
     [](const QString &t) {
         return movejobfamily(t + QStringLiteral("X100.oma"), t + QStringLiteral("Archive/X100.oma"), true,
                              tarrival::asitwas);
     },
     {}},
    {"copy",
     {"traces/X100.oma=X100", "traces/X100.nidek=X100", "traces/X100.jpg=X100", "traces/C300.jpg=stray"},
     [](const QString &t) {
         return copyjobfamily(t + QStringLiteral("X100.oma"), t + QStringLiteral("C300.oma"), false);
     },
     {}},
    {"copy over a job",
     {"traces/X100.oma=X100", "traces/X100.nidek=X100", "traces/C300.oma=old", "traces/C300.nidek=old",
      "traces/C300.jpg=old"},
     [](const QString &t) {
         return copyjobfamily(t + QStringLiteral("X100.oma"), t + QStringLiteral("C300.oma"), true);
     },
     {}},
};

// A temporary file of another write going on in the folder: no family move of the folder names it.
const QString bystander = QStringLiteral("Z900.oma.k0k0k0k0.$$$");

// The temporary files of a folder (journals of family moves apart), and whether a journal of a move
// lies there, finished or still being written.
QStringList temporariesof(const QString &folder, bool *journal = nullptr)
{
    QStringList temporaries;
    if (journal)
        *journal = false;
    for (const QString &file : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (file.startsWith(QLatin1String(".familymove-"))) {
            if (journal)
                *journal = true;
        } else if (istemporaryfilename(file)) {
            temporaries << file;
        }
    }
    return temporaries;
}

// The road, in a process of its own: argument "<trace folder>|<road>".
int familyroad(const QString &argument)
{
    const QString traces = argument.section(QLatin1Char('|'), 0, 0);
    const QString name = argument.section(QLatin1Char('|'), 1);
    for (const tkillroad &road : killroads) {
        if (name == QLatin1String(road.name))
            return road.act(traces).ok() ? 0 : 2;
    }
    return 3;
}

// Runs the road in a process of its own, killed at the nth call of the system call named; true when
// the road was cut before its end.
bool killedroad(const QString &traces, const QString &road, const QString &call, int n)
{
    QProcess child;
    testsupport::startChild(child, "familyroad", traces + QLatin1Char('|') + road,
                            {QStringLiteral("/usr/bin/env"), QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
                             QStringLiteral("/usr/bin/strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                             QStringLiteral("trace=") + call, QStringLiteral("-e"),
                             QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(n)});
    EXPECT_TRUE(child.waitForFinished(60000));
    return !(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0);
}
const bool familyroadregistered = testsupport::registerChild("familyroad", familyroad);

// The files of a job folder a finish is judged by: the jobs, twins and records, without the list's
// cache, the last-trace pictures, the job D1 the digitizer draws and the temporaries of killed writes.
QMap<QString, QByteArray> jobfiles(const QString &folder)
{
    QMap<QString, QByteArray> files = filesunder(folder);
    for (auto it = files.begin(); it != files.end();) {
        const QString name = QFileInfo(it.key()).fileName();
        if (istemporaryfilename(name) || name.startsWith(QLatin1String("TraceLVContents")) ||
            name.startsWith(QLatin1String("lasttrace")) || name.startsWith(QLatin1String("D1.")))
            it = files.erase(it);
        else
            ++it;
    }
    return files;
}

// The files, one "name=bytes" each, for a message.
QStringList listed(const QMap<QString, QByteArray> &files)
{
    QStringList lines;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + QString::fromLatin1(it.value());
    return lines;
}

bool copytree(const QString &from, const QString &to)
{
    QProcess cp;
    cp.start(QStringLiteral("/bin/cp"), {QStringLiteral("-a"), from, to});
    return cp.waitForFinished(60000) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
}

bool makeold(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600),
                            QFileDevice::FileModificationTime);
}

} // namespace

// Killed before any of its renames, links or deletes, a family road leaves every job file whole (the
// old one or the new one), and beside a job only twins of its own family: never a twin of the job
// it replaced, nor one lying there without its job.
TEST(JobFamilyKilled, AtAnyFileOperationEveryJobIsWholeAndNoTwinStandsBesideAnotherJob)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const tkillroad &road : killroads) {
        int killed = 0;
        for (const QString &call :
             {QStringLiteral("rename"), QStringLiteral("renameat"), QStringLiteral("renameat2"),
              QStringLiteral("link"), QStringLiteral("linkat"), QStringLiteral("unlink"),
              QStringLiteral("unlinkat")}) {
            for (int n = 1; n <= 20; ++n) {
                SCOPED_TRACE(QStringLiteral("%1: killed at %2 #%3")
                                 .arg(QLatin1String(road.name), call)
                                 .arg(n)
                                 .toStdString());
                const QString root =
                    dir.path() + QStringLiteral("/%1-%2-%3").arg(QLatin1String(road.name), call).arg(n);
                QDir().mkpath(root + QStringLiteral("/traces/Archive"));
                QDir().mkpath(root + QStringLiteral("/outside"));
                for (const QString &entry : road.before) {
                    const QString path = entry.section(QLatin1Char('='), 0, 0);
                    const QByteArray bytes = member(entry.section(QLatin1Char('='), 1), path);
                    ASSERT_TRUE(writebytes(root + QLatin1Char('/') + path, bytes));
                }
                ASSERT_TRUE(writebytes(root + QStringLiteral("/traces/") + bystander, "another write"));
                const bool cut =
                    killedroad(root + QStringLiteral("/traces/"), QLatin1String(road.name), call, n);
                // The files a road stages beside their targets, and the job it replaces kept until the
                // new one has its name, all stand in its journal once it is written (a kill before that
                // leaves only temporaries no move names, for the start's clean-up of old temporaries).
                QMap<QString, QStringList> leftover;
                QMap<QString, bool> journalstood;
                for (const QString &sub : {QStringLiteral("/traces/"), QStringLiteral("/traces/Archive/")})
                    leftover[sub] = temporariesof(root + sub, &journalstood[sub]);
                // A job written anew whose staged file was whole: its bytes are nowhere else.
                bool staged = false;
                if (road.newjob) {
                    for (const QString &file : leftover.value(QStringLiteral("/traces/"))) {
                        const QString rest = file.mid(qstrlen(road.newjob));
                        staged =
                            staged || (file.startsWith(QLatin1String(road.newjob)) && rest.size() == 13 &&
                                       wholemember(readbytes(root + QStringLiteral("/traces/") + file)) ==
                                           member(QStringLiteral("new"), QLatin1String(road.newjob)));
                    }
                }
                // A copy of the folder restored elsewhere finishes the move in itself, as the folder
                // does in itself, and touches nothing of the folder it was copied from.
                const QString restored = root + QStringLiteral("-restored/traces");
                QDir().mkpath(root + QStringLiteral("-restored"));
                ASSERT_TRUE(copytree(root + QStringLiteral("/traces"), restored));
                const QMap<QString, QByteArray> original = filesunder(root);
                QStringList restoredsaid;
                finishjobfamilymoves(restored + QLatin1Char('/'), &restoredsaid);
                EXPECT_EQ(filesunder(root), original) << "the folder the copy was made of was touched";
                // The next start finishes or puts back what the road was doing, and says so.
                QStringList said;
                finishjobfamilymoves(root + QStringLiteral("/traces/"), &said);
                EXPECT_EQ(filesunder(restored), filesunder(root + QStringLiteral("/traces")));
                EXPECT_EQ(restoredsaid, said);
                EXPECT_EQ(said.isEmpty(), !journalstood.value(QStringLiteral("/traces/")))
                    << said.join(QLatin1Char('\n')).toStdString();
                if (road.newjob && (staged || !cut)) {
                    QStringList made;
                    for (const QString &file : QDir(root + QStringLiteral("/traces/")).entryList({"*.oma"})) {
                        if (wholemember(readbytes(root + QStringLiteral("/traces/") + file)) == "new:.oma")
                            made << file;
                    }
                    EXPECT_EQ(made.size(), 1) << "the new job, staged whole, is not there: "
                                              << said.join(QLatin1Char('\n')).toStdString();
                }
                for (const QString &sub : {QStringLiteral("/traces/"), QStringLiteral("/traces/Archive/")}) {
                    bool journal = false;
                    QStringList after = temporariesof(root + sub, &journal);
                    after.sort();
                    EXPECT_FALSE(journal && sub == QStringLiteral("/traces/")) << "a journal stayed";
                    QStringList want =
                        journalstood.value(QStringLiteral("/traces/")) ? QStringList() : leftover.value(sub);
                    if (sub == QStringLiteral("/traces/") && !want.contains(bystander))
                        want << bystander;
                    want.sort();
                    EXPECT_EQ(after, want)
                        << sub.toStdString() << ": " << after.join(' ').toStdString()
                        << " (before the start: " << leftover.value(sub).join(' ').toStdString() << ")";
                }
                // The families that had a job, and the members each had.
                QMap<QString, QStringList> jobfamilies;
                for (const QString &entry : road.before) {
                    const QString file = QFileInfo(entry.section(QLatin1Char('='), 0, 0)).fileName();
                    jobfamilies[entry.section(QLatin1Char('='), 1)]
                        << file.mid(file.indexOf(QLatin1Char('.')));
                }
                for (auto it = jobfamilies.begin(); it != jobfamilies.end();) {
                    if (it.value().contains(QStringLiteral(".oma")))
                        ++it;
                    else
                        it = jobfamilies.erase(it);
                }
                for (const QString &arriving : road.arrives)
                    jobfamilies[arriving.section(QLatin1Char('='), 0, 0)] =
                        arriving.section(QLatin1Char('='), 1).split(QLatin1Char(' '));
                for (const QString &sub : {QStringLiteral("/traces/"), QStringLiteral("/traces/Archive/")}) {
                    const QDir folder(root + sub);
                    for (const QString &file : folder.entryList(QDir::Files)) {
                        if (istemporaryfilename(file) || file.endsWith(QLatin1String(".$$$")))
                            continue;
                        const QByteArray bytes = wholemember(readbytes(folder.filePath(file)));
                        const QString family = QString::fromLatin1(bytes.left(bytes.indexOf(':')));
                        // Whole: a file is exactly its family's member of its name.
                        EXPECT_EQ(bytes, member(family, file)) << file.toStdString();
                        const QString stem = file.left(file.indexOf(QLatin1Char('.')));
                        if (file.endsWith(QLatin1String(".oma"))) {
                            // Every job stands with each twin its family had.
                            for (const QString &ending : jobfamilies.value(family))
                                EXPECT_EQ(wholemember(readbytes(folder.filePath(stem + ending))),
                                          member(family, stem + ending))
                                    << (sub + file).toStdString() << " without its twin "
                                    << ending.toStdString();
                            continue;
                        }
                        const QString job = folder.filePath(stem + QStringLiteral(".oma"));
                        if (!QFileInfo::exists(job)) {
                            // A twin without its job is one that lay there without it before, never one
                            // a job left behind.
                            EXPECT_FALSE(jobfamilies.contains(family))
                                << (sub + file).toStdString() << " left without its job";
                            continue;
                        }
                        const QByteArray jobbytes = readbytes(job);
                        EXPECT_EQ(family, QString::fromLatin1(jobbytes.left(jobbytes.indexOf(':'))))
                            << (sub + file).toStdString() << " beside a job of another family";
                    }
                }
                if (!cut)
                    break;
                ++killed;
            }
        }
        EXPECT_GE(killed, 3) << road.name << " was never cut between its file operations";
    }
}

// A capture of a new job killed once its job was staged whole, and another job saved under that name
// (or under a name that differs from it only in letter case) before the start: neither is lost; the new
// one is kept under a free name with its twin, and said. A stray twin the capture had set aside is
// never put back beside the other job.
TEST(JobFamilyKilled, ANewJobWhoseNameAnotherTookIsKeptUnderAFreeName)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    QTemporaryDir dir;
    const struct {
        const char *other; // the job saved meanwhile
        bool stray;        // a twin lay at the new job's name without its job before the capture
    } rows[] = {{"C500.oma", false}, {"c500.oma", false}, {"C500.oma", true}, {"c500.oma", true}};
    for (const auto &row : rows) {
        const QString other = QLatin1String(row.other);
        int kept = 0;
        int strayaside = 0;
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(QStringLiteral("%1%2, killed at rename #%3")
                             .arg(other, row.stray ? QStringLiteral(" and a stray twin") : QString())
                             .arg(n)
                             .toStdString());
            const QString traces =
                dir.path() + QStringLiteral("/%1-%2-%3/traces/").arg(other).arg(row.stray).arg(n);
            QDir().mkpath(traces);
            if (row.stray) {
                ASSERT_TRUE(writebytes(traces + QStringLiteral("C500.jpg"), "stray:.jpg"));
            }
            if (!killedroad(traces, QStringLiteral("capture of a new job"), QStringLiteral("rename"), n))
                break;
            bool staged = false;
            for (const QString &file : QDir(traces).entryList(QDir::Files | QDir::Hidden))
                staged = staged || (file.startsWith(QLatin1String("C500.oma.")) && file.size() == 21 &&
                                    readbytes(traces + file) == "new:.oma");
            if (!staged || QFileInfo::exists(traces + QStringLiteral("C500.oma")))
                continue;
            ++kept;
            const bool straystood = QFileInfo::exists(traces + QStringLiteral("C500.jpg"));
            if (row.stray && !straystood)
                ++strayaside;
            ASSERT_TRUE(writebytes(traces + other, "other:.oma"));
            QStringList said;
            EXPECT_EQ(finishjobfamilymoves(traces, &said), 1);
            QMap<QString, QByteArray> files = filesunder(traces);
            QMap<QString, QByteArray> whole{{other, "other:.oma"},
                                            {QStringLiteral("C500_2.oma"), "new:.oma"},
                                            {QStringLiteral("C500_2.nidek"), "new:.nidek"}};
            // A stray the capture had not set aside yet is left where it lay.
            if (straystood)
                whole[QStringLiteral("C500.jpg")] = "stray:.jpg";
            EXPECT_EQ(files, whole) << files.keys().join(' ').toStdString();
            EXPECT_TRUE(said.join(QLatin1Char('\n')).contains(QStringLiteral("C500_2")) &&
                        !said.join(QLatin1Char('\n')).contains(QStringLiteral(".oma")))
                << said.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_GE(kept, 1);
        if (row.stray) {
            EXPECT_GE(strayaside, 1);
        }
    }
}

// A job written anew (over a job or where none stands) whose journal cannot be marked as staged whole
// (the disk filled after its files were staged) is not written: every writer's road fails and leaves
// every file as it was, so that no stop after the job took its name is taken for one before it was
// staged.
TEST(JobFamilyKilled, AWriteWhoseJournalCannotBeMarkedStagedLeavesEveryFileAsItWas)
{
    QTemporaryDir dir;
    int writers = 0;
    for (const tkillroad &road : killroads) {
        if (road.arrives.isEmpty())
            continue;
        ++writers;
        SCOPED_TRACE(road.name);
        const QString root = dir.path() + QLatin1Char('/') + QLatin1String(road.name);
        QDir().mkpath(root + QStringLiteral("/traces/Archive"));
        QDir().mkpath(root + QStringLiteral("/outside"));
        for (const QString &entry : road.before) {
            const QString path = entry.section(QLatin1Char('='), 0, 0);
            ASSERT_TRUE(
                writebytes(root + QLatin1Char('/') + path, member(entry.section(QLatin1Char('='), 1), path)));
        }
        const QMap<QString, QByteArray> before = filesunder(root);
        int refused = 0;
        platform::setOpenHook([&refused](const QString &path, QIODevice::OpenMode mode) {
            if (!QFileInfo(path).fileName().startsWith(QLatin1String(".familymove-")) ||
                !mode.testFlag(QIODevice::Append))
                return 0;
            ++refused;
            return int(platform::ErrorDiskFull);
        });
        const tfamilyresult result = road.act(root + QStringLiteral("/traces/"));
        platform::clearOpenFailures();
        EXPECT_GE(refused, 1);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(filesunder(root), before) << filesunder(root).keys().join(' ').toStdString();
    }
    EXPECT_GE(writers, 8);
}

// Set Reference killed between two of its renames: the next start of the program finishes the move or
// puts it back before it lists the jobs, so the job stands with its twins under one name.
// A move killed in a folder other than the trace folder (the digitizer writes its job where it is
// told) is finished, or put back, by the next job the digitizer writes there.
TEST_F(JobFamily, AKilledMoveOutsideTheTraceFolderIsFinishedByTheNextDrawnJobThere)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    const QString elsewhere = root + QStringLiteral("/drawn/");
    int cut = 0;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(QStringLiteral("killed at rename #%1").arg(n).toStdString());
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(elsewhere);
        for (const char *file : {"X100.oma", "X100.nidek", "X100.jpg"})
            ASSERT_TRUE(writebytes(elsewhere + QLatin1String(file),
                                   member(QStringLiteral("X100"), QLatin1String(file))));
        if (!killedroad(elsewhere, QStringLiteral("Set Reference (a rename)"), QStringLiteral("rename"), n))
            continue;
        ++cut;
        ASSERT_EQ(
            tdigitizer::writejob(elsewhere + QStringLiteral("D1.oma"), {QStringLiteral("JOB=D1")}, false), 0);
        QMap<QString, QByteArray> files = filesunder(elsewhere);
        files.remove(QStringLiteral("D1.oma"));
        const QString stem =
            files.contains(QStringLiteral("B200.oma")) ? QStringLiteral("B200") : QStringLiteral("X100");
        const QMap<QString, QByteArray> whole{{stem + QStringLiteral(".oma"), "X100:.oma"},
                                              {stem + QStringLiteral(".nidek"), "X100:.nidek"},
                                              {stem + QStringLiteral(".jpg"), "X100:.jpg"}};
        EXPECT_EQ(files, whole) << files.keys().join(' ').toStdString();
    }
    EXPECT_GE(cut, 3);

    // A capture killed there once its job was staged whole: the job is put in place before the name
    // drawn is judged, so a name that differs from it only in letter case is refused, not written
    // beside it.
    int staged = 0;
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(QStringLiteral("a capture killed at rename #%1").arg(n).toStdString());
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(elsewhere);
        if (!killedroad(elsewhere, QStringLiteral("capture of a new job"), QStringLiteral("rename"), n))
            break;
        bool whole = false;
        for (const QString &file : QDir(elsewhere).entryList(QDir::Files | QDir::Hidden))
            whole = whole || (file.startsWith(QLatin1String("C500.oma.")) && file.size() == 21 &&
                              readbytes(elsewhere + file) == "new:.oma");
        if (!whole || QFileInfo::exists(elsewhere + QStringLiteral("C500.oma")))
            continue;
        ++staged;
        recorder boxes;
        ASSERT_NO_FATAL_FAILURE(digitize(elsewhere, QStringLiteral("c500")));
        const QMap<QString, QByteArray> files = filesunder(elsewhere);
        const QMap<QString, QByteArray> expected{{QStringLiteral("C500.oma"), "new:.oma"},
                                                 {QStringLiteral("C500.nidek"), "new:.nidek"}};
        EXPECT_EQ(files, expected) << files.keys().join(' ').toStdString();
        EXPECT_TRUE(boxes.said(QStringLiteral("C500 differs from it only in letter case")))
            << boxes.messages.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GE(staged, 1);
}

// The same when the killed program's number was given to another process before the start (as after
// the machine restarted): that process is not taken for the program whose move it was. A capture of a
// new job killed once its job was staged whole has it listed after the start. The start says in a box
// what became of each job.
TEST_F(JobFamily, AStartAfterAKilledMoveLeavesEachJobWithItsTwinsAndSaysSo)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    const QMap<QString, QByteArray> x100{{QStringLiteral("X100.oma"), "X100:.oma"},
                                         {QStringLiteral("X100.nidek"), "X100:.nidek"},
                                         {QStringLiteral("X100.jpg"), "X100:.jpg"}};
    for (const char *road : {"Set Reference (a rename)", "capture of a new job"}) {
        const bool capture = QLatin1String(road) == QLatin1String("capture of a new job");
        int cut = 0;
        for (int row = 0; row < 12; ++row) {
            const int n = row % 6 + 1;
            const bool numbertaken = row >= 6;
            SCOPED_TRACE(QStringLiteral("%1 killed at rename #%2%3")
                             .arg(QLatin1String(road))
                             .arg(n)
                             .arg(numbertaken ? QStringLiteral(", its number another process's") : QString())
                             .toStdString());
            w.reset();
            QDir(traces).removeRecursively();
            QDir().mkpath(traces);
            for (auto it = x100.cbegin(); it != x100.cend(); ++it)
                ASSERT_TRUE(writebytes(traces + it.key(), it.value()));
            if (!killedroad(traces, QLatin1String(road), QStringLiteral("rename"), n))
                continue;
            ++cut;
            const QStringList journals =
                QDir(traces).entryList({QStringLiteral(".familymove-*")}, QDir::Files | QDir::Hidden);
            bool staged = false;
            for (const QString &file : QDir(traces).entryList(QDir::Files | QDir::Hidden))
                staged = staged || (file.startsWith(QLatin1String("C500.oma.")) && file.size() == 21 &&
                                    readbytes(traces + file) == "new:.oma");
            QProcess other;
            if (numbertaken) {
                other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
                ASSERT_TRUE(other.waitForStarted());
                const QString prefix = QStringLiteral(".familymove-");
                for (const QString &name : journals) {
                    const QString rest = name.mid(prefix.size());
                    ASSERT_TRUE(QFile::rename(traces + name, traces + prefix +
                                                                 QString::number(other.processId()) +
                                                                 rest.mid(rest.indexOf(QLatin1Char('-')))));
                }
            }
            boxrecorder boxes;
            ASSERT_NO_FATAL_FAILURE(startprogram());
            QCoreApplication::processEvents();
            QMap<QString, QByteArray> files = filesunder(traces);
            for (auto it = files.begin(); it != files.end();) {
                if (istemporaryfilename(it.key()) || it.key().startsWith(QLatin1String("TraceLVContents")))
                    it = files.erase(it);
                else
                    ++it;
            }
            QMap<QString, QByteArray> whole = x100;
            if (!capture && files.contains(QStringLiteral("B200.oma"))) {
                whole.clear();
                for (auto it = x100.cbegin(); it != x100.cend(); ++it)
                    whole[QStringLiteral("B200") + it.key().mid(4)] = it.value();
            }
            if (capture && (staged || files.contains(QStringLiteral("C500.oma")))) {
                whole[QStringLiteral("C500.oma")] = "new:.oma";
                whole[QStringLiteral("C500.nidek")] = "new:.nidek";
            }
            EXPECT_EQ(files, whole) << files.keys().join(' ').toStdString();
            const QString job = capture                                      ? QStringLiteral("C500.oma")
                                : files.contains(QStringLiteral("B200.oma")) ? QStringLiteral("B200.oma")
                                                                             : QStringLiteral("X100.oma");
            // The box names the job as the list shows it, by its reference.
            if (!journals.isEmpty()) {
                EXPECT_TRUE(boxes.said().contains(job.chopped(4)) &&
                            !boxes.said().contains(QStringLiteral(".oma")))
                    << boxes.said().toStdString();
            } else {
                EXPECT_EQ(boxes.said(), QString());
            }
            w->RefreshbtnClick();
            EXPECT_TRUE(w->findtracerow(files.contains(QStringLiteral("B200.oma"))
                                            ? QStringLiteral("B200.oma")
                                            : QStringLiteral("X100.oma")));
            if (capture && whole.contains(QStringLiteral("C500.oma"))) {
                EXPECT_TRUE(w->findtracerow(QStringLiteral("C500.oma")));
            }
            if (numbertaken) {
                other.kill();
                other.waitForFinished();
            }
        }
        EXPECT_GE(cut, 6);
    }
}

// A laboratory's own trace folder takes the captures, imports and renames while that laboratory is
// chosen: a start finishes (or puts back) what a kill cut short there, for the laboratory shown and for
// another, lists the job under the laboratory and says in its box what became of it. The stale
// temporaries of the program's own writes there go; a user's own file stays.
TEST_F(JobFamily, AStartFinishesTheMovesAKillCutShortInEachLaboratorysOwnTraceFolder)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    const QString shownfolder = root + QStringLiteral("/labatraces/");
    const QString otherfolder = root + QStringLiteral("/labbtraces/");
    const QMap<QString, QByteArray> x100{{QStringLiteral("X100.oma"), "X100:.oma"},
                                         {QStringLiteral("X100.nidek"), "X100:.nidek"},
                                         {QStringLiteral("X100.jpg"), "X100:.jpg"}};
    const QString stale = QStringLiteral("Y1.oma.a1b2c3d4.$$$");
    const QString users = QStringLiteral("notes.$$$");
    const struct {
        const char *name;
        const char *road;
        bool shownlab; // the folder is the one of the laboratory chosen at the start
    } rows[] = {
        {"a capture into the shown laboratory's folder", "capture of a new job", true},
        {"a capture into another laboratory's folder", "capture of a new job", false},
        {"Set Reference in another laboratory's folder", "Set Reference (a rename)", false},
    };
    for (const auto &row : rows) {
        const bool capture = QLatin1String(row.road) == QLatin1String("capture of a new job");
        const QString folder = row.shownlab ? shownfolder : otherfolder;
        int cut = 0;
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE(
                QStringLiteral("%1, killed at rename #%2").arg(QLatin1String(row.name)).arg(n).toStdString());
            w.reset();
            for (const QString &lab : {shownfolder, otherfolder}) {
                QDir(lab).removeRecursively();
                QDir().mkpath(lab);
            }
            writelab(QStringLiteral("alab"), {"[Lab]", "Name=A Lab", "[Data]", "Site=ftp.a.example", "PHP=0",
                                              "TraceFolder=" + shownfolder, "UserAccountnumber=61"});
            writelab(QStringLiteral("blab"), {"[Lab]", "Name=B Lab", "[Data]", "Site=ftp.b.example", "PHP=0",
                                              "TraceFolder=" + otherfolder, "UserAccountnumber=62"});
            for (auto it = x100.cbegin(); it != x100.cend(); ++it)
                ASSERT_TRUE(writebytes(folder + it.key(), it.value()));
            for (const QString &old : {stale, users}) {
                ASSERT_TRUE(writebytes(folder + old, "old"));
                QFile file(folder + old);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600),
                                             QFileDevice::FileModificationTime));
            }
            if (!killedroad(folder, QLatin1String(row.road), QStringLiteral("rename"), n))
                continue;
            ++cut;
            const QStringList journals =
                QDir(folder).entryList({QStringLiteral(".familymove-*")}, QDir::Files | QDir::Hidden);
            bool staged = false;
            for (const QString &file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                staged = staged || (file.startsWith(QLatin1String("C500.oma.")) && file.size() == 21 &&
                                    readbytes(folder + file) == "new:.oma");
            boxrecorder boxes;
            ASSERT_NO_FATAL_FAILURE(startprogram());
            QCoreApplication::processEvents();
            ASSERT_EQ(w->Labcb->currentText(), QStringLiteral("A Lab"));
            ASSERT_EQ(w->tracefolder, shownfolder);
            QMap<QString, QByteArray> files = filesunder(folder);
            files.remove(users);
            for (auto it = files.begin(); it != files.end();) {
                if (it.key().startsWith(QLatin1String("TraceLVContents")))
                    it = files.erase(it);
                else
                    ++it;
            }
            QMap<QString, QByteArray> whole = x100;
            if (!capture && files.contains(QStringLiteral("B200.oma"))) {
                whole.clear();
                for (auto it = x100.cbegin(); it != x100.cend(); ++it)
                    whole[QStringLiteral("B200") + it.key().mid(4)] = it.value();
            }
            if (capture && (staged || files.contains(QStringLiteral("C500.oma")))) {
                whole[QStringLiteral("C500.oma")] = "new:.oma";
                whole[QStringLiteral("C500.nidek")] = "new:.nidek";
            }
            // Every temporary of the road is gone, with the stale one of an older write.
            EXPECT_EQ(files, whole) << files.keys().join(' ').toStdString();
            EXPECT_EQ(readbytes(folder + users), "old") << "a user's own file was removed";
            const QString job = capture                                      ? QStringLiteral("C500.oma")
                                : files.contains(QStringLiteral("B200.oma")) ? QStringLiteral("B200.oma")
                                                                             : QStringLiteral("X100.oma");
            // The box names the laboratory whose list shows the job.
            if (!journals.isEmpty()) {
                EXPECT_TRUE(boxes.said().contains(job.chopped(4)) &&
                            boxes.said().contains(
                                QStringLiteral("the trace folder of the laboratory \"%1\"")
                                    .arg(row.shownlab ? QStringLiteral("A Lab") : QStringLiteral("B Lab"))))
                    << boxes.said().toStdString();
            } else {
                EXPECT_EQ(boxes.said(), QString());
            }
            if (!row.shownlab) {
                ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("B Lab"), {}));
            }
            EXPECT_TRUE(
                w->findtracerow(job == QStringLiteral("C500.oma") ? QStringLiteral("X100.oma") : job));
            if (whole.contains(QStringLiteral("C500.oma"))) {
                EXPECT_TRUE(w->findtracerow(QStringLiteral("C500.oma")));
            }
        }
        EXPECT_GE(cut, 3);
    }
}

namespace
{

// Every caller that finishes the family moves a stop cut short in a folder, on its own road: the
// program's start (the trace folder), the digitizer's writer (the folder it writes a job into) and the
// digitizer's window (its OK). What it said, in a box or to its caller.
enum class tfinisher { start, digitizerwriter, digitizerwindow };
const tfinisher finishers[] = {tfinisher::start, tfinisher::digitizerwriter, tfinisher::digitizerwindow};

const char *finishername(tfinisher finisher)
{
    switch (finisher) {
    case tfinisher::start:
        return "the start";
    case tfinisher::digitizerwriter:
        return "the digitizer's writer";
    case tfinisher::digitizerwindow:
        return "the digitizer's window";
    }
    return "";
}

} // namespace

class JobFamilyFinish : public JobFamily
{
protected:
    // The folder the caller finishes the moves of.
    QString jobfolder(tfinisher finisher) const
    {
        return finisher == tfinisher::start ? traces : root + QStringLiteral("drawn/");
    }

    // Runs the caller over the folder; what it said.
    QString finish(tfinisher finisher)
    {
        switch (finisher) {
        case tfinisher::start: {
            w.reset();
            boxrecorder boxes;
            startprogram();
            QCoreApplication::processEvents();
            return boxes.said();
        }
        case tfinisher::digitizerwriter: {
            QStringList said;
            EXPECT_EQ(tdigitizer::writejob(jobfolder(finisher) + QStringLiteral("D1.oma"),
                                           {QStringLiteral("JOB=D1")}, false, &said),
                      0);
            return said.join(QStringLiteral(" / "));
        }
        case tfinisher::digitizerwindow: {
            recorder boxes;
            digitize(jobfolder(finisher), QStringLiteral("D1"));
            EXPECT_TRUE(QFileInfo::exists(jobfolder(finisher) + QStringLiteral("D1.oma")));
            return boxes.messages.join(QStringLiteral(" / "));
        }
        }
        return {};
    }
};

// A move's journal found in a job folder (left there by another station on a shared folder, or put
// there by hand) that names anything but a job, its twins and their staged and set-aside names, in its
// folder and the one folder its move goes to, is carried out in no part by any caller: every file
// outside stays as it was, every file of the folder too, and the journal is set aside in sight, not
// deleted, and said. A job file it had staged is kept, also by the start's clean-up of old temporaries,
// and named.
TEST_F(JobFamilyFinish, AJournalNamingOtherFilesIsSetAsideAndCarriedOutInNoPart)
{
    const QString outside = root + QStringLiteral("outside/");
    const QString other = root + QStringLiteral("other/");
    const QString journalname = QStringLiteral(".familymove-999999-1-abc");
    const QString setaside = QStringLiteral("familymove-999999-1-abc.set-aside");
    const struct {
        const char *name;
        QStringList lines;  // {J} the job folder, {O} and {P} two folders outside, {R} above them
        const char *staged; // a job's file the journal names as staged, in the job folder
    } rows[] = {
        {"paths of other folders and files that are no job's",
         {"m {R}nothere.oma {J}P1.oma", "m {O}secret.txt {O}moved.txt", "r {O}victim.txt"},
         nullptr},
        {"files of its own folder that are no job's", {"m {J}notes.txt {J}moved.txt"}, nullptr},
        {"a source that is no twin of the job moved",
         {"m {J}A1.oma.k1k1k1k1.$$$ {J}A1.oma", "s {J}A1.oma.k1k1k1k1.$$$", "r {O}victim.oma",
          "r {O}victim.txt"},
         "A1.oma.k1k1k1k1.$$$"},
        {"another job named as a twin set aside",
         {"m {J}A2.oma.k2k2k2k2.$$$ {J}A2.oma", "s {J}A2.oma.k2k2k2k2.$$$", "n {J}A2.oma.k2k2k2k2.$$$", "w",
          "a {J}Y9.oma {J}Y9.oma.k3k3k3k3.$$$"},
         "A2.oma.k2k2k2k2.$$$"},
        {"a move spanning three folders", {"m {J}X1.oma {O}X1.oma", "m {J}X1.nidek {P}X1.nidek"}, nullptr},
        {"a line of no kind the program writes", {"m {J}X1.oma {J}X2.oma", "d {O}victim.oma"}, nullptr},
    };
    for (const tfinisher finisher : finishers) {
        for (const auto &row : rows) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(QLatin1String(finishername(finisher)), QLatin1String(row.name))
                             .toStdString());
            w.reset();
            const QString folder = jobfolder(finisher);
            for (const QString &f : {folder, outside, other}) {
                QDir(f).removeRecursively();
                QDir().mkpath(f);
            }
            for (const char *file : {"secret.txt", "victim.txt", "victim.oma"})
                ASSERT_TRUE(writebytes(outside + QLatin1String(file), "outside:" + QByteArray(file)));
            ASSERT_TRUE(writebytes(other + QStringLiteral("X1.nidek"), "other:.nidek"));
            ASSERT_TRUE(writebytes(folder + QStringLiteral("X1.oma"), "X1:.oma"));
            ASSERT_TRUE(writebytes(folder + QStringLiteral("Y9.oma"), "Y9:.oma"));
            ASSERT_TRUE(writebytes(folder + QStringLiteral("notes.txt"), "notes"));
            if (row.staged) {
                ASSERT_TRUE(writebytes(folder + QLatin1String(row.staged), "new:.oma"));
                ASSERT_TRUE(makeold(folder + QLatin1String(row.staged)));
            }
            QByteArray journal;
            for (QString line : row.lines) {
                line.replace(QStringLiteral("{J}"), folder)
                    .replace(QStringLiteral("{O}"), outside)
                    .replace(QStringLiteral("{P}"), other)
                    .replace(QStringLiteral("{R}"), root);
                journal += line.toUtf8() + '\n';
            }
            ASSERT_TRUE(writebytes(folder + journalname, journal));
            const QMap<QString, QByteArray> outsidebefore = filesunder(outside);
            const QMap<QString, QByteArray> otherbefore = filesunder(other);
            QMap<QString, QByteArray> want = filesunder(folder);
            want.remove(journalname);
            want[setaside] = journal;

            const QString said = finish(finisher);
            EXPECT_EQ(filesunder(outside), outsidebefore);
            EXPECT_EQ(filesunder(other), otherbefore);
            QMap<QString, QByteArray> after = filesunder(folder);
            for (auto it = after.begin(); it != after.end();) {
                if (it.key().startsWith(QLatin1String("TraceLVContents")) ||
                    it.key().startsWith(QLatin1String("D1.")))
                    it = after.erase(it);
                else
                    ++it;
            }
            EXPECT_EQ(after, want) << changedfiles(want, after).join(' ').toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("nothing of it was carried out")) &&
                        said.contains(setaside))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("put in place"))) << said.toStdString();
            if (row.staged) {
                EXPECT_TRUE(said.contains(QLatin1String(row.staged))) << said.toStdString();
            }
            // Set aside, it is no journal for the next start either.
            if (finisher == tfinisher::start) {
                const QString again = finish(finisher);
                EXPECT_FALSE(again.contains(QStringLiteral("nothing of it was carried out")))
                    << again.toStdString();
                EXPECT_EQ(readbytes(folder + setaside), journal);
            }
        }
    }
}

// A move killed at each of its renames, then its whole folder moved elsewhere (a data folder moved, a
// folder restored to another place): each caller finishes the move in the folder where its journal lies,
// as the move's own folder would have been finished, and says the same of it; the job stands in place
// and is listed. What was copied of the folder before it moved (a backup) is not touched.
TEST_F(JobFamilyFinish, AKilledMoveWhoseFolderWasMovedIsFinishedWhereItLies)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    const char *const roads[] = {"capture of a new job", "capture", "Set Reference (a rename)", "archive"};
    for (const tfinisher finisher : finishers) {
        for (const char *road : roads) {
            int cut = 0;
            for (int n = 1; n <= 6; ++n) {
                SCOPED_TRACE(QStringLiteral("%1: %2 killed at rename #%3")
                                 .arg(QLatin1String(finishername(finisher)), QLatin1String(road))
                                 .arg(n)
                                 .toStdString());
                w.reset();
                const QString base = root + QStringLiteral("old/");
                const QString killed = base + QStringLiteral("traces");
                const QString backup = root + QStringLiteral("backup");
                const QString folder = jobfolder(finisher);
                for (const QString &f : {base, backup, folder})
                    QDir(f).removeRecursively();
                QDir().mkpath(killed + QStringLiteral("/Archive"));
                const tkillroad *chosen = nullptr;
                for (const tkillroad &r : killroads) {
                    if (QLatin1String(r.name) == QLatin1String(road))
                        chosen = &r;
                }
                ASSERT_TRUE(chosen);
                for (const QString &entry : chosen->before) {
                    const QString path = entry.section(QLatin1Char('='), 0, 0);
                    ASSERT_TRUE(writebytes(base + path, member(entry.section(QLatin1Char('='), 1), path)));
                }
                if (!killedroad(killed + QLatin1Char('/'), QLatin1String(road), QStringLiteral("rename"), n))
                    break;
                ++cut;
                const bool journal =
                    !QDir(killed)
                         .entryList({QStringLiteral(".familymove-*")}, QDir::Files | QDir::Hidden)
                         .isEmpty();
                ASSERT_TRUE(copytree(killed, backup));
                const QMap<QString, QByteArray> backupbefore = filesunder(backup);
                QDir(folder).removeRecursively();
                ASSERT_TRUE(QDir().rename(killed, QDir::cleanPath(folder)));

                const QString said = finish(finisher);
                EXPECT_EQ(filesunder(backup), backupbefore) << "the backup was touched";

                // The folder as it was killed, at its own place again: finished there as its journal
                // was written.
                ASSERT_TRUE(QDir().rename(backup, killed));
                QStringList own;
                finishjobfamilymoves(killed + QLatin1Char('/'), &own);
                const QMap<QString, QByteArray> moved = jobfiles(folder);
                EXPECT_EQ(listed(moved), listed(jobfiles(killed)));
                EXPECT_EQ(own.isEmpty(), !journal);
                for (const QString &line : std::as_const(own))
                    EXPECT_TRUE(said.contains(line))
                        << said.toStdString() << "\nwithout: " << line.toStdString();
                EXPECT_FALSE(said.contains(QStringLiteral("not found"))) << said.toStdString();
                if (finisher == tfinisher::start) {
                    w->RefreshbtnClick();
                    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
                        if (!it.key().contains(QLatin1Char('/')) &&
                            it.key().endsWith(QLatin1String(".oma"))) {
                            EXPECT_TRUE(w->findtracerow(it.key())) << it.key().toStdString() << " not listed";
                        }
                    }
                }
            }
            EXPECT_GE(cut, 3);
        }
    }
}

// A job written anew whose staged file is its only copy is never removed unsaid: not by the start's
// clean-up of old temporaries while the journal of a program still running names it, nor when it cannot
// take its name (a folder stands there), where it is kept under its staged name, said, and tried again
// at the next start.
TEST_F(JobFamilyFinish, AStagedJobItsJournalNamesIsNeverRemovedUnsaid)
{
    const QString staged = QStringLiteral("C7.oma.k7k7k7k7.$$$");
    const QByteArray lines = "m " + QFile::encodeName(traces + staged) + ' ' +
                             QFile::encodeName(traces + QStringLiteral("C7.oma")) + "\ns " +
                             QFile::encodeName(traces + staged) + "\nn " +
                             QFile::encodeName(traces + staged) + "\nw\n";
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "the journal of a program still running" : "a folder at the job's name");
        w.reset();
        QDir(traces).removeRecursively();
        QDir().mkpath(traces);
        QProcess other;
        QString journal = QStringLiteral(".familymove-999999-1-abc");
        if (running) {
            other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
            ASSERT_TRUE(other.waitForStarted());
            // Written by a program that gave no stamp of itself: it cannot be told from that process.
            journal = QStringLiteral(".familymove-%1-1").arg(other.processId());
        } else {
            ASSERT_TRUE(QDir().mkpath(traces + QStringLiteral("C7.oma")));
        }
        ASSERT_TRUE(writebytes(traces + journal, lines));
        ASSERT_TRUE(writebytes(traces + staged, "new:.oma"));
        ASSERT_TRUE(makeold(traces + staged));
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            const QString said = finish(tfinisher::start);
            EXPECT_EQ(readbytes(traces + staged), "new:.oma") << "the staged job was removed";
            EXPECT_TRUE(QFileInfo::exists(traces + journal));
            if (running) {
                EXPECT_EQ(said, QString());
            } else {
                EXPECT_TRUE(said.contains(QStringLiteral("C7 could not be put in place")) &&
                            said.contains(staged))
                    << said.toStdString();
            }
        }
        if (running) {
            other.kill();
            other.waitForFinished();
        }
    }
}

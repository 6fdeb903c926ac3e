// Trace capture and saving of the main window: a found trace becomes a job file in the trace folder,
// with the single-job DBL step and its shape check, the last-trace pictures and summaries, and the
// merge into the merge folder.

#include "app/tracerfm.h"

#include "app/dblrules.h"
#include "app/jobfamily.h"
#include "app/namematch.h"
#include "app/tracecheck.h"
#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/tracesummary.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/ui/dialogs.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "tracedata/omafile.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

namespace
{

const QString errorfilename = QStringLiteral("error.txt");
// Columns of the trace list: Filename, Trace Reference, Date/Time, DBL / Note, Uploaded.
constexpr int tracenotecolumn = 3;

QString folderof(const QString &path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

} // namespace

void TTracerfm::adddeviceidentity()
{
    if (v)
        ::adddeviceidentity(v->dataobj->jobdatalist, v->dataobj->configlist);
}

void TTracerfm::savetracetolocalfile()
{
    if (!v)
        return;
    // The job is copied: saving lets other handlers run, and Stop may end the session meanwhile.
    QStringList job = v->dataobj->jobdatalist;
    const bool nativetrace = v->Nidekmode || v->Hoyamode;
    const QByteArray nidekdata = v->Nidekmode && v->Nidek ? v->Nidek->NidekData : QByteArray();

    // A single job is named after its reference. After the first save SingleTrace holds the encoded
    // name; a retrace must not encode it again.
    QString reference;
    if (!SingleTrace.isEmpty()) {
        singletracereference = singlejobreference();
        reference = singletracereference;
    }
    // A reference too long for a job name is refused whole, never cut.
    if (!reference.isEmpty() && !referencefitsname(reference)) {
        refusesinglereference(reference);
        return;
    }
    // The device's identity comes only from its definition records.
    tracenamechoice choice = preparejobrecords(job, v->dataobj->configlist, MinJobNoLened->text(), reference,
                                               programversion(), platform::clock().now());
    // A minimum length that is no length pads nothing: the log says so with each job it did not pad, a
    // box once for each such length.
    if (!choice.refusal.isEmpty()) {
        addtolog(choice.refusal);
        if (choice.refusal != m_minlengthrefusal) {
            m_minlengthrefusal = choice.refusal;
            queuewarning(choice.refusal);
        }
    }
    if (choice.name.startsWith(QLatin1Char('_')))
        choice.name = uniquedatetimename(tracefolder, choice.name);
    if (!reference.isEmpty()) {
        SingleTrace = choice.name;
        singletracename = choice.name;
    }
    QString path = tracefolder + choice.name + QStringLiteral(".oma");
    addtolog(QStringLiteral("Filename:") + path);

    // A native tracer's record that the protocol found damaged arrives marked bad.
    const QString bad = nativetrace ? recordvalue(job, QStringLiteral("BAD")) : QString();

    // A traced job has not been sent from here, whatever records the device passed on.
    dropstaleuploadstamp(job);
    Omafileobj->omalist = job;
    Omafileobj->listtoomastr();
    if (recordvalue(job, QStringLiteral("TRCFMT")).isEmpty()) {
        // A record cut short on the way carries no trace: no job, and the user is asked to retrace.
        if (!bad.isEmpty()) {
            addtolinklog(QStringLiteral("Job not saved: ") + bad);
            queuewarning(retracewarning({bad}));
        }
        return;
    }
    // A single job's DBL of 0 takes the command line's DBL before the job is saved: it is written once,
    // and the listing finds nothing left to fill.
    if (!SingleTrace.isEmpty() && !DefaultDBL.isEmpty() &&
        recordindex(Omafileobj->omalist, QStringLiteral("DBL")) >= 0 &&
        strtohundredths(recordvalue(Omafileobj->omalist, QStringLiteral("DBL"))) == 0) {
        const int fallback = readdblentry(DefaultDBL).hundredths;
        if (fallback != 0) {
            setjobdbl(Omafileobj->omalist, hundredthstodotstr(fallback));
            Omafileobj->listtoomastr();
        }
    }
    const QString jobtext = Omafileobj->omastr;
    // The job and the twins it comes with (the raw Nidek record) are saved together or not at all;
    // twins of an older job of that name go, they are not this job's.
    QList<tfamilytwin> twins;
    if (!nidekdata.isEmpty())
        twins << bytestwin(QStringLiteral(".nidek"), nidekdata);
    // A job without a number never replaces another, also one another program saved meanwhile.
    int savecode = 0;
    if (choice.name.startsWith(QLatin1Char('_'))) {
        lastfileerror = 0;
        if (!writejobundernewname(*Omafileobj, tracefolder, choice.name, path, twins))
            savecode = lastfileerror != 0 ? lastfileerror : int(platform::ErrorAccessDenied);
    } else {
        const QByteArray bytes = Omafileobj->filebytes();
        const tfamilyresult saved = writejobfamily(path, &bytes, twins, true);
        if (!saved.ok())
            addtolog(QStringLiteral("Not saved: ") + saved.failuretext());
        savecode = saved.code;
    }
    if (savecode != 0) {
        jobnotsaved(path, savecode);
        return;
    }
    lastsavedtrace = path;

    // A bad trace (damaged on the way, or not readable) is marked before the list shows it; its
    // warning waits in the queue, so the link goes on. A single job's bad trace is deleted and the job
    // stays open.
    QStringList errors;
    if (!bad.isEmpty())
        errors << bad;
    errors << unreadabletrace(Omafileobj->omalist);
    if (!errors.isEmpty()) {
        const QString errorfile = folderof(path) + errorfilename;
        if (QFileInfo::exists(errorfile))
            QFile::remove(errorfile);
        markbadtrace(path, errors);
        if (!SingleTrace.isEmpty() && deletejobfamily(path).ok()) {
            addtolog(QStringLiteral("Deleted:") + path);
            lastsavedtrace.clear();
            RefreshbtnClick();
            return;
        }
    }
    RefreshbtnClick();
    showsavedtrace(QFileInfo(path).fileName(), false);
    Omafileobj->omastr = jobtext;
    Omafileobj->omastrtolist();

    // Single job: the DBL is completed and the shape checked; only a good file with a DBL finishes it.
    QString askeddbl;
    bool deleted = false;
    if (!SingleTrace.isEmpty()) {
        bool havedbl = recordindex(Omafileobj->omalist, QStringLiteral("DBL")) >= 0;
        havedbl = havedbl && strtohundredths(recordvalue(Omafileobj->omalist, QStringLiteral("DBL"))) != 0;
        if (havedbl) {
            if (checksavedtrace(path))
                SingleTraceClosedown = true;
            else
                deleted = deletejobfamily(path).ok();
        } else {
            QString answer;
            const dblentry entry = inputdialog(programmessage(QStringLiteral("DBL")),
                                               programmessage(QStringLiteral("DBL")), answer)
                                       ? readdblentry(answer)
                                       : dblentry();
            if (entry.status == dblentry::tstatus::accepted) {
                askeddbl = entry.value;
                Omafileobj->omastrtolist();
                setjobdbl(Omafileobj->omalist, entry.value);
                Omafileobj->listtoomastr();
                if (!Omafileobj->writeomafile(path)) {
                    jobnotsaved(path, lastfileerror);
                    return;
                }
                if (checksavedtrace(path)) {
                    RefreshbtnClick();
                    showsavedtrace(QFileInfo(path).fileName(), true);
                    SingleTraceClosedown = true;
                } else {
                    deleted = deletejobfamily(path).ok();
                }
            }
        }
        if (deleted) {
            addtolog(QStringLiteral("Deleted:") + path);
            lastsavedtrace.clear();
            RefreshbtnClick();
            return;
        }
    }

    // The pictures and summaries are read by other programs: one that could not be written is said,
    // and a single job's caller learns it from the run's status.
    const lasttraceresult pictures = writelasttrace(path, tracefolder, Lasttracepixels, askeddbl);
    if (!pictures.failures.isEmpty())
        tracewritefailed(
            programmessage(QStringLiteral("Not saved: %1")).arg(pictures.failures.join(QStringLiteral(", "))));

    const QString notmerged = MergeOMAfiles(choice.name, choice.name);
    if (!notmerged.isEmpty())
        tracewritefailed(notmerged);
}

QString TTracerfm::jobnotsavedtext(const QString &path, int code)
{
    return programmessage(QStringLiteral("The job %1 could not be saved:|%2"))
        .arg(path, platform::winErrorText(code != 0 ? code : platform::ErrorGenFailure));
}

void TTracerfm::jobnotsaved(const QString &path, int code)
{
    addtolinklog(QStringLiteral("Job not saved: ") + path);
    tracewritefailed(jobnotsavedtext(path, code));
}

void TTracerfm::tracewritefailed(const QString &text)
{
    addtolog(text);
    if (SingleTrace.isEmpty()) {
        // The link goes on while the box is open.
        queuewarning(text);
        return;
    }
    // The single job cannot be done: the caller is not left waiting; the run ends with a failure.
    m_runwritefailed = true;
    showmess(text);
}

void TTracerfm::saystrays(const QStringList &removed)
{
    for (const QString &name : removed)
        addtolog(programmessage(QStringLiteral("Removed %1: it lay in the trace folder without its job"))
                     .arg(name));
}

void TTracerfm::refusesinglereference(const QString &reference)
{
    m_runwritefailed = true;
    const QString text = referencetoolongmessage(reference);
    addtolog(text);
    showmess(text);
}

bool TTracerfm::checksavedtrace(const QString &path)
{
    const QString errorfile = folderof(path) + errorfilename;
    if (QFileInfo::exists(errorfile))
        QFile::remove(errorfile);
    const QStringList errors = traceerrorlines(checktraceshapes(path));
    if (errors.isEmpty())
        return true;
    markbadtrace(path, errors);
    return false;
}

void TTracerfm::markbadtrace(const QString &path, const QStringList &errors)
{
    if (errors.isEmpty())
        return;
    const QString errorfile = folderof(path) + errorfilename;
    QStringList notsaved;
    if (!setbadmark(errors.first(), path))
        notsaved << path;
    QString text;
    for (const QString &line : errors)
        text += line + QStringLiteral("\r\n");
    if (!writebytestofile(platform::toAnsi(text), errorfile))
        notsaved << errorfile;
    addtolinklog(QStringLiteral("Bad trace ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
                 errors.first());
    // The list's own check of the job does not ask again.
    m_retracewarned = QFileInfo(path).fileName();
    queuewarning(retracewarning(errors));
    // The mark and error.txt are read by other programs: one not written is said as the capture's
    // other writes are.
    if (!notsaved.isEmpty())
        tracewritefailed(
            programmessage(QStringLiteral("Not saved: %1")).arg(notsaved.join(QStringLiteral(", "))));
}

void TTracerfm::queuewarning(const QString &text)
{
    m_queuedwarnings << text;
    QTimer::singleShot(0, this, [this] { showqueuedwarnings(); });
}

void TTracerfm::showqueuedwarnings()
{
    // Inside a tick the timer is off: the boxes wait for the tick's end, which calls here again.
    if (m_warningopen || m_inmaintick)
        return;
    m_warningopen = true;
    while (!m_queuedwarnings.isEmpty())
        showmessagebox(m_queuedwarnings.takeFirst(), true, QString());
    m_warningopen = false;
}

bool TTracerfm::setbadmark(const QString &text, const QString &path)
{
    const QString file = path.isEmpty() ? Omafileobj->omadatafilename : path;
    if (file.isEmpty())
        return true;
    if (!writebadmark(file, text))
        return false;
    if (QFileInfo(Omafileobj->omadatafilename) == QFileInfo(file) && Omafileobj->readomafile(file))
        Omafileobj->omastrtolist();
    QString note = text;
    if (note.isEmpty()) {
        tomafileobj job;
        if (job.readomafile(file)) {
            job.omastrtolist();
            note = job.findvalue(QStringLiteral("DBL"));
        }
    }
    shownote(QFileInfo(file).fileName(), note);
    return true;
}

QString TTracerfm::MergeOMAfiles(const QString &source, const QString &target)
{
    if (MergeFolder.isEmpty())
        return {};
    // The laboratory's file of the job bears the job's name exactly (a number also without its
    // leading zeros). A file whose name differs only in letter case is another job's: it is left
    // alone, and two such files are named.
    const QStringList files =
        QDir(MergeFolder).entryList({QStringLiteral("*.oma")}, QDir::Files | QDir::Hidden | QDir::System);
    auto exactfile = [&](const QString &name) {
        const QString wanted = name + QStringLiteral(".oma");
        const tnamematch match = matchname(files, wanted);
        if (match.index >= 0 && files.at(match.index) == wanted)
            return wanted;
        if (!match.twins.isEmpty())
            addtolog(nametwinsmessage(wanted, match.twins));
        else if (match.index >= 0)
            addtolog(programmessage(QStringLiteral("Not merged: %1 is not %2"))
                         .arg(files.at(match.index), wanted));
        return QString();
    };
    QString found = exactfile(target);
    if (found.isEmpty() && isnumberstrnonempty(target)) {
        QString number = target.trimmed();
        while (number.size() > 1 && number.startsWith(QLatin1Char('0')))
            number.remove(0, 1);
        if (number != target)
            found = exactfile(number);
    }
    if (found.isEmpty())
        return {};
    const QString targetfile = platform::folderWithSlash(MergeFolder) + found;
    // Without the saved job there is nothing to merge: the laboratory's file is left alone, and the
    // merge not made is said as one not written is.
    tomafileobj job;
    lastioresult = 0;
    if (!job.readomafile(tracefolder + source + QStringLiteral(".oma"))) {
        addtolog(QStringLiteral("Not merged: ") + tracefolder + source + QStringLiteral(".oma"));
        return jobnotsavedtext(targetfile, lastioresult);
    }
    job.omastrtolist();
    // The laboratory's file found but not read (another program holds it, it is too large) would be
    // replaced by the job without the laboratory's records: it is left alone, and that is said.
    lastioresult = 0;
    job.mergeomafile(targetfile);
    if (lastioresult != 0) {
        addtolog(QStringLiteral("Not merged: ") + targetfile);
        return jobnotsavedtext(targetfile, lastioresult);
    }
    job.recalcglazeblocking(false);
    job.listtoomastr();
    lastfileerror = 0;
    if (job.writeomafile(targetfile)) {
        addtolog(QStringLiteral("Merged:") + targetfile);
        return {};
    }
    addtolog(QStringLiteral("Not saved: ") + targetfile);
    return jobnotsavedtext(targetfile, lastfileerror);
}

void TTracerfm::showsavedtrace(const QString &filename, bool click)
{
    if (!ListView1)
        return;
    // A job just saved is listed whatever the filter held: the filter gives way (emptying it lists
    // the folder again).
    auto listed = [this](const QString &name) {
        QTreeWidgetItem *row = findtracerow(name);
        if (row || !Filtered || tracefiltermatch(tracereference(name), Filtered->text()))
            return row;
        Filtered->clear();
        return findtracerow(name);
    };
    if (!click) {
        // The job just saved is found by its name: a job traced again keeps its name but not its
        // row's place, and the top row may be another job.
        if (tracelistbusy) {
            m_savedtoshow = filename;
            return;
        }
        QTreeWidgetItem *saved = listed(filename);
        ListView1->clearSelection();
        if (!saved)
            return;
        saved->setSelected(true);
        ListView1->setCurrentItem(saved);
        if (ShapeOnTracecb->isChecked())
            DisplayTrace();
        return;
    }
    QTreeWidgetItem *row = listed(filename);
    if (!row || (row->isSelected() && selectedtracerow() == row))
        return;
    ListView1->clearSelection();
    row->setSelected(true);
    ListView1->setCurrentItem(row);
    ListView1Click();
}

void TTracerfm::shownote(const QString &filename, const QString &note)
{
    if (!ListView1)
        return;
    if (QTreeWidgetItem *row = findtracerow(filename)) {
        row->setText(tracenotecolumn, note);
        // The row no longer shows what the listing made of the cache: the next one makes it again.
        m_tracelistshown.reset();
    }
}

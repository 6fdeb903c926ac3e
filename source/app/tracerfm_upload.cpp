// Upload of traces from the main window: the choice of jobs, the copy, script, web-service and FTP
// routes, the .nidek twins and ASCII copies, the size correction, the upload log and the _Uploaded
// stamps.

#include "app/tracerfm.h"

#include "app/jobfamily.h"
#include "app/labsenders.h"
#include "app/labsettings.h"
#include "app/namematch.h"
#include "app/pages/controlshapes.h"
#include "app/pages/importexport.h"
#include "app/pages/measurements.h"
#include "app/pollcontrol.h"
#include "app/services/webordering.h"
#include "app/sizecorrection.h"
#include "app/sizecorrfm.h"
#include "app/tracelistcache.h"
#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/uploadrefs.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/processes.h"
#include "foundation/stringlists.h"
#include "foundation/systemqueries.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "labconnect/qvlftp.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Columns of the trace list.
constexpr int colfilename = 0;
constexpr int colreference = 1;

bool samefolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(platform::folderWithSlash(a))
               .compare(QDir::cleanPath(platform::folderWithSlash(b)), Qt::CaseInsensitive) == 0;
}

bool isnidekfile(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("nidek"), Qt::CaseInsensitive) == 0;
}

QString filetext(const QString &path)
{
    bool ok = false;
    const QByteArray bytes = readfilebytes(path, &ok);
    return ok ? platform::fromAnsi(bytes) : QString();
}

// A transfer's progress on the window's bar, shown while the object lives.
class shownprogress : public tqvlprogress
{
public:
    explicit shownprogress(QProgressBar &bar) : m_bar(bar)
    {
        m_bar.setRange(0, 0);
        m_bar.setValue(0);
        m_bar.setVisible(true);
    }
    ~shownprogress() override { m_bar.setVisible(false); }
    shownprogress(const shownprogress &) = delete;
    shownprogress &operator=(const shownprogress &) = delete;

    void setmaximum(qint64 maximum) override
    {
        m_maximum = maximum;
        m_bar.setRange(0, maximum > 0 ? int(std::min<qint64>(maximum, scale)) : 0);
    }
    qint64 maximum() const override { return m_maximum; }
    void setposition(qint64 position) override
    {
        m_position = position;
        // Past the bar's range the values are shown in proportion.
        const qint64 shown = m_maximum > scale ? position * scale / m_maximum : position;
        m_bar.setValue(int(std::clamp<qint64>(shown, 0, m_bar.maximum())));
    }
    qint64 position() const override { return m_position; }

private:
    static constexpr qint64 scale = 1 << 30;
    QProgressBar &m_bar;
    qint64 m_maximum = 0;
    qint64 m_position = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Building

void TTracerfm::builduploadcontrols(QBoxLayout *bar)
{
    Uploadbtn = new QPushButton(QStringLiteral("Upload Highlighted"), this);
    Uploadbtn->setObjectName(QStringLiteral("Uploadbtn"));
    Uploadbtn2 = new QPushButton(QStringLiteral("Upload to New Order"), this);
    Uploadbtn2->setObjectName(QStringLiteral("Uploadbtn2"));
    Uploadstatuslbl = new QLabel(this);
    Uploadstatuslbl->setObjectName(QStringLiteral("Uploadstatuslbl"));
    Uploadpb = new QProgressBar(this);
    Uploadpb->setObjectName(QStringLiteral("Uploadpb"));
    Uploadpb->setVisible(false);
    bar->addWidget(Uploadbtn);
    bar->addWidget(Uploadbtn2);
    bar->addWidget(Uploadpb);
    bar->addWidget(Uploadstatuslbl);
    connect(Uploadbtn, &QPushButton::clicked, this, [this] { UploadbtnClick(); });
    connect(Uploadbtn2, &QPushButton::clicked, this, [this] { UploadWebbtnClick(); });
}

void TTracerfm::buildFTPlogtab()
{
    auto *page = qobject_cast<QVBoxLayout *>(FTPlogtab->layout());
    auto *buttons = new QHBoxLayout;
    Loadftplogbtn = new QPushButton(QStringLiteral("Show Tracer Log"), FTPlogtab);
    Loadftplogbtn->setObjectName(QStringLiteral("Loadftplogbtn"));
    Showftplogbtn = new QPushButton(QStringLiteral("Show Transfer Log"), FTPlogtab);
    Showftplogbtn->setObjectName(QStringLiteral("Showftplogbtn"));
    buttons->addWidget(Loadftplogbtn);
    buttons->addWidget(Showftplogbtn);
    buildservicebuttons(buttons);
    buttons->addStretch(1);
    page->addLayout(buttons);
    Ftplogmemo = new QPlainTextEdit(FTPlogtab);
    Ftplogmemo->setObjectName(QStringLiteral("Ftplogmemo"));
    Ftplogmemo->setReadOnly(true);
    Ftplogmemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    page->addWidget(Ftplogmemo, 1);
    connect(Loadftplogbtn, &QPushButton::clicked, this, [this] { LoadftplogbtnClick(); });
    connect(Showftplogbtn, &QPushButton::clicked, this, [this] { showftplogging(); });
}

// ---------------------------------------------------------------------------------------------------
// The upload log and its page

void TTracerfm::appenduploadlog(const QStringList &lines)
{
    if (lines.isEmpty() || Logfolder.isEmpty())
        return;
    const QString stamp = stampdatetimetext(platform::clock().now()) + QLatin1Char(' ');
    QStringList stamped;
    stamped.reserve(lines.size());
    for (const QString &line : lines)
        stamped << stamp + line;
    QDir().mkpath(Logfolder);
    if (!appendboundedlog(platform::folderWithSlash(Logfolder) + uploadlogname, stamped))
        addtolog(QStringLiteral("Upload log not written: ") + platform::folderWithSlash(Logfolder) +
                 uploadlogname);
}

void TTracerfm::LoadftplogbtnClick()
{
    const QString log = platform::findPath(platform::folderWithSlash(Logfolder) + uploadlogname);
    if (QFileInfo(log).isFile())
        Ftplogmemo->setPlainText(filetext(log));
}

void TTracerfm::showftplogging()
{
    Ftplogmemo->clear();
    const QString daylog = TQVLFtp::daylogfilename();
    QDir().mkpath(QFileInfo(daylog).absolutePath());
    if (QFileInfo(daylog).isFile())
        Ftplogmemo->setPlainText(filetext(daylog));
}

// ---------------------------------------------------------------------------------------------------
// Requested uploads and the web-ordering button

void TTracerfm::Uploadrequestedtraces()
{
    // The laboratory the caller named gets the jobs, or none does: a name the list does not hold
    // never falls back on another laboratory.
    // An entry that differs from the name given only in letter case is taken when it is the only one;
    // two such entries (and none of that very name) are both named, and nothing goes.
    // A switch of the single job without a name was refused (and said) at the start: nothing goes.
    if (m_singlejobrefused) {
        m_requesteduploadasked = true;
        m_requesteduploadsent = false;
        return;
    }
    QStringList labentries;
    for (int i = 0; Labcb && i < Labcb->count(); ++i)
        labentries << Labcb->itemText(i);
    const tnamematch labmatch = Uploadlab.isEmpty() ? tnamematch() : matchname(labentries, Uploadlab);
    // A text the lists left out (two laboratories give it, or a list would split it) sends nothing,
    // and is said with the laboratories it names.
    const tnamematch refusedmatch =
        Uploadlab.isEmpty() || labmatch.index >= 0 ? tnamematch() : matchname(m_labrefusedentries, Uploadlab);
    if (refusedmatch.index >= 0) {
        const QString text = programmessage(QStringLiteral("%1|Nothing was uploaded."))
                                 .arg(m_labrefusals.value(refusedmatch.index));
        addtolog(text);
        showmess(text);
        m_requesteduploadasked = true;
        m_requesteduploadsent = false;
        return;
    }
    if (!Uploadlab.isEmpty() && labmatch.index < 0) {
        // A laboratory of several accounts is named with the account, as its entries show it.
        QStringList entries;
        for (const QString &entry : std::as_const(labentries)) {
            const tlabentryname lab = readlabentryname(*labinilist, entry);
            if (!lab.account.isEmpty() && lab.name == Uploadlab)
                entries << entry;
        }
        const QString text =
            !labmatch.twins.isEmpty() ? programmessage(QStringLiteral("%1|Nothing was uploaded."))
                                            .arg(nametwinsmessage(Uploadlab, labmatch.twins))
            : entries.isEmpty()
                ? programmessage(QStringLiteral("Unknown laboratory: %1|Nothing was uploaded."))
                      .arg(Uploadlab)
                : programmessage(QStringLiteral("%1 has several accounts: name one with LAB=, as %2|Nothing "
                                                "was uploaded."))
                      .arg(Uploadlab, entries.join(QStringLiteral(", ")));
        addtolog(text);
        showmess(text);
        m_requesteduploadasked = true;
        m_requesteduploadsent = false;
        return;
    }
    // The laboratory named is the one sent to, whatever the page showed.
    if (labmatch.index >= 0 && Labcb->currentIndex() != labmatch.index) {
        Labcb->setCurrentIndex(labmatch.index);
        GetLabinfo(Labcb->currentText(), false);
    }
    QStringList references;
    strtolist(Uploadrefs, references, QLatin1Char(';'));
    QStringList rows;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        rows << ListView1->topLevelItem(i)->text(colfilename);
    const tuploadrefsselection selection = selectuploadrefs(rows, references);
    for (const QString &text : selection.refusals) {
        addtolog(text);
        showmess(text);
    }
    m_requesteduploadasked = true;
    if (!selection.ambiguous.isEmpty()) {
        m_requesteduploadsent = false;
        return;
    }
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = ListView1->topLevelItem(i);
        row->setSelected(selection.jobs.contains(row->text(colfilename)));
    }
    const bool allfound = selection.missing.isEmpty();
    UploadbtnClick();
    // The run's exit status says whether every job asked for went out.
    m_requesteduploadsent = allfound && m_lastuploadcomplete;
}

void TTracerfm::UploadWebbtnClick()
{
    UploadbtnClick();
    if (!TraceSpecified.isEmpty() && webordering)
        webordering();
    TraceSpecified.clear();
    TraceSpecifiedLab.clear();
}

// ---------------------------------------------------------------------------------------------------
// The upload

void TTracerfm::UploadbtnClick()
{
    if (m_uploadrunning)
        return;
    m_lastuploadcomplete = false;
    if (Labcb->currentIndex() < 0 || Labcb->currentText().isEmpty()) {
        showmess(messtext(mess.gPleaseselectlabmess, QStringLiteral("Please select a lab")));
        return;
    }
    if (!Traceerrorlbl->text().isEmpty()) {
        showmess(programmessage(QStringLiteral("Trace Error detected - please retrace")));
        return;
    }
    // The highlighted rows as texts, and the jobs as the user chose them, before any question or
    // event: a job captured meanwhile lists the folder anew (the rows go, and the new job is
    // highlighted), and a job saved under the same name from now on (a retrace, another program) is
    // neither sent nor stamped in their place.
    struct tpicked {
        QString filename;
        QString reference;
    };
    auto highlighted = [this] {
        QList<tpicked> picked;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = ListView1->topLevelItem(i);
            if (row->isSelected())
                picked.append({row->text(colfilename), row->text(colreference)});
        }
        return picked;
    };
    QList<tpicked> rows = highlighted();
    m_chosenjobs.clear();
    for (const tpicked &row : std::as_const(rows)) {
        const QString path = tracefolder + row.filename;
        m_chosenjobs[path].take(path);
    }
    // The route, folders and account of the laboratory sent to, read just now from its file.
    tlabsettings lab;
    if (!readlabroute(Labcb->currentText(), lab)) {
        showmess(messtext(mess.gLabdetailsnotdiscoveredmess,
                          QStringLiteral("Lab upload details are not discovered")));
        return;
    }
    // Every route sends under the practice's account: asked as the ordering site asks for it.
    if (lab.Useraccountnumber.isEmpty()) {
        const QString labtext = Labcb->currentText();
        if (asklabaccount(lab.LiveIniname, labtext).isEmpty() || !readlabroute(labtext, lab) ||
            lab.Useraccountnumber.isEmpty()) {
            showmess(
                programmessage(QStringLiteral("Your account number at %1 is missing: nothing was uploaded"))
                    .arg(labtext));
            return;
        }
    }

    m_uploadrunning = true;
    m_uploadlab = &lab;
    showbusycursor();
    showstatus(messtext(mess.gUploadmess, QStringLiteral("Upload")));
    Uploadbtn->setVisible(false);
    Uploadbtn2->setVisible(false);
    QCoreApplication::processEvents();
    lastupload = Labcb->currentText();
    // The laboratory uploaded to, remembered for the next start; the combo is this upload's choice.
    saveprogramsetting(QStringLiteral("lasttime"), QStringLiteral("upload"), lastupload, nullptr);

    // The run's end, whether it sent or not.
    auto endrun = [this] {
        showstatus(QString());
        shownormalcursor();
        Uploadbtn->setVisible(true);
        Uploadbtn2->setVisible(true);
        m_uploadlab = nullptr;
        m_uploadrunning = false;
        m_chosenjobs.clear();
    };

    // Copy mode: the one highlighted job is first copied under the single-job name, and the copy is
    // the job sent. A job of that name is replaced only when the user says so; a copy that is not made
    // sends nothing.
    if (CopyMode && rows.size() == 1 && !SingleTrace.isEmpty()) {
        m_copymodeupload = tcopymodeupload::failed;
        // The copy is named as the single job itself would be: its reference encoded, and never beside
        // a job whose name differs from it only in letter case or in the form of its letters.
        const tracetarget named =
            jobtarget(platform::folderWithSlash(tracefolder), singlejobreference(), QString());
        const QString singlename = named.filename;
        const QString target = named.path;
        QString refusal;
        if (named.status == tracetarget::tstatus::toolong) {
            refusal = referencetoolongmessage(singlejobreference());
        } else if (named.status == tracetarget::tstatus::inuse && named.other != singlename) {
            refusal = referenceinusetext(
                messtext(mess.gReferencealreadyinusemess, QStringLiteral("Reference already in use")), named);
        } else if (named.status != tracetarget::tstatus::ok && named.status != tracetarget::tstatus::inuse) {
            refusal = programmessage(QStringLiteral("Invalid reference"));
        } else if (rows.first().filename != singlename) {
            // The job replaced is the one the question named, and the job copied the one chosen.
            const QString chosen = tracefolder + rows.first().filename;
            tjobstamp replaced;
            replaced.take(target);
            auto copied = [&]() -> QString {
                if (QFileInfo::exists(target) &&
                    dialogmessage(replacejobquestion(singlename), tmsgdlgtype::confirmation,
                                  {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0, tmsgdlgbtn::no) != mryes)
                    return programmessage(QStringLiteral("%1 was kept as it was")).arg(singlename);
                if (replaced.changed())
                    return jobchangedtext(target, programmessage(QStringLiteral("it was kept as it is")));
                const QString notcopied =
                    chosenjobproblem(chosen, chosen, programmessage(QStringLiteral("it was not copied")));
                if (!notcopied.isEmpty())
                    return notcopied;
                if (const tfamilyresult family = copyjobfamily(chosen, target, true); !family.ok())
                    return programmessage(QStringLiteral("Copy file %1 not made: %2"))
                        .arg(singlename, family.failuretext());
                // The copy holds the job without its upload stamp: the job it was made of is checked.
                return chosenjobproblem(chosen, chosen, programmessage(QStringLiteral("it was not sent")));
            };
            refusal = copied();
        }
        if (!refusal.isEmpty()) {
            const QString text =
                refusal + QLatin1Char('\n') + programmessage(QStringLiteral("Nothing was uploaded."));
            addtolog(text);
            endrun();
            showmess(text);
            ClosebtnClick();
            return;
        }
        RefreshbtnClick();
        // The copy, as the listing left it, is the job chosen from now on.
        m_chosenjobs[tracefolder + singlename].take(target);
        ListView1->clearSelection();
        if (QTreeWidgetItem *row = findtracerow(singlename)) {
            row->setSelected(true);
            ListView1->setCurrentItem(row);
        }
        rows = highlighted();
    }

    QStringList filelist;
    QStringList loglist;
    bool refused = false;
    const QString notuploaded = messtext(mess.gNotUploadedmess, QStringLiteral("Not Uploaded"));
    for (const tpicked &row : std::as_const(rows)) {
        const QString path = tracefolder + row.filename;
        const ttraceentrycheck check =
            checktraceentry(row.reference, path, tracenotetextsof(mess), notuploaded);
        // A refused job sends nothing: no twin is made of it either. A laboratory's twin is made by
        // the route, of the job as it goes.
        if (!check.accepted) {
            showmess(check.message);
            refused = true;
            continue;
        }
        filelist << path;
    }

    TraceSpecified.clear();
    TraceSpecifiedLab.clear();
    QStringList uploaded;
    bool stampedany = false;
    if (filelist.isEmpty()) {
        showmess(messtext(mess.gNotracesareselectedmess, QStringLiteral("No traces are selected")));
        appenduploadlog(loglist);
    } else {
        bool copyroute = false;
        uploaded = uploadtraces(lab, filelist, loglist, copyroute, stampedany);
        m_lastuploadcomplete = !refused && uploaded.size() >= filelist.size();
        // The ordering site gets the reference of the first highlighted job that went out, and only
        // the laboratory it went to (an ASCII copy stands for its job under the same name).
        QStringList sentnames;
        for (const QString &path : std::as_const(uploaded))
            sentnames << QFileInfo(path).fileName();
        if (!copyroute) {
            for (const tpicked &row : std::as_const(rows)) {
                if (sentnames.contains(row.filename)) {
                    TraceSpecified = row.reference;
                    TraceSpecifiedLab = lastupload;
                    break;
                }
            }
        }
    }
    endrun();
    if (m_copymodeupload == tcopymodeupload::failed && m_lastuploadcomplete)
        m_copymodeupload = tcopymodeupload::sent;
    if (CopyMode || startupswitch(QStringLiteral("CLOSEAFTERUPLOAD"))) {
        ClosebtnClick();
        return;
    }
    // The list shows the stamps at once; the jobs sent stay highlighted.
    if (stampedany)
        RefreshbtnClick();
}

bool TTracerfm::stampuploads(const QStringList &uploaded, QStringList &changed)
{
    // An ASCII copy that was sent is erased and its job stamped.
    const QString temp = gettempfolder();
    const QDateTime now = platform::clock().now();
    bool stampedany = false;
    QStringList unstamped;
    for (QString path : uploaded) {
        const QFileInfo info(path);
        if (samefolder(info.path(), temp)) {
            erasediskfile(path);
            path = tracefolder + info.fileName();
        }
        tomafileobj job;
        if (!job.readomafile(path))
            continue;
        // A job saved anew since it was chosen is not the one that went.
        if (const auto chosen = m_chosenjobs.constFind(path);
            chosen != m_chosenjobs.cend() && !chosen->holds(job.omastrasansi)) {
            changed << jobchangedtext(path, programmessage(QStringLiteral(
                                                "the laboratory got it as it was chosen; the job saved since "
                                                "is not marked as sent")));
            continue;
        }
        job.omastrtolist();
        if (stampuploaded(job.omalist, now)) {
            job.listtoomastr();
            QDateTime modified;
            if (writeuploadstamp(job, path, &modified)) {
                stampedany = true;
                forgetlistedjob(path, modified);
            } else
                unstamped << info.fileName() + QStringLiteral(" (") + platform::winErrorText(lastfileerror) +
                                 QLatin1Char(')');
        }
    }
    // A job sent but not stamped would be offered again as never sent: said, not dropped.
    if (!unstamped.isEmpty()) {
        const QString text =
            programmessage(QStringLiteral("Sent, but the upload stamp could not be written:|%1"))
                .arg(unstamped.join(QLatin1Char('\n')));
        addtolog(text);
        showmess(text);
    }
    return stampedany;
}

QStringList TTracerfm::uploadtraces(tlabsettings &lab, const QStringList &filelist, QStringList &loglist,
                                    bool &copyroute, bool &stamped)
{
    // ASCII copies in the temporary folder stand in for the jobs. A laboratory that wants ASCII reads
    // the file byte for byte: a job whose copy cannot be made is not sent (nor its twin), stays
    // unstamped and counts as a failure of the run.
    QStringList files = filelist;
    QStringList copyfailures;
    if (lab.ForceAscii) {
        const QString temp = gettempfolder();
        QDir().mkpath(temp);
        QStringList notsent;
        for (QString &file : files) {
            tomafileobj job;
            tomafileobj copy;
            bool made = job.readomafile(file);
            const auto chosen = m_chosenjobs.constFind(file);
            if (made && chosen != m_chosenjobs.cend() && !chosen->holds(job.omastrasansi)) {
                copyfailures << jobchangedtext(file, programmessage(QStringLiteral("it was not sent")));
                loglist << QStringLiteral("Changed since it was chosen: ") + file;
                const QFileInfo info(file);
                notsent << file
                        << platform::folderWithSlash(info.path()) + info.completeBaseName() +
                               QStringLiteral(".nidek");
                continue;
            }
            if (made) {
                job.omastrtolist();
                // The copy holds the job as traced, without a correction an older version left on it.
                takeoffcarriedcorrection(job.omalist);
                made = job.omafileasascii(&copy.omalist, false, 0, false);
            }
            const QString target = temp + QFileInfo(file).fileName();
            if (made) {
                copy.listtoomastr();
                made = copy.writeomafile(target);
            }
            if (made) {
                file = target;
                continue;
            }
            const QString reason = programmessage(QStringLiteral("ASCII copy not written: %1"))
                                       .arg(platform::winErrorText(lastfileerror));
            loglist << QStringLiteral("ASCII copy not written: ") + target;
            copyfailures << QFileInfo(file).fileName() + QStringLiteral(": ") + reason;
            notsent << file;
        }
        files.removeIf([&notsent](const QString &file) { return notsent.contains(file); });
    }

    QStringList uploaded;
    // Each file's lines go to the upload log as soon as the file is done.
    qsizetype logged = 0;
    auto writelog = [this, &loglist, &logged] {
        appenduploadlog(loglist.mid(logged));
        logged = loglist.size();
    };
    QString ws;
    const bool webservice = lab.UseWebService || startupswitch(QStringLiteral("WS"), ws);
    const tuploadroute route = chooseuploadroute(lab.UseLan, lab.UsePHP, webservice);
    copyroute = route == tuploadroute::copy;
    tlabsenders senders = makesenders(lab.Hostftpsite, lab.Labwebservice, lab.labwebsite);
    senders.account.Useraccountnumber = lab.Useraccountnumber;
    senders.account.Useraccountpassword = lab.Useraccountpassword;
    senders.account.LiveIniname = lab.LiveIniname;
    senders.account.Controldays = lab.Controldays;
    senders.filedone = writelog;
    // The laboratory's twins, made only for a laboratory that wants them.
    if (lab.UseNidek)
        senders.maketwin = [this](const QString &sent, const QString &twin, QStringList &log) {
            return makenidektwin(sent, twin, log);
        };
    senders.checkchosen = [this](const QString &file, const QString &copy) {
        return chosenjobproblem(file, copy, programmessage(QStringLiteral("it was not sent")));
    };
    const QString checked = userdatachecked(lab.LiveIniname, lab.Useraccountnumber);
    senders.account.Userlastchecked = checked.isEmpty() ? lab.Userlastchecked : checked;

    // Nothing left to send (every ASCII copy failed): no laboratory is asked.
    if (!files.isEmpty())
        switch (route) {
        case tuploadroute::copy:
            senders.uploadviacopy(lab.Hosttracefolder, true, tlabfilekind::jobs, uploaded, loglist, files);
            break;
        case tuploadroute::webservice:
        case tuploadroute::script:
            if (route == tuploadroute::webservice) {
                lab.UseWebService = true;
                senders.uploadviawebservice(lab.Hosttracefolder, lab.Useraccountnumber,
                                            lab.Useraccountpassword, uploaded, loglist, files);
            } else {
                senders.uploadviaphp(lab.Hosttracefolder, lab.Useraccountnumber, lab.Useraccountpassword,
                                     uploaded, loglist, files);
            }
            lab.Useraccountpassword = senders.account.Useraccountpassword;
            lab.Controldays = senders.account.Controldays;
            setuserdatachecked(lab.LiveIniname, lab.Useraccountnumber, senders.account.Userlastchecked);
            // The window keeps what the run learnt of the laboratory it last read.
            if (lab.LiveIniname == LiveIniname && lab.Useraccountnumber == Useraccountnumber) {
                Useraccountpassword = lab.Useraccountpassword;
                Controldays = lab.Controldays;
                Userlastchecked = senders.account.Userlastchecked;
            }
            break;
        case tuploadroute::ftp: {
            tlabsenders::tftpsite site;
            site.site = lab.Hostftpsite;
            site.user = lab.ftpuser;
            site.password = lab.ftppassword;
            site.passive = lab.passive;
            site.folders = ftpremotefolders(Fenwrightupload, Fenwrighttracefolder, lab.Hosttracefolder,
                                            lab.Singlefolder, lab.Useraccountnumber);
            site.singlefolder = lab.Singlefolder;
            site.account = lab.Useraccountnumber;
            {
                shownprogress progress(*Uploadpb);
                qvlftp1->setprogress(&progress);
                senders.uploadviaftp(*qvlftp1, site, uploaded, loglist, files);
                qvlftp1->setprogress(nullptr);
            }
            break;
        }
        }
    writelog();
    // The jobs that went out are stamped before any box: a program closed, or a machine switched
    // off, while a box waits must not leave them to be offered and sent again.
    QStringList changed;
    stamped = stampuploads(uploaded, changed);
    // A run with a failure opens with "Upload Failed", never with "Upload completed"; so does one
    // whose job was saved anew while it went.
    copyfailures << changed;
    // FTP confirms a run that sent something, a copy one that a reference switch did not ask for; a
    // run that closes the program is confirmed by neither.
    const bool confirm = !SingleTraceClosedown && ((route == tuploadroute::ftp && !uploaded.isEmpty()) ||
                                                   (route == tuploadroute::copy && Uploadrefs.isEmpty()));
    sayuploadrunend(mess, files.size(), uploaded.size(), copyfailures, senders.failures, confirm);
    // A correction the laboratory's file could not keep fails no job that went corrected: it is
    // said after the run's own box.
    if (!m_correctionsnotsaved.isEmpty()) {
        appenduploadlog(m_correctionsnotsaved);
        warningmessage(m_correctionsnotsaved.join(QLatin1Char('\n')), QString());
        m_correctionsnotsaved.clear();
    }
    showftplogging();
    return uploaded;
}

QString TTracerfm::chosenjobproblem(const QString &job, const QString &copy, const QString &outcome) const
{
    const auto chosen = m_chosenjobs.constFind(job);
    if (chosen == m_chosenjobs.cend() || chosen->heldby(copy))
        return {};
    return jobchangedtext(job, outcome);
}

// ---------------------------------------------------------------------------------------------------
// Senders for every caller

tlabsenders TTracerfm::makesenders(const QString &hostftpsite, const QString &labwebservicetext,
                                   const QString &website)
{
    tlabsenders senders;
    senders.settings.scheme = FHttpOrHttps;
    senders.settings.hostftpsite = hostftpsite;
    senders.settings.labwebservice = labwebservicetext;
    senders.settings.labwebsite = website;
    senders.settings.fenwrightupload = Fenwrightupload;
    senders.settings.haswsswitch = startupswitch(QStringLiteral("WS"), senders.settings.wsswitch);
    senders.settings.indebugger = indebugger();
    senders.settings.uploadtext = messtext(mess.gUploadmess, QStringLiteral("Upload"));
    senders.settings.maker = makerwebforhost(Makerwebhost);
    senders.account.labtext = Labcb ? Labcb->currentText() : QString();
    senders.account.passwordcaption =
        messtext(mess.gMissingLabAccountpasswordmess, QStringLiteral("Missing Lab Account password for"));
    senders.account.passwordprompt =
        messtext(mess.gYouraccountpasswordatmess, QStringLiteral("Your account password at"));
    senders.showstatus = [this](const QString &text) { showstatus(text); };
    senders.checkforcorrection = [this](const QString &file) { return CheckForCorrection(file); };
    senders.processevents = [] { QCoreApplication::processEvents(); };
    // Every sender (jobs, measurements, control shapes) knows the folders no copy may land in.
    senders.settings.ownfolders = owndatafolders();
    return senders;
}

QList<townfolder> TTracerfm::owndatafolders(townuse use)
{
    EstablishControlShapefolder();
    QList<townfolder> own{
        {programmessage(QStringLiteral("the trace folder")), tracefolder},
        {programmessage(QStringLiteral("the default trace folder")), deftracefolder},
        {programmessage(QStringLiteral("the measurement folder")), measurementsfolder(getlocalfolder())},
        {programmessage(QStringLiteral("the control-shape folder")), ControlShapefolder}};
    // The control-shape folder not in use is the program's too: the local one while the shared one is
    // in use, and the other way round.
    for (const QString &control : controlfolders(getlocalfolder(), controlcommonfolder())) {
        if (!samefoldertext(control, ControlShapefolder))
            own.append({programmessage(QStringLiteral("the control-shape folder")), control});
    }
    // Every laboratory as its file has it now, whichever is chosen: a laboratory's own trace folder
    // lists its traces while it is chosen, and its copy folders are what it takes in. A copy
    // laboratory's Folder and measurement folder are marked as its own, with the kind of files each
    // takes in: a sender to that laboratory leaves them out, a sender of that kind to another laboratory
    // too (ownfoldersbesides); every other road refuses them. They come after the program's own folders,
    // so that a folder that is both is named as the program's.
    QList<townfolder> labcopies;
    for (const QString &file : labinifilenames(Labinifolder)) {
        const tlabsettings lab = readlabsettings(Labinifolder + file);
        const QString name =
            lab.labname.trimmed().isEmpty() ? labidfromfilename(file) : lab.labname.trimmed();
        if (!lab.TraceFolder.trimmed().isEmpty())
            own.append({programmessage(QStringLiteral("the trace folder of the laboratory \"%1\"")).arg(name),
                        lab.TraceFolder.trimmed()});
        if (!lab.UseLan)
            continue;
        labcopies.append({programmessage(QStringLiteral("the Folder of the laboratory \"%1\"")).arg(name),
                          lab.Hosttracefolder, true, Labinifolder + file});
        const QString measurements = labmeasurementsfolder(Labinifolder + file);
        if (!measurements.isEmpty())
            labcopies.append(
                {programmessage(QStringLiteral("the Measurements folder of the laboratory \"%1\"")).arg(name),
                 measurements, true, Labinifolder + file, tlabfilekind::measurements});
    }
    const QString archive =
        openini()->readString(QStringLiteral("Folder"), QStringLiteral("Archive"), QString()).trimmed();
    if (use == townuse::labcopies && !archive.isEmpty())
        own.append({programmessage(QStringLiteral("the archive")), archive});
    return own + labcopies;
}

// The day of the last user-data request is kept for the run of the program: reading a laboratory
// again gives the upload ini's older value.
QString TTracerfm::userdatachecked(const QString &ininame, const QString &account) const
{
    const QString key = ininame + QLatin1Char('|') + account + QLatin1Char('=');
    for (const QString &line : m_userdatachecked) {
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return {};
}

void TTracerfm::setuserdatachecked(const QString &ininame, const QString &account, const QString &day)
{
    const QString key = ininame + QLatin1Char('|') + account + QLatin1Char('=');
    m_userdatachecked.erase(std::remove_if(m_userdatachecked.begin(), m_userdatachecked.end(),
                                           [&key](const QString &line) { return line.startsWith(key); }),
                            m_userdatachecked.end());
    if (!day.isEmpty())
        m_userdatachecked << key + day;
}

// ---------------------------------------------------------------------------------------------------
// Nidek twins

QString TTracerfm::makenidektwin(const QString &sent, const QString &twin, QStringList &log)
{
    const QString converter = platform::findPath(getexefolder() + nidekconvertername);
    if (!QFileInfo(converter).isFile()) {
        log << QStringLiteral("Nidek converter not found: ") + converter;
        return {};
    }
    // Each failure names its file and why, in the log and to the caller.
    auto notmade = [&log](const QString &what, const QString &file, const QString &why) {
        log << what + file + QStringLiteral(": ") + why;
        return file + QStringLiteral(": ") + why;
    };
    tomafileobj job;
    lastioresult = 0;
    if (!job.readomafile(sent))
        return notmade(
            QStringLiteral("Nidek copy: cannot read "), sent,
            platform::winErrorText(lastioresult != 0 ? lastioresult : int(platform::ErrorFileNotFound)));
    job.omastrtolist();
    tomafileobj ascii;
    job.omafileasascii(&ascii.omalist, false, 0, false);
    ascii.listtoomastr();
    const QString asciipath = getlocalfolder() + QStringLiteral("__ASCII.OMA");
    QDir().mkpath(getlocalfolder());
    const QString output = asciipath + QStringLiteral(".NDK");
    // An output left by an earlier job must not pass for this one's.
    erasediskfile(output);
    lastfileerror = 0;
    if (!ascii.writeomafile(asciipath))
        return notmade(
            QStringLiteral("Nidek copy: cannot write "), asciipath,
            platform::winErrorText(lastfileerror != 0 ? lastfileerror : int(platform::ErrorAccessDenied)));
    runandwait(converter, QLatin1Char('"') + asciipath + QLatin1Char('"'));

    const QString made = platform::findPath(output);
    if (!QFileInfo(made).isFile())
        return notmade(QStringLiteral("Nidek file not created: "), output,
                       platform::winErrorText(platform::ErrorFileNotFound));
    // The converter's output is a file from outside: read as one (a pipe is never waited on) and no
    // larger than a Nidek record, as Import reads a Nidek file. A larger one is no twin of the job.
    bool read = false;
    bool found = false;
    const QByteArray bytes = readexistingfilebytes(made, importmaxnideksize, &read, &found);
    const QString toolarge = found ? nidekfileproblem(made) : QString();
    const int readfailure = found ? lastioresult : int(platform::ErrorFileNotFound);
    erasediskfile(made);
    if (!read)
        return notmade(QStringLiteral("Nidek copy: cannot read "), output,
                       !toolarge.isEmpty() ? toolarge : platform::winErrorText(readfailure));
    lastfileerror = 0;
    if (!writebytestofile(bytes, twin))
        return notmade(
            QStringLiteral("Nidek copy: cannot write "), twin,
            platform::winErrorText(lastfileerror != 0 ? lastfileerror : int(platform::ErrorAccessDenied)));
    return {};
}

// ---------------------------------------------------------------------------------------------------
// Size correction

bool TTracerfm::CheckForCorrection(const QString &Filename)
{
    // During a trace upload the laboratory read for it counts, else the one read last.
    tlabsettings *lab = m_uploadlab;
    // A .nidek copy is not a VCA job.
    if (!(lab ? lab->ApplyCorrection : ApplyCorrection) || isnidekfile(Filename))
        return true;
    tomafileobj job;
    if (!job.readomafile(Filename))
        return true;
    job.omastrtolist();
    QString fullrim = lab ? lab->Fullrimcorr : Fullrimcorr;
    QString pattern = lab ? lab->Patterncorr : Patterncorr;
    const QStringList shapecorr =
        lab ? QStringList{lab->Plasticcorr, lab->Metalcorr, lab->Rimlesscorr, lab->Supracorr}
            : QStringList{Plasticcorr, Metalcorr, Rimlesscorr, Supracorr};
    const int frametype = correctionframetype(job.omalist);
    const tcorrectionbefore before = correctionbefore(job.omalist);
    QString correction = correctionforframetype(frametype, fullrim, pattern);

    const QString jobname = QFileInfo(Filename).completeBaseName();
    int result = mrcancel;
    if (sizecorrection) {
        result = sizecorrection(shapecorr, correction, job, jobname);
    } else {
        if (!Correctionfm)
            Correctionfm = new TVCACorrectionfm(this);
        result = showsizecorrection(*Correctionfm, this, shapecorr, correction, job, jobname);
    }
    if (result != mrok)
        return true;

    const bool fullrimtype = frametype == 1 || frametype == 2;
    if ((fullrimtype && correction != fullrim) || (frametype == 3 && correction != pattern)) {
        (fullrimtype ? fullrim : pattern) = correction;
        if (lab) {
            // The laboratory sent to keeps it, whatever the Traces page was switched to meanwhile;
            // the page takes it only when it shows that laboratory and its file kept it.
            lab->Fullrimcorr = fullrim;
            lab->Patterncorr = pattern;
            if (savelabcorrections(lab->LiveIniname, fullrim, pattern) && lab->LiveIniname == LiveIniname) {
                Fullrimcorr = fullrim;
                Patterncorr = pattern;
            }
        } else {
            Fullrimcorr = fullrim;
            Patterncorr = pattern;
            savelabcorrections();
        }
    }
    if (correction.isEmpty())
        return true;
    addcorrectionrecords(job.omalist, before, correction, platform::clock().now());
    job.listtoomastr();
    return job.writeomafile(Filename);
}

bool TTracerfm::savelabcorrections()
{
    const QString file = labinilist ? readlabentryname(*labinilist, Labcb->currentText()).file : QString();
    if (file.isEmpty())
        return true;
    return savelabcorrections(platform::folderWithSlash(Labinifolder) + file, Fullrimcorr, Patterncorr);
}

bool TTracerfm::savelabcorrections(const QString &ininame, const QString &fullrim, const QString &pattern)
{
    if (ininame.isEmpty())
        return true;
    platform::IniFile ini(platform::findPath(ininame));
    QString text;
    if (!ini.writeString(QStringLiteral("Correction"), QStringLiteral("Fullrim"), fullrim))
        text = settingnotsavedtext(ini.fileName(), fullrim);
    else if (!ini.writeString(QStringLiteral("Correction"), QStringLiteral("Pattern"), pattern))
        text = settingnotsavedtext(ini.fileName(), pattern);
    else
        return true;
    addtolog(text);
    m_correctionsnotsaved << text;
    return false;
}

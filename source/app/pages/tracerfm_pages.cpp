// The main window's side of the pages in this folder: each page is built into its tab and given the
// window's services; the window's hooks (control traces, the single-job close-down, the control
// shapes of the laboratory reads) are installed here. The hooks are installed with the window; the
// pages, which the first window does not show, are built by the start routine or on first use.

#include "app/tracerfm.h"

#include "app/labsenders.h"
#include "app/labsettings.h"
#include "app/pages/controlpage.h"
#include "app/pages/controlshapes.h"
#include "app/pages/importexportpages.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/measurementspage.h"
#include "app/pages/singlejob.h"
#include "app/programsettings.h"
#include "app/tracenaming.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "labconnect/qvlftp.h"
#include "platform/callerinform.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"
#include "tracerlink/nidekobj.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

void TTracerfm::buildpages()
{
    // The chosen laboratory's control-shape values are state of the window; the Lab set up page
    // shows the laboratory clicked in the tree.
    ControlShapecb->setVisible(false);
    ControlUploadDatelbl->setVisible(false);
    setnidekdecoder([](const QByteArray &bytes) { return nidekdatatorecords(bytes); });
    // During start-up the control-shape check says nothing: the first activation of the window after
    // it reports a failure (an activation before the laboratories were read did not count).
    controlshapesetup = [this] {
        EstablishControlShapefolder();
        if (Atformstartup) {
            QStringList report;
            if (!CheckControlShape(false, report))
                controlshapechecked = false;
        } else {
            Controlpage->ShowControlShapes(true);
        }
    };
    savecontroltrace = [this] { SaveControlTrace(); };
    controlupload = [this](int lastdate) { Uploadcontroldata(lastdate); };
    // A deferred page's tab chosen before the start routine built the pages.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        const QWidget *page = PageControl->currentWidget();
        if (page == ftpsetuptab || page == Importtab || page == ExportTab || page == Controltab ||
            page == Measurementstab)
            builddeferredpages();
    });

    // The single-job close-down and the outside folder, after each poll of the main timer; the tick
    // itself then uploads Uploadrefs and closes.
    singlejobtick = [this] {
        // A switch of the single job that named nothing was refused (and said) at the start: the run
        // takes in, traces and sends nothing, and ends with failure.
        if (m_singlejobrefused && m_singlejobasked) {
            if (!m_singlejobhandled) {
                m_singlejobhandled = true;
                ScanFolder.clear();
                Uploadrefs.clear();
                stopmaintimer();
                close();
            }
            return;
        }
        if (!ScanFolder.isEmpty()) {
            stopmaintimer();
            const QString folder = ScanFolder;
            ScanFolder.clear();
            const texternalcopy copied = copyexternaljobs(folder, tracefolder);
            const QStringList &names = copied.names;
            if (!copied.failures.isEmpty()) {
                m_runwritefailed = true;
                const QString text = programmessage(QStringLiteral("Not copied into the trace folder:|%1"))
                                         .arg(copied.failures.join(QLatin1Char('\n')));
                addtolog(text);
                showmess(text);
            }
            ConfigsChecked = true;
            getlatestconfigs();
            if (!Uploadlab.isEmpty()) {
                selectlab(Measurementlabcb, Uploadlab);
                selectlab(Labcb, Uploadlab);
                if (Labcb->currentIndex() >= 0)
                    GetLabinfo(Labcb->currentText(), false);
            }
            if (!names.isEmpty()) {
                RefreshbtnClick();
                // A job name may hold ";": it is never split into two references.
                Uploadrefs = uploadrefstext(names);
            } else if (!copied.failures.isEmpty()) {
                // Files came and none could be copied: the run ends with the failure said.
                m_singlejobhandled = true;
                close();
            } else {
                // Nothing came: the main tick goes on as before, polling the tracer link if it runs.
                MainTimer->start();
            }
            return;
        }
        if (m_singlejobhandled)
            return;
        if (!SingleTrace.isEmpty() && !m_runwritefailed && SingleTrace != singletracename &&
            !referencefitsname(SingleTrace))
            refusesinglereference(SingleTrace);
        // The single job could not be written: the run ends with a failure, the caller not told.
        if (m_runwritefailed && !SingleTrace.isEmpty()) {
            m_singlejobhandled = true;
            stopmaintimer();
            close();
            return;
        }
        // The program ini is read for the switch only once the job is done, not on every tick.
        const bool jobdone = SingleTraceClosedown;
        const tclosedown step = decideclosedown(
            jobdone, !Uploadlab.isEmpty(),
            jobdone && Uploadlab.isEmpty() && startupswitch(QStringLiteral("UPLOAD")), UploadAnyway);
        if (step == tclosedown::wait)
            return;
        m_singlejobhandled = true;
        switch (step) {
        case tclosedown::uploadtolab:
            selectlab(Labcb, Uploadlab);
            selectlab(Measurementlabcb, Uploadlab);
            if (Labcb->currentIndex() >= 0)
                GetLabinfo(Labcb->currentText(), false);
            Uploadrefs = SingleTrace;
            break;
        case tclosedown::upload:
            Uploadrefs = SingleTrace;
            break;
        case tclosedown::informandclose:
            stopmaintimer();
            Informcallingprogram();
            close();
            break;
        case tclosedown::wait:
            break;
        }
    };
}

void TTracerfm::builddeferredpages()
{
    if (m_deferredpagesbuilt)
        return;
    m_deferredpagesbuilt = true;
    {
        TLabsetuppage::services services;
        services.labfolder = [this] { return Labinifolder; };
        services.relist = [this](bool controlcheck) { relistlabs(controlcheck); };
        services.latest = [this](const QString &labid, QString &why) { return GetLatestconfig(labid, &why); };
        services.showmeasurements = [this](bool show) { settabvisible(Measurementstab, show); };
        services.ownfolders = [this] { return owndatafolders(); };
        Labsetuppage.set(new TLabsetuppage(labstv, std::move(services), ftpsetuptab));
        qobject_cast<QBoxLayout *>(ftpsetuptab->layout())->addWidget(Labsetuppage, 1);
    }
    {
        timportexportservices services;
        services.tracefolder = [this] { return tracefolder; };
        services.relist = [this] { RefreshbtnClick(); };
        services.writeini = [this](const QString &section, const QString &key, const QString &value,
                                   const std::function<void()> &showheld) {
            return saveprogramsetting(section, key, value, showheld);
        };
        services.readini = [this](const QString &section, const QString &key) {
            return openini()->readString(section, key, QString());
        };
        services.showmess = [this](const QString &text) { showmess(text); };
        services.caption = [this] { return windowTitle(); };
        services.super = [this] { return startupswitch(QStringLiteral("SUPER")); };
        services.mess = &mess;
        Importpage.set(new TImportpage(services, Importtab));
        ImportFolderEd = Importpage->ImportFolderEd;
        ImportExtEd = Importpage->ImportExtEd;
        qobject_cast<QBoxLayout *>(Importtab->layout())->addWidget(Importpage, 1);
        Exportpage.set(new TExportpage(services, ExportTab));
        ExportFolderEd = Exportpage->ExportFolderEd;
        qobject_cast<QBoxLayout *>(ExportTab->layout())->addWidget(Exportpage, 1);
    }

    {
        TControlpage::services services;
        services.folder = [this] {
            EstablishControlShapefolder();
            return ControlShapefolder;
        };
        services.controldays = [this] { return Controldays; };
        services.check = [this] {
            QStringList report;
            return CheckControlShape(true, report);
        };
        services.resetallowed = [this] { return ResetControlShapeAllowed; };
        services.savetolerance = [this](int hundredths) {
            // A tolerance not kept shows again the one the file holds, which the control check uses.
            return saveprogramsetting(QStringLiteral("Control"), QStringLiteral("Tolerance"),
                                      QString::number(hundredths), [this] {
                                          ControlToleranceEd->setText(
                                              hundredthstodotstr(heldsettings().controltolerance));
                                      });
        };
        Controlpage.set(new TControlpage(ControlToleranceEd, std::move(services), Controltab));
        qobject_cast<QBoxLayout *>(Controltab->layout())->insertWidget(0, Controlpage, 1);
    }

    {
        TMeasurementspage::services services;
        services.folder = [] { return measurementsfolder(getlocalfolder()); };
        services.readini = [this](const QString &section, const QString &key) {
            return openini()->readString(
                section, key, section == QLatin1String("Measurements") ? QStringLiteral("-1") : QString());
        };
        services.writeini = [this](const QString &section, const QString &key, const QString &value,
                                   const std::function<void()> &showheld) {
            return saveprogramsetting(section, key, value, showheld);
        };
        services.labentry = [this](const QString &entry) {
            tlabentryname lab = labinilist ? readlabentryname(*labinilist, entry) : tlabentryname();
            if (!lab.file.isEmpty())
                lab.file = Labinifolder + lab.file;
            return lab;
        };
        services.send = [this](const tmeasurementroute &route, const QStringList &files,
                               QStringList &uploaded, QStringList &log, QStringList &failures) {
            tlabsenders senders = makesenders(route.site, route.labwebservice, route.website);
            senders.account.Useraccountnumber = route.account;
            senders.account.Useraccountpassword = route.accountpassword;
            senders.account.LiveIniname = route.inipath;
            senders.account.labtext = route.labname;
            // Measurement files hold no shapes: nothing to size-correct.
            senders.checkforcorrection = {};
            QString ws;
            const bool webservice = route.webservice || startupswitch(QStringLiteral("WS"), ws);
            const tuploadroute chosen = chooseuploadroute(route.uselan, route.php, webservice);
            switch (chosen) {
            case tuploadroute::copy:
                senders.uploadviacopy(route.folder, false, tlabfilekind::measurements, uploaded, log, files);
                break;
            case tuploadroute::webservice: {
                // The web service is given a job's name and its trace, with no folder: it files each
                // file as a job, so a measurement would stand as (or over) a job of its name at the
                // laboratory. Nothing is sent, and the run says why.
                const QString why =
                    programmessage(QStringLiteral("%1 takes uploads by its web service, which files each one "
                                                  "as a job: measurements are not sent to it."))
                        .arg(route.labname.trimmed().isEmpty() ? route.inipath : route.labname.trimmed());
                log << QStringLiteral("Upload via WS refused: ") + why;
                senders.failures << why;
                break;
            }
            case tuploadroute::script:
                senders.uploadviaphp(route.folder, route.account, route.accountpassword, uploaded, log,
                                     files);
                break;
            case tuploadroute::ftp: {
                tlabsenders::tftpsite site;
                site.site = route.site;
                site.user = route.ftpuser;
                site.password = route.ftppassword;
                site.passive = route.passive;
                // With the switch UPLOAD no folder is changed.
                if (!startupswitch(QStringLiteral("UPLOAD")))
                    site.folders =
                        ftpremotefolders(false, QString(), route.folder, route.singlefolder, route.account);
                site.singlefolder = route.singlefolder;
                site.account = route.account;
                senders.uploadviaftp(*Measureftp, site, uploaded, log, files);
                break;
            }
            }
            failures = senders.failures;
            return chosen == tuploadroute::copy || chosen == tuploadroute::ftp;
        };
        services.startingup = [this] { return Atformstartup; };
        services.uploadlog = [this](const QStringList &lines) {
            appenduploadlog(lines);
            showftplogging();
        };
        services.status = [this](const QString &text) { showstatus(text); };
        services.showtraceuploadbuttons = [this](bool show) {
            Uploadbtn->setVisible(show);
            Uploadbtn2->setVisible(show);
        };
        services.showmess = [this](const QString &text) { showmess(text); };
        services.mess = &mess;
        Measurementspage.set(
            new TMeasurementspage(Measurementlabcb, Measureuploadlbl1, std::move(services), Measurementstab));
        qobject_cast<QBoxLayout *>(Measurementstab->layout())->addWidget(Measurementspage, 1);
    }
}

void TTracerfm::Informcallingprogram()
{
    if (Callingprogram.isEmpty())
        return;
    if (platform::informcaller(Callingprogram))
        addtolog(QStringLiteral("Calling program told: ") + Callingprogram);
    else
        addtolog(QStringLiteral("Calling program not reached: ") + Callingprogram);
}

int TTracerfm::exitstatus() const
{
    if (m_runwritefailed || m_singlejobrefused || m_switchrefused)
        return 1;
    // In copy mode the copy sent is the single job: the run says what its upload said.
    if (m_copymodeupload != tcopymodeupload::none)
        return m_copymodeupload == tcopymodeupload::sent ? 0 : 1;
    return singlejobexitstatus(!SingleTrace.isEmpty(), SingleTraceClosedown, m_requesteduploadasked,
                               m_requesteduploadsent);
}

void TTracerfm::Readmeasurementsconfig()
{
    if (Measurementspage)
        Measurementspage->Readmeasurementsconfig();
}

// ---------------------------------------------------------------------------------------------------
// Control shapes

QString TTracerfm::controlcommonfolder()
{
    // The shared folder is the common data folder of every user unless the program ini names another.
    const QString common =
        openini()->readString(QStringLiteral("Control"), QStringLiteral("CommonFolder"), QString());
    return common.isEmpty() ? getcommondatafolder() : common;
}

void TTracerfm::EstablishControlShapefolder()
{
    if (ControlShapeFolderEstablished)
        return;
    ControlShapeFolderEstablished = true;
    ControlShapefolder =
        establishcontrolfolder(getlocalfolder(), controlcommonfolder(),
                               ControlFolder.isEmpty() ? QStringLiteral("0") : ControlFolder);
    addtolog(QStringLiteral("Control Shape folder: ") + ControlShapefolder);
}

static bool checkcontrolshapeinform(bool passed, bool inform, bool &announcepass, const QString &note,
                                    const QString &reason)
{
    if (passed) {
        if (inform && announcepass) {
            dialogmessage(note, tmsgdlgtype::confirmation, {tmsgdlgbtn::ok}, 0, tmsgdlgbtn::ok);
            announcepass = false;
        }
    } else if (inform) {
        dialogmessage(programmessage(QStringLiteral("Control Shape Check failed")) + QLatin1Char('\n') +
                          reason,
                      tmsgdlgtype::error, {tmsgdlgbtn::ok}, 0, tmsgdlgbtn::ok);
    }
    return passed;
}

bool TTracerfm::CheckControlShape(bool inform, QStringList &reportlist)
{
    EstablishControlShapefolder();
    const QString days = FindMinimumControlDays();
    Controldays = days;
    const tcontrolcheck check =
        ::checkcontrolshape(ControlShapefolder, days, platform::clock().now().date(),
                            ControlToleranceEd ? ControlToleranceEd->text() : QString());
    addlinestolog(check.log);
    checkcontrolshapeinform(check.passed, inform, InformControlShapePassed, check.note, check.reason);
    reportlist << check.note;
    addtolog(check.note);
    if (!check.passed && check.reason != check.note)
        addtolog(check.reason);
    if (Controlpage)
        Controlpage->ShowControlShapes(false);
    if (ControlTracecb) {
        ControlTracecb->setChecked(!check.passed);
        ControlTracecb->setEnabled(check.passed);
    }
    ValidControlShape = check.passed;
    return check.passed;
}

bool TTracerfm::checkcontrolshape(QStringList &lines)
{
    lines.clear();
    return CheckControlShape(false, lines);
}

void TTracerfm::SaveControlTrace()
{
    if (!v)
        return;
    EstablishControlShapefolder();
    tomafileobj job;
    job.omalist = v->dataobj->jobdatalist;
    job.listtoomastr();
    // A shape that cannot be written is said on screen, without holding up the link.
    auto notwritten = [this](const QString &path) {
        addtolog(QStringLiteral("Control Shape not written: ") + path);
        queuewarning(programmessage(QStringLiteral("The control shape could not be saved:|%1|%2"))
                         .arg(path, platform::winErrorText(lastfileerror)));
    };
    const QString master = makemastershapename(ControlShapefolder);
    if (!QFileInfo(master).isFile() && !job.writeomafile(master))
        notwritten(master);
    Controldays = FindMinimumControlDays();
    const QString daily =
        makedailyshapename(ControlShapefolder, controldateid(platform::clock().now().date()), Controldays);
    if (!job.writeomafile(daily))
        notwritten(daily);
    InformControlShapePassed = true;
    QStringList report;
    CheckControlShape(true, report);
    controlshapechecked = true;
}

void TTracerfm::Uploadcontroldata(int lastdate)
{
    // The laboratory shown now, and the day the caller gave it, are the ones this upload keeps: another
    // laboratory may be picked while the script answers.
    const QString entry = Labcb ? Labcb->currentText() : QString();
    const QString file = labinilist && Labcb ? readlabentryname(*labinilist, entry).file : QString();
    if (file.isEmpty())
        return;
    const QString sentini = Labinifolder + file;
    const int sentday = labcontroldate;
    EstablishControlShapefolder();
    const QStringList files = controlshapestoupload(ControlShapefolder, lastdate, platform::clock().now());
    // The laboratory sent to, read just now from its file.
    tlabsettings lab;
    bool sent = true;
    QStringList failures;
    // Control shapes go by the laboratory script to a laboratory that has it on, whichever route its
    // jobs take; a copy-route laboratory (whose script flag is on unless its file turns it off) has no
    // server to post them to and is sent nothing, and its day moves.
    if (!files.isEmpty() && readlabroute(entry, lab) && lab.UsePHP && !lab.UseLan) {
        QStringList uploaded;
        QStringList log;
        // The laboratory's own script; control shapes are never size-corrected.
        tlabsenders senders = makesenders(lab.Hostftpsite, lab.Labwebservice, lab.labwebsite);
        senders.checkforcorrection = {};
        senders.uploadviaphp(lab.Hosttracefolder + QStringLiteral("/control_files"), lab.Useraccountnumber,
                             lab.Useraccountpassword, uploaded, log, files);
        addlinestolog(log);
        sent = uploaded.size() >= files.size();
        failures = senders.failures;
    }
    // The day moves only when the shapes went out: a failed upload is tried again at the next chance,
    // with the shapes since the day of the last one that went out.
    if (!sent) {
        // Said where every other upload's failure is said, with the laboratory's reasons; after a
        // trace this runs inside the main timer's tick, whose boxes wait for its end so the tracer
        // link is never held by one.
        queuewarning(uploadfailedmessage(
            mess,
            QStringList{
                programmessage(QStringLiteral("The daily control shapes were not sent to %1; they are sent "
                                              "at the next chance."))
                    .arg(entry)} +
                failures));
        // The page takes the day back only while it shows the laboratory the shapes were for.
        if (LiveIniname != sentini)
            return;
        labcontroldate = lastdate;
        if (ControlUploadDatelbl)
            ControlUploadDatelbl->setText(
                lastdate == 0
                    ? QString()
                    : daystodate(lastdate).toString(platform::userFormatSettings().shortDateFormat));
        return;
    }
    // A day the laboratory's file cannot keep fails nothing (the shapes went; they go again at the next
    // start), but it is said: in the upload log and in a box of its own, queued as the run's failures are.
    platform::IniFile ini(sentini);
    if (!ini.writeInteger(QStringLiteral("Data"), QStringLiteral("ControlUploadDate"), sentday)) {
        const QString text = settingnotsavedtext(ini.fileName(), QString::number(sentday));
        addtolog(text);
        appenduploadlog({text});
        queuewarning(text);
    }
}

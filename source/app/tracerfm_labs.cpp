// Laboratory upload settings of the main window: the laboratory lists, the chosen laboratory's
// settings and the latest upload ini from the maker's site. The file work is in labsettings.cpp.

#include "app/labsettings.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/measurementspage.h"
#include "app/services/webordering.h"
#include "app/tracerfm.h"
#include "app/uploadroutes.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/ui/dialogs.h"
#include "labconnect/qvlftp.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace
{

const QString nodeviceformat = QStringLiteral("No device");

QString slashed(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

void TTracerfm::buildlabcontrols(QBoxLayout *bar)
{
    Makerwebhost = QLatin1String(defaultmakerwebhost);
    Uploadlbl = new QLabel(QStringLiteral("Upload traces to:"), this);
    Uploadlbl->setObjectName(QStringLiteral("Uploadlbl"));
    Labcb = new QComboBox(this);
    Labcb->setObjectName(QStringLiteral("Labcb"));
    // The laboratories come after the window is shown: the combo follows its items, so that two
    // laboratories whose names begin alike can be told apart.
    Labcb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Labidlbl1 = new QLabel(this);
    Labidlbl1->setObjectName(QStringLiteral("Labidlbl1"));
    Labidlbl2 = new QLabel(this);
    Labidlbl2->setObjectName(QStringLiteral("Labidlbl2"));
    bar->addWidget(Uploadlbl);
    bar->addWidget(Labcb);
    bar->addWidget(Labidlbl1);
    bar->addWidget(Labidlbl2);
    connect(Labcb, &QComboBox::activated, this, [this] { LabcbClick(); });

    // The laboratory tree heads the Lab set up page; the chosen laboratory's control-shape values
    // follow it.
    labstv = new QTreeWidget(ftpsetuptab);
    labstv->setObjectName(QStringLiteral("labstv"));
    labstv->setHeaderHidden(true);
    labstv->setRootIsDecorated(false);
    ControlShapecb = new QCheckBox(QStringLiteral("Control Shape"), ftpsetuptab);
    ControlShapecb->setObjectName(QStringLiteral("ControlShapecb"));
    ControlShapecb->setChecked(true);
    ControlUploadDatelbl = new QLabel(ftpsetuptab);
    ControlUploadDatelbl->setObjectName(QStringLiteral("ControlUploadDatelbl"));
    if (auto *setup = qobject_cast<QBoxLayout *>(ftpsetuptab->layout())) {
        setup->insertWidget(0, labstv);
        setup->insertWidget(1, ControlShapecb);
        setup->insertWidget(2, ControlUploadDatelbl);
    }

    Weblabcb = new QComboBox(Webtab);
    Weblabcb->setObjectName(QStringLiteral("Weblabcb"));
    if (auto *web = qobject_cast<QBoxLayout *>(Webtab->layout()))
        web->insertWidget(0, Weblabcb);
    connect(Weblabcb, &QComboBox::activated, this, [this] { WeblabcbClick(); });
}

void TTracerfm::WeblabcbClick()
{
    labwebsite.clear();
    const QString lab = Weblabcb->currentText();
    if (lab.isEmpty())
        return;
    // The trace combo takes the laboratory: its entry stays when it is one of this laboratory (a name,
    // or a name and an account), else the first entry of it.
    const tlabentryname shown = readlabentryname(*labinilist, Labcb->currentText());
    QString carried = shown.account;
    if (shown.name != lab || Labcb->currentIndex() < 0) {
        carried.clear();
        for (int i = 0; i < Labcb->count(); ++i) {
            const tlabentryname entry = readlabentryname(*labinilist, Labcb->itemText(i));
            if (entry.name == lab) {
                Labcb->setCurrentIndex(i);
                carried = entry.account;
                break;
            }
        }
    }
    if (Labcb->currentIndex() >= 0 && readlabentryname(*labinilist, Labcb->currentText()).name == lab)
        LabcbClick();
    const QString file = labinifilefor(*labinilist, lab);
    if (file.isEmpty())
        return;
    // The user's language's text, else the English one; the laboratory's name follows a blank.
    const auto text = [](const QString &translated, const char *english) {
        return (translated.isEmpty() ? QString::fromLatin1(english) : translated) + QLatin1Char(' ');
    };
    const tweblabquestions questions{
        text(mess.gMissingLabAccountnumberformess, "Missing Lab Account number for"),
        text(mess.gYouraccountNumberatlabmess, "Your Account number at"),
        text(mess.gMissingLabAccountpasswordmess, "Missing Lab Account password for"),
        text(mess.gYouraccountpasswordatmess, "Your account password at")};
    readweborderinglab(Labinifolder + file, lab, carried, !Atformstartup, questions, labwebsite,
                       Useraccountnumber, Useraccountpassword, Userlastchecked);
}

void TTracerfm::setlabcb(bool forcecheck)
{
    if (LocalOnlymode) {
        Labcb->clear();
        for (QWidget *widget : {static_cast<QWidget *>(Uploadbtn), static_cast<QWidget *>(Uploadbtn2),
                                static_cast<QWidget *>(Labcb), static_cast<QWidget *>(Uploadlbl),
                                static_cast<QWidget *>(Labidlbl1), static_cast<QWidget *>(Labidlbl2)}) {
            if (widget)
                widget->setVisible(false);
        }
        settabvisible(Webtab, false);
    }

    ControlShapeWanted = false;
    ResetControlShapeAllowed = true;
    Controldays.clear();
    bool controlallowed = !startupswitch(QStringLiteral("DIGI")) && !startupswitch(QStringLiteral("NOCHECK"));
    const bool nocontrol = startupswitch(QStringLiteral("NOCONTROL"));
    const bool nodevice = Formatcb && Formatcb->currentText() == nodeviceformat;
    Labcb->clear();
    if (Measurementlabcb)
        Measurementlabcb->clear();
    Weblabcb->clear();
    labstv->clear();
    labinilist->clear();

    const QDateTime halfdayago = platform::clock().now().addSecs(-12 * 60 * 60);
    QList<tlabentry> entries;
    for (const QString &file : labinifilenames(Labinifolder)) {
        ConfigsChecked = true;
        if (forcecheck || QFileInfo(Labinifolder + file).lastModified() < halfdayago)
            GetLatestconfig(labidfromfilename(file));
        const tlabentry entry = readlabentry(Labinifolder, file);
        entries.append(entry);
        // Every laboratory can be set up, also one the lists leave out.
        new QTreeWidgetItem(labstv, QStringList{entry.labid});

        if (!entry.resetallowed)
            ResetControlShapeAllowed = false;
        Controldays = entry.controldays;
        bool wanted = labwantscontrolshape(entry, nodevice);
        if (nocontrol) {
            wanted = false;
            controlallowed = false;
        }
        if (wanted && controlallowed) {
            ControlShapeWanted = true;
            addtolog(QStringLiteral("Control Shape needed for ") + entry.name + QStringLiteral("  ") +
                     Controldays);
        }
    }

    // The Measurements page offers the laboratory's accounts as the Traces page does; a text that
    // would name two laboratories, or that a list would split, is offered by none and said once.
    const tlablists lists = buildlablists(entries);
    Labcb->addItems(lists.entries);
    if (Measurementlabcb)
        Measurementlabcb->addItems(lists.entries);
    Weblabcb->addItems(lists.names);
    for (const QString &line : lists.inilines)
        labinilist->add(line);
    m_labrefusedentries = lists.refusedentries;
    m_labrefusals = lists.refusals;
    for (const QString &refusal : lists.refusals) {
        if (m_labrefusalsshown.contains(refusal))
            continue;
        addtolog(refusal);
        showmess(refusal);
    }
    m_labrefusalsshown = lists.refusals;

    // The controls that need a laboratory follow the lists: a laboratory added on the set-up page can
    // be chosen at once, and the last one deleted takes them away. Without any laboratory no
    // laboratory asks for the Measurements page.
    if (entries.isEmpty())
        settabvisible(Measurementstab, false);
    if (!LocalOnlymode) {
        const bool haslabs = Labcb->count() > 0;
        Uploadlbl->setVisible(haslabs);
        Labcb->setVisible(haslabs);
        if (!haslabs) {
            for (QPushButton *button : {Uploadbtn, Uploadbtn2}) {
                if (button)
                    button->setVisible(false);
            }
        }
    }

    settabvisible(Controltab, ControlShapeWanted);
    if (ControlShapeWanted && controlshapesetup && !m_relistnocontrolcheck)
        controlshapesetup();
    sharefamilysite(Labinifolder, entries);
}

void TTracerfm::GetLabinfo(const QString &labname, bool getcontroldays)
{
    const bool full = !getcontroldays;
    const tlabentryname lab = readlabentryname(*labinilist, labname);
    const QString &name = lab.name;
    const QString &account = lab.account;
    if (lab.file.isEmpty()) {
        showmess(mess.gLabdetailsnotdiscoveredmess);
        return;
    }
    const QString path = Labinifolder + lab.file;
    tlabsettings s = readlabsettings(path, account);

    // An account asked for once start-up is over; the values that depend on it are read again.
    if (full && s.Useraccountnumber.isEmpty() && !Atformstartup) {
        QString answer;
        // The question names the laboratory the user knows, not its file.
        if (inputdialog(mess.gMissingLabAccountnumberformess + QLatin1Char(' ') + name,
                        mess.gYouraccountNumberatlabmess + QLatin1Char(' ') + name, answer) &&
            !answer.trimmed().isEmpty()) {
            // An account the laboratory could not take (a path of its server, or one its shared
            // folder's names would not tell from another) or its file could not keep is said and
            // never used.
            answer = answer.trimmed();
            if (const QString refused = storelabaccount(path, answer, s.Singlefolder); !refused.isEmpty())
                showmess(refused);
            else
                s = readlabsettings(path, answer);
        }
    }

    LiveIniname = path;
    Useraccountnumber = s.Useraccountnumber;
    Userlastchecked = s.Userlastchecked;
    ControlShapecb->setChecked(s.controlshape);
    Controldays = s.Controldays;
    ControlFolder = s.ControlFolder;
    if (!full)
        return;

    Hostftpsite = s.Hostftpsite;
    UseLANLocal = s.UseLANLocal;
    UseLan = s.UseLan;
    ApplyCorrection = s.ApplyCorrection;
    Hosttracefolder = s.Hosttracefolder;
    Plasticcorr = s.Plasticcorr;
    Metalcorr = s.Metalcorr;
    Rimlesscorr = s.Rimlesscorr;
    Supracorr = s.Supracorr;
    Fullrimcorr = s.Fullrimcorr;
    Patterncorr = s.Patterncorr;
    labwebsite = s.labwebsite;

    UseNidek = s.UseNidek;
    if (UseNidek)
        purgeoldfiles(getlocalfolder(), QStringLiteral("Nidek*.log"), 28);
    ForceAscii = s.ForceAscii;
    URLtocall = s.URLtocall;
    UsePHP = s.UsePHP;
    settabvisible(Measurementstab, s.Measurements);
    UseWebService = s.UseWebService;
    Labwebservice = s.Labwebservice;
    UploadAnyway = s.UploadAnyway;
    bespoketvqsname = s.bespoketvqsname;
    bespokemanualname = s.bespokemanualname;
    BespokeInstallername = s.BespokeInstallername;
    Singlefolder = s.Singlefolder;

    // Control shapes go up at most once a day, through the laboratory script.
    labcontroldate = s.labcontroldate;
    auto showcontroldate = [this] {
        ControlUploadDatelbl->setText(
            labcontroldate == 0
                ? QString()
                : daystodate(labcontroldate).toString(platform::userFormatSettings().shortDateFormat));
    };
    showcontroldate();
    const int today = datetodays(platform::clock().now().date());
    if (ControlShapecb->isChecked() && UsePHP && today > labcontroldate && controlupload) {
        const int lastdate = labcontroldate;
        labcontroldate = today;
        showcontroldate();
        showstatus(mess.gUploadControlmess);
        controlupload(lastdate);
        showstatus(QString());
    }

    if (s.Launchfromweb) {
        CheckWebLaunch();
        if (Launchlist->findItems(name, Qt::MatchExactly).isEmpty())
            Launchlist->addItem(name);
    }
    Useraccountpassword = s.Useraccountpassword;
    Labidlbl1->setText(Useraccountnumber);
    Labidlbl2->setVisible(false);
    if (!UseLan && !UsePHP)
        qvlftp1->SetHost(s.Hostftpsite, s.ftpuser, s.ftppassword, s.passive);

    tracefolder = slashed(deftracefolder);
    if (const QString folder = labtracefolder(s); !folder.isEmpty()) {
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
        if (QFileInfo(folder).isDir())
            tracefolder = slashed(folder);
        else
            addtolog(labname + QStringLiteral(" trace folder error: ") + s.TraceFolder);
    }
    addtolog(labname + QStringLiteral(" trace folder: ") + tracefolder);
}

void TTracerfm::LabcbClick()
{
    GetLabinfo(Labcb->currentText(), false);
    RefreshbtnClick();
}

void TTracerfm::relistlabs(bool controlcheck)
{
    // A quiet re-read, as at the start: nothing is asked (a missing account waits for the user's own
    // choice of the laboratory) and the control-shape check waits.
    const bool wasstartup = Atformstartup;
    if (!controlcheck)
        Atformstartup = true;
    const auto restore = qScopeGuard([this, wasstartup] { Atformstartup = wasstartup; });
    // A list's choice is known by the laboratory's file and the entry's account, so that a renamed
    // laboratory stays chosen and a deleted one is never replaced by another one unasked.
    struct tchosen {
        QComboBox *combo;
        QString file;
        QString account;
        bool empty; // the list had no laboratory: it takes the first, as at the start
    };
    QList<tchosen> chosen;
    for (QComboBox *combo : {Labcb, Measurementlabcb, Weblabcb}) {
        if (!combo)
            continue;
        tchosen c{combo, QString(), QString(), combo->count() == 0};
        if (combo->currentIndex() >= 0) {
            const tlabentryname lab = readlabentryname(*labinilist, combo->currentText());
            c.account = lab.account;
            c.file = lab.file;
        }
        chosen << c;
    }
    m_relistnocontrolcheck = !controlcheck;
    setlabcb(false);
    m_relistnocontrolcheck = false;
    for (const tchosen &c : std::as_const(chosen)) {
        int found = c.empty && c.combo->count() > 0 ? 0 : -1;
        for (int i = 0; i < c.combo->count() && found < 0 && !c.file.isEmpty(); ++i) {
            const tlabentryname lab = readlabentryname(*labinilist, c.combo->itemText(i));
            if (lab.account == c.account && lab.file == c.file)
                found = i;
        }
        c.combo->setCurrentIndex(found);
    }
    // Every page reads its laboratory from that laboratory's file, never what an earlier read left.
    if (Measurementlabcb && Measurementspage.built()) {
        if (Measurementlabcb->currentIndex() >= 0)
            Measurementspage->UploadmeasurementstocbClick();
        else if (Measureuploadlbl1)
            Measureuploadlbl1->clear();
    }
    if (Labcb->currentIndex() >= 0) {
        LabcbClick();
    } else {
        Useraccountnumber.clear();
        Useraccountpassword.clear();
        Labidlbl1->clear();
    }
}

bool TTracerfm::GetLatestconfig(const QString &labid, QString *why)
{
    if (labid.isEmpty() || LocalOnlymode || Labinifolder.isEmpty()) {
        if (why)
            *why = labid.isEmpty() ? QStringLiteral("no Lab ID")
                   : LocalOnlymode ? QStringLiteral("local-only mode")
                                   : QStringLiteral("no laboratory folder");
        return false;
    }
    QStringList log;
    const bool merged =
        getlatestlabconfig(latestconfigurl(FHttpOrHttps, Makerwebhost, labid),
                           getlocalfolder() + QStringLiteral("workingupload.ini"),
                           Labinifolder + labid + QLatin1String(labinisuffix), labconfigdownload, log, why);
    // The set-up page shows the merged values, so its "Update" never writes the old ones back.
    if (merged && Labsetuppage.built())
        Labsetuppage->latestmerged(labid);
    const QString daylog = TQVLFtp::daylogfilename();
    QDir().mkpath(QFileInfo(daylog).absolutePath());
    appendlisttofile(log, daylog);
    if (Ftplogmemo)
        showftplogging();
    return merged;
}

void TTracerfm::getlatestconfigs()
{
    const int count = labstv->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        if (!GetLatestconfig(labstv->topLevelItem(i)->text(0)))
            return;
    }
    if (count > 0)
        LabcbClick();
}

QString TTracerfm::FindMinimumControlDays()
{
    int minimum = 999;
    for (int i = 0; i < Labcb->count(); ++i) {
        GetLabinfo(Labcb->itemText(i), true);
        minimum = qMin(minimum, strtointsafe(Controldays));
    }
    // The chosen laboratory's values are those of its own file again.
    if (Labcb->currentIndex() >= 0)
        GetLabinfo(Labcb->currentText(), true);
    Controldays = QString::number(minimum);
    return minimum > 0 ? Controldays : QString();
}

bool TTracerfm::readlabroute(const QString &entry, tlabsettings &route) const
{
    return ::readlabroute(*labinilist, Labinifolder, entry, route);
}

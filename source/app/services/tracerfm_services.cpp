// The main window's services on the Upload Log page: sending the logs, the bug report, remote
// support, the user guide and the launch from the laboratory product; and the check for a newer
// version.

#include "app/labsettings.h"
#include "app/services/bugreport.h"
#include "app/services/sendlogs.h"
#include "app/services/servicesettings.h"
#include "app/services/supportlinks.h"
#include "app/services/traceremailfm.h"
#include "app/services/updatecheck.h"
#include "app/services/webfm.h"
#include "app/services/weblaunch.h"
#include "app/services/webordering.h"
#include "app/tracerfm.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/folders.h"
#include "foundation/processes.h"
#include "foundation/switches.h"
#include "foundation/ui/listviews.h"
#include "labconnect/newsoftware.h"
#include "labconnect/qvlftp.h"
#include "platform/debugger.h"
#include "platform/filelookup.h"
#include "platform/process.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

void TTracerfm::buildservicebuttons(QBoxLayout *row)
{
    Sendftplogbtn = new QPushButton(QStringLiteral("Send Log"), FTPlogtab);
    Sendftplogbtn->setObjectName(QStringLiteral("Sendftplogbtn"));
    SendLogImg = new QPushButton(QStringLiteral("Email Bug Report"), FTPlogtab);
    SendLogImg->setObjectName(QStringLiteral("SendLogImg"));
    SupportImage = new QPushButton(QStringLiteral("Remote Support"), FTPlogtab);
    SupportImage->setObjectName(QStringLiteral("SupportImage"));
    DocumentImg = new QPushButton(QStringLiteral("User Guide"), FTPlogtab);
    DocumentImg->setObjectName(QStringLiteral("DocumentImg"));
    row->addWidget(Sendftplogbtn);
    row->addWidget(SendLogImg);
    row->addWidget(SupportImage);
    row->addWidget(DocumentImg);
    connect(Sendftplogbtn, &QPushButton::clicked, this, [this] { SendftplogbtnClick(); });
    connect(SendLogImg, &QPushButton::clicked, this, [this] { SendLogImgClick(); });
    connect(SupportImage, &QPushButton::clicked, this, [this] { SupportImageClick(); });
    connect(DocumentImg, &QPushButton::clicked, this, [this] { DocumentImgClick(); });

    // The Web Ordering page: "Go" and "View Web Site"; "Upload to New Order" ends in the latter.
    Webgobtn = new QPushButton(QStringLiteral("Go"), Webtab);
    Webgobtn->setObjectName(QStringLiteral("Webgobtn"));
    Webbtn = new QPushButton(QStringLiteral("View Web Site"), Webtab);
    Webbtn->setObjectName(QStringLiteral("Webbtn"));
    if (auto *web = qobject_cast<QBoxLayout *>(Webtab->layout())) {
        auto *bar = new QHBoxLayout;
        bar->addWidget(Webgobtn);
        bar->addWidget(Webbtn);
        bar->addStretch(1);
        web->insertLayout(qMin(1, web->count()), bar);
    }
    connect(Webgobtn, &QPushButton::clicked, this, [this] { WebgobtnClick(); });
    connect(Webbtn, &QPushButton::clicked, this, [this] { WebbtnClick(Webtab); });
    webordering = [this] { WebbtnClick(Filestab); };
}

namespace
{

// Shows and hides a widget with another one: "View Web Site" goes with the laboratory combo, which is
// hidden in local-only mode and while there is no laboratory.
class visibilityfollower : public QObject
{
public:
    visibilityfollower(QWidget *leader, QWidget *follower) : QObject(follower), m_follower(follower)
    {
        leader->installEventFilter(this);
        follower->setVisible(!leader->isHidden());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            m_follower->setVisible(event->type() == QEvent::ShowToParent);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_follower;
};

} // namespace

void TTracerfm::buildwebbuttons()
{
    // "View Web Site" on the Traces page, after the upload buttons, and on the Measurements page;
    // each opens the site of its own page's laboratory.
    TraceWebbtn = new QPushButton(QStringLiteral("View Web Site"), Filestab);
    TraceWebbtn->setObjectName(QStringLiteral("TraceWebbtn"));
    if (auto *bar = Filestab->findChild<QBoxLayout *>(QStringLiteral("Uploadbar")))
        bar->insertWidget(bar->indexOf(Uploadbtn2) + 1, TraceWebbtn);
    MeasurementWebbtn = new QPushButton(QStringLiteral("View Web Site"), Measurementstab);
    MeasurementWebbtn->setObjectName(QStringLiteral("MeasurementWebbtn"));
    if (auto *page = qobject_cast<QBoxLayout *>(Measurementstab->layout())) {
        auto *row = new QHBoxLayout;
        row->addWidget(MeasurementWebbtn);
        row->addStretch(1);
        page->addLayout(row);
    }
    for (QPushButton *button : {TraceWebbtn, MeasurementWebbtn})
        new visibilityfollower(Labcb, button);
    // The upload buttons keep their room while an upload hides them, so "View Web Site" beside them
    // does not move under the pointer.
    for (QPushButton *button : {Uploadbtn, Uploadbtn2}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }
    connect(TraceWebbtn, &QPushButton::clicked, this, [this] { WebbtnClick(Filestab); });
    connect(MeasurementWebbtn, &QPushButton::clicked, this, [this] { WebbtnClick(Measurementstab); });
}

void TTracerfm::SendftplogbtnClick()
{
    const QString folder = platform::folderWithSlash(Logfolder);
    QStringList session = Logmemo->toPlainText().split(QLatin1Char('\n'));
    while (!session.isEmpty() && session.last().isEmpty())
        session.removeLast();
    if (!session.isEmpty()) {
        // The serial settings on top, flow first.
        const QList<QPair<const char *, QComboBox *>> settingslines{
            {"Port", Portcb},     {"Speed", Speedcb},    {"Data bits", Datacb},
            {"Parity", Paritycb}, {"Stop bits", Stopcb}, {"Flow", Flowcb}};
        for (const auto &line : settingslines)
            session.prepend(QString::fromLatin1(line.first) + QLatin1Char(' ') +
                            (line.second ? line.second->currentText() : QString()));
    }
    // The logs go to the laboratory of the Traces page, read just now from its file: on its own FTP
    // site, into its trace folder and under its account (never the account another page used last).
    // A laboratory that takes no FTP uploads gets none.
    QStringList result;
    const QString labtext = Labcb ? Labcb->currentText() : QString();
    tlabsettings lab;
    const bool known = !labtext.isEmpty() && readlabroute(labtext, lab);
    QString ws;
    const bool webservice = lab.UseWebService || startupswitch(QStringLiteral("WS"), ws);
    // The log line's word stays as every route writes it; its reason is in the program's language.
    if (!known) {
        result << QStringLiteral("Connection error:") +
                      messtext(mess.gLabdetailsnotdiscoveredmess,
                               QStringLiteral("Lab upload details are not discovered"));
    } else if (chooseuploadroute(lab.UseLan, lab.UsePHP, webservice) != tuploadroute::ftp) {
        result << QStringLiteral("Connection error:") +
                      programmessage(QStringLiteral("%1 takes no uploads by FTP")).arg(labtext);
    } else {
        tlabsenders::tftpsite site;
        site.site = lab.Hostftpsite;
        site.user = lab.ftpuser;
        site.password = lab.ftppassword;
        site.passive = lab.passive;
        site.account = lab.Useraccountnumber;
        result = sendlogsbyftp(*qvlftp1, site, lab.Hosttracefolder, folder + uploadlogname, session,
                               folder + QStringLiteral("Quarendelserial.log"));
    }
    appenduploadlog(result);
    showftplogging();
    // A log that did not go is said where every upload's failure is said, with its reason.
    if (const QStringList failures = sendlogfailures(result); !failures.isEmpty())
        warningmessage(uploadfailedmessage(mess, failures), QString());
}

void TTracerfm::SendLogImgClick()
{
    TTracerEmailFm form(this);
    form.unmadefiles =
        preparebugreportfiles(this, Logmemo->toPlainText(), form.screenshotfile, form.commslogfile);
    form.tracerconfigfile = tracerinifile();
    form.EnterContactInformationMess = mess.gEnterContactInformationMess;
    form.exec();
}

void TTracerfm::SupportImageClick()
{
    using tstep = tremotesupport::tstep;
    const tremotesupport plan = remotesupportplan(bespoketvqsname, remotesupportprogram(), getexefolder(),
                                                  platform::runningProcessNames());
    switch (plan.step) {
    case tstep::none:
        warningmessage(programmessage(QStringLiteral("No remote-support program is configured.")), QString());
        return;
    case tstep::close:
        // A copy already running is the user's to close; the program never ends another program.
        infomessage(closesupportmessage(plan.name));
        return;
    case tstep::open:
        break;
    case tstep::openlabs:
    case tstep::download:
        showbusycursor();
        if (plan.step == tstep::download) {
            tnewsoftware software;
            software.getnewsoftware(getexefolder(), plan.name);
            // A download arrives without the permission to run.
            if (QFileInfo(plan.target).isFile())
                QFile::setPermissions(plan.target, QFile::permissions(plan.target) | QFileDevice::ExeOwner |
                                                       QFileDevice::ExeUser);
        }
        shownormalcursor();
        break;
    }
    const QString failure = QStringLiteral("The remote-support program could not be started: ");
    // An address goes to the desktop's opener, which says afterwards whether it opened it.
    if (isaddress(plan.target)) {
        openwebaddress(plan.target, failure);
        return;
    }
    const bool present = plan.step == tstep::openlabs || QFileInfo(plan.target).isFile();
    if (!present || !shellopenfile(plan.target))
        warningmessage(failure + plan.target, QString());
}

void TTracerfm::DocumentImgClick()
{
    const QString guide = userguidetarget(bespokemanualname, FHttpOrHttps, Makerwebhost);
    const QString failure = programmessage(QStringLiteral("The user guide could not be opened: "));
    // The guide is a document or an address: the desktop's opener says afterwards whether it opened it.
    if (isaddress(guide) || QFileInfo(platform::findPath(guide)).isFile())
        openwebaddress(isaddress(guide) ? guide : platform::findPath(guide), failure);
    else
        warningmessage(failure + guide, QString());
}

// ---- Launch from the laboratory product ----

void TTracerfm::buildweblaunchpanel()
{
    Quarendelpnl = new QGroupBox(QStringLiteral("Quarendel to launch Orbilex"), FTPlogtab);
    Quarendelpnl->setObjectName(QStringLiteral("Quarendelpnl"));
    auto *panel = new QHBoxLayout(Quarendelpnl);
    Weblaunchresetbtn = new QPushButton(QStringLiteral("Reset"), Quarendelpnl);
    Weblaunchresetbtn->setObjectName(QStringLiteral("Weblaunchresetbtn"));
    panel->addWidget(Weblaunchresetbtn);
    panel->addStretch(1);
    Launchlist = new QListWidget(FTPlogtab);
    Launchlist->setObjectName(QStringLiteral("Launchlist"));
    Launchlist->setMaximumHeight(Launchlist->fontMetrics().height() * 4);
    auto *row = new QHBoxLayout;
    row->addWidget(Quarendelpnl);
    row->addWidget(Launchlist, 1);
    if (auto *page = qobject_cast<QBoxLayout *>(FTPlogtab->layout()))
        page->addLayout(row);
    Quarendelpnl->setVisible(false);
    Launchlist->setVisible(false);
    connect(Weblaunchresetbtn, &QPushButton::clicked, this, [this] { WeblaunchresetbtnClick(); });
}

void TTracerfm::CheckWebLaunch()
{
    tweblaunch launch(platform::findPath(tracerinifile()), getexename());
    // ELEVATED: started to register the protocol (the command line only).
    const tweblaunch::toutcome outcome =
        launch.check(hascommandlineoption(QStringLiteral("ELEVATED")),
                     {mess.gRegistryCheckMess, mess.gRegistrySetMess, mess.gFailedmess});
    WebLaunchAsked = launch.asked();
    WebLaunchWanted = launch.wanted();
    Launchlist->setVisible(WebLaunchWanted);
    Quarendelpnl->setVisible(WebLaunchAsked);
    if (tweblaunch::closeswindow(outcome))
        ClosebtnClick();
}

void TTracerfm::WeblaunchresetbtnClick()
{
    if (!tweblaunch::reset(platform::findPath(tracerinifile())))
        addtolog(QStringLiteral("Settings not saved: ") + tracerinifile());
    ClosebtnClick();
}

bool TTracerfm::checkfornewversion(bool manual)
{
    if (!BespokeInstallername.isEmpty()) {
        platform::openWithDesktop(BespokeInstallername);
        return false;
    }
    tupdatecheck check;
    check.setlabel = [this, caption = CheckForUpdateLab->text()](const QString &text, bool enabled) {
        CheckForUpdateLab->setEnabled(enabled);
        CheckForUpdateLab->setText(text.isEmpty() ? caption : text);
    };
    check.owner = this;
    check.logfailure = [this](const QString &text) { addtolog(text); };
    check.stampfile =
        platform::folderWithSlash(WorkingFolder) + QStringLiteral("OrbilexUpdatelastchecked.txt");
    check.programpath = getexename();
    check.force = forceinstallofnewversion;
    check.addtendays = forceinstallofnewversion;
    check.indebugger = platform::isDebuggerAttached();
    NewVersionpresent = check.run(manual);
    if (!check.downloaded.isEmpty())
        NewVersiontobeinstalled = true;
    return NewVersionpresent;
}

// ---- Web ordering ----

void TTracerfm::WebbtnClick(QWidget *page)
{
    if (!page)
        page = PageControl->currentWidget();
    // The laboratory of the page the button sits on; the reference of a job sent goes with the
    // laboratory it was sent to alone, and only once.
    QString text;
    if (page == Filestab)
        text = Labcb->currentText();
    else if (page == Measurementstab && Measurementlabcb)
        text = Measurementlabcb->currentText();
    else if (page == Webtab)
        text = Weblabcb->currentText();
    QString reference;
    if (!TraceSpecified.isEmpty() && text == TraceSpecifiedLab)
        reference = TraceSpecified;
    TraceSpecified.clear();
    TraceSpecifiedLab.clear();
    const tlabentryname lab = readlabentryname(*labinilist, text);
    const QString &name = lab.name;
    const QString ini =
        text.isEmpty() || lab.file.isEmpty() ? QString() : platform::folderWithSlash(Labinifolder) + lab.file;
    // The page's own laboratory's address, never that of the laboratory read last.
    if (const QString url = laburltocall(ini); !url.isEmpty()) {
        openwebaddress(url);
        return;
    }
    if (UseExtBrowser) {
        const QString &carried = lab.account;
        if (ini.isEmpty()) {
            warningmessage(programmessage(QStringLiteral("Web site is not configured")), QString());
            return;
        }
        const QString address =
            makelabweburl(name, ini, carried, reference, Useraccountnumber, Useraccountpassword);
        if (!address.isEmpty())
            openwebaddress(address);
        return;
    }
    TWebfm web(this);
    for (int i = 0; i < Labcb->count(); ++i)
        web.Weblabcb->addItem(Labcb->itemText(i));
    web.weblabinilist.setstrings(labinilist->strings());
    web.weblabinifolder = platform::folderWithSlash(Labinifolder);
    if (!reference.isEmpty()) {
        web.UserParameterslist = referenceparameters(reference);
        web.referencelab = text;
    }
    if (!text.isEmpty()) {
        if (web.Weblabcb->findText(text) < 0)
            web.Weblabcb->addItem(text);
        web.Weblabcb->setCurrentIndex(web.Weblabcb->findText(text));
        web.autostart = true;
    }
    // A window manager may ignore the maximized state of a dialog: it opens at most of the screen.
    if (const QScreen *shown = screen())
        web.resize(shown->availableGeometry().size() * 0.9);
    web.setWindowState(web.windowState() | Qt::WindowMaximized);
    web.exec();
}

void TTracerfm::WebgobtnClick()
{
    WeblabcbClick();
    if (labwebsite.isEmpty()) {
        if (!Weblabcb->currentText().isEmpty())
            warningmessage(programmessage(QStringLiteral("Web site is not configured")), QString());
        return;
    }
    const QString address = webwindowurl(labwebsite, Useraccountnumber, Useraccountpassword, {});
    if (!Webpagebrowser) {
        Webpagebrowser = makewebbrowser(Webtab);
        if (Webpagebrowser) {
            if (auto *layout = qobject_cast<QBoxLayout *>(Webtab->layout()))
                layout->addWidget(Webpagebrowser->widget(), 1);
        }
    }
    if (Webpagebrowser)
        Webpagebrowser->navigate(address);
    else
        openwebaddress(address);
}

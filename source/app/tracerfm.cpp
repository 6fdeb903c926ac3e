// The main window: building, creation, start-up, shut-down, settings, messages and languages.

#include "app/tracerfm.h"

#include "app/pages/labsetuppage.h"

#include "app/dblrules.h"
#include "app/jobfamily.h"
#include "app/labsettings.h"
#include "app/namematch.h"
#include "app/pollcontrol.h"
#include "app/programsettings.h"
#include "app/services/servicesettings.h"
#include "app/tracelistcache.h"
#include "app/tracenaming.h"
#include "app/typedvalue.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/namevaluelist.h"
#include "foundation/qvlpost.h"
#include "foundation/samefile.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/systemqueries.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/wheelguard.h"
#include "labconnect/qvlftp.h"
#include "platform/codepage.h"
#include "platform/debugger.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/serialtransport.h"
#include "tracerlink/usbtransport.h"
#include "tracerlink/vcaobj.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// Set when the user closes the window (a click of the Close button, the window manager); cleared when
// that close is refused.
constexpr char closedbyuserproperty[] = "closedbyuser";
const QString screenname = QStringLiteral("orbilex");

template <typename T> T *named(QWidget *parent, const QString &name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    return w;
}

// Makes the folder (and its parents) when missing; true when it exists then.
bool makefolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder);
}

// Selects the last entry equal to the text (letter case ignored); leaves the selection when none is.
void selectlastmatch(QComboBox *combo, const QString &text, Qt::CaseSensitivity cs)
{
    int found = -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, cs) == 0)
            found = i;
    }
    if (found >= 0)
        combo->setCurrentIndex(found);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Building the window

TTracerfm::TTracerfm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Tracerfm"));
    setWindowTitle(QStringLiteral("Orbilex"));
    // No choice changes under a wheel turned over it unasked (one over the language closes the program).
    installwheelguard(QCoreApplication::instance());
    // The USB link's log file is kept bounded as the other link logs are.
    TQVLDualUSB::setlogwriter(appendboundedlog);
    buildform();
    FormCreate();
}

TTracerfm::~TTracerfm()
{
    FormDestroy();
}

QWidget *TTracerfm::makepage(const QString &name, const QString &caption)
{
    auto *page = named<QWidget>(PageControl, name);
    new QVBoxLayout(page);
    PageControl->addpage(page, caption);
    return page;
}

void TTracerfm::buildtoparea(QVBoxLayout *layout)
{
    auto *top = new QHBoxLayout;
    Statuslbl = named<QLabel>(this, QStringLiteral("Statuslbl"));
    Versionlbl = named<QLabel>(this, QStringLiteral("Versionlbl"));
    NewVersionLbl = named<QLabel>(this, QStringLiteral("NewVersionLbl"));
    // The state of the link and the program's version are data, never a language file's.
    holdsdata(Statuslbl);
    holdsdata(Versionlbl);
    NewVersionLbl->setText(QStringLiteral("New update found!"));
    NewVersionLbl->setVisible(false);
    CheckForUpdateLab = named<QLabel>(this, QStringLiteral("CheckForUpdateLab"));
    CheckForUpdateLab->setText(QStringLiteral("Check for new version"));
    Langgrp = named<QGroupBox>(this, QStringLiteral("Langgrp"));
    Langgrp->setTitle(QStringLiteral("Language"));
    // The top strip stays low: a framed box with margins would take the Traces page's last rows.
    Langgrp->setFlat(true);
    auto *langlayout = new QHBoxLayout(Langgrp);
    langlayout->setContentsMargins(4, 0, 4, 0);
    Langcb = named<QComboBox>(Langgrp, QStringLiteral("Langcb"));
    langlayout->addWidget(Langcb);
    Closebtn = named<QPushButton>(this, QStringLiteral("Closebtn"));
    Closebtn->setText(QStringLiteral("Close"));
    // The status line takes the room the strip leaves and wraps there: a long message (a port with its
    // device's path, a translation) is shown whole and never widens the window past the screen.
    Statuslbl->setWordWrap(true);
    Statuslbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(Statuslbl, 1);
    top->addWidget(NewVersionLbl);
    top->addWidget(CheckForUpdateLab);
    top->addWidget(Versionlbl);
    top->addWidget(Langgrp);
    top->addWidget(Closebtn);
    layout->addLayout(top);

    Langcb->installEventFilter(this);
    CheckForUpdateLab->installEventFilter(this);
    NewVersionLbl->installEventFilter(this);
    connect(Langcb, &QComboBox::activated, this, [this] { LangcbExit(); });
    connect(Closebtn, &QPushButton::clicked, this, [this] {
        setProperty(closedbyuserproperty, true);
        ClosebtnClick();
    });
}

void TTracerfm::buildoptions()
{
    Passwordpnl = named<QWidget>(Serialtab, QStringLiteral("Passwordpnl"));
    auto *pwlayout = new QHBoxLayout(Passwordpnl);
    auto *pwlabel = new QLabel(QStringLiteral("Password"), Passwordpnl);
    Serialpassed = named<QLineEdit>(Passwordpnl, QStringLiteral("Serialpassed"));
    Serialpassed->setEchoMode(QLineEdit::Password);
    pwlabel->setBuddy(Serialpassed);
    pwlayout->addWidget(pwlabel);
    pwlayout->addWidget(Serialpassed);
    pwlayout->addStretch(1);
    connect(Serialpassed, &QLineEdit::textChanged, this, [this] { SerialpassedChange(); });

    Optionsgrp = named<QGroupBox>(Serialtab, QStringLiteral("Optionsgrp"));
    Optionsgrp->setTitle(QStringLiteral("Options"));
    auto *form = new QFormLayout(Optionsgrp);
    DrillEditcb = named<QCheckBox>(Optionsgrp, QStringLiteral("DrillEditcb"));
    DrillEditcb->setText(QStringLiteral("Drill edit"));
    NoSSLcb = named<QCheckBox>(Optionsgrp, QStringLiteral("NoSSLcb"));
    NoSSLcb->setText(QStringLiteral("Stop SSL being applied"));
    ShapeOnTracecb = named<QCheckBox>(Optionsgrp, QStringLiteral("ShapeOnTracecb"));
    ShapeOnTracecb->setText(QStringLiteral("Show Shape on completion"));
    DigiModecb = named<QCheckBox>(Optionsgrp, QStringLiteral("DigiModecb"));
    DigiModecb->setText(QStringLiteral("Digitizer Mode"));
    MinJobNoLened = named<QLineEdit>(Optionsgrp, QStringLiteral("MinJobNoLened"));
    Hiddendatepicker = named<QDateEdit>(Optionsgrp, QStringLiteral("Hiddendatepicker"));
    Hiddendatepicker->setVisible(false);
    Settingsbtn = named<QPushButton>(Optionsgrp, QStringLiteral("Settingsbtn"));
    Settingsbtn->setText(QStringLiteral("Settings"));
    form->addRow(DrillEditcb);
    form->addRow(NoSSLcb);
    form->addRow(ShapeOnTracecb);
    form->addRow(DigiModecb);
    form->addRow(QStringLiteral("Minimum job number length"), MinJobNoLened);
    form->addRow(Settingsbtn);

    for (QCheckBox *box : {DrillEditcb, DigiModecb, ShapeOnTracecb})
        connect(box, &QCheckBox::clicked, this, [this] { Updatesettings(false); });
    connect(NoSSLcb, &QCheckBox::clicked, this, [this] { NoSSLChkClick(); });
    connect(Settingsbtn, &QPushButton::clicked, this, [this] { SettingsbtnClick(); });
}

// The pages that later work fills: their main controls, without actions yet.
void TTracerfm::buildlaterpages()
{
    {
        auto *form = new QFormLayout;
        Measurementlabcb = named<QComboBox>(Measurementstab, QStringLiteral("Measurementlabcb"));
        Measureuploadlbl1 = named<QLabel>(Measurementstab, QStringLiteral("Measureuploadlbl1"));
        Measureuploadlbl2 = named<QLabel>(Measurementstab, QStringLiteral("Measureuploadlbl2"));
        Measureuploadlbl3 = named<QLabel>(Measurementstab, QStringLiteral("Measureuploadlbl3"));
        MeasurementWebsitelbl = named<QLabel>(Measurementstab, QStringLiteral("MeasurementWebsitelbl"));
        for (QLabel *l : {Measureuploadlbl1, Measureuploadlbl2, Measureuploadlbl3, MeasurementWebsitelbl})
            holdsdata(l);
        auto *uploadto = named<QLabel>(Measurementstab, QStringLiteral("Uploadtolbl"));
        uploadto->setText(QStringLiteral("Upload to"));
        form->addRow(uploadto, Measurementlabcb);
        form->addRow(Measureuploadlbl1);
        form->addRow(Measureuploadlbl2);
        form->addRow(Measureuploadlbl3);
        form->addRow(MeasurementWebsitelbl);
        auto *layout = qobject_cast<QVBoxLayout *>(Measurementstab->layout());
        layout->addLayout(form);
    }
    {
        auto *form = new QFormLayout;
        AccountNumberlbl = named<QLabel>(ftpsetuptab, QStringLiteral("AccountNumberlbl"));
        AccountPasswordlbl = named<QLabel>(ftpsetuptab, QStringLiteral("AccountPasswordlbl"));
        LabWebsitelbl = named<QLabel>(ftpsetuptab, QStringLiteral("LabWebsitelbl"));
        LastCheckedUserlbl = named<QLabel>(ftpsetuptab, QStringLiteral("LastCheckedUserlbl"));
        for (QLabel *l : {AccountNumberlbl, AccountPasswordlbl, LabWebsitelbl, LastCheckedUserlbl})
            holdsdata(l);
        // The captions carry names of their own so that a language file reaches them.
        const struct {
            const char *name;
            const char *caption;
            QLabel *value;
        } rows[] = {{"AccountNumbercaplbl", "Account number", AccountNumberlbl},
                    {"AccountPasswordcaplbl", "Account password", AccountPasswordlbl},
                    {"LabWebsitecaplbl", "Web site", LabWebsitelbl},
                    {"LastCheckedcaplbl", "Last checked", LastCheckedUserlbl}};
        for (const auto &row : rows) {
            auto *caption = named<QLabel>(ftpsetuptab, QString::fromLatin1(row.name));
            caption->setText(QString::fromLatin1(row.caption));
            form->addRow(caption, row.value);
        }
        auto *layout = qobject_cast<QVBoxLayout *>(ftpsetuptab->layout());
        layout->addLayout(form);
    }
    qobject_cast<QVBoxLayout *>(Webtab->layout())->addStretch(1);
    buildweblaunchpanel();
    {
        auto *form = new QFormLayout;
        ControlToleranceEd = named<QLineEdit>(Controltab, QStringLiteral("ControlToleranceEd"));
        ControlTracecb = named<QCheckBox>(Controltab, QStringLiteral("ControlTracecb"));
        ControlTracecb->setText(QStringLiteral("Control Trace"));
        Controlshapelbl1 = named<QLabel>(Controltab, QStringLiteral("Controlshapelbl1"));
        Controlshapelbl2 = named<QLabel>(Controltab, QStringLiteral("Controlshapelbl2"));
        holdsdata(Controlshapelbl1);
        holdsdata(Controlshapelbl2);
        form->addRow(QStringLiteral("Tolerance"), ControlToleranceEd);
        form->addRow(ControlTracecb);
        form->addRow(Controlshapelbl1);
        form->addRow(Controlshapelbl2);
        auto *layout = qobject_cast<QVBoxLayout *>(Controltab->layout());
        layout->addLayout(form);
        layout->addStretch(1);
    }
    buildpages();
}

void TTracerfm::buildform()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    setCentralWidget(central);
    buildtoparea(layout);

    PageControl = named<TPageControl>(central, QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    Serialtab = makepage(QStringLiteral("Serialtab"), QStringLiteral("Communication"));
    Filestab = makepage(QStringLiteral("Filestab"), QStringLiteral("Traces"));
    Measurementstab = makepage(QStringLiteral("Measurementstab"), QStringLiteral("Measurements"));
    FTPlogtab = makepage(QStringLiteral("FTPlogtab"), QStringLiteral("Upload Log"));
    ftpsetuptab = makepage(QStringLiteral("ftpsetuptab"), QStringLiteral("Lab set up"));
    Webtab = makepage(QStringLiteral("Webtab"), QStringLiteral("Web Ordering"));
    Importtab = makepage(QStringLiteral("Importtab"), QStringLiteral("Import"));
    ExportTab = makepage(QStringLiteral("ExportTab"), QStringLiteral("Export"));
    Controltab = makepage(QStringLiteral("Controltab"), QStringLiteral("Control"));
    // The pages only some users see start hidden, as the first show leaves them. Hidden here, before
    // the tab bar is on screen, they cost none of the tab bar layouts that hiding a page on screen does.
    for (QWidget *page : {Serialtab, FTPlogtab, ftpsetuptab, Webtab})
        settabvisible(page, false);

    buildoptions();
    Serialtab->layout()->addWidget(Passwordpnl);
    buildSerialtab();
    Serialtab->layout()->addWidget(Optionsgrp);

    buildFilestab();
    auto *bar = new QHBoxLayout;
    bar->setObjectName(QStringLiteral("Uploadbar"));
    buildlabcontrols(bar);
    builduploadcontrols(bar);
    bar->addStretch(1);
    qobject_cast<QVBoxLayout *>(Filestab->layout())->addLayout(bar);

    buildFTPlogtab();
    buildlaterpages();
    buildwebbuttons();

    Starttimer = new QTimer(this);
    Starttimer->setObjectName(QStringLiteral("Starttimer"));
    Starttimer->setSingleShot(true);
    Starttimer->setInterval(200);
    connect(Starttimer, &QTimer::timeout, this, [this] { StarttimerTimer(); });
    MainTimer = new QTimer(this);
    MainTimer->setObjectName(QStringLiteral("MainTimer"));
    MainTimer->setInterval(100);
    connect(MainTimer, &QTimer::timeout, this, [this] { MainTimerTimer(); });
    RefreshTimer = new QTimer(this);
    RefreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
    RefreshTimer->setSingleShot(true);
    RefreshTimer->setInterval(250);
    connect(RefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTimer(); });
    NetConnectTimer = new QTimer(this);
    NetConnectTimer->setObjectName(QStringLiteral("NetConnectTimer"));
    NetConnectTimer->setInterval(2000);
    connect(NetConnectTimer, &QTimer::timeout, this, [this] { NetConnectTimerTimer(); });
    NetDiscoveryTimer = new QTimer(this);
    NetDiscoveryTimer->setObjectName(QStringLiteral("NetDiscoveryTimer"));
    NetDiscoveryTimer->setInterval(1000);
    connect(NetDiscoveryTimer, &QTimer::timeout, this, [this] { NetDiscoveryTimerTimer(); });

    resize(1000, 720);
}

void TTracerfm::settabvisible(QWidget *page, bool visible)
{
    const int index = PageControl->indexOf(page);
    if (index < 0)
        return;
    // Every page scrolls inside its tab, so no page sizes the window, whether its tab is shown or not.
    PageControl->setTabVisible(index, visible);
}

// ---------------------------------------------------------------------------------------------------
// Events

void TTracerfm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        keeponscreen();
        FormShow();
        arrangefirstwindow();
    }
}

void TTracerfm::keeponscreen()
{
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    // The window's frame, where the window system has told it already, stays on the screen too.
    const QRect work = shown->availableGeometry();
    const QRect frame = frameGeometry();
    const QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                           frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    const QSize room = work.size().shrunkBy(margins);
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    QRect place = frameGeometry();
    place.moveRight(qMin(place.right(), work.right()));
    place.moveBottom(qMin(place.bottom(), work.bottom()));
    place.moveLeft(qMax(place.left(), work.left()));
    place.moveTop(qMax(place.top(), work.top()));
    if (place.topLeft() != frameGeometry().topLeft())
        move(place.topLeft());
}

void TTracerfm::closeEvent(QCloseEvent *event)
{
    // The window manager's close is the user's, as is a click of the Close button; every close the
    // program makes itself (a run's end, ClosebtnClick() called by the program) is not.
    if (event->spontaneous())
        setProperty(closedbyuserproperty, true);
    if (!m_closed) {
        // The user's close with a typed setting that cannot be saved keeps the window, the tracer link
        // and every change on screen; the program's own close goes on, saying what it could not save.
        if (property(closedbyuserproperty).toBool() && !typedsettingssaveable(true)) {
            // Refused, the close is the user's no more: a later close the program makes itself goes
            // on, and lets a running upload go on to its end.
            setProperty(closedbyuserproperty, false);
            event->ignore();
            return;
        }
        m_closed = true;
        FormClose();
    }
    event->accept();
}

void TTracerfm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TTracerfm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Langcb && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        LangcbExit();
    if ((watched == CheckForUpdateLab || watched == NewVersionLbl) &&
        event->type() == QEvent::MouseButtonRelease)
        checkfornewversion(true);
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// Creation

void TTracerfm::FormCreate()
{
    hoyadrivercalled = false;
    settings = std::make_unique<programsettings>();

    // The ini beside the program, else in its config_files, else in the local data folder.
    const QString exefolder = getexefolder();
    if (platform::fileExistsNoCase(exefolder + tracerininame))
        tracerinipath = exefolder;
    else if (platform::fileExistsNoCase(exefolder + QStringLiteral("config_files/") + tracerininame))
        tracerinipath = exefolder + QStringLiteral("config_files/");
    else
        tracerinipath = getlocalfolder();

    Monitorlbl->clear();
    AccountNumberlbl->clear();
    AccountPasswordlbl->clear();
    Statuslbl->clear();
    Measureuploadlbl1->clear();
    Measureuploadlbl2->clear();
    Measureuploadlbl3->clear();
    Hiddendatepicker->setDate(QDate::currentDate());

    localdecimalseparator = programdecimalmark;
    programdecimalmark = QLatin1Char('.');

    showsecret(false);
    Versionlbl->setText(programversion());
    Atformstartup = true;

    Formatcb->clear();
    Formatcb->addItems(
        tracerformats(platform::isDebuggerAttached() || hasstartupoption(QStringLiteral("HOYAUSB"))));
    Formatcb->setCurrentIndex(-1);
    Paritycb->clear();
    Paritycb->addItems(parityentries());
    Flowcb->clear();
    Flowcb->addItems(flowentries());

    labinilist = std::make_unique<tstringlist>();
    Visurealobj = nullptr;
    Omafileobj = std::make_unique<tomafileobj>();
    Omafileobj->init();
    OmaImportobj = std::make_unique<tomafileobj>();
    OmaImportobj->init();
    Measurementfileobj = std::make_unique<tomafileobj>();
    Measurementfileobj->init();
    Logmemo->clear();
    Logmemo->appendPlainText(QString());

    LabWebsitelbl->clear();
    LastCheckedUserlbl->clear();
    MeasurementWebsitelbl->clear();
    Circumferencelbl->setVisible(false);
    FrameCurvelbl->clear();
    FrameCurvelbl->setVisible(false);

    qvlftp1 = std::make_unique<TQVLFtp>();
    Measureftp = std::make_unique<TQVLFtp>();
    Passwordrequired = true;
    Passwordpnl->setVisible(true);
    loadingdata = false;
    Importfilelist = std::make_unique<tstringlist>();
    Controlshapelbl1->clear();
    Controlshapelbl2->clear();
    Lasttracepixels = 200;
    ConfigsChecked = false;
    Uploadstatuslbl->clear();

    // Languages: "<code>_...orbilex.lang" in lang_files beside the program.
    Langfolder = exefolder;
    Langcb->clear();
    const QString langdir = platform::findPath(Langfolder + QStringLiteral("lang_files"));
    const QStringList langfiles =
        QDir(langdir).entryList({QStringLiteral("*") + screenname + QStringLiteral(".lang")}, QDir::Files,
                                QDir::Name | QDir::IgnoreCase);
    for (const QString &name : langfiles) {
        const qsizetype bar = name.indexOf(QLatin1Char('_'));
        if (bar >= 0)
            Langcb->addItem(name.left(bar));
    }
    bool hasdefault = false;
    for (int i = 0; i < Langcb->count(); ++i)
        hasdefault =
            hasdefault || Langcb->itemText(i).compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
    if (!hasdefault)
        Langcb->addItem(QStringLiteral("Default"));
    Langgrp->setVisible(Langcb->count() > 1);
    Langcb->setCurrentIndex(0);

    ApplyCorrection = false;
    LocalOnlymode = false;
    CopyMode = false;

    LocalOnlymode = hasstartupoption(QStringLiteral("TELLAVAR")) || hasstartupoption(QStringLiteral("LOCAL"));
    QString merge;
    if (getstartupoption(QStringLiteral("MERGE"), merge))
        MergeFolder = platform::folderWithSlash(merge);
    CopyMode = hasstartupoption(QStringLiteral("COPY"));
    controlshapechecked = false;

    DateModifiedNv = std::make_unique<tnamevaluelist>();
    TraceLVContentsNv = std::make_unique<tnamevaluelist>();
    Traceerrorlbl->clear();
    Traceerrorlbl->setVisible(false);
    DeviceManagerImg->setVisible(false);
}

// ---------------------------------------------------------------------------------------------------
// Showing and the working folder

void TTracerfm::FormShow()
{
    RefreshWanted = false;
    Refreshbtn->setEnabled(false);
    settabvisible(Serialtab, false);
    settabvisible(FTPlogtab, false);
    settabvisible(ftpsetuptab, false);
    settabvisible(Webtab, false);
    // The language file is not read yet.
    mess.gStartingmess = QStringLiteral("Starting");
    mess.gLoadingmess = QStringLiteral("Loading");
    showstatus(mess.gStartingmess);
    FindWorkingFolder();
    ControlShapeWanted = false;
    ValidControlShape = false;
    IpCb->clear();
    Starttimer->start();
    NetConnectTimer->stop();
    NetConnectTryCount = 0;
}

void TTracerfm::arrangefirstwindow()
{
    // The folder and ini the start routine will read.
    QString inifolder = tracerinipath;
    QString value;
    if (getstartupoption(QStringLiteral("INIFOLDER"), value) && !value.isEmpty() &&
        platform::folderExistsNoCase(value))
        inifolder = platform::folderWithSlash(platform::findPath(value));
    platform::IniFile ini(platform::findPath(inifolder + tracerininame));
    auto has = [&ini](const QString &name) { return hasstartupoption(name, &ini); };
    programsettings read;
    read.read(ini, Langcb->currentText());

    const QString localfolder = getlocalfolder();
    QString base = localfolder;
    if (getstartupoption(QStringLiteral("FOLDER"), value, &ini) && !value.isEmpty())
        base = platform::folderWithSlash(value);
    const localsetup setup = localsetup::read(localfolder);
    if (setup.exists && !setup.alt.isEmpty())
        base = platform::folderWithSlash(localfolder + setup.alt);
    const QString labfolder = base + QStringLiteral("config_files/");

    // The laboratory lists as the start routine builds them, the chosen laboratory and whether any
    // laboratory wants the daily control shape.
    const int formatindex = read.formatindex(formatlist());
    const bool nodevice = formatindex >= 0 && Formatcb->itemText(formatindex) == formatnodevice;
    const bool controlallowed =
        !has(QStringLiteral("DIGI")) && !has(QStringLiteral("NOCHECK")) && !has(QStringLiteral("NOCONTROL"));
    QList<tlabentry> labs;
    bool controlshape = false;
    for (const QString &file : labinifilenames(labfolder)) {
        labs << readlabentry(labfolder, file);
        controlshape = controlshape || (controlallowed && labwantscontrolshape(labs.last(), nodevice));
    }
    const tlablists lists = buildlablists(labs);
    const QStringList &labentries = lists.entries;
    tstringlist inilist;
    for (const QString &line : lists.inilines)
        inilist.add(line);
    if (!labentries.isEmpty()) {
        QString wanted;
        if (!getstartupoption(QStringLiteral("LAB"), wanted, &ini))
            wanted = read.lastupload;
        const int index = matchname(labentries, wanted).index;
        const tlabentryname chosen = readlabentryname(inilist, labentries.at(index >= 0 ? index : 0));
        if (!chosen.file.isEmpty()) {
            settabvisible(Measurementstab,
                          readlabsettings(labfolder + chosen.file, chosen.account).Measurements);
            Labidlbl2->setVisible(false);
        }
    } else {
        // No laboratory asks for the Measurements page.
        settabvisible(Measurementstab, false);
    }
    const bool haslabs = !labentries.isEmpty() && !LocalOnlymode;
    Uploadlbl->setVisible(haslabs);
    Labcb->setVisible(haslabs);
    if (LocalOnlymode) {
        Labidlbl1->setVisible(false);
        Labidlbl2->setVisible(false);
    }
    settabvisible(Controltab, controlshape);

    // What a listing and a job not yet chosen leave on the Traces page.
    for (QWidget *w : {static_cast<QWidget *>(DBLpnl), static_cast<QWidget *>(Uploadbtn),
                       static_cast<QWidget *>(Uploadbtn2), static_cast<QWidget *>(Deletebtn),
                       static_cast<QWidget *>(Archivebtn), static_cast<QWidget *>(CopyBtn),
                       static_cast<QWidget *>(EditDrillbtn), static_cast<QWidget *>(DrillEcb)})
        w->setVisible(false);
    // The connection page's buttons that only some formats show; its rows follow the format.
    Getbtn->setVisible(false);
    NetworkRefreshBtn->setVisible(false);
    // The button answers once the trace folder is known; it is not greyed out meanwhile.
    Refreshbtn->setEnabled(true);

    const bool cusno = has(QStringLiteral("CUSNO"));
    Cusnolbl->setVisible(cusno);
    Cusnoed->setVisible(cusno);
    Simulbtn->setVisible(has(QStringLiteral("SIMUL")));
    DigiBtn->setVisible(has(QStringLiteral("DIGI")) || read.digimode);

    const bool super = has(QStringLiteral("SUPER"));
    settabvisible(FTPlogtab, super);
    settabvisible(ftpsetuptab, super);
    if (read.configset) {
        settabvisible(Serialtab, super);
        Passwordpnl->setVisible(!super);
        PageControl->setCurrentWidget(Filestab);
        Filtered->setVisible(true);
    } else {
        settabvisible(Serialtab, true);
        Passwordpnl->setVisible(false);
        PageControl->setCurrentWidget(Serialtab);
    }
    // The layouts settle before the window is first painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

bool TTracerfm::workingfolderwritable(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString dummy = platform::folderWithSlash(folder) + QStringLiteral("Dummy.txt");
    if (QFileInfo::exists(dummy) && !QFile::remove(dummy))
        return false;
    QSaveFile file(dummy);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("Dummy\r\n");
    if (!platform::commitSaveFile(file))
        return false;
    return QFileInfo::exists(dummy);
}

void TTracerfm::FindWorkingFolder()
{
    // The user's own cache folder: a fixed name in the machine-wide temporary folder would be shared
    // by every user and could be swapped for a link.
    const QStringList candidates{getcachefolder(), getappdatafolder()};
    for (const QString &folder : candidates) {
        if (workingfolderwritable(folder)) {
            WorkingFolder = platform::folderWithSlash(folder);
            addtolog(QStringLiteral("Using ") + WorkingFolder);
            return;
        }
    }
    // The local data folder is kept even when it cannot be written.
    WorkingFolder = getlocalfolder();
    if (workingfolderwritable(WorkingFolder))
        addtolog(QStringLiteral("Using ") + WorkingFolder);
}

// ---------------------------------------------------------------------------------------------------
// Start-up

void TTracerfm::StarttimerTimer()
{
    Starttimer->stop();
    QCoreApplication::processEvents();
    Startup();
}

QString TTracerfm::tracerinifile() const
{
    return tracerinipath + tracerininame;
}

std::unique_ptr<platform::IniFile> TTracerfm::openini() const
{
    return std::make_unique<platform::IniFile>(platform::findPath(tracerinifile()));
}

bool TTracerfm::startupswitch(const QString &name, QString &value) const
{
    platform::IniFile ini(platform::findPath(tracerinifile()));
    return getstartupoption(name, value, &ini);
}

bool TTracerfm::startupswitch(const QString &name) const
{
    QString value;
    return startupswitch(name, value);
}

QString TTracerfm::choosehttporhttps() const
{
    return gethttpprefix(getexefolder(), NoSSLcb->isChecked());
}

void TTracerfm::selectlab(QComboBox *combo, const QString &wanted)
{
    if (combo->count() == 0)
        return;
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    // An entry that only looks like the one wanted is never taken when another looks like it too.
    const tnamematch match = matchname(entries, wanted);
    combo->setCurrentIndex(match.index >= 0 ? match.index : 0);
}

bool TTracerfm::refuseemptyswitch(const QString &name, const QString &value)
{
    if (!value.trimmed().isEmpty())
        return false;
    // On an ordinary start only LAB= can be such a switch (TRACE=, UPLOADREFS= and EXTERNAL= ask for a
    // single job's run): the program runs as without it.
    if (!m_singlejobasked) {
        if (name != QLatin1String("LAB"))
            return false;
        const QString text = programmessage(QStringLiteral("LAB= is refused: it names no laboratory."));
        addtolog(text);
        showmess(text);
        return true;
    }
    // In a single job's run, which ends because of it, each refusal says what the switch should have
    // named and what the run therefore does not do.
    const QList<QPair<QLatin1String, QString>> refusals{
        {QLatin1String("TRACE"), programmessage(QStringLiteral(
                                     "TRACE= is refused: it names no job.|Nothing is traced or uploaded."))},
        {QLatin1String("LAB"),
         programmessage(QStringLiteral("LAB= is refused: it names no laboratory.|Nothing is uploaded."))},
        {QLatin1String("UPLOADREFS"),
         programmessage(QStringLiteral("UPLOADREFS= is refused: it names no job.|Nothing is uploaded."))},
        {QLatin1String("EXTERNAL"), programmessage(QStringLiteral("EXTERNAL= is refused: it names no folder."
                                                                  "|Nothing is taken in or uploaded."))}};
    const auto refusal = std::find_if(refusals.cbegin(), refusals.cend(),
                                      [&name](const auto &entry) { return entry.first == name; });
    if (refusal == refusals.cend())
        return false;
    const QString text = refusal->second;
    m_singlejobrefused = true;
    addtolog(text);
    showmess(text);
    return true;
}

void TTracerfm::Startup()
{
    builddeferredpages();
    formshowrunning = true;
    showstatus(mess.gLoadingmess);

    QString value;
    if (getstartupoption(QStringLiteral("INIFOLDER"), value) && !value.isEmpty() &&
        platform::folderExistsNoCase(value))
        tracerinipath = platform::folderWithSlash(platform::findPath(value));

    auto ini = openini();
    auto option = [&ini](const QString &name, QString &val) {
        return getstartupoption(name, val, ini.get());
    };
    auto has = [&ini](const QString &name) { return hasstartupoption(name, ini.get()); };

    settings->read(*ini, Langcb->currentText());
    loadservicesettings(servicesettingsfile());
    SerialPassword = settings->password;
    simulfilename = settings->simulationfile;
    porttext = settings->defaultport;
    devicetext = settings->defaultdevice;

    // Language.
    currentlangcode = settings->language;
    setlanguagecb(currentlangcode);
    if (option(QStringLiteral("LANG"), value))
        currentlangcode = value;
    if (currentlangcode.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        currentlangcode.clear();
    if (!plainlanguagename(currentlangcode))
        currentlangcode.clear();
    LoadLanguages();
    // The combo shows the language in use (also one the switch chose); a pick is compared with it.
    setlanguagecb(currentlangcode.isEmpty() ? QStringLiteral("Default") : currentlangcode);
    langinuse = Langcb->currentText();

    Versionlbl->setText(programversion());
    ScanFolder.clear();
    Callingprogram.clear();
    // A single job's run: a switch of it given empty ends the run (refuseemptyswitch).
    m_singlejobasked =
        has(QStringLiteral("TRACE")) || has(QStringLiteral("UPLOADREFS")) || has(QStringLiteral("EXTERNAL"));
    // An empty CALL= names no program to tell: none is told, and the run goes on as without it.
    if (option(QStringLiteral("CALL"), value)) {
        Callingprogram = value.trimmed().isEmpty() ? QString() : value;
        if (Callingprogram.isEmpty())
            addtolog(QStringLiteral("CALL= names no program: no program is told."));
    }
    const bool hasexternal = option(QStringLiteral("EXTERNAL"), value);
    if (hasexternal && !refuseemptyswitch(QStringLiteral("EXTERNAL"), value))
        ScanFolder = value;
    // A port text that names no port nor device opens nothing: the link is not started, and that is said.
    QString refusedport = settings->refusedport;
    portlocked = option(QStringLiteral("PORT"), value);
    // The port text the link would open: PORT=, else the ini's when it is no port (a device's name).
    const QString portgiven = portlocked ? value : settings->portasdevice;
    const bool portrefused =
        portlocked && refusedporttext(value) && !settings->netdevices.contains(value.trimmed());
    if (portlocked)
        refusedport = portrefused ? value : QString();
    const bool devicelocked = portlocked && !portrefused && serialporttext(value).isEmpty();
    if (devicelocked)
        devicetext = value;
    else if (portlocked)
        porttext = serialporttext(value);

    const bool cusno = has(QStringLiteral("CUSNO"));
    Cusnolbl->setVisible(cusno);
    Cusnoed->setVisible(cusno);

    SingleTrace.clear();
    SingleTraceClosedown = false;
    QString trace;
    const bool traceasked = option(QStringLiteral("TRACE"), trace);
    const bool hastrace = traceasked && !refuseemptyswitch(QStringLiteral("TRACE"), trace);
    const bool uploadrefsasked = has(QStringLiteral("UPLOADREFS"));
    if (hastrace || uploadrefsasked) {
        SingleTrace = hastrace ? trace : QString();
        showstatus(mess.gPleasetracejobmess + QLatin1Char(' ') + SingleTrace);
        // DBL= is a DBL as typed: one that is no DBL is said, and no job gets it.
        if (option(QStringLiteral("DBL"), value)) {
            const dblentry dbl = readdblentry(value);
            if (dbl.status == dblentry::tstatus::accepted) {
                DefaultDBL = dbl.value;
            } else {
                const QString text = programmessage(QStringLiteral("DBL=%1 is refused: %2|No job gets it."))
                                         .arg(value, dblrangemessage());
                addtolog(text);
                showmess(text);
            }
        }
    }

    if (option(QStringLiteral("PIXELS"), value)) {
        const ttypedvalue typed =
            readtypedvalue(tvaluekind::count, {1, 999999}, QStringLiteral("PIXELS"), value);
        Lasttracepixels = typed.accepted ? typed.hundredths : 200;
        if (!typed.accepted)
            addtolog(typed.message);
    }
    Fenwrightupload = has(QStringLiteral("UPLOAD"));
    if (option(QStringLiteral("UPLOADREFS"), value) &&
        !refuseemptyswitch(QStringLiteral("UPLOADREFS"), value))
        Uploadrefs = value;
    if (option(QStringLiteral("LAB"), value) && !refuseemptyswitch(QStringLiteral("LAB"), value))
        Uploadlab = value;
    UseExtBrowser = !has(QStringLiteral("INTERNAL"));
    forceinstallofnewversion = has(QStringLiteral("FORCEINSTALL"));
    Simulmode = option(QStringLiteral("SIMUL"), SimulData);
    Simulbtn->setVisible(Simulmode);

    QString notoffered;
    const int formatindex = settings->formatindex(formatlist(), &notoffered);
    Formatcb->setCurrentIndex(formatindex);
    // A format that opens a serial port opens none for a text that names no port: a network device's
    // name is never taken for port 1 (nor for the port the ini named).
    const QString format = Formatcb->currentText();
    if (refusedport.isEmpty() && (format == formatoma || format == formatnidek || format == formathoya) &&
        !portgiven.trimmed().isEmpty() && serialporttext(portgiven).isEmpty())
        refusedport = portgiven;
    if (!notoffered.isEmpty())
        saylinkfailure(
            programmessage(QStringLiteral("The saved tracer format \"%1\" is not offered: the tracer link "
                                          "is not started"))
                .arg(notoffered));
    lastupload = settings->lastupload;
    lastmeasurementsupload = settings->lastmeasurementsupload;
    configured = settings->configset;

    ImportFolderEd->setText(settings->importfolder);
    ExportFolderEd->setText(settings->exportfolder);
    ImportExtEd->setText(settings->importext);
    Fenwrighttracefolder = settings->fenwrightfolder;

    DrillEditcb->setChecked(settings->drilledit);
    NoSSLcb->setChecked(settings->nossl);
    ShapeOnTracecb->setChecked(settings->shapeontrace);
    MinJobNoLened->setText(settings->minjobnolen);
    DigiModecb->setChecked(settings->digimode);

    ControlToleranceEd->setText(hundredthstodotstr(settings->controltolerance));
    ControlToleranceEd->setReadOnly(!hasstartupoption(QStringLiteral("Tolerance")));

    WebLaunchWanted = false;
    WebLaunchAsked = false;
    Launchlist->clear();
    Launchlist->setVisible(false);
    Quarendelpnl->setVisible(false);
    DefaultColor = 8086005;
    FHttpOrHttps = choosehttporhttps();

    // The serial port and the network device are both set up, whatever the format, so that a later
    // change of format shows the ones used last; the format's own device gives the page its settings.
    if (Portcb->count() == 0)
        PortcbDropDown();
    int portnumber = strtointsafe(porttext);
    if (portnumber < 1 && Portcb->count() > 0)
        portnumber = strtointsafe(Portcb->itemText(0));
    if (portnumber < 1)
        portnumber = 1;
    int found = -1;
    for (int i = 0; i < Portcb->count(); ++i) {
        if (strtointsafe(Portcb->itemText(i)) == portnumber)
            found = i;
    }
    if (found < 0) {
        Portcb->addItem(QString::number(portnumber));
        found = Portcb->count() - 1;
    }
    Portcb->setCurrentIndex(found);
    m_shownport = Portcb->currentText();
    showportdevice();
    Portcb->setEnabled(!portlocked || devicelocked);
    for (const QString &device : settings->netdevices) {
        if (IpCb->findText(device) < 0)
            IpCb->addItem(device);
    }
    if (!devicetext.isEmpty() && IpCb->findText(devicetext) < 0)
        IpCb->addItem(devicetext);
    selectlastmatch(IpCb, devicetext, Qt::CaseSensitive);
    IpCb->setEnabled(!devicelocked);
    loaddevicesettings();

    // Folders.
    const QString localfolder = getlocalfolder();
    QString base = localfolder;
    if (option(QStringLiteral("FOLDER"), value) && !value.isEmpty())
        base = platform::folderWithSlash(value);
    const localsetup setup = localsetup::read(localfolder);
    if (setup.exists) {
        if (!setup.alt.isEmpty()) {
            const QString alt = platform::folderWithSlash(localfolder + setup.alt);
            makefolder(alt);
            if (QFileInfo(alt).isDir())
                base = alt;
        }
        if (!setup.initiallanguage.isEmpty() && !plainlanguagename(setup.initiallanguage))
            localsetup::clearinitiallanguage(localfolder);
        else if (!setup.initiallanguage.isEmpty()) {
            currentlangcode = setup.initiallanguage;
            setlanguagecb(currentlangcode);
            LoadLanguages();
            localsetup::clearinitiallanguage(localfolder);
            LangcbExit();
        }
    }
    if (m_closed) {
        // The language changed and the window closed itself: nothing more is started.
        ini.reset();
        formshowrunning = false;
        return;
    }

    bespokemanualname.clear();
    bespoketvqsname.clear();
    BespokeInstallername.clear();
    Logfolder = base + QStringLiteral("logs/");
    makefolder(Logfolder);
    tracefolder = base + QStringLiteral("Quarendeltraces");
    if (option(QStringLiteral("TRACEFOLDER"), value) && !value.isEmpty())
        tracefolder = value;
    tracefolder = platform::folderWithSlash(tracefolder);
    makefolder(tracefolder);
    deftracefolder = tracefolder;
    addtolog(QStringLiteral("Default Trace Folder: ") + tracefolder);
    Labinifolder = base + QStringLiteral("config_files/");
    makefolder(Labinifolder);
    // A job and its twins that a stopped program was moving are brought together first; then the
    // temporary files of writes that were killed part way (the working folder holds the trace list's
    // cache). A laboratory's own trace folder takes the captures, imports and renames while that
    // laboratory is chosen: its moves are finished too, whichever laboratory is chosen now, and each
    // folder once, however its path reaches it.
    // What became of each job is said, in the log and in a box once the start is complete; a job of a
    // laboratory's folder with the laboratory whose list shows it.
    QStringList jobfolders{tracefolder};
    QStringList jobfolderlabs{QString()};
    for (const QString &file : labinifilenames(Labinifolder)) {
        const tlabsettings lab = readlabsettings(Labinifolder + file);
        const QString own = labtracefolder(lab);
        if (own.isEmpty() || !QFileInfo(own).isDir())
            continue;
        if (std::none_of(jobfolders.cbegin(), jobfolders.cend(),
                         [&own](const QString &folder) { return samefile(folder, own); })) {
            jobfolders << platform::folderWithSlash(own);
            jobfolderlabs << (lab.labname.trimmed().isEmpty() ? labidfromfilename(file)
                                                              : lab.labname.trimmed());
        }
    }
    QStringList finished;
    for (qsizetype i = 0; i < jobfolders.size(); ++i) {
        QStringList said;
        if (const int moves = finishjobfamilymoves(jobfolders.at(i), &said); moves > 0) {
            addtolog(
                QStringLiteral("Job moves finished after a stop in %1: %2").arg(jobfolders.at(i)).arg(moves));
            for (QString &line : said) {
                if (!jobfolderlabs.at(i).isEmpty())
                    line += QStringLiteral(" (") +
                            programmessage(QStringLiteral("the trace folder of the laboratory \"%1\""))
                                .arg(jobfolderlabs.at(i)) +
                            QLatin1Char(')');
                addtolog(line);
            }
            finished << said;
        }
    }
    // A staged job that a move's journal still names is no stale temporary, in whichever folder.
    for (const QString &folder : QStringList{base, Labinifolder, WorkingFolder} + jobfolders) {
        if (!folder.isEmpty())
            removestalejobtemporaries(folder, staletempage);
    }

    showstatus(mess.gSetupLabmess);
    setlabcb();
    showstatus(mess.gLoadingmess);

    Labidlbl1->clear();
    Labidlbl2->clear();
    if (Labcb->count() == 0) {
        Uploadlbl->setVisible(false);
        Labcb->setVisible(false);
        Uploadbtn->setVisible(false);
        Uploadbtn2->setVisible(false);
    } else {
        selectlab(Labcb, Uploadlab.isEmpty() ? lastupload : Uploadlab);
    }

    showstatus(mess.gReadConfigmess);
    Readmeasurementsconfig();
    selectlab(Measurementlabcb, Uploadlab.isEmpty() ? lastmeasurementsupload : Uploadlab);

    DBLpnl->setVisible(false);
    Uploadbtn->setVisible(false);
    Uploadbtn2->setVisible(false);
    if (Labcb->currentIndex() >= 0)
        LabcbClick();
    if (m_closed) {
        // The laboratory read registered the launch from the laboratory product and closed the window.
        ini.reset();
        formshowrunning = false;
        return;
    }
    RefreshWanted = true;

    const bool super = has(QStringLiteral("SUPER"));
    settabvisible(Serialtab, super);
    settabvisible(FTPlogtab, super);
    settabvisible(ftpsetuptab, super);
    settabvisible(Webtab, false);
    Passwordrequired = !super;
    Passwordpnl->setVisible(!super);

    if (configured) {
        PageControl->setCurrentWidget(Filestab);
        Filtered->setVisible(true);
        Commstostart = Formatcb->currentIndex() >= 0;
    } else {
        Passwordrequired = false;
        Passwordpnl->setVisible(false);
        settabvisible(Serialtab, true);
        PageControl->setCurrentWidget(Serialtab);
        showmess(mess.gShowWarningmess);
    }

    Atformstartup = false;
    Referenceset = false;

    showstatus(mess.gStartingCommsmess);
    if (!refusedport.isEmpty()) {
        Commstostart = false;
        saylinkfailure(programmessage(QStringLiteral("The port \"%1\" is no port: no port was opened"))
                           .arg(refusedport));
    }
    if (Commstostart) {
        Commstostart = false;
        if (!Simulbtn->isHidden())
            SimulbtnClick();
        else
            StartbtnClick();
    }

    showstatus(mess.gCompletingStartmess);
    const bool digi = has(QStringLiteral("DIGI"));
    DigiBtn->setVisible(digi || DigiModecb->isChecked());
    if (configured)
        PageControl->setCurrentWidget(Filestab);
    if (option(QStringLiteral("DAYSOLD"), value)) {
        fDaysOldStr = value;
        // A DAYSOLD= that is no whole number of days from 1 up limits and archives nothing: it is said
        // on screen. The run ends with a failure when it was asked to archive (ARCHIVEOLD); else only
        // the list is longer, and the run's exit status stays that of its own work (a single job done).
        const ttypedvalue typed = readdaysold(value);
        if (!typed.accepted) {
            m_switchrefused = has(QStringLiteral("ARCHIVEOLD"));
            const QString text =
                programmessage(QStringLiteral("DAYSOLD=%1 is refused: %2|Every job is listed, and none is "
                                              "archived for its age."))
                    .arg(value, typed.message);
            addtolog(text);
            showmess(text);
        }
    }
    if (has(QStringLiteral("ARCHIVEOLD"))) {
        fArchiveOld = true;
        archiveoldtraces();
    }

    ini.reset();
    formshowrunning = false;
    settingsloaded = true;

    formshowrunning = true;
    FormatcbClick();
    formshowrunning = false;

    QCoreApplication::processEvents();
    if (configured)
        PageControl->setCurrentWidget(Filestab);
    if (digi)
        DigiBtnClick();

    showstatus(mess.gCheckforNewversionmess);
    NewVersionLbl->setVisible(BespokeInstallername.isEmpty() && checkfornewversion(false));

    // A link that could not start stays said where the user looks.
    showstatus(m_linkfailure);
    // The jobs of an outside folder are taken in once the start is complete, so that no step of the
    // single job runs while the window is still being set up. The steps that wait for no trace (the
    // requested uploads, the end of a run refused at the start) run on the main tick also when no
    // tracer link was started (a port that names no port, no format): the requested jobs go and the
    // run ends whatever became of the link.
    if (!ScanFolder.isEmpty() || ((!Uploadrefs.isEmpty() || m_singlejobrefused) && !MainTimer->isActive()))
        MainTimer->start();
    if (!MainTimer->isActive())
        RefreshTimer->start();
    if (!finished.isEmpty())
        queuewarning(finished.join(QLatin1Char('\n')));
}

void TTracerfm::FormActivate()
{
    if (controlshapechecked)
        return;
    controlshapechecked = true;
    if (ControlShapeWanted) {
        QStringList lines;
        ValidControlShape = checkcontrolshape(lines);
        if (!ValidControlShape)
            showmess(mess.gDailyCheckmess + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    } else {
        ValidControlShape = true;
    }
}

// ---------------------------------------------------------------------------------------------------
// Shut-down

// The program's own close too: a click of the Close button marks the close as the user's first.
void TTracerfm::ClosebtnClick()
{
    close();
}

void TTracerfm::FormClose()
{
    // A question to a server that stalls keeps no closed window waiting. So does an upload the user
    // closes on (the jobs it did not send are said as not sent); one that the program's own close-down
    // meets (a requested upload's end) goes on to its end.
    endquestiontransfers();
    if (property(closedbyuserproperty).toBool())
        enduploadtransfers();
    if (Stopbtn->isEnabled())
        StopbtnClick();
    NetDiscoveryTimer->stop();
    Updatesettings(false);
}

void TTracerfm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    const QList<QTimer *> timers{Starttimer, MainTimer, RefreshTimer, NetConnectTimer, NetDiscoveryTimer};
    for (QTimer *timer : timers) {
        if (timer)
            timer->stop();
    }
    DateModifiedNv.reset();
    TraceLVContentsNv.reset();
    labinilist.reset();
    Omafileobj.reset();
    OmaImportobj.reset();
    Measurementfileobj.reset();
    // Each FTP client saves its day's log as it goes.
    qvlftp1.reset();
    Measureftp.reset();
    pNetDevices.reset();
    // What the link dropped and still holds back goes to the link log with it.
    if (v) {
        v->saylost();
        savelostlog();
    }
    v.reset();
}

// ---------------------------------------------------------------------------------------------------
// Output routines

void TTracerfm::showstatus(const QString &text)
{
    // A road that ends its progress message leaves the line to what the tracer link could not do,
    // which stays said until the port opens.
    Statuslbl->setText(text.isEmpty() ? m_linkfailure : text);
    Statuslbl->repaint();
    QCoreApplication::processEvents();
}

void TTracerfm::addtolog(const QString &text)
{
    Logmemo->appendPlainText(text);
}

void TTracerfm::addlinestolog(const QStringList &lines)
{
    Logmemo->setUpdatesEnabled(false);
    for (const QString &line : lines)
        Logmemo->appendPlainText(line);
    Logmemo->setUpdatesEnabled(true);
}

void TTracerfm::showmess(const QString &text)
{
    showmessagebox(text, false, QString());
}

// A language name is a name in the language folder, never a path: one that holds a folder is said
// (the default language is used in its place).
bool TTracerfm::plainlanguagename(const QString &code)
{
    if (plainlanguagecode(code))
        return true;
    const QString text =
        programmessage(QStringLiteral("The language \"%1\" is refused: a language name holds no folder.|"
                                      "The default language is used."))
            .arg(code);
    addtolog(text);
    showmess(text);
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Settings

namespace
{

// The settings typed as numbers, read as they are saved: the minimum job number length (0 to 20 digits,
// or nothing) and a network tracer's port (1 to 65535, or nothing).
struct ttypedsettings {
    ttypedvalue minjob;
    ttypedvalue netport;
    QLineEdit *refused = nullptr; // the first field whose value is refused
    QString message;              // why
};

ttypedsettings readtypedsettings(QLineEdit *minjobedit, QLineEdit *portedit)
{
    ttypedsettings typed;
    typed.minjob = readtypedvalue(tvaluekind::count, {0, 20}, QStringLiteral("Minimum job number length"),
                                  minjobedit->text(), true);
    typed.netport = readtypedvalue(tvaluekind::count, {1, 65535}, QStringLiteral("Port"), portedit->text(), true);
    const std::pair<const ttypedvalue *, QLineEdit *> fields[] = {{&typed.minjob, minjobedit},
                                                                  {&typed.netport, portedit}};
    for (const auto &[value, edit] : fields) {
        if (!value->accepted) {
            typed.refused = edit;
            typed.message = value->message;
            break;
        }
    }
    return typed;
}

} // namespace

bool TTracerfm::typedsettingssaveable(bool closing)
{
    // Before the settings were loaded nothing is saved, and nothing is refused.
    if (formshowrunning || !settingsloaded)
        return true;
    const ttypedsettings typed = readtypedsettings(MinJobNoLened, PortEd);
    if (!typed.refused)
        return true;
    if (closing) {
        // The field is shown, its value selected for mending.
        for (QWidget *page = typed.refused->parentWidget(); page; page = page->parentWidget()) {
            if (PageControl->indexOf(page) >= 0) {
                PageControl->setCurrentWidget(page);
                break;
            }
        }
        // The page scrolls inside its tab: it is scrolled to the field, which may lie below what shows.
        for (QWidget *parent = typed.refused->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
                if (QWidget *page = scroll->widget(); page && page->layout())
                    page->layout()->activate();
                scroll->ensureWidgetVisible(typed.refused);
                break;
            }
        }
        typed.refused->setFocus(Qt::OtherFocusReason);
        typed.refused->selectAll();
    }
    if (!settingsrefusalshown) {
        settingsrefusalshown = true;
        showmess(closing ? programmessage(QStringLiteral("%1|Nothing was saved and the program stays open: "
                                                         "correct the value, or empty its field, and close "
                                                         "again."))
                               .arg(typed.message)
                         : typed.message);
        settingsrefusalshown = false;
    }
    return false;
}

void TTracerfm::Updatesettings(bool configset)
{
    // Nothing is written while the settings are being loaded, nor before they were.
    if (formshowrunning || !settingsloaded)
        return;
    // The typed numbers are read first: one refused is named, and nothing is saved.
    if (!typedsettingssaveable(false))
        return;
    const ttypedsettings typed = readtypedsettings(MinJobNoLened, PortEd);
    const ttypedvalue &minjob = typed.minjob;
    const ttypedvalue &netport = typed.netport;

    settingsupdate update;
    update.formatindex = Formatcb->currentIndex();
    update.formatname = Formatcb->currentText();
    if (update.formatindex == 2 && !IpCb->currentText().isEmpty()) {
        if (IpCb->findText(IpCb->currentText()) < 0)
            IpCb->addItem(IpCb->currentText());
        for (int i = 0; i < IpCb->count(); ++i)
            update.netdevices << IpCb->itemText(i);
    }
    sectionstr = devicesection(update.formatindex, Portcb->currentText(), IpCb->currentText());
    // "No device" holds no port: it keeps no settings in any device's section.
    update.section = Formatcb->currentText() == formatnodevice ? QString() : sectionstr;

    speedstr = Speedcb->currentText().trimmed();
    datastr = Datacb->currentText();
    paritystr = QString::number(qMax(0, paritytexttocode(Paritycb->currentText())));
    stopstr = Stopcb->currentText();
    flowstr = QString::number(qMax(0, flowtexttocode(Flowcb->currentText())));
    formatstr = Formatcb->currentText();

    update.device.baud = speedstr;
    update.device.data = datastr;
    update.device.parity = strtointsafe(paritystr);
    update.device.stop = stopstr;
    update.device.flow = strtointsafe(flowstr);
    update.device.format = formatstr;
    update.device.binary = Binarycb->isChecked();
    update.device.crc = CRCcb->isChecked();
    update.device.hostname = HostEd->text();
    update.device.port = netport.text;
    // The USB tracer's name is the USB formats' own; any other keeps the one saved.
    if (update.formatindex == 3 || Formatcb->currentText() == formathoyausb)
        update.device.usb = USBDeviceCB->currentText();
    else if (!sectionstr.isEmpty())
        update.device.usb = openini()->readString(sectionstr, QStringLiteral("USB"), QString());
    update.device.saveasascii = SaveAsAsciicb->isChecked();

    update.fulllogging = Fullloggingcb->isChecked();
    update.configset = configset;
    // A language the LANG switch chose is this run's only: the saved one stays until another is picked.
    update.language = Langcb->currentText().compare(langinuse, Qt::CaseInsensitive) == 0
                          ? settings->language
                          : Langcb->currentText();
    update.drilledit = DrillEditcb->isChecked();
    update.nossl = NoSSLcb->isChecked();
    FHttpOrHttps = choosehttporhttps();
    update.shapeontrace = ShapeOnTracecb->isChecked();
    update.minjobnolen = minjob.text;
    update.digimode = DigiModecb->isChecked();

    if (!programsettings::write(tracerinifile(), update)) {
        // The controls show what the file holds (a value not saved is not shown as a setting), and
        // then it is said where the user looks.
        showsavedsettings();
        const QString text = programmessage(QStringLiteral("Settings not saved: %1")).arg(tracerinifile());
        addtolog(text);
        showstatus(text);
    }
}

QString TTracerfm::settingnotsavedtext(const QString &file, const QString &value)
{
    const QString why =
        platform::isAnsiRepresentable(value)
            ? programmessage(QStringLiteral("the settings file %1 could not be written")).arg(file)
            : programmessage(QStringLiteral("the settings file %1 cannot hold \"%2\"")).arg(file, value);
    return programmessage(QStringLiteral("Settings not saved: %1")).arg(why);
}

bool TTracerfm::saveprogramsetting(const QString &section, const QString &key, const QString &value,
                                   const std::function<void()> &showheld)
{
    const auto ini = openini();
    if (ini->writeString(section, key, value))
        return true;
    // The control shows what the file holds, and then it is said where the user looks.
    if (showheld)
        showheld();
    const QString text = settingnotsavedtext(ini->fileName(), value);
    addtolog(text);
    showstatus(text);
    return false;
}

programsettings TTracerfm::heldsettings()
{
    programsettings held;
    held.read(*openini(), Langcb->currentText());
    return held;
}

void TTracerfm::showsavedsettings()
{
    const auto ini = openini();
    const programsettings saved = heldsettings();
    const std::pair<QCheckBox *, bool> boxes[] = {
        {DrillEditcb, saved.drilledit},
        {NoSSLcb, saved.nossl},
        {ShapeOnTracecb, saved.shapeontrace},
        {DigiModecb, saved.digimode},
        {Fullloggingcb, programsettings::readfulllogging(*ini, false)}};
    for (const auto &[box, checked] : boxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(checked);
    }
    Monitorcb->setVisible(Fullloggingcb->isChecked());
    MinJobNoLened->setText(saved.minjobnolen);
    FHttpOrHttps = choosehttporhttps();
    // The format saved, then its device's settings as choosing that format loads them; the address
    // edits are emptied first, so a typed address not saved gives way to the saved one.
    const int format = saved.formatindex(formatlist());
    const bool otherformat = format >= 0 && format != Formatcb->currentIndex();
    if (otherformat) {
        const QSignalBlocker quiet(Formatcb);
        Formatcb->setCurrentIndex(format);
    }
    if (Formatcb->currentIndex() == 2) {
        HostEd->clear();
        PortEd->clear();
    }
    loaddevicesettings();
    if (otherformat)
        arrangeformat();
}

void TTracerfm::NoSSLChkClick()
{
    Updatesettings(false);
}

void TTracerfm::setloggingcb()
{
    const auto ini = openini();
    Fullloggingcb->setChecked(programsettings::readfulllogging(*ini, Fullloggingcb->isChecked()));
}

void TTracerfm::setspeedcb()
{
    selectlastmatch(Speedcb, speedstr, Qt::CaseSensitive);
}

void TTracerfm::setdatacb()
{
    selectlastmatch(Datacb, datastr, Qt::CaseSensitive);
}

void TTracerfm::setstopcb()
{
    selectlastmatch(Stopcb, stopstr, Qt::CaseSensitive);
}

void TTracerfm::setformatcb()
{
    selectlastmatch(Formatcb, formatstr, Qt::CaseSensitive);
}

void TTracerfm::setparitycb()
{
    const int code = settingscode(paritystr);
    int found = -1;
    for (int i = 0; i < Paritycb->count(); ++i) {
        if (paritytexttocode(Paritycb->itemText(i)) == code)
            found = i;
    }
    if (found >= 0)
        Paritycb->setCurrentIndex(found);
}

void TTracerfm::setflowcb()
{
    const int code = settingscode(flowstr);
    int found = -1;
    for (int i = 0; i < Flowcb->count(); ++i) {
        if (flowtexttocode(Flowcb->itemText(i)) == code)
            found = i;
    }
    if (found >= 0)
        Flowcb->setCurrentIndex(found);
}

// ---------------------------------------------------------------------------------------------------
// Languages

void TTracerfm::LoadLanguages()
{
    langmessdefn translator;
    translator.init(this, Langfolder, screenname, currentlangcode,
                    hascommandlineoption(QStringLiteral("CREATE")));
    translator.doscreenparse(this);
    mess.readmessages(translator);
    translator.done();
    // A hidden widget that keeps its room does not tell its layout that new captions changed its
    // size; told now, the room kept for it is that of the translated texts.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->isHidden() && w->sizePolicy().retainSizeWhenHidden())
            w->updateGeometry();
    }
}

void TTracerfm::setlanguagecb(const QString &code)
{
    selectlastmatch(Langcb, code, Qt::CaseInsensitive);
}

void TTracerfm::LangcbExit()
{
    if (m_closed)
        return;
    platform::IniFile ini(platform::findPath(tracerinifile()));
    const QString chosen = Langcb->currentText();
    // Compared with the language this run shows, not with where the combo stood: the combo is set
    // from the settings after it was filled, and a pick of any other language must take effect.
    // Leaving the combo on the language shown saves nothing (it may be the LANG switch's).
    if (chosen.compare(langinuse, Qt::CaseInsensitive) != 0) {
        if (!ini.writeString(QStringLiteral("Config"), QStringLiteral("Language"), chosen)) {
            // Closing would promise the language at the next start, which would open in this one
            // again: the program stays, showing the language it is in, and says why.
            const QString why =
                platform::isAnsiRepresentable(chosen)
                    ? programmessage(QStringLiteral("the settings file %1 could not be written")).arg(ini.fileName())
                    : programmessage(QStringLiteral("the settings file %1 cannot hold its name")).arg(ini.fileName());
            const QString text =
                programmessage(QStringLiteral("Settings not saved: %1|The language stays %2.")).arg(why, langinuse);
            setlanguagecb(langinuse);
            addtolog(text);
            showmess(text);
            return;
        }
        settings->language = chosen;
        // The new language applies at the next start.
        closedbylanguage = true;
        close();
    }
}

// ---------------------------------------------------------------------------------------------------
// Settings lock

bool TTracerfm::checkpassword()
{
    const bool locked = Passwordrequired && !Passwordpnl->isHidden();
    if (locked)
        Serialpassed->setFocus();
    return locked;
}

void TTracerfm::SerialpassedChange()
{
    if (SerialPassword.isEmpty() || Serialpassed->text() != SerialPassword)
        return;
    Passwordpnl->setVisible(false);
    Passwordrequired = false;
    DeviceManagerImg->setVisible(true);
    if (Formatcb->currentText().compare(formatnetwork, Qt::CaseInsensitive) == 0)
        NetworkRefreshBtn->setVisible(true);
}

void TTracerfm::SettingsbtnClick()
{
    settabvisible(Serialtab, true);
    // Lab set up comes with it: its own date lock keeps its fields closed until the password is given.
    if (!LocalOnlymode)
        settabvisible(ftpsetuptab, true);
    QCoreApplication::processEvents();
    PageControl->setCurrentWidget(Serialtab);
}

void TTracerfm::showsecret(bool show)
{
    // The Lab set up page is built with its secret fields hidden.
    if (show || Labsetuppage.built())
        Labsetuppage->showsecret(show);
}

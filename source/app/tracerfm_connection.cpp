// Tracer connection and poll of the main window: the Communication page, Start, Stop, Simulation and
// Get, the main timer's poll of the session, the reconnect and discovery timers and the session log.

#include "app/tracerfm.h"

#include "app/labsettings.h"
#include "app/pages/pagewidgets.h"
#include "app/pollcontrol.h"
#include "app/programsettings.h"
#include "app/typedvalue.h"
#include "app/userconst.h"
#include "foundation/ui/langfile.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/debugger.h"
#include "platform/filelookup.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"
#include "platform/serialports.h"
#include "tracerlink/findusb.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/serialtransport.h"
#include "tracerlink/usbtransport.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace
{

const QString userconfigured = QStringLiteral("User Configured"); // gUserConfigure

template <typename T> T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Runs an action when the combo is about to open its list (mouse press or the keys that open it).
class dropdownwatch : public QObject
{
public:
    dropdownwatch(QObject *parent, std::function<void()> action)
        : QObject(parent), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_action();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// The Port list's entries: each number with its device.
class portitemdelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString device = index.data(TTracerfm::portdevicerole).toString();
        if (!device.isEmpty())
            option->text += QStringLiteral("  ") + device;
    }
};

// The window as the poll sees it.
class windowpollhost : public pollhost
{
public:
    explicit windowpollhost(TTracerfm &window) : w(window) {}
    void savetrace(bool nidek) override
    {
        if (nidek)
            w.showstatus(w.mess.gTracedatasentmess);
        w.addtolog(QStringLiteral("Trace found"));
        const bool controltrace = w.ControlTracecb && w.ControlTracecb->isChecked() && w.savecontroltrace;
        if (controltrace)
            w.savecontroltrace();
        else
            w.savetracetolocalfile();
        if (!controltrace)
            w.controlshapeaftertrace();
    }
    void updatelog() override { w.updatelog(); }
    void transmitting() override
    {
        if (w.Statuslbl->text() != w.mess.gTracedatasentmess)
            w.showstatus(w.mess.gtransmittingmess);
    }
    void linklost() override
    {
        w.saylinklost();
        if (!w.NetConnectTimer->isActive())
            w.NetConnectTimer->start(pollcontrol::reconnectinterval);
    }

private:
    TTracerfm &w;
};

// Where a user learns how to let the program open a USB tracer.
const QString usbhelp = QStringLiteral(
    "USB tracers: install the udev rule tools/udev/60-orbilex-tracers.rules (see the README, section "
    "\"USB tracers\"), then plug the tracer in again.");

// The USB link's help link, made with the page's USB controls.
QLabel *usbhelplabel(TTracerfm &w)
{
    auto *label = w.Serialtab->findChild<QLabel *>(QStringLiteral("HoyaDriverlbl"));
    if (label)
        return label;
    label = new QLabel(w.USBDeviceCB->parentWidget());
    label->setObjectName(QStringLiteral("HoyaDriverlbl"));
    label->setText(QStringLiteral("<a href=\"#\">Get Hoya Driver</a>"));
    label->setVisible(false);
    QObject::connect(label, &QLabel::linkActivated, &w, [&w] { w.showmess(usbhelp); });
    if (auto *form = qobject_cast<QFormLayout *>(w.USBDeviceCB->parentWidget()->layout()))
        form->addRow(QString(), label);
    return label;
}

// Fills the USB device combo with the tracers on the bus and the path combo with their paths.
void fillusbdevices(TTracerfm &w, const QString &wanted)
{
    const TQVLFindUSB finder;
    w.USBDeviceCB->clear();
    w.USBPathCB->clear();
    for (qsizetype i = 0; i < finder.pFoundDevices.size(); ++i) {
        const QString &line = finder.pFoundDevices.at(i);
        const QString name = TQVLFindUSB::FoundDeviceName(line);
        w.USBDeviceCB->addItem(name);
        w.USBPathCB->addItem(finder.FoundOpenid(name));
        w.addtolog(QStringLiteral("%1").arg(i, 6) + QLatin1Char(' ') + line);
        w.addtolog(QStringLiteral("---"));
    }
    // The tracer the link was set to stays chosen while it is off the bus: another one found is not it.
    if (!wanted.isEmpty() && w.USBDeviceCB->findText(wanted) < 0) {
        w.USBDeviceCB->addItem(wanted);
        w.USBPathCB->addItem(QString());
    }
    const int at = w.USBDeviceCB->findText(wanted);
    w.USBDeviceCB->setCurrentIndex(at >= 0 ? at : 0);
    w.USBPathCB->setCurrentIndex(w.USBDeviceCB->currentIndex());
}

// Opens the session's USB transport on the path combo's device, else on each tracer the finder
// lists. True when the read side opened.
bool openusbdevice(TTracerfm &w)
{
    auto *usb = new TQVLDualUSB;
    w.v->vcaUSB.reset(usb);
    auto tryopen = [&w, usb](const QString &path) {
        if (path.isEmpty()) {
            w.addtolog(QStringLiteral("Could not open USB ") + path);
            return false;
        }
        usb->Open(path);
        w.inactivecount = 0;
        w.addtolog(QStringLiteral("Open USB ") + path);
        if (w.v->Hoyamode)
            w.addtolog(QStringLiteral("Hoyamode set"));
        usb->setforread();
        if (!usb->USBInOpen) {
            w.addtolog(QStringLiteral("Open problem ") + usb->errortext());
            return false;
        }
        return true;
    };
    auto trypath = [&w, &tryopen](const QString &path) {
        if (w.USBPathCB->findText(path) < 0)
            w.USBPathCB->addItem(path);
        w.USBPathCB->setCurrentIndex(w.USBPathCB->findText(path));
        return tryopen(path);
    };

    const QString kept = w.USBPathCB->currentText();
    bool opened = tryopen(kept);
    if (!opened) {
        const TQVLFindUSB finder;
        const bool debug = hasstartupoption(QStringLiteral("USBDEBUG"));
        if (debug) {
            w.addtolog(QStringLiteral("Devices found:") + QString::number(finder.pFullDevices.size()));
            w.addtolog(QString());
            const std::pair<const char *, const QStringList *> lists[] = {
                {"A - Known devices", &finder.pKnownDevices},
                {"B - found devices", &finder.pFoundDevices},
                {"C - Known Guids", &finder.pKnownGUIDs},
                {"D - Found Interfaces", &finder.pFoundInterfaces},
                {"E - Full Interfaces", &finder.pFullInterfaces},
                {"F - Full devices", &finder.pFullDevices}};
            for (const auto &[heading, list] : lists) {
                w.addtolog(QLatin1String(heading));
                for (const QString &line : *list)
                    w.addtolog(line);
            }
        }
        // Only a tracer of the kind chosen: another tracer on the bus is not the one the link was set to.
        const QString wanted = w.USBDeviceCB->currentText();
        for (const QString &line : finder.pFoundDevices) {
            if (!opened && (wanted.isEmpty() || TQVLFindUSB::FoundDeviceName(line) == wanted))
                opened = trypath(TQVLFindUSB::FoundDeviceGUID(line));
        }
        for (const QString &device : finder.pFullDevices) {
            if (debug && !opened)
                opened = trypath(TQVLFindUSB::MashDeviceinterface(device, QString()));
        }
    }
    usbhelplabel(w)->setVisible(true);
    if (opened) {
        w.addtolog(QStringLiteral("Opened:") + usb->USBDevice);
        if (w.v->Hoyamode)
            w.addtolog(QStringLiteral("With Hoyamode set"));
        w.MainTimer->start();
        return true;
    }
    const int at = w.USBPathCB->findText(kept);
    if (at >= 0)
        w.USBPathCB->setCurrentIndex(at);
    if (w.USBDeviceCB->currentText().contains(QLatin1String("HOYA GT-5000"), Qt::CaseInsensitive))
        w.showmess(programmessage(QStringLiteral("Ensure Hoya tracer USB connection is plugged into PC")) +
                   QLatin1Char('\n') + usbhelp);
    return false;
}

// Whether two spellings of a host name one host: addresses compared as addresses, names by their
// letters.
bool sameaddress(const QString &a, const QString &b)
{
    const QHostAddress left(a.trimmed());
    const QHostAddress right(b.trimmed());
    if (!left.isNull() && !right.isNull())
        return left.isEqual(right, QHostAddress::TolerantConversion);
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Building the page

void TTracerfm::buildSerialtab()
{
    auto *page = qobject_cast<QVBoxLayout *>(Serialtab->layout());
    auto *box = new QWidget(Serialtab);
    box->setObjectName(QStringLiteral("Connectionbox"));
    auto *form = new QFormLayout(box);
    form->setObjectName(QStringLiteral("Connectionform"));
    Formatcb = named<QComboBox>(box, "Formatcb");
    Portcb = named<QComboBox>(box, "Portcb");
    Speedcb = named<QComboBox>(box, "Speedcb");
    Speedcb->addItems(speedentries());
    Datacb = named<QComboBox>(box, "Datacb");
    Datacb->addItems(dataentries());
    Paritycb = named<QComboBox>(box, "Paritycb");
    Stopcb = named<QComboBox>(box, "Stopcb");
    Stopcb->addItems(stopentries());
    Flowcb = named<QComboBox>(box, "Flowcb");
    IpCb = named<QComboBox>(box, "IpCb");
    HostEd = named<QLineEdit>(box, "HostEd");
    PortEd = named<QLineEdit>(box, "PortEd");
    USBDeviceCB = named<QComboBox>(box, "USBDeviceCB");
    USBPathCB = named<QComboBox>(box, "USBPathCB");
    USBPathCB->setVisible(false);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("Formatlbl"), QStringLiteral("Format")),
                 Formatcb);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("Portlbl"), QStringLiteral("Port")), Portcb);
    Portcb->setItemDelegate(new portitemdelegate(Portcb));
    Portdevicelbl = named<QLabel>(box, "Portdevicelbl");
    holdsdata(Portdevicelbl);
    Portdevicelbl->setWordWrap(true);
    form->addRow(QString(), Portdevicelbl);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("Speedlbl"), QStringLiteral("Speed")),
                 Speedcb);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("Datalbl"), QStringLiteral("Data bits")),
                 Datacb);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("Paritylbl"), QStringLiteral("Parity")),
                 Paritycb);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("Stoplbl"), QStringLiteral("Stop bits")),
                 Stopcb);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("Flowlbl"), QStringLiteral("Flow")), Flowcb);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("IpCblbl"), QStringLiteral("Device")), IpCb);
    form->addRow(QStringLiteral("IP"), HostEd);
    form->addRow(QStringLiteral("Port"), PortEd);
    form->addRow(pagewidgets::named<QLabel>(box, QStringLiteral("USBlbl"), QStringLiteral("USB")),
                 USBDeviceCB);
    form->addRow(QString(), USBPathCB);
    // Until a format is chosen the page shows the serial rows, one kind of connection at a time.
    for (QWidget *field : std::initializer_list<QWidget *>{IpCb, HostEd, PortEd, USBDeviceCB})
        form->setRowVisible(field, false);
    Binarycb = named<QCheckBox>(box, "Binarycb");
    Binarycb->setText(QStringLiteral("Binary required"));
    CRCcb = named<QCheckBox>(box, "CRCcb");
    CRCcb->setText(QStringLiteral("CRC Needed"));
    SaveAsAsciicb = named<QCheckBox>(box, "SaveAsAsciicb");
    SaveAsAsciicb->setText(QStringLiteral("Save as Ascii"));
    Fullloggingcb = named<QCheckBox>(box, "Fullloggingcb");
    Fullloggingcb->setText(QStringLiteral("Show full logging"));
    Monitorcb = named<QCheckBox>(box, "Monitorcb");
    Monitorcb->setText(QStringLiteral("Monitor Port for input"));
    Monitorcb->setVisible(false);
    Monitorlbl = named<QLabel>(box, "Monitorlbl");
    holdsdata(Monitorlbl);
    Monitorlbl->setVisible(false);
    form->addRow(Binarycb);
    form->addRow(CRCcb);
    form->addRow(SaveAsAsciicb);
    form->addRow(Fullloggingcb);
    form->addRow(Monitorcb);
    form->addRow(Monitorlbl);
    page->addWidget(box);

    auto *buttons = new QHBoxLayout;
    Startbtn = named<QPushButton>(Serialtab, "Startbtn");
    Startbtn->setText(QStringLiteral("Start"));
    Stopbtn = named<QPushButton>(Serialtab, "Stopbtn");
    Stopbtn->setText(QStringLiteral("Stop"));
    Stopbtn->setEnabled(false);
    Simulbtn = named<QPushButton>(Serialtab, "Simulbtn");
    Simulbtn->setText(QStringLiteral("Simulation"));
    Simulbtn->setVisible(false);
    Getbtn = named<QPushButton>(Serialtab, "Getbtn");
    Getbtn->setText(QStringLiteral("Press to get data from the tracer"));
    Getbtn->setVisible(false);
    NetworkRefreshBtn = named<QPushButton>(Serialtab, "NetworkRefreshBtn");
    NetworkRefreshBtn->setText(QStringLiteral("Refresh net."));
    NetworkRefreshBtn->setVisible(false);
    NetLooklbl = named<QLabel>(Serialtab, "NetLooklbl");
    NetLooklbl->setText(QStringLiteral("Net Look"));
    NetLooklbl->setVisible(false);
    DeviceManagerImg = named<QLabel>(Serialtab, "DeviceManagerImg");
    // What the system needs before the program can open a USB tracer.
    DeviceManagerImg->setText(QStringLiteral("<a href=\"#\">USB devices</a>"));
    connect(DeviceManagerImg, &QLabel::linkActivated, this, [this] { showmess(usbhelp); });
    buttons->addWidget(Startbtn);
    buttons->addWidget(Stopbtn);
    buttons->addWidget(Simulbtn);
    buttons->addWidget(Getbtn);
    buttons->addWidget(NetworkRefreshBtn);
    buttons->addWidget(NetLooklbl);
    buttons->addWidget(DeviceManagerImg);
    buttons->addStretch();
    page->addLayout(buttons);
    Logmemo = named<QPlainTextEdit>(Serialtab, "Logmemo");
    Logmemo->setReadOnly(true);
    page->addWidget(Logmemo, 1);

    // Every settings control checks the settings lock first; a locked page changes nothing.
    // A change the running link does not speak yet starts it again with what the page shows.
    auto unlocked = [this](auto action) {
        return [this, action] {
            if (checkpassword())
                return;
            (this->*action)();
            linkfollowspage();
        };
    };
    connect(Formatcb, &QComboBox::activated, this, unlocked(&TTracerfm::FormatcbClick));
    Portcb->installEventFilter(new dropdownwatch(Portcb, [this] {
        if (Portcb->isEnabled() && !checkpassword())
            PortcbDropDown();
    }));
    connect(Portcb, &QComboBox::activated, this, unlocked(&TTracerfm::PortcbClick));
    connect(IpCb, &QComboBox::activated, this, [this] {
        if (checkpassword())
            return;
        IpCbClick();
        IpCbChange();
        linkfollowspage();
    });
    for (QComboBox *combo : {Speedcb, Datacb, Paritycb, Stopcb, Flowcb})
        connect(combo, &QComboBox::activated, this, unlocked(&TTracerfm::commsettingchanged));
    for (QCheckBox *check : {Binarycb, CRCcb, SaveAsAsciicb})
        connect(check, &QCheckBox::clicked, this, unlocked(&TTracerfm::commsettingchanged));
    for (QLineEdit *edit : {HostEd, PortEd})
        connect(edit, &QLineEdit::editingFinished, this, unlocked(&TTracerfm::commsettingchanged));
    connect(USBDeviceCB, &QComboBox::activated, this, unlocked(&TTracerfm::USBDeviceCBClick));
    connect(USBPathCB, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { USBPathCB->setToolTip(text); });
    // Like the original check box, a change made by the program shows or hides the monitor box too.
    connect(Fullloggingcb, &QCheckBox::toggled, this, [this] { FullloggingcbClick(); });
    connect(Monitorcb, &QCheckBox::clicked, this, [this] { MonitorcbClick(); });
    connect(Startbtn, &QPushButton::clicked, this, [this] { StartbtnClick(); });
    connect(Stopbtn, &QPushButton::clicked, this, [this] { StopbtnClick(); });
    connect(Simulbtn, &QPushButton::clicked, this, [this] { SimulbtnClick(); });
    connect(Getbtn, &QPushButton::clicked, this, [this] { GetbtnClick(); });
    connect(NetworkRefreshBtn, &QPushButton::clicked, this, [this] { NetworkRefreshBtnClick(); });
}

// ---------------------------------------------------------------------------------------------------
// Arranging the page

namespace
{

void showrows(QFormLayout *form, std::initializer_list<QWidget *> fields, bool visible)
{
    for (QWidget *field : fields)
        form->setRowVisible(field, visible);
}

// The discovered device of that name (case ignored; the last one, as the device choice takes it).
std::optional<TQVLNetDevice> discovereddevice(const TQVLNetDetect *listener, const QString &name)
{
    std::optional<TQVLNetDevice> found;
    if (!listener)
        return found;
    for (const TQVLNetDevice &device : listener->Devices()) {
        if (device.Name.compare(name, Qt::CaseInsensitive) == 0)
            found = device;
    }
    return found;
}

// The host and port edits of a network device: where discovery heard it, and for an edit that is
// still empty, the address its section keeps (a typed one that discovery never finds).
void filladdress(const TQVLNetDetect *listener, const platform::IniFile &ini, const QString &device,
                 QLineEdit *host, QLineEdit *port)
{
    if (const std::optional<TQVLNetDevice> found = discovereddevice(listener, device)) {
        host->setText(found->Host);
        port->setText(QString::number(found->Port));
    }
    const QString section = QStringLiteral("vcanet") + device;
    if (host->text().isEmpty())
        host->setText(ini.readString(section, QStringLiteral("Hostname"), QString()));
    if (port->text().isEmpty())
        port->setText(ini.readString(section, QStringLiteral("Port"), QString()));
}

} // namespace

void TTracerfm::FormatcbClick()
{
    // The chosen format's device gives the page its settings before anything is saved: the values
    // shown for the device of the format before belong to that device's section alone.
    if (!formshowrunning) {
        loaddevicesettings();
        Updatesettings(false);
    }
    arrangeformat();
}

namespace
{
bool networkformat(const QComboBox *formats)
{
    return formats->currentIndex() == 2;
}
bool usbformat(const QComboBox *formats)
{
    return formats->currentIndex() == 3 || formats->currentText() == formathoyausb;
}
} // namespace

void TTracerfm::loaddevicesettings()
{
    if (networkformat(Formatcb))
        loadnetworksettings();
    else if (Formatcb->currentIndex() == 3)
        loadusbsettings();
    else
        loadportsettings();
    // "Hoya-USB" keeps its settings with the serial port and opens the USB tracer.
    if (Formatcb->currentText() == formathoyausb)
        fillusbdevices(*this,
                       openini()->readString(QStringLiteral("vcausb"), QStringLiteral("USB"), QString()));
}

void TTracerfm::loadportsettings()
{
    sectionstr = QStringLiteral("vcastr") + Portcb->currentText();
    devicesettings device;
    device.read(*openini(), sectionstr, Formatcb->currentText());
    speedstr = device.baud;
    datastr = device.data;
    paritystr = QString::number(device.parity);
    stopstr = device.stop;
    flowstr = QString::number(device.flow);
    Binarycb->setChecked(device.binary);
    CRCcb->setChecked(device.crc);
    SaveAsAsciicb->setChecked(device.saveasascii);
    checkportvalues();
    setspeedcb();
    setdatacb();
    setparitycb();
    setstopcb();
    setflowcb();
    setloggingcb();
}

void TTracerfm::checkportvalues()
{
    // A value the lists lack would leave the combo on the port shown before, whose value would then
    // be opened and saved for this one: the line's default stands in for it.
    const QString port = Portcb->currentText();
    auto check = [this, &port](bool offered, QString &value, const QString &fallback, const QString &shown,
                               const char *what) {
        if (offered)
            return;
        const QString text = programmessage(QStringLiteral("Port %1: the saved %2 \"%3\" is not offered; %4 is used"))
                                 .arg(port, QLatin1String(what), value, shown);
        addtolog(text);
        showstatus(text);
        value = fallback;
    };
    const QString defaultspeed = QStringLiteral("9600");
    const QString defaultdata = QStringLiteral("8");
    const QString defaultstop = QStringLiteral("1");
    check(Speedcb->findText(speedstr) >= 0, speedstr, defaultspeed, defaultspeed, "speed");
    check(Datacb->findText(datastr) >= 0, datastr, defaultdata, defaultdata, "data bits");
    check(!paritycodetotext(settingscode(paritystr)).isEmpty(), paritystr, QStringLiteral("0"),
          paritycodetotext(0), "parity");
    check(Stopcb->findText(stopstr) >= 0, stopstr, defaultstop, defaultstop, "stop bits");
    check(!flowcodetotext(settingscode(flowstr)).isEmpty(), flowstr, QStringLiteral("0"), flowcodetotext(0),
          "flow");
}

void TTracerfm::loadnetworksettings()
{
    const QString device = IpCb->currentText();
    const auto ini = openini();
    const QString section = QStringLiteral("vcanet") + device;
    // The edits show this device's address only: where discovery heard it, else the saved one. The
    // device already shown keeps what its edits hold (a typed address not yet saved).
    if (section != sectionstr) {
        HostEd->clear();
        PortEd->clear();
    }
    sectionstr = section;
    filladdress(pNetDevices.get(), *ini, device, HostEd, PortEd);
    const bool typed = device.compare(userconfigured, Qt::CaseInsensitive) == 0;
    HostEd->setEnabled(typed);
    PortEd->setEnabled(typed);
    Binarycb->setChecked(ini->readBool(section, QStringLiteral("Binary"), false));
    CRCcb->setChecked(ini->readBool(section, QStringLiteral("CRC"), false));
    SaveAsAsciicb->setChecked(ini->readBool(section, QStringLiteral("SaveAsAscii"), false));
    setloggingcb();
}

void TTracerfm::loadusbsettings()
{
    const QString section = QStringLiteral("vcausb");
    const auto ini = openini();
    Binarycb->setChecked(ini->readBool(section, QStringLiteral("Binary"), false));
    CRCcb->setChecked(ini->readBool(section, QStringLiteral("CRC"), false));
    SaveAsAsciicb->setChecked(ini->readBool(section, QStringLiteral("SaveAsAscii"), false));
    fillusbdevices(*this, ini->readString(section, QStringLiteral("USB"), QString()));
    setloggingcb();
}

void TTracerfm::arrangeformat()
{
    auto refilldevices = [this] {
        const auto ini = openini();
        for (const QString &device : ini->readSection(QStringLiteral("NetDevices"))) {
            if (IpCb->findText(device) < 0)
                IpCb->addItem(device);
        }
        if (IpCb->count() == 0 || IpCb->findText(userconfigured) < 0)
            IpCb->addItem(userconfigured);
    };
    auto *form = qobject_cast<QFormLayout *>(Formatcb->parentWidget()->layout());
    const int index = Formatcb->currentIndex();
    const QString text = Formatcb->currentText();
    // One kind of connection at a time: the rows of the others are hidden.
    const bool network = networkformat(Formatcb);
    const bool usb = usbformat(Formatcb);
    const bool serial = !network && !usb && text != formatnodevice;
    showrows(form, {Portcb, Portdevicelbl, Speedcb, Datacb, Paritycb, Stopcb, Flowcb}, serial);
    showrows(form, {IpCb, HostEd, PortEd}, network);
    refilldevices();
    showrows(form, {USBDeviceCB}, usb);
    USBPathCB->setVisible(usb && platform::isDebuggerAttached());
    usbhelplabel(*this)->setVisible(usb);
    Getbtn->setVisible(index == 1);
    NetworkRefreshBtn->setVisible(network && (!Passwordrequired || Passwordpnl->isHidden()));
    if (network) {
        if (IpCb->currentText() != userconfigured)
            NetDiscoveryTimer->start();
        if (IpCb->currentText() == userconfigured && formshowrunning)
            IpCbClick();
    }
    if (text == formatnodevice)
        ControlShapeWanted = false;
}

void TTracerfm::PortcbDropDown()
{
    const QString current = Portcb->currentText();
    QStringList numbers;
    for (const QString &name : platform::serialPortNames()) {
        const int number = platform::portNumber(name);
        if (number > 0)
            numbers << QString::number(number);
    }
    Portcb->clear();
    Portcb->addItems(numbers);
    if (!current.isEmpty()) {
        if (Portcb->findText(current) < 0)
            Portcb->addItem(current);
        Portcb->setCurrentIndex(Portcb->findText(current));
    }
    showportdevice();
}

void TTracerfm::PortcbClick()
{
    const QString port = Portcb->currentText();
    if (!formshowrunning && settingsloaded) {
        // A port the file does not keep is not the port: the combo shows the kept one again, and the
        // link stays with it.
        const bool kept = saveprogramsetting(QStringLiteral("orbilex"), QStringLiteral("defaultport"), port, [this] {
            const QString held = heldsettings().defaultport;
            const QSignalBlocker quiet(Portcb);
            if (Portcb->findText(held) < 0)
                Portcb->addItem(held);
            Portcb->setCurrentIndex(Portcb->findText(held));
        });
        if (!kept)
            return;
        choosenportdevice(port);
    }
    m_shownport = port;
    showportdevice();
    loadportsettings();
    // The port keeps the serial format it was used with last; a port never used keeps the format
    // shown. A format of another kind of device is not a port's.
    formatstr = openini()->readString(sectionstr, QStringLiteral("Format"), Formatcb->currentText());
    const int at = Formatcb->findText(formatstr);
    if (at >= 0 && at != Formatcb->currentIndex() && at != 2 && at != 3 && formatstr != formathoyausb &&
        formatstr != formatnodevice) {
        Formatcb->setCurrentIndex(at);
        arrangeformat();
    }
}

void TTracerfm::choosenportdevice(const QString &port)
{
    const int number = strtointsafe(port);
    if (platform::portMapped(number))
        return;
    const QString saved = saveddevice(port);
    if (port != m_shownport) {
        // Another port is another device: the move is said.
        const QString text = programmessage(QStringLiteral("The tracer is now looked for on port %1: %2"))
                                 .arg(port, portdevicetext(number));
        addtolog(text);
        showstatus(text);
        return;
    }
    // The port shown keeps its device. Only when that device is away and another holds the number is
    // the user asked whether the port moves to it.
    // A device known by its path is plugged in where its adapter was followed to.
    const QStringList devices = platform::serialDevices();
    if (saved.isEmpty() || !pluggeddevice(port).isEmpty() || number > devices.size())
        return;
    const QString other = platform::deviceIdentity(devices.at(number - 1));
    if (other == saved)
        return;
    if (dialogmessage(programmessage(QStringLiteral("Port %1 is set to %2, which is not plugged in. %3 has "
                                                    "its number now.|Set port %1 to %3?"))
                          .arg(port, saved, other),
                      tmsgdlgtype::confirmation, {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0,
                      tmsgdlgbtn::no) != mryes) {
        addtolog(programmessage(QStringLiteral("Port %1 stays set to %2")).arg(port, saved));
        return;
    }
    if (!saveserialdevice(port, other).isEmpty())
        return;
    const QString text =
        programmessage(QStringLiteral("Port %1 is set to %2 instead of %3")).arg(port, other, saved);
    addtolog(text);
    showstatus(text);
}

void TTracerfm::IpCbClick()
{
    const QString device = IpCb->currentText();
    // A device the file does not keep is not the device: the combo shows the kept one again, as the
    // start shows it, and its settings are the ones loaded.
    if (!device.isEmpty() && !formshowrunning && settingsloaded)
        saveprogramsetting(QStringLiteral("orbilex"), QStringLiteral("defaultdevice"), device, [this] {
            const QString held = heldsettings().defaultdevice;
            if (held.isEmpty())
                return;
            const QSignalBlocker quiet(IpCb);
            if (IpCb->findText(held) < 0)
                IpCb->addItem(held);
            IpCb->setCurrentIndex(IpCb->findText(held));
        });
    // Only the network format shows a network device's settings; the serial and USB formats keep
    // their own.
    if (networkformat(Formatcb))
        loadnetworksettings();
}

void TTracerfm::IpCbChange()
{
    Updatesettings(false);
    const bool typed = IpCb->currentText().compare(userconfigured, Qt::CaseInsensitive) == 0;
    HostEd->setEnabled(typed);
    PortEd->setEnabled(typed);
}

void TTracerfm::USBDeviceCBClick()
{
    if (USBDeviceCB->currentIndex() < USBPathCB->count())
        USBPathCB->setCurrentIndex(USBDeviceCB->currentIndex());
    Updatesettings(false);
}

void TTracerfm::commsettingchanged()
{
    Updatesettings(false);
}

QString TTracerfm::linksettings() const
{
    QStringList parts{Formatcb->currentText(), QString::number(Binarycb->isChecked()),
                      QString::number(CRCcb->isChecked())};
    if (networkformat(Formatcb))
        parts << IpCb->currentText() << HostEd->text() << PortEd->text();
    else if (usbformat(Formatcb))
        parts << USBDeviceCB->currentText();
    else if (Formatcb->currentText() != formatnodevice)
        parts << Portcb->currentText() << serialdevice(Portcb->currentText()) << Speedcb->currentText()
              << Datacb->currentText() << Paritycb->currentText() << Stopcb->currentText()
              << Flowcb->currentText();
    return parts.join(QLatin1Char('\n'));
}

QStringList TTracerfm::formatlist() const
{
    QStringList formats;
    for (int i = 0; i < Formatcb->count(); ++i)
        formats << Formatcb->itemText(i);
    return formats;
}

QString TTracerfm::saveddevice(const QString &port) const
{
    return openini()->readString(QStringLiteral("vcastr") + port, QStringLiteral("Device"), QString());
}

QString TTracerfm::serialadapter(const QString &port) const
{
    if (platform::portMapped(strtointsafe(port)))
        return {};
    return openini()->readString(QStringLiteral("vcastr") + port, QStringLiteral("Adapter"), QString());
}

QString TTracerfm::pluggeddevice(const QString &port) const
{
    const QString saved = saveddevice(port);
    if (saved.isEmpty())
        return {};
    const QString adapter = serialadapter(port);
    const QString now = platform::adapterDevice(saved, adapter);
    if (!QFileInfo::exists(now))
        return {};
    const QString there = adapter.isEmpty() ? QString() : platform::adapterIdentity(now);
    return there.isEmpty() || there == adapter ? now : QString();
}

QString TTracerfm::serialdevice(const QString &port) const
{
    const int number = strtointsafe(port);
    if (platform::portMapped(number))
        return platform::portDevice(number);
    const QString saved = saveddevice(port);
    if (!saved.isEmpty())
        return saved;
    // Opened earlier in this run: the port keeps to that device until the program ends.
    if (const QString opened = m_rundevices.value(port); !opened.isEmpty())
        return opened;
    // A port never set to a device (a file of an older version) that names none now is set to the
    // first device that opens under its number.
    const QString now = platform::portDevice(number);
    return platform::serialDevices().contains(now) ? platform::deviceIdentity(now) : QString();
}

void TTracerfm::pinserialdevice()
{
    if (!v || v->simulationmode || v->NetMode || v->USBMode || !v->vcacom || !v->vcacom->Opened())
        return;
    const QString port = QString::number(v->portsettings.vcaport);
    if (m_linkwaiting) {
        // The port waited for opened: the status line no longer says it is waited for.
        m_linkwaiting = false;
        m_linkfailure.clear();
        if (SingleTrace.isEmpty() && !v->Nidekmode)
            showstatus(mess.gWaitingforthetracertosenddatamess);
    }
    // The session, and the run, keep to the device it opened, whatever takes its number later.
    if (v->portsettings.vcadevice.isEmpty()) {
        v->portsettings.vcadevice = platform::deviceIdentity(v->vcacom->devicepath());
        v->vcacom->chosendevice = v->portsettings.vcadevice;
        m_linksettings = linksettings();
    }
    if (m_pinpending && !platform::portMapped(v->portsettings.vcaport))
        m_rundevices.insert(port, v->portsettings.vcadevice);
    // A port known by its number alone is set to the device once a tracer has spoken on it: another
    // adapter that happens to hold the number is never kept for the tracer.
    if (!m_pinpending || !v->tracerheard)
        return;
    m_pinpending = false;
    // The device's stable name as it is now: a serial/by-id link that udev made only after the port
    // opened names the device from now on, so that the tracer is followed to another number.
    const QString device = platform::deviceIdentity(v->vcacom->devicepath());
    if (!device.isEmpty() && device != v->portsettings.vcadevice) {
        v->portsettings.vcadevice = device;
        v->vcacom->chosendevice = device;
        m_rundevices.insert(port, device);
    }
    // Not saved: the run keeps to the device, and the next start knows the port by its number alone.
    if (!saveserialdevice(port, device).isEmpty())
        return;
    v->portsettings.vcaadapter = serialadapter(port);
    v->vcacom->chosenadapter = v->portsettings.vcaadapter;
    addtolog(programmessage(QStringLiteral("Port %1 is set to %2, the device the tracer sent on"))
                 .arg(port, device));
    m_linksettings = linksettings();
    showportdevice();
}

QString TTracerfm::saveserialdevice(const QString &port, const QString &device)
{
    if (port.isEmpty() || device.isEmpty() || platform::portMapped(strtointsafe(port)))
        return {};
    const QString section = QStringLiteral("vcastr") + port;
    // A device known by its path alone keeps the adapter it is on, so that another adapter given the
    // path is told from it.
    const QString adapter =
        device.contains(QStringLiteral("/serial/by-id/")) ? QString() : platform::adapterIdentity(device);
    const auto ini = openini();
    if (writeportdevice(ini->fileName(), section, device, adapter))
        return {};
    const QString why =
        !platform::isAnsiRepresentable(device) || !platform::isAnsiRepresentable(adapter)
            ? programmessage(QStringLiteral("the settings file %1 cannot hold its name")).arg(ini->fileName())
            : programmessage(QStringLiteral("the settings file %1 could not be written")).arg(ini->fileName());
    const QString text = programmessage(QStringLiteral("Port %1 could not be set to %2: %3")).arg(port, device, why);
    addtolog(text);
    showstatus(text);
    return text;
}

QString TTracerfm::portdevicetext(int number) const
{
    if (number < 1)
        return {};
    if (platform::portMapped(number))
        return platform::portDevice(number);
    const QString saved = saveddevice(QString::number(number));
    if (!saved.isEmpty()) {
        const QString plugged = pluggeddevice(QString::number(number));
        return !plugged.isEmpty() ? plugged : programmessage(QStringLiteral("%1 (not plugged in)")).arg(saved);
    }
    const QString opened = m_rundevices.value(QString::number(number));
    const QStringList devices = platform::serialDevices();
    if (!opened.isEmpty() || number <= devices.size())
        return programmessage(QStringLiteral("%1 (set once a tracer sends on it)"))
            .arg(!opened.isEmpty() ? opened : platform::deviceIdentity(devices.at(number - 1)));
    return programmessage(QStringLiteral("no device"));
}

void TTracerfm::showportdevice()
{
    // The entries are the program's own port numbers.
    const auto portdevice = [this](const QString &port) {
        const int number = strtointsafe(port);
        return portdevicetext(number);
    };
    for (int i = 0; i < Portcb->count(); ++i) {
        const QString text = portdevice(Portcb->itemText(i));
        Portcb->setItemData(i, text, portdevicerole);
        Portcb->setItemData(i, text, Qt::ToolTipRole);
    }
    Portdevicelbl->setText(portdevice(Portcb->currentText()));
}

void TTracerfm::saylinklost()
{
    if (!v || v->simulationmode || v->USBMode)
        return;
    QString text;
    if (v->NetMode) {
        // A connection that was open and is neither open nor being opened again was dropped: said once
        // for each time it opened.
        if (!m_netlinkup || !v->vcaNet || v->vcaNet->Opened() || v->vcaNet->Opening())
            return;
        m_netlinkup = false;
        const QString where = v->vcaNet->Host() + QLatin1Char(':') + QString::number(v->vcaNet->Port());
        addtolog(QStringLiteral("Connection lost ") + where);
        text = programmessage(QStringLiteral("The tracer link on port %1 was lost: ")).arg(where) +
               (v->vcaNet->ErrorMessage().isEmpty() ? programmessage(QStringLiteral("Connection closed by the tracer"))
                                                    : v->vcaNet->ErrorMessage());
    } else {
        if (!v->vcacom || !v->vcacom->Lost())
            return;
        text = programmessage(QStringLiteral("The tracer link on port %1 was lost: ")).arg(v->portsettings.vcaport) +
               (v->seriallinkerror().isEmpty() ? v->vcacom->Errormessage() : v->seriallinkerror());
    }
    if (text == m_linkfailure)
        return;
    // pinserialdevice clears it once the port opens again. The log and the link log name the lost link
    // as the status line does: the session's own lines reach the log only while the tracer sends.
    m_linkfailure = text;
    m_linkwaiting = true;
    addtolog(text);
    v->addlostline(text);
    showstatus(text);
}

void TTracerfm::saylinkfailure(const QString &text)
{
    m_linkfailure = text;
    if (text.isEmpty())
        return;
    addtolog(text);
    showstatus(text);
}

void TTracerfm::setreplayprotocol()
{
    const bool nidek = Formatcb->currentIndex() == 1;
    const bool hoya = Formatcb->currentText() == formathoya || Formatcb->currentText() == formathoyausb;
    if (v->Nidekmode != nidek) {
        v->SetNidek(nidek);
        // A replayed Nidek session asks at once, as after a press of Get.
        if (nidek && v->Nidek)
            v->Nidek->NidekStatus = tNidekObj::start;
    }
    if (v->Hoyamode != hoya)
        v->SetHoya(hoya);
}

void TTracerfm::linkfollowspage()
{
    if (!v)
        return;
    // A replayed session has no link to change; it speaks the format shown.
    if (v->simulationmode) {
        setreplayprotocol();
        return;
    }
    if (linksettings() == m_linksettings)
        return;
    addtolog(QStringLiteral("Settings changed: the link is started again"));
    StopbtnClick();
    StartbtnClick();
}

void TTracerfm::FullloggingcbClick()
{
    Monitorcb->setVisible(Fullloggingcb->isChecked());
}

void TTracerfm::MonitorcbClick()
{
    if (Monitorcb->isChecked()) {
        Monitorlbl->clear();
        Monitorlbl->setVisible(true);
        if (v)
            v->monitorlab = [this](const QString &text) { Monitorlbl->setText(text); };
    } else {
        Monitorlbl->setVisible(false);
        if (v)
            v->monitorlab = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------
// Start, Stop, Simulation, Get

void TTracerfm::StartbtnClick()
{
    Updatesettings(false);
    const int index = Formatcb->currentIndex();
    const QString format = Formatcb->currentText();

    saylinkfailure(QString());
    if (format == formatnodevice) {
        // "No device" holds no port: nothing is opened, and a running link ends.
        runwithoutlink();
        Startbtn->setEnabled(true);
        Stopbtn->setEnabled(false);
        Simulbtn->setVisible(Simulmode);
        addtolog(QStringLiteral("No device: the tracer link is not started"));
        return;
    }
    if (index < 0) {
        saylinkfailure(programmessage(QStringLiteral("No tracer format is chosen: the tracer link is not started")));
        return;
    }

    Startbtn->setEnabled(false);
    Stopbtn->setEnabled(true);
    Simulbtn->setVisible(false);

    setsession(std::make_unique<tvcaobj>());
    m_linksettings = linksettings();
    v->fulllogging = Fullloggingcb->isChecked();
    v->dataobj->preferbinary = Binarycb->isChecked();
    v->dataobj->sendcrc = CRCcb->isChecked();
    if (Monitorcb->isChecked() && !Monitorcb->isHidden())
        v->monitorlab = [this](const QString &text) { Monitorlbl->setText(text); };

    logcount = 0;
    if (index == 2) {
        const QString device = IpCb->currentText();
        const QString host = HostEd->text();
        const QString port = PortEd->text();
        if (host.isEmpty())
            addtolog(QStringLiteral("Check host IP address for ") + device);
        if (port.isEmpty())
            addtolog(QStringLiteral("Check Port number for ") + device);
        NetDiscoveryTimer->stop();
        v->SetNetwork(true);
        v->NetMode = true;
        v->vcaNet->setDeviceName(device);
        // The connection and the tracer's pause after it pass on the event loop; the window stays
        // alive. Stop (or another Start) ends the session and with it the open.
        const tvcaobj *session = v.get();
        // A port that is no port is said where the user looks and nothing is opened; none at all waits
        // for discovery to name one (the open fails as for a port not answering).
        const ttypedvalue portnumber =
            readtypedvalue(tvaluekind::count, {1, 65535}, QStringLiteral("Port"), port);
        if (!portnumber.accepted && !port.isEmpty()) {
            networkopened(false, device, host, port, portnumber.message);
            return;
        }
        const int netport = portnumber.accepted ? portnumber.hundredths : 0;
        v->vcaNet->beginopen(host, netport, [this, session, device, host, port](bool opened) {
            if (v.get() == session)
                networkopened(opened, device, host, port);
        });
        return;
    }

    bool opened = false;
    if (index == 3 || format == formathoyausb) {
        v->SetUSB(true);
        if (format == formathoyausb) {
            addtolog(QStringLiteral("Format Hoya-USB"));
            v->SetHoya(true);
        }
        opened = openusbdevice(*this);
        Startbtn->setEnabled(!opened);
        Stopbtn->setEnabled(opened);
        if (!opened) {
            // The last open's error, else (nothing was tried) that the tracer chosen is not on the bus.
            QString why = v->vcaUSB ? v->vcaUSB->errortext() : QString();
            if (why.isEmpty())
                why = USBDeviceCB->currentText().isEmpty()
                          ? programmessage(QStringLiteral("no USB tracer was found"))
                          : programmessage(QStringLiteral("%1 was not found on the USB bus"))
                                .arg(USBDeviceCB->currentText());
            saylinkfailure(programmessage(QStringLiteral("The USB tracer could not be opened: ")) + why);
            runwithoutlink();
        }
    } else {
        const int port = strtointsafe(Portcb->currentText());
        v->portsettings.setportsettings(
            port, strtointsafe(Speedcb->currentText()), strtointsafe(Datacb->currentText()),
            qMax(0, paritytexttocode(Paritycb->currentText())), strtointsafe(Stopcb->currentText()),
            qMax(0, flowtexttocode(Flowcb->currentText())));
        // The port speaks to the device it was set to, never to whatever now has its number.
        v->portsettings.vcadevice = serialdevice(Portcb->currentText());
        v->portsettings.vcaadapter = serialadapter(Portcb->currentText());
        // A device known by its path alone learns its adapter when the tracer speaks, as a port known by
        // its number alone learns its device.
        const QString saved = saveddevice(Portcb->currentText());
        m_pinpending = !platform::portMapped(port) &&
                       (saved.isEmpty() || (!saved.contains(QStringLiteral("/serial/by-id/")) &&
                                            v->portsettings.vcaadapter.isEmpty()));
        m_linkwaiting = false;
        v->SetNidek(index == 1);
        v->SetHoya(format == formathoya);
        Getbtn->setVisible(index == 1);
        v->openport();
        opened = v->vcacom->Opened();
        if (opened) {
            addtolog(QStringLiteral("Port opened. ") + Portcb->currentText());
            pinserialdevice();
            MainTimer->start();
            if (SingleTrace.isEmpty() && !v->Nidekmode)
                showstatus(mess.gWaitingforthetracertosenddatamess);
            // A port known by its number alone is set to its device only once a tracer speaks on it:
            // until then the page says which device the number opened.
            if (m_pinpending && saveddevice(Portcb->currentText()).isEmpty())
                addtolog(programmessage(QStringLiteral("Port %1 opened %2; it is set to this device once a "
                                                       "tracer sends on it"))
                             .arg(Portcb->currentText(), platform::deviceIdentity(v->vcacom->devicepath())));
            inactivecount = 0;
        } else if (configured && v->vcacom->Waiting()) {
            // A configured tracer that is not there yet (switched off, its adapter not plugged in) is
            // taken when it appears: the session keeps trying its port at a calm pace.
            addtolog(QStringLiteral("Port not opened. ") + v->vcacom->Errormessage());
            addtolog(QStringLiteral("Waiting for port ") + Portcb->currentText());
            // Said until the port opens: a refresh of the list does not take it away.
            m_linkfailure = programmessage(QStringLiteral("Waiting for the tracer on port %1: "))
                                .arg(Portcb->currentText()) +
                            v->vcacom->Errormessage();
            m_linkwaiting = true;
            showstatus(m_linkfailure);
            MainTimer->start();
            inactivecount = 0;
        } else {
            addtolog(QStringLiteral("Port not opened. ") + v->vcacom->Errormessage());
            m_linkfailure = programmessage(QStringLiteral("Port %1 not opened: ")).arg(Portcb->currentText()) +
                            v->vcacom->Errormessage();
            showstatus(m_linkfailure);
            Startbtn->setEnabled(true);
            Stopbtn->setEnabled(false);
            Simulbtn->setVisible(Simulmode);
            // The user must be able to correct the settings: the page opens without the password.
            Passwordrequired = false;
            Passwordpnl->setVisible(false);
            PageControl->setTabVisible(PageControl->indexOf(Serialtab), true);
            PageControl->setCurrentWidget(Serialtab);
            runwithoutlink();
        }
    }

    // Only a link that opened confirms the communication settings.
    if (opened)
        Updatesettings(true);
}

void TTracerfm::networkopened(bool opened, const QString &device, const QString &host, const QString &port,
                              const QString &refusal)
{
    if (opened) {
        MainTimer->start();
        NetConnectTimer->stop();
        // Every loss of the connection may be retried afresh.
        NetConnectTryCount = 0;
        inactivecount = 0;
        const QString where = v->vcaNet->Host() + QLatin1Char(':') + QString::number(v->vcaNet->Port());
        addtolog(QStringLiteral("Opened ") + where);
        m_netlinkup = true;
        // An earlier failure to connect, or a lost connection, is no longer said once the connection is
        // made (a retry may have forgotten it while the status line still shows it).
        const bool failureshown =
            Statuslbl->text().startsWith(programmessage(QStringLiteral("Could not open connection to "))) ||
            Statuslbl->text().startsWith(
                programmessage(QStringLiteral("The tracer link on port %1 was lost: ")).arg(where));
        m_linkfailure.clear();
        m_linkwaiting = false;
        if (failureshown)
            showstatus(SingleTrace.isEmpty() ? mess.gWaitingforthetracertosenddatamess
                                             : mess.gPleasetracejobmess + QLatin1Char(' ') + SingleTrace);
        Updatesettings(true);
        return;
    }
    Startbtn->setEnabled(true);
    Stopbtn->setEnabled(false);
    // The session stays for the reconnect; a link that is down is not polled, and the main tick goes
    // on with the program's own work.
    MainTimer->start();
    addtolog(QStringLiteral("Could not open connection to ") + device + QStringLiteral(" Host:") + host +
             QStringLiteral(" Port:") + port);
    m_linkfailure = programmessage(QStringLiteral("Could not open connection to ")) + device +
                    QStringLiteral(" Host:") + host + QStringLiteral(" Port:") + port;
    if (!refusal.isEmpty()) {
        addtolog(refusal);
        m_linkfailure = refusal + QLatin1Char(' ') + m_linkfailure;
    }
    showstatus(m_linkfailure);
    if (pollcontrol::retryafterfailure(NetConnectTryCount))
        NetConnectTimer->start(pollcontrol::reconnectinterval);
    else
        NetConnectTimer->stop();
    // A discovered tracer that went away may come back on another port or address: discovery listens.
    if (!pNetDevices && device.compare(userconfigured, Qt::CaseInsensitive) != 0 &&
        !NetDiscoveryTimer->isActive())
        NetDiscoveryTimer->start(pollcontrol::discoverylooking);
}

void TTracerfm::applydiscovered()
{
    if (Formatcb->currentIndex() != 2)
        return;
    const std::optional<TQVLNetDevice> chosen = discovereddevice(pNetDevices.get(), IpCb->currentText());
    if (!chosen)
        return;
    const bool moved = HostEd->text() != chosen->Host || PortEd->text() != QString::number(chosen->Port);
    if (moved)
        IpCbClick();
    using announcedlink = pollcontrol::announcedlink;
    announcedlink link = announcedlink::none;
    if (v && v->NetMode && v->vcaNet) {
        if (!v->vcaNet->Opened() && !v->vcaNet->Opening())
            link = announcedlink::down;
        else
            link = sameaddress(v->vcaNet->Host(), chosen->Host) && v->vcaNet->Port() == chosen->Port
                       ? announcedlink::here
                       : announcedlink::elsewhere;
    }
    const qint64 now = platform::clock().msecsSinceStart();
    if (!pollcontrol::openannounced(link, moved, now - chosen->Heard,
                                    m_lastannouncedopen < 0 ? -1 : now - m_lastannouncedopen))
        return;
    m_lastannouncedopen = now;
    NetConnectTimer->stop();
    StartbtnClick();
}

// A link that did not start holds no session, so no port that is not open is polled; the main tick
// goes on with the program's own work (the laboratories' configurations, a requested upload, the
// steps of a single job), which would otherwise never run and never end the run.
void TTracerfm::runwithoutlink()
{
    setsession(nullptr);
    MainTimer->start();
}

void TTracerfm::setsession(std::unique_ptr<tvcaobj> session)
{
    // What the ending session dropped and still holds back goes to the link log before it goes.
    if (v) {
        v->saylost();
        savelostlog();
    }
    if (m_inmaintick && v) {
        // The running tick polls it no more.
        v->active = false;
        m_retiredsession = std::move(v);
    }
    v = std::move(session);
    // A new session's connection is said lost only once it has opened.
    m_netlinkup = false;
}

void TTracerfm::stopmaintimer()
{
    MainTimer->stop();
    m_maintimerstopped = true;
}

void TTracerfm::StopbtnClick()
{
    stopmaintimer();
    Stopbtn->setEnabled(false);
    Simulbtn->setVisible(Simulmode);
    Startbtn->setEnabled(true);
    if (Formatcb->currentIndex() == 2)
        NetDiscoveryTimer->start();
    setsession(nullptr);
    if (SingleTrace.isEmpty())
        showstatus(mess.gConnectiontothetracerstoppedmess);
}

void TTracerfm::SimulbtnClick()
{
    QString file;
    if (!SimulData.isEmpty() && QFileInfo(platform::findPath(SimulData)).isFile()) {
        file = platform::findPath(SimulData);
    } else {
        file = simulfilename;
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Simulation"),
                                                            file.isEmpty() ? QString() : file);
        if (!chosen.isEmpty())
            file = chosen;
    }
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;

    showstatus(QStringLiteral("Simulation mode"));
    simulfilename = file;
    // No control shows the replay's file: the replay goes on with the file chosen.
    saveprogramsetting(QStringLiteral("orbilex"), QStringLiteral("simulationfile"), file, nullptr);
    setsession(std::make_unique<tvcaobj>());
    v->setsimulationmode(file);
    v->portsettings.vcaport = 1;
    setreplayprotocol();
    v->dataobj->sendcrc = CRCcb->isChecked();
    v->openport();
    MainTimer->start();
    Stopbtn->setEnabled(true);
    Startbtn->setEnabled(false);
    Simulbtn->setVisible(false);
}

void TTracerfm::GetbtnClick()
{
    if (!acceptgetpress(lasttimegetpressed, platform::clock().msecsSinceStart()))
        return;
    // A stopped link is started; a running Nidek exchange asks the tracer again on the next poll.
    if (Startbtn->isEnabled())
        StartbtnClick();
    else if (v && v->Nidek)
        v->Nidek->NidekStatus = tNidekObj::start;
    showstatus(mess.gWaitingforthetracertosenddatamess);
}

// ---------------------------------------------------------------------------------------------------
// Timers

void TTracerfm::MainTimerTimer()
{
    // The tick pumps events: the timer is off meanwhile so that a tick is never entered twice. A Stop
    // (or anything else that stops the timer) during the tick keeps it off.
    if (m_inmaintick)
        return;
    m_inmaintick = true;
    m_maintimerstopped = false;
    MainTimer->stop();
    QCoreApplication::processEvents();
    if (RefreshWanted) {
        RefreshWanted = false;
        RefreshTimer->start();
    }

    windowpollhost host(*this);
    std::unique_ptr<vcapollsession> session;
    if (v)
        session = std::make_unique<vcapollsession>(*v);
    const int interval = pollcontrol::tick(inactivecount, logcount, session.get(), host);

    m_inmaintick = false;
    session.reset();
    m_retiredsession.reset();
    // A port that opened during the tick under its number alone is set to that device from now on.
    pinserialdevice();
    saylinklost();
    savelostlog();
    if (!m_maintimerstopped)
        MainTimer->start(interval);
    // Warnings of this tick are shown now that the timer runs again.
    if (!m_queuedwarnings.isEmpty())
        QTimer::singleShot(0, this, [this] { showqueuedwarnings(); });

    // The close-down waits while a box is open: the user reads it before the window goes.
    if (opendialogs() > 0)
        return;
    if (singlejobtick)
        singlejobtick();

    // The first tick fetches the latest configuration of every laboratory.
    if (!ConfigsChecked) {
        ConfigsChecked = true;
        const bool running = MainTimer->isActive();
        MainTimer->stop();
        getlatestconfigs();
        if (running)
            MainTimer->start();
    }

    if (!Uploadrefs.isEmpty()) {
        stopmaintimer();
        Uploadrequestedtraces();
        close();
    }
}

void TTracerfm::controlshapeaftertrace()
{
    if (!ControlShapecb || !ControlShapecb->isChecked())
        return;
    const int today = datetodays(platform::clock().now().date());
    if (today <= labcontroldate)
        return;
    const int lastdate = labcontroldate;
    labcontroldate = today;
    if (ControlUploadDatelbl)
        ControlUploadDatelbl->setText(
            daystodate(today).toString(platform::userFormatSettings().shortDateFormat));
    if (controlupload)
        controlupload(lastdate);
}

void TTracerfm::NetConnectTimerTimer()
{
    // A link still being opened counts as open: its open ends on its own.
    const bool linkopen = v && v->vcaNet && (v->vcaNet->Opened() || v->vcaNet->Opening());
    switch (pollcontrol::reconnect(v != nullptr, v && v->NetMode, linkopen, NetConnectTryCount,
                                   HostEd->text(), PortEd->text())) {
    case pollcontrol::reconnectaction::none:
        break;
    case pollcontrol::reconnectaction::restart:
        NetConnectTimer->stop();
        QCoreApplication::processEvents();
        StartbtnClick();
        break;
    case pollcontrol::reconnectaction::discover:
        NetConnectTimer->stop();
        QCoreApplication::processEvents();
        // A look that is already due is not put off.
        if (!NetDiscoveryTimer->isActive())
            NetDiscoveryTimer->start();
        NetConnectTimer->start(pollcontrol::reconnectinterval);
        break;
    }
}

void TTracerfm::NetDiscoveryTimerTimer()
{
    NetDiscoveryTimer->stop();
    NetLooklbl->setVisible(true);
    QCoreApplication::processEvents();
    if (!pNetDevices) {
        pNetDevices = std::make_unique<TQVLNetDetect>(discoveryport);
        // The chosen tracer is taken when it announces itself, not only at the next look; the
        // announcements of one turn of the event loop are applied once.
        pNetDevices->setheard([this] {
            if (m_heardpending)
                return;
            m_heardpending = true;
            QTimer::singleShot(0, this, [this] {
                m_heardpending = false;
                applydiscovered();
            });
        });
    }
    // The device the user chose is taken even when forged announcements filled the list.
    pNetDevices->setconfigured(IpCb->currentText(), HostEd->text());
    const bool listening = pNetDevices->Active();
    int interval = pollcontrol::discoveryinterval(listening, 0);
    if (listening) {
        // A copy: the device choice below may let the listener take in more datagrams.
        const TQVLNetDevices devices = pNetDevices->Devices();
        for (const TQVLNetDevice &device : devices) {
            if (IpCb->findText(device.Name) < 0)
                IpCb->addItem(device.Name);
        }
        // The choice depends on the combo's text alone: applied once, it writes the ini once.
        if (!devices.isEmpty()) {
            interval = pollcontrol::discoveryinterval(true, int(devices.size()));
            IpCbClick();
            // Applied again, the choice opens a chosen tracer whose link is down.
            applydiscovered();
        }
    } else {
        addtolog(QStringLiteral("Net Discovery Timer error"));
        // A listener that could not listen is made again at the next look.
        pNetDevices.reset();
    }
    if (IpCb->count() > 0 && IpCb->findText(userconfigured) < 0)
        IpCb->addItem(userconfigured);
    NetDiscoveryTimer->start(interval);
    NetLooklbl->setVisible(false);
}

void TTracerfm::NetworkRefreshBtnClick()
{
    if (dialogmessage(mess.gConfirmsettingsdeletion, tmsgdlgtype::confirmation,
                      {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0, tmsgdlgbtn::no) != mryes)
        return;
    NetworkRefreshBtn->setEnabled(false);
    const QString selected = IpCb->currentText();
    if (Formatcb->currentIndex() == 2 && !selected.isEmpty()) {
        if (IpCb->findText(selected) < 0)
            IpCb->addItem(selected);
        // Only the selected device's settings go; every device leaves the list.
        const auto ini = openini();
        ini->eraseSection(QStringLiteral("vcanet") + selected);
        for (int i = 0; i < IpCb->count(); ++i)
            ini->deleteKey(QStringLiteral("NetDevices"), IpCb->itemText(i));
    }
    IpCb->clear();
    HostEd->clear();
    PortEd->clear();
    // The listener forgets what it heard too, so every device is found afresh.
    if (pNetDevices)
        pNetDevices->Clear();
    Updatesettings(false);
    NetDiscoveryTimer->start(pollcontrol::discoverylooking);
    NetworkRefreshBtn->setEnabled(true);
}

void TTracerfm::RefreshTimerTimer()
{
    RefreshTimer->stop();
    QCoreApplication::processEvents();
    RefreshbtnClick();
}

// ---------------------------------------------------------------------------------------------------
// Session log

namespace
{
const QString linklogname = QStringLiteral("Quarendeltracerlink.log");
}

void TTracerfm::addtolinklog(const QString &text)
{
    addtolog(text);
    if (Logfolder.isEmpty())
        return;
    const QString line =
        platform::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + text;
    QDir().mkpath(Logfolder);
    appendboundedlog(platform::folderWithSlash(Logfolder) + linklogname, {line});
}

void TTracerfm::savelostlog()
{
    if (!v || v->lostlog.isEmpty() || Logfolder.isEmpty())
        return;
    QDir().mkpath(Logfolder);
    if (!appendboundedlog(platform::folderWithSlash(Logfolder) + linklogname, v->lostlog))
        addtolog(QStringLiteral("Link log not written: ") + platform::folderWithSlash(Logfolder) +
                 linklogname);
    v->lostlog.clear();
}

void TTracerfm::updatelog()
{
    if (!v || v->loggingtext.isEmpty() || !v->datareceived)
        return;
    if (pollcontrol::logneedstrim(Logmemo->blockCount(), Logmemo->document()->characterCount())) {
        QStringList lines = Logmemo->toPlainText().split(QLatin1Char('\n'));
        lines = pollcontrol::trimmedlog(lines);
        Logmemo->clear();
        addlinestolog(lines);
    }
    addlinestolog(v->loggingtext);
    v->loggingtext.clear();
}

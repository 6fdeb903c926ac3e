#pragma once
// The program's own settings file "Quarendeltracer.ini": the values the start routine reads, the
// communication settings of one device section, what the save routine writes, and the start-up
// overrides of "local_orbilex_setup.ini".
//
// Every read and every save opens the file afresh, so each write goes to the file at once and a
// change made by another part of the program is seen.

#include <QString>
#include <QStringList>

namespace platform
{
class IniFile;
}

inline const QString tracerininame = QStringLiteral("Quarendeltracer.ini");
inline const QString localsetupininame = QStringLiteral("local_orbilex_setup.ini");

// Entries of the format combo, in order. The window tells the first four apart by position.
inline const QString formatoma = QStringLiteral("OMA");
inline const QString formatnidek = QStringLiteral("Nidek");
inline const QString formatnetwork = QStringLiteral("VCA Over Network");
inline const QString formatusb = QStringLiteral("VCA Over USB");
inline const QString formathoya = QStringLiteral("Hoya");
inline const QString formathoyausb = QStringLiteral("Hoya-USB");
inline const QString formatnodevice = QStringLiteral("No device");
// The format list; "Hoya-USB" only when offered (switch HOYAUSB or a debugger).
QStringList tracerformats(bool withhoyausb);
// The port number a port text names: "9", "COM9" or "\\.\COM9" give "9"; any other text (a network
// device's name) gives the empty text.
QString serialporttext(const QString &text);
// Whether a port text (defaultport, PORT=) is neither a port nor a network device's name: a number
// that is no port's ("0", "-60", "1.5", "99999999"), or a text a device is never named by ("1O", "../x",
// a line break). Such a text is refused: no port is opened for it.
bool refusedporttext(const QString &text);
// Entries of the speed, data-bits, stop-bits, parity and flow combos. A serial line has one or two
// stop bits.
QStringList speedentries();
QStringList dataentries();
QStringList stopentries();
QStringList parityentries();
QStringList flowentries();

// A code key read as its number; a text that is not a number (the text forms written by hand) is
// code 0.
int settingscode(const QString &text);

// What a device section belongs to: a serial port ("vcastr<port>"), a network device ("vcanet<name>")
// or the USB tracer ("vcausb").
enum class devicekind { serial, network, usb };
devicekind sectionkind(const QString &section);

// Communication settings of one device section ("vcastr<port>", "vcanet<device>", "vcausb").
struct devicesettings {
    QString baud = QStringLiteral("9600");
    QString data = QStringLiteral("8");
    int parity = 0;
    QString stop = QStringLiteral("1");
    int flow = 0;
    QString format = QStringLiteral("OMA");
    bool binary = false;
    bool crc = false;
    QString hostname;
    QString port;
    QString usb;
    bool saveasascii = false;

    // Reads the section; defaultformat is the default of Format (network devices: the current one).
    void read(const platform::IniFile &ini, const QString &section, const QString &defaultformat);
    // Writes the keys of the section's kind only: the line settings to a serial port's, the address
    // to a network device's.
    bool write(platform::IniFile &ini, const QString &section) const;
};

// The device section for a format index: 2 "vcanet" + device (none without a device name), 3
// "vcausb", any other "vcastr" + the port text.
QString devicesection(int formatindex, const QString &porttext, const QString &devicetext);

// Sets a serial port's section ("vcastr<port>") to a device and the adapter it is on; an empty adapter
// (a device known by its serial/by-id link, or one the system says nothing of) removes Adapter=. The
// pair goes into the file in one save: a program stopped part way leaves the pair before, never a
// device without its adapter (which another adapter given that device's name would pass for). True
// when the file holds the pair afterwards.
bool writeportdevice(const QString &inifile, const QString &section, const QString &device,
                     const QString &adapter);

// What the save routine writes, taken from the window's controls.
struct settingsupdate {
    int formatindex = -1;
    QString formatname; // the format itself: its position depends on whether "Hoya-USB" is offered
    QString section; // empty: no device section is known, the device keys are not written
    devicesettings device;
    QStringList netdevices; // written to [NetDevices] as entry=entry when not empty
    bool fulllogging = false;
    bool configset = false; // [Config] Set := true (never written false)
    QString language;
    bool drilledit = false;
    bool nossl = false;
    bool shapeontrace = true;
    QString minjobnolen;
    bool digimode = false;
};

// The values the start routine reads from the program ini.
struct programsettings {
    QString password; // deciphered settings-lock password
    QString simulationfile;
    QString defaultport = QStringLiteral("1"); // [orbilex] defaultport: the last serial port
    QString defaultdevice;                     // [orbilex] defaultdevice: the last network device
    QString refusedport; // [orbilex] defaultport as written when it names no port nor device
    // [orbilex] defaultport as written when it is no port's number or name (an older file's network
    // device): a format that opens a serial port opens nothing for it.
    QString portasdevice;
    QString language;
    bool configset = false;
    int lasttimeformat = -1;    // [lasttime] format: the format's position in the list it was saved from
    QString lasttimeformatname; // [lasttime] Formatname: the format itself (files of older versions lack it)
    QString lastupload;
    QString lastmeasurementsupload;
    QString importfolder;
    QString importext;
    QString exportfolder;
    QString fenwrightfolder = QStringLiteral("private/folder/orbilex/");
    bool drilledit = false;
    bool nossl = false;
    bool shapeontrace = true;
    QString minjobnolen;
    bool digimode = false;
    int controltolerance = 5; // hundredths of a millimetre
    QStringList netdevices;   // key names of [NetDevices]

    // The position of the saved format in the format list: by its name, else (an older file) by its
    // position; -1 when the list lacks it (notoffered then names it, when known).
    int formatindex(const QStringList &formats, QString *notoffered = nullptr) const;

    // defaultlanguage is the language combo's current text.
    void read(const platform::IniFile &ini, const QString &defaultlanguage);
    // The settings-lock password: [Data] Password deciphered, else the built-in word.
    static QString readpassword(const platform::IniFile &ini);
    // Saves the update through a freshly opened ini, every value in one save of the file; false when a
    // write failed.
    static bool write(const QString &inifile, const settingsupdate &update);
    // [Logging] Full, the given state as default.
    static bool readfulllogging(const platform::IniFile &ini, bool current);
};

// "local_orbilex_setup.ini" in the local data folder.
struct localsetup {
    QString alt;             // [Folder] Alt: a sub-folder of the local data folder as base folder
    QString initiallanguage; // [Initial] Language: switch to it once
    bool exists = false;

    static localsetup read(const QString &localfolder);
    // Writes [Initial] Language back empty.
    static bool clearinitiallanguage(const QString &localfolder);
};

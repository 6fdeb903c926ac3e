// The program ini: start values, device sections, the save routine's writes and the local set-up file.

#include "app/programsettings.h"

#include "app/typedvalue.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"
#include "platform/serialports.h"

namespace
{
// Section names used in more than one place are held here, so that reading and writing cannot
// drift apart in spelling.
const QString secdata = QStringLiteral("Data");
const QString secorbilex = QStringLiteral("orbilex");
const QString secconfig = QStringLiteral("Config");
const QString seclasttime = QStringLiteral("lasttime");
const QString secmisc = QStringLiteral("Misc");
const QString seclogging = QStringLiteral("Logging");
const QString secnetdevices = QStringLiteral("NetDevices");
} // namespace

// The order matters: devicesection and programsettings::write test for position 2 (network) and
// devicesection for 3 (USB), and the position is stored in the ini. The optional entry goes in
// before formatnodevice, which moves that one from position 5 to 6.
QStringList tracerformats(bool withhoyausb)
{
    QStringList list{formatoma, formatnidek, formatnetwork, formatusb, formathoya};
    if (withhoyausb)
        list << formathoyausb;
    list << formatnodevice;
    return list;
}

// Gives the port as number text, or an empty string when the text is no usable port. A plain count
// from 1 to 999999 is tried first, then a port name through portNumber.
QString serialporttext(const QString &text)
{
    const QString trimmed = text.trimmed();
    const ttypedvalue typed = readtypedvalue(tvaluekind::count, {1, 999999}, QStringLiteral("Port"), trimmed);
    if (typed.accepted)
        return typed.text;
    const int number = platform::portNumber(trimmed);
    return number > 0 ? QString::number(number) : QString();
}

// Separates a mistaken port entry from a text that may be a device name. Empty text and usable
// ports are not refused, and neither is a name that passes the checks below, so the caller can
// take it as a device.
bool refusedporttext(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !serialporttext(trimmed).isEmpty())
        return false;
    // No range is passed here, so a number that serialporttext turned down for its size still
    // counts as a number and is not taken for a device name.
    if (readtypedvalue(tvaluekind::count, QStringLiteral("Port"), trimmed).number)
        return true;
    // The text cannot be empty here, which front() requires. A start like that of a number is
    // enough to refuse, so "9abc" is refused although it is not a number.
    const QChar first = trimmed.front();
    if (first.isDigit() || first == QLatin1Char('-') || first == QLatin1Char('+') ||
        first == QLatin1Char('.') || first == QLatin1Char(','))
        return true;
    // Control characters and slashes refuse the text wherever they stand, not just at the start.
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return true;
    }
    return false;
}

QStringList speedentries()
{
    return {QStringLiteral("115200"), QStringLiteral("57600"), QStringLiteral("38400"),
            QStringLiteral("19200"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("2400")};
}

QStringList dataentries()
{
    return {QStringLiteral("8"), QStringLiteral("7")};
}

QStringList stopentries()
{
    return {QStringLiteral("1"), QStringLiteral("2")};
}

QStringList parityentries()
{
    return {QStringLiteral("NO Parity"), QStringLiteral("ODD Parity"), QStringLiteral("EVEN Parity")};
}

QStringList flowentries()
{
    return {QStringLiteral("Hardware"), QStringLiteral("Xon/Xoff")};
}

int settingscode(const QString &text)
{
    return strtointsafe(text);
}

// Reads every key whatever the section's kind. Keys that write leaves out for that kind come back
// as the defaults here, so a network section normally yields 9600 baud, 8 data bits and 1 stop
// bit.
void devicesettings::read(const platform::IniFile &ini, const QString &section, const QString &defaultformat)
{
    baud = ini.readString(section, QStringLiteral("Baud"), QStringLiteral("9600"));
    data = ini.readString(section, QStringLiteral("Data"), QStringLiteral("8"));
    parity = settingscode(ini.readString(section, QStringLiteral("Parity"), QStringLiteral("0")));
    stop = ini.readString(section, QStringLiteral("Stop"), QStringLiteral("1"));
    flow = settingscode(ini.readString(section, QStringLiteral("Flow"), QStringLiteral("0")));
    format = ini.readString(section, QStringLiteral("Format"), defaultformat);
    binary = ini.readBool(section, QStringLiteral("Binary"), false);
    crc = ini.readBool(section, QStringLiteral("CRC"), false);
    hostname = ini.readString(section, QStringLiteral("Hostname"), QString());
    port = ini.readString(section, QStringLiteral("Port"), QString());
    usb = ini.readString(section, QStringLiteral("USB"), QString());
    saveasascii = ini.readBool(section, QStringLiteral("SaveAsAscii"), false);
}

// The counterpart of devicesection. Network sections carry the device name after the prefix, so
// only the start is compared, while "vcausb" must match whole. Everything else is serial:
// "vcanetLab" is network, "vcastr3" and even "vcausb2" are serial.
devicekind sectionkind(const QString &section)
{
    if (section.startsWith(QLatin1String("vcanet"), Qt::CaseInsensitive))
        return devicekind::network;
    if (section.compare(QLatin1String("vcausb"), Qt::CaseInsensitive) == 0)
        return devicekind::usb;
    return devicekind::serial;
}

bool devicesettings::write(platform::IniFile &ini, const QString &section) const
{
    // Only the keys of the section's own kind: a network device keeps no serial line settings, a
    // serial port no network address, so a value shown for one device never lands in another's.
    const devicekind kind = sectionkind(section);
    // The write call stands before "&& ok" in each line below, so a failed write does not skip the
    // later ones, and one failure is enough to make the result false.
    bool ok = true;
    if (kind == devicekind::serial) {
        ok = ini.writeString(section, QStringLiteral("Baud"), baud) && ok;
        ok = ini.writeString(section, QStringLiteral("Data"), data) && ok;
        ok = ini.writeString(section, QStringLiteral("Parity"), QString::number(parity)) && ok;
        ok = ini.writeString(section, QStringLiteral("Stop"), stop) && ok;
        ok = ini.writeString(section, QStringLiteral("Flow"), QString::number(flow)) && ok;
    }
    ok = ini.writeString(section, QStringLiteral("Format"), format) && ok;
    ok = ini.writeBool(section, QStringLiteral("Binary"), binary) && ok;
    ok = ini.writeBool(section, QStringLiteral("CRC"), crc) && ok;
    if (kind == devicekind::network) {
        ok = ini.writeString(section, QStringLiteral("Hostname"), hostname) && ok;
        ok = ini.writeString(section, QStringLiteral("Port"), port) && ok;
    } else {
        // "Hoya-USB" keeps its tracer's name in the serial port's section.
        ok = ini.writeString(section, QStringLiteral("USB"), usb) && ok;
    }
    ok = ini.writeBool(section, QStringLiteral("SaveAsAscii"), saveasascii) && ok;
    return ok;
}

// formatindex is a position in the list from tracerformats. Every value other than 2 and 3,
// including -1 for no format, leads to the serial section of the port: port "3" gives "vcastr3".
// Callers must handle the empty result, which means that there is no section to read or write.
QString devicesection(int formatindex, const QString &porttext, const QString &devicetext)
{
    // The network format without a device name has no section: the last one used may be another
    // device's or a serial port's.
    if (formatindex == 2)
        return devicetext.isEmpty() ? QString() : QStringLiteral("vcanet") + devicetext;
    if (formatindex == 3)
        return QStringLiteral("vcausb");
    return QStringLiteral("vcastr") + porttext;
}

bool writeportdevice(const QString &inifile, const QString &section, const QString &device,
                     const QString &adapter)
{
    // A name the file cannot hold as one value is refused before anything of the pair is written.
    if (device.contains(QLatin1Char('\n')) || adapter.contains(QLatin1Char('\n')))
        return false;
    platform::IniFile ini(inifile);
    {
        // Groups the changes to both keys. The inner block ends the update before the file is
        // opened again for the check below.
        platform::IniUpdate pair(ini, false);
        ini.writeString(section, QStringLiteral("Device"), device);
        // Without an adapter the old key is removed; otherwise the new device would stay paired
        // with the adapter of the one before.
        if (!adapter.isEmpty())
            ini.writeString(section, QStringLiteral("Adapter"), adapter);
        else if (ini.valueExists(section, QStringLiteral("Adapter")))
            ini.deleteKey(section, QStringLiteral("Adapter"));
        pair.finish();
    }
    // What the file holds afterwards is what counts: a save refused (a name the code page cannot
    // hold) or lost sets nothing.
    const platform::IniFile after(inifile);
    // A missing key reads as empty text, so a removed Adapter matches an empty adapter argument.
    return after.readString(section, QStringLiteral("Device"), QString()) == device &&
           after.readString(section, QStringLiteral("Adapter"), QString()) == adapter;
}

QString programsettings::readpassword(const platform::IniFile &ini)
{
    // No password is built in: without a stored one the settings lock has none, and no typed word
    // opens it (a word shipped with every copy would open every copy's lock).
    const QString stored = ini.readString(secdata, QStringLiteral("Password"), QString());
    if (stored.isEmpty())
        return QString();
    return decryptfromhex(stored);
}

// The value in use serves as the default, so an ini without the key leaves logging as it is.
bool programsettings::readfulllogging(const platform::IniFile &ini, bool current)
{
    return ini.readBool(seclogging, QStringLiteral("Full"), current);
}

// Fills all fields from the ini. The port and device need sorting out first, because defaultport
// may hold a port number, a port name, a network device or something unusable; afterwards it is
// always a port number text. What was replaced on the way is kept in refusedport or portasdevice.
void programsettings::read(const platform::IniFile &ini, const QString &defaultlanguage)
{
    password = readpassword(ini);
    simulationfile = ini.readString(secorbilex, QStringLiteral("simulationfile"), QString());
    defaultport = ini.readString(secorbilex, QStringLiteral("defaultport"), QStringLiteral("1"));
    defaultdevice = ini.readString(secorbilex, QStringLiteral("defaultdevice"), QString());
    // Older files kept the network device in defaultport: it is the device, the port the default. A
    // port written as a port name ("COM9") is that port.
    const QString port = serialporttext(defaultport);
    // Cleared on each read, so a second read does not report the findings of the first.
    refusedport.clear();
    portasdevice.clear();
    // A device of the [NetDevices] list is that device, whatever its name looks like.
    if (refusedporttext(defaultport) && !ini.readSection(secnetdevices).contains(defaultport.trimmed())) {
        // The refused text is kept as it was written, and port 1 takes its place. defaultdevice is
        // not touched on this path.
        refusedport = defaultport;
        defaultport = QStringLiteral("1");
    } else if (port.isEmpty()) {
        // An empty text is the first port listed.
        if (!defaultport.trimmed().isEmpty())
            portasdevice = defaultport;
        // A device stored under its own key wins over the one found in defaultport. With
        // defaultport "Lab" and no defaultdevice, the device becomes "Lab" and the port "1"; with
        // defaultdevice "Shop", that one stays and "Lab" is only noted in portasdevice.
        if (defaultdevice.isEmpty())
            defaultdevice = defaultport;
        defaultport = QStringLiteral("1");
    } else {
        defaultport = port;
    }
    language = ini.readString(secconfig, QStringLiteral("Language"), defaultlanguage);
    configset = ini.readBool(secconfig, QStringLiteral("Set"), false);
    // -1 stands for no stored position, which formatindex passes on as no choice.
    lasttimeformat = ini.readInteger(seclasttime, QStringLiteral("format"), -1);
    lasttimeformatname = ini.readString(seclasttime, QStringLiteral("Formatname"), QString());
    lastupload = ini.readString(seclasttime, QStringLiteral("upload"), QString());
    lastmeasurementsupload = ini.readString(seclasttime, QStringLiteral("measurementsupload"), QString());
    importfolder = ini.readString(QStringLiteral("Import"), QStringLiteral("Folder"), QString());
    importext = ini.readString(QStringLiteral("Import"), QStringLiteral("Ext"), QString());
    exportfolder = ini.readString(QStringLiteral("Export"), QStringLiteral("Folder"), QString());
    fenwrightfolder = ini.readString(QStringLiteral("Fenwright"), QStringLiteral("Folder"),
                                     QStringLiteral("private/folder/orbilex/"));
    drilledit = ini.readBool(secmisc, QStringLiteral("DrillEdit"), false);
    nossl = ini.readBool(secmisc, QStringLiteral("NoSSL"), false);
    // On when the key is missing, unlike the other switches of this section.
    shapeontrace = ini.readBool(secmisc, QStringLiteral("ShapeOnTrace"), true);
    minjobnolen = ini.readString(secmisc, QStringLiteral("MinJobNoLen"), QString());
    digimode = ini.readBool(secmisc, QStringLiteral("DigiMode"), false);
    controltolerance = ini.readInteger(QStringLiteral("Control"), QStringLiteral("Tolerance"), 5);
    netdevices = ini.readSection(secnetdevices);
}

// Finds the stored format in the list offered now, or gives -1. notoffered may be null and is set
// only when something was stored but is not in the list, so the caller should pass it in empty.
int programsettings::formatindex(const QStringList &formats, QString *notoffered) const
{
    // The name decides when there is one, because positions shift with the optional entry. A name
    // that is not in the list gives -1 without trying the stored position, which could now belong
    // to another format.
    if (!lasttimeformatname.isEmpty()) {
        const int at = int(formats.indexOf(lasttimeformatname));
        if (at < 0 && notoffered)
            *notoffered = lasttimeformatname;
        return at;
    }
    // For files without a name. The short list has 6 entries, so a stored 6, the last position of
    // the long list, is not offered there: the result is -1 and notoffered becomes "6".
    if (lasttimeformat >= 0 && lasttimeformat < formats.size())
        return lasttimeformat;
    if (lasttimeformat >= 0 && notoffered)
        *notoffered = QString::number(lasttimeformat);
    return -1;
}

// Stores the settings of one save. Keys outside the update, such as the password, defaultport and
// the folders, are not written here.
bool programsettings::write(const QString &inifile, const settingsupdate &update)
{
    platform::IniFile ini(inifile);
    // The whole set in one save: a program stopped part way leaves the set saved before, never some of
    // each.
    platform::IniUpdate whole(ini, false);
    bool ok = true;
    // The device list is touched only for the network format with a named device, since
    // devicesection gives an empty section without a name.
    if (update.formatindex == 2 && !update.section.isEmpty()) {
        // The name is both key and value, so each device has one entry and saving it again adds no
        // second. Nothing is deleted: a device that is absent from the update stays in the file.
        for (const QString &entry : update.netdevices) {
            if (!entry.isEmpty())
                ok = ini.writeString(secnetdevices, entry, entry) && ok;
        }
    }
    ok = ini.writeInteger(seclasttime, QStringLiteral("format"), update.formatindex) && ok;
    ok = ini.writeString(seclasttime, QStringLiteral("Formatname"), update.formatname) && ok;
    // An empty section means that no device was chosen. Its settings are skipped, while the
    // general ones are still saved.
    if (!update.section.isEmpty())
        ok = update.device.write(ini, update.section) && ok;
    ok = ini.writeBool(seclogging, QStringLiteral("Full"), update.fulllogging) && ok;
    // Only ever written as true: an update without configset leaves the stored mark alone instead
    // of clearing it.
    if (update.configset)
        ok = ini.writeBool(secconfig, QStringLiteral("Set"), true) && ok;
    ok = ini.writeString(secconfig, QStringLiteral("Language"), update.language) && ok;
    ok = ini.writeBool(secmisc, QStringLiteral("DrillEdit"), update.drilledit) && ok;
    ok = ini.writeBool(secmisc, QStringLiteral("NoSSL"), update.nossl) && ok;
    ok = ini.writeBool(secmisc, QStringLiteral("ShapeOnTrace"), update.shapeontrace) && ok;
    ok = ini.writeString(secmisc, QStringLiteral("MinJobNoLen"), update.minjobnolen) && ok;
    ok = ini.writeBool(secmisc, QStringLiteral("DigiMode"), update.digimode) && ok;
    // finish stands first so that it runs even when a write has failed; the other way round, "&&"
    // would skip it. True needs both the writes and the finish to succeed.
    return whole.finish() && ok;
}

// Without a set-up file the result has exists false, and no value is read into the other fields.
localsetup localsetup::read(const QString &localfolder)
{
    localsetup setup;
    const QString path = localfolder + localsetupininame;
    platform::IniFile ini(path);
    // The lookup ignores case, so a file whose name differs only in case counts as present.
    setup.exists = platform::fileExistsNoCase(path);
    if (!setup.exists)
        return setup;
    setup.alt = ini.readString(QStringLiteral("Folder"), QStringLiteral("Alt"), QString());
    setup.initiallanguage = ini.readString(QStringLiteral("Initial"), QStringLiteral("Language"), QString());
    return setup;
}

// Empties the value and keeps the key. A later read gives an empty initiallanguage, the same as
// for a file that never had the entry.
bool localsetup::clearinitiallanguage(const QString &localfolder)
{
    platform::IniFile ini(localfolder + localsetupininame);
    return ini.writeString(QStringLiteral("Initial"), QStringLiteral("Language"), QString());
}

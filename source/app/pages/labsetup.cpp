#include "app/pages/labsetup.h"

#include "app/labsettings.h"
#include "app/namematch.h"
#include "app/sizecorrection.h"
#include "app/typedvalue.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/cipher.h"
#include "foundation/stringlists.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

const QString sLab = QStringLiteral("Lab");
const QString sData = QStringLiteral("Data");
const QString sControl = QStringLiteral("Control");
const QString sCorrection = QStringLiteral("Correction");

QString slashed(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// A ciphered key, else the plain one, else def.
QString hexorplain(const platform::IniFile &ini, const QString &hexkey, const QString &plainkey,
                   const QString &def = QString())
{
    const QString hex = ini.readString(sData, hexkey, QString());
    if (!hex.isEmpty())
        return decryptfromhex(hex);
    return plainkey.isEmpty() ? def : ini.readString(sData, plainkey, def);
}

// Writes the accounts, their passwords and the two flags the account editor keeps into the laboratory's
// file (in memory during an update); false when a value could not be put.
bool putlabaccounts(platform::IniFile &ini, const QString &accounts, const QString &passwords, bool passive,
                    bool applycorrection, bool keepstored);

} // namespace

QString makelabid(const QString &name)
{
    QString id = name;
    for (QChar &c : id) {
        switch (c.unicode()) {
        case ' ':
        case '!':
        case '&':
        case '*':
        case ',':
        case '.':
        case '~':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return id;
}

QString labsetupfile(const QString &folder, const QString &labid)
{
    return platform::findPath(slashed(folder) + labid + QLatin1String(labinisuffix));
}

bool labsetupexists(const QString &folder, const QString &labid)
{
    return !labid.isEmpty() && QFileInfo(labsetupfile(folder, labid)).isFile();
}

QString labsetupid(const QString &shownlabid, const QString &shownname, const QString &name)
{
    if (!shownlabid.isEmpty() && name == shownname)
        return shownlabid;
    return makelabid(name);
}

QString labidnamed(const QString &folder, const QString &name, const QString &except)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return QString();
    for (const QString &file : labinifilenames(folder)) {
        const QString labid = labidfromfilename(file);
        if (labid.compare(except, Qt::CaseInsensitive) == 0)
            continue;
        const platform::IniFile ini(slashed(folder) + file);
        if (ini.readString(sLab, QStringLiteral("Name"), QString())
                .trimmed()
                .compare(wanted, Qt::CaseInsensitive) == 0)
            return labid;
    }
    return QString();
}

bool tlabsetupdata::uselan() const
{
    return site.isEmpty() || site == QLatin1String("LAN") || uselanlocal;
}

tlabsetupdata readlabsetup(const QString &folder, const QString &labid)
{
    const QString path = labsetupfile(folder, labid);
    const platform::IniFile ini(path);
    tlabsetupdata d;
    d.labid = labid;
    d.name = ini.readString(sLab, QStringLiteral("Name"), QString());
    d.site = ini.readString(sData, QStringLiteral("Site"), QString());
    d.username = hexorplain(ini, QStringLiteral("User2"), QStringLiteral("User"));
    d.passive = ini.readBool(sData, QStringLiteral("Passive"), false);
    d.applycorrection = ini.readBool(sData, QStringLiteral("ApplyCorrection"), false);
    // A password kept plain by an older file is the one its uploads use: shown, and written ciphered.
    d.ftppassword = hexorplain(ini, QStringLiteral("Password"), QStringLiteral("Apassword"));
    d.tracefolder = hexorplain(ini, QStringLiteral("Hosttracefolder2"), QStringLiteral("Hosttracefolder"),
                               QStringLiteral("traces"));
    bool stored = false;
    d.measurementsfolder = labmeasurementsfolder(path, &stored);
    d.measurementsworkedout = !stored;
    d.accounts = ini.readString(sData, QStringLiteral("UserAccountnumber"), QString());
    d.accountpasswords = ini.readString(sData, QStringLiteral("UserPassword"), QString());
    d.website = ini.readString(sData, QStringLiteral("Website"), QString());
    d.controlshape = ini.readBool(sControl, QStringLiteral("Shape"), true);
    d.controluploaddate = ini.readInteger(sData, QStringLiteral("ControlUploadDate"), 0);
    d.php = ini.readBool(sData, QStringLiteral("PHP"), true);
    d.nidek = ini.readBool(sData, QStringLiteral("Nidek"), false);
    d.forceascii = ini.readBool(sData, QStringLiteral("ForceASCII"), false);
    d.webservice = ini.readBool(sData, QStringLiteral("WebserviceUpload"), false);
    d.singlefolder = ini.readBool(sData, QStringLiteral("Singlefolder"), false);
    d.uselanlocal = ini.readBool(sData, QStringLiteral("UseLocalLAN"), false);
    d.measurements = ini.readBool(sData, QStringLiteral("Measurements"), false);
    d.plastic = ini.readString(sCorrection, QStringLiteral("Plastic"), QString());
    d.metal = ini.readString(sCorrection, QStringLiteral("Metal"), QString());
    d.rimless = ini.readString(sCorrection, QStringLiteral("Rimless"), QString());
    d.supra = ini.readString(sCorrection, QStringLiteral("Supra"), QString());
    d.fullrim = ini.readString(sCorrection, QStringLiteral("Fullrim"), d.metal);
    d.pattern = ini.readString(sCorrection, QStringLiteral("Pattern"), d.supra);
    return d;
}

QStringList labsetupunstorable(const tlabsetupdata &data)
{
    // The ciphered values are stored as hex text and always fit.
    const QList<QPair<const char *, const QString *>> plain{
        {"Name", &data.name},         {"Site", &data.site},         {"Account number", &data.accounts},
        {"Password", &data.accountpasswords}, {"Online Site", &data.website}, {"Plastic", &data.plastic},
        {"Metal", &data.metal},       {"Rimless", &data.rimless},   {"Supra", &data.supra},
        {"Full Rim", &data.fullrim},  {"Pattern", &data.pattern}};
    QStringList refused;
    for (const auto &value : plain) {
        if (value.second->contains(QLatin1Char('\n')) || value.second->contains(QLatin1Char('\r')) ||
            !platform::isAnsiRepresentable(*value.second))
            refused << QLatin1String(value.first);
    }
    if (data.name.contains(QLatin1Char('=')) && !refused.contains(QStringLiteral("Name")))
        refused << QStringLiteral("Name");
    // The ciphered values, the accounts' passwords among them, hold only what the cipher can.
    const auto cipherable = [](const QString &value) {
        bool made = false;
        encrypttohex(value, &made);
        return made;
    };
    const QList<QPair<const char *, const QString *>> ciphered{{"User Name", &data.username},
                                                               {"Password", &data.ftppassword},
                                                               {"Folder", &data.tracefolder},
                                                               {"Measurements", &data.measurementsfolder}};
    for (const auto &value : ciphered) {
        if (!cipherable(*value.second) && !refused.contains(QLatin1String(value.first)))
            refused << QLatin1String(value.first);
    }
    // The file's sections are found without regard to letter case: two accounts that differ only in
    // case would share one password section, and one would be sent with the other's password.
    QStringList seen;
    for (const tlabaccount &row : splitaccounts(data.accounts, data.accountpasswords)) {
        const bool twin = seen.contains(row.account.trimmed(), Qt::CaseInsensitive);
        seen << row.account.trimmed();
        if (twin && !refused.contains(QStringLiteral("Account number")))
            refused << QStringLiteral("Account number");
        if (!cipherable(row.password) && !refused.contains(QStringLiteral("Account password")))
            refused << QStringLiteral("Account password");
        // Each account keeps its password in a section of its name (accountisfilesection).
        if (!labaccountproblem(row.account, data.singlefolder).isEmpty() &&
            !refused.contains(QStringLiteral("Account number")))
            refused << QStringLiteral("Account number");
    }
    return refused;
}

QString labsetupentryproblem(const QString &folder, const tlabsetupdata &data)
{
    // Judged as the file gives the values back: without the blanks around them.
    const QString name = data.name.trimmed();
    const QStringList accounts = labentryaccounts(data.accounts.trimmed());
    for (const QString &file : labinifilenames(folder)) {
        const tlabentry other = readlabentry(folder, file);
        if (other.labid.compare(data.labid, Qt::CaseInsensitive) == 0)
            continue;
        for (const QString &account : other.accounts) {
            const QString entry = labentrytext(other.name, account);
            if (namesalike(name, entry))
                return programmessage(
                           QStringLiteral("The Name \"%1\" is the entry of the laboratory \"%2\" "
                                          "(Lab ID %3) for its account %4: the lists could not tell "
                                          "the two apart. Nothing was written."))
                    .arg(name, other.name, other.labid, account);
        }
        for (const QString &account : accounts) {
            const QString entry = labentrytext(name, account);
            if (namesalike(entry, other.name))
                return programmessage(
                           QStringLiteral("The account %1 makes the entry \"%2\", the Name of the "
                                          "laboratory of Lab ID %3: the lists could not tell the two "
                                          "apart. Nothing was written."))
                    .arg(account, entry, other.labid);
        }
    }
    return QString();
}

QString labsetupfolderproblem(const tlabsetupdata &data)
{
    // The copy route copies into the folder itself: it is written out whole, never a folder of the
    // program's working folder.
    if (data.uselan()) {
        if (data.tracefolder.trimmed().isEmpty())
            return programmessage(QStringLiteral("The laboratory's Folder is empty: a copy needs the whole path "
                                                 "of the laboratory's folder. Please fill in Folder."));
        if (!isfullfolderpath(data.tracefolder))
            return programmessage(QStringLiteral("The Folder \"%1\" is not a full path: please give Folder the "
                                                 "whole path of the laboratory's folder."))
                .arg(data.tracefolder);
    }
    return labsetupmeasurementsproblem(data);
}

QString labsetupmeasurementsproblem(const tlabsetupdata &data)
{
    // A worked-out folder follows the trace folder written; without "trace_files" in it a server keeps
    // its default folder and the copy route has none.
    const QString shown = data.measurementsfolder.trimmed();
    QString folder = shown;
    if (data.measurementsworkedout) {
        folder = workedoutmeasurementsfolder(data.tracefolder);
        if (folder.isEmpty() && !data.uselan())
            folder = QStringLiteral("measurements");
    }
    const auto istracefolder = [] {
        return programmessage(
            QStringLiteral("The measurement folder is the trace folder: measurements would replace "
                           "the laboratory's jobs. Please give Measurements a folder of its own."));
    };
    if (folder.isEmpty()) {
        if (!data.measurements)
            return QString();
        // The field shows a folder, the trace folder itself, which is why none is worked out from it.
        if (!shown.isEmpty() && measurementfolderistracefolder(shown, data.tracefolder, data.uselan()))
            return istracefolder();
        return programmessage(QStringLiteral("The Measurements page needs a measurement folder of the "
                                             "laboratory's own: please fill in Measurements."));
    }
    if (measurementfolderistracefolder(folder, data.tracefolder, data.uselan()))
        return istracefolder();
    // A laboratory that takes no measurements sends none there: an older file's relative default
    // (measurements) stays as it is, and the Measurements page refuses such a folder when it is used.
    if (data.uselan() && data.measurements && !isfullfolderpath(folder))
        return programmessage(
            QStringLiteral("The measurement folder is not a full path: please give Measurements "
                           "the whole path of the laboratory's folder."));
    return QString();
}

namespace
{

// Another laboratory's folder of the other kind than the one given whose copies the laboratory's folders
// (in own, as they will be written) would refuse (copyownfolderat): that laboratory's copies would stand
// among this laboratory's files of the kind given, and be refused from then on. Judged as that
// laboratory's own uploads judge them, with only the two laboratories' folders, so that what is named is
// this laboratory's doing. An empty caption when there is none.
townfolder heldlabfolder(const QList<townfolder> &own, const QString &labini, tlabfilekind kind)
{
    for (const townfolder &other : own) {
        if (other.lab.isEmpty() || other.kind == kind || samelabfile(labini, other.lab))
            continue;
        QList<townfolder> two;
        for (const townfolder &folder : own) {
            if (samelabfile(labini, folder.lab) || samelabfile(other.lab, folder.lab))
                two.append(folder);
        }
        if (!copyownfolderat(other.path, two, other.lab, other.kind).caption.isEmpty())
            return other;
    }
    return {};
}

} // namespace

QString labsetupownfolderproblem(const tlabsetupdata &data, const QList<townfolder> &given,
                                 const QString &labini, bool *infolder)
{
    if (infolder)
        *infolder = false;
    if (!data.uselan())
        return QString();
    const QString measurements = data.measurementsworkedout ? workedoutmeasurementsfolder(data.tracefolder)
                                                            : data.measurementsfolder.trimmed();
    // Judged as the copies are (copyownfolderat), with the laboratory's folders as they will be written
    // in place of those its file holds now: the program's own folders and the other laboratories'
    // folders of the other kind, both ways.
    QList<townfolder> own;
    for (const townfolder &folder : given) {
        if (!samelabfile(labini, folder.lab))
            own.append(folder);
    }
    if (!labini.isEmpty()) {
        const QString name = data.name.trimmed().isEmpty() ? data.labid : data.name.trimmed();
        own.append({programmessage(QStringLiteral("the Folder of the laboratory \"%1\"")).arg(name),
                    data.tracefolder, true, labini});
        if (!measurements.isEmpty())
            own.append(
                {programmessage(QStringLiteral("the Measurements folder of the laboratory \"%1\"")).arg(name),
                 measurements, true, labini, tlabfilekind::measurements});
    }
    if (const townfolder at = copyownfolderat(data.tracefolder, own, labini, tlabfilekind::jobs);
        !at.caption.isEmpty()) {
        if (infolder)
            *infolder = true;
        if (!at.lab.isEmpty())
            return programmessage(
                       QStringLiteral("The Folder \"%1\" is %2, or lies inside it: the laboratory's copies "
                                      "would replace that laboratory's files. Please give the laboratory "
                                      "a folder of its own."))
                .arg(data.tracefolder, at.caption);
        return programmessage(
                   QStringLiteral("The Folder \"%1\" is one of the program's own folders, or lies "
                                  "inside one (%2): the laboratory's copies would replace the "
                                  "program's files. Please give the laboratory a folder of its own."))
            .arg(data.tracefolder, at.caption);
    }
    if (const townfolder held = heldlabfolder(own, labini, tlabfilekind::jobs); !held.caption.isEmpty()) {
        if (infolder)
            *infolder = true;
        return programmessage(QStringLiteral("The Folder \"%1\" holds %2: that laboratory's measurements "
                                             "would stand among this laboratory's jobs. Please give the "
                                             "laboratory a folder of its own."))
            .arg(data.tracefolder, held.caption);
    }
    if (const townfolder at = copyownfolderat(measurements, own, labini, tlabfilekind::measurements);
        !at.caption.isEmpty()) {
        if (!at.lab.isEmpty())
            return programmessage(
                       QStringLiteral("The Measurements folder \"%1\" is %2, or lies inside it: the "
                                      "laboratory's copies would replace that laboratory's files. Please "
                                      "give Measurements a folder of the laboratory's own."))
                .arg(measurements, at.caption);
        return programmessage(
                   QStringLiteral(
                       "The Measurements folder \"%1\" is one of the program's own folders, or lies "
                       "inside one (%2): the laboratory's copies would replace the program's files. "
                       "Please give Measurements a folder of the laboratory's own."))
            .arg(measurements, at.caption);
    }
    if (const townfolder held = heldlabfolder(own, labini, tlabfilekind::measurements);
        !held.caption.isEmpty())
        return programmessage(QStringLiteral("The Measurements folder \"%1\" holds %2: that laboratory's "
                                             "jobs would stand among this laboratory's measurements. Please "
                                             "give Measurements a folder of the laboratory's own."))
            .arg(measurements, held.caption);
    return QString();
}

QString labsetupcorrectionsproblem(tlabsetupdata &data)
{
    const std::pair<QString *, const char *> fields[] = {
        {&data.plastic, "Plastic"}, {&data.metal, "Metal"},      {&data.rimless, "Rimless"},
        {&data.supra, "Supra"},     {&data.fullrim, "Full Rim"}, {&data.pattern, "Pattern"}};
    for (const auto &[text, caption] : fields) {
        const ttypedvalue typed =
            readtypedvalue(tvaluekind::correction, {-tsizecorrection::maximum, tsizecorrection::maximum},
                           QString::fromLatin1(caption), *text, true);
        if (!typed.accepted)
            return typed.message;
        *text = typed.text;
    }
    return {};
}

tlabsetupwrite writelabsetup(const QString &folder, const tlabsetupdata &given)
{
    tlabsetupdata data = given;
    if (data.measurementsworkedout)
        data.measurementsfolder = workedoutmeasurementsfolder(data.tracefolder);
    tlabsetupwrite result;
    result.labid = data.labid.isEmpty() ? makelabid(data.name) : data.labid;
    if (result.labid.isEmpty())
        return result;
    // A lab id that would leave the laboratory folder is no lab id.
    if (result.labid.contains(QLatin1Char('/')) || result.labid.contains(QLatin1Char('\\')) ||
        result.labid == QLatin1String("..")) {
        result.errors << QStringLiteral("Lab ID");
        result.labid.clear();
        return result;
    }
    // A value the file or the cipher cannot hold would stop the write part way: nothing is written,
    // no folder made.
    if (const QStringList refused = labsetupunstorable(data); !refused.isEmpty()) {
        result.errors << refused;
        return result;
    }
    QDir().mkpath(folder);
    platform::IniFile ini(labsetupfile(folder, result.labid));
    // Every value in one save of the file: a program stopped part way leaves the laboratory as it was,
    // never some values of each.
    platform::IniUpdate whole(ini, false);
    bool ok = true;
    QStringList named; // every value put, named as the page names it
    auto put = [&](const QString &section, const QString &key, const QString &value, const QString &what) {
        named << what;
        if (!ini.writeString(section, key, value)) {
            ok = false;
            result.errors << what;
        }
    };
    auto putbool = [&](const QString &section, const QString &key, bool value) {
        named << key;
        if (!ini.writeBool(section, key, value)) {
            ok = false;
            result.errors << key;
        }
    };
    // A ciphered value that cannot be made keeps the one stored.
    auto puthex = [&](const QString &key, const QString &value, const QString &what) {
        bool made = false;
        const QString hex = encrypttohex(value, &made);
        if (!made) {
            named << what;
            result.errors << what;
            return false;
        }
        const qsizetype failures = result.errors.size();
        put(sData, key, hex, what);
        return result.errors.size() == failures;
    };

    put(sLab, QStringLiteral("Name"), data.name, QStringLiteral("Name"));
    put(sData, QStringLiteral("Site"), data.site, QStringLiteral("Site"));
    putbool(sData, QStringLiteral("Passive"), data.passive);
    putbool(sData, QStringLiteral("ApplyCorrection"), data.applycorrection);
    puthex(QStringLiteral("User2"), data.username, QStringLiteral("User Name"));
    // The plain key of an older file would stand in for a password cleared here: once the password is
    // held ciphered, it goes.
    if (puthex(QStringLiteral("Password"), data.ftppassword, QStringLiteral("Password")) &&
        ini.valueExists(sData, QStringLiteral("Apassword")) && !ini.deleteKey(sData, QStringLiteral("Apassword"))) {
        ok = false;
        result.errors << QStringLiteral("Password");
    }
    puthex(QStringLiteral("Hosttracefolder2"), data.tracefolder, QStringLiteral("Folder"));
    // A trace folder is never stored as the measurement folder.
    puthex(QStringLiteral("HostMeasurementfolder2"),
           measurementfolderistracefolder(data.measurementsfolder, data.tracefolder, data.uselan())
               ? QString()
               : data.measurementsfolder,
           QStringLiteral("Measurements"));
    put(sData, QStringLiteral("UserAccountnumber"), data.accounts, QStringLiteral("Account number"));
    put(sData, QStringLiteral("UserPassword"), data.accountpasswords, QStringLiteral("Account password"));
    put(sData, QStringLiteral("Website"), data.website, QStringLiteral("Online Site"));
    putbool(sData, QStringLiteral("Measurements"), data.measurements);
    putbool(sData, QStringLiteral("PHP"), data.php);
    putbool(sData, QStringLiteral("Nidek"), data.nidek);
    putbool(sData, QStringLiteral("ForceASCII"), data.forceascii);
    putbool(sData, QStringLiteral("Singlefolder"), data.singlefolder);
    putbool(sData, QStringLiteral("UseLocalLan"), data.uselanlocal);
    putbool(sControl, QStringLiteral("Shape"), data.controlshape);
    put(sCorrection, QStringLiteral("Plastic"), data.plastic, QStringLiteral("Plastic"));
    put(sCorrection, QStringLiteral("Metal"), data.metal, QStringLiteral("Metal"));
    put(sCorrection, QStringLiteral("Rimless"), data.rimless, QStringLiteral("Rimless"));
    put(sCorrection, QStringLiteral("Supra"), data.supra, QStringLiteral("Supra"));
    put(sCorrection, QStringLiteral("Fullrim"), data.fullrim, QStringLiteral("Full Rim"));
    put(sCorrection, QStringLiteral("Pattern"), data.pattern, QStringLiteral("Pattern"));

    // The accounts' passwords as the uploads read them: a laboratory written for the first time has
    // had no lab id for the account editor to write them under.
    named << QStringLiteral("Accounts");
    if (!putlabaccounts(ini, data.accounts, data.accountpasswords, data.passive, data.applycorrection,
                        true)) {
        ok = false;
        result.errors << QStringLiteral("Accounts");
    }
    // A file that could not be saved keeps every value it held.
    if (!whole.finish()) {
        ok = false;
        for (const QString &what : std::as_const(named))
            if (!result.errors.contains(what))
                result.errors << what;
    }

    result.measurementsfolder = labmeasurementsfolder(ini.fileName());
    // Only full paths are made: a relative one would be made in the program's working folder. A folder
    // is found in any letter case, as the copies find it: one that is there under another spelling is
    // never made again beside it, nor is a missing part made beside a folder that holds it.
    if (data.site.compare(QLatin1String("LAN"), Qt::CaseInsensitive) == 0 || data.uselanlocal) {
        for (const QString &made : {data.tracefolder, result.measurementsfolder}) {
            const QString path = platform::findPath(platform::normalizeSeparators(made.trimmed()));
            if (path.startsWith(QLatin1Char('/')) && !QFileInfo(path).isDir())
                QDir().mkpath(path);
        }
    }
    result.written = ok || QFileInfo::exists(ini.fileName());
    return result;
}

bool deletelabsetup(const QString &folder, const QString &labid)
{
    if (labid.isEmpty())
        return false;
    const QString path = labsetupfile(folder, labid);
    return !QFileInfo::exists(path) || QFile::remove(path);
}

QList<tlabaccount> splitaccounts(const QString &accounts, const QString &passwords)
{
    QStringList names;
    QStringList secrets;
    if (!accounts.isEmpty())
        strtolist(accounts, names, QLatin1Char(':'));
    if (!passwords.isEmpty())
        strtolist(passwords, secrets, QLatin1Char(':'));
    QList<tlabaccount> rows;
    for (qsizetype i = 0; i < names.size(); ++i)
        rows.append({names.at(i), i < secrets.size() ? secrets.at(i) : QString()});
    return rows;
}

void joinaccounts(const QList<tlabaccount> &rows, QString &accounts, QString &passwords)
{
    QStringList names;
    QStringList secrets;
    for (const tlabaccount &row : rows) {
        names << row.account;
        secrets << row.password;
    }
    accounts = listtostrplain(names, QLatin1Char(':'));
    passwords = listtostrplain(secrets, QLatin1Char(':'));
}

bool updateaccountrow(QList<tlabaccount> &rows, const QString &account, const QString &password)
{
    const QString wanted = account.trimmed();
    if (wanted.isEmpty())
        return false;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows[i].account.compare(wanted, Qt::CaseInsensitive) == 0) {
            rows[i].password = password;
            return true;
        }
    }
    rows.append({wanted, password});
    return true;
}

bool writelabaccounts(const QString &folder, const QString &labid, const QString &accounts,
                      const QString &passwords, bool passive, bool applycorrection, bool keepstored)
{
    if (labid.isEmpty())
        return false;
    platform::IniFile ini(labsetupfile(folder, labid));
    // The accounts and their passwords in one save of the file.
    platform::IniUpdate whole(ini, false);
    const bool ok = putlabaccounts(ini, accounts, passwords, passive, applycorrection, keepstored);
    return whole.finish() && ok;
}

namespace
{

bool putlabaccounts(platform::IniFile &ini, const QString &accounts, const QString &passwords, bool passive,
                    bool applycorrection, bool keepstored)
{
    bool ok = ini.writeBool(sData, QStringLiteral("Passive"), passive);
    ok = ini.writeBool(sData, QStringLiteral("ApplyCorrection"), applycorrection) && ok;
    ok = ini.writeString(sData, QStringLiteral("UserAccountnumber"), accounts) && ok;
    ok = ini.writeString(sData, QStringLiteral("UserPassword"), passwords) && ok;
    for (const tlabaccount &row : splitaccounts(accounts, passwords)) {
        if (row.account.isEmpty())
            continue;
        if (keepstored && row.password.isEmpty() &&
            !ini.readString(row.account, QStringLiteral("Password"), QString()).isEmpty())
            continue;
        bool made = false;
        const QString hex = encrypttohex(row.password, &made);
        ok = made && ini.writeString(row.account, QStringLiteral("Password"), hex) && ok;
    }
    return ok;
}

} // namespace

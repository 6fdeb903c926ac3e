// The laboratories' upload ini files.

#include "app/labsettings.h"

#include "app/uploadroutes.h"
#include "app/userconst.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/qvlpost.h"
#include "foundation/stringlists.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace
{

// The section names are shared by the readers and by mergelabconfig, so a merged value is looked
// up later under the very section it was written to.
const QString sLab = QStringLiteral("Lab");
const QString sData = QStringLiteral("Data");
const QString sCorrection = QStringLiteral("Correction");
const QString sControl = QStringLiteral("Control");
const QString sRequired = QStringLiteral("Required");
const QString sOrbilex = QStringLiteral("Orbilex");

// The ID is compared in two ways, ignoring case: as a whole by isfamilybase and as a beginning by
// isfamilymember.
const QString familybase = QStringLiteral("Seiko");

QString str(const platform::IniFile &ini, const QString &section, const QString &key,
            const QString &def = QString())
{
    return ini.readString(section, key, def);
}

// The deciphered value of the enciphered key, else the plain key.
QString hexorplain(const platform::IniFile &ini, const QString &hexkey, const QString &plainkey,
                   const QString &def = QString())
{
    // An empty deciphered text counts as no value, so the plain key is read instead. The default
    // applies only to that second read.
    const QString value = decryptfromhex(str(ini, sData, hexkey));
    return value.isEmpty() ? str(ini, sData, plainkey, def) : value;
}

// An empty folder stays empty, so that adding a file name gives a relative path. With a slash it
// would point at the root.
QString ensureslash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

// Both tests ignore case. A name that holds the longer marker is turned down even when it also
// ends in the right suffix.
bool islabinifilename(const QString &filename)
{
    return filename.endsWith(QLatin1String(labinisuffix), Qt::CaseInsensitive) &&
           !filename.contains(QLatin1String(".iniupload.ini"), Qt::CaseInsensitive);
}

// The end is cut by length alone, without looking at it, so the name should have passed
// islabinifilename first. sizeof counts the closing zero of the suffix, hence the 1 taken off. The
// lower bound of 0 matters because left() returns the whole string for a negative count; a name
// shorter than the suffix gives an empty ID.
QString labidfromfilename(const QString &filename)
{
    return filename.left(qMax<qsizetype>(0, filename.size() - qsizetype(sizeof(labinisuffix) - 1)));
}

QStringList labinifilenames(const QString &folder)
{
    QStringList result;
    // QDir takes an empty path for the current directory, so without this test an unset folder
    // would list whatever lies there.
    if (folder.isEmpty())
        return result;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        if (islabinifilename(name))
            result.append(name);
    }
    return result;
}

// The list has the form "12:7|34:0". Account "34" gives "0", and an account that is not in it
// gives def. The account is compared without regard to case and the first match wins.
QString findaccountvalue(const QString &def, const QString &account, const QString &list)
{
    const QStringList entries = list.split(QLatin1Char('|'));
    for (const QString &entry : entries) {
        if (entry.isEmpty())
            continue;
        const QStringList parts = entry.split(QLatin1Char(':'));
        // A matching entry without a colon gives an empty text, not def, because value(1) is then
        // out of range. Anything after a second colon is dropped: "12:7:9" gives "7".
        if (parts.at(0).compare(account, Qt::CaseInsensitive) == 0)
            return parts.value(1);
    }
    return def;
}

// A Name may itself hold colons, so the entry is first tried whole and then cut at each colon from
// the right, and the longest listed Name wins. With only "A" listed, "A:B:12" is tried as
// "A:B:12", "A:B" and "A", and gives the account "B:12". An empty file in the result tells the
// caller that no laboratory was found.
tlabentryname readlabentryname(const tstringlist &labinilist, const QString &entry)
{
    tlabentryname read;
    read.name = entry;
    read.file = labinifilefor(labinilist, entry);
    if (!read.file.isEmpty())
        return read;
    // The step tests for colon > 0 because lastIndexOf takes a start of -1 as the last character:
    // a colon at position 0 would start the search again from the end and the loop would not
    // finish.
    for (qsizetype colon = entry.lastIndexOf(QLatin1Char(':')); colon >= 0;
         colon = colon > 0 ? entry.lastIndexOf(QLatin1Char(':'), colon - 1) : -1) {
        const QString name = entry.left(colon);
        const QString file = labinifilefor(labinilist, name);
        if (!file.isEmpty()) {
            read.name = name;
            read.account = entry.mid(colon + 1);
            read.file = file;
            return read;
        }
    }
    // No laboratory: the entry as a name and an account, as the lists make them.
    if (const qsizetype colon = entry.indexOf(QLatin1Char(':')); colon >= 0) {
        read.name = entry.left(colon);
        read.account = entry.mid(colon + 1);
    }
    return read;
}

// Builds the text that readlabentryname takes apart again. Without an account there is no colon,
// so the entry is the bare Name.
QString labentrytext(const QString &labname, const QString &account)
{
    return account.isEmpty() ? labname : labname + QLatin1Char(':') + account;
}

// Each line is "Name=file", split at its first "=". The Name must match exactly, case included.
// The search runs from the end, so the last of several lines with one Name wins. An empty result
// means that the Name is not listed.
QString labinifilefor(const tstringlist &labinilist, const QString &labname)
{
    const QStringList &lines = labinilist.strings();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString &line = lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq) == labname)
            return line.mid(eq + 1);
    }
    return QString();
}

tlabentry readlabentry(const QString &folder, const QString &filename)
{
    const platform::IniFile ini(ensureslash(folder) + filename);
    tlabentry entry;
    entry.filename = filename;
    entry.labid = labidfromfilename(filename);
    entry.name = str(ini, sLab, QStringLiteral("Name"));
    const QString accounts = str(ini, sData, QStringLiteral("UserAccountnumber"));
    // Accounts that the lists could not keep apart are collected separately, so that buildlablists
    // can tell the user why they are not offered.
    entry.accounts = labentryaccounts(accounts, &entry.refusedaccounts);
    entry.resetallowed = ini.readBool(sControl, QStringLiteral("ResetAllowed"), true);
    entry.controlshape = ini.readBool(sControl, QStringLiteral("Shape"), true);
    entry.controldays = str(ini, sControl, QStringLiteral("LocalDays"));
    // LocalDays goes before Days. mergelabconfig writes Days but not LocalDays, so a value set
    // locally survives a download. readlabsettings keeps the same order, and the two must stay
    // alike.
    if (entry.controldays.isEmpty())
        entry.controldays = str(ini, sControl, QStringLiteral("Days"));
    return entry;
}

// A colon separates accounts and also divides Name from account in an entry, while a double quote
// marks quoting in the account list. An account holding either would not come back whole.
bool accountsplits(const QString &account)
{
    return account.contains(QLatin1Char(':')) || account.contains(QLatin1Char('"'));
}

// Gives the accounts to be offered as entries of their own. "12:34" gives "12" and "34". A plain
// "12" gives an empty list: the laboratory is then offered by its Name alone, and readlabsettings
// takes the account from the ini itself. The refused accounts are appended only if the caller
// passes a list for them.
QStringList labentryaccounts(const QString &accounts, QStringList *refused)
{
    QStringList offered;
    // The account editor writes an account holding ":" in double quotes: it is read whole, and left
    // out, as one the lists would split.
    if (!accounts.contains(QLatin1Char(':')) && !accounts.contains(QLatin1Char('"')))
        return offered;
    QStringList read;
    strtolist(accounts, read, QLatin1Char(':'));
    for (const QString &account : std::as_const(read)) {
        if (account.isEmpty())
            continue;
        if (!accountsplits(account))
            offered << account;
        else if (refused)
            *refused << account;
    }
    return offered;
}

// Works in three passes: collect the texts each laboratory gives, judge them against each other,
// then list what is left. Nothing is listed before the judging ends, because a later laboratory
// can still withdraw an earlier one.
tlablists buildlablists(const QList<tlabentry> &labs)
{
    tlablists lists;
    // refusedentries and refusals run in parallel, one reason for each text. A text refused twice
    // keeps its first reason, so the two lists stay the same length.
    const auto refuse = [&lists](const QString &text, const QString &why) {
        if (!lists.refusedentries.contains(text)) {
            lists.refusedentries << text;
            lists.refusals << why;
        }
    };
    const auto labtext = [](const tlabentry &lab) {
        return programmessage(QStringLiteral("\"%1\" (Lab ID %2)")).arg(lab.name, lab.labid);
    };
    // The texts each laboratory gives: its Name and its entries.
    QList<QStringList> texts;
    for (const tlabentry &lab : labs) {
        // The Name stands first and the entries follow. The last pass relies on this when it takes
        // mid(1) as the entries.
        QStringList own{lab.name};
        for (const QString &account : lab.accounts)
            own << labentrytext(lab.name, account);
        texts << own;
    }
    QList<bool> offered(labs.size(), true);
    for (qsizetype i = 0; i < labs.size(); ++i) {
        const tlabentry &lab = labs.at(i);
        // labinifilefor splits a line at its first "=", so the Name "A=B" would be read back as
        // "A" with a file name beginning "B=".
        if (lab.name.contains(QLatin1Char('='))) {
            offered[i] = false;
            refuse(lab.name, programmessage(QStringLiteral("The laboratory %1 is not listed: its Name holds "
                                                           "\"=\", which the laboratory list cannot keep. "
                                                           "Please rename it on Lab set up."))
                                 .arg(labtext(lab)));
        }
        for (const QString &account : lab.refusedaccounts)
            refuse(labentrytext(lab.name, account),
                   programmessage(QStringLiteral("The account \"%1\" of the laboratory %2 is not listed: it "
                                                 "holds \":\" or a double quote, and the lists would read it "
                                                 "as two accounts. Please change it on Lab set up."))
                       .arg(account, labtext(lab)));
        // A laboratory whose accounts are all refused has no entry to offer.
        if (lab.accounts.isEmpty() && !lab.refusedaccounts.isEmpty())
            offered[i] = false;
        // Comparing only with earlier laboratories visits each pair once. Say one laboratory is
        // named "A:1" and another "A" has the accounts 1 and 2. Both give "A:1", so that text is
        // refused. It is the first one's Name, so that laboratory is withdrawn altogether, while
        // the second is still offered through "A:2".
        for (qsizetype j = 0; j < i; ++j) {
            for (const QString &text : texts.at(i)) {
                if (!texts.at(j).contains(text))
                    continue;
                const QString why =
                    programmessage(
                        QStringLiteral("The laboratories %1 and %2 both give \"%3\": nothing is "
                                       "sent through it until one of them is renamed on Lab set up."))
                        .arg(labtext(labs.at(j)), labtext(lab), text);
                refuse(text, why);
                // A Name two laboratories share finds neither laboratory's file: none of their entries
                // is offered.
                for (const qsizetype k : {i, j}) {
                    if (labs.at(k).name == text) {
                        offered[k] = false;
                        for (const QString &entry : texts.at(k))
                            refuse(entry, why);
                    }
                }
            }
        }
    }
    for (qsizetype i = 0; i < labs.size(); ++i) {
        if (!offered.at(i))
            continue;
        const tlabentry &lab = labs.at(i);
        // With accounts, only the "Name:account" texts are offered and the bare Name is not.
        // Without accounts the Name is the one entry.
        const QStringList entries = lab.accounts.isEmpty() ? QStringList{lab.name} : texts.at(i).mid(1);
        for (const QString &entry : entries) {
            if (!lists.refusedentries.contains(entry))
                lists.entries << entry;
        }
        // The Name and its ini line are kept even if single entries were refused, since the
        // remaining entries need the line to find their file.
        lists.names << lab.name;
        lists.inilines << lab.name + QLatin1Char('=') + lab.filename;
    }
    return lists;
}

// The number of days also works as a switch: 98 still asks for the control shape, 99 or more does
// not.
bool labwantscontrolshape(const tlabentry &entry, bool nodevice)
{
    return entry.controlshape && !nodevice && strtointsafe(entry.controldays) <= 98;
}

bool isfamilybase(const QString &labid)
{
    return labid.compare(familybase, Qt::CaseInsensitive) == 0;
}

// Only as many characters are compared as the shorter of the two IDs has. The base ID with
// anything after it is a member, and so is an ID that is just the beginning of the base ID. The
// empty ID has to be ruled out first, since comparing no characters would match. The base is not
// its own member, so sharefamilysite never treats one entry as both.
bool isfamilymember(const QString &labid)
{
    if (labid.isEmpty() || isfamilybase(labid))
        return false;
    const qsizetype n = qMin(labid.size(), familybase.size());
    return QStringView(labid).left(n).compare(QStringView(familybase).left(n), Qt::CaseInsensitive) == 0;
}

void sharefamilysite(const QString &folder, const QList<tlabentry> &entries)
{
    QString basefile;
    QStringList members;
    for (const tlabentry &entry : entries) {
        if (isfamilybase(entry.labid))
            basefile = entry.filename;
        else if (isfamilymember(entry.labid))
            members.append(entry.filename);
    }
    // Without a base the Site would be read as empty, and writing that to the members would make
    // readlabsettings take them for LAN laboratories.
    if (basefile.isEmpty() || members.isEmpty())
        return;
    const platform::IniFile base(ensureslash(folder) + basefile);
    const QString site = str(base, sData, QStringLiteral("Site"));
    const QString website = str(base, sData, QStringLiteral("Website"));
    // The base's values replace the members' own as they are, including empty ones.
    for (const QString &member : std::as_const(members)) {
        platform::IniFile ini(ensureslash(folder) + member);
        ini.writeString(sData, QStringLiteral("Site"), site);
        ini.writeString(sData, QStringLiteral("Website"), website);
    }
}

// Reads the route and options for one account of a laboratory. Missing keys take the defaults
// given here, so an ini that lacks most of them still gives a complete set of settings.
tlabsettings readlabsettings(const QString &inipath, const QString &account)
{
    const platform::IniFile ini(inipath);
    tlabsettings s;
    s.LiveIniname = inipath;
    s.labname = str(ini, sLab, QStringLiteral("Name"));
    s.Hostftpsite = str(ini, sData, QStringLiteral("Site"));
    s.UseLANLocal = ini.readBool(sData, QStringLiteral("UseLocalLAN"), false);
    // One of three conditions is enough: no Site, the Site "LAN" in exactly these capitals, or the
    // local switch. labmeasurementsfolder makes the same choice for its copy route, so a change
    // here belongs there too.
    s.UseLan = s.Hostftpsite.isEmpty() || s.Hostftpsite == QLatin1String("LAN") || s.UseLANLocal;
    s.ftpuser = hexorplain(ini, QStringLiteral("User2"), QStringLiteral("User"));
    s.ftppassword = hexorplain(ini, QStringLiteral("Password"), QStringLiteral("Apassword"));
    s.passive = ini.readBool(sData, QStringLiteral("Passive"), false);
    s.ApplyCorrection = ini.readBool(sData, QStringLiteral("ApplyCorrection"), false);
    s.Hosttracefolder = hexorplain(ini, QStringLiteral("Hosttracefolder2"), QStringLiteral("Hosttracefolder"),
                                   QStringLiteral("traces"));

    // An account chosen by the caller goes before the one in the ini.
    s.Useraccountnumber = account.isEmpty() ? str(ini, sData, QStringLiteral("UserAccountnumber")) : account;
    // Each account has a section named after it that holds its password. Without an account there
    // is no section to read, and the password stays unset.
    if (!s.Useraccountnumber.isEmpty())
        s.Useraccountpassword = decryptfromhex(str(ini, s.Useraccountnumber, QStringLiteral("Password")));

    s.Plasticcorr = str(ini, sCorrection, QStringLiteral("Plastic"));
    s.Metalcorr = str(ini, sCorrection, QStringLiteral("Metal"));
    s.Rimlesscorr = str(ini, sCorrection, QStringLiteral("Rimless"));
    s.Supracorr = str(ini, sCorrection, QStringLiteral("Supra"));
    // Fullrim falls back on Metal, and Pattern below on Supra, so those two must be read before
    // this point.
    s.Fullrimcorr = str(ini, sCorrection, QStringLiteral("Fullrim"), s.Metalcorr);
    s.Patterncorr = str(ini, sCorrection, QStringLiteral("Pattern"), s.Supracorr);
    s.labwebsite = str(ini, sData, QStringLiteral("Website"));
    s.Userlastchecked = str(ini, sData, QStringLiteral("Userlastchecked"));

    s.controlshape = ini.readBool(sControl, QStringLiteral("Shape"), true);
    QString days = str(ini, sControl, QStringLiteral("LocalDays"));
    if (days.isEmpty())
        days = str(ini, sControl, QStringLiteral("Days"));
    // The value for the account in List goes before the general number of days. With days "30" and
    // List "12:7|34:0", account 34 gets "0" and account 56 gets "30".
    s.Controldays = findaccountvalue(days, s.Useraccountnumber, str(ini, sControl, QStringLiteral("List")));
    s.ControlFolder = findaccountvalue(QStringLiteral("0"), s.Useraccountnumber,
                                       str(ini, QStringLiteral("ControlFolder"), QStringLiteral("List")));

    s.UseNidek = ini.readBool(sData, QStringLiteral("Nidek"), false);
    s.ForceAscii = ini.readBool(sData, QStringLiteral("ForceAscii"), false);
    s.URLtocall = str(ini, sData, QStringLiteral("URL"));
    s.UsePHP = ini.readBool(sData, QStringLiteral("PHP"), true);
    s.Measurements = ini.readBool(sData, QStringLiteral("Measurements"), false);
    // One key holds either a switch or the web service itself, told apart by length. Up to five
    // characters, enough for "False", it is read as a switch. From six on, the text is the
    // service, and its presence alone turns the upload on.
    const QString service = str(ini, sData, QStringLiteral("WebserviceUpload"));
    if (service.size() < 6) {
        s.UseWebService = ini.readBool(sData, QStringLiteral("WebserviceUpload"), false);
        s.Labwebservice.clear();
    } else {
        s.UseWebService = true;
        s.Labwebservice = service;
    }
    s.UploadAnyway = ini.readBool(sData, QStringLiteral("UploadAnyway"), false);
    s.bespoketvqsname = str(ini, sData, QStringLiteral("Remote"));
    s.bespokemanualname = str(ini, sData, QStringLiteral("Manual"));
    s.BespokeInstallername = str(ini, sData, QStringLiteral("Installer"));
    s.Singlefolder = ini.readBool(sData, QStringLiteral("Singlefolder"), false);
    s.labcontroldate = ini.readInteger(sData, QStringLiteral("ControlUploadDate"), 0);
    s.Launchfromweb = ini.readBool(sOrbilex, QStringLiteral("Launchfromweb"), false);
    s.TraceFolder = str(ini, sData, QStringLiteral("TraceFolder"));
    return s;
}

QString labtracefolder(const tlabsettings &settings)
{
    QString folder = settings.TraceFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

// On false the caller's settings are left untouched. An entry without an account passes an empty
// one on, so readlabsettings uses the ini's own.
bool readlabroute(const tstringlist &labinilist, const QString &labfolder, const QString &entry,
                  tlabsettings &settings)
{
    const tlabentryname lab = readlabentryname(labinilist, entry);
    if (lab.file.isEmpty())
        return false;
    settings = readlabsettings(ensureslash(labfolder) + lab.file, lab.account);
    return true;
}

// "jobs/trace_files/ab" gives "jobs/measurements/ab". An empty result means that the trace folder
// offers nothing to work from, and the caller goes on to its next source.
QString workedoutmeasurementsfolder(const QString &tracefolder)
{
    const QString from = QStringLiteral("trace_files");
    if (!tracefolder.contains(from, Qt::CaseInsensitive))
        return QString();
    QString folder = tracefolder;
    folder.replace(from, QStringLiteral("measurements"), Qt::CaseInsensitive);
    return folder;
}

// Tells a path that stands by itself from one that depends on a current folder. "/x" and "C:/x"
// are full, while "C:x" and "C:" are not.
bool isfullfolderpath(const QString &folder)
{
    const QString path = platform::normalizeSeparators(folder.trimmed());
    if (path.startsWith(QLatin1Char('/')))
        return true;
    // The length is tested first, so that the three characters exist. isLetter() also accepts
    // letters such as "é", so the limit of 128 keeps drive letters to plain A to Z.
    return path.size() >= 3 && path.at(0).isLetter() && path.at(0).unicode() < 128 &&
           path.at(1) == QLatin1Char(':') && path.at(2) == QLatin1Char('/');
}

// Compares the texts only and does not look at the disk: "C:\Jobs\" and "c:/jobs/." are the same.
// Two empty texts are the same too, so callers must deal with an empty folder beforehand.
bool samefoldertext(const QString &a, const QString &b)
{
    const auto clean = [](QString folder) {
        // Backslashes are turned first, because cleanPath takes them for separators on Windows
        // only.
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        folder = QDir::cleanPath(folder.trimmed());
        // cleanPath leaves the slash of a root such as "C:/", which is cut here on both sides
        // alike. The length test keeps "/" from becoming empty.
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        return folder;
    };
    return clean(a).compare(clean(b), Qt::CaseInsensitive) == 0;
}

bool measurementfolderistracefolder(const QString &measurements, const QString &tracefolder, bool copyroute)
{
    if (samefoldertext(measurements, tracefolder))
        return true;
    // A server's folders are texts only; a copy route's are folders of this computer, each of which may
    // be reached by another path. Two folders each of which is or lies inside the other are one.
    if (!copyroute || !isfullfolderpath(measurements) || !isfullfolderpath(tracefolder))
        return false;
    const auto within = [](const QString &inner, const QString &outer) {
        return !ownfolderat(inner, {{QStringLiteral("folder"), outer}}).caption.isEmpty();
    };
    // Both directions are needed. A measurements folder below the trace folder lies within it but
    // not the other way round, and it is allowed.
    return within(measurements, tracefolder) && within(tracefolder, measurements);
}

// Looks for the folder in order: the enciphered key, one worked out from the trace folder, then
// the plain key. An empty result means there is no folder to use. stored tells whether the
// laboratory's ini holds a folder of its own; it can be true with an empty result, when the stored
// folder turns out to be the trace folder.
QString labmeasurementsfolder(const QString &inipath, bool *stored)
{
    const platform::IniFile ini(inipath);
    const QString tracefolder = hexorplain(ini, QStringLiteral("Hosttracefolder2"),
                                           QStringLiteral("Hosttracefolder"), QStringLiteral("traces"));
    const QString own = decryptfromhex(str(ini, sData, QStringLiteral("HostMeasurementfolder2")));
    if (stored)
        *stored = !own.isEmpty();
    const QString site = str(ini, sData, QStringLiteral("Site"));
    const bool copyroute = site.isEmpty() || site == QLatin1String("LAN") ||
                           ini.readBool(sData, QStringLiteral("UseLocalLAN"), false);
    QString folder = own;
    if (folder.isEmpty())
        folder = workedoutmeasurementsfolder(tracefolder);
    if (folder.isEmpty()) {
        // Only a server route has a default name here. A copy route would take it as a folder
        // relative to the current one, so it gets none.
        folder = str(ini, sData, QStringLiteral("Hostmeasurementfolder"),
                     copyroute ? QString() : QStringLiteral("measurements"));
        // The plain key holds a folder of the laboratory's own as well; only its default is none.
        if (stored && ini.valueExists(sData, QStringLiteral("Hostmeasurementfolder")) &&
            !folder.trimmed().isEmpty())
            *stored = true;
    }
    // Measurements never go among the laboratory's jobs, by whatever path the folder is given.
    if (!folder.isEmpty() && measurementfolderistracefolder(folder, tracefolder, copyroute))
        return QString();
    return folder;
}

// Counts days from 30 December 1899, so 1 January 1900 gives 2. An invalid date, the first day
// itself and anything earlier give 0, as does a count too large for an int.
int datetodays(const QDate &date)
{
    static const QDate epoch(1899, 12, 30);
    if (!date.isValid())
        return 0;
    const qint64 days = epoch.daysTo(date);
    return days > 0 && days < std::numeric_limits<int>::max() ? int(days) : 0;
}

// The reverse of datetodays for counts above 0. A count of 0 gives the valid date 30 December
// 1899, so a caller that uses 0 for no date must test for it before calling.
QDate daystodate(int days)
{
    return QDate(1899, 12, 30).addDays(days);
}

// ---- The latest upload ini -----------------------------------------------------------------------------

QString latestconfigurl(const QString &scheme, const QString &host, const QString &labid)
{
    // The parts are joined as they are: the scheme must bring its own "://", and the host must not
    // end in a slash.
    return scheme + host + QStringLiteral("/cgi-bin/gf.php?sub=/private/fenwright/config_files/&filename=") +
           labid + QLatin1String(labinisuffix);
}

bool mergelabconfig(const QString &downloaded, const QString &local, QStringList &log, QString *why)
{
    log.append(downloaded);
    log.append(local);
    const platform::IniFile source(downloaded);
    // A web server can answer with an error page that is saved like any other file. Asking for
    // both sections turns it down before the local file is opened for writing.
    if (!source.sectionExists(sLab) || !source.sectionExists(sData)) {
        log.append(QStringLiteral("Not an upload ini, nothing merged: ") + downloaded);
        if (why)
            *why = QStringLiteral("the reply is not a laboratory's settings file");
        return false;
    }
    platform::IniFile target(local);
    // Every value in one save of the file: the laboratory's route (site, folder, user, password) is the
    // one it had or the one merged, never some of each.
    platform::IniUpdate whole(target, false);
    // Decides below whether the trace folder is merged. A laboratory that is sent to over the
    // local network keeps its own.
    const bool locallan = target.readBool(sData, QStringLiteral("UseLocalLAN"), false);

    // What was merged is logged once the file holds it; the Password's value is never logged.
    QStringList merged;
    QStringList values; // every value put, to name the one the file could not hold
    bool allput = true;
    auto write = [&](const QString &section, const QString &key, const QString &value) {
        values << value;
        // writeString stands before allput, so every value is still attempted after one has
        // failed.
        allput = target.writeString(section, key, value) && allput;
    };
    auto put = [&](const QString &section, const QString &key, const QString &value) {
        // An empty password is shown as empty, so the log still tells a missing one from a
        // replaced one.
        const QString shown =
            key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 && !value.isEmpty()
                ? QStringLiteral("*****")
                : value;
        merged.append(section + QLatin1Char(' ') + key);
        merged.append(shown);
        write(section, key, value);
        merged.append(QStringLiteral("Updated ") + section + QLatin1Char(' ') + key + QStringLiteral(" > ") +
                      shown);
    };
    // A key missing from the source is put as an empty text, so copying also clears what the local
    // file had. Keys that must not be cleared this way are tested before they are put.
    auto copy = [&](const QString &section, const QString &key) {
        put(section, key, str(source, section, key));
    };

    // An empty Name would leave the laboratory without a text to be listed and found by, so the
    // old one stays.
    const QString name = str(source, sLab, QStringLiteral("Name"));
    if (!name.isEmpty())
        put(sLab, QStringLiteral("Name"), name);
    for (const char *key : {"Site", "Password", "User2"})
        copy(sData, QString::fromLatin1(key));
    // The merge can switch ForceAscii on but not off: without a true value in the source, the
    // local setting stays.
    if (source.readBool(sData, QStringLiteral("ForceAscii"), false))
        copy(sData, QStringLiteral("ForceAscii"));
    if (!locallan)
        copy(sData, QStringLiteral("Hosttracefolder2"));
    for (const char *key : {"HostMeasurementfolder2", "Website", "PHP", "Webserviceupload", "Remote",
                            "Manual", "URL", "UploadAnyway"})
        copy(sData, QString::fromLatin1(key));

    // Values the maker's site keeps in [Required] are also the laboratory's own settings.
    struct required {
        const char *key;
        const char *section;
        const char *target;
    };
    static const required requiredkeys[] = {{"PHP", "Data", "PHP"},
                                            {"Control", "Control", "Shape"},
                                            {"ControlDays", "Control", "Days"},
                                            {"List", "Control", "List"}};
    // The [Required] copy is always written, but the laboratory's own setting changes only for a
    // value that is not empty. ControlDays "30" also sets Days to "30". This comes after the
    // [Data] keys, so a PHP value given here has the last word.
    for (const required &r : requiredkeys) {
        const QString key = QString::fromLatin1(r.key);
        const QString value = str(source, sRequired, key);
        put(sRequired, key, value);
        if (!value.isEmpty())
            write(QString::fromLatin1(r.section), QString::fromLatin1(r.target), value);
    }
    copy(sControl, QStringLiteral("ResetAllowed"));
    copy(sOrbilex, QStringLiteral("Launchfromweb"));

    // finish() stands first so that it is called even when a value could not be put.
    if (!whole.finish() || !allput) {
        QString reason = programmessage(QStringLiteral("the file %1 could not be written")).arg(local);
        // Looks for the first value the ANSI code page cannot hold, to give the user something to
        // change. If there is none, the general reason stands.
        for (const QString &value : std::as_const(values)) {
            if (!platform::isAnsiRepresentable(value)) {
                reason = programmessage(QStringLiteral("the file %1 cannot hold \"%2\"")).arg(local, value);
                break;
            }
        }
        log.append(QStringLiteral("Nothing merged, the laboratory's file is as it was: ") + reason);
        if (why)
            *why = reason;
        return false;
    }
    log.append(merged);
    return true;
}

// Each call uses a new TQVLPost, so downloads share no state. Only success or failure is passed
// on, not the ReportError text, so getlatestlabconfig then gives its general reason.
tlabdownload httplabdownload()
{
    return [](const QString &url, const QString &filename) {
        TQVLPost post;
        post.SetMaxDownload(maxreplybytes); // a settings file, never more
        return post.GetFile(url, filename);
    };
}

bool getlatestlabconfig(const QString &url, const QString &workingfile, const QString &localfile,
                        const tlabdownload &download, QStringList &log, QString *why)
{
    log.append(url);
    // A file left from an earlier run must go first. Otherwise the test for existence below could
    // take it for the new download.
    erasediskfile(workingfile);
    bool fetched = false;
    QString reason;
    // Only a question: a window closed while the maker's site stalls does not wait for it.
    const tquestiontransfers question;
    // A download function from the caller replaces the built-in transfer. Without one the transfer
    // runs here, and its error text becomes the reason.
    if (download) {
        fetched = download(url, workingfile);
    } else {
        TQVLPost post;
        post.SetMaxDownload(maxreplybytes); // a settings file, never more
        fetched = post.GetFile(url, workingfile);
        reason = post.ReportError();
    }
    // The maker's file holds the laboratory's password: its owner's alone.
    QFile::setPermissions(workingfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Both are asked for: a transfer may report success without leaving a file, and a failed one
    // may leave part of a file that must not be merged.
    if (!fetched || !QFileInfo::exists(workingfile)) {
        log.append(QStringLiteral("Download failed: ") + url +
                   (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason));
        if (why)
            *why = reason.isEmpty() ? QStringLiteral("the download failed") : reason;
        return false;
    }
    return mergelabconfig(workingfile, localfile, log, why);
}

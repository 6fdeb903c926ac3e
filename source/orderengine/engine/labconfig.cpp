// Reading the laboratory configuration "Labconfig.data" into the session settings, the
// laboratory-wide limits and the lens calculation's defaults.

#include "orderengine/engine/labconfig.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/tables/dbjar.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "orderengine/engine/qvldatadefn.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <exception>

// Held in whole units, not hundredths: findlabdata passes it as the default text of MAXPRISM,
// where 10 becomes 1000, and stores the result divided by 100 back here.
int defmaxprism = 10;
int minhtallowance = 0;
// The supra limits are in hundredths. findlabdata swaps them if the configuration has them
// reversed, so it does not leave the lower one above the upper one.
int supralimitmin = -9999;
int supralimitmax = 0;
// The safety limits are in hundredths, so 3000 stands for 30.00 and 1200 for 12.00. Each is also
// the default for its own key, so an absent key leaves the value in force.
int maxsafetypower = 3000;
int minsafetypower = -3000;
int maxsafetycyl = 1200;
double axisrounding = 1.0;

// Puts the limits back to the initial values given above, and the two lists must agree. It matters
// when another configuration is loaded in the same process: findlabdata takes defmaxprism, the
// safety limits and axisrounding as defaults for their own keys, so without a reset a key missing
// from the second file would keep the first file's value.
void resetlablimits()
{
    defmaxprism = 10;
    minhtallowance = 0;
    supralimitmin = -9999;
    supralimitmax = 0;
    maxsafetypower = 3000;
    minsafetypower = -3000;
    maxsafetycyl = 1200;
    axisrounding = 1.0;
}

namespace
{

const QString labconfigname = QStringLiteral("Labconfig.data");

// Frame type codes of the lens calculation's default standard edges.
enum {
    // The numbers are used as indexes into defstdedge, so changing one moves its edge to another
    // slot of that table.
    ftPlastic = 0,
    ftMetal = 1,
    ftSupra = 2,
    ftRimless = 3,
    ftThickSupra = 4,
    ftPlasticCold = 5,
    ftPlasticSafety = 6,
    ftMetalSafety = 7,
    ftThickRimless = 8
};

// One key at a time through the keyed store, converted by the rule of its kind.
class labreader
{
public:
    // Holds the jar by reference, so the jar must be open before the first read and must outlive
    // the reader.
    explicit labreader(tdbjar &jar) : m_jar(jar) {}
    // The section stays in force for later reads until it is changed, so a read moved to another
    // block of findlabdata may need its own section call.
    void section(const QString &name) { m_section = name; }

    // The other reading methods all go through here. The path is rebuilt for each read: indexset
    // starts it at the section and indexadd appends the key, so nothing of the previous key is
    // left when readdata looks it up.
    QString text(const QString &key, const QString &def = QString())
    {
        m_jar.indexset(m_section);
        m_jar.indexadd(key);
        return m_jar.readdata(def);
    }
    // False only for "0" or "FALSE" (any case); the empty value is true.
    bool yesno(const QString &key, bool def)
    {
        // Values such as "no", "off" or "2" match neither text below and therefore count as true.
        const QString v = text(key, def ? QStringLiteral("1") : QStringLiteral("0")).trimmed();
        return !(v == QLatin1String("0") || v.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0);
    }
    int number(const QString &key, const QString &def = QStringLiteral("0"))
    {
        return strtointsafe(text(key, def));
    }
    // For settings held in whole units: the default takes the same path through text as a
    // configured value, so 40 stays 40.
    int rounded(const QString &key, int def) { return strtoroundedint(text(key, QString::number(def))); }
    // For settings held as integers in hundredths. Defaults are written in the units of the file:
    // "-40" gives -4000 and "0.50" gives 50. A default that is already in hundredths must go
    // through twodecimals first.
    int hundredths(const QString &key, const QString &def = QStringLiteral("0"))
    {
        return strtohundredths(text(key, def));
    }
    double decimal(const QString &key, const QString &def) { return strtofloatsafe(text(key, def)); }
    // A flag that is true only when the number is exactly 1.
    bool isone(const QString &key, const QString &def) { return number(key, def) == 1; }

private:
    tdbjar &m_jar;
    QString m_section;
};

// "{files}" at the start stands for the files folder (which ends in a delimiter); a delimiter right
// after the prefix is dropped so that "{files}/inbox" and "{files}inbox" name the same folder.
QString expandfiles(const QString &text, const QString &filesfolder)
{
    // The match is case-sensitive and applies at the start alone; other text is returned
    // unchanged.
    static const QString prefix = QStringLiteral("{files}");
    if (!text.startsWith(prefix))
        return text;
    // With the files folder "/srv/lab/", "{files}/inbox" leaves "/inbox" here, loses its slash and
    // becomes "/srv/lab/inbox".
    QString rest = text.mid(prefix.size());
    // The emptiness checks come first because front() and back() must not be called on an empty
    // string. Just one delimiter is removed, so a second one stays in the path.
    if (!rest.isEmpty() && (rest.front() == QLatin1Char('/') || rest.front() == QLatin1Char('\\') ||
                            (!filesfolder.isEmpty() && rest.front() == filesfolder.back())))
        rest.remove(0, 1);
    // At most 255 characters after the prefix are kept; the files folder does not count towards
    // that.
    return filesfolder + rest.left(255);
}

// The folder of the files shared by every laboratory: after "folder" or "files" in the files folder.
QString commonfolderof(const QString &filesfolder)
{
    const QString common = QStringLiteral("common_files/");
    // The first match counts, and 6 is the length of "folder": "/srv/labfolder/one/" gives
    // "/srv/labfolder/common_files/". This case returns at once, so the drive rules further down
    // do not apply to it.
    int pos = filesfolder.indexOf(QLatin1String("folder"), 0, Qt::CaseInsensitive);
    if (pos >= 0)
        return addpathdelimiter(filesfolder.left(pos + 6)) + common;
    QString result = filesfolder;
    // Reached only without "folder" in the path; 5 is the length of "files", so "/srv/files/one/"
    // gives "/srv/files/common_files/". With neither word the result stays the files folder
    // itself.
    pos = filesfolder.indexOf(QLatin1String("files"), 0, Qt::CaseInsensitive);
    if (pos >= 0)
        result = addpathdelimiter(filesfolder.left(pos + 5)) + common;
    // Below \data on drive c: or d: the shared folder has a fixed place that replaces the one
    // worked out above: "c:\data\files\one\" ends as "c:\data\common_files\".
    if (result.startsWith(QLatin1String("c:\\data\\"), Qt::CaseInsensitive))
        result = QStringLiteral("c:\\data\\common_files\\");
    else if (result.startsWith(QLatin1String("d:\\data\\"), Qt::CaseInsensitive))
        result = QStringLiteral("d:\\data\\common_files\\");
    return result;
}

// Turns hundredths back into the decimal text that labreader::hundredths expects as a default:
// 3000 gives "30.00", which reads as 3000 again. The divisor is 100.0 because integer division
// would turn 250 into 2.
QString twodecimals(int hundredths)
{
    return floattostr2dp(hundredths / 100.0);
}

} // namespace

// Adds the delimiter that callers rely on when they append a file name directly, and that
// expandfiles expects at the end of the folder.
QString tQVLDatadefn::labfilesfolder() const
{
    return addpathdelimiter(m_filesfolder);
}

// Copies the limits from the session without converting them, so the units stay as findlabdata
// stored them: powers, prism and PD limits in hundredths, frame sizes and the large-difference
// limits in whole units. Run it after findlabdata, or it hands over whatever the session held
// before.
void tQVLDatadefn::LoadLabDefaults(tDefaultsdefn &defaults) const
{
    const usersessiondefn &s = *Usersessiondata;
    defaults.MinPower = s.LabMinPower;
    defaults.MaxPower = s.LabMaxPower;
    defaults.Minsph = s.LabMinSph;
    defaults.Maxsph = s.LabMaxSph;
    defaults.Maxcyl = s.LabMaxCyl;
    defaults.MinAdd = s.LabMinAdd;
    defaults.MaxAdd = s.LabMaxAdd;
    defaults.MinMonopd = s.LabMinMonoPd;
    defaults.MaxMonopd = s.LabMaxMonopd;
    // The full limits are twice the mono ones: a mono minimum of 25.00, held as 2500, gives 5000.
    defaults.MinFullPd = 2 * s.LabMinMonoPd;
    defaults.MaxFullpd = 2 * s.LabMaxMonopd;
    defaults.MaxDBl = s.LabMaxDBL;
    defaults.MaxFrameWidth = s.LabMaxFrameWidth;
    defaults.MinFrameWidth = s.LabMinFrameWidth;
    defaults.MinFrameDepth = s.LabMinFrameDepth;
    defaults.MaxFrameDepth = s.LabMaxFrameDepth;
    defaults.PDismono = s.LabPDisMono;
    defaults.ForceMono = s.LabForceMono;
    defaults.MaxPrism = s.LabMaxPrism;
    defaults.LabCorridorAllowance = s.LabCorridorAllowance;
    defaults.LabUsesMinEdge = s.LabusesMinEdge;
    defaults.LargeSphDiff = s.LabLargesphdiff;
    defaults.LargeCyldiff = s.LabLargeCyldiff;
    defaults.MinAboveRim = s.LabMinAboveRim;
    defaults.Strictfamilycheck = s.Strictfamilycheck;
}

// Used by findlabdata when there is no configuration file. It clears the contact details, so those
// of a laboratory loaded earlier do not remain, and gives a few flags a known value; the other
// session settings keep what they had.
void tQVLDatadefn::initlabdata()
{
    usersessiondefn &s = *Usersessiondata;
    s.Labname.clear();
    s.Labtele.clear();
    s.Labsmtp.clear();
    s.Labemail.clear();
    s.Labregmessage.clear();
    s.AllowLocalLogin = true;
    s.LabDataread = false;
    s.LabAllowReduceddia = true;
    Unicode = false;
}

// Reads a single value from the file itself, independent of findlabdata and of what the session
// holds. An empty result can mean no file, no such key or an empty value, and the caller cannot
// tell which.
QString tQVLDatadefn::getlabconfigdata(const QString &asect, const QString &atag) const
{
    const QString name = labfilesfolder() + labconfigname;
    if (!QFileInfo::exists(name))
        return QString();
    return platform::IniFile(name).readString(asect, atag, QString());
}

// Reads the configuration block by block into the session, the product settings and the limits at
// the top. The order matters where one setting is the default or the condition for a later one, as
// with Labname, Labwithoutglazing and RowsPerPage. Standard exceptions are logged and not passed
// on, so the caller sees no failure.
void tQVLDatadefn::findlabdata()
{
    usersessiondefn &s = *Usersessiondata;
    const QString files = labfilesfolder();
    // Set before the check for the file, so the shared folder is known even without a
    // configuration.
    s.Commonfolder = commonfolderof(files);
    const QString name = files + labconfigname;
    if (!QFileInfo::exists(name)) {
        addsessionlog(QStringLiteral("No lab config data"));
        initlabdata();
        return;
    }
    // Set as soon as the file is found, and not taken back if reading stops at an exception
    // further down.
    s.LabDataread = true;
    addsessionlog(QStringLiteral("Read lab config:") + name);

    // Declared outside the try block so that the handler can log which block was being read. Move
    // a marker together with its block, or the log points to the wrong place.
    QString stage = QStringLiteral("LC-A");
    // Also outside the try block, so that it can be closed after success and after a logged
    // failure alike.
    tdbjar jar;
    try {
        jar.open(QLatin1Char('A'), name);
        // This object owns the list and the session has a bare pointer to it. Replacing the list
        // destroys the old one, so the session's pointer must be renewed at once; it is good until
        // the next read or the end of this object.
        m_labstepbeveloptions = std::make_unique<QStringList>();
        s.labstepbeveloptions = m_labstepbeveloptions.get();
        labreader r(jar);
        auto expand = [&files](const QString &t) { return expandfiles(t, files); };

        r.section(QStringLiteral("DATABASE"));
        s.Labhasdatabase = r.yesno(QStringLiteral("CONFIGURED"), true);

        stage = QStringLiteral("LC-B");
        r.section(QStringLiteral("DATA"));
        s.Labname = r.text(QStringLiteral("NAME"));
        s.LabAddress1 = r.text(QStringLiteral("Address1"));
        s.LabAddress2 = r.text(QStringLiteral("Address2"));
        s.LabAddress3 = r.text(QStringLiteral("Address3"));
        s.LabAddress4 = r.text(QStringLiteral("Address4"));
        s.Labemail = r.text(QStringLiteral("EMAIL"));
        s.LabCCEmail = r.text(QStringLiteral("CCEMAIL"));
        s.LabFromMail = r.text(QStringLiteral("FROM"), QString::fromLatin1(labdefaultfrommail));
        s.Labtele = r.text(QStringLiteral("TELE"));
        s.Labsmtp = r.text(QStringLiteral("SMTP"));
        s.Labordersemail = r.text(QStringLiteral("EMAILORDERS"));
        s.LabDisplayEmail = r.text(QStringLiteral("DISPLAYEMAIL"));
        Unicode = r.yesno(QStringLiteral("UNICODE"), false);
        s.Labtracefolder = expand(r.text(QStringLiteral("TRACEFOLDER")));
        const QString inbox = r.text(QStringLiteral("INBOXFOLDER"), QStringLiteral("{files}inbox"));
        // Only the exact text "NO" in capitals turns the inbox off; "no" would be taken as a
        // folder name. Without an inbox the silent flag is set as well.
        if (inbox == QLatin1String("NO")) {
            s.LabInboxfolder.clear();
            s.LabNoInbox = true;
            s.LabSilentInbox = true;
        } else {
            s.LabInboxfolder = inbox;
            s.LabNoInbox = false;
            // Looks at the text before {files} is expanded, so a files folder that happens to have
            // "silent" in its path has no effect.
            s.LabSilentInbox = inbox.contains(QLatin1String("Silent"), Qt::CaseInsensitive);
        }
        s.LabInboxCSVCConfig = r.text(QStringLiteral("INBOXCSVCONFIG"));
        s.LabHidePassword = r.yesno(QStringLiteral("HIDEPASSWORD"), false);
        s.LabInboxfolder = expand(s.LabInboxfolder);
        // Kept between 21 and 93: an entry of 7 becomes 21 and 365 becomes 93.
        s.LabCutOffDays = std::clamp(r.number(QStringLiteral("CUTOFFDAYS"), QStringLiteral("62")), 21, 93);
        s.LabCorridorAllowance = r.hundredths(QStringLiteral("CORRIDORALLOWANCE"), QStringLiteral("3"));

        stage = QStringLiteral("LC-C");
        s.LabEDIFileFormat = r.number(QStringLiteral("EDIFORMAT"));
        // Depends on both the file format and Labname, so the name must have been read by now.
        s.MakeB2BAlso =
            s.LabEDIFileFormat == 1 && s.Labname.contains(QLatin1String("Zeiss"), Qt::CaseInsensitive);
        s.LabEDIFileName = r.text(QStringLiteral("EDINAME"), QStringLiteral("{CUST}{ORDNO}{TIME}"));
        s.LabEDIUseRefAsOrdNo = r.yesno(QStringLiteral("EDIREFASORDER"), false);
        s.LabShowConflictingSpecIns = r.yesno(QStringLiteral("CONFLICTINGSPECINS"), false);
        s.LabVendorID = r.text(QStringLiteral("EDIVENDORID"));
        s.LabEdiOrderToo = r.yesno(QStringLiteral("EDIORDERTOO"), true);
        s.LabWholesaleEDI = r.yesno(QStringLiteral("WHOLESALEEDI"), true);
        s.LabSimplePrices = r.yesno(QStringLiteral("SIMPLEPRICES"), false);
        s.LabFramePrePopulate = r.yesno(QStringLiteral("LABFRAMEPREPOPULATE"), false);
        s.ConfirmOrQuote = r.yesno(QStringLiteral("CONFIRMORQUOTE"), false);
        s.LabGlazingFile = r.number(QStringLiteral("GLAZINGFILE"));
        s.Labnum = r.text(QStringLiteral("Labnum"));
        s.LabIntegratedcoating = r.number(QStringLiteral("INTEGRATED")) != 0;
        s.LabNotregisteredlnk = r.text(QStringLiteral("NOTREGISTERED"));
        s.Labhomepage = r.text(QStringLiteral("HOMEPAGE"));
        s.LabCountryCode = r.text(QStringLiteral("COUNTRYCODE"), QStringLiteral("GB"));

        stage = QStringLiteral("LC-D");
        r.section(QStringLiteral("WS"));
        s.LabuseWS = r.number(QStringLiteral("SEND")) != 0;
        s.LabWebservice = r.text(QStringLiteral("HOST"));
        s.LabWebserviceTest = r.text(QStringLiteral("TESTHOST"));

        r.section(QStringLiteral("FTP"));
        s.LABUseFTP = r.number(QStringLiteral("SEND")) != 0;
        s.LabFTPsite = r.text(QStringLiteral("SITE"));
        s.Labftpuser = r.text(QStringLiteral("USER"));
        // The file holds the password encrypted as hex text, so it has to be decrypted before
        // resolveserverpassword can work on it.
        s.Labftppassword = resolveserverpassword(decryptfromhex(r.text(QStringLiteral("PASSWORD"))));
        s.Labftpfolder = r.text(QStringLiteral("FOLDER"));
        // The test and tracking folders fall back to the ordinary FTP folder, which therefore has
        // to be read first.
        s.Labftptestfolder = r.text(QStringLiteral("TESTFOLDER"), s.Labftpfolder);
        s.Labftptrackfolder = r.text(QStringLiteral("TRACKFOLDER"), s.Labftpfolder);
        // The default is the session's present value, so a file without TRACKEXT leaves the
        // extension as it was.
        s.Labftptrackext = r.text(QStringLiteral("TRACKEXT"), s.Labftptrackext);
        s.LabFTPExt = r.text(QStringLiteral("EXT"), QStringLiteral("*.xml"));
        s.labftppassive = r.isone(QStringLiteral("PASSIVE"), QStringLiteral("0"));
        s.labftprenamemethod = r.isone(QStringLiteral("RENAME"), QStringLiteral("1"));
        s.labftprenameviasub = r.isone(QStringLiteral("RENAMEVIASUB"), QStringLiteral("0"));
        s.LabFTPForceBinary = r.isone(QStringLiteral("FORCEBINARY"), QStringLiteral("0"));

        stage = QStringLiteral("LC-E");
        r.section(QStringLiteral("DATA"));
        s.LabEDIFolder = r.text(QStringLiteral("EDIFOLDER"));
        // The alternates are those of the file as read now: a reload that kept the earlier ones would
        // copy and mail every order once more per reload, and to folders no longer configured.
        s.LabAltEDIFolders.clear();
        // Several folders may be given, separated by '|': the first is the main one and the others
        // are alternates. For "a|b||c" the blank entry is dropped, LabEDIFolder becomes a and the
        // alternates are b and c, each ending in a delimiter.
        if (s.LabEDIFolder.contains(QLatin1Char('|'))) {
            QStringList folders;
            strtolist(s.LabEDIFolder, folders, QLatin1Char('|'));
            // Runs backwards so that removing an entry does not shift those still to be visited.
            for (qsizetype i = folders.size() - 1; i >= 0; --i) {
                if (folders[i].trimmed().isEmpty())
                    folders.removeAt(i);
                else
                    folders[i] = addpathdelimiter(folders[i]);
            }
            if (folders.size() >= 2) {
                // takeFirst also removes the main folder from the list, so just the alternates are
                // left to append.
                s.LabEDIFolder = folders.takeFirst();
                s.LabAltEDIFolders += folders;
            }
        }
        s.LabLocalEdiFolder = r.text(QStringLiteral("LOCALEDIFOLDER"));
        s.LabEDIholdorders = r.yesno(QStringLiteral("EDIHOLDORDERS"), false);
        s.PrivateLab = r.yesno(QStringLiteral("PRIVATELAB"), false);
        s.LabLanguage = r.text(QStringLiteral("LANGUAGE"));
        s.LabTandCURL = r.text(QStringLiteral("TANDCLINK"));
        s.LabTandCText = r.text(QStringLiteral("TANDCTEXT"));
        s.LabCopyrighttext = r.text(QStringLiteral("COPYRIGHTTEXT"));
        s.LabDispensingURL = r.text(QStringLiteral("DISPENSINGLINK"));
        s.LabDispensingText = r.text(QStringLiteral("DISPENSINGTEXT"));
        s.LabDelayText = r.text(QStringLiteral("DELAYMESS"));
        s.LabFAQURL = r.text(QStringLiteral("FAQLINK"));
        s.LabCookiePolicyURL =
            r.text(QStringLiteral("COOKIEPAGELINK"), QString::fromLatin1(labdefaultcookieurl));
        s.LabPrivacyURL = r.text(QStringLiteral("PRIVACYLINK"));
        s.LabHowToURL = r.text(QStringLiteral("HOWTOLINK"));
        s.LabBrochuresURL = r.text(QStringLiteral("BROCHURES"));
        s.LabSLO_ID = r.text(QStringLiteral("SLO_ID"), QStringLiteral("8005"));

        stage = QStringLiteral("LC-F");
        r.section(QStringLiteral("EXT"));
        s.LabExtUser = r.text(QStringLiteral("USER"));
        s.LabExtSite = r.text(QStringLiteral("SITE"));
        s.LabExtReturn = r.text(QStringLiteral("RETURN"));
        s.LabExtBreakout = r.text(QStringLiteral("BREAKOUT"));
        s.LabExtBaseFolder = r.text(QStringLiteral("BASEFOLDER"));
        s.LabExtSharedFolder = r.text(QStringLiteral("SHAREDFOLDER"));
        // The user's language starts as that of the laboratory, so LANGUAGE must be read before
        // this.
        s.Userlangcode = s.LabLanguage;
        // Expanded after the split, because expandfiles recognises {files} only at the start of
        // its text. In an unsplit "{files}edi|{files}copy" the second prefix would stay as it is.
        s.LabEDIFolder = expand(s.LabEDIFolder);
        for (QString &folder : s.LabAltEDIFolders)
            folder = expand(folder);
        s.LabLocalEdiFolder = expand(s.LabLocalEdiFolder);

        stage = QStringLiteral("LC-G");
        r.section(QStringLiteral("DATA"));
        // The key and the field have opposite senses: GLAZING 0 gives true, a missing key false.
        s.Labwithoutglazing = r.number(QStringLiteral("GLAZING"), QStringLiteral("1")) == 0;
        s.LabHasUncut = r.isone(QStringLiteral("UNCUT"), QStringLiteral("1"));
        s.LabHasSendIn = r.isone(QStringLiteral("SENDIN"), QStringLiteral("1"));
        s.LabhasCEF = r.yesno(QStringLiteral("CEF"), false);
        // Defaults to on for a laboratory that glazes and off for one that does not, so
        // Labwithoutglazing has to be set first. SUPPORTSTRACES further down follows the same
        // rule.
        s.Labhasremoteedge = r.yesno(QStringLiteral("REMOTE"), !s.Labwithoutglazing);
        s.LabHasConfirmation = r.yesno(QStringLiteral("ORDERCONFIRMATION"), false);
        s.Recordentered = r.yesno(QStringLiteral("RECORDENTERED"), false);
        s.LabSupplyGlazedOnly = r.yesno(QStringLiteral("SUPPLYGLAZED"), false);
        s.LabSupplyAnyframe = r.yesno(QStringLiteral("SUPPLYANYFRAME"), false);
        s.LabGlazedSendInOnly = r.yesno(QStringLiteral("SENDINONLY"), false);
        s.LabAcceptsDecbyPrism = r.yesno(QStringLiteral("ALLOWDECBYPRISM"), false);
        s.Laballowsprism = r.yesno(QStringLiteral("ALLOWPRISM"), true);
        s.Laballowsheight = r.yesno(QStringLiteral("ALLOWHEIGHT"), true);
        s.Labmusthaveadd = r.yesno(QStringLiteral("ADDNEEDED"), false);
        s.Labsingleadd = r.yesno(QStringLiteral("SINGLEADD"), false);
        s.Consultmode = r.yesno(QStringLiteral("CONSULT"), false);
        s.B2BSoftwareName = r.text(QStringLiteral("B2BSOFTWARENAME"), QStringLiteral("0"));
        s.LabResendDelay = r.text(QStringLiteral("RESENDDELAY"), QStringLiteral("1D"));
        s.B2BBinariesAction = r.number(QStringLiteral("B2BBinaries"), QStringLiteral("1"));
        s.B2BBinaryRestrictions =
            r.text(QStringLiteral("B2BBinaryRestrictions"),
                   QStringLiteral("GDEPTH,GWIDTH,FTYP,ETYP,PINB,FPINB,BEVP,BEVM,BEVC,POLISH"));

        stage = QStringLiteral("LC-H");
        r.section(QStringLiteral("DEFAULT"));
        s.Labbevelfrontmm = r.yesno(QStringLiteral("LABBEVEL1"), false);
        s.Labbevelfrontpc = r.yesno(QStringLiteral("LABBEVEL2"), false);
        s.Labbevelcurve = r.yesno(QStringLiteral("LABBEVEL3"), false);
        s.Labbevel5050 = r.yesno(QStringLiteral("LABBEVEL4"), false);
        s.Labbevelbackmm = r.yesno(QStringLiteral("LABBEVEL5"), false);
        s.LabBevelAuto = r.yesno(QStringLiteral("LABBEVEL7"), false);
        // True if at least one of the six bevel flags above is set. The inclined, step and T
        // options read below do not count.
        s.LabBevel = s.Labbevelfrontmm || s.Labbevelfrontpc || s.Labbevelcurve || s.Labbevel5050 ||
                     s.Labbevelbackmm || s.LabBevelAuto;
        s.LabbevelInclined = r.yesno(QStringLiteral("LABBEVELINCLINED"), false);
        s.LabBevelStep = r.yesno(QStringLiteral("LABBEVELSTEP"), false);
        strtolist(r.text(QStringLiteral("LABSTEPBEVLIST"), QStringLiteral("0.8mm|1.2mm|1.8mm")),
                  *m_labstepbeveloptions, QLatin1Char('|'));
        // Added after the configured entries so that it stands at index 0. With the default text
        // the list is "Use Lab Default", "0.8mm", "1.2mm", "1.8mm".
        m_labstepbeveloptions->prepend(QStringLiteral("Use Lab Default"));
        s.LabBevelT = r.yesno(QStringLiteral("LABBEVELT"), false);
        s.Labconfirmaccept = r.yesno(QStringLiteral("CONFIRMACCEPT"), false);
        s.Labentersign = r.yesno(QStringLiteral("LABSIGN"), false);
        s.LabMinuscyl = r.yesno(QStringLiteral("MINUSCYL"), false);
        s.Autosplitpd = r.yesno(QStringLiteral("AUTOSPLITPD"), false);
        // Without the key, defmaxprism supplies the limit: 10 is read as 10.00 and held as 1000.
        s.LabMaxPrism = r.hundredths(QStringLiteral("MAXPRISM"), QString::number(defmaxprism));
        // Back to whole units; the division drops a fraction, so 7.50 is 750 in the session and 7
        // here.
        defmaxprism = s.LabMaxPrism / 100;
        // Held in hundredths with their sign: the default power range is -4000 to 4000 and the
        // default MAXCYL is 1200.
        s.LabMinPower = r.hundredths(QStringLiteral("MINPOWER"), QStringLiteral("-40"));
        s.LabMaxPower = r.hundredths(QStringLiteral("MAXPOWER"), QStringLiteral("40"));
        s.LabMinSph = r.hundredths(QStringLiteral("MINSPH"), QStringLiteral("-40"));
        s.LabMaxSph = r.hundredths(QStringLiteral("MAXSPH"), QStringLiteral("40"));
        s.LabMaxCyl = r.hundredths(QStringLiteral("MAXCYL"), QStringLiteral("12"));
        s.LabMinAdd = r.hundredths(QStringLiteral("MINADD"), QStringLiteral("0"));
        s.LabMaxAdd = r.hundredths(QStringLiteral("MAXADD"), QStringLiteral("8"));
        // In whole units, unlike the power limits above: the default stays 8 and does not become
        // 800.
        s.LabLargesphdiff = r.rounded(QStringLiteral("LARGESPHDIFF"), 8);
        s.LabLargeCyldiff = r.rounded(QStringLiteral("LARGECYLDIFF"), 8);
        s.LabMinMonoPd = r.hundredths(QStringLiteral("MINMONOPD"));
        s.LabMaxMonopd = r.hundredths(QStringLiteral("MAXMONOPD"));
        s.LabPDisMono = r.yesno(QStringLiteral("PDISMONO"), false);
        s.LabForceMono = r.yesno(QStringLiteral("FORCEMONO"), false);
        s.LabMinOvalDiff = r.hundredths(QStringLiteral("MINOVALDIFF"));
        s.LabMaxOvalDiff = r.hundredths(QStringLiteral("MAXOVALDIFF"), QStringLiteral("10"));
        s.LabMinOvalDepth = r.hundredths(QStringLiteral("MINOVALDEPTH"), QStringLiteral("50"));
        s.LabMinAboveRim = r.hundredths(QStringLiteral("MINABOVERIM"), QStringLiteral("7"));
        // The variable is both default and target, so a missing key keeps the value in force, to
        // the two decimals of the default text.
        axisrounding = r.decimal(QStringLiteral("AXISROUNDING"), floattostr2dp(axisrounding));
        s.LabPrecalPoints = r.rounded(QStringLiteral("PRECALPOINTS"), 128);

        stage = QStringLiteral("LC-I");
        r.section(QStringLiteral("DATA"));
        s.Labsupportstraces = r.yesno(QStringLiteral("SUPPORTSTRACES"), !s.Labwithoutglazing);
        s.LabAsciitracesonly = r.yesno(QStringLiteral("ASCIITRACESONLY"), false);
        s.LabEvenTracesonly = r.yesno(QStringLiteral("EVENTRACESONLY"), false);
        s.LabABEDOption = r.yesno(QStringLiteral("ABED"), false);
        s.LabusesMinEdge = r.yesno(QStringLiteral("MINEDGE"), false);

        r.section(QStringLiteral("DEFAULT"));
        s.LabMaxDBL = r.rounded(QStringLiteral("MAXDBL"), 40);
        s.LabMaxFrameWidth = r.rounded(QStringLiteral("MAXFRAMEWIDTH"), 70);
        s.LabMinFrameWidth = r.rounded(QStringLiteral("MINFRAMEWIDTH"), 30);
        s.LabMaxFrameDepth = r.rounded(QStringLiteral("MAXFRAMEDEPTH"), 70);
        s.LabMinFrameDepth = r.rounded(QStringLiteral("MINFRAMEDEPTH"), 10);

        stage = QStringLiteral("LC-J");
        r.section(QStringLiteral("DATA"));
        s.LabLensRoute = r.text(QStringLiteral("LENSROUTENAME"));
        s.Emailattop = r.yesno(QStringLiteral("EMAILATTOP"), true);
        s.LabLockMemory = r.yesno(QStringLiteral("MEMORYUSE"), false);
        s.AllowZeroDiaonSendinframe = r.yesno(QStringLiteral("ALLOW0DIAONSENDIN"), false);
        s.Labcheckreqcatdia = r.yesno(QStringLiteral("CHECKREQCATDIA"), true);
        s.LabCheckInternalAccount = r.yesno(QStringLiteral("CHECKINTERNALACCOUNT"), false);
        s.LabWholesaleBrowse = r.yesno(QStringLiteral("WHOLESALEBROWSE"), true);
        s.Labcalcdia = r.isone(QStringLiteral("CALCDIA"), QStringLiteral("0"));
        s.LabPOFormat = r.number(QStringLiteral("POFORMAT"));
        s.LabCSVDelimiter = strfirstchar(r.text(QStringLiteral("LABCSVDELIMITER"), QStringLiteral(",")));
        s.FinishedWigglelimit =
            strtoroundedint(r.text(QStringLiteral("FinishedDiaAllowance"), QStringLiteral("0")));
        s.ExeconRemote = r.isone(QStringLiteral("EXECONREMOTE"), QStringLiteral("0"));
        s.CheckRangeAvailability = r.isone(QStringLiteral("CHECKRANGE"), QStringLiteral("0"));
        s.SurfBoth = r.yesno(QStringLiteral("SURFBOTH"), false);
        // One key drives two flags that cannot both be true: 1 sets AllowOutsiderange, 2 sets
        // SubmitOutsideRange, and other numbers, 0 included, leave both off.
        const int outside = r.number(QStringLiteral("ALLOWOUTSIDE"));
        s.AllowOutsiderange = outside == 1;
        s.SubmitOutsideRange = outside == 2;
        s.Allowdifferentmaterialcoat = r.yesno(QStringLiteral("ALLOWDIFF"), true);
        s.AllowDifferentDesigns = r.yesno(QStringLiteral("ALLOWDIFFDESIGNS"), true);
        s.AllowDifferentlenses = r.yesno(QStringLiteral("ALLOWDIFFLENSES"), true);
        s.AllowTintOverwrite = r.yesno(QStringLiteral("ALLOWTINTOVERWRITE"), false);
        s.AllowDifferentTints = r.yesno(QStringLiteral("ALLOWDIFFTINTS"), true);
        Labproductsettings.AllowAddonSV = r.yesno(QStringLiteral("ALLOWADDONSV"), true);
        Labproductsettings.Allow_AddonSV = Labproductsettings.AllowAddonSV;
        s.LabAllow0Axis = r.yesno(QStringLiteral("ALLOW0Axis"), false);
        s.LabAllowReduceddia = r.yesno(QStringLiteral("ALLOWREDUCEDDIA"), true);
        s.LabAllowConsiderRx = r.yesno(QStringLiteral("ALLOWCONSIDERRX"), false);
        s.LabShowPackageChk = r.yesno(QStringLiteral("SHOWPACKAGECHK"), true);
        s.LabRx2decpts = r.yesno(QStringLiteral("RX2DPTS"), false);
        s.FixedInsetonBifos = r.yesno(QStringLiteral("FIXEDINSET"), false);
        s.SendNearonBifos = r.yesno(QStringLiteral("SENDNEARONBIFO"), false);
        s.LabDefInset = r.hundredths(QStringLiteral("DEFINSET"), QStringLiteral("2"));
        s.LabPDintenths = r.yesno(QStringLiteral("PDINTENTHS"), false);
        s.LabAllowframeswithoutshape = r.yesno(QStringLiteral("ALLOWFRAMESWITHOUTSHAPE"), false);
        // An exact comparison with "1", so "TRUE", which yesno accepts, is false here. The same
        // goes for LABTREATREASSENDIN below.
        s.LabIsUsingOPCAsCodes =
            r.text(QStringLiteral("USINGOPCASFRAMECODES"), QStringLiteral("0")) == QLatin1String("1");
        s.LabTreatREAsSendIn =
            r.text(QStringLiteral("LABTREATREASSENDIN"), QStringLiteral("0")) == QLatin1String("1");
        s.LabAllowSendinFrameWithDia = r.yesno(QStringLiteral("SENDINFRAMEWITHDIA"), true);
        s.LabAllowSupplyFrameWithDia = r.yesno(QStringLiteral("SUPPLYFRAMEWITHDIA"), false);
        s.LabAllowSupplyFrameWithStandard = r.yesno(QStringLiteral("SUPPLYFRAMEWITHSTANDARD"), true);
        s.LabAllowFrameBrands = r.yesno(QStringLiteral("ALLOWFRAMEBRANDS"), false);
        s.LabCloseFromInbox = r.yesno(QStringLiteral("CLOSEFROMINBOX"), false);
        Labproductsettings.ClearColourDescrip = r.text(QStringLiteral("CLEARCOLOURDESCRIP"));
        s.LabAdditionalFrametypes = r.yesno(QStringLiteral("ADDFRAMETYPES"), false);
        s.LabAllowprinting = r.yesno(QStringLiteral("ALLOWPRINTING"), false);
        s.labmakevirtualshape = r.yesno(QStringLiteral("VIRTUALSHAPE"), false);
        s.Lensdescripsort = s.labmakevirtualshape;
        s.LabREMinDepth = r.text(QStringLiteral("REMINB"));
        minhtallowance = r.hundredths(QStringLiteral("MINHTALLOWANCE"));
        s.BottomRimOnly = r.yesno(QStringLiteral("BOTTOMRIMONLY"), false);
        s.UserByUserTandC = r.yesno(QStringLiteral("USERBYUSERTANDC"), false);
        s.MinCodeLength = r.number(QStringLiteral("MINCODELENGTH"));
        s.LabTintinXFRExtra2 = r.yesno(QStringLiteral("XFRTINT2"), false);
        s.LabSendSummaryMessage = r.yesno(QStringLiteral("SENDSUMMARYMESSAGE"), false);
        // The default is the allowance in force, passed as decimal text so that hundredths brings
        // back the same number.
        s.LabSafetyAllowance =
            r.hundredths(QStringLiteral("SAFETYALLOWANCE"), twodecimals(labsafetyallowance));
        s.LabTrackingFormat = r.number(QStringLiteral("TRACKINGFORMAT"), QStringLiteral("1"));
        // A negative entry falls back to the allowance in force, which is why labsafetyallowance
        // is overwritten only after both checks. The cap comes second and so covers the fallback
        // too: 5.00 is read as 500 and becomes 400.
        if (s.LabSafetyAllowance < 0)
            s.LabSafetyAllowance = labsafetyallowance;
        if (s.LabSafetyAllowance > 400)
            s.LabSafetyAllowance = 400;
        labsafetyallowance = s.LabSafetyAllowance;
        s.LabTracedAllowance = r.hundredths(QStringLiteral("TRACEDALLOWANCE"), QStringLiteral("0.50"));

        stage = QStringLiteral("LC-K");
        r.section(QStringLiteral("DEFAULT"));
        // The key is positive and the field negative: with TRACKING missing, tracking is on and
        // the field is false.
        s.LabTrackingDisabled = !r.yesno(QStringLiteral("TRACKING"), true);
        s.LabShowSoldEnteredby = r.yesno(QStringLiteral("SOLDENTERED"), false);
        s.LabReferenceUppercase = r.yesno(QStringLiteral("REFERUPPER"), false);
        s.LabMakeFakeTrace = r.yesno(QStringLiteral("MAKEFAKETRACE"), false);
        s.LabTracerCorr = r.yesno(QStringLiteral("TRACERCORR"), false);
        s.LabErrorOnReferenceLength = r.yesno(QStringLiteral("ERRORONREFERENCELENGTH"), false);
        s.LabShortenReference = r.yesno(QStringLiteral("REFERENCESHORTEN"), true);
        // Ends up within 1 to 30: 20 is kept, while 0, -5 and 45 become 30.
        s.LabMaxReferLength = r.number(QStringLiteral("MAX_REFERENCE_LENGTH"), QStringLiteral("30"));
        // A negative length is as unusable as 0: every reference would be cut to nothing.
        if (s.LabMaxReferLength <= 0 || s.LabMaxReferLength > 30)
            s.LabMaxReferLength = 30;
        s.LabLowZCount = r.number(QStringLiteral("LOW_OMA_Z_COUNT"));
        s.LabAllowanycharinreference = r.yesno(QStringLiteral("ALLOWANYCHARINREFERENCE"), true);
        s.LabUpdateTrackinginViewOrders = r.yesno(QStringLiteral("UPDATETRACKINGINVIEWORDERS"), true);
        s.LabCareCard = r.yesno(QStringLiteral("CARECARD"), false);
        // The two dependent keys count only with CARECARD on. The other branch sets both flags
        // outright, so nothing from an earlier read remains and a STANDARDENGRAVE entry is
        // ignored.
        if (s.LabCareCard) {
            s.LabPatientinCustRef = r.yesno(QStringLiteral("CARECARDVIAREFERENCE"), false);
            s.LabShowStandardEngrave = r.yesno(QStringLiteral("STANDARDENGRAVE"), true);
        } else {
            s.LabPatientinCustRef = false;
            s.LabShowStandardEngrave = true;
        }

        stage = QStringLiteral("LC-L");
        // Unless the file says otherwise, polishing is on for rimless and supra and off for metal
        // and plastic.
        r.section(QStringLiteral("POLISH"));
        s.DefPolishMetal = r.yesno(QStringLiteral("METAL"), false);
        s.DefPolishPlastic = r.yesno(QStringLiteral("PLASTIC"), false);
        s.DefPolishRimless = r.yesno(QStringLiteral("RIMLESS"), true);
        s.DefPolishSupra = r.yesno(QStringLiteral("SUPRA"), true);
        s.ForcePolishOnPoly = r.yesno(QStringLiteral("FORCEPOLY"), false);
        r.section(QStringLiteral("DATA"));
        s.LabPolishonAll = r.yesno(QStringLiteral("POLISHALL"), false);
        s.LabPDHtmethod = r.yesno(QStringLiteral("PDHTMETHOD"), false);
        r.section(QStringLiteral("VOUCHER"));
        s.CheckVoucher = r.yesno(QStringLiteral("RECORD"), false);
        s.Vouchername = r.yesno(QStringLiteral("NAME"), false);
        r.section(QStringLiteral("CALC"));
        s.LabCalcWebService = r.text(QStringLiteral("LABWEBSERVICE"));

        stage = QStringLiteral("LC-M");
        r.section(QStringLiteral("DEFAULT"));
        s.LabCopyEmail = r.text(QStringLiteral("COPYEMAIL"));
        s.LabDefaultFakeTracer = r.text(QStringLiteral("DEFAULTFAKETRACER"), QStringLiteral("OMA"));
        s.LabDefaultFakeVen = r.text(QStringLiteral("DEFAULTFAKEVEN"));
        s.ShowExternalTracelib = r.yesno(QStringLiteral("EXTERNALTRACELIB"), true);
        s.RemoveNearPD = r.yesno(QStringLiteral("REMOVENEARPD"), false);
        s.SinglePrismEntry = r.yesno(QStringLiteral("SINGLEPRISM"), false);
        s.ExpressDeliveryConfigured = r.yesno(QStringLiteral("EXPRESS"), false);
        // The codes are cleared when the service is off, so that a reload does not leave those of
        // an earlier file.
        if (s.ExpressDeliveryConfigured)
            s.ExpressDeliveryCodes = r.text(QStringLiteral("EXPRESSCODES"));
        else
            s.ExpressDeliveryCodes.clear();
        s.ExtendedWarrantyCodes = r.text(QStringLiteral("EXTENDEDWARRANTY"));
        // There is no separate switch: giving codes is what turns this on.
        s.ExtendedWarrantyConfigured = !s.ExtendedWarrantyCodes.isEmpty();
        s.SecondPairconfigured = r.yesno(QStringLiteral("SECONDPAIR"), false);
        s.ReformatRxconfigured = r.yesno(QStringLiteral("REFORMAT"), false);
        s.LabTraceBothFullRim = r.yesno(QStringLiteral("BOTHEYESFULLRIM"), false);
        s.LabRimlessHolesRequired = r.yesno(QStringLiteral("HOLESREQUIRED"), false);
        s.LabMainformframesel = r.yesno(QStringLiteral("MAINFORMFRAMESEL"), false);
        s.LabStandardShape = r.yesno(QStringLiteral("STANDARDSHAPE"), true);
        s.LabDiameter = r.yesno(QStringLiteral("DIAMETER"), true);
        s.Rimlessbanstr = r.text(QStringLiteral("RIMLESSBAN"), QStringLiteral("O1555,O1556"));
        s.Suprabanstr = r.text(QStringLiteral("SUPRABAN"));
        s.LabRemoteRimlessstr = r.text(QStringLiteral("REMOTERIMLESS"));
        s.LabOfficeShift = r.yesno(QStringLiteral("OFFICESHIFT"), false);

        r.section(QStringLiteral("DATA"));
        s.DataLogSize = r.number(QStringLiteral("LOGSIZE"), QStringLiteral("20000"));
        s.keep8888 = r.yesno(QStringLiteral("KEEP8888"), false);
        s.Privatecodes = r.yesno(QStringLiteral("PRIVATECODES"), false);

        stage = QStringLiteral("LC-N");
        r.section(QStringLiteral("DEFAULT"));
        // Expanded first and then closed with a delimiter, so "{files}jpegs" becomes
        // "/srv/lab/jpegs/" for the files folder "/srv/lab/".
        s.LabJpegsfolder = addpathdelimiter(expand(r.text(QStringLiteral("JPEGSFOLDER"))));
        s.LabLibframetracefolder = r.text(QStringLiteral("LIBFRAMETRACEFOLDER"));
        if (!s.LabLibframetracefolder.isEmpty())
            s.LabLibframetracefolder = addpathdelimiter(expand(s.LabLibframetracefolder));
        s.LabJpegswidth = r.number(QStringLiteral("JPEGSWIDTH"), QStringLiteral("110"));
        s.LabJpegsheight = s.LabJpegswidth;
        s.LabJpegsShowEdges = r.yesno(QStringLiteral("JPEGSEDGES"), false);
        s.LabJpegsHaveBorders = r.yesno(QStringLiteral("JPEGSBORDER"), true);
        // One laboratory is told apart by its name, read in the LC-B block; for it both flags
        // below are off, for the others on.
        const bool hoya = s.Labname.contains(QLatin1String("Hoya"), Qt::CaseInsensitive);
        s.SpaceasCoating = !hoya;
        s.ETonDiaOrders = !hoya;

        stage = QStringLiteral("LC-O");
        // The connection settings live in the data module, and without one these keys are skipped.
        if (QVLDataModule) {
            r.section(QStringLiteral("DATABASE"));
            QVLDataModule->DatabaseConnection = r.text(QStringLiteral("CONNECTION"));
            QVLDataModule->Drivername = r.text(QStringLiteral("DRIVERNAME"), QStringLiteral("MYSQL"));
            QVLDataModule->Libraryname = r.text(QStringLiteral("LIBRARYNAME"), QStringLiteral("dbxmys.dll"));
            QVLDataModule->Portnum = r.number(QStringLiteral("PORT"), QStringLiteral("3306"));
        }

        // Needed whether or not the block above ran, since that block changes the section.
        r.section(QStringLiteral("DEFAULT"));
        s.PLStdEdge = r.hundredths(QStringLiteral("PLSTD"));
        s.PLHighEdge = r.hundredths(QStringLiteral("PLHIGH"));
        s.MTStdEdge = r.hundredths(QStringLiteral("MTSTD"));
        s.MTHighEdge = r.hundredths(QStringLiteral("MTHIGH"));
        s.NSStdEdge = r.hundredths(QStringLiteral("NSSTD"));
        s.NSHighEdge = r.hundredths(QStringLiteral("NSHIGH"));
        s.RLStdEdge = r.hundredths(QStringLiteral("RLSTD"));
        s.RLHighEdge = r.hundredths(QStringLiteral("RLHIGH"));
        s.ATStdedge = r.hundredths(QStringLiteral("ATSTD"));
        // Without its own value this edge is RLStdEdge plus 0.50: RLSTD 1.50 gives 150 and so 200
        // here. If RLSTD is not given either, it stays 0. An explicit 0 counts as not given. The
        // high edge below follows the same rule.
        if (s.ATStdedge == 0 && s.RLStdEdge != 0)
            s.ATStdedge = s.RLStdEdge + 50;
        s.ATHighEdge = r.hundredths(QStringLiteral("ATHIGH"));
        if (s.ATHighEdge == 0 && s.RLHighEdge != 0)
            s.ATHighEdge = s.RLHighEdge + 50;
        s.NDStdEdge = r.hundredths(QStringLiteral("NDSTD"));
        s.NDHighEdge = r.hundredths(QStringLiteral("NDHIGH"));
        // PSSTD and MSSTD fall back to NSSTD, which has to be read first; 250 goes out as "2.50"
        // and comes back as 250.
        s.PSStdEdge = r.hundredths(QStringLiteral("PSSTD"), twodecimals(s.NSStdEdge));
        s.MSStdEdge = r.hundredths(QStringLiteral("MSSTD"), twodecimals(s.NSStdEdge));
        // Pairs each standard edge with its slot in defstdedge. The high edges are not in the
        // table and go to the session only.
        const std::pair<int, int> edges[] = {{ftPlastic, s.PLStdEdge},       {ftMetal, s.MTStdEdge},
                                             {ftSupra, s.NSStdEdge},         {ftRimless, s.RLStdEdge},
                                             {ftPlasticSafety, s.PSStdEdge}, {ftMetalSafety, s.MSStdEdge},
                                             {ftThickSupra, s.NDStdEdge},    {ftThickRimless, s.ATStdedge}};
        for (const auto &[type, edge] : edges) {
            // An edge of 0 was not given, and its slot keeps the value it has. PLSTD 2.00 puts 200
            // in slots 0 and 5.
            if (edge != 0) {
                defstdedge[static_cast<size_t>(type)] = edge;
                if (type == ftPlastic)
                    defstdedge[ftPlasticCold] = edge; // plastic cold follows plastic
            }
        }
        s.LabPrivateShapesOnly = r.yesno(QStringLiteral("PRIVATESHAPES"), false);
        s.LabAdminAccountLookup = r.yesno(QStringLiteral("ADMINACCOUNTLOOKUP"), true);

        stage = QStringLiteral("LC-P");
        r.section(QStringLiteral("DATA"));
        s.MaxPrismAllowedinMeridian =
            r.hundredths(QStringLiteral("MAXPRISMINMERIDIAN"), QStringLiteral("100"));
        s.LabSendPandANotification = r.yesno(QStringLiteral("SENDPANDANOTIFICATION"), false);
        // Each limit is its own default: 3000 goes out as "30.00" and returns as 3000 if the key
        // is missing. Passing the bare number as text would make it a hundred times too large.
        maxsafetypower = r.hundredths(QStringLiteral("MAXSAFETYPOWER"), twodecimals(maxsafetypower));
        minsafetypower = r.hundredths(QStringLiteral("MINSAFETYPOWER"), twodecimals(minsafetypower));
        maxsafetycyl = r.hundredths(QStringLiteral("MAXSAFETYCYL"), twodecimals(maxsafetycyl));
        s.LabMake2Orderswheredifferent = r.yesno(QStringLiteral("MAKE2ORDERS"), false);
        s.RxStep = r.decimal(QStringLiteral("RXSTEP"), QStringLiteral("0.12"));
        s.RowsPerPage = r.number(QStringLiteral("ROWSPERPAGE"), QStringLiteral("19"));
        // Falls back to the rows per page just read, so 25 there gives 25 here unless the file
        // sets another number.
        s.DraftRowsperpage = r.number(QStringLiteral("DRAFTROWSPERPAGE"), QString::number(s.RowsPerPage));

        stage = QStringLiteral("LC-Q");
        r.section(QStringLiteral("SPECINS"));
        s.ShowComments = r.yesno(QStringLiteral("COMMENTS"), true);
        s.CommentLength = r.number(QStringLiteral("LENGTH"), QStringLiteral("50"));
        // Cut to the permitted comment length. The max matters for a negative length: left() would
        // return the whole text for it, whereas 0 gives an empty comment.
        s.FixedComment = r.text(QStringLiteral("FIXEDCOMMENT")).left(std::max(s.CommentLength, 0));
        s.ShowVoucher = r.yesno(QStringLiteral("VOUCHER"), false);
        s.ShowBase = r.yesno(QStringLiteral("BASE"), true);
        s.Showlabform = r.yesno(QStringLiteral("FORM"), true);
        s.ShowKnife = r.yesno(QStringLiteral("KNIFE"), false);
        s.ShowThickness = r.yesno(QStringLiteral("THICKNESS"), true);
        s.AutoCalcCentSubs = r.yesno(QStringLiteral("AUTOCALCCENTSUBS"), false);
        s.AllowCentreSubstanceRequest = r.yesno(QStringLiteral("CENTSUBSREQUEST"), true);
        s.AllowEdgeSubstanceRequest = r.yesno(QStringLiteral("EDGESUBSREQUEST"), true);
        // With centre substance, edge substance and thickness all on, this stays true and the
        // DISCARD key is not even read. Once one of the three is off, that key decides, with false
        // as its default.
        s.DiscardSpecIns = true;
        if (!s.AllowCentreSubstanceRequest || !s.AllowEdgeSubstanceRequest || !s.ShowThickness)
            s.DiscardSpecIns = r.yesno(QStringLiteral("DISCARD"), false);
        s.ShowPrismThin = r.yesno(QStringLiteral("PRISMTHIN"), true);
        s.ShowSuggestion = r.yesno(QStringLiteral("SUGGESTIONS"), true);

        stage = QStringLiteral("LC-R");
        r.section(QStringLiteral("DEFAULT"));
        s.ShowPrismfordec = r.yesno(QStringLiteral("PSMFORDEC"), false);
        s.LensSelectLayout = r.text(QStringLiteral("LAYOUT"));
        s.Materiallbwidth = r.number(QStringLiteral("MATERIALLB_WIDTH"), QStringLiteral("129"));
        s.Colourlbwidth = r.number(QStringLiteral("COLOURLB_WIDTH"), QStringLiteral("126"));
        s.Stylelbwidth = r.number(QStringLiteral("STYLELB_WIDTH"), QStringLiteral("153"));
        s.Designlbwidth = r.number(QStringLiteral("DESIGNLB_WIDTH"), QStringLiteral("181"));
        s.Manuflbwidth = r.number(QStringLiteral("MANUFLB_WIDTH"), QStringLiteral("166"));
        s.RemoteEdgedefaultstotrace = r.yesno(QStringLiteral("REDEFAULTSTOTRACE"), false);
        s.HideStandardShapes = r.yesno(QStringLiteral("HIDESTDSHAPES"), false);
        s.LabHoursOffset = r.number(QStringLiteral("HOURSOFFSET"));
        s.SecondPairDays = r.number(QStringLiteral("SECONDPAIRDAYS"));
        s.SecondPairMarker = r.text(QStringLiteral("SECONDPAIRMARKER"), QStringLiteral("$"));

        r.section(QStringLiteral("DATA"));
        s.LabShortDate =
            r.text(QStringLiteral("SHORTDATEFORM"), platform::userFormatSettings().shortDateFormat);

        stage = QStringLiteral("LC-S");
        r.section(QStringLiteral("WHOLESALE"));
        s.RequireOPCForWHorder = r.yesno(QStringLiteral("REQUIREOPCFORWHORDER"), false);
        s.HoldWholesaleconfigured = r.yesno(QStringLiteral("ALLOWHOLD"), false);
        s.PatientRefRequired = r.yesno(QStringLiteral("PatientRefRequired"), false);
        s.WholesaleTreeView = r.yesno(QStringLiteral("WholesaleTreeView"), false);
        // The tree view rules out the two-level classification, so the TwoLevel key counts only
        // when the tree view is off.
        Labproductsettings.Twolevelclassification =
            s.WholesaleTreeView ? false : r.yesno(QStringLiteral("TwoLevel"), false);
        s.WholeSaleHideGrid = r.yesno(QStringLiteral("WholesaleHideGrid"), false);
        s.WholesaleGridDefault = r.yesno(QStringLiteral("WholesaleGridDefault"), false);
        s.WholesaleMinusDefault = r.yesno(QStringLiteral("WholesaleMinusDefault"), false);
        s.WholeSaleAnyDia = r.yesno(QStringLiteral("WholesaleAnyDia"), false);
        s.WholesaleinRx = r.yesno(QStringLiteral("WholesaleinRx"), false);

        stage = QStringLiteral("LC-T");
        r.section(QStringLiteral("DATA"));
        s.UsesPackages = r.yesno(QStringLiteral("PACKAGES"), false);
        s.LabUsesCustAccount = r.yesno(QStringLiteral("USECUSTACCOUNT"), false);
        s.AllowLocalLogin = r.yesno(QStringLiteral("ALLOWLOCALLOGIN"), true);
        // Serves just as the default for SUPRALIMITMAX, so that key wins when both are given.
        const QString supralimit = r.text(QStringLiteral("SUPRALIMIT"), QStringLiteral("0"));
        // Both limits come through hundredths, so 2.50 is 250 here. A text already in hundredths
        // comes out a hundred times too large, which the checks below undo.
        int supramax = r.hundredths(QStringLiteral("SUPRALIMITMAX"), supralimit);
        int supramin = r.hundredths(QStringLiteral("SUPRALIMITMIN"), QStringLiteral("-9999"));
        // Limits given in hundredths already are taken as they are.
        if (std::abs(supramax) > 9999)
            supramax /= 100;
        // The default takes this path: "-9999" is read as -999900 and brought back to -9999, sign
        // included. By the same test an entry of 99.99 is held as 9999, while 100 is taken as
        // hundredths and stays 100.
        if (std::abs(supramin) > 9999)
            supramin /= 100;
        // Done after the scaling, when both are in the same unit. A maximum of -5 and a minimum of
        // 2 arrive as -500 and 200 and are swapped.
        if (supramax < supramin)
            std::swap(supramax, supramin);
        s.LabSupraLimitMax = supramax;
        s.LabSupraLimitMin = supramin;
        supralimitmax = supramax;
        supralimitmin = supramin;
        SupraData.IntelligentSupraAllow = r.hundredths(QStringLiteral("INTELLIGENTSUPRA"));
        // An allowance above 0 is the switch; a missing key gives 0 and leaves it off.
        SupraData.IntelligentSupra = SupraData.IntelligentSupraAllow > 0;
        s.OpsysPLMTEdge = r.number(QStringLiteral("OPSYSPLMTEDGE"), QStringLiteral("110"));
        s.AltMessagefile = r.text(QStringLiteral("ALTMESSAGE"));
        s.LabEndOrderMess = r.text(QStringLiteral("ENDMESSAGE"));
        s.LabEndOrderLink = r.text(QStringLiteral("ENDLINK"));
        s.SuppressErrorTag = r.yesno(QStringLiteral("SUPPRESSERRORTAG"), false);

        r.section(QStringLiteral("DEFAULT"));
        s.Metslimit = r.hundredths(QStringLiteral("Metslimit"), QStringLiteral("1.0"));
        s.ConfirmDefaults = r.yesno(QStringLiteral("CONFIRMDEFAULTS"), false);
        r.section(QStringLiteral("Bramwyn"));
        s.Bramwynname = r.text(QStringLiteral("Install"));
        r.section(QStringLiteral("XTRK"));
        s.LabXtrklnk = r.text(QStringLiteral("LINK"));
        s.LabXtrktext = r.text(QStringLiteral("TEXT"));
        // The default name has no {files} prefix and is passed on without a folder; only an entry
        // with the prefix gets the files folder.
        s.LabCourierFile = expand(r.text(QStringLiteral("Couriers"), QStringLiteral("LabCourierURLS.txt")));
        r.section(QStringLiteral("THEME"));
        s.LabTheme = r.text(QStringLiteral("NAME"));
        s.LabThemeSwitch = r.yesno(QStringLiteral("SWITCH"), true);

        stage = QStringLiteral("LC-U");
        r.section(QStringLiteral("DATA"));
        s.LabpicksSmallestdia = r.yesno(QStringLiteral("PICKSMALL"), false);
        s.LabSafetySite = r.yesno(QStringLiteral("SAFETYSITE"), false);
        s.LabShowNoTreat = r.yesno(QStringLiteral("NOTREAT"), true);
        s.LabPMSIdRequired = r.yesno(QStringLiteral("PMSIDREQUIRED"), false);
        s.LabShowDownloadDesc = r.yesno(QStringLiteral("DOWNLOADDESC"), true);
        s.LabOfferUV = r.yesno(QStringLiteral("OFFERUV"), true);
        s.LabHideThicknessCalcs = r.yesno(QStringLiteral("HIDETHICKCALC"), false);
        r.section(QStringLiteral("OPSYS"));
        s.OpsysChamferBack = r.text(QStringLiteral("CHAMFERBACK"), QStringLiteral("030"));
        s.OpsysChamferFront = r.text(QStringLiteral("CHAMFERFRONT"), QStringLiteral("030"));
        s.OpsysGrooveDepth = r.text(QStringLiteral("GROOVEDEPTH"), QStringLiteral("040"));
        s.OpsysGrooveWidth = r.text(QStringLiteral("GROOVEWIDTH"), QStringLiteral("060"));

        stage = QStringLiteral("LC-V");
        r.section(QStringLiteral("DATA"));
        s.LabForgotPass = r.yesno(QStringLiteral("FORGOTTENPASS"), false);
        s.AllowPasswordReset = r.yesno(QStringLiteral("ALLOWPASSRESET"), true);
        s.LabNewsURL = r.text(QStringLiteral("LABNEWSURL"));
        s.LabOwnURL = r.text(QStringLiteral("LABOWNURL"));
        s.LabSecondSupplier = r.text(QStringLiteral("SECONDSUPPLIER"));
        // The second format is read only when a second supplier is named; otherwise the field
        // keeps its earlier value.
        if (!s.LabSecondSupplier.isEmpty())
            s.LabEDIFileFormat2 = r.number(QStringLiteral("EDIFORMAT2"));
        Labproductsettings.Productioncodesenabled = r.yesno(QStringLiteral("PRODUCTIONCODES"), false);
        r.section(QStringLiteral("DEFAULT"));
        // The default is -1, so an entry of 0 can be told apart from a missing key.
        s.LabDefaultOrderType = r.rounded(QStringLiteral("LABDEFAULTORDERTYPE"), -1);
        r.section(QStringLiteral("DATA"));
        s.LabDisableOrdering = r.yesno(QStringLiteral("LABDISABLEORDERING"), false);
        s.LabLibraryFrameOnly = r.yesno(QStringLiteral("LABLIBRARYFRAMEONLY"), false);
        s.LabOneSourceBtn = r.yesno(QStringLiteral("LABONESOURCEBTN"), false);
        s.LabWontAcceptFullPD = r.yesno(QStringLiteral("LABWONTACCEPTFULLPD"), false);

        // The exceptions are read only with a theme set, so LabTheme, from the LC-T block, must
        // come first.
        if (!s.LabTheme.isEmpty()) {
            r.section(QStringLiteral("THEME"));
            QString except = r.text(QStringLiteral("EXCEPT"));
            except.replace(QLatin1Char('|'), QLatin1Char('\n'));
            // The empty case is handled apart because split() on an empty string gives a list with
            // one empty entry, not an empty list. "a|b" becomes the two entries "a" and "b".
            s.LabThemeExceptlist = except.isEmpty() ? QStringList() : except.split(QLatin1Char('\n'));
        }
        stage = QStringLiteral("LC-W");
    } catch (const std::exception &e) {
        // The log gets the message, converted from the local encoding, and the last marker
        // reached. Settings read before the failure stay, and the later ones keep what they had.
        addsessionlog(QStringLiteral("Find lab data.") + QString::fromLocal8Bit(e.what()) +
                      QStringLiteral("  ") + stage);
    }
    // Reached after a full read and after a logged failure; a missing file returns before the jar
    // is opened.
    jar.close();
}

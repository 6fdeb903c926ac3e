// The logged-in user's account: its settings, rights and folders read from Users.data into the
// session settings, the sub-user lists of control and view-only accounts, and per-user preferences
// kept in the same file.

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labdata/tables/dbjar.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "orderengine/engine/qvluserobj.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace
{

const QString usersfilename = QStringLiteral("Users.data");
const QString guestname = QStringLiteral("guest");
// Without this many sections or more, a control account that matches no group sees every account.
constexpr qsizetype allaccountslimit = 250;

// Frame type codes of the default standard edge table.
constexpr size_t edgesupra = 2, edgerimless = 3, edgethicksupra = 4, edgeplasticsafety = 6,
                 edgethickrimless = 8;

// Writes a default in the form the file uses, so that a missing key and a stored value go through
// the same comparison in flag and notzero.
QString flagtext(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// An account name as one folder name: no path characters, and never "." or ".." (which would put
// the user's folder on its parent).
QString accountfoldername(const QString &account)
{
    // Names made only of dots are caught by counting: ".." has two dots in two characters and
    // becomes "__", while "a.b" has one in three and stays.
    QString name = makevalidfilename(account);
    if (!name.isEmpty() && name.count(QLatin1Char('.')) == name.size())
        name.fill(QLatin1Char('_'));
    return name;
}

void makefolder(const QString &folder)
{
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
}

// Reads one key of the account's section through the keyed store, with its default text.
class accountreader
{
public:
    // Keeps a reference to the jar but its own copy of the account name, so the jar must be open
    // and must outlive the reader.
    accountreader(tdbjar &jar, const QString &account) : m_jar(jar), m_account(account) {}

    QString text(const QString &key, const QString &def = QString())
    {
        // The account comes first and the key is added to it. Both are set again for each read, so
        // no read depends on the one before.
        m_jar.indexset(m_account);
        m_jar.indexadd(key);
        return m_jar.readdata(def);
    }
    // Only the exact text "1" counts as true; "yes" or an empty text is false.
    bool flag(const QString &key, bool def) { return text(key, flagtext(def)) == QLatin1String("1"); }
    // The opposite leaning to flag: only the exact text "0" is false, and anything else is true.
    bool notzero(const QString &key, bool def) { return text(key, flagtext(def)) != QLatin1String("0"); }
    int number(const QString &key, const QString &def) { return strtointsafe(text(key, def)); }
    int hundredths(const QString &key, const QString &def) { return strtohundredths(text(key, def)); }

private:
    tdbjar &m_jar;
    QString m_account;
};

// The accounts a control or view-only account looks after: those of its group or its sales
// manager; failing that, those whose name and group start alike; failing that, when the file is
// small enough, every account.
void buildsubuserlists(usersessiondefn &u, const platform::IniFile &users)
{
    // Needs a group that is not empty. With an empty one, accounts that have no group would match
    // the first test, and the prefix test further down would match every section. finduserdetails
    // fills in the account name for that reason.
    u.SubUserlist.clear();
    u.SubUsernamelist.clear();
    const QStringList sections = users.readSections();
    const auto add = [&](const QString &section) {
        u.SubUserlist.append(section);
        u.SubUsernamelist.append(users.readString(section, QStringLiteral("Name"), QString()));
    };
    for (const QString &section : sections) {
        if (users.readString(section, QStringLiteral("Group"), QString())
                .compare(u.Usergroup, Qt::CaseInsensitive) == 0)
            add(section);
        if (!u.UserSalesman.isEmpty() && users.readString(section, QStringLiteral("Salesmanager"), QString())
                                                 .compare(u.UserSalesman, Qt::CaseInsensitive) == 0)
            add(section);
    }
    // Here the section name is compared, not its Group key, and either may be the longer: group
    // "NORTH" takes in both "North01" and "Nor".
    if (u.SubUserlist.isEmpty()) {
        for (const QString &section : sections)
            if (section.startsWith(u.Usergroup, Qt::CaseInsensitive) ||
                u.Usergroup.startsWith(section, Qt::CaseInsensitive))
                add(section);
    }
    // 249 sections still give the full list; 250 leave it empty.
    if (u.SubUserlist.isEmpty() && sections.size() < allaccountslimit)
        u.SubUserlist = sections;
}

// Copies the account's section into the session record. Laboratory settings in u serve as defaults
// for many keys, so they must be in place before this runs. finduserdetails tests ControlAccount,
// ViewUser and the group names afterwards.
void readaccount(usersessiondefn &u, accountreader &r)
{
    u.UserName = r.text(QStringLiteral("Name"));
    u.UserLabreference = r.text(QStringLiteral("Labreference"));
    // The file holds this password enciphered, while the session keeps it deciphered; the same
    // goes for WS_PASS below.
    u.UserPassword = decryptfromhex(r.text(QStringLiteral("Password")));
    u.UserAddress1 = r.text(QStringLiteral("Address1"));
    u.UserAddress2 = r.text(QStringLiteral("Address2"));
    u.UserAddress3 = r.text(QStringLiteral("Address3"));
    u.UserAddress4 = r.text(QStringLiteral("Address4"));
    u.UserCountrycode = r.text(QStringLiteral("Countrycode"));
    u.UserTelephone = r.text(QStringLiteral("Telephone"));
    u.UserEmail = r.text(QStringLiteral("Email"));
    u.Userlangcode = r.text(QStringLiteral("Lang"));
    u.UserCourier = r.text(QStringLiteral("Courier"));
    u.UserOrderFolder = r.text(QStringLiteral("UserOrderFolder"));
    u.UserAcceptedTandCrecord = r.text(QStringLiteral("UserTandCAcceptanceRecord"));
    u.UserTandCAccepted = u.UserAcceptedTandCrecord;
    u.Usergroup = r.text(QStringLiteral("Group"));
    u.UserFrameGroup = r.text(QStringLiteral("FrameGroup"));
    u.UserSalesman = r.text(QStringLiteral("SalesManager"));
    u.UserShapePage = r.text(QStringLiteral("ShapePage"));
    u.UserSupplierPrefix = r.text(QStringLiteral("SUPP_PREFIX"));
    u.UserWSUsername = r.text(QStringLiteral("WS_USER"));
    u.UserWSPass = decryptfromhex(r.text(QStringLiteral("WS_PASS")));
    u.UserInvoiceto = r.text(QStringLiteral("Invoiceto"));
    u.UserSendAs = r.text(QStringLiteral("SendAs"));
    u.UserShipto = r.text(QStringLiteral("Shipto"));
    u.UserPMSId = r.text(QStringLiteral("PMSID"));
    u.BrandName = r.text(QStringLiteral("BrandName"));
    u.UserHasHistory = r.text(QStringLiteral("HistorySite"), u.LabHashHistorySite);
    u.Localformatsettings.shortDateFormat = r.text(QStringLiteral("UserShortDateForm"), u.LabShortDate);
    // The field is both default and destination: codes already in the session stay when the
    // account has no key of its own.
    u.ExtendedWarrantyCodes = r.text(QStringLiteral("ExtendedWarranty"), u.ExtendedWarrantyCodes);
    // The flag is only switched on here; empty codes leave it as it was.
    if (!u.ExtendedWarrantyCodes.isEmpty())
        u.ExtendedWarrantyConfigured = true;
    // Without a second supplier at the laboratory the key is not read, and the field keeps its
    // earlier value.
    if (!u.LabSecondSupplier.isEmpty())
        u.UserSecondSupplierAccount = r.text(QStringLiteral("UserSecondSupplierAccount"));

    u.UserMappedTints = r.flag(QStringLiteral("MappedTints"), false);
    u.UserCoatIncludedinLens = r.flag(QStringLiteral("CoatIncludedinLens"), false);
    u.Userhidetracereference = r.flag(QStringLiteral("HideTraceReference"), false);
    u.UserFullTraceReference = r.flag(QStringLiteral("FullTraceReference"), false);
    u.BudgetUser = r.flag(QStringLiteral("BudgetUser"), false);
    u.UserShowPandA = r.flag(QStringLiteral("ShowPandA"), false);
    u.AllowAccountUpdate = r.flag(QStringLiteral("AllowAccountUpdate"), false);
    u.WarnifUncut = r.flag(QStringLiteral("WarnifUncut"), false);
    u.AllowAnyDiaonStk = r.flag(QStringLiteral("AllowAnyDiaonStock"), false);
    u.AllowAutomaticOrdering = r.flag(QStringLiteral("AllowAutomatic"), false);
    u.Framecodematching = r.flag(QStringLiteral("FrameMatch"), false);
    u.DirectShip = r.flag(QStringLiteral("DirectShip"), false);
    u.MemOnly = r.flag(QStringLiteral("MemOnly"), false);
    u.ViewAllDraftsUser = r.flag(QStringLiteral("ViewAllDraftsUser"), false);
    u.AllowUrgent = r.flag(QStringLiteral("AllowUrgent"), false);
    // This right and the five after it default to true, so an account has them unless its section
    // says otherwise.
    u.AllowNoTreatment = r.flag(QStringLiteral("NoTreatment"), true);
    u.UncutAllowed = r.flag(QStringLiteral("Uncut"), true);
    u.SendinGlazedAllowed = r.flag(QStringLiteral("Sendin"), true);
    u.SupplyGlazedAllowed = r.flag(QStringLiteral("Supply"), true);
    u.RemoteEdgeAllowed = r.flag(QStringLiteral("Remote"), true);
    u.RimlessRemoteAllowed = r.flag(QStringLiteral("RimlessRemote"), true);
    // The laboratory's field is overwritten with the account's value, so later readers of it see
    // the user's setting. DisableOrder below works the same way.
    u.LabIntegratedcoating = r.flag(QStringLiteral("Integrated"), u.LabIntegratedcoating);
    u.UserBevel = r.flag(QStringLiteral("UserBevel"), false);
    u.UserAllowMultipleSessions = r.flag(QStringLiteral("AllowMultipleSessions"), u.LabAllowMultipleSessions);
    u.UserAllowUploadFromInbox = r.flag(QStringLiteral("AllowUploadFromInbox"), u.LabAllowUploadFromInbox);
    u.UserRemoveDuplicates = r.flag(QStringLiteral("RemoveDuplicates"), false);
    u.LabDisableOrdering = r.flag(QStringLiteral("DisableOrder"), u.LabDisableOrdering);

    // A missing key leaves the account live, and only "0" turns it off. ShowStats on the next line
    // starts from false instead, so it needs some value other than "0" to be on.
    u.LiveUser = r.notzero(QStringLiteral("Live"), true);
    u.ShowStats = r.notzero(QStringLiteral("ShowStats"), false);
    u.Activeuser = r.notzero(QStringLiteral("Active"), true);

    // Cleared first because only case 3 sets it, and the record may still hold the result of an
    // earlier read.
    u.UserManualOnly = false;
    // 1 and 2 override the laboratory's memory lock. 3 keeps the laboratory's choice and adds
    // manual use only, and any other number just keeps the laboratory's choice.
    switch (r.number(QStringLiteral("Memoryuse"), QString())) {
    case 1:
        u.UserLockMemory = true;
        break;
    case 2:
        u.UserLockMemory = false;
        break;
    case 3:
        u.UserLockMemory = u.LabLockMemory;
        u.UserManualOnly = true;
        break;
    default:
        u.UserLockMemory = u.LabLockMemory;
    }

    const QString glaze = r.text(QStringLiteral("GlazeAllow"));
    // "OP" is a word in a field that otherwise holds a number, so it is tested before any
    // conversion.
    u.UserCheckOpticalDia = glaze == QLatin1String("OP");
    // -1 marks that no allowance is given, either because the key is empty or because "OP" asks
    // for the optical diameter check. A stored "0" therefore stays distinct from no value.
    u.UserGlazeAllow = (u.UserCheckOpticalDia || glaze.isEmpty()) ? -1 : strtohundredths(glaze);

    if (u.LabTracerCorr) {
        u.UserPlasticCorr = r.hundredths(QStringLiteral("PlasticCorr"), QStringLiteral("0"));
        u.UserMetalCorr = r.hundredths(QStringLiteral("MetalCorr"), QStringLiteral("0"));
        u.UserSupraCorr = r.hundredths(QStringLiteral("SupraCorr"), QStringLiteral("0"));
        u.UserRimlessCorr = r.hundredths(QStringLiteral("RimlessCorr"), QStringLiteral("0"));
    } else {
        // Set to zero explicitly, so that corrections from an earlier read do not stay in force
        // when the laboratory does not use them.
        u.UserPlasticCorr = u.UserMetalCorr = u.UserSupraCorr = u.UserRimlessCorr = 0;
    }

    // Any text at all switches this on, "0" included; only an empty or missing key leaves it off.
    u.AutoAccount = !r.text(QStringLiteral("AutoAccount")).isEmpty();
    // The laboratory's setting wins: an account can add polish for itself but can not switch off
    // polish on all.
    u.PolishonAll =
        r.text(QStringLiteral("Polish"), QStringLiteral("0")) == QLatin1String("1") || u.LabPolishonAll;

    // The roles here come from the texts of the name and account, not from keys of their own, so
    // renaming an account can change its role. The searches for "_View_", "Admin" and "Maint."
    // heed letter case, while the guest comparison ignores it.
    u.ViewUser = u.UserName.contains(QLatin1String("_View_"));
    u.Adminuser =
        u.UserName.contains(QLatin1String("Admin")) || u.UserAccount == QLatin1String(reservedadminname);
    u.MaintenanceUser = u.UserName.contains(QLatin1String("Maint."));
    u.GuestUser = u.UserAccount.compare(guestname, Qt::CaseInsensitive) == 0 ||
                  u.UserName.compare(guestname, Qt::CaseInsensitive) == 0;

    u.UserPDhtmethod = u.LabPDHtmethod || r.flag(QStringLiteral("PDHt"), false);
    u.UserKbdWanted = r.number(QStringLiteral("Keyboard"), QStringLiteral("-1"));
    u.UserKbdcylform = r.number(QStringLiteral("Cylform"), QStringLiteral("0"));
    const QString ordertype = r.text(QStringLiteral("DefOrdType"), QStringLiteral("-1"));
    // Both an empty key and "-1" mean no choice by the user and fall back to the laboratory's
    // order type.
    u.DefaultOrdertype = (ordertype.isEmpty() || ordertype == QLatin1String("-1")) ? u.LabDefaultOrderType
                                                                                   : strtointsafe(ordertype);
    // Only ever switched on: a "0" in the account does not take away what the session already
    // allows.
    if (r.text(QStringLiteral("AllowOutside"), QStringLiteral("0")) == QLatin1String("1"))
        u.AllowOutsiderange = true;

    u.ControlAccount = r.flag(QStringLiteral("ControlAccount"), false);

    u.UserShapeSources = r.text(QStringLiteral("ShapeSources"));
    // An explicit source list takes precedence, and LibraryFrameOnly is looked at only when there
    // is none. If neither decides, the list names all six sources, 0 to 5.
    if (u.UserShapeSources.isEmpty() && r.flag(QStringLiteral("LibraryFrameOnly"), u.LabLibraryFrameOnly))
        u.UserShapeSources = QStringLiteral("3");
    if (u.UserShapeSources.isEmpty())
        u.UserShapeSources = QStringLiteral("0,1,2,3,4,5");

    // A missing key keeps the laboratory's value; a non-zero standard edge also becomes the
    // calculation's default for its frame type.
    const auto edge = [&](const QString &key, int &field) {
        // The present value goes out as text to serve as the default and is converted back, so a
        // missing key leaves the field unchanged.
        field = r.hundredths(key, hundredthstostr(field));
    };
    // defstdedge lies outside the session record, so a value set here also reaches calculations
    // that never see u. A zero edge leaves the entry for that frame type as it was.
    const auto stdedge = [&](const QString &key, int &field, size_t frametype) {
        edge(key, field);
        if (field != 0)
            defstdedge[frametype] = field;
    };
    stdedge(QStringLiteral("NSSTD"), u.NSStdEdge, edgesupra);
    edge(QStringLiteral("NSHIGH"), u.NSHighEdge);
    stdedge(QStringLiteral("RLSTD"), u.RLStdEdge, edgerimless);
    edge(QStringLiteral("RLHIGH"), u.RLHighEdge);
    stdedge(QStringLiteral("ATSTD"), u.ATStdedge, edgethickrimless);
    edge(QStringLiteral("ATHIGH"), u.ATHighEdge);
    stdedge(QStringLiteral("NDSTD"), u.NDStdEdge, edgethicksupra);
    edge(QStringLiteral("NDHIGH"), u.NDHighEdge);
    stdedge(QStringLiteral("PSSTD"), u.PSStdEdge, edgeplasticsafety);
    // PSHIGH has no session field: a plastic-safety high edge is not kept per user.
}

} // namespace

// The data object's folder comes first and m_filesfolder is the fallback. Reading the account and
// both preference calls go through here, so they agree on which Users.data is meant.
QString tQVLDatadefn::userdatafolder() const
{
    if (dataobj && !dataobj->filesfolder.isEmpty())
        return addpathdelimiter(dataobj->filesfolder);
    return addpathdelimiter(m_filesfolder);
}

// Loads the account named in the session, then prepares its folders and tells the data object
// where they are. The account must be read first, because the group names and the guest flag
// decide which folders are made. Without session data it does nothing.
void tQVLDatadefn::finduserdetails()
{
    if (!Usersessiondata)
        return;
    usersessiondefn &u = *Usersessiondata;
    const QString files = userdatafolder();
    // Done before the reader is built, so that an unnamed session reads the guest section and not
    // one with an empty name.
    if (u.UserAccount.isEmpty())
        u.UserAccount = guestname;
    const QString userspath = files + usersfilename;

    // Without a users file there is no account to read, so the session gets its initial data and
    // counts as a guest. The folders below are still made.
    if (!QFileInfo::exists(userspath)) {
        inituserdata();
        u.GuestUser = true;
    } else {
        tdbjar jar;
        jar.open(QLatin1Char('A'), userspath);
        accountreader reader(jar, u.UserAccount);
        readaccount(u, reader);
        // Both flags were set by readaccount just above, so this test can not move before it.
        if (u.ControlAccount || u.ViewUser) {
            // The account's own name stands in for a missing group. It also gives the account a
            // group folder further down, which is then the same as its user folder.
            if (u.Usergroup.isEmpty())
                u.Usergroup = u.UserAccount;
            // Uses the ini file inside the jar, so it has to run before the jar is closed.
            buildsubuserlists(u, *jar.jarini);
        }
        jar.close();
        addsessionlog(u.UserName);
    }

    const QString userfiles = files + QStringLiteral("User_files/");
    const QString userfolder = userfiles + accountfoldername(u.UserAccount) + QLatin1Char('/');
    // The folder is made before the data object is given its path, so nothing is pointed at it too
    // early.
    makefolder(userfolder);
    QString groupfolder;
    if (!u.Usergroup.isEmpty()) {
        groupfolder = userfiles + accountfoldername(u.Usergroup) + QLatin1Char('/');
        makefolder(groupfolder);
    }
    QString framegroupfolder;
    if (!u.UserFrameGroup.isEmpty()) {
        framegroupfolder = userfiles + accountfoldername(u.UserFrameGroup) + QLatin1Char('/');
        makefolder(framegroupfolder);
    }
    QString shared = QStringLiteral("private\\folder");
    const qsizetype word = files.indexOf(QLatin1String("folder"));
    // 7 is the six letters of "folder" and the character after them: in "/srv/folder/data/" the
    // word starts at 5, and the first 12 characters give "/srv/folder/". The first occurrence
    // counts, and without one the fixed text above stays.
    if (word >= 0)
        shared = files.left(word + 7);
    // The group paths are assigned even when empty, which clears those of a user who was loaded
    // before.
    if (dataobj) {
        dataobj->Userfilesfolder = userfolder;
        dataobj->UserGroupfilesfolder = groupfolder;
        dataobj->UserFrameGroupfilesfolder = framegroupfolder;
        dataobj->Sharedfolder = shared;
    }
    // Guests share one work folder whatever their account is called; other accounts get one each,
    // under the same cleaned name as their user folder.
    const QString workfolder =
        files + QStringLiteral("Work_files/") + (u.GuestUser ? guestname : accountfoldername(u.UserAccount));
    makefolder(workfolder);
    // Temporary files of writes that were killed ("<name>.<random>.$$$", older than an hour) go
    // from every folder the library keeps its files in.
    for (const QString &folder : {files, userfolder, groupfolder, framegroupfolder, workfolder}) {
        // An account without a group or frame group has an empty path here, which names no folder
        // to clear.
        if (!folder.isEmpty())
            removestaletempfiles(folder);
    }
}

// Reads the account again but keeps the three roles that the session had before. The sub-user
// lists are still built from the roles in the file, because the old ones are put back only at the
// end.
void tQVLDatadefn::ResetUser()
{
    if (!Usersessiondata)
        return;
    // Saved first, because finduserdetails overwrites all three.
    const bool admin = Usersessiondata->Adminuser;
    const bool control = Usersessiondata->ControlAccount;
    const bool view = Usersessiondata->ViewUser;
    finduserdetails();
    // Comes after finduserdetails, so the reload finds the data object already holding the user's
    // folders.
    if (dataobj)
        dataobj->ReloadData();
    Usersessiondata->Adminuser = admin;
    Usersessiondata->ControlAccount = control;
    Usersessiondata->ViewUser = view;
}

// Returns the caller's avalue whenever the preference can not be read: no session, no account, no
// file or an unreadable one. Only the last is logged.
QString tQVLDatadefn::finduserpreference(const QString &aname, const QString &avalue)
{
    if (!Usersessiondata || Usersessiondata->UserAccount.isEmpty())
        return avalue;
    const QString account = Usersessiondata->UserAccount;
    const QFileInfo users(userdatafolder() + usersfilename);
    if (!users.exists())
        return avalue;
    if (!users.isReadable() || !users.isFile()) {
        addsessionlog(QStringLiteral("Ini file read failed:") + account + QLatin1Char(' ') +
                      QStringLiteral("cannot read ") + users.filePath());
        return avalue;
    }
    // The file is opened afresh on each call, so a preference that another process has saved since
    // is seen.
    return platform::IniFile(users.filePath()).readString(account, aname, avalue);
}

// Stores one preference in the account's section. It does not create Users.data when that is
// absent, and the caller learns of no failure: a failed write shows only in the session log.
void tQVLDatadefn::setuserpreference(const QString &aname, const QString &avalue)
{
    if (!Usersessiondata || Usersessiondata->UserAccount.isEmpty())
        return;
    const QString account = Usersessiondata->UserAccount;
    const QString path = userdatafolder() + usersfilename;
    if (!QFileInfo::exists(path))
        return;
    platform::IniFile users(path);
    // Under the file's lock: accounts and logins other processes save meanwhile stay.
    platform::IniUpdate update(users);
    // finish is called only after the write succeeded, and either one failing leads to the same
    // log line.
    if (!users.writeString(account, aname, avalue) || !update.finish())
        addsessionlog(QStringLiteral("Ini file updated failed:") + account + QLatin1Char(' ') +
                      QStringLiteral("cannot write key \"") + aname + QStringLiteral("\" to ") + path);
}

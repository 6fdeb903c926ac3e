#pragma once
// Logins against the laboratory's account file "Users.data": the desktop login, the web login with
// its hash tokens and login tokens, accounts made on the fly from the external white list or from a
// template account, and the clean-up of accounts that have not logged in for a number of days.
//
// Every operation opens the files afresh (desktop and web logins share them) and nothing raises.
// Log lines go to the caller's list as "<date-time>|<IP address>|<session id>|<text>"; no password,
// token or stored form of one ever reaches them.

#include <QString>
#include <QStringList>

#include <memory>

class langmessdefn;
class tQVLDatadefn;
class TQVLDataModule;

// The administrator's account name that is never made or removed on the fly (besides "Admin").
inline constexpr char reservedadminname[] = "Administrator";

// True when an account name or display name gives rights by its words ("Admin", "_View_", "Maint.",
// letter case ignored) or is an administrator's account name. Such names are never made, changed or
// removed on the fly.
bool reservedaccountname(const QString &name);

// Labconfig.data [DATA] switch that also accepts the old unkeyed hash token (the MD5 form of customer,
// date and hour, which anyone who knows an account name can compute). Off unless set to 1.
inline constexpr char unkeyedhashtokenkey[] = "UNKEYEDHASHTOKEN";

class TQVLUserObj
{
public:
    explicit TQVLUserObj(QStringList &aLogList);
    TQVLUserObj(const TQVLUserObj &) = delete;
    TQVLUserObj &operator=(const TQVLUserObj &) = delete;

    // The desktop login, against "Users.data" in the program's files folder. An account whose
    // password is the word "byTicket" logs in by its login token while that lives.
    bool CorrectUser(const QString &aUserName, const QString &aPassword);
    // The web login, against "Users.data" in FilesFolder; a hash token is replaced by the password.
    // A hash token never makes an account.
    bool CorrectWebUser(const QString &aUserName, QString &aPassword, const QString &aGroup);
    // A hash token: hashtokenform keyed with the laboratory's trusted password over the customer,
    // today's YYMMDD and the hour (one hour either side accepted), compared in constant time. On
    // success aHash becomes the trusted password. The old unkeyed form counts only while the
    // laboratory sets UNKEYEDHASHTOKEN=1; a token trusted by the caller (aForceTrusted) has no secret
    // to key it and so counts only in that old form.
    bool CheckHash(const QString &aCustomer, QString &aHash, bool aForceTrusted);
    // Creates, enables or disables the account from the external white list.
    void CheckWhiteList(const QString &aUserName, const QString &aPassword);
    // Makes an account from the template account when the laboratory allows it; true when it does.
    bool CheckNoList(const QString &aUserName, const QString &aPassword);
    // Remove accounts whose last login is aDays days old or older; the number removed, or -1.
    int CleanAutoAccounts(int aDays);
    int CleanOnlyAutoAccounts(int aDays);

    const QStringList &Settings() const { return fSettings; }

    QString fFilesFolder; // FilesFolder
    QString fDataFolder;  // set by each operation
    QString fIPAddress;   // IPAddress
    QString fSessionId;   // SessionId
    QString fSharedFolder;
    QString fSharedCode;
    QString fSharedData;
    QString fUserLang; // UserLang: the language of the user that logged in last
    // UserLangMess: the owner's slot of its translation table ("Shared"). A desktop login of a user
    // with another language replaces the table in the slot and, with fQVLDataDefn set, re-reads the
    // engine's messages from it. Not owned.
    std::unique_ptr<langmessdefn> *fUserLangMess = nullptr;
    TQVLDataModule *fQVLDataMod = nullptr;
    tQVLDatadefn *fQVLDataDefn = nullptr;
    bool fPassedCredentials = false; // PassedCredentials
    bool fUpdatePass = true;         // UpdatePass

private:
    QStringList *fLogList; // not owned
    QStringList fSettings;

    void log(const QString &text);
    QString userspath() const;
    void countlogin(const QString &aUserName, const QString &failtext);
    void switchlanguage(const QString &langcode);
    int cleanaccounts(int aDays, bool onlyauto);
};

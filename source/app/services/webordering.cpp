/*
 * Builds and opens the addresses of a laboratory's ordering site from the upload ini, asking for a
 * missing account or password and storing the answers there. makelabweburl reads and joins in one
 * call, while readweblab or readweborderinglab only read, and webwindowurl joins values the caller
 * already has. They share accountof and passwordof, and the account has to be settled first
 * because the password is stored under it. openwebaddress then hands a finished address to the
 * desktop.
 */
#include "app/services/webordering.h"

#include "app/uploadroutes.h"
#include "app/userconst.h"

#include "foundation/cipher.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "platform/inifile.h"
#include "platform/process.h"

namespace
{

const QString sData = QStringLiteral("Data");

QString encoded(const QString &text)
{
    return urlencodestr(text, false, false);
}

// The stored account, asked (and stored) when empty.
QString accountof(platform::IniFile &ini, const QString &labname, const QString &caption,
                  const QString &prompt, bool ask)
{
    // A stored value of blanks alone counts as missing. Cancel or a blank answer leaves the
    // account empty, and callers have to cope with that.
    QString account = ini.readString(sData, QStringLiteral("UserAccountnumber"), QString()).trimmed();
    if (account.isEmpty() && ask) {
        QString answer;
        if (inputdialog(caption + labname, prompt + labname, answer) && !answer.trimmed().isEmpty()) {
            // An account the laboratory or its file could not keep is said and never used.
            if (const QString refused =
                    storelabaccount(ini.fileName(), answer.trimmed(),
                                    ini.readBool(sData, QStringLiteral("Singlefolder"), false));
                !refused.isEmpty()) {
                warningmessage(refused, QString());
                return QString();
            }
            account = answer.trimmed();
        }
    }
    return account;
}

// The ini section is named after the account, so each account keeps its own password and a changed
// account does not pick up the old one. Unlike the account, the answer is not trimmed, as blanks
// may belong to a password.
QString passwordof(platform::IniFile &ini, const QString &account, const QString &labname,
                   const QString &caption, const QString &prompt, bool ask)
{
    QString password = decryptfromhex(ini.readString(account, QStringLiteral("password"), QString()));
    if (password.isEmpty() && ask) {
        QString answer;
        if (inputdialog(caption + labname, prompt + labname, answer) && !answer.isEmpty()) {
            bool ok = false;
            // When encryption fails nothing is written, but the typed password still serves this
            // call; the next one asks again.
            const QString stored = encrypttohex(answer, &ok);
            if (ok)
                ini.writeString(account, QStringLiteral("password"), stored);
            password = answer;
        }
    }
    return password;
}

} // namespace

QString asklabaccount(const QString &uploadini, const QString &labname)
{
    platform::IniFile ini(uploadini);
    return accountof(ini, labname, programmessage(QStringLiteral("Missing Lab Account number for ")),
                     programmessage(QStringLiteral("Your Account number at ")), true);
}

// The entries carry no separator, so the caller puts "?" or "&" before each. Reference A1 gives
// Refer=A1, TraceID=A1 and OT=2.
QStringList referenceparameters(const QString &reference)
{
    return {QStringLiteral("Refer=") + encoded(reference), QStringLiteral("TraceID=") + encoded(reference),
            QStringLiteral("OT=2")};
}

QString makelabweburl(const QString &labname, const QString &uploadini, const QString &carriedaccount,
                      QString &tracespecified, QString &account, QString &password)
{
    platform::IniFile ini(uploadini);
    // A configured URL wins and is returned as it stands: nobody is asked, and tracespecified,
    // account and password stay untouched, so the reference is still there for a later call.
    const QString url = ini.readString(sData, QStringLiteral("URL"), QString()).trimmed();
    if (!url.isEmpty())
        return url;
    const QString site = ini.readString(sData, QStringLiteral("Website"), QString()).trimmed();
    const QString name = ini.readString(QStringLiteral("Lab"), QStringLiteral("Name"), labname).trimmed();
    if (site.isEmpty()) {
        warningmessage(programmessage(QStringLiteral("Web site is not configured")), QString());
        return QString();
    }
    account = ini.readString(sData, QStringLiteral("UserAccountnumber"), QString()).trimmed();
    // A stored account with a colon gives way to the carried one: 1:2 stored and 77 carried signs
    // in as 77. Without a carried account the stored text is used whole, and a stored account
    // without a colon is kept whatever is carried.
    if (account.contains(QLatin1Char(':')) && !carriedaccount.isEmpty())
        account = carriedaccount;
    if (account.isEmpty())
        account = accountof(ini, labname, programmessage(QStringLiteral("Missing Lab Account number for ")),
                            programmessage(QStringLiteral("Your Account number at ")), true);
    password = passwordof(ini, account, labname,
                          programmessage(QStringLiteral("Missing Lab Account password for ")),
                          programmessage(QStringLiteral("Your account password at ")), true);
    Q_UNUSED(name);
    // With account 12, password x and reference R the result is the site followed by
    // ?user=12&password=x&Refer=R&TraceID=R&OT=2&NoValid=1.
    QString address =
        site + QStringLiteral("?user=") + encoded(account) + QStringLiteral("&password=") + encoded(password);
    if (!tracespecified.isEmpty()) {
        for (const QString &parameter : referenceparameters(tracespecified))
            address += QLatin1Char('&') + parameter;
        address += QStringLiteral("&NoValid=1");
        // The caller's variable is emptied, so the next address does not carry the same reference
        // again.
        tracespecified.clear();
    }
    return address;
}

// Parameters are appended as given, so they must already be encoded, as those of
// referenceparameters are. The separator goes by position in the joined list: without account and
// password the first parameter gets the "?", and with nothing to add the bare site is returned.
QString webwindowurl(const QString &site, const QString &account, const QString &password,
                     const QStringList &parameters)
{
    QStringList all;
    if (!account.isEmpty())
        all << QStringLiteral("User=") + encoded(account);
    if (!password.isEmpty())
        all << QStringLiteral("Password=") + encoded(password);
    all << parameters;
    QString address = site;
    for (qsizetype i = 0; i < all.size(); ++i)
        address += (i == 0 ? QLatin1Char('?') : QLatin1Char('&')) + all.at(i);
    return address;
}

bool readweblab(const QString &uploadini, const QString &labname, bool ask, QString &site, QString &account,
                QString &password)
{
    platform::IniFile ini(uploadini);
    site = ini.readString(sData, QStringLiteral("Website"), QString()).trimmed();
    // Cleared before the site is checked, so a failed read cannot leave the previous laboratory's
    // account and password with the caller.
    account.clear();
    password.clear();
    if (site.isEmpty()) {
        warningmessage(programmessage(QStringLiteral("Web site is not configured")), QString());
        return false;
    }
    account = accountof(ini, labname, programmessage(QStringLiteral("Missing Lab Account number for ")),
                        programmessage(QStringLiteral("Your Account number at ")), ask);
    // Without an account there is no section to look in, so the password stays empty. The result
    // is still true, since it tells only whether a site was found.
    if (!account.isEmpty())
        password = passwordof(ini, account, labname, programmessage(QStringLiteral("Missing Lab Account password ")),
                              programmessage(QStringLiteral("Your account password at ")), ask);
    return true;
}

QString laburltocall(const QString &uploadini)
{
    if (uploadini.isEmpty())
        return QString();
    return platform::IniFile(uploadini).readString(sData, QStringLiteral("URL"), QString()).trimmed();
}

void readweborderinglab(const QString &uploadini, const QString &labname, const QString &carried, bool ask,
                        const tweblabquestions &questions, QString &site, QString &account, QString &password,
                        QString &lastchecked)
{
    platform::IniFile ini(uploadini);
    site = ini.readString(sData, QStringLiteral("Website"), QString()).trimmed();
    lastchecked = ini.readString(sData, QStringLiteral("Userlastchecked"), QString());
    // A carried account keeps accountof from being called, so the stored one is neither read nor
    // replaced. An empty site does not stop the reading here, and the questions may still come.
    account = carried.trimmed();
    if (account.isEmpty())
        account = accountof(ini, labname, questions.accountcaption, questions.accountprompt, ask);
    password = account.isEmpty() ? QString()
                                 : passwordof(ini, account, labname, questions.passwordcaption,
                                              questions.passwordprompt, ask);
}

void openwebaddress(const QString &address, const QString &failure)
{
    // Cuts at the first question mark, so site?User=12&Password=x is shown as the site alone. The
    // callback holds its own copy of the text and so does not depend on this function still
    // running.
    const QString shown = failure + address.section(QLatin1Char('?'), 0, 0);
    platform::openWithDesktop(address, [shown](bool opened) {
        if (!opened)
            warningmessage(shown, QString());
    });
}

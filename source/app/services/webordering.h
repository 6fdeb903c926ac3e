#pragma once
// The laboratory's ordering site: the address opened in the default browser, signed in with the
// practice's account and, right after an upload, carrying the trace's reference; the address the
// web window and the Web Ordering page open. Account, password and reference are URL-encoded;
// the whole address, password included, reaches the browser (and its history).

#include "app/userconst.h"

#include <QString>
#include <QStringList>

// The address for the default browser from the laboratory's upload ini; empty (after the warning
// "Web site is not configured") without an ordering site. A missing account or password is asked
// and stored. tracespecified is used once and cleared. account/password receive what was used.
QString makelabweburl(const QString &labname, const QString &uploadini, const QString &carriedaccount,
                      QString &tracespecified, QString &account, QString &password);

// The laboratory's stored account; when there is none it is asked (caption "Missing Lab Account
// number for <lab>", prompt "Your Account number at <lab>") and an answer given with OK is stored.
// Empty when the file holds none and none was given.
QString asklabaccount(const QString &uploadini, const QString &labname);

// "Refer=", "TraceID=" with the encoded reference, and "OT=2".
QStringList referenceparameters(const QString &reference);

// The web window's address: the site, then "User=", "Password=" (each when set) and the further
// parameters, the first after "?", the others after "&".
QString webwindowurl(const QString &site, const QString &account, const QString &password,
                     const QStringList &parameters);

// The laboratory's ordering site with its account and password (asked and stored when missing and
// ask is set), as the web window and the Web Ordering page read them. False without a site.
bool readweblab(const QString &uploadini, const QString &labname, bool ask, QString &site, QString &account,
                QString &password);

// The laboratory's own address that "View Web Site" opens instead of its ordering site: [Data] URL of its
// upload ini (trimmed); empty when it has none or there is no file.
QString laburltocall(const QString &uploadini);

// The questions of a missing account and password (each caption and prompt is followed by the
// laboratory's name).
struct tweblabquestions {
    QString accountcaption, accountprompt, passwordcaption, passwordprompt;
};
// The Web Ordering page's laboratory, from its own file: site := [Data] Website; account := carried (an
// account the chosen entry names) else [Data] UserAccountnumber, asked and stored when empty and ask is
// set; password := the account's, asked and stored (ciphered) when empty and ask is set; no account, no
// password; lastchecked := [Data] Userlastchecked. Nothing is warned about.
void readweborderinglab(const QString &uploadini, const QString &labname, const QString &carried, bool ask,
                        const tweblabquestions &questions, QString &site, QString &account, QString &password,
                        QString &lastchecked);

// Hands an address (or a document) to the desktop's opener. When it could not be opened (the opener
// ends with an error, or none starts) the user is told, after failure, by the address without its
// query, which holds the account and password; the opener's own output goes nowhere.
void openwebaddress(const QString &address, const QString &failure = programmessage(
                                                QStringLiteral("The address could not be opened: ")));

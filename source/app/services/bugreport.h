#pragma once
// The bug report: the contact's details checked, the screenshot, the session log and the program's
// ini packed into OrbilexReport.zip, and the archive mailed through the laboratory product's web
// service to the support address and to the contact. The account and addresses are configuration.

#include <QDateTime>
#include <QString>
#include <QStringList>

struct tbugreportsettings {
    QString wsaddress;  // the mail web service
    QString wsuser;     // its account
    QString wspassword; // plain in memory; stored enciphered, never logged
    QString supportaddress;
};
void setbugreportsettings(const tbugreportsettings &settings);
const tbugreportsettings &bugreportsettings();

struct tbugreportcontact {
    QString name;
    QString telephone;
    QString email;
    QString tracertype;
    QStringList problem;
};

// Name, telephone, e-mail and description all hold more than blanks.
bool bugreportcomplete(const tbugreportcontact &contact);
QStringList bugreportbody(const tbugreportcontact &contact, const QDateTime &now);
// "<local data folder>OrbilexReport.zip".
QString bugreportarchive();

constexpr const char *bugreportsentmessage =
    "Debug files sent, a copy has been sent to the email entered above.";

struct tbugreportresult {
    bool sent = false;
    QString message; // bugreportsentmessage, or why nothing was sent
};

// Packs the files of the list that exist, and nothing else, and sends the archive. unmade: files of
// the list that could not be made for this report (preparebugreportfiles); they are left out whatever
// stands at their names. A sent report's message names each file it lacks.
tbugreportresult sendbugreport(const tbugreportcontact &contact, const QStringList &files,
                               const QStringList &unmade = {});

class QWidget;
// Before the window opens: an old screenshot removed, the active window (or the given one when
// none is active) captured to the clipboard and saved as OrbilexSS.bmp, the session log saved as
// tracercommslog.log, both in the local data folder. Answers the two paths, and returns those of the
// two that could not be made (no earlier report's file is left at such a name where it can be removed).
QStringList preparebugreportfiles(QWidget *fallback, const QString &sessionlog, QString &screenshotfile,
                                  QString &commslogfile);

/*
 * Gathers the evidence for a problem report and mails it. One routine makes the screenshot and the
 * session log in the local data folder and returns the paths it could not make; the sender takes
 * that list, leaves those files out of the archive and names them in its success message. The mail
 * account and support address sit in one shared settings object, which has to be filled before a
 * report can be sent. A failure on the way ends the sending with a message for the user.
 */
#include "app/services/bugreport.h"

#include "app/userconst.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/ui/listviews.h"
#include "foundation/ziparchive.h"
#include "labconnect/emaildata.h"
#include "platform/clock.h"
#include "platform/fileopen.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace
{

// The object is built on first use and handed out by reference, so the setter below changes the
// same instance that the sender reads.
tbugreportsettings &settings()
{
    static tbugreportsettings s;
    return s;
}

} // namespace

void setbugreportsettings(const tbugreportsettings &s)
{
    settings() = s;
}

// This is a reference to the live settings, not a snapshot: a caller that keeps it sees later
// changes.
const tbugreportsettings &bugreportsettings()
{
    return settings();
}

bool bugreportcomplete(const tbugreportcontact &contact)
{
    // The problem lines are joined before trimming, so a list such as {"", "  "} counts as empty
    // although it has two entries.
    return !contact.name.trimmed().isEmpty() && !contact.telephone.trimmed().isEmpty() &&
           !contact.email.trimmed().isEmpty() && !contact.problem.join(QLatin1Char('\n')).trimmed().isEmpty();
}

QStringList bugreportbody(const tbugreportcontact &contact, const QDateTime &now)
{
    // Five fixed HTML entries come first, then one entry per problem line: a two-line description
    // gives a list of seven.
    QStringList body{QStringLiteral("<h3>Orbilex logs and configuration for ") + contact.name +
                         QLatin1Char(' ') + now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                         QStringLiteral("</h3>"),
                     QStringLiteral("<b>Telephone : </b>") + contact.telephone + QStringLiteral("<br>"),
                     QStringLiteral("<b>Email :</b>") + contact.email + QStringLiteral("<br>"),
                     QStringLiteral("<b>Tracer type :</b>") + contact.tracertype + QStringLiteral("<br>"),
                     QStringLiteral("<b>Problems decription :</b><br>")};
    body << contact.problem;
    return body;
}

QString bugreportarchive()
{
    return getlocalfolder() + QStringLiteral("OrbilexReport.zip");
}

tbugreportresult sendbugreport(const tbugreportcontact &contact, const QStringList &files,
                               const QStringList &unmade)
{
    tbugreportresult result;
    const QString archive = bugreportarchive();
    // The archive is made of this report's files alone: a file that could not be made for it is left
    // out even when an earlier report's stands at its name.
    QStringList packed;
    for (const QString &file : files) {
        // Paths are matched as exact text, so the two lists must spell a file the same way.
        if (!unmade.contains(file))
            packed << file;
    }
    QString error;
    QStringList unread;
    if (!makezip(archive, packed, &error, -1, &unread)) {
        result.message = programmessage(QStringLiteral("Debug files not sent: ")) + error;
        return result;
    }
    // The account is checked only after packing, so the archive is already on disk when the mail
    // cannot go out.
    QVLEmaildatadefn mail;
    mail.WSName = settings().wsaddress;
    mail.WSuser = settings().wsuser;
    mail.WSPassword = settings().wspassword;
    if (!mail.OKtoemail() || settings().supportaddress.isEmpty()) {
        result.message = programmessage(
            QStringLiteral("Debug files not sent: the bug-report mail account is not configured."));
        return result;
    }
    const QStringList body = bugreportbody(contact, platform::clock().now());
    // The semicolon separates two recipients, support and the contact; the address is trimmed here
    // because the completeness check accepts blanks around it.
    const int code =
        mail.sendattachment(archive, QStringLiteral("Orbilex Bug Report for ") + contact.name, QString(),
                            settings().supportaddress + QLatin1Char(';') + contact.email.trimmed(), &body);
    switch (code) {
    case 0:
        result.sent = true;
        result.message = programmessage(QString::fromLatin1(bugreportsentmessage));
        // What the report lacks is said with it.
        for (const QString &file : files) {
            // A file gets at most one line, and being unmade takes precedence over being unread.
            const QString name = QFileInfo(file).fileName();
            if (unmade.contains(file))
                result.message +=
                    QLatin1Char('\n') +
                    programmessage(QStringLiteral("%1 could not be made: it is not in the report."))
                        .arg(name);
            else if (unread.contains(file))
                result.message +=
                    QLatin1Char('\n') +
                    programmessage(QStringLiteral("%1 could not be read: it is not in the report."))
                        .arg(name);
        }
        break;
    case -4:
        result.message =
            programmessage(QStringLiteral("Debug files not sent: the service refused the archive."));
        break;
    case -6:
        result.message =
            programmessage(QStringLiteral("Debug files not sent: the service refused the mail."));
        break;
    default:
        result.message = programmessage(QStringLiteral("Debug files not sent: ")) + mail.lastmessage;
        break;
    }
    return result;
}

QStringList preparebugreportfiles(QWidget *fallback, const QString &sessionlog, QString &screenshotfile,
                                  QString &commslogfile)
{
    // Both paths are set before anything can fail, so the caller can list them even when they also
    // come back as unmade.
    screenshotfile = getlocalfolder() + QStringLiteral("OrbilexSS.bmp");
    commslogfile = getlocalfolder() + QStringLiteral("tracercommslog.log");
    QStringList unmade;
    // An earlier report's files go first: one that cannot be made now is not stood in for by them.
    QFile::remove(screenshotfile);
    QPixmap picture;
    capturewindow(true, picture);
    if (picture.isNull() && fallback)
        picture = fallback->grab();
    bool pictured = false;
    if (!picture.isNull()) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setPixmap(picture);
        // Encoded in memory and saved whole through the atomic save: a full disk leaves no part of a
        // picture to be sent for a whole one.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The order matters: the file is written only once the whole picture has been encoded in
        // memory.
        pictured = buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "BMP") &&
                   writebytestofile(bytes, screenshotfile);
    }
    if (!pictured)
        unmade << screenshotfile;
    // A write the disk cut short says so only by its count: a cut log is not put in place as the log.
    QSaveFile log(commslogfile);
    const QByteArray logbytes = sessionlog.toUtf8();
    // An empty session log passes, since 0 bytes written equals a size of 0; a write error returns
    // -1 and fails the comparison.
    const bool logged = log.open(QIODevice::WriteOnly) && log.write(logbytes) == logbytes.size() &&
                        platform::commitSaveFile(log);
    if (!logged) {
        // QSaveFile leaves the existing file untouched until it is committed, so after a failure
        // an earlier report's log would still be there.
        QFile::remove(commslogfile);
        unmade << commslogfile;
    }
    return unmade;
}

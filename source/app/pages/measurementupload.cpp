/*
 * Delivers measurement files over one route, either by block copy into a folder or within a single
 * FTP session. Both functions append progress and errors to the caller's log and return the source
 * paths that went through, so a shorter result than the input means failures. A file that fails
 * does not stop those after it.
 */
#include "app/pages/measurementupload.h"

#include "app/uploadroutes.h"
#include "foundation/fileroutines.h"
#include "labconnect/qvlftp.h"

#include <QDir>
#include <QFileInfo>

QStringList copymeasurements(const tmeasurementroute &route, const QStringList &files, QStringList &log)
{
    QStringList copied;
    QString folder = route.folder;
    // An empty folder stays empty: adding the slash would turn the target into the root folder.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir().mkpath(folder);
    for (const QString &file : files) {
        log << QStringLiteral("Copying:") + file;
        const int code = copyfileblocks(file, folder + QFileInfo(file).fileName());
        if (code != 0) {
            log << QStringLiteral("Copy error:") + QString::number(code) + QLatin1Char(' ') + lasterrortext;
            continue;
        }
        log << QStringLiteral("Copied:") + folder;
        copied << file;
    }
    return copied;
}

QStringList ftpmeasurements(TQVLFtp &ftp, const tmeasurementroute &route, const QStringList &files,
                            bool uploadswitch, QStringList &log)
{
    QStringList sent;
    ftp.SetHost(route.site, route.ftpuser, route.ftppassword, route.passive);
    ftp.ForceBinary = true;
    ftp.SetTransferType(true);
    ftp.makeconnection();
    ftp.savelog();
    if (!ftp.connectionmade) {
        log << QStringLiteral("Connection error:") + ftp.errmessage;
        log << QStringLiteral("Not connected:");
        return sent;
    }
    // Stays true with uploadswitch, so the files then go wherever the login put the session.
    bool infolder = true;
    if (!uploadswitch) {
        for (const QString &folder :
             ftpremotefolders(false, QString(), route.folder, route.singlefolder, route.account)) {
            if (!ftp.ftpcd(folder)) {
                // Files sent elsewhere than the laboratory's folder would be lost.
                log << QStringLiteral("Could not change to ") + folder + QLatin1Char(':') + ftp.errmessage;
                // One refused change skips every send, yet the session is still closed below.
                infolder = false;
                break;
            }
        }
    }
    if (infolder) {
        for (const QString &file : files) {
            const QString remote =
                ftpremotename(QFileInfo(file).fileName(), route.singlefolder, route.account);
            // Cleared for each file, so a reason left by an earlier failure is not logged for this
            // one; with no new message the line reads "not sent".
            ftp.errmessage.clear();
            ftp.errcode = 0;
            const bool ok = ftp.uploadfile(file, QString(), remote, -1, false, false);
            ftp.savelog();
            if (ok) {
                log << QStringLiteral("Uploaded:") + file;
                sent << file;
            } else {
                log << file + QLatin1Char(':') +
                           (ftp.errmessage.isEmpty() ? QStringLiteral("not sent") : ftp.errmessage);
            }
        }
    }
    // A failed disconnect is only logged: the files already sent still count.
    if (!ftp.disconnect())
        log << QStringLiteral("Disconnection error:") + ftp.errmessage;
    ftp.savelog();
    return sent;
}

#include "app/services/sendlogs.h"

#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "labconnect/qvlftp.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

namespace
{

QString reason(const TQVLFtp &ftp)
{
    return ftp.errmessage.isEmpty() ? QStringLiteral("not sent") : ftp.errmessage;
}

} // namespace

QStringList sendlogsbyftp(TQVLFtp &ftp, const tlabsenders::tftpsite &site, const QString &hosttracefolder,
                          const QString &uploadlogfile, const QStringList &sessionlines,
                          const QString &seriallogfile)
{
    const QString &account = site.account;
    QStringList result;
    // The logs go into the account's folder: without an account they would land in the laboratory's
    // trace folder itself, and an account that would be a server path sends nothing either.
    if (account.isEmpty()) {
        result << QStringLiteral("Upload error:") +
                      programmessage(QStringLiteral("No account is set: the logs go into the account's folder "
                                                    "at the laboratory. Nothing was sent"));
        return result;
    }
    if (const QString refused = accountnameproblem(account); !refused.isEmpty()) {
        result << QStringLiteral("Upload error:") + refused;
        return result;
    }
    // The logs hold the link as every upload does: an upload running through it (the button pressed
    // while it sends) keeps its site and its folder, and the logs wait for it; one started from the
    // events the logs' own transfer lets through is refused, and the logs keep to their laboratory.
    if (!ftp.beginrun(site.site, site.user, site.password, site.passive)) {
        result << QStringLiteral("Upload error:") +
                      programmessage(QStringLiteral("An upload through this FTP link is still running. "
                                                    "Nothing was sent: send the logs once it is done"));
        return result;
    }
    const auto held = qScopeGuard([&ftp] { ftp.endrun(); });
    ftp.initerror();
    if (!ftp.makeconnection()) {
        result << QStringLiteral("Connection error:") + reason(ftp);
        return result;
    }
    // A log sent before is replaced once the new one arrived whole (through a temporary name, its size
    // checked): a send that fails leaves the laboratory's earlier log as it was.
    const bool viarename = ftp.putviarename;
    ftp.putviarename = true;
    const bool folders = ftp.ftpcd(hosttracefolder) && ftp.ftpcd(account);
    if (folders && ftp.uploadfile(uploadlogfile, QString(), QStringLiteral("Quarendeltracerftp.log"),
                                  QFileInfo(uploadlogfile).size(), false, true))
        result << QStringLiteral("Uploaded.");
    else
        result << QStringLiteral("Upload error:") + reason(ftp);

    if (!sessionlines.isEmpty()) {
        QDir().mkpath(QFileInfo(seriallogfile).absolutePath());
        QSaveFile file(seriallogfile);
        bool saved = file.open(QIODevice::WriteOnly);
        QString unsaved;
        if (saved) {
            // A write the disk cut short says so only by its count: a cut log is not sent as the log.
            const QByteArray bytes = sessionlines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
            saved = file.write(bytes) == bytes.size();
            if (!saved) {
                unsaved = QStringLiteral("the disk took only part of ") + QFileInfo(seriallogfile).fileName();
                file.cancelWriting();
            } else {
                saved = platform::commitSaveFile(file);
            }
        }
        if (!saved && unsaved.isEmpty())
            unsaved = file.errorString();
        ftp.initerror();
        if (saved && folders &&
            ftp.uploadfile(seriallogfile, QString(), QStringLiteral("Quarendelserial.log"),
                           QFileInfo(seriallogfile).size(), false, true))
            result << QStringLiteral("Uploaded Quarendelserial.log");
        else
            result << QStringLiteral("Upload Serial log error:") + (saved ? reason(ftp) : unsaved);
    }
    ftp.putviarename = viarename;
    if (ftp.connected()) {
        ftp.initerror();
        if (!ftp.disconnect())
            result << QStringLiteral("Disconnection error:") + reason(ftp);
    }
    return result;
}

QStringList sendlogfailures(const QStringList &result)
{
    QStringList failures;
    for (const QString &line : result) {
        if (!line.startsWith(QLatin1String("Uploaded")) &&
            !line.startsWith(QLatin1String("Disconnection error:")))
            failures << line;
    }
    return failures;
}

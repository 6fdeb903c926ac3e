/*
 * Decides whether the update service offers a program newer than the installed one. checkversion
 * sends a percent-encoded request through the given service, reads the installer's date out of the
 * answer and compares it with the program file's own time. checkedtoday keeps the daily limit in a
 * stamp file; checkversion does not call it, so that is left to the caller. Failed calls and
 * unreadable dates come back as text in the result.
 */
#include "labconnect/versioncheck.h"

#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labconnect/emaildata.h"
#include "labconnect/soapservices.h"
#include "platform/clock.h"
#include "platform/fileopen.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const QString installername = QStringLiteral("Orbilex_Install_Update.exe");

// The stamp is written when the question is asked, before the outcome of a check is known, so a
// check that then fails still closes the gate for 24 hours.
bool checkedtoday(const QString &stampfile)
{
    const QDateTime now = platform::clock().now();
    QFile file(stampfile);
    if (file.open(QIODevice::ReadOnly)) {
        const QString stamp = QString::fromLatin1(file.readLine()).trimmed();
        const QDateTime last =
            QDateTime::fromString(QStringLiteral("20") + stamp, QStringLiteral("yyyyMMddhhmmss"));
        // A stamp later than now, as after the clock was set back, is ignored and overwritten; it
        // would otherwise keep the gate closed until that time.
        if (last.isValid() && last <= now && last.secsTo(now) < 24 * 3600)
            return true;
    }
    file.close();
    QSaveFile out(stampfile);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(now.toString(QStringLiteral("yyMMddhhmmss")).toLatin1() + "\r\n");
        platform::commitSaveFile(out);
    }
    return false;
}

QString filedatarequest(const QString &folder, const QString &name)
{
    return urlencodestr(
        QStringLiteral("FDZ=") + servicedatestr() + QStringLiteral("&Folder=") + folder + name, false, false);
}

QString decodefiledataanswer(const QString &answer)
{
    QString text = urldecodestr(answer);
    text.replace(QLatin1Char('"'), QLatin1Char('\n'));
    return text;
}

QString versioncheckrequest(const QString &name)
{
    return filedatarequest(QStringLiteral("..\\..\\downloads\\"), name);
}

bool parseversionanswer(const QString &answer, const QString &name, QDateTime &servertime)
{
    const QString text = decodefiledataanswer(answer);
    if (!text.contains(name, Qt::CaseInsensitive))
        return false;
    // DD/MM/YYYY HH:MM:SS is 19 characters long, so anything after the time is cut off. A field
    // that does not parse leaves servertime invalid although the result is true; checkversion
    // tests for that.
    const QString field = text.section(QLatin1Char('|'), 1, 1).trimmed().left(19);
    servertime = QDateTime::fromString(field, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    return true;
}

QDateTime programfiletime(const QString &path)
{
    const QFileInfo info(path);
    // Some file systems record no creation time; the write time then stands alone.
    const QDateTime born = info.birthTime();
    const QDateTime written = info.lastModified();
    return born.isValid() && born > written ? born : written;
}

tversioncheckresult checkversion(tprocessorservice *service, const QString &programpath, bool force,
                                 bool addtendays)
{
    tversioncheckresult result;
    if (force) {
        result.newer = true;
        return result;
    }
    if (!service)
        return result;
    result.asked = true;
    QString answer;
    try {
        answer = service->doGetFileData(versioncheckrequest(installername));
        result.available = parseversionanswer(answer, installername, result.servertime);
    } catch (const esoapexception &e) {
        result.error = e.message();
        return result;
    }
    // An installer named without a date that can be read tells nothing of its age: the check failed.
    if (result.available && !result.servertime.isValid()) {
        const QString field = decodefiledataanswer(answer)
                                  .section(QLatin1Char('|'), 1, 1)
                                  .section(QLatin1Char('\n'), 0, 0)
                                  .trimmed()
                                  .left(60);
        result.error =
            field.isEmpty()
                ? QStringLiteral("The update service named %1 without its date.").arg(installername)
                : QStringLiteral("The update service gave the date of %1 as \"%2\", which is not "
                                 "a date written DD/MM/YYYY HH:MM:SS.")
                      .arg(installername, field);
        return result;
    }
    if (result.available) {
        QDateTime when = result.servertime;
        // With the installer dated 1 March and the program file 5 March, the limit moves to 11
        // March and the installer counts as newer.
        if (addtendays)
            when = when.addDays(10);
        result.newer = programfiletime(programpath) < when;
    }
    return result;
}

/*
 * Records a finished job for a foreign account by appending its number to a text file chosen by
 * country and account. Job 55012 for country "FR" and account "1204" adds the line "55012" to
 * "FR_1204.txt". Refusals and failed writes go to the session log as well as to the caller.
 */
#include "labdata/config/heldqueue.h"

#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvluserdefn.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"

#include <QDir>

namespace
{

bool staysinfolder(const QString &part)
{
    return !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\')) && !part.contains(QChar(0));
}

} // namespace

QString HeldQueueobj::heldqueuefolder()
{
    return getfilesfolder() + QStringLiteral("Completed_Queue/");
}

bool HeldQueueobj::AddtoHeldQueue(const usersessiondefn &session, const QString &countrycode,
                                  const QString &account, qint64 jobnumber)
{
    // Nothing to queue counts as success, so false is left for real failures. The comparison is
    // case-sensitive.
    if (countrycode.isEmpty() || countrycode == session.LabCountryCode)
        return true;
    const QString name = countrycode + QLatin1Char('_') + account + QStringLiteral(".txt");
    if (!staysinfolder(countrycode) || !staysinfolder(account)) {
        sessionlog(
            QStringLiteral("Held queue: job %1 not queued, bad file name %2").arg(jobnumber).arg(name));
        return false;
    }
    const QString folder = heldqueuefolder();
    // The result of mkpath is not looked at; a folder that could not be made shows up as a failed
    // append.
    QDir().mkpath(folder);
    if (!appendlisttofile({QString::number(jobnumber)}, folder + name)) {
        sessionlog(
            QStringLiteral("Held queue: job %1 could not be added to %2").arg(jobnumber).arg(folder + name));
        return false;
    }
    return true;
}

// Moving jobs into an archive folder.

#include "app/tracearchive.h"

#include "foundation/fileroutines.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace
{

// One rename on the same disk, so a job killed part way is in one place or the other, never both.
// Across disks: a copy through a temporary name renamed into place, then the source deleted.
int movefile(const QString &source, const QString &target)
{
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return 0;
    if (errno != EXDEV)
        return QFileInfo::exists(source) ? platform::ErrorAccessDenied : platform::ErrorFileNotFound;
    const int code = copyfilereplacing(source, target);
    return code != 0 ? code : erasediskfile(source);
}

} // namespace

QString jobtwinpath(const QString &jobpath)
{
    const QFileInfo info(jobpath);
    const QString exact = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".nidek");
    if (QFileInfo::exists(exact))
        return exact;
    const QString found = platform::findPath(exact);
    const QFileInfo twin(found);
    // A twin spelt otherwise is the job's only when no job of that spelling is there.
    if (twin.completeBaseName() != info.completeBaseName() &&
        QFileInfo::exists(twin.path() + QLatin1Char('/') + twin.completeBaseName() + QLatin1Char('.') +
                          info.suffix()))
        return exact;
    return found;
}

tarchiveplace archiveplace(const QString &name, const QString &archive)
{
    tarchiveplace place;
    const QString target = platform::folderWithSlash(archive);
    place.stem = QFileInfo(name).completeBaseName();
    place.suffix = name.mid(place.stem.size());
    // Names exactly as spelt: an archived "case" is another job than "Case". A twin there without
    // its job still belongs to someone: its name is not free either.
    const QString folder = platform::findPath(target);
    auto taken = [&](const QString &stem) {
        return QFileInfo::exists(folder + stem + place.suffix) ||
               QFileInfo::exists(folder + stem + QStringLiteral(".nidek"));
    };
    place.taken = taken(place.stem);
    for (int n = 2; place.freestem.isEmpty(); ++n) {
        const QString stem = place.stem + QLatin1Char('_') + QString::number(n);
        if (!taken(stem))
            place.freestem = stem;
    }
    return place;
}

int archivejob(const QString &folder, const QString &name, const QString &archive, const QString &stem)
{
    const QString base = platform::folderWithSlash(folder);
    const QString target = platform::findPath(platform::folderWithSlash(archive));
    const QString suffix = name.mid(QFileInfo(name).completeBaseName().size());
    const QString twin = jobtwinpath(base + name);
    const bool hastwin = QFileInfo::exists(twin);
    const bool replacing = QFileInfo::exists(target + stem + suffix);
    const int code = movefile(base + name, target + stem + suffix);
    if (code != 0)
        return code;
    const QString archivedtwin = target + stem + QStringLiteral(".nidek");
    if (hastwin)
        return movefile(twin, archivedtwin);
    // The job replaced an archived one: that job's raw record is not this job's.
    if (replacing && QFileInfo::exists(archivedtwin))
        return erasediskfile(archivedtwin);
    return 0;
}

QStringList archivejobsbeside(const QString &folder, const QStringList &names, const QString &archive)
{
    QStringList log;
    for (const QString &name : names) {
        const tarchiveplace place = archiveplace(name, archive);
        const QString stem = place.taken ? place.freestem : place.stem;
        const int code = archivejob(folder, name, archive, stem);
        if (code != 0)
            log << QStringLiteral("Not archived: ") + name + QStringLiteral(" (") +
                       platform::winErrorText(code) + QLatin1Char(')');
        else if (place.taken)
            log << QStringLiteral("Archived as ") + stem + place.suffix + QStringLiteral(": ") + name;
    }
    return log;
}

// Moving jobs into an archive folder.

#include "app/tracearchive.h"

#include "app/jobfamily.h"
#include "app/uploadroutes.h"

#include "foundation/fileroutines.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"

#include <QFileInfo>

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
        if (QFileInfo::exists(folder + stem + place.suffix))
            return true;
        for (const QString &twin : jobtwinnames(stem + place.suffix)) {
            if (QFileInfo::exists(folder + twin))
                return true;
        }
        return false;
    };
    place.taken = taken(place.stem);
    for (int n = 2; place.freestem.isEmpty(); ++n) {
        const QString stem = place.stem + QLatin1Char('_') + QString::number(n);
        if (!taken(stem))
            place.freestem = stem;
    }
    return place;
}

int archivejob(const QString &folder, const QString &name, const QString &archive, const QString &stem,
               QString *why)
{
    const QString base = platform::folderWithSlash(folder);
    const QString target = platform::findPath(platform::folderWithSlash(archive));
    const QString suffix = name.mid(QFileInfo(name).completeBaseName().size());
    // The caller chose the stem: a job archived there is replaced, with its twins. The job archived is
    // the job that was sent: it keeps its upload stamp, also under a free name beside an older one.
    const tfamilyresult moved = movejobfamily(base + name, target + stem + suffix, true, tarrival::asitwas);
    if (!moved.ok() && why)
        *why = moved.failuretext();
    return moved.code;
}

QStringList archivejobsbeside(const QString &folder, const QStringList &names, const QString &archive)
{
    QStringList log;
    for (const QString &name : names) {
        const tarchiveplace place = archiveplace(name, archive);
        const QString stem = place.taken ? place.freestem : place.stem;
        QString why;
        if (archivejob(folder, name, archive, stem, &why) != 0)
            log << QStringLiteral("Not archived: ") + name + QStringLiteral(": ") + why;
        else if (place.taken)
            log << QStringLiteral("Archived as ") + stem + place.suffix + QStringLiteral(": ") + name;
    }
    return log;
}

townfolder archiveownfolder(const QString &archive, const QList<townfolder> &own)
{
    // The same folder lies inside the other both ways round; what lies inside a laboratory's copy
    // folder reaches the laboratory as well.
    for (const townfolder &folder : own) {
        if (!ownfolderat(archive, {folder}).caption.isEmpty() &&
            (folder.labcopy ||
             !ownfolderat(folder.path, {townfolder{folder.caption, archive}}).caption.isEmpty()))
            return folder;
    }
    return {};
}

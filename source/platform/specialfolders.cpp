/*
 * Turns a folder kind into a path: the override set for it, else the folder Qt reports. Overrides
 * and the local base share one object and one mutex, held only while they are read or written, so
 * the Qt lookup runs unlocked. The program path and the local data folder are built on the same
 * lookup, so an override reaches them too. Paths are worked out anew on each call, so a changed
 * override shows in the next one.
 */
#include "platform/specialfolders.h"

#include "platform/filelookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <mutex>

namespace platform
{

namespace
{

// The mutex guards both other fields. The map is keyed by the enum's integer value, and an empty
// localBase means that no base is set.
struct Overrides {
    std::mutex mutex;
    QHash<int, QString> folders;
    QString localBase;
};

Overrides &overrides()
{
    // Made on the first call, so an override can be set even while other statics are still being
    // built.
    static Overrides o;
    return o;
}

QString withoutTrailingSlash(QString path)
{
    // The size check keeps the root folder: "/tmp//" becomes "/tmp", but "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

QString realProgramPath()
{
    // applicationFilePath needs the application object; before that exists, the kernel's link to
    // the running executable gives the path.
    if (QCoreApplication::instance()) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty()) {
            return path;
        }
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString standard(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    // Qt returns an empty text for a location it cannot determine; the home folder stands in for
    // it.
    return path.isEmpty() ? QDir::homePath() : path;
}

QString systemFolder(SpecialFolder kind)
{
    switch (kind) {
    case SpecialFolder::Documents:
        return standard(QStandardPaths::DocumentsLocation);
    case SpecialFolder::PublicDocuments:
        return standard(QStandardPaths::PublicShareLocation);
    case SpecialFolder::AppDataLocal:
        return standard(QStandardPaths::GenericDataLocation);
    case SpecialFolder::AppDataRoaming:
        return standard(QStandardPaths::GenericConfigLocation);
    case SpecialFolder::Temp:
        return QDir::tempPath();
    case SpecialFolder::Cache:
        return standard(QStandardPaths::GenericCacheLocation);
    case SpecialFolder::Desktop:
        return standard(QStandardPaths::DesktopLocation);
    case SpecialFolder::ProgramFolder:
        return QFileInfo(realProgramPath()).absolutePath();
    case SpecialFolder::Home:
        return QDir::homePath();
    }
    return QDir::homePath();
}

} // namespace

QString specialFolder(SpecialFolder kind)
{
    {
        // The block ends the lock before systemFolder is called.
        Overrides &o = overrides();
        std::lock_guard lock(o.mutex);
        const auto it = o.folders.constFind(static_cast<int>(kind));
        if (it != o.folders.constEnd()) {
            return withoutTrailingSlash(*it);
        }
    }
    return withoutTrailingSlash(systemFolder(kind));
}

void setFolderOverride(SpecialFolder kind, const QString &path)
{
    Overrides &o = overrides();
    std::lock_guard lock(o.mutex);
    // An empty path must not be stored: specialFolder would find the entry and return it as the
    // folder.
    if (path.isEmpty()) {
        o.folders.remove(static_cast<int>(kind));
    } else {
        o.folders.insert(static_cast<int>(kind), normalizeSeparators(path));
    }
}

void clearFolderOverrides()
{
    Overrides &o = overrides();
    std::lock_guard lock(o.mutex);
    o.folders.clear();
    o.localBase.clear();
}

QString programPath()
{
    // Only the folder follows the override. With ProgramFolder set to "/opt/x" and the executable
    // at "/usr/bin/app", the result is "/opt/x/app".
    return specialFolder(SpecialFolder::ProgramFolder) + QLatin1Char('/') +
           QFileInfo(realProgramPath()).fileName();
}

QString productFolderName()
{
    return QStringLiteral("Quarendel");
}

void setLocalFolderOverride(const QString &base)
{
    Overrides &o = overrides();
    std::lock_guard lock(o.mutex);
    o.localBase = normalizeSeparators(base);
}

QString localFolderOverride()
{
    Overrides &o = overrides();
    std::lock_guard lock(o.mutex);
    return o.localBase;
}

QString localDataFolder()
{
    const QString product = productFolderName();
    const QString base = localFolderOverride();
    if (!base.isEmpty()) {
        // No separator is put in: the base "/x/" gives "/x/Quarendel/", while "/x" gives
        // "/xQuarendel/".
        return base + product + QLatin1Char('/');
    }
    const QString pub = specialFolder(SpecialFolder::PublicDocuments) + QLatin1Char('/');
    const QString docs = specialFolder(SpecialFolder::Documents) + QLatin1Char('/');
    // With the folder in both places, or in neither, the user's documents win. Creating it there
    // later therefore moves the result away from the public folder.
    const bool usePublic = QFileInfo(pub + product).isDir() && !QFileInfo(docs + product).isDir();
    return (usePublic ? pub : docs) + product + QLatin1Char('/');
}

} // namespace platform

/*
 * Works out where the program keeps its data and hands out the folder paths. Most getters take a
 * base from the platform layer, add the product's name and pass the result to madefolder, which
 * creates the folder. When that fails, madefolder falls back to getfilesfolder, whose result is
 * computed once and kept in keptfilesfolder until resetfilesfolder. Two helpers read and set
 * environment variables.
 */
#include "foundation/folders.h"

#include "foundation/fileroutines.h"
#include "foundation/switches.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <optional>

const QString productfoldername = QStringLiteral("Quarendel");

namespace
{

// Empty until getfilesfolder has run once.
std::optional<QString> &keptfilesfolder()
{
    static std::optional<QString> folder;
    return folder;
}

QString withslash(const QString &folder)
{
    // An empty path stays empty, because adding "/" would turn it into the root folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// The folder with "/", created with its parents; the files folder when it cannot be made.
QString madefolder(const QString &folder)
{
    const QString path = withslash(platform::findPath(folder));
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return path;
    // getfilesfolder creates nothing and never calls back here, so the fallback cannot loop.
    return getfilesfolder();
}

} // namespace

QString getexename()
{
    return platform::programPath();
}

QString getexefolder()
{
    return withslash(platform::specialFolder(platform::SpecialFolder::ProgramFolder));
}

QString getspecialfolder(int csidl)
{
    switch (csidl) {
    case csidlpersonal:
        return platform::specialFolder(platform::SpecialFolder::Documents);
    case csidlappdata:
        return platform::specialFolder(platform::SpecialFolder::AppDataRoaming);
    case csidllocalappdata:
        return platform::specialFolder(platform::SpecialFolder::AppDataLocal);
    case csidlcommondocuments:
        return platform::specialFolder(platform::SpecialFolder::PublicDocuments);
    default:
        return QString();
    }
}

QString getlocalfolder()
{
    QString base;
    // The switch's value is the base as typed; the product folder name is appended directly.
    if (getcommandlineoption(QStringLiteral("LOCALFOLDER"), base) && !base.isEmpty())
        return madefolder(platform::normalizeSeparators(base) + productfoldername);
    return madefolder(platform::localDataFolder());
}

QString getconfigfolder()
{
    // When the local folder cannot be made, getlocalfolder gives the files folder, and
    // Config_files is then made inside that.
    return madefolder(getlocalfolder() + QStringLiteral("Config_files"));
}

QString getcommondatafolder()
{
    return madefolder(withslash(getspecialfolder(csidlcommondocuments)) + productfoldername);
}

QString getappdatafolder()
{
    return madefolder(withslash(getspecialfolder(csidlappdata)) + productfoldername);
}

QString gettempfolder()
{
    return withslash(platform::specialFolder(platform::SpecialFolder::Temp));
}

QString getcachefolder()
{
    return madefolder(withslash(platform::specialFolder(platform::SpecialFolder::Cache)) + productfoldername);
}

// Gives the path only; call ensuretempproductfolder before writing there.
QString gettempproductfolder()
{
    return gettempfolder() + productfoldername + QLatin1Char('/');
}

void ensuretempproductfolder()
{
    QDir().mkpath(gettempproductfolder());
}

QString getfilesfolder()
{
    if (keptfilesfolder())
        return *keptfilesfolder();
    const QString files = getexefolder() + QStringLiteral("files");
    QString result = files + QLatin1Char('/');
    const QString named = files + QStringLiteral("/filesdir.txt");
    if (QFileInfo(files).isDir() && platform::fileExistsNoCase(named)) {
        ttextfile f;
        if (opentextfileread(f, named)) {
            QString line;
            f.readln(line);
            closetextfile(f);
            const QString folder = platform::findPath(line.trimmed());
            // A blank first line, or one that names no existing folder, keeps the default beside
            // the program.
            if (!line.trimmed().isEmpty() && QFileInfo(folder).isDir())
                result = withslash(folder);
        }
    }
    // The default is kept too, so a later change to filesdir.txt is not seen until
    // resetfilesfolder is called.
    keptfilesfolder() = result;
    return result;
}

void resetfilesfolder()
{
    keptfilesfolder().reset();
}

QString getenvvar(const QString &name)
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

// Replaces a value already set. An empty value leaves the variable defined but empty; it is not
// removed. Returns 0 or a Windows-style code.
int setenvvar(const QString &name, const QString &value)
{
    if (::setenv(name.toLocal8Bit().constData(), value.toLocal8Bit().constData(), 1) != 0)
        return platform::winErrorFromErrno(errno);
    return 0;
}

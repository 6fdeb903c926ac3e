/*
 * Finds the services ini in the local data folder and spreads its values over the services that
 * use them. servicesettingsfile only answers a path, which the caller passes to
 * loadservicesettings; that one pushes each value through the owning service's setter. The one
 * value kept here is the remote-support program, empty until a load has run.
 */
#include "app/services/servicesettings.h"

#include "app/services/bugreport.h"
#include "foundation/cipher.h"
#include "foundation/folders.h"
#include "foundation/langeditor.h"
#include "labconnect/newsoftware.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace
{

QString &supportprogram()
{
    static QString program;
    return program;
}

} // namespace

QString servicesettingsfile()
{
    // The file is put there by hand: "config_files/services.ini" in any letter case of either name,
    // the folder spelt as the laboratories' folder first.
    const QString local = getlocalfolder();
    QStringList folders = QDir(local).entryList({QStringLiteral("config_files")},
                                                QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // QDir's name filter ignores letter case, so a case-sensitive disk may list both
    // "Config_Files" and "config_files"; the exact spelling moves to the front and the others keep
    // their name order.
    std::stable_sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        return a == QLatin1String("config_files") && b != QLatin1String("config_files");
    });
    for (const QString &folder : std::as_const(folders)) {
        const QString file = platform::findPath(local + folder + QStringLiteral("/services.ini"));
        // A folder without the file is passed over, so an empty "config_files" does not hide a
        // filled "Config_Files".
        if (QFileInfo(file).isFile())
            return file;
    }
    return local + QStringLiteral("config_files/services.ini");
}

int loadservicesettings(const QString &inifile)
{
    const int passwords = loadserverpasswords(inifile);
    const platform::IniFile ini(inifile);
    auto read = [&ini](const char *section, const char *key) {
        return ini.readString(QString::fromLatin1(section), QString::fromLatin1(key), QString()).trimmed();
    };
    setmakerwebsite(read("Services", "WebSite"));
    setinstallerservice({read("Services", "InstallerService"), read("Services", "InstallerPassword"),
                         read("Services", "InstallerFrom")});
    // A key that is absent reads as empty text, so loading again also clears values set by an
    // earlier load. The password is deciphered here, whereas InstallerPassword above is handed on
    // exactly as read.
    setbugreportsettings({read("BugReport", "WSAddress"), read("BugReport", "WSUser"),
                          decryptfromhex(read("BugReport", "WSPassword")), read("BugReport", "Support")});
    supportprogram() = read("Support", "Program");
    settranslationsite(read("Services", "TranslationSite"));
    return passwords;
}

QString remotesupportprogram()
{
    return supportprogram();
}

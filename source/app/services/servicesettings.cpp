#include "app/services/servicesettings.h"

#include "app/services/bugreport.h"
#include "foundation/cipher.h"
#include "foundation/folders.h"
#include "foundation/langeditor.h"
#include "labconnect/newsoftware.h"
#include "platform/inifile.h"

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
    return getconfigfolder() + QStringLiteral("services.ini");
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

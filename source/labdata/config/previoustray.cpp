/*
 * Deletes the trace files left by a tray's previous job from four configured folders. The folders
 * and the file extension are looked up in the settings on first need and then kept in the object,
 * so a changed setting is noticed only after clear has put the unread marker back.
 */
#include "labdata/config/zycommon.h"

#include "labdata/tables/labtables.h"

#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "platform/filelookup.h"

void previoustraydefn::removeprevioustrayfiles(const QString &atray)
{
    if (atray.trimmed().isEmpty())
        return;
    // A tray number names a file inside the trace folders and nothing outside them.
    if (atray.contains(QLatin1Char('/')) || atray.contains(QLatin1Char('\\')) || atray.contains(QChar(0)))
        return;
    tsettingsjartable *settings = labtablesopen() ? settingsjartable() : nullptr;
    if (fileext == previoustrayunread)
        fileext = findsettingvalue(settings, QStringLiteral("Tracefileext"), QStringLiteral(".oma"));

    const auto remove = [&](QString &folder, const QString &setting, bool withdelimiter) {
        // The marker differs from an empty text, so a folder found to be empty is remembered as
        // such and not looked up again.
        if (folder == previoustrayunread) {
            folder = findsettingfolder(settings, setting, QString(), labfilesfolder);
            if (withdelimiter)
                folder = addpathdelimiter(folder, QLatin1Char('\\'));
        }
        if (folder.isEmpty())
            return;
        // Tray "1234" with extension ".oma" gives "1234.oma" in the folder.
        const QString name = addpathdelimiter(folder) + atray + fileext;
        if (platform::fileExistsNoCase(name))
            erasediskfile(name);
    };
    remove(vcafolder, QStringLiteral("vcaglazerfolder"), false);
    remove(externalvcafolder, QStringLiteral("vcaexternalfolder"), false);
    remove(hotelvcafolder, QStringLiteral("hotelvcafolder"), false);
    remove(surfacefolder, QStringLiteral("VCASurffolder"), true);
}

#include "app/pages/singlejob.h"

#include "foundation/fileroutines.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFileInfo>

tclosedown decideclosedown(bool jobdone, bool labgiven, bool uploadswitch, bool uploadanyway)
{
    if (!jobdone)
        return tclosedown::wait;
    if (labgiven)
        return tclosedown::uploadtolab;
    if (uploadswitch || uploadanyway)
        return tclosedown::upload;
    return tclosedown::informandclose;
}

texternalcopy copyexternaljobs(const QString &folder, const QString &tracefolder)
{
    texternalcopy copied;
    const QString source = platform::folderWithSlash(platform::findPath(folder));
    const QString target = platform::folderWithSlash(tracefolder);
    QStringList files;
    listfiles(source, QStringLiteral("*.oma"), &files);
    for (const QString &file : std::as_const(files)) {
        const QString name = QFileInfo(file).fileName();
        const int code = copyfileblocks(source + name, target + name);
        if (code == 0)
            copied.names << QFileInfo(name).completeBaseName();
        else
            copied.failures << name + QStringLiteral(" (") +
                                   (code > 0 ? platform::winErrorText(code) : lasterrortext) +
                                   QLatin1Char(')');
    }
    return copied;
}

int singlejobexitstatus(bool singlejobmode, bool jobdone, bool uploadasked, bool uploadsent)
{
    if (uploadasked && !uploadsent)
        return 1;
    return singlejobmode && !jobdone ? 1 : 0;
}

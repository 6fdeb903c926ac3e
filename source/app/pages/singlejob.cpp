#include "app/pages/singlejob.h"

#include "foundation/fileroutines.h"
#include "platform/filelookup.h"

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

QStringList copyexternaljobs(const QString &folder, const QString &tracefolder)
{
    QStringList names;
    const QString source = platform::folderWithSlash(platform::findPath(folder));
    const QString target = platform::folderWithSlash(tracefolder);
    QStringList files;
    listfiles(source, QStringLiteral("*.oma"), &files);
    for (const QString &file : std::as_const(files)) {
        const QString name = QFileInfo(file).fileName();
        if (copyfileblocks(source + name, target + name) == 0)
            names << QFileInfo(name).completeBaseName();
    }
    return names;
}

int singlejobexitstatus(bool singlejobmode, bool jobdone, bool uploadasked, bool uploadsent)
{
    if (uploadasked && !uploadsent)
        return 1;
    return singlejobmode && !jobdone ? 1 : 0;
}

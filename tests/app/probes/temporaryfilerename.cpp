// A file written to a temporary file of Qt's and renamed over the target.
#include <QTemporaryFile>

bool probetemporaryfilerename(const QString &folder, const QString &target)
{
    QTemporaryFile file(folder + QStringLiteral("/x"));
    if (!file.open() || file.write("x", 1) != 1)
        return false;
    file.setAutoRemove(false);
    return file.rename(target);
}

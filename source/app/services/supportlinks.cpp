/*
 * Decides what the user guide and remote support buttons open, without opening anything: the
 * caller acts on the target or step returned. The laboratory's own setting, once trimmed, goes
 * before the standard one.
 */
#include "app/services/supportlinks.h"

#include "app/userconst.h"

#include <QFileInfo>

namespace
{

bool isaddress(const QString &text)
{
    return text.contains(QLatin1String("://"));
}

} // namespace

QString userguidetarget(const QString &labmanual, const QString &scheme, const QString &host)
{
    const QString own = labmanual.trimmed();
    if (!own.isEmpty())
        return own;
    return scheme + host + QLatin1String(userguidepath);
}

tremotesupport remotesupportplan(const QString &labprogram, const QString &standard,
                                 const QString &programfolder, const QStringList &running)
{
    tremotesupport plan;
    const QString own = labprogram.trimmed();
    const QString program = own.isEmpty() ? standard.trimmed() : own;
    if (program.isEmpty())
        return plan;
    if (isaddress(program)) {
        plan.step = tremotesupport::tstep::openlabs;
        plan.target = program;
        return plan;
    }
    plan.name = QFileInfo(program).fileName();
    // Only file names are compared: "/opt/tools/Help" counts as running when the list holds
    // "help", wherever that copy was started from.
    if (running.contains(plan.name, Qt::CaseInsensitive)) {
        plan.step = tremotesupport::tstep::close;
        return plan;
    }
    const QString local = QFileInfo(program).isAbsolute() ? program : programfolder + program;
    if (QFileInfo(local).isFile()) {
        plan.step = tremotesupport::tstep::open;
        plan.target = local;
    } else if (!own.isEmpty()) {
        plan.step = tremotesupport::tstep::openlabs;
        plan.target = own;
    } else {
        plan.step = tremotesupport::tstep::download;
        // A standard program given as a path, say "/opt/tools/help", is still downloaded as
        // programfolder + "help".
        plan.target = programfolder + plan.name;
    }
    return plan;
}

QString closesupportmessage(const QString &name)
{
    return programmessage(QStringLiteral("Please close %1 and try again.")).arg(name);
}

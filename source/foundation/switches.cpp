/*
 * Tells whether a switch was given and with what value. The parameters come from a list set by the
 * program or, until one is set, from the running QCoreApplication, and are read afresh on each
 * query, so a newly set list takes effect at once. Start-up queries try these parameters first and
 * turn to an ini only when the name is absent there.
 */
#include "foundation/switches.h"

#include "foundation/folders.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

namespace
{

std::optional<QStringList> &paramsoverride()
{
    static std::optional<QStringList> params;
    return params;
}

// Switches that only the command line may give: the folder the ini itself may depend on, and the
// switches that must not stick in a shared ini by accident.
bool commandlineonly(const QString &uppername)
{
    QString n = uppername;
    if (n.endsWith(QLatin1Char('=')))
        n.chop(1);
    return n == QLatin1String("LOCALFOLDER") || n == QLatin1String("NOCONTROL") ||
           n == QLatin1String("CREATE");
}

} // namespace

void setcommandlineparams(const QStringList &params)
{
    paramsoverride() = params;
}

QStringList commandlineparams()
{
    // A list that was set but is empty still counts as set, so the application's arguments are not
    // used then.
    if (paramsoverride())
        return *paramsoverride();
    if (QCoreApplication::instance())
        return QCoreApplication::arguments().mid(1);
    return QStringList();
}

bool getcommandlineoption(const QString &name, QString &value)
{
    value.clear();
    bool found = false;
    const QString uppername = name.toUpper();
    for (const QString &param : commandlineparams()) {
        if (param.toUpper() == uppername) {
            found = true;
            continue;
        }
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // For the parameter port=5, the name PORT= matches by the first test and PORT by the
        // second; value becomes 5.
        if (param.left(eq + 1).toUpper() == uppername || param.left(eq).toUpper() == uppername) {
            found = true;
            value = param.mid(eq + 1).trimmed();
        }
    }
    return found;
}

bool hascommandlineoption(const QString &name)
{
    QString value;
    return getcommandlineoption(name, value);
}

bool getstartupoption(const QString &name, QString &value, platform::IniFile *ini)
{
    if (getcommandlineoption(name, value))
        return true;
    value.clear();
    if (commandlineonly(name.toUpper()))
        return false;
    QString key = name;
    if (key.endsWith(QLatin1Char('=')))
        key.chop(1);
    QString found;
    if (ini) {
        found = ini->readString(QStringLiteral("DATA"), key, QString());
    } else {
        const QFileInfo exe(getexename());
        // completeBaseName() drops only the last extension: app.v2.exe leads to app.v2.ini.
        const platform::IniFile own(
            platform::findPath(getexefolder() + exe.completeBaseName() + QStringLiteral(".ini")));
        found = own.readString(QStringLiteral("DATA"), key, QString());
    }
    // A missing key and an empty one look alike here: both report the switch as not given.
    if (found.isEmpty())
        return false;
    value = found;
    return true;
}

bool hasstartupoption(const QString &name, platform::IniFile *ini)
{
    QString value;
    return getstartupoption(name, value, ini);
}

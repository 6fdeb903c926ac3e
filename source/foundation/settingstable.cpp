#include "foundation/settingstable.h"

namespace
{

settingstablesource *installedtable = nullptr;

} // namespace

settingstablesource::~settingstablesource() = default;

settingstablesource *settingsjartable()
{
    return installedtable;
}

void setsettingsjartable(settingstablesource *table)
{
    installedtable = table;
}

QString findsettingvalue(const settingstablesource *table, const QString &settingid, const QString &def)
{
    if (!table) {
        return def;
    }
    return table->findvalue(settingid).value_or(def);
}

/*
 * Finds settings through a table that an installed function supplies on each request, with the
 * caller's default as fallback.
 */
#include "foundation/settingstable.h"

namespace
{

std::function<settingstablesource *()> &provider()
{
    // Constructed on first use, so installing a source during static initialization is possible.
    static std::function<settingstablesource *()> installed;
    return installed;
}

} // namespace

settingstablesource::~settingstablesource() = default;

settingstablesource *sharedsettingstable()
{
    return provider() ? provider()() : nullptr;
}

void setsharedsettingstable(std::function<settingstablesource *()> source)
{
    provider() = std::move(source);
}

QString findsettingvalue(const settingstablesource *table, const QString &settingid, const QString &def)
{
    if (!table) {
        return def;
    }
    // A found but empty text is returned as it is; def replaces only an absent value.
    return table->findvalue(settingid).value_or(def);
}

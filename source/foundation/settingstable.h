#pragma once
// Look-ups in the laboratory's settings table from below the laboratory data layer. The table itself
// belongs to that layer (the shared lab tables), which implements settingstablesource and installs a
// provider of its table here; until it does, there is no settings table and every look-up gives its
// default.

#include <QString>

#include <functional>
#include <optional>

class settingstablesource
{
public:
    virtual ~settingstablesource();
    // The value stored for a setting id, ids compared without regard to case; nothing when the id
    // is absent. Must not change the table.
    virtual std::optional<QString> findvalue(const QString &settingid) const = 0;
};

// The settings table of the laboratory's shared table set, or nullptr when there is none.
settingstablesource *sharedsettingstable();

// Installs (or with an empty function removes) what gives the shared settings table.
void setsharedsettingstable(std::function<settingstablesource *()> provider);

// The value stored for settingid in table, or def when table is nullptr or the id is absent.
QString findsettingvalue(const settingstablesource *table, const QString &settingid, const QString &def);

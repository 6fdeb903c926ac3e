/*
 * Finds a kit in two steps: a code leads to the name of a section, and the lines of that section
 * are the kit. Both public methods call checkfile first and stop while active is false, because
 * kitsection uses ini without testing it for null.
 */
#include "zykittingobj.h"

#include "labdata/config/zycommon.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

tzykittingobj::tzykittingobj() = default;
tzykittingobj::~tzykittingobj() = default;

void tzykittingobj::checkfile()
{
    if (checked) {
        return;
    }
    // Set before the search, so a missing file is not looked for again, even if it appears later.
    checked = true;
    filename = labfilesfolder + QStringLiteral("Kittings.ini");
    if (platform::fileExistsNoCase(filename)) {
        ini = std::make_unique<platform::IniFile>(platform::findPath(filename));
        active = true;
    }
}

QString tzykittingobj::kitsection(const QString &section, const QString &code, const QString &fallbacksection,
                                  const QString &fallback) const
{
    // An empty code names no kit: an ini key is never empty.
    QString name = code.isEmpty() ? QString() : ini->readString(section, code, QString());
    // The fallback is also tried when the code has an entry with an empty value.
    if (name.isEmpty() && !fallback.isEmpty()) {
        name = ini->readString(fallbacksection, fallback, QString());
    }
    return name;
}

void tzykittingobj::getkittingforlens(const QString &alens, const QString &adesign, QStringList *ares)
{
    checkfile();
    // Emptied before the test of active, so that without a file the caller gets no kit rather than
    // an old one.
    if (ares) {
        ares->clear();
    }
    if (!active) {
        return;
    }
    const QString section = kitsection(QStringLiteral("Lenses"), alens, QStringLiteral("Designs"), adesign);
    if (!section.isEmpty() && ares) {
        *ares = ini->readSectionValues(section);
    }
}

void tzykittingobj::getkittingfortreat(const QString &atreatcode, const QString &atreatfamily,
                                       QStringList *ares)
{
    checkfile();
    if (!ares || !active) {
        return;
    }
    const QString section =
        kitsection(QStringLiteral("Treat"), atreatcode, QStringLiteral("Family"), atreatfamily);
    if (!section.isEmpty()) {
        ares->append(ini->readSectionValues(section));
    }
}

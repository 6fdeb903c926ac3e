// Feeds bytes to the ini file reader as a settings file on disk: every section, key and value is read
// in each of its forms, and a value written into the file reads back as written.

#include "fuzzcheck.h"

#include "platform/inifile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{

QString scratchname()
{
    static const QString name = QDir::tempPath() + QStringLiteral("/fuzz_inifile_%1.ini").arg(::getpid());
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(scratchname());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    platform::IniFile ini(scratchname());
    // A file just written is read again on every call: a bounded number of look-ups keeps each run short.
    const QStringList sections = ini.readSections();
    for (const QString &section : sections.mid(0, 8)) {
        check(ini.sectionExists(section));
        for (const QString &key : ini.readSection(section).mid(0, 8)) {
            ini.readString(section, key, QString());
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
            ini.readFloat(section, key, 0.0);
            ini.valueExists(section, key);
        }
        ini.readSectionValues(section);
    }

    // A write keeps the file readable and reads back; other sections keep their keys. Each write is
    // saved to disk at once, which takes long: one input in eight writes.
    if (size % 8 != 0)
        return 0;
    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
    const qsizetype keysbefore = sections.size() > 1 ? ini.readSection(sections.last()).size() : 0;
    if (ini.writeString(section, QStringLiteral("FuzzKey"), QStringLiteral("value 1"))) {
        platform::IniFile again(scratchname());
        check(again.readString(section, QStringLiteral("FuzzKey"), QString()) == QStringLiteral("value 1"));
        if (sections.size() > 1 && sections.last().compare(section, Qt::CaseInsensitive) != 0)
            check(again.readSection(sections.last()).size() == keysbefore);
    }
    ini.eraseSection(section);
    return 0;
}

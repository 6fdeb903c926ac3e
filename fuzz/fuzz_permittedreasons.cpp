// Feeds bytes to the reason codes' reader as "Permittedreasons.txt": the file is read as the loader
// reads it (loadlistfromfile, then readpermitted). Code k is permitted exactly when character k of
// its line is "1"; a code past the end of a short line keeps its value; codes outside 1 to 255 are
// never permitted.

#include "fuzzcheck.h"

#include "foundation/fileroutines.h"
#include "labdata/config/reasoncodes.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{

QString scratchname()
{
    static const QString folder =
        QDir::tempPath() + QStringLiteral("/fuzz_permittedreasons_%1/").arg(::getpid());
    static const bool made = QDir().mkpath(folder);
    (void)made;
    return folder + QStringLiteral("Permittedreasons.txt");
}

bool expected(const QString &line, int k, bool before)
{
    return k <= line.size() ? line.at(k - 1) == QLatin1Char('1') : before;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(scratchname());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QStringList lines;
    loadlistfromfile(lines, scratchname());

    // Every code starts permitted, as before the file is read; then once more over a table that
    // forbids every code, for the codes a short line leaves as they were.
    for (const bool before : {true, false}) {
        treasonconfig config;
        config.permittedreasons.fill(before);
        config.permitteddepartments.fill(before);
        config.readpermitted(lines);
        config.permittedloaded = true;
        for (int k = 1; k <= treasonconfig::maxcode; ++k) {
            check(config.isreasonpermitted(k) == expected(lines.value(0), k, before));
            check(config.isdepartmentpermitted(k) == expected(lines.value(1), k, before));
        }
        for (const int outside : {0, -1, treasonconfig::maxcode + 1})
            check(!config.isreasonpermitted(outside) && !config.isdepartmentpermitted(outside));
    }
    return 0;
}

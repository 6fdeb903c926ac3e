// Feeds bytes to the trace list's cache "TraceLVContents.txt" as the file on disk: the cache is
// loaded as the trace list loads it, every entry's note and upload stamp are split from its value,
// and a note and stamp joined into a value split back into the same two fields. The DAYSOLD switch
// read from a line is never below 0.

#include "fuzzcheck.h"

#include "app/tracelistcache.h"
#include "foundation/namevaluelist.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{

QString scratchname()
{
    static const QString name =
        QDir::tempPath() + QStringLiteral("/fuzz_tracelistcache_%1/").arg(::getpid()) + tracelvcachename;
    static const bool made = QDir().mkpath(QFileInfo(name).absolutePath());
    (void)made;
    return name;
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
    tnamevaluelist contents;
    contents.loadfromfile(scratchname());
    QStringList names;
    contents.exportnames(names, true);
    for (const QString &name : names) {
        const QString value = contents.getvalue(name);
        const tracenote note = splittracelvvalue(value);
        const tracenote again = splittracelvvalue(tracelvvalue(note));
        check(again.note == note.note);
        check(again.uploaded == note.uploaded);
        check(daysoldlimit(value) >= 0);
        check(daysoldlimit(name) >= 0);
    }
    return 0;
}

// Feeds bytes to the trace list's cache "TraceLVContents.txt" as the file on disk: the cache is
// loaded as the trace list loads it, every entry of the cache's own form is split into its fields,
// and those fields joined into a value split back into the same fields and note. The DAYSOLD switch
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
        const tracenotetexts texts;
        tracenote note;
        if (splittracelvvalue(value, texts, note)) {
            tracenote again;
            check(splittracelvvalue(tracelvvalue(note), texts, again));
            check(again.kind == note.kind);
            check(again.dbl == note.dbl);
            check(again.bad == note.bad);
            check(again.uploaded == note.uploaded);
            check(again.note == note.note);
        }
        check(daysoldlimit(value) >= 0);
        check(daysoldlimit(name) >= 0);
    }
    return 0;
}

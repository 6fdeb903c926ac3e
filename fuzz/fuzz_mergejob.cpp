// Feeds two job files to the merge of a saved trace with a laboratory's job file, followed by the
// recalculation of glazing and blocking, as a trace saved into a merge folder goes through them. The
// input holds the saved trace, a line "=====" and the laboratory's file.

#include "fuzzcheck.h"

#include "tracedata/omafile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{

QString scratchname(const char *what)
{
    return QDir::tempPath() +
           QStringLiteral("/fuzz_mergejob_%1_%2.oma").arg(::getpid()).arg(QLatin1String(what));
}

bool writefile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf("\n=====\n");
    const QByteArray traced = cut < 0 ? bytes : bytes.left(cut + 1);
    const QByteArray lab = cut < 0 ? QByteArray() : bytes.mid(cut + 7);
    const QString tracename = scratchname("trace");
    const QString labname = scratchname("lab");
    if (!writefile(tracename, traced) || !writefile(labname, lab))
        return 0;

    tomafileobj job;
    check(job.readomafile(tracename));
    job.omastrtolist();
    job.mergeomafile(labname);
    job.recalcglazeblocking((size & 1) != 0);
    job.listtoomastr();
    for (const QString &line : std::as_const(job.omalist))
        check(!line.isEmpty());
    // The merged job is written and reads back as the same records.
    check(job.writeomafile(labname));
    tomafileobj back;
    check(back.readomafile(labname));
    back.omastrtolist();
    job.omastrtolist();
    check(back.omalist == job.omalist);
    return 0;
}

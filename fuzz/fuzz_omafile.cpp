// Feeds bytes to the job-file reader as a whole .oma file: read, split both ways, decode the outline and
// the heights of both eyes, write the shapes back into the records, and run the checks and the mirroring.

#include "fuzzcheck.h"

#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{

// A folder of the run's own for the job file, removed when the run ends.
struct scratchfolder {
    QString path;
    scratchfolder()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/fuzz_omafile_XXXXXX";
        if (::mkdtemp(pattern.data()))
            path = QFile::decodeName(pattern);
    }
    ~scratchfolder()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

QString scratchname()
{
    static const scratchfolder folder;
    static const QString name = folder.path + QStringLiteral("/job.oma");
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = scratchname();
    {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }

    tomafileobj job;
    check(job.readomafile(name));
    check(job.omastrasansi == bytes);
    job.omastrtolist();
    const QStringList fromtext = job.omalist;
    job.ansiomastrtolist();
    check(job.omalist == fromtext);
    for (const QString &line : std::as_const(job.omalist))
        check(!line.isEmpty());

    // Splitting what was joined gives the same records again.
    job.listtoomastr();
    const QStringList records = job.omalist;
    if (records.size() != 1 || !records.first().contains(QLatin1Char('|'))) {
        job.omastrtolist();
        check(job.omalist == records);
    }

    for (const bool trcfmt : {true, false}) {
        tradiilist shape;
        tradiilist right;
        tradiilist left;
        shape.checkinggoodtrace = (size & 1) != 0;
        shape.extractradiilistfromomalist2(job.omalist, &right, &left, trcfmt);
        shape.goodtrace();
        QStringList rightangles;
        QStringList leftangles;
        tradiilist::extractanglelistfromomalist2(job.omalist, rightangles, leftangles, trcfmt);

        // Shapes written into a list read back with the same radii.
        QStringList written = job.omalist;
        tradiilist::passradiilisttoomalist2(written, &right, &left, trcfmt);
        if (right.readcount() > 10 && right.readcount() <= 5000 && !right.unevenfmt()) {
            tradiilist again;
            tradiilist againright;
            again.extractradiilistfromomalist2(written, &againright, nullptr, trcfmt);
            check(againright.readcount() == right.readcount());
        }
    }

    QString message;
    job.goodtrace(true, message);
    job.checkvalidtrace();
    job.lastvalidtracemess(message);
    job.numberofpoints();
    job.HasBeenMirrored();
    job.MakeMirror();
    job.listtoomastr();
    return 0;
}

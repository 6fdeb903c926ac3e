// Feeds bytes to the XML job import as a file a laboratory's system might leave: the VCA lines are
// taken out of the XML and written as a job file beside it, which then reads back as records.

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

QString scratchfolder()
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/fuzz_xmlimport_%1/").arg(::getpid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString xmlname = scratchfolder() + QStringLiteral("order.xml");
    {
        QFile f(xmlname);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    QFile::remove(scratchfolder() + QStringLiteral("order.oma"));

    tomafileobj job;
    QString jobname;
    const bool imported = job.readxmlfile(xmlname, jobname);
    // The job file is written beside the XML file and nowhere else.
    check(jobname == scratchfolder() + QStringLiteral("order.oma"));
    check(QDir(scratchfolder()).entryList(QDir::Files | QDir::Hidden).size() <= 2);
    if (imported && QFile::exists(jobname)) {
        tomafileobj back;
        check(back.readomafile(jobname));
        back.omastrtolist();
        for (const QString &line : std::as_const(back.omalist))
            check(!line.isEmpty());
    }
    return 0;
}

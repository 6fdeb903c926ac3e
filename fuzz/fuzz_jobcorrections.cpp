// Feeds bytes to the size correction and the DBL entry as a job file's text; the first byte chooses
// the correction (-2.56 to +2.54 mm, some beyond the accepted maximum). A correction applied again
// leaves the job as it was (the correction the job records is taken off first); a refused
// one leaves the job untouched. The job's DBL read as typed is accepted only within range, and an
// accepted DBL written into the records reads back as written.

#include "fuzzcheck.h"

#include "app/dblrules.h"
#include "app/sizecorrection.h"
#include "app/tracenaming.h"
#include "app/uploadroutes.h"
#include "tracedata/omafile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int hundredths = (int(data[0]) - 128) * 2;
    const QString text = QString::number(hundredths / 100.0, 'f', 2);
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    tomafileobj job;
    job.takefilebytes(bytes);
    job.omastrtolist();
    const QStringList before = job.omalist;

    // As the upload applies a correction: the job's measures before it are kept in the records
    // beside the correction.
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30));
    auto correct = [&](tsizecorrection &corr) {
        const tcorrectionbefore before = correctionbefore(job.omalist);
        corr.load(job);
        if (!corr.apply(text, job))
            return false;
        addcorrectionrecords(job.omalist, before, text, now);
        return true;
    };
    tsizecorrection first;
    const bool applied = correct(first);
    check(applied == (hundredths >= -tsizecorrection::maximum && hundredths <= tsizecorrection::maximum));
    if (!applied) {
        check(job.omalist == before);
    } else {
        check(first.correction == hundredths);
        // The first application also writes the shapes in their own form (an odd job's radii as
        // many as its format says): from the second on, nothing changes. A broken trace (too few
        // radii, a spike) is outside this promise: an offset taken off such an outline does not
        // give it back.
        QString message;
        tomafileobj traced;
        traced.takefilebytes(bytes);
        traced.omastrtolist();
        const bool good = traced.goodtrace(false, message);
        tsizecorrection second;
        check(correct(second));
        const QStringList twice = job.omalist;
        tsizecorrection third;
        check(correct(third));
        if (good)
            check(job.omalist == twice);
    }

    const dblentry dbl = readdblentry(recordvalue(job.omalist, QStringLiteral("DBL")));
    if (dbl.status == dblentry::tstatus::accepted) {
        check(dblinrange(dbl.hundredths));
        QStringList records = job.omalist;
        setjobdbl(records, dbl.value);
        check(recordvalue(records, QStringLiteral("DBL")) == dbl.value);
        check(readdblentry(dbl.value).hundredths == dbl.hundredths);
    }
    return 0;
}

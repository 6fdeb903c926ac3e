// Feeds bytes to a job's comment history and job text as the jobs table reads them from the database:
// key points, wanted and rejection dates and a sorted automatic entry never fail, every key-point set
// has its eight fields, and one set is made per rejection plus one.

#include "fuzzcheck.h"

#include "foundation/namevaluelist.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/tables/qvljobs.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    TDBJobs jobs;
    jobs.logging = false;
    jobs.jobsrec.AutoJobnum = 42;
    jobs.jobsrec.CommentData = text;
    jobs.jobsrec.JobData = text;

    tnamevaluelist keypoints;
    QStringList codes;
    jobs.createkeypoints(keypoints, codes);
    QStringList entries;
    strtolist(text, entries, QLatin1Char('|'));
    int rejections = 0;
    for (const QString &entry : entries) {
        const int at = int(entry.indexOf(QLatin1Char('=')));
        const QString t = at < 0 ? QString() : entry.mid(at + 1).trimmed();
        if (samestart(t, QStringLiteral("Reject")) || samestart(t, QStringLiteral("RJCT_"))) {
            ++rejections;
        }
    }
    check(codes.size() == rejections + 1);
    for (const QString &code : codes) {
        check(code.size() == 16 && keypoints.namepresent(code));
    }

    QString want, reject, reason;
    jobs.findwant_rejectdates(want, reject, reason);
    check(want.size() <= 6 && reject.size() <= 12 && reason.size() <= 30);

    // No copy to write to: the entry is still added to the text.
    jobs.AddAutoComment(QStringLiteral("Fuzz"), QStringLiteral("000101000000"), QStringLiteral("f"));
    check(jobs.jobsrec.CommentData.contains(QStringLiteral("000101000000f=Fuzz")));
    check(jobs.pperr == 10);
    return 0;
}

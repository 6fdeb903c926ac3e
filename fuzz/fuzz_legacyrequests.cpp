// Feeds bytes to the legacy job-request parsers and reply builders: the input is split into a request
// line and job records; the Gerber and IQ requests are read and both replies built from the records.

#include "fuzzcheck.h"

#include "tracedata/omafile.h"
#include "tracerlink/legacyrequests.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('|');
    const QString request = QString::fromLatin1(split < 0 ? bytes : bytes.left(split));
    const QString records = split < 0 ? QString() : QString::fromLatin1(bytes.mid(split + 1));

    tomafileobj job;
    job.omastr = records;
    job.omastrtolist();

    tlegacycommsdefn gerber;
    gerber.legacyid = QStringLiteral("G");
    gerber.oma = &job;
    for (const QString &line : request.split(QLatin1Char('\n')))
        gerber.setlegacygerberinput(line);
    const QString reply = gerber.makegerberreply();
    check(reply.endsWith(QLatin1String("\r\n")));

    tlegacycommsdefn iq;
    iq.legacyid = QStringLiteral("I");
    iq.oma = &job;
    iq.debugfolder = folder.path();
    iq.IQringht = QStringLiteral("11.80");
    iq.IQringdia = QStringLiteral("60");
    iq.IQMatchbase = size > 0 && (data[0] & 1) != 0;
    iq.setlegacyiqinput(request);
    // The job number is padded to four characters, then an eye marker at its end is removed, and a
    // further one before it ("-+" ends a request for the left eye that names the right too).
    check(iq.legjobno.size() >= 2);
    const QByteArray record = iq.makeiqreply(size > 1 && (data[1] & 1) != 0 ? 4 : 3);
    check(record.size() == tlegacycommsdefn::iqrecordsize + 2);
    return 0;
}

// Feeds a job file to the order adjustment before an EDI file, as an order's traced job reaches it: the
// first byte picks the laboratory's trace rules, the second the number of height points, the third the
// size correction; the rest is the job file.

#include "fuzzcheck.h"

#include "labdata/catalogue/ediadjust.h"
#include "tracedata/omafile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t rules = data[0];
    tediorderinput inp;
    inp.ordertypecode = (rules & 8) ? QStringLiteral("11") : QStringLiteral("1");
    inp.frametypecode = QString::number(rules >> 4);
    inp.polish = QStringLiteral("0");
    tomafileobj oma;
    oma.takefilebytes(QByteArray(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3)));
    if (rules & 16) {
        oma.omastrtolist();
        oma.listtoomastr();
    }
    tediorder E{inp, oma, {}, {}, QString()};
    E.session.LabAsciitracesonly = rules & 1;
    E.session.LabEvenTracesonly = rules & 2;
    E.session.LabTracerCorr = rules & 4;
    E.session.LabLowZCount = data[1];
    const int corr = int(int8_t(data[2]));
    E.session.UserPlasticCorr = E.session.UserMetalCorr = E.session.UserSupraCorr =
        E.session.UserRimlessCorr = corr;

    adjustorderforedi(E, 1);
    // Whatever the job held, the record text and the list stay one job.
    if (!oma.omalist.isEmpty())
        check(oma.omastr == oma.omalist.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    return 0;
}

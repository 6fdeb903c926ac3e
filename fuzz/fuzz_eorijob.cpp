// Feeds bytes to the customs commodity lines: the text split at the first two form feeds into a job's
// price data, its job data and its wholesale lines, processed under each order type with a small lens
// and frame catalogue; the output per area must list one field per sales line, and the same lines merged
// into a summary never hold more entries than codes.

#include "fuzzcheck.h"

#include "foundation/stringlists.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/config/eoriobj.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace
{

class fuzzorder : public teoriorderdata
{
public:
    QString prices, job, supplier;
    QStringList wholesale;
    QStringList lenslist() override
    {
        lens_detaildefn l;
        l.incode = QStringLiteral("SV");
        l.inmanuf = QStringLiteral("ACME");
        l.inlensform = QStringLiteral("1");
        return {QStringLiteral("header"), l.lensencode()};
    }
    bool readlens(const QString &code, lens_detaildefn &lens) override
    {
        lens.lensdecode(lenslist().at(1));
        return code == lens.incode;
    }
    bool readframe(const QString &code, framedetaildefn &frame) override
    {
        frame.clear();
        frame.incode = code;
        frame.inframetype = QStringLiteral("Plastic");
        return code.startsWith(QLatin1Char('F'));
    }
    QString suppliercode() override { return supplier; }
    QString jobpricedata() override { return prices; }
    QString jobdata() override { return job; }
    QStringList wholesalelist() override { return wholesale; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList parts = QString::fromLatin1(bytes).split(QLatin1Char('\f'));
    fuzzorder o;
    o.prices = parts.value(0);
    o.job = parts.value(1);
    o.wholesale = splitlines(parts.value(2));
    o.supplier = parts.value(3).left(20);

    TEoriobj e;
    e.arealist.add(QStringLiteral("NI"));
    e.loadorigins(o);
    e.loadcommodities();
    for (const char *ot : {"", "OT=0\n", "OT=1\n", "OT=31\n"}) {
        o.job = QLatin1String(ot) + parts.value(1);
        e.processjob(o);
    }
    e.getcommoditycodes(QStringLiteral("NI"));
    int lines = 0;
    for (bool more = e.sales.gotofirst(); more; more = e.sales.gotonext()) {
        ++lines;
    }
    check(lines == 0 ? e.plinenostr.isEmpty() : e.plinenostr.split(QLatin1Char('|')).size() == lines);

    QStringList codes, descrips, qtys, prices, summary;
    strtolist(e.pcodestr, codes, QLatin1Char('|'));
    strtolist(e.pdescripstr, descrips, QLatin1Char('|'));
    strtolist(e.pqtystr, qtys, QLatin1Char('|'));
    strtolist(e.pnettstr, prices, QLatin1Char('|'));
    TEoriobj::makeEoriSummary(codes, descrips, &summary, qtys, prices);
    check(summary.size() <= codes.size());
    const QStringList more = splitlines(parts.value(4));
    TEoriobj::makeEoriSummary(more, more, &summary, more, more);
    return 0;
}

// Feeds bytes to the readers of the common configuration's priced lines and lists: every line as a price
// line (written back, the text reads back as written), the whole text as a feature-discount file, and
// each line as an engraving data text.

#include "fuzzcheck.h"

#include "foundation/stringlists.h"
#include "labdata/catalogue/cataloguecodec.h"
#include "labdata/config/pricelinedefn.h"
#include "labdata/config/zyengraveobj.h"
#include "labdata/config/zyfeaturediscobj.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = splitlines(QString::fromLatin1(bytes));

    for (const QString &line : lines) {
        pricelinedefn first;
        first.pricelinedecode(line);
        const QString written = first.pricelineencode();
        pricelinedefn second;
        second.copyover(first);
        check(second.pricelineencode() == written);
        // A lone NUL is written as an empty field.
        check(second.aquant == first.aquant && second.adisc == first.adisc &&
              second.apricelist == first.apricelist &&
              (second.adescrip == first.adescrip || cataloguecodec::isemptyfield(first.adescrip)));
        second.calcnett();

        QString ref, code, alt;
        zyengraveobj::decodedata(line, ref, code, alt);
        zyengraveobj::encodedata(ref, code, alt);
    }

    zyfeaturediscobj disc;
    const bool loaded = disc.loadlines(lines);
    check(loaded == disc.featurecsvloaded);
    check(disc.featurekeynv.count() <= lines.size());
    const QStringList &groups = disc.discountusedlist.strings();
    for (qsizetype i = 1; i < groups.size(); ++i) {
        check(groups.at(i - 1).compare(groups.at(i), Qt::CaseInsensitive) < 0);
    }
    return 0;
}

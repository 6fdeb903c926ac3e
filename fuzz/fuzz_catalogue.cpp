// Feeds bytes to the catalogue line decoders and to the calculation's table readers. The first byte
// picks the reader: the field rules, the lens line, the lens technical line, the base-selection ini
// file or the thickness chart. Lines must survive encoding: one encode makes a line that decodes and
// encodes to itself.

#include "fuzzcheck.h"

#include "labdata/catalogue/cataloguecodec.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/lenstech.h"
#include "lenscalc/calcfiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

// One directory serves the whole process: it is made at the first call and removed when the static
// object is destroyed at normal exit, so runs share it.
const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

QString writescratch(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(scratch().path()).filePath(name);
    QFile f(path);
    // Truncate drops what an earlier run left under the same name. The file closes as f goes out
    // of scope, so the bytes are written out before the caller's reader opens the path.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// Only empties at the end go: a, empty, b, empty becomes a, empty, b. The list is a copy, so the
// caller's fields stay whole.
QStringList withouttrailingempties(QStringList list)
{
    while (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // A first byte of 7 gives 7 % 5 = 2, the lens technical line. An input of that one byte still
    // runs its reader, on an empty line or file.
    const int mode = data[0] % 5;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString line = QString::fromLatin1(bytes);
    switch (mode) {
    case 0: {
        for (QChar delimiter : {QLatin1Char(','), QLatin1Char(':')}) {
            const QStringList fields = cataloguecodec::splitline(line, delimiter);
            // The fields are compared, not the text, so joinlist may write a line differently as
            // long as it splits into the same fields, apart from empty ones at the end.
            const QString joined = cataloguecodec::joinlist(fields, delimiter);
            check(withouttrailingempties(cataloguecodec::splitline(joined, delimiter)) ==
                  withouttrailingempties(fields));
        }
        cataloguecodec::hasentry(line, QStringLiteral("Q"));
        break;
    }
    case 1: {
        lens_detaildefn lens;
        // The parity of the size sets the flag: 5 bytes give true, 4 give false. The second record
        // must take the same flag before it decodes, or the two encodings would come from
        // different settings.
        lens.setdefaults = (size & 1) != 0;
        lens.lensdecode(line);
        const QString once = lens.lensencode();
        lens_detaildefn again;
        again.setdefaults = lens.setdefaults;
        again.lensdecode(once);
        check(again.lensencode() == once);
        // These calls change the lens, so they come after the comparison. C2 is added first so
        // that its removal follows an addition.
        lens.catalogueset(QStringLiteral("C1"));
        lens.addcatalogue(QStringLiteral("C2;C3"));
        lens.removecatalogue(QStringLiteral("C2"));
        lens.IsStock();
        lens.indexto2dp();
        lens.simplelensdecode(line);
        break;
    }
    case 2: {
        lens_techdefn tech;
        tech.techdecode(line);
        const QString once = tech.techencode();
        lens_techdefn again;
        again.techdecode(once);
        check(again.techencode() == once);
        for (int h : {0, 1200, 1850, 4000})
            tech.d.calculatecorridor(h);
        break;
    }
    case 3: {
        tfrontcurvefiledefn file;
        file.loadfromfile(writescratch(QStringLiteral("basesel.ini"), bytes));
        for (int index : {1498, 1500, 1600, 1740})
            for (int power : {-800, -50, 0, 400})
                file.findbaseforpowerindex(index, power);
        break;
    }
    default: {
        Chartfiledefn chart;
        chart.loadfromfile(writescratch(QStringLiteral("chart.csv"), bytes));
        // Both results start at 0 and carry over between the six look-ups, so they hold a defined
        // value whatever a look-up leaves unset.
        int centre = 0, curve = 0;
        for (int power : {-237, 0, 400})
            for (int dia : {55, 6500})
                chart.findcentreandcurvefromchart(power, dia, centre, curve);
        break;
    }
    }
    return 0;
}

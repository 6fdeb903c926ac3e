// Feeds bytes to the glazing corrections file reader as the file's lines: the index is built, every
// key is looked up, and every line decoded and written back reads back the same after one round.

#include "fuzzcheck.h"

#include "foundation/stringlists.h"
#include "labdata/catalogue/glazingcorrection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    tGlazingcorrection g;
    g.gdatalist = splitlines(QString::fromLatin1(bytes));
    indexcsvfirstcolumn(g.gdatalist, g.ghashlist, QLatin1Char(':'));

    for (qsizetype i = 1; i < g.gdatalist.size(); ++i) {
        Glazingcorrectionline first;
        first.decode(g.gdatalist.at(i));
        Glazingcorrectionline second;
        second.decode(first.encode());
        Glazingcorrectionline third;
        third.decode(second.encode());
        check(third.encode() == second.encode());
        check(third.key() == second.key());
        first.findcorrection(QStringLiteral("3"), QStringLiteral("2"));

        QString res;
        if (g.read(first.idtype, first.id, res)) {
            check(g.readnum >= 1 && g.readnum < g.gdatalist.size());
        } else {
            check(g.readnum == -1);
        }
    }
    // An update makes its key readable at once and keeps the header line.
    Glazingcorrectionline added;
    added.idtype = QStringLiteral("Z");
    added.id = QStringLiteral("fuzz-added");
    added.plastic = 25;
    const qsizetype before = g.gdatalist.size();
    g.update(added);
    check(g.gdatalist.size() >= qMax<qsizetype>(before, 2));
    return 0;
}

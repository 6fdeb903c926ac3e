// Feeds bytes to the supplier source rules as a whole rules file, then routes the codes of its rows
// with several orders: no input may crash them, and a chosen supplier is always a field of a rule.

#include "fuzzcheck.h"
#include "labdata/config/zycommon.h"
#include "labdata/config/zysourcerules.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir scratch;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = QDir(scratch.path()).filePath(QStringLiteral("rules.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
    }
    zycommondatadefn c;
    c.loadsourcerules(path);
    check(c.Sourcerulesloaded);

    tsourceruleorder order;
    order.rlenscode = QStringLiteral("L1");
    order.llenscode = QStringLiteral("L1");
    order.rsph = QStringLiteral("+2.00");
    order.rcyl = QStringLiteral("-1.00");
    order.lsph = QStringLiteral("-3.25");
    order.considerexclusions = [](const QString &exclusions) { return exclusions.size() % 2 == 1; };
    const QStringList rows = *c.Sourceruleslist;
    for (const QString &row : rows.mid(0, 20)) {
        const QString code = row.section(QLatin1Char(','), 0, 0);
        for (const int dia : {0, 65, 99, 120}) {
            QString rxfin;
            const QString supplier = c.getsupplierfromsourcerules(code, dia, dia / 10, rxfin, dia > 70,
                                                                  dia == 65, QString(), order, dia % 2);
            bool found = supplier.isEmpty();
            for (const QString &r : rows)
                found = found || r.split(QLatin1Char(',')).contains(supplier) ||
                        r.split(QLatin1Char(';')).contains(supplier);
            check(found);
        }
        c.getsourcefromrules(code);
        QString exclusions;
        c.supplierbyaccount(code, code, exclusions);
    }
    return 0;
}

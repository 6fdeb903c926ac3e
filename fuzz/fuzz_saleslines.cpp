// Feeds bytes (8-bit text) to the sales lines: each line "code|description|jobs|nett" is added as a
// commodity class is (an empty code is never added). Every code added is found again under its own
// record, the walk meets each record once and reads it, the jobs add up, and a cleared code is
// neither found nor walked.

#include "fuzzcheck.h"

#include "foundation/ui/dialogs.h"
#include "labdata/catalogue/cataloguecodec.h"
#include "labdata/catalogue/sales.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace
{

// Warnings (a record not found) would wait for a user: answer them at once.
class quietprovider : public dialogprovider
{
public:
    int execute(tdialogrequest &) override { return 1; }
    int showblocked(QWidget *, QDialog *) override { return 1; }
};

int walk(tsalelistobj &s)
{
    int seen = 0;
    QString code, descrip;
    tsalesobj *line = nullptr;
    for (bool on = s.gotofirst(); on && seen <= s.count(); on = s.gotonext()) {
        check(s.readcurrent(code, descrip, line) && line != nullptr);
        check(line->acode.compare(code, Qt::CaseInsensitive) == 0);
        ++seen;
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static quietprovider provider;
    setdialogprovider(&provider);
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));

    tsalelistobj s;
    QStringList codes;
    long long jobs = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList f = cataloguecodec::splitline(line, QLatin1Char('|'));
        const QString code = cataloguecodec::field(f, 0);
        if (code.isEmpty())
            continue;
        const int n = cataloguecodec::field(f, 2).toInt() % 1000;
        s.update(code, cataloguecodec::field(f, 1), 0, n, 0, 0, 0, cataloguecodec::field(f, 3).toDouble(), 0);
        codes << code;
        jobs += n;
    }
    long long total = 0;
    for (const tsalesobj &x : s.sales)
        total += x.ajobs;
    check(total == jobs);
    for (const QString &code : codes) {
        const int at = s.findit(code);
        check(at >= 0 && at < s.count());
        check(s.sales[size_t(at)].acode.compare(code, Qt::CaseInsensitive) == 0);
    }
    check(walk(s) == s.count());
    if (!codes.isEmpty()) {
        s.clear(codes.first());
        check(s.findit(codes.first()) < 0);
        check(walk(s) == s.count() - 1);
    }
    return 0;
}

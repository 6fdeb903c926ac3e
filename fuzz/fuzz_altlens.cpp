// Feeds bytes to the alternative lens choice as "Altlenslookup.txt". The order asks for the lens and
// treatments the file's first line names (right eye) and its second (left eye); the choice then steps
// through every alternative. Each step ends, and each eye's lens is the one asked for or the lens of
// one of its alternatives; a lens the product data do not know is never chosen.

#include "fuzzcheck.h"

#include "labdata/catalogue/zyaltlens.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{

QString folder()
{
    static const QString name = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/fuzz_altlens_%1/").arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    return name;
}

// Product data in which a lens is known unless its code starts with "X"; its digits decide whether
// it takes a tint or UV.
class engine : public taltlensengine
{
public:
    taltlenseye eyes[2];
    taltlenseye &eye(bool right) override { return eyes[right ? 0 : 1]; }
    QString notwantedcode() const override { return QStringLiteral("None"); }
    QString getmess(const QString &text) const override { return text; }
    bool readlensdata(const QString &code, lens_detaildefn &item) override
    {
        if (code.startsWith(QLatin1Char('X')))
            return false;
        item.incode = code;
        item.indescrip = QStringLiteral("Lens ") + code;
        item.intint = code.contains(QLatin1Char('0')) ? QStringLiteral("0") : QStringLiteral("1");
        item.inuv = code.contains(QLatin1Char('9')) ? QStringLiteral("0") : QStringLiteral("1");
        return true;
    }
    bool readtreatdata(const QString &code, treatdetaildefn &item) override
    {
        item = treatdetaildefn();
        if (nullcode(code) || code.startsWith(QLatin1Char('X')))
            return false;
        item.incode = code;
        return true;
    }
};

void ask(taltlenseye &eye, const QString &line)
{
    const QStringList parts = line.section(QLatin1Char('='), 0, 0).split(QLatin1Char('+'));
    eye.lenscode = parts.value(0);
    eye.coatcode = parts.value(1);
    eye.tintcode = parts.value(2);
    eye.uvcode = parts.value(3);
}

bool allowed(const QString &lens, const QString &asked, const QStringList &alternatives)
{
    if (lens == asked)
        return true;
    for (const QString &alternative : alternatives) {
        if (alternative.section(QLatin1Char('+'), 0, 0) == lens)
            return !lens.startsWith(QLatin1Char('X'));
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(folder() + QStringLiteral("Altlenslookup.txt"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    engine qvl;
    tzyAltlensobj choice(&qvl, folder());
    choice.loadalternatives(folder());
    ask(qvl.eyes[0], choice.altlist.value(0));
    ask(qvl.eyes[1], choice.altlist.value(1));
    const QString rasked = qvl.eyes[0].lenscode;
    const QString lasked = qvl.eyes[1].lenscode;
    choice.loadrequestedlens();

    // Every step moves at least one eye on, so the list lengths bound the steps.
    const qsizetype bound = choice.rAltItems.size() + choice.lAltItems.size() + 2;
    qsizetype steps = 0;
    do {
        choice.selectnext();
        check(allowed(qvl.eyes[0].lenscode, rasked, choice.rAltItems));
        check(allowed(qvl.eyes[1].lenscode, lasked, choice.lAltItems));
        const int next = choice.nextchoice();
        check(next == -1 || (next >= 1 && next < qMax(choice.rAltItems.size(), choice.lAltItems.size())));
        check(++steps <= bound);
    } while (choice.rchanged || choice.lchanged);
    choice.clear();
    return 0;
}

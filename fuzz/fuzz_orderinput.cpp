// Feeds bytes to the order input record's text readers: the lines of the input become the freeform
// answers, the semi-finished blank lines, the kitting items, the order type and an axis. Routes are
// always one of three letters, corridors are the freeform answer less at most one leading letter, and
// gathering errors yields no more lines than there are screen areas.

#include "fuzzcheck.h"

#include "orderengine/order/inputdefn.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace
{

bool isroute(QChar c)
{
    return c == QLatin1Char('F') || c == QLatin1Char('S') || c == QLatin1Char('B');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList parts = text.split(QLatin1Char('\n'));
    while (parts.size() < 5)
        parts.append(QString());

    tInputdefn inp;
    inp.freeformanswerstr = parts.at(0);
    inp.Kitting = parts.at(2);
    inp.ordertypecode = parts.at(3);
    inp.raxis = parts.at(4);
    inp.laxis = parts.at(4);
    inp.rlenscode = parts.at(2).left(4);
    inp.finright = size % 2 == 1;

    const QString rcorr = inp.findfreeform(QStringLiteral("Corridor"), 0);
    const QString lcorr = inp.findfreeform(QStringLiteral("Corridor"), 1);
    inp.extractcorridordata();
    check(inp.rcorridor == rcorr || inp.rcorridor == rcorr.mid(1));
    check(inp.lcorridor == lcorr || inp.lcorridor == lcorr.mid(1));

    QChar r;
    QChar l;
    inp.DetermineRoute(r, l, parts.at(1), false);
    check(isroute(r) && isroute(l));
    check(!inp.finright || r == QLatin1Char('F'));
    inp.DetermineRoute(r, l, parts.at(1), true);
    check(isroute(r) && isroute(l));

    inp.SetAxisint();
    (void)inp.Boxhtsupplied();
    check(!inp.Glazedorder() || inp.RxOrder());
    check(!inp.OrderhasFrame() || inp.Glazedorder());

    QString s = parts.at(4);
    tInputdefn::checkcomma(s);
    check(s.size() == parts.at(4).size() && s.count(QLatin1Char(',')) <= parts.at(4).count(QLatin1Char(',')));

    inp.Frameerrlab = parts.at(0);
    inp.Smallheightlab = parts.at(1);
    inp.Traceerrlab = parts.at(2);
    QStringList errors;
    int code = 0;
    inp.extracterrors(errors, size % 3 == 0, code);
    check(errors.size() <= 3 && (errors.isEmpty() == (code == 0)));
    return 0;
}

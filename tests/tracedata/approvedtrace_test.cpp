// A trace the user approved passes the check with suspect radii or suspect Z data, and with nothing
// else: a wrong number of points, two formats of one eye or corrupt data fail it all the same.

#include "tracedata/omafile.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

namespace
{

// One eye's records: TRCFMT (or ZFMT) and its values ten to a line, a smooth oval around base.
QStringList eye(const char *format, const char *label, QChar side, int n, int base)
{
    QStringList lines{QStringLiteral("%1=1;%2;E;%3;F").arg(QLatin1String(format)).arg(n).arg(side)};
    QStringList values;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / n;
        values << QString::number(base + int(std::nearbyint(base / 6.0 * std::cos(2 * t))));
        if (values.size() == 10 || i == n - 1) {
            lines << QLatin1String(label) + QLatin1Char('=') + values.join(QLatin1Char(';'));
            values.clear();
        }
    }
    return lines;
}

QStringList radii(QChar side, int n = 400)
{
    return eye("TRCFMT", "R", side, n, 2300);
}

QStringList zdata(QChar side)
{
    return eye("ZFMT", "Z", side, 400, 120);
}

QStringList withspike(QStringList records, int line, const QString &values)
{
    records[line] = values;
    return records;
}

} // namespace

TEST(ApprovedTrace, OnlySuspectRadiiAndZDataAreForgiven)
{
    const QChar r = QLatin1Char('R');
    const QChar l = QLatin1Char('L');
    QStringList shortleft = radii(l);
    shortleft.removeLast();
    const QStringList spikedright =
        withspike(radii(r), 5, QStringLiteral("R=2300;2300;2300;2300;2300;4900;2300;2300;2300;2300"));
    const QStringList steppedz =
        withspike(zdata(r), 5, QStringLiteral("Z=120;120;120;120;120;300;120;120;120;120"));
    struct approvalcase {
        const char *name;
        QStringList records;
        bool passeswhenapproved;
    };
    const approvalcase cases[] = {
        {"suspect radii", spikedright + radii(l), true},
        {"suspect Z data", radii(r) + radii(l) + steppedz + zdata(l), true},
        {"a point short", radii(r) + shortleft, false},
        {"one eye twice", radii(r) + radii(r) + radii(l), false},
        {"corrupt data", radii(r) + radii(l) + QStringList{QStringLiteral("MESG=a") + QChar(0)}, false},
        {"a point short beside suspect Z", radii(r) + shortleft + steppedz + zdata(l), false},
    };
    for (const approvalcase &c : cases) {
        SCOPED_TRACE(c.name);
        tomafileobj oma;
        oma.omalist = c.records;
        QString message;
        EXPECT_FALSE(oma.goodtrace(true, message)) << "every case fails before it is approved";
        EXPECT_FALSE(message.isEmpty());
        oma.SetApproved(QStringLiteral("anna"));
        EXPECT_EQ(oma.goodtrace(true, message), c.passeswhenapproved) << message.toStdString();
    }
}

// Feeds bytes to the job data list reader as lines. Whatever it reads, writing the order and reading
// it back must settle within a few rounds, and a written list never carries a line with an empty
// value (wholesale lines aside) or a value of one NUL.

#include "fuzzcheck.h"

#include "orderengine/engine/qvldatadefn.h"
#include "platform/clock.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

tQVLDatadefn &engine()
{
    static const QTemporaryDir dir;
    static tQVLDatadefn e(dir.path());
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static platform::FakeClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 11, 12)));
    platform::ClockOverride guard(clock);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList input = text.split(QLatin1Char('\n'));

    tQVLDatadefn &e = engine();
    e.QVLLoglist.clear();
    // Each round may settle a derived field (a frame name from the library description, a default
    // height, a resampled shape); after a few rounds the list no longer changes.
    e.readjobdatalist(input);
    QStringList previous;
    QStringList third;
    for (int round = 0; round < 4; ++round) {
        previous = third;
        third.clear();
        e.makejobdatalist(third, true, 0);
        e.readjobdatalist(third);
    }
    check(previous == third);
    for (const QString &line : third) {
        const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
        check(line.startsWith(QLatin1Char('W')) || !value.isEmpty());
        check(value != QString(QChar(0)));
    }

    e.readbasicjobdatalist(input, (size & 1) != 0);
    return 0;
}

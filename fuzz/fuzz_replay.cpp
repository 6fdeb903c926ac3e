// Feeds a session log to the replay: every line through the decoder of log lines, then the whole log
// replayed as a port by a session that runs the handshake on it.

#include "fuzzcheck.h"

#include "platform/clock.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcaobj.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{

QString scratchname()
{
    static const QString name = QDir::tempPath() + QStringLiteral("/fuzz_replay_%1.log").arg(::getpid());
    return name;
}

platform::FakeClock &fuzzclock()
{
    static platform::FakeClock clock;
    return clock;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &line : bytes.split('\n')) {
        QChar letter;
        const QByteArray decoded = decodelogline(vcabytestotext(line), &letter);
        // Only data lines give their text; any other line gives a lone GS at most.
        if (letter != QLatin1Char('D') && letter != QLatin1Char('I'))
            check(decoded.isEmpty() || decoded == QByteArray(1, vcags));
        // A decoded line is never longer than the line.
        check(decoded.size() <= line.size());
    }

    {
        QFile file(scratchname());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    tvcaobj session(&fuzzclock());
    check(session.setsimulationmode(scratchname()));
    session.SetNidek((size & 1) != 0 && (size & 2) != 0);
    for (int poll = 0; poll < 4 * int(size) + 8 && !session.simulf->atEnd(); ++poll) {
        session.process();
        session.tracefound = false;
        session.loggingtext.clear();
    }
    return 0;
}

/*
 * Splits received bytes by one forward scan: first over whatever precedes an FS, then on to the GS
 * that closes it. The scan works on a position and leaves the buffer untouched; the second
 * function runs it from 0 and then removes the bytes it passed. What is passed over is counted in
 * the result for the caller to log.
 */
#include "tracerlink/vcamessages.h"

#include "tracerlink/vcaframing.h"

#include <algorithm>

vcainputcut cutvcaunit(const QByteArray &buffer, qsizetype &from, qsizetype maxmessage)
{
    vcainputcut cut;
    const qsizetype n = buffer.size();
    qsizetype i = std::max<qsizetype>(from, 0);
    while (i < n && buffer.at(i) != vcafs) {
        const char c = buffer.at(i);
        if (c == vcanak && i == n - 1) {
            cut.what = vcainputcut::kind::nak;
            cut.unit = QByteArray(1, vcanak);
            from = n;
            return cut;
        }
        if (c != vcaack && c != vcanak) {
            ++cut.noise;
        }
        ++i;
    }
    if (i == n) {
        from = n;
        return cut;
    }

    qsizetype start = i;
    // For FS a FS b GS the unit is FS b GS, truncated is 1 and from ends just past the GS.
    for (qsizetype j = start + 1; j < n; ++j) {
        const char c = buffer.at(j);
        if (c == vcafs) {
            // A new message began before this one ended.
            ++cut.truncated;
            start = j;
        } else if (c == vcags) {
            cut.what = vcainputcut::kind::message;
            cut.unit = buffer.mid(start, j - start + 1);
            from = j + 1;
            return cut;
        }
    }
    if (vcainputfull(n - start, maxmessage)) {
        cut.overlong = n - start;
        from = n;
    } else {
        from = start;
    }
    return cut;
}

vcainputcut takevcaunit(QByteArray &buffer, qsizetype maxmessage)
{
    qsizetype from = 0;
    vcainputcut cut = cutvcaunit(buffer, from, maxmessage);
    if (from >= buffer.size()) {
        buffer.clear();
    } else if (from > 0) {
        buffer.remove(0, from);
    }
    return cut;
}

#include "tracerlink/vcamessages.h"

#include "tracerlink/vcaframing.h"

vcainputcut takevcaunit(QByteArray &buffer, qsizetype maxmessage)
{
    vcainputcut cut;
    const qsizetype n = buffer.size();
    qsizetype i = 0;
    while (i < n && buffer.at(i) != vcafs) {
        const char c = buffer.at(i);
        if (c == vcanak && i == n - 1) {
            cut.what = vcainputcut::kind::nak;
            cut.unit = QByteArray(1, vcanak);
            buffer.clear();
            return cut;
        }
        if (c != vcaack && c != vcanak) {
            ++cut.noise;
        }
        ++i;
    }
    if (i == n) {
        buffer.clear();
        return cut;
    }

    qsizetype start = i;
    for (qsizetype j = start + 1; j < n; ++j) {
        const char c = buffer.at(j);
        if (c == vcafs) {
            // A new message began before this one ended.
            ++cut.truncated;
            start = j;
        } else if (c == vcags) {
            cut.what = vcainputcut::kind::message;
            cut.unit = buffer.mid(start, j - start + 1);
            buffer.remove(0, j + 1);
            return cut;
        }
    }
    if (n - start > maxmessage) {
        cut.overlong = n - start;
        buffer.clear();
    } else if (start > 0) {
        buffer.remove(0, start);
    }
    return cut;
}

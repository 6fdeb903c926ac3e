/*
 * Converts between bytes and characters with one table and a few range checks. Bytes 0x80 to 0x9F
 * go through the table and the rest equal their character's code, so decoding cannot fail.
 * Encoding searches the same table backwards and may find nothing, which toAnsi() turns into '?'
 * and isAnsiRepresentable() into false.
 */
#include "platform/codepage.h"

#include <array>

namespace platform
{

namespace
{

// Characters of the bytes 0x80..0x9F. The undefined bytes map to the control character of the
// same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar fromAnsiChar(char byte)
{
    // Where char is signed, byte 0x80 is -128 and would miss the range test without this cast.
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 0x80 && b < 0xA0) {
        return QChar(kHigh[b - 0x80]);
    }
    return QChar(static_cast<char16_t>(b));
}

QString fromAnsi(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (const char c : bytes) {
        *dst++ = fromAnsiChar(c);
    }
    return out;
}

int toAnsiChar(QChar ch)
{
    const char16_t u = ch.unicode();
    // Characters 0x80 to 0x9F are left to the table, which holds only five of them: U+0081 gives
    // 0x81, but U+0080 gives -1. U+20AC, at index 0, gives 0x80.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        return u;
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == u) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

QByteArray toAnsi(const QString &text, bool *ok)
{
    QByteArray out;
    out.reserve(text.size());
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const int b = toAnsiChar(ch);
        if (b >= 0) {
            out.append(static_cast<char>(b));
            continue;
        }
        all = false;
        out.append('?');
        // A character outside the basic plane is one '?', not two.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
    }
    if (ok) {
        *ok = all;
    }
    return out;
}

bool isAnsiRepresentable(const QString &text)
{
    for (const QChar ch : text) {
        if (toAnsiChar(ch) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace platform

/*
 * Both overloads feed their input through crcstep one byte at a time, starting from 0, so empty
 * input gives 0. The lookup table is built at compile time.
 */
#include "tracerlink/crccalc.h"

#include <array>

namespace
{

constexpr std::array<quint16, 256> makecrctable()
{
    std::array<quint16, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned crc = n << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000U) != 0 ? (crc << 1) ^ 0x1021U : crc << 1;
        }
        // Shifts push bits past the low 16, so the mask drops them: n = 1 ends as 0x11021 and is
        // stored as 0x1021.
        table[n] = static_cast<quint16>(crc & 0xFFFFU);
    }
    return table;
}

constexpr std::array<quint16, 256> crctable = makecrctable();

quint16 crcstep(quint16 crc, unsigned byte)
{
    return static_cast<quint16>(crctable[((crc >> 8) ^ byte) & 0xFFU] ^ ((crc << 8) & 0xFFFFU));
}

} // namespace

quint16 calccrc(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (char c : bytes) {
        crc = crcstep(crc, static_cast<unsigned char>(c));
    }
    return crc;
}

quint16 calccrc(const QString &text)
{
    quint16 crc = 0;
    for (QChar c : text) {
        crc = crcstep(crc, c.unicode() & 0xFFU);
    }
    return crc;
}

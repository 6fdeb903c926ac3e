#pragma once
// CRC of the VCA session's CRC record.

#include <QByteArray>
#include <QString>

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final exclusive-or) of the bytes;
// "123456789" gives 12739.
quint16 calccrc(const QByteArray &bytes);
// The same over the low 8 bits of each character.
quint16 calccrc(const QString &text);

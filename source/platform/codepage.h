#pragma once
// 8-bit text in the Windows-1252 code page. Job files and most data files are bytes in this code
// page, never UTF-8.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace platform
{

// Every byte maps to one character. The five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the control characters of the same value, so a round trip keeps them.
QString fromAnsi(const QByteArray &bytes);
QChar fromAnsiChar(char byte);

// Characters without a byte in the code page become '?' and *ok is set to false (true otherwise).
QByteArray toAnsi(const QString &text, bool *ok = nullptr);

// The byte of one character, or -1 when the code page has none.
int toAnsiChar(QChar ch);

bool isAnsiRepresentable(const QString &text);

} // namespace platform

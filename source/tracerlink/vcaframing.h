#pragma once
// Byte level of the VCA session: control characters, how bytes are shown in the session log, and how a
// logged line turns back into the bytes it stands for (replay of a logged session).

#include <QByteArray>
#include <QChar>
#include <QString>

inline constexpr char vcastx = 2;
inline constexpr char vcaetx = 3;
inline constexpr char vcaack = 6;
inline constexpr char vcalf = 10;
inline constexpr char vcacr = 13;
inline constexpr char vcanak = 21;
inline constexpr char vcaesc = 27;
inline constexpr char vcafs = 28; // first byte of a message
inline constexpr char vcags = 29; // last byte of a message
inline constexpr char vcars = 30; // ends the data records; the CRC record follows

// Bytes as the session log shows them: codes below 32 as "<#n>" or by name ("<NUL>", "<stx>", "<etx>",
// "<eot>", "<enq>", "<ack>", "<lf>", "<cr>", "<nak>", "<fs>", "<gs>", "<rs>"), codes above 122 as "<n>";
// every other byte is the character of the same code.
QString showcontrolchars(const QByteArray &bytes);

// The bytes a session-log line stands for. A leading "HH:MM:SS " (and an "AM "/"PM " after it) is
// skipped; "D" and "I" lines give their text with every tag decoded; an "M" line gives one GS when it
// contains "<gs>"; any other line gives nothing. letter, when given, receives the line's source letter
// (QChar(0) for an empty line).
QByteArray decodelogline(const QString &line, QChar *letter = nullptr);

// Each character becomes one byte (characters above 255 become "?").
QByteArray vcatobytes(const QString &text);
// Each byte becomes the character of the same code.
QString vcabytestotext(const QByteArray &bytes);

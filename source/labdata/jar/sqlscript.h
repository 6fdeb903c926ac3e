#pragma once
// Splitting an SQL script into statements and writing values as MySQL string literals.

#include <QString>
#include <QStringList>
#include <QVariant>

// The statements of a script, split at ";" outside quotes ('...', "...", `...`, with backslash escapes
// and doubled quotes) and outside comments (-- and # to the line end, /* */). Comments are dropped,
// statements trimmed, empty ones left out. Executable comments ("/*!40101 SET ... */", "/*M!...*/")
// are statement text the server runs, and stay.
QStringList splitsqlstatements(const QString &script);

// A script file's text: UTF-8 when it has a UTF-8 mark or sets the connection's character set to
// UTF-8 ("SET NAMES utf8mb4", as UTF-8 exports and dump tools write), else 8-bit text.
QString decodesqlscript(const QByteArray &bytes, bool *utf8 = nullptr);

// True when the line leaves no quoted text open, read as the server reads it.
bool sqlquotesclosed(const QString &line);

// A value as a MySQL literal: NULL, bytes as a hex literal (X'80FF'), or the text between single
// quotes with NUL, line breaks, character 26, both quotes and the backslash escaped.
QString sqlliteral(const QVariant &value);
QString sqlliteraltext(const QString &text, QChar quote = QLatin1Char('\''));

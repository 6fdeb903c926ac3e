#pragma once
// Splitting an SQL script into statements and writing values as MySQL string literals.

#include <QString>
#include <QStringList>
#include <QVariant>

// The statements of a script, split at ";" outside quotes ('...', "...", `...`, with backslash escapes
// and doubled quotes) and outside comments (-- and # to the line end, /* */). Comments are dropped,
// statements trimmed, empty ones left out.
QStringList splitsqlstatements(const QString &script);

// A value as a MySQL literal: NULL, or the text between single quotes with NUL, line breaks,
// character 26, both quotes and the backslash escaped.
QString sqlliteral(const QVariant &value);
QString sqlliteraltext(const QString &text, QChar quote = QLatin1Char('\''));

#pragma once
// Small text routines: safe character access, paths, case-insensitive search and replace, "*" wildcards,
// quoting, URL and MySQL escapes, hexadecimal and 8-bit conversions, safe file names, Code 128 text and
// byte dumps. None fails on ordinary input: an index outside a text gives character 0 or an empty text.
//
// 8-bit texts here are byte for byte: byte b is the character of code b (0-255) and back.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// ---- Characters, words and paths ------------------------------------------------------------------------

// Blanks and control characters (codes 0 to 32) off both ends.
QString trimblanksandcontrols(const QString &text);
QChar strfirstchar(const QString &text);
QChar strlastchar(const QString &text);
char ansistrlastchar(const QByteArray &text);
// 1-based; character 0 outside the text.
QChar charat(const QString &text, int index);
QString firstword(const QString &text);
// The part after the last blank, ":" or ";".
QString lastword(const QString &text);
// Appends "/" when the text holds a "/" anywhere, else the delimiter; an empty text or one that already
// ends in "/" or "\" is unchanged.
QString addpathdelimiter(const QString &text, QChar delimiter = QLatin1Char('/'));
QString removepathdelimiter(const QString &text);
// The file name without folder ("/" or "\") and without its extension.
QString filenamenoext(const QString &path);

// ---- Case, comparison, search and replace ---------------------------------------------------------------

QString upperstr(const QString &text);
// jOHN smith gives John Smith.
QString capitalisewords(const QString &text);
QString upperfixedlength(const QString &text, int length, QChar fill);
// 1-based position, letter case ignored; 0 when absent.
int posignorecase(const QString &part, const QString &text);
// One text starts with the other (ASCII letter case ignored); both empty is true, one empty is false.
bool samestart(const QString &a, const QString &b);
void replacealltext(QString &text, const QString &search, const QString &replacement);
QString replaceallcopy(const QString &text, const QString &search, const QString &replacement);
// Unanchored "*" match: every non-empty part of the pattern must occur in order (see the .cpp).
bool wildcardmatchcase(const QString &text, const QString &pattern, bool casesensitive);
bool wildcardmatch(const QString &text, const QString &pattern);

// ---- Quoting --------------------------------------------------------------------------------------------

QString trimunquote(const QString &text);
QString unquote(const QString &text);
QString addquotes(const QString &text);
// O'Neill gives O''Neill.
QString sqlquotes(const QString &text);

// ---- Escapes and encodings ------------------------------------------------------------------------------

QString urlencodestr(const QString &text, bool blankasplus, bool keepreserved);
// status is 0 when the text held a line feed or a double quote and came back unchanged, else 1.
QString urldecodestatus(const QString &text, bool plus, int &status);
QString urldecodeplus(const QString &text, bool plus);
QString urldecodestr(const QString &text);
// Body of a MySQL string literal. The text is escaped exactly once; the flag is kept for callers and no
// longer changes the result (an already escaped text is never unescaped first).
QString escapesqlstr(const QString &text, bool alreadyplain = true);
QString unescapesqlstr(const QString &text);
// "1FH" gives 31; any character other than a hexadecimal digit, or more than 64 bits, gives 0.
qint64 hextoint64(const QString &text);
// Characters below 256 become one byte; any other character two bytes, high then low.
QByteArray texttoansi(const QString &text);
QString ansitotext(const QByteArray &text);
// A length byte followed by the bytes.
QString shortstringtotext(const QByteArray &text);

// ---- File names -----------------------------------------------------------------------------------------

QString makevalidfilename(const QString &text);
QString makesafename(const QString &text, bool punctuationonly);

// ---- Texts in order files -------------------------------------------------------------------------------

// Every control character (NUL, tab, CR, LF and the others below blank, DEL, the C1 codes, the
// Unicode line and paragraph separators) becomes a blank, one for one: a text put into a line-based
// file never makes, breaks or shifts a line, and a fixed-width field keeps its width.
QString blankcontrols(const QString &text);
// A fixed-width field of a Windows-1252 file: the text with its control characters blanked, as its
// bytes will be written (a character the code page lacks is one "?"), padded with blanks and cut to
// width bytes.
QString ansifixedfield(const QString &text, int width);

// ---- Barcode and dump -----------------------------------------------------------------------------------

// Text for a Code 128 barcode font, code set B; empty when a character lies outside blank to "}".
QString makecode128(const QString &text);
int lastnonnumeric(const QString &text, int start, int count);
// One line per byte: offset, value, character, value as unsigned, signed and the 16-bit word.
void dumpbytes(const QByteArray &bytes, QStringList &lines);

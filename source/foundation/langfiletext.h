#pragma once
// The bytes of a language file: how its lines are read (its encodings and its bound) and how lines are
// written back over it without losing what it held. The translators of windows (foundation/ui/langfile.h)
// and the language editor (foundation/langeditor.h) both read and write through here.

#include <QByteArray>
#include <QString>
#include <QStringList>

// No language file is larger: a larger one is not read.
constexpr qint64 maxlangfilebytes = 4 * 1024 * 1024;

// The lines of a language file's bytes. A UTF-16 byte-order mark decodes UTF-16; otherwise the bytes
// are UTF-8 (a mark or none). Bytes that are not wholly UTF-8 but hold a valid multi-byte sequence are
// UTF-8 with stray bytes: a line that is not valid UTF-8 is read as 8-bit text. Only bytes without any
// valid multi-byte sequence are an 8-bit file, and *eightbit says so.
QStringList langfilelines(const QByteArray &bytes, bool *eightbit = nullptr);

// Lines as a UTF-8 language file: each ended by CR LF, with a byte-order mark when asked.
QByteArray langfileutf8(const QStringList &lines, bool mark);

// Replaces the file with the bytes (a temporary written and renamed): a failure keeps the old file.
// Bytes larger than maxlangfilebytes are refused: such a file would never be read again.
bool writelangfilebytes(const QByteArray &bytes, const QString &filename);
// Why a language file of that many bytes is not saved.
QString langfiletoolarge(const QString &filename, qsizetype size);

// Where the old bytes of an 8-bit language file are kept once it is stored as UTF-8.
QString langfilekeptname(const QString &filename);

// A language file read whole for editing: its lines and the bytes they came from.
struct tlangfiletext {
    QStringList lines;
    QByteArray bytes;
};
// False when there is no such file (*found false) or it is larger than maxlangfilebytes or cannot be
// read (the reason in *error).
bool readlangfiletext(const QString &filename, tlangfiletext &text, QString *error = nullptr,
                      bool *found = nullptr);

// Writes edited lines over a language file whose bytes were `readbytes`, so that the windows read the
// lines back and nothing the file held is lost. A UTF-8 file stays UTF-8, with its mark or without;
// UTF-16 becomes UTF-8 with a mark. Bytes that held 8-bit text are kept as "<file>.8bit" first, as the
// windows' reader keeps them; where that place holds other bytes, or the text would grow past
// maxlangfilebytes as UTF-8, the file is written as 8-bit text again, and when its lines cannot be
// that either nothing is written. Nothing larger than maxlangfilebytes is written. False (the reason in *error)
// when nothing was written; *written (when given) gets the bytes written.
bool savelangfiletext(const QStringList &lines, const QString &filename, const QByteArray &readbytes,
                      QString *error = nullptr, QByteArray *written = nullptr);

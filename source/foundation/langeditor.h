#pragma once
// The language editor's work without its window: the records of a language file as rows, edits
// that carry a changed text to every record showing the same text, deletion, and machine
// translation of single texts and of whole files through a public translation web service whose
// address is configuration. A file is read and written as the windows' translators read it
// (foundation/langfiletext.h): its encodings, its bound, its old 8-bit bytes kept. Every change is
// saved to the file at once.

#include <QString>
#include <QStringList>

#include <functional>

// Characters 33 to 126 other than letters (digits included) become blanks; the ends are trimmed.
QString removepunctuation(const QString &text);
// "memo", "listbox", "listview" and "text" hold lines joined with '|'.
bool ismultilinetype(const QString &type);

// The translation service, e.g. "https://translate.example"; empty: nothing is translated.
void settranslationsite(const QString &site);
QString translationsite();
// The text translated, or unchanged (reason in *error) when the service failed or answered
// something else. Certificate checks stay on.
QString machinetranslate(const QString &sourcecode, const QString &targetcode, const QString &text,
                         QString *error = nullptr);

struct tlangrow {
    QString type;
    QString name;
    QString value;
    int index = -1; // the line in the file
};

class tlangeditor
{
public:
    QString langfile;
    QStringList lines;
    // Why the file was not read, or the last change not saved; empty when it was.
    QString error;

    // False when the file is not there (the first save makes it), or is larger than any language file
    // or cannot be read (error says so): no lines, and nothing is saved over it.
    bool load(const QString &file);
    bool save();
    // Records (lines whose name holds '_'); with a filter only those whose type, name or value
    // contain it (case ignored).
    QList<tlangrow> rows(const QString &filter = QString()) const;
    // The first row whose type, or name and value, contains the control's name or text (every
    // character but ASCII letters and digits read as '_'); -1 when none or both are empty.
    static int findrow(const QList<tlangrow> &rows, const QString &controlname, const QString &controltext);

    // The row's line gets the new value; every row whose stripped value equals origcontent gets
    // origcontent replaced by the new value (case ignored). Saved. False, with nothing changed, when
    // the row's line no longer holds the row as it was listed.
    bool update(const tlangrow &row, const QString &newvalue, const QString &origcontent);
    // The row's line removed and the file saved.
    bool remove(const tlangrow &row);

    // Translates every row: multi-line rows one by one, the others ten stripped texts to a request.
    // progress (when given) gets the rows done. The translations are written at the end, each only
    // where its line still holds the record as it was when the run began; *skipped (when given) gets
    // the rows left out because their line changed meanwhile. Saved at the end; nothing is written
    // when another file was opened during the run.
    using ttranslator = std::function<QString(const QString &text)>;
    bool bulktranslate(const ttranslator &translate, const std::function<void(int done)> &progress = {},
                       int *skipped = nullptr);

private:
    // Writes the row's line with the value when the line at the row's index still holds the row as it
    // was listed (type, name and value); false, and nothing written, otherwise.
    bool setline(const tlangrow &row, const QString &value);
    // The file's bytes as last read or written; readable is false when it was not read.
    QByteArray m_bytes;
    bool m_readable = false;
};

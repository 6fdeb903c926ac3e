/*
 * Edits a language file held in memory as lines of the form "type_name=value", and translates its
 * values through a web service. load fills the lines and keeps the file's bytes, rows parses the
 * lines into rows that remember their line index, and setline writes a value back through that
 * index. update, remove and bulktranslate change the lines and end in save, which refuses a file
 * that exists but could not be read. The service's address is one value shared by the whole
 * program, and machinetranslate needs it set first.
 */
#include "foundation/langeditor.h"

#include "foundation/langfiletext.h"
#include "foundation/qvlpost.h"
#include "foundation/stringlists.h"

#include <QUrl>

#include <utility>

namespace
{

QString &site()
{
    static QString s;
    return s;
}

// Markers that keep line breaks through the translation.
const QString linemarker = QStringLiteral("/r/n");

// Breaks a translated reply into its texts. The spaced and upper-case forms of the markers count
// too, since a translation may alter them. "a/r/nb" becomes "a", "" and "b", and the loop drops
// the middle one; an empty text between two whole pairs is kept, so positions still match what was
// sent.
QStringList splitmarked(QString reply)
{
    for (const char *marker : {" / r", " / n", "/r", "/n"})
        reply.replace(QLatin1String(marker), QStringLiteral("\n"), Qt::CaseInsensitive);
    QStringList parts = reply.split(QLatin1Char('\n'));
    QStringList result;
    // "/r/n" gives two breaks: the empty text between them belongs to the pair.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        result << parts.at(i).trimmed();
        if (i + 1 < parts.size() && parts.at(i + 1).trimmed().isEmpty())
            ++i;
    }
    return result;
}

QString searchtext(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            c = QLatin1Char('_');
    }
    return out;
}

} // namespace

// Digits are blanked as well as punctuation, while letters outside ASCII stay. "&Open 2..." gives
// "Open".
QString removepunctuation(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 33 && u <= 126 && !((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            c = QLatin1Char(' ');
    }
    return out.trimmed();
}

// Rows of these types hold several texts separated by "|", which bulktranslate sends as one
// request for each row.
bool ismultilinetype(const QString &type)
{
    for (const char *t : {"memo", "listbox", "listview", "text"}) {
        if (type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void settranslationsite(const QString &s)
{
    site() = s.trimmed();
    // machinetranslate appends a path that begins with "/", so none may be left at the end here.
    while (site().endsWith(QLatin1Char('/')))
        site().chop(1);
}

QString translationsite()
{
    return site();
}

// Returns the text unchanged on every failure. error is set only when no service is configured or
// the request fails; a reply of another shape leaves it as it was.
QString machinetranslate(const QString &sourcecode, const QString &targetcode, const QString &text,
                         QString *error)
{
    if (site().isEmpty()) {
        if (error)
            *error = QStringLiteral("No translation service is configured.");
        return text;
    }
    // Without the encoding, an "&" in the text would end the q parameter early; "A&B" is sent as
    // "A%26B".
    auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    const QString address = site() + QStringLiteral("/translate_a/single?client=gtx&sl=") +
                            encoded(sourcecode) + QStringLiteral("&tl=") + encoded(targetcode) +
                            QStringLiteral("&dt=t&q=") + encoded(text);
    TQVLPost client;
    if (!client.OpenURL(address)) {
        if (error)
            *error = client.ResponseText.isEmpty() ? client.ReportError() : client.ResponseText;
        return text;
    }
    const QString reply = client.ReplyStr;
    if (!reply.startsWith(QLatin1String("[[[\"")))
        return text;
    // The translation starts after the four characters [[[" and runs to the next quote: in
    // [[["Hallo","Hello" that quote is at 9, which gives the five characters of Hallo.
    const qsizetype end = reply.indexOf(QLatin1Char('"'), 4);
    return end < 0 ? text : reply.mid(4, end - 4);
}

bool tlangeditor::load(const QString &file)
{
    langfile = file;
    lines.clear();
    error.clear();
    tlangfiletext text;
    bool found = false;
    const bool read = readlangfiletext(file, text, &error, &found);
    // A file not there yet is made by the first save.
    m_readable = read || !found;
    m_bytes = text.bytes;
    lines = text.lines;
    // Only empty lines at the end go; those in between stay, since rows are addressed by line
    // index.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return read;
}

bool tlangeditor::save()
{
    // A file that was not read would lose every record it holds.
    if (!m_readable) {
        // The reason left by load is more exact, so it is kept when there is one.
        if (error.isEmpty())
            error = QStringLiteral("Language file %1 was not read: not saved").arg(langfile);
        return false;
    }
    error.clear();
    QByteArray written;
    if (!savelangfiletext(lines, langfile, m_bytes, &error, &written))
        return false;
    // Set only after a successful save, so a failed one leaves the earlier bytes for the next
    // attempt.
    m_bytes = written;
    return true;
}

QList<tlangrow> tlangeditor::rows(const QString &filter) const
{
    const QString wanted = filter.trimmed();
    QList<tlangrow> result;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // The first "=" ends the name and the first "_" before it ends the type:
        // "label_Open_file=a=b" gives "label", "Open_file" and "a=b". Lines with no "_" in that
        // part are not rows.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString namepart = eq < 0 ? line : line.left(eq);
        const qsizetype us = namepart.indexOf(QLatin1Char('_'));
        if (us < 0)
            continue;
        tlangrow row{namepart.left(us), namepart.mid(us + 1), eq < 0 ? QString() : line.mid(eq + 1), i};
        if (!wanted.isEmpty() && !row.type.contains(wanted, Qt::CaseInsensitive) &&
            !row.name.contains(wanted, Qt::CaseInsensitive) &&
            !row.value.contains(wanted, Qt::CaseInsensitive))
            continue;
        result << row;
    }
    return result;
}

// Returns a position in the rows given, not a line index, or -1. The first row that matches either
// search wins, so an earlier match on the text comes before a later one on the name.
int tlangeditor::findrow(const QList<tlangrow> &rows, const QString &controlname, const QString &controltext)
{
    const QString name = searchtext(controlname);
    const QString text = searchtext(controltext);
    for (int i = 0; i < rows.size(); ++i) {
        const QString namevalue = rows.at(i).name + QLatin1Char('=') + rows.at(i).value;
        for (const QString &search : {name, text}) {
            if (!search.isEmpty() && (rows.at(i).type.contains(search, Qt::CaseInsensitive) ||
                                      namevalue.contains(search, Qt::CaseInsensitive)))
                return i;
        }
    }
    return -1;
}

bool tlangeditor::setline(const tlangrow &row, const QString &value)
{
    if (row.index < 0 || row.index >= lines.size())
        return false;
    // A row is kept by its line's index: a line removed, changed or read from another file since the
    // row was listed is not the row any more.
    const QString name = row.type + QLatin1Char('_') + row.name;
    const QString &line = lines.at(row.index);
    // A line without "=" is listed with an empty value, so "label_a" also counts as unchanged and
    // becomes "label_a=value".
    if (line != name + QLatin1Char('=') + row.value && !(row.value.isEmpty() && line == name))
        return false;
    lines[row.index] = name + QLatin1Char('=') + value;
    return true;
}

bool tlangeditor::update(const tlangrow &row, const QString &newvalue, const QString &origcontent)
{
    if (!setline(row, newvalue)) {
        error = QStringLiteral("Record %1_%2 changed in language file %3: not updated")
                    .arg(row.type, row.name, langfile);
        return false;
    }
    if (!origcontent.isEmpty()) {
        // origcontent has to be in the form removepunctuation gives. With "Open" and the new value
        // "Start", another row holding "&Open..." becomes "&Start...". rows() returns copies, so
        // changing the lines inside the loop is harmless to it.
        for (const tlangrow &other : rows()) {
            if (other.index == row.index || removepunctuation(other.value) != origcontent)
                continue;
            QString value = other.value;
            value.replace(origcontent, newvalue, Qt::CaseInsensitive);
            setline(other, value);
        }
    }
    return save();
}

bool tlangeditor::remove(const tlangrow &row)
{
    if (row.index < 0 || row.index >= lines.size())
        return false;
    // Every later line moves up by one, so rows listed before this call must be listed again.
    lines.removeAt(row.index);
    return save();
}

bool tlangeditor::bulktranslate(const ttranslator &translate, const std::function<void(int done)> &progress,
                                int *skipped)
{
    if (skipped)
        *skipped = 0;
    // Remembered because progress runs the caller's code, which may load another file into this
    // editor.
    const QString file = langfile;
    const QList<tlangrow> all = rows();
    // Nothing is written while the translations come in: the progress may let the file change.
    QList<std::pair<tlangrow, QString>> results;
    int done = 0;
    QList<tlangrow> single;
    for (const tlangrow &row : all) {
        if (!ismultilinetype(row.type)) {
            single << row;
            continue;
        }
        const QStringList parts = row.value.split(QLatin1Char('|'));
        const QStringList translated = splitmarked(translate(parts.join(linemarker)));
        // A reply with another number of parts cannot be matched to the row's texts, so the row
        // keeps its value. It is not counted in skipped.
        if (translated.size() == parts.size())
            results.append({row, translated.join(QLatin1Char('|'))});
        if (progress)
            progress(++done);
    }
    QStringList stripped;
    for (const tlangrow &row : single)
        stripped << removepunctuation(row.value);
    QStringList translations;
    // Single-line values go ten to a request: 23 of them make batches of 10, 10 and 3.
    for (qsizetype start = 0; start < stripped.size(); start += 10) {
        const QStringList batch = stripped.mid(start, 10);
        const QStringList reply = splitmarked(translate(batch.join(linemarker)));
        for (qsizetype i = 0; i < batch.size(); ++i)
            translations << reply.value(i);
        done += static_cast<int>(batch.size());
        if (progress)
            progress(done);
    }
    for (qsizetype i = 0; i < single.size(); ++i) {
        const QString &t = translations.value(i);
        // A translator that returns its input, as machinetranslate does on failure, ends here and
        // the row stays as it is.
        if (t.isEmpty() || t.compare(stripped.at(i), Qt::CaseInsensitive) == 0 || stripped.at(i).isEmpty())
            continue;
        QString value = single.at(i).value;
        // Only the stripped text is replaced, so the marks around it survive: "&Open..." keeps its
        // "&" and dots.
        value.replace(stripped.at(i), t, Qt::CaseInsensitive);
        results.append({single.at(i), value});
    }
    if (langfile != file) {
        error = QStringLiteral("Language file %1 was opened during the translation of %2: nothing translated")
                    .arg(langfile, file);
        return false;
    }
    int left = 0;
    for (const auto &[row, value] : results) {
        // setline refuses a row whose line has changed since it was listed. Such rows are counted,
        // and the others are still saved.
        if (!setline(row, value))
            ++left;
    }
    if (skipped)
        *skipped = left;
    return save();
}

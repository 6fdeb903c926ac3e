/*
 * Gives list views (QTreeWidget) and a few other widgets the shared behaviour the windows rely on:
 * sorting, column widths, export, chart data, cursor, folder choice and window capture. Sorting
 * takes the top-level rows out, guesses from sample cells whether the column holds dates, numbers
 * or text, orders the rows with a stable merge sort and puts them back. Column widths are either
 * set once by autosizecolumns or looked after by an object that keepcolumnswhole attaches to the
 * view. The folder functions share one replaceable picker, and the other functions keep no state
 * between calls.
 */
#include "foundation/ui/listviews.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

// Rows on each side of the selected row that autosizecolumns measures.
constexpr int autosizewindow = 30;
// Rows that the type detection of sortlistview looks at (below this index).
constexpr int detectionlimit = 100;
// Upper limit in pixels of the space added beside a text, so that large fonts do not spread the
// columns.
constexpr int maximumpad = 20;

// Reduces a comparison of any magnitude to -1, 0 or 1, so that negating it for a descending order
// is harmless.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The key's column and whether the order is descending.
struct tsortkey {
    int column = 0;
    bool descending = false;
};

// A sort key is the column number plus one, with the sortdescending bit added for a descending
// order: 3 means column 2 ascending. Key 0 gives column -1, which hascell rejects.
tsortkey splitkey(int sortkey)
{
    tsortkey key;
    key.descending = (sortkey & sortdescending) != 0;
    key.column = (sortkey & ~sortdescending) - 1;
    return key;
}

// False for a sub-item the row does not have.
bool hascell(const QTreeWidgetItem *item, int column)
{
    // Column 0 counts as present even in a row that has no texts yet; its text is then empty.
    return item && column >= 0 && (column == 0 || column < item->columnCount());
}

// A missing row or cell reads as empty text, so callers cannot tell it from a cell that is really
// empty.
QString celltext(const QTreeWidgetItem *item, int column)
{
    return hascell(item, column) ? item->text(column) : QString();
}

// A stable merge sort that stays within bounds whatever the comparison returns (the comparisons
// here are not always consistent: a missing cell is "less" from either side).
template <typename Compare> void mergesort(QList<QTreeWidgetItem *> &items, Compare compare)
{
    const qsizetype n = items.size();
    QList<QTreeWidgetItem *> buffer(n);
    // Sorted runs double in length with each pass. Five rows are merged as 1+1, 1+1 and 1, then as
    // 2+2 and 1, then as 4+1.
    for (qsizetype width = 1; width < n; width *= 2) {
        for (qsizetype lo = 0; lo < n; lo += 2 * width) {
            // Both ends are cut at n, so a last run without a partner gives an empty right half
            // and is simply copied.
            const qsizetype mid = std::min(lo + width, n);
            const qsizetype hi = std::min(lo + 2 * width, n);
            qsizetype i = lo;
            qsizetype j = mid;
            qsizetype k = lo;
            // The right-hand row goes first only when it is strictly less; on a tie the left one
            // is taken, which keeps equal rows in their earlier order.
            while (i < mid && j < hi)
                buffer[k++] = compare(items[j], items[i]) < 0 ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        // After each pass items holds the merged rows and buffer the old ones, which the next pass
        // overwrites.
        items.swap(buffer);
    }
}

// Reads a number of up to maxdigits digits at pos; digits gets how many were read.
std::optional<int> scannumber(const QString &text, qsizetype &pos, int maxdigits, int &digits)
{
    int value = 0;
    digits = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give nonsense;
    // the test below 128 keeps to 0 to 9.
    while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
        // One digit too many fails the whole number instead of ending it, so "20245" with a limit
        // of 4 is refused, not read as 2024. On failure pos stays where the scan stopped, and a
        // caller that wants to try again must reset it.
        if (digits == maxdigits)
            return std::nullopt;
        value = value * 10 + (text.at(pos).unicode() - '0');
        ++digits;
        ++pos;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

void skipblanks(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && text.at(pos) == QLatin1Char(' '))
        ++pos;
}

// The order of day, month and year in a QDate pattern, as the letters 'd', 'm', 'y'.
QString dateorder(const QString &pattern)
{
    QString order;
    for (const QChar c : pattern) {
        const QChar l = c.toLower();
        // Lower-casing lets "MM" count as month, and a repeated letter is taken once: "yyyy-MM-dd"
        // gives "ymd".
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l))
            order += l;
    }
    // A pattern that lacks one of the three parts falls back to day, month, year, so the result
    // has three letters in every case.
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

// A year given with one or two digits lies within 50 years before or after the current one.
int expandyear(int year, int digits)
{
    // The number of digits written decides, not the value: "0024" stays the year 24.
    if (digits > 2)
        return year;
    // With the clock in 2024 the base is 1974 and the century 1900. 74 becomes 1974 and stays,
    // while 73 becomes 1973, lies below the base and moves to 2073.
    const int centurybase = platform::clock().now().date().year() - 50;
    year += centurybase / 100 * 100;
    if (year < centurybase)
        year += 100;
    return year;
}

// Day, month and optional year separated by the date separator, in the pattern's order; two numbers
// are day and month of the current year.
std::optional<QDate> scandate(const QString &text, qsizetype &pos, const platform::FormatSettings &fs)
{
    int values[3] = {0, 0, 0};
    int lengths[3] = {0, 0, 0};
    int count = 0;
    skipblanks(text, pos);
    while (count < 3) {
        // Each part may have up to four digits, since the year can stand in any place; wrong days
        // and months are caught by the validity test at the end.
        const std::optional<int> v = scannumber(text, pos, 4, lengths[count]);
        if (!v)
            return std::nullopt;
        values[count++] = *v;
        // Without a separator the scan ends here. A separator after the second number promises a
        // third, so "12/3/" fails.
        if (count == 3 || pos >= text.size() || text.at(pos) != fs.dateSeparator)
            break;
        ++pos;
    }
    // A lone number is no date. This also turns away "12:30", where the scan stops at the colon
    // after one number, and lets parsedatetime try it as a time.
    if (count < 2)
        return std::nullopt;
    const QString order = dateorder(fs.shortDateFormat);
    int day = 0;
    int month = 0;
    int year = platform::clock().now().date().year();
    // Only the relative place of day and month counts here: with the order "ymd", "3/12" is 12
    // March.
    if (count == 2) {
        const bool dayfirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('m'));
        day = dayfirst ? values[0] : values[1];
        month = dayfirst ? values[1] : values[0];
    } else {
        for (int i = 0; i < 3; ++i) {
            if (order.at(i) == QLatin1Char('d'))
                day = values[i];
            else if (order.at(i) == QLatin1Char('m'))
                month = values[i];
            else
                year = expandyear(values[i], lengths[i]);
        }
    }
    // Refuses impossible dates such as 31 February.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Hours and minutes, optional seconds and milliseconds, then an optional AM or PM.
std::optional<QTime> scantime(const QString &text, qsizetype &pos, const platform::FormatSettings &fs)
{
    int values[4] = {0, 0, 0, 0};
    int count = 0;
    int digits = 0;
    skipblanks(text, pos);
    while (count < 3) {
        const std::optional<int> v = scannumber(text, pos, 2, digits);
        if (!v)
            return std::nullopt;
        values[count++] = *v;
        if (pos >= text.size() || text.at(pos) != fs.timeSeparator)
            break;
        ++pos;
    }
    if (count < 2)
        return std::nullopt;
    // Milliseconds are accepted only after seconds, so "12:30.5" leaves ".5" unread and the caller
    // refuses the text.
    if (count == 3 && pos < text.size() && text.at(pos) == QLatin1Char('.')) {
        ++pos;
        const std::optional<int> ms = scannumber(text, pos, 3, digits);
        if (!ms)
            return std::nullopt;
        values[3] = *ms;
    }
    skipblanks(text, pos);
    int hour = values[0];
    const QString rest = text.mid(pos).toUpper();
    if (rest.startsWith(QLatin1String("AM")) || rest.startsWith(QLatin1String("PM"))) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM is hour 0, 12 PM is
        // 12 and 3 PM is 15.
        hour = hour % 12 + (rest.startsWith(QLatin1Char('P')) ? 12 : 0);
        pos += 2;
    }
    // Hours above 23 and minutes or seconds above 59 are refused here, not while scanning.
    const QTime time(hour, values[1], values[2], values[3]);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A date, a date and a time, or a time alone (on 30 December 1899), in the user's format settings.
std::optional<QDateTime> parsedatetime(const QString &text)
{
    const platform::FormatSettings &fs = platform::userFormatSettings();
    const QString t = text.trimmed();
    qsizetype pos = 0;
    if (const std::optional<QDate> date = scandate(t, pos, fs)) {
        skipblanks(t, pos);
        if (pos >= t.size())
            return QDateTime(*date, QTime(0, 0));
        // The whole text has to be used up. Once a date has been read, unreadable text after it
        // makes the value invalid; it is not tried again as a time alone.
        if (const std::optional<QTime> time = scantime(t, pos, fs); time && pos >= t.size())
            return QDateTime(*date, *time);
        return std::nullopt;
    }
    // The failed date scan may have moved pos past the first digits, so the time scan starts again
    // from the front.
    pos = 0;
    if (const std::optional<QTime> time = scantime(t, pos, fs); time && pos >= t.size())
        return QDateTime(QDate(1899, 12, 30), *time);
    return std::nullopt;
}

int textwidth(const QFontMetrics &metrics, const QString &text)
{
    return metrics.horizontalAdvance(text);
}

// A width of 0 counts as hidden because autosizecolumns hides columns that way and not through
// setColumnHidden.
bool columnhidden(const QTreeWidget *view, int column)
{
    return view->isColumnHidden(column) || view->columnWidth(column) == 0;
}

// Lets painting and other waiting events run but leaves clicks and keys queued. Timers and queued
// calls can run inside this call, so callers must expect their own code to be entered again.
// Without a widget application it does nothing.
void processpending()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool asciiequalnocase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    // Folds only A to Z by adding 32, whatever the locale; accented letters must match exactly.
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The number a chart key stands for: "~" read as "0", "*" as a minus sign.
double chartkeyvalue(const QString &key)
{
    if (key.isEmpty())
        return 0;
    // The first character is the sign mark and the rest the padded number: with "." as the decimal
    // separator, "*~~~~12.50" becomes "000012.50" and then -12.5.
    QString magnitude = key.mid(1);
    magnitude.replace(QLatin1Char('~'), QLatin1Char('0'));
    // The key is written with the user's decimal separator, while the C locale used for reading
    // expects a point.
    magnitude.replace(systemlocalecopy.decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(magnitude, &ok);
    if (!ok || !std::isfinite(v))
        return 0;
    return key.at(0) == QLatin1Char('*') ? -v : v;
}

// The static lives inside the function, so it exists from the first call on, and setfolderpicker
// and pickfolder reach the same object.
tfolderpicker &folderpicker()
{
    static tfolderpicker picker;
    return picker;
}

bool pickfolder(QWidget *owner, const QString &title, const QString &startfolder, QString &chosen)
{
    // A picker that has been set replaces the system dialog completely, and its return value
    // decides whether a folder was chosen. With the dialog, an empty path means it was cancelled.
    if (folderpicker())
        return folderpicker()(owner, title, startfolder, chosen);
    chosen = QFileDialog::getExistingDirectory(owner, title, startfolder, QFileDialog::ShowDirsOnly);
    return !chosen.isEmpty();
}

} // namespace

// ---- Sorting ---------------------------------------------------------------------------------------------

int comparelistitemstext(QTreeWidgetItem *item1, QTreeWidgetItem *item2, int sortkey)
{
    const tsortkey key = splitkey(sortkey);
    // With a cell missing on either side the result stays -1 in both argument orders, and 1 when
    // descending. mergesort is built to stand this; std::sort is not.
    int result = -1;
    if (hascell(item1, key.column) && hascell(item2, key.column))
        result = sign(QString::localeAwareCompare(item1->text(key.column), item2->text(key.column)));
    return key.descending ? -result : result;
}

int comparelistitemstextemptylast(QTreeWidgetItem *item1, QTreeWidgetItem *item2, int sortkey)
{
    const tsortkey key = splitkey(sortkey);
    // Only sub-item columns get this treatment; empty texts in column 0 follow the sort direction
    // like any other text.
    if (key.column >= 1) {
        const bool empty1 = celltext(item1, key.column).isEmpty();
        const bool empty2 = celltext(item2, key.column).isEmpty();
        // Outside the direction: empty cells go last both ways.
        if (empty1 || empty2)
            return int(empty1) - int(empty2);
    }
    return comparelistitemstext(item1, item2, sortkey);
}

int comparelistitemsnumber(QTreeWidgetItem *item1, QTreeWidgetItem *item2, int sortkey)
{
    const tsortkey key = splitkey(sortkey);
    int result = -1;
    if (hascell(item1, key.column) && hascell(item2, key.column)) {
        const double a = strtofloatsafe(item1->text(key.column));
        const double b = strtofloatsafe(item2->text(key.column));
        // Comparing instead of subtracting keeps small differences: 0.4 - 0.1 cut to an int would
        // be 0, and the rows would count as equal.
        result = (a > b) - (a < b);
    }
    return key.descending ? -result : result;
}

// Empty texts come before all others. A text that cannot be read as a date or time counts as equal
// to any other non-empty text, so the stable sort has no reason to move it past a neighbour it is
// compared with.
int comparedatetimetexts(const QString &text1, const QString &text2)
{
    if (text1 == text2)
        return 0;
    if (text1.isEmpty())
        return -1;
    if (text2.isEmpty())
        return 1;
    const std::optional<QDateTime> a = parsedatetime(text1);
    const std::optional<QDateTime> b = parsedatetime(text2);
    if (!a || !b)
        return 0;
    return (*a > *b) - (*a < *b);
}

int comparelistitemsdate(QTreeWidgetItem *item1, QTreeWidgetItem *item2, int sortkey)
{
    const tsortkey key = splitkey(sortkey);
    int result = -1;
    if (hascell(item1, key.column) && hascell(item2, key.column))
        result = comparedatetimetexts(item1->text(key.column), item2->text(key.column));
    // Negation covers empty cells too: they come first in ascending order and last in descending
    // order.
    return key.descending ? -result : result;
}

void sortlistview(QObject * /*sender*/, QTreeWidget *view, int column, bool &direction, bool emptylast,
                  bool dates, int trailingrows)
{
    if (!view || column < 0)
        return;
    // Handlers on the view's own signals would otherwise run while its rows are taken out and put
    // back. The model's signals still go out, so a column keeper on the view learns of the change.
    const QSignalBlocker blocker(view);
    // Selection and current row are noted first, because taking rows out of the view loses both.
    const QList<QTreeWidgetItem *> selected = view->selectedItems();
    QTreeWidgetItem *current = view->currentItem();

    QList<QTreeWidgetItem *> rows;
    rows.reserve(view->topLevelItemCount());
    // takeTopLevelItem hands ownership to this function. Until addTopLevelItems the rows belong to
    // no view, so an early return in between would lose them.
    while (view->topLevelItemCount() > 0)
        rows.append(view->takeTopLevelItem(0));
    const qsizetype count = rows.size();
    // Clamping allows a negative count or one larger than the list; in the latter case all rows
    // stay put and nothing is sorted.
    const qsizetype kept = std::clamp<qsizetype>(trailingrows, 0, count);
    const QList<QTreeWidgetItem *> trailing = rows.mid(count - kept);
    rows.resize(count - kept);

    // The direction is flipped before it is used, so a caller that starts with false gets a
    // descending sort first. The caller keeps the variable between calls to alternate.
    direction = !direction;
    const int sortkey = column + 1 + (direction ? sortdescending : 0);

    bool asdates = dates;
    bool asnumbers = false;
    const qsizetype n = rows.size();
    // The guess skips the first two rows and the last one and stays below row 100. With four rows
    // only the row at index 2 is looked at; with fewer the column is sorted as text unless dates
    // is set.
    if (!dates && n >= 4) {
        const qsizetype end = std::min<qsizetype>(n - 1, detectionlimit);
        QString sample;
        for (qsizetype i = 2; i < end && sample.isEmpty(); ++i)
            sample = celltext(rows.at(i), column);
        // Fits texts such as "12/03" or "12/03/24", with the separator after two characters. The
        // length test comes first, so at(2) is not reached for shorter texts.
        if ((sample.size() == 5 || sample.size() >= 8) &&
            sample.at(2) == platform::userFormatSettings().dateSeparator) {
            asdates = true;
        } else if (isnumberstrnonempty(sample)) {
            // One looked-at cell that is no number sends the whole column back to text order.
            asnumbers = true;
            for (qsizetype i = 2; i < end && asnumbers; ++i)
                asnumbers = isnumberstr(celltext(rows.at(i), column));
        }
    }

    // The kind of column takes precedence over emptylast, which therefore matters only for columns
    // sorted as text.
    if (asdates)
        mergesort(rows, [sortkey](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            return comparelistitemsdate(a, b, sortkey);
        });
    else if (asnumbers)
        mergesort(rows, [sortkey](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            return comparelistitemsnumber(a, b, sortkey);
        });
    else if (emptylast)
        mergesort(rows, [sortkey](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            return comparelistitemstextemptylast(a, b, sortkey);
        });
    else
        mergesort(rows, [sortkey](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            return comparelistitemstext(a, b, sortkey);
        });

    rows.append(trailing);
    // The view owns the rows again from here on, which has to come before their current and
    // selected states can be restored.
    view->addTopLevelItems(rows);
    // Sorting keeps the selection and the current row as they were.
    if (current)
        view->selectionModel()->setCurrentIndex(view->indexFromItem(current), QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
}

// ---- Columns and export ----------------------------------------------------------------------------------

void autosizecolumns(QTreeWidget *view, bool captionflag, bool hideempty, const QStringList *hiddencolumns)
{
    if (!view)
        return;
    const int columns = view->columnCount();
    const int rows = view->topLevelItemCount();
    // Without rows and without captions there is nothing to measure, and the widths stay as they
    // are.
    if (columns <= 0 || (rows == 0 && !captionflag))
        return;
    const QFontMetrics metrics(view->font());
    const int pad = std::min(textwidth(metrics, QStringLiteral("XXX")), maximumpad);
    const QTreeWidgetItem *header = view->headerItem();

    QList<int> widths(columns, 0);
    QList<bool> hastext(columns, false);
    for (int c = 0; c < columns; ++c) {
        if (captionflag)
            widths[c] = textwidth(metrics, header->text(c)) + pad;
        // In a resize mode where the header sets the widths itself, the widths set at the end
        // would not hold; the same goes for a stretched last section.
        view->header()->setSectionResizeMode(c, QHeaderView::Interactive);
    }
    view->header()->setStretchLastSection(false);

    bool anytext = false;
    if (rows > 0) {
        int selectedrow = -1;
        for (int r = 0; r < rows && selectedrow < 0; ++r) {
            if (view->topLevelItem(r)->isSelected())
                selectedrow = r;
        }
        // Only rows near the selection are measured, which keeps long lists quick: with row 50
        // selected these are rows 20 to 80, without a selection rows 0 to 30. Wider texts
        // elsewhere may be cut off.
        const int first = selectedrow < 0 ? 0 : std::max(selectedrow - autosizewindow, 0);
        const int last = std::min((selectedrow < 0 ? 0 : selectedrow) + autosizewindow, rows - 1);
        bool checkboxes = false;
        for (int r = first; r <= last; ++r) {
            const QTreeWidgetItem *item = view->topLevelItem(r);
            checkboxes = checkboxes || item->data(0, Qt::CheckStateRole).isValid();
            for (int c = 0; c < columns; ++c) {
                const QString text = celltext(item, c);
                widths[c] = std::max(widths[c], textwidth(metrics, text) + pad);
                if (!text.isEmpty()) {
                    hastext[c] = true;
                    anytext = true;
                }
            }
        }
        // The measured text does not include the check box, so the first column gets extra room
        // when a measured row has one.
        if (checkboxes)
            widths[0] += textwidth(metrics, QStringLiteral("XX"));
    }
    // Columns are hidden as empty only if some measured cell has text; otherwise all of them would
    // vanish. A column whose texts lie outside the measured rows counts as empty.
    const bool hide = hideempty && anytext && rows > 0;

    view->setUpdatesEnabled(false);
    for (int c = 0; c < columns; ++c) {
        int width = widths.at(c);
        // A given list replaces the hideempty rule altogether. It holds column numbers as text,
        // such as "0" or "3".
        if (hiddencolumns) {
            if (hiddencolumns->contains(QString::number(c)))
                width = 0;
        } else if (hide && !hastext.at(c)) {
            width = 0;
        }
        view->setColumnWidth(c, width);
    }
    view->setUpdatesEnabled(true);
}

void exportlistview(QTreeWidget *view, const QString &filename, QChar delimiter, bool sortlines)
{
    if (!view)
        return;
    const int columns = view->columnCount();
    QList<int> visible;
    // Columns the user cannot see are left out of both the rows and the heading, so the two stay
    // aligned.
    for (int c = 0; c < columns; ++c) {
        if (!columnhidden(view, c))
            visible.append(c);
    }
    tstringlist lines;
    for (int r = 0; r < view->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = view->topLevelItem(r);
        QStringList fields;
        for (const int c : visible)
            fields.append(c == 0 ? addquotes(item->text(0)) : celltext(item, c));
        lines.add(listtostr(fields, delimiter));
    }
    // Sorting comes before the heading is added, so the heading stays on the first line. It orders
    // the finished lines as text, not by a column's value.
    if (sortlines)
        lines.sort();
    QStringList header;
    for (const int c : visible)
        header.append(view->headerItem()->text(c));
    QStringList out = lines.strings();
    out.prepend(listtostr(header, delimiter));
    savelisttofile(out, filename);
}

void savelistviewcsv(QTreeWidget *view, const QString &filename)
{
    exportlistview(view, filename, systemlocalecopy.listSeparator, false);
}

// ---- Chart -----------------------------------------------------------------------------------------------

QString chartsortkey(double value)
{
    // The sign is kept in the mark and the number is padded without it: if floattostr2dp10 gives
    // "3.50" for -3.5, the key is "*~~~~~3.50". chartkeyvalue undoes this, so the two must change
    // together.
    const QChar mark = value < 0 ? QLatin1Char('*') : QLatin1Char('+');
    return mark + padleftchar(floattostr2dp10(std::fabs(value)), 9, QLatin1Char('~'));
}

QList<tchartbar> chartbarsfromlistview(QTreeWidget *view, int filtercolumn, int labelcolumn, int valuecolumn,
                                       const QString &filtervalue, int maximumbars)
{
    struct tline {
        QString label;
        double value = 0; // as its key reads back: two decimals
    };
    QList<tline> lines;
    if (!view)
        return {};
    for (int r = 0; r < view->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = view->topLevelItem(r);
        // A negative filtercolumn takes every row; otherwise the cell must match exactly,
        // including case.
        if (filtercolumn >= 0 && celltext(item, filtercolumn) != filtervalue)
            continue;
        // Passing the value through its key rounds it just as the key shows it, so bars and the
        // "Others" sum use the same two decimals.
        const QString key = chartsortkey(strtofloatsafe(celltext(item, valuecolumn)));
        tline line;
        line.label = celltext(item, labelcolumn);
        line.value = chartkeyvalue(key);
        lines.append(line);
    }
    // Ordered by value, so that the largest bars come first whatever the size or sign of the values
    // (the keys' text alone puts ten million among the small values and negative values after them).
    std::stable_sort(lines.begin(), lines.end(), [](const tline &a, const tline &b) {
        if (a.value != b.value)
            return a.value < b.value;
        return QString::localeAwareCompare(a.label.toLower(), b.label.toLower()) < 0;
    });

    QList<tchartbar> bars;
    double others = 0;
    int added = 0;
    // Walks the ascending list backwards, so the largest come first. With at most 2 bars, the
    // values 5, 9, 3 and 1 give 9, 5 and "Others" 4.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (added < maximumbars) {
            bars.append({lines.at(i).label, lines.at(i).value});
            ++added;
        } else {
            others += lines.at(i).value;
        }
    }
    // "Others" comes on top of maximumbars, so the result may hold one bar more. It is left out
    // when the remaining values add up to zero.
    if (others != 0)
        bars.append({QStringLiteral("Others"), others});
    return bars;
}

// ---- Small accessors -------------------------------------------------------------------------------------

void clearlistview(QTreeWidget *view)
{
    if (!view)
        return;
    view->setUpdatesEnabled(false);
    // Deletes the items, so row pointers kept elsewhere are invalid afterwards.
    view->clear();
    view->setUpdatesEnabled(true);
}

QTreeWidgetItem *findlistitem(QTreeWidget *view, const QString &text)
{
    if (!view)
        return nullptr;
    // Searches upwards from the end, so among rows with the same text the last one is found. Only
    // column 0 of top-level rows is compared.
    for (int r = view->topLevelItemCount() - 1; r >= 0; --r) {
        QTreeWidgetItem *item = view->topLevelItem(r);
        if (asciiequalnocase(item->text(0), text))
            return item;
    }
    return nullptr;
}

QString getsubitem(QTreeWidgetItem *item, int index)
{
    if (index < 0)
        return {};
    // Sub-items are counted from 0 after the row's own text, so index 0 is column 1.
    return celltext(item, index + 1);
}

void setsubitem(QTreeWidgetItem *item, int index, const QString &text)
{
    if (!item || index < 0)
        return;
    item->setText(index + 1, text);
}

void selectcombotext(QComboBox *combo, const QString &text, bool add)
{
    if (!combo)
        return;
    // MatchFixedString ignores case, so "abc" selects an existing "ABC" instead of adding a second
    // entry. Without a match and without add, the current choice stays.
    int index = combo->findText(text, Qt::MatchFixedString);
    if (index < 0 && add) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// ---- Cursor, messages, focus -----------------------------------------------------------------------------

void showbusycursor()
{
    // One screen cursor, as a single setting rather than a stack.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Gives the window system a chance to show the new cursor before the caller starts work that
    // blocks the event loop.
    processpending();
}

void shownormalcursor()
{
    // Removes every override on the application's stack, including those set outside
    // showbusycursor, so one call is enough after any number of busy calls.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    processpending();
}

void warningmessage(const QString &message, const QString &title)
{
    showmessagebox(message, true, title);
}

void infomessage(const QString &message)
{
    showmessagebox(message, false, QString());
}

void trysetfocus(QWidget *control)
{
    // A control that cannot take the focus now, for instance because a parent is hidden, is
    // skipped quietly and the focus stays where it is.
    if (control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

// ---- Folders ---------------------------------------------------------------------------------------------

void setfolderpicker(tfolderpicker picker)
{
    // Applies to all later folder choices in the program; an empty picker brings the system dialog
    // back.
    folderpicker() = std::move(picker);
}

void choosefolder(const QString &title, const QString &startfolder, int kind, QString &folder)
{
    // The two ways differ when the user cancels: kind 1 leaves folder empty, kinds 0 and 2 leave
    // it at startfolder. Only kind 1 adds a closing "/". Any other kind leaves folder untouched.
    if (kind == 1)
        choosefolderold(mainform(), title, startfolder, folder);
    else if (kind == 0 || kind == 2)
        choosefoldernew(mainform(), title, startfolder, folder);
}

void choosefolderold(QWidget *owner, const QString &title, const QString &startfolder, QString &folder)
{
    browseforfolder(owner, title, startfolder, folder);
}

void choosefoldernew(QWidget *owner, const QString &title, const QString &startfolder, QString &folder)
{
    // Set beforehand, so a cancelled choice returns the start folder.
    folder = startfolder;
    QString chosen;
    if (pickfolder(owner, title, startfolder, chosen))
        folder = chosen;
}

void browseforfolder(QWidget *owner, const QString &title, const QString &initialfolder, QString &folder)
{
    folder.clear();
    QString chosen;
    // Uses the owner's top-level window as parent, so that a small control inside a form can be
    // passed as owner.
    if (!pickfolder(owner ? owner->window() : mainform(), title, initialfolder, chosen))
        return;
    chosen = chosen.trimmed();
    if (chosen.isEmpty())
        return;
    // Callers can append a file name directly; the root "/" is not doubled.
    if (!chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('/');
    folder = chosen;
}

// ---- Capture ---------------------------------------------------------------------------------------------

void capturewindow(bool wholewindow, QPixmap &bitmap)
{
    // Without an active window the caller's bitmap stays unchanged, so it should be initialised
    // before the call.
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return;
    QScreen *screen = window->screen();
    if (wholewindow) {
        // The frame includes the title bar and borders, which window->grab() cannot supply; hence
        // the attempt to copy from the screen.
        const QRect frame = window->frameGeometry();
        QPixmap shot =
            screen ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()) : QPixmap();
        if (shot.isNull() || shot.size() != frame.size()) {
            // No screen grab here (no window system or no access): the client area within the frame.
            shot = QPixmap(frame.size());
            shot.fill(window->palette().color(QPalette::Window));
            // The client area is drawn at its offset within the frame: with the frame at (100,
            // 100) and the contents at (108, 130) it goes to (8, 30), and the border keeps the
            // window colour.
            QPainter painter(&shot);
            painter.drawPixmap(window->geometry().topLeft() - frame.topLeft(), window->grab());
        }
        bitmap = shot;
        return;
    }
    // The other kind of capture has the size of the screen, with the window's contents at the top
    // left and black around them.
    const QSize size = screen ? screen->geometry().size() : window->size();
    QPixmap shot(size);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, window->grab());
    // A pixmap still being painted on is copied in full when assigned; ending the painter first
    // lets bitmap share the image.
    painter.end();
    bitmap = shot;
}

// ---- Whole columns -----------------------------------------------------------------------------------

namespace
{

// The width the view's delegate asks for the column's widest cell (of the first rows, where there are
// very many).
int widestcell(QTreeWidget *view, int column)
{
    // Bounds the time of a single fit, since each cell costs a call to the delegate.
    constexpr int rowsmeasured = 2000;
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    int widest = 0;
    const int rows = std::min(view->topLevelItemCount(), rowsmeasured);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = view->model()->index(row, column);
        // Asking the delegate takes in icons, check boxes and margins, which the plain text width
        // used by autosizecolumns leaves out.
        widest = std::max(widest, view->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return widest;
}

// Keeps a view's columns wide enough for their cells while rows, font or size change. Model
// signals and view events both lead to schedule, which runs fit once the event loop is reached
// again. It is a child of the view and is deleted with it.
class tcolumnkeeper : public QObject
{
public:
    tcolumnkeeper(QTreeWidget *view, const QList<int> &elided) : QObject(view), m_view(view), m_elided(elided)
    {
        // This name is how keepcolumnswhole recognises a view that already has a keeper.
        setObjectName(QStringLiteral("Columnkeeper"));
        QHeaderView *header = view->header();
        // The widths at this moment become the design widths, so the caller has to set them before
        // attaching the keeper. Columns added later have none and are left alone by fit.
        for (int c = 0; c < view->columnCount(); ++c)
            m_designs << header->sectionSize(c);
        QAbstractItemModel *model = view->model();
        const auto later = [this] { schedule(); };
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
        connect(model, &QAbstractItemModel::dataChanged, this, later);
        connect(model, &QAbstractItemModel::headerDataChanged, this, later);
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        view->installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
                                  event->type() == QEvent::Show))
            schedule();
        // The event is only observed; returning true would keep the view from handling its own
        // resizing and showing.
        return false;
    }

private:
    void schedule()
    {
        // Many changes in a row, such as 500 rows added one by one, lead to a single fit.
        if (m_due)
            return;
        m_due = true;
        // With this as context the call is dropped if the keeper is deleted first. m_due is
        // cleared before fit, so a change that fit itself causes can ask for another round.
        QTimer::singleShot(0, this, [this] {
            m_due = false;
            fit();
        });
    }

    void fit()
    {
        QTreeWidget *view = m_view;
        if (!view)
            return;
        QHeaderView *header = view->header();
        const int columns = std::min<int>(view->columnCount(), m_designs.size());
        int last = -1;
        // Goes by the order on screen, since the user may have moved columns, and skips hidden
        // ones.
        for (int v = header->count() - 1; v >= 0 && last < 0; --v) {
            const int c = header->logicalIndex(v);
            if (!header->isSectionHidden(c) && header->sectionSize(c) > 0)
                last = c;
        }
        QList<int> whole(columns, 0);
        int needed = 0;
        int designs = 0;
        for (int c = 0; c < columns; ++c) {
            // A hidden or zero-width column keeps a need of 0, which the loop below takes as
            // "leave alone", so it does not reappear.
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                continue;
            // For an elided column the need is capped at its design width, so one very long text
            // cannot widen the view; the rest of that text is cut off.
            const int cells =
                m_elided.contains(c) ? std::min(widestcell(view, c), m_designs.at(c)) : widestcell(view, c);
            whole[c] = std::max(header->sectionSizeHint(c), cells);
            needed += whole[c];
            // The last visible column counts with what it needs, not its design width, because it
            // can take whatever room remains when it is stretched.
            designs += c == last ? whole[c] : std::max(whole[c], m_designs.at(c));
        }
        // Room for the vertical scroll bar is reserved even while it is hidden, so its appearance
        // does not cover the last column.
        const int chrome = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
        // The columns at their design widths where those fit, else at what they need.
        const bool roomy = designs + chrome <= view->width();
        // Example with a stretched last column: design widths 100, 100, 100, needs 60, 120, 80 and
        // 20 for the frame and scroll bar. A view 330 wide holds 320, so the first two get 100 and
        // 120; at 300 they get 60 and 120, and the minimum width is 280.
        for (int c = 0; c < columns; ++c) {
            // The header itself sets the width of a stretched last section, so it is not touched
            // here.
            if (whole[c] == 0 || (c == last && header->stretchLastSection()))
                continue;
            const int width = roomy ? std::max(whole[c], m_designs.at(c)) : whole[c];
            if (header->sectionSize(c) != width)
                header->resizeSection(c, width);
        }
        // Keeps layouts from squeezing the view below what its cells need. Setting it may resize
        // the view and schedule another fit; the comparisons here and above let that round end
        // without a change.
        if (view->minimumWidth() != needed + chrome)
            view->setMinimumWidth(needed + chrome);
    }

    QPointer<QTreeWidget> m_view;
    // Indexed by logical column, so moving columns on screen does not mix them up.
    QList<int> m_designs;
    QList<int> m_elided; // columns whose cells are whole only up to the design width
    bool m_due = false;
};

} // namespace

void keepcolumnswhole(QTreeWidget *view, const QList<int> &elided)
{
    // Repeated calls are harmless, but a second call's elided list is ignored because the first
    // keeper stays. The view owns the new object, so nothing here has to free it.
    if (view && !view->findChild<QObject *>(QStringLiteral("Columnkeeper"), Qt::FindDirectChildrenOnly))
        new tcolumnkeeper(view, elided);
}

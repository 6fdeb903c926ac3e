#pragma once
// Routines for the program's windows: sorting a report-style list (QTreeWidget with columns) by a
// clicked column, sizing and exporting its columns, the bars of a chart made from it, small list and
// combo accessors, the busy cursor, two message shortcuts, focus, folder picking and a screen capture.
//
// Columns: column 0 is a row's caption, column k (k >= 1) its sub-item k - 1. A sort key is the
// column number plus 1, plus sortdescending for a descending sort; the comparison routines strip the
// flag and negate their result when it was present.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QObject;
class QPixmap;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

constexpr int sortdescending = 0x8000;

// Sorts the view by the clicked column. direction is flipped on every call; the sort is descending
// when it is true afterwards, so the first click on a column sorts descending. Without the dates
// flag the column's type (date, number, text) is guessed from its cells. The last trailingrows rows
// (totals) stay at the end in their order.
void sortlistview(QObject *sender, QTreeWidget *view, int column, bool &direction, bool emptylast, bool dates,
                  int trailingrows);

// Comparisons of two rows by the key's column (negative, 0, positive).
int comparelistitemstext(QTreeWidgetItem *item1, QTreeWidgetItem *item2, int sortkey);
// Empty sub-item cells sort after filled ones in either direction.
int comparelistitemstextemptylast(QTreeWidgetItem *item1, QTreeWidgetItem *item2, int sortkey);
int comparelistitemsnumber(QTreeWidgetItem *item1, QTreeWidgetItem *item2, int sortkey);
int comparelistitemsdate(QTreeWidgetItem *item1, QTreeWidgetItem *item2, int sortkey);
// Date-times in the user's format settings; 0 when either cannot be read. An empty text is earlier.
int comparedatetimetexts(const QString &text1, const QString &text2);

// Widths from the captions (captionflag) and the cells of the 30 rows around the selected row. A
// column whose number is in hiddencolumns gets width 0; without that list, with hideempty, so does a
// column with no text in those rows.
void autosizecolumns(QTreeWidget *view, bool captionflag, bool hideempty, const QStringList *hiddencolumns);

// From now on every shown column of the view is at least as wide as its caption and its widest cell
// shown: after each change of rows, cells or captions the columns are widened where they must be, and
// narrowed from their present widths to what they need when those do not all fit the view. The view
// keeps a minimum width that holds every column whole, so its layout gives it the room, and none of them
// is cut or scrolled out of sight. A column of width 0 stays hidden. The last column takes what is left.
// The columns in elided hold texts of any length (a reference the user typed): their cells are whole
// only up to the column's design width, a longer one is shortened with "…" (the view's elide mode),
// so one long text never makes the view wider than its window.
void keepcolumnswhole(QTreeWidget *view, const QList<int> &elided = {});

// The view as delimited lines, columns of width 0 left out, captions quoted, a header line first.
void exportlistview(QTreeWidget *view, const QString &filename, QChar delimiter, bool sortlines);
void savelistviewcsv(QTreeWidget *view, const QString &filename);

// One bar of a chart drawn from a list view.
struct tchartbar {
    QString label;
    double value = 0;
    bool operator==(const tchartbar &) const = default;
};
// The bars chartfromlistview draws: the value column's numbers by label (only the rows whose
// filtercolumn cell equals filtervalue when filtercolumn >= 0), largest first, at most maximumbars
// of them and the rest summed into "Others" when that sum is not 0.
QList<tchartbar> chartbarsfromlistview(QTreeWidget *view, int filtercolumn, int labelcolumn, int valuecolumn,
                                       const QString &filtervalue, int maximumbars);
// A sortable text for a value: "+" (zero or more) or "*" (negative), then the magnitude with two
// decimals left-padded with "~" to 9 characters.
QString chartsortkey(double value);

void clearlistview(QTreeWidget *view);
// The last row whose caption equals the text, ASCII letter case ignored; nullptr when none.
QTreeWidgetItem *findlistitem(QTreeWidget *view, const QString &text);
// Sub-item index (column index + 1); empty for a missing row or index.
QString getsubitem(QTreeWidgetItem *item, int index);
void setsubitem(QTreeWidgetItem *item, int index, const QString &text);
// Selects the entry equal to the text (letter case ignored); when absent and add is set, adds it.
void selectcombotext(QComboBox *combo, const QString &text, bool add);

void showbusycursor();
void shownormalcursor();

void warningmessage(const QString &message, const QString &title);
void infomessage(const QString &message);

void trysetfocus(QWidget *control);

// Folder picking goes through a replaceable picker: it returns true and the chosen folder when the
// user confirms. The default one opens QFileDialog; tests install their own.
using tfolderpicker =
    std::function<bool(QWidget *owner, const QString &title, const QString &startfolder, QString &chosen)>;
// An empty picker restores the QFileDialog one.
void setfolderpicker(tfolderpicker picker);

// kind 1 the browse dialog, kind 2 (and 0) the folder-mode file dialog, owned by the main form; any
// other kind does nothing.
void choosefolder(const QString &title, const QString &startfolder, int kind, QString &folder);
// folder: empty unless a folder is picked, then trimmed with a trailing "/".
void choosefolderold(QWidget *owner, const QString &title, const QString &startfolder, QString &folder);
// folder: the start folder unless another is picked.
void choosefoldernew(QWidget *owner, const QString &title, const QString &startfolder, QString &folder);
// The browse-for-folder dialog; owned by the main form when owner is nullptr.
void browseforfolder(QWidget *owner, const QString &title, const QString &initialfolder, QString &folder);

// The active window into bitmap: with wholewindow its frame too at the window's size, else its client
// area at the top left of a bitmap of the screen's size. Nothing changes when no window is active.
void capturewindow(bool wholewindow, QPixmap &bitmap);

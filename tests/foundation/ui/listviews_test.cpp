// List-view routines on real QTreeWidgets (offscreen): sorting with type detection, column sizing,
// export, chart bars, accessors, messages through a scripted provider and folder picking through a
// fake picker.

#include "common/testsupport.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/formatsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace
{

// A view with the given column captions and rows (caption first, then the sub-items).
std::unique_ptr<QTreeWidget> makeview(const QStringList &captions, const QList<QStringList> &rows)
{
    // The view owns the items once they are added, so freeing the returned pointer frees the rows
    // too. A row may be shorter than the captions; its missing cells then have no column data at
    // all, which several tests rely on.
    auto view = std::make_unique<QTreeWidget>();
    view->setHeaderLabels(captions);
    for (const QStringList &row : rows)
        view->addTopLevelItem(new QTreeWidgetItem(row));
    return view;
}

// Lists and texts as std::string, for readable failures.
std::string str(const QStringList &list)
{
    return list.join('|').toStdString();
}
std::string str(const QString &text)
{
    return text.toStdString();
}

// Reads the cells from top to bottom in their present order, so one string comparison checks a
// whole sort. Empty cells stay visible as neighbouring bars: c, b, a and two empty cells give
// "c|b|a||".
std::string columntexts(const QTreeWidget &view, int column)
{
    QStringList out;
    for (int r = 0; r < view.topLevelItemCount(); ++r)
        out << view.topLevelItem(r)->text(column);
    return str(out);
}

// One column's values as rows of a two-column view (caption "r<i>", the value as sub-item 0).
QList<QStringList> valuerows(const QStringList &values)
{
    // The caption keeps the value's starting index, so a row can still be traced after sorting.
    QList<QStringList> rows;
    for (int i = 0; i < values.size(); ++i)
        rows << QStringList{QStringLiteral("r%1").arg(i), values.at(i)};
    return rows;
}

class ListViews : public ::testing::Test
{
protected:
    // Day-month-year with "/" and "." as the decimal mark, whatever the machine's locale.
    platform::ScopedUserFormatSettings m_format{platform::FormatSettings()};
    // Members are built in this order and destroyed in reverse, so this scope ends before m_format
    // does.
    FormatGlobalsScope m_globals;
    // Runs before each test, after both scopes are in place. Tests may therefore change
    // systemlocalecopy, as the export test does with the list separator, without affecting the
    // next one.
    void SetUp() override { systemlocalecopy = platform::FormatSettings(); }
};

// One view's values and the two orders expected from sorting it twice in a row. The second sort
// starts from the order the first one left, not from values.
struct sortcase {
    const char *name;
    QStringList values;
    bool emptylast;
    QStringList firstclick;  // descending
    QStringList secondclick; // ascending
};

TEST_F(ListViews, SortDetectsDatesNumbersAndText)
{
    // The data is chosen so that the wrong type gives a different order. As text, "28/02/2023"
    // would lead the descending dates, but as a date it is the oldest and comes last. Among
    // numbers the empty cell ranks as zero, between 2.5 and -3. As text, "9" stands above "30",
    // "100" and "10".
    const QList<sortcase> cases = {
        {"dates with year",
         {"05/01/2024", "10/12/2023", "01/02/2024", "15/01/2024", "28/02/2023"},
         false,
         {"01/02/2024", "15/01/2024", "05/01/2024", "10/12/2023", "28/02/2023"},
         {"28/02/2023", "10/12/2023", "05/01/2024", "15/01/2024", "01/02/2024"}},
        {"day and month only",
         {"05/01", "10/12", "01/02", "15/01", "28/02"},
         false,
         {"10/12", "28/02", "01/02", "15/01", "05/01"},
         {"05/01", "15/01", "01/02", "28/02", "10/12"}},
        {"numbers",
         {"10", "9", "100", "2.5", "-3", ""},
         false,
         {"100", "10", "9", "2.5", "", "-3"},
         {"-3", "", "2.5", "9", "10", "100"}},
        // Each click looks again: after the first, rows 2 and 3 hold numbers.
        {"a word in row 3 makes text",
         {"10", "9", "100", "abc", "30"},
         false,
         {"abc", "9", "30", "100", "10"},
         {"abc", "9", "10", "30", "100"}},
        {"empty cells last both ways",
         {"b", "", "a", "", "c"},
         true,
         {"c", "b", "a", "", ""},
         {"a", "b", "c", "", ""}},
        {"empty cells first without the flag",
         {"b", "", "a", "", "c"},
         false,
         {"c", "b", "a", "", ""},
         {"", "", "a", "b", "c"}},
    };
    for (const sortcase &c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeview({"Row", "Value"}, valuerows(c.values));
        // The direction is passed in and flipped by the call: false on entry sorts descending and
        // comes back true, true on entry sorts ascending and comes back false. The caller has to
        // keep the variable between clicks.
        bool direction = false;
        sortlistview(nullptr, view.get(), 1, direction, c.emptylast, false, 0);
        EXPECT_TRUE(direction);
        EXPECT_EQ(columntexts(*view, 1), str(c.firstclick));
        sortlistview(nullptr, view.get(), 1, direction, c.emptylast, false, 0);
        EXPECT_FALSE(direction);
        EXPECT_EQ(columntexts(*view, 1), str(c.secondclick));
    }
}

TEST_F(ListViews, SortKeepsTrailingRowsAndSelection)
{
    auto view = makeview({"Name", "Qty"},
                         {{"b", "2"}, {"c", "30"}, {"a", "1"}, {"d", "4"}, {"Total", "37"}, {"Count", "4"}});
    view->topLevelItem(1)->setSelected(true);
    // Starting from true asks for ascending order straight away.
    bool direction = true;
    // The last argument is the number of rows at the bottom left out of the sort. With 2, "Total"
    // and "Count" stay put, although "Count" would otherwise sort between "c" and "d".
    sortlistview(nullptr, view.get(), 0, direction, false, false, 2);
    EXPECT_EQ(columntexts(*view, 0), str(QStringList{"a", "b", "c", "d", "Total", "Count"}));
    // The selection belongs to the row and not to its position: "c" was selected at index 1 and is
    // still selected at index 2. The size is asserted first because at(0) needs an item.
    ASSERT_EQ(view->selectedItems().size(), 1);
    EXPECT_EQ(view->selectedItems().at(0)->text(0), "c");

    // More trailing rows than rows: nothing to sort, nothing lost.
    sortlistview(nullptr, view.get(), 1, direction, false, false, 99);
    EXPECT_EQ(columntexts(*view, 0), str(QStringList{"a", "b", "c", "d", "Total", "Count"}));
}

TEST_F(ListViews, SortWithDatesFlagAndMissingSubItems)
{
    // Three rows: too few for detection, so only the flag makes it a date sort.
    auto view = makeview({"Name", "When"},
                         {{"x", "02/01/2024 10:00"}, {"y", "15/12/2023"}, {"z", "02/01/2024 9:30"}});
    bool direction = false;
    sortlistview(nullptr, view.get(), 1, direction, false, true, 0);
    // Descending by date and time puts 10:00 before 9:30 on the same day, then the 2023 date. A
    // text sort would give y, z, x instead, so this order proves that the cells were read as
    // dates.
    EXPECT_EQ(columntexts(*view, 0), str(QStringList{"x", "z", "y"}));

    // A row without the sub-item compares as less from either side; the sort stays whole.
    view->addTopLevelItem(new QTreeWidgetItem(QStringList{"w"}));
    // Four sorts with the direction flipping each time, so the short row is compared in both
    // directions and from different starting positions.
    for (int i = 0; i < 4; ++i)
        sortlistview(nullptr, view.get(), 1, direction, false, false, 0);
    QStringList names;
    for (int r = 0; r < view->topLevelItemCount(); ++r)
        names << view->topLevelItem(r)->text(0);
    // With a row that is less from either side there is no single right order, so the names are
    // sorted before comparing. The check is that no row was lost or doubled.
    names.sort();
    EXPECT_EQ(str(names), "w|x|y|z");
}

TEST_F(ListViews, CompareDateTimeTexts)
{
    struct row {
        const char *a;
        const char *b;
        int expected;
    };
    // An empty text ranks below a date, while a text that cannot be read as one ("abc", 31
    // February, hour 25) gives 0, the same result as equality. Callers cannot tell those two
    // apart. A date without a time equals midnight, "24" reads as 2024, and 1:00 PM is later than
    // 11:00.
    const row rows[] = {
        {"01/02/2024", "01/02/2024", 0},
        {"", "01/02/2024", -1},
        {"01/02/2024", "", 1},
        {"01/02/2024", "31/01/2024", 1},
        {"31/01/2024", "01/02/2024", -1},
        {"01/02/2024 10:00", "01/02/2024 09:59:59", 1},
        {"01/02/2024 1:00 PM", "01/02/2024 11:00", 1},
        {"01/02/24", "01/02/2024", 0},
        {"1/2/2024", "01/02/2024 00:00", 0},
        {"10:00", "9:00", 1},
        {"abc", "01/02/2024", 0},
        {"31/02/2024", "01/02/2024", 0},
        {"01/02/2024 25:00", "01/02/2024", 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        EXPECT_EQ(comparedatetimetexts(r.a, r.b), r.expected);
    }
    // With month first and "-" as separator, "02-01-2024" is 1 February and so later than 31
    // January. The same date written with "/" no longer fits the format, and the comparison falls
    // back to 0. The scope ends with the test body, before the fixture restores its own.
    platform::FormatSettings monthfirst;
    monthfirst.shortDateFormat = "M/d/yyyy";
    monthfirst.dateSeparator = '-';
    platform::ScopedUserFormatSettings scope(monthfirst);
    EXPECT_EQ(comparedatetimetexts("02-01-2024", "01-31-2024"), 1);
    EXPECT_EQ(comparedatetimetexts("02/01/2024", "01-31-2024"), 0);
}

TEST_F(ListViews, AutosizeColumns)
{
    QList<QStringList> rows;
    for (int i = 0; i < 50; ++i)
        rows << QStringList{QStringLiteral("n%1").arg(i), QString(), QString::number(i)};
    rows[40][0] = "a much longer name far down";
    auto view = makeview({"Name", "Empty", "Quantity of items"}, rows);
    const QFontMetrics fm(view->font());
    // Expected padding: the width of three capitals, but at most 20 pixels. Widths are worked out
    // from the view's own font, so the test doesn't depend on which font the machine has.
    const int pad = std::min(fm.horizontalAdvance("XXX"), 20);

    // No selection: rows 0 to 30 only, so row 40 does not count.
    autosizecolumns(view.get(), false, true, nullptr);
    // The caption flag is off, so "Name" has no say. "n30" stands for the widest of the counted
    // cells, as digits normally share one width.
    EXPECT_EQ(view->columnWidth(0), fm.horizontalAdvance("n30") + pad);
    // The third argument hides columns whose cells are all empty by setting their width to 0.
    EXPECT_EQ(view->columnWidth(1), 0);
    EXPECT_EQ(view->columnWidth(2), fm.horizontalAdvance("30") + pad);

    // Selected row 20: rows 0 to 49 count; captions widen; a hidden list overrides hide-empty.
    view->topLevelItem(20)->setSelected(true);
    // Hidden columns are listed by index, written as text. Column 1 is empty but not in the list,
    // so it comes back at the width of its caption, while column 2 goes to 0 despite its contents.
    const QStringList hidden{"2"};
    autosizecolumns(view.get(), true, true, &hidden);
    EXPECT_EQ(view->columnWidth(0), fm.horizontalAdvance("a much longer name far down") + pad);
    EXPECT_EQ(view->columnWidth(1), fm.horizontalAdvance("Empty") + pad);
    EXPECT_EQ(view->columnWidth(2), 0);

    // Check boxes add the width of "XX" to column 0.
    for (int r = 0; r < view->topLevelItemCount(); ++r)
        view->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
    // Row 20 is still selected, so the long name in row 40 still counts here.
    autosizecolumns(view.get(), true, false, nullptr);
    EXPECT_EQ(view->columnWidth(0),
              fm.horizontalAdvance("a much longer name far down") + pad + fm.horizontalAdvance("XX"));

    // An empty view: without the caption flag nothing changes; with it the captions set the widths.
    auto empty = makeview({"Name", "Quantity of items"}, {});
    // A width that no measurement is expected to produce, so an untouched column can be
    // recognised.
    empty->setColumnWidth(0, 77);
    autosizecolumns(empty.get(), false, true, nullptr);
    EXPECT_EQ(empty->columnWidth(0), 77);
    autosizecolumns(empty.get(), true, true, nullptr);
    EXPECT_EQ(empty->columnWidth(0), fm.horizontalAdvance("Name") + pad);
    EXPECT_EQ(empty->columnWidth(1), fm.horizontalAdvance("Quantity of items") + pad);
}

TEST_F(ListViews, ExportSkipsHiddenColumnsAndQuotesCaptions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto view = makeview({"Name", "Secret", "Qty;Count"}, {{"b;c", "s1", "2"}, {"", "s2", "3"}, {"a", "s3"}});
    const QStringList hidden{"1"};
    // Gives column 1 zero width, which is what the export looks at: "Secret" and its cells are
    // missing from the lines below.
    autosizecolumns(view.get(), true, false, &hidden);
    const QString file = dir.filePath("out.csv");

    exportlistview(view.get(), file, ';', false);
    QStringList lines;
    loadlistfromfile(lines, file);
    // A caption is quoted when it contains the separator. In the rows the first column is quoted
    // even for a plain "a" or an empty cell, while the quantities are not. The row without a
    // quantity still ends in its separator, so the columns stay aligned.
    EXPECT_EQ(str(lines), str(QStringList{"Name;\"Qty;Count\"", "\"b;c\";2", "\"\";3", "\"a\";"}));

    exportlistview(view.get(), file, ';', true);
    loadlistfromfile(lines, file);
    // The last argument sorts the rows by their text, with the caption line kept on top. The load
    // replaces what the list held before, otherwise the old lines would show up here.
    EXPECT_EQ(str(lines), str(QStringList{"Name;\"Qty;Count\"", "\"\";3", "\"a\";", "\"b;c\";2"}));

    // This routine takes its separator from the global settings instead of an argument. With a
    // comma in force, the semicolon in "Qty;Count" is ordinary text and needs no quotes.
    systemlocalecopy.listSeparator = ',';
    savelistviewcsv(view.get(), file);
    loadlistfromfile(lines, file);
    EXPECT_EQ(str(lines.at(0)), "Name,Qty;Count");
}

TEST_F(ListViews, ChartSortKey)
{
    // The key is a sign mark, then the absolute value with two decimals, filled up on the left
    // with "~". Negative values get "*", which comes just before "+" in ASCII.
    const struct {
        double value;
        const char *key;
    } rows[] = {{0, "+~~~~~0.00"}, {12.5, "+~~~~12.50"}, {-3, "*~~~~~3.00"}, {1234567.89, "+1234567.89"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(chartsortkey(r.value), r.key);
    }
}

TEST_F(ListViews, ChartBarsLargestFirstWithOthers)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 11; ++i)
        rows << QStringList{QStringLiteral("L%1").arg(i), QString::number(i), "A"};
    rows << QStringList{"Big", "1234567.89", "A"};
    rows << QStringList{"Huge", "12345678", "B"};
    auto view = makeview({"Label", "Value", "Group"}, rows);

    // The arguments are the filter column, label column, value column, filter text and the largest
    // number of bars. Twelve rows are in group A; the ten largest are Big and L11 down to L3, and
    // L2 and L1 add up to the 3 in "Others". "Huge" is in group B and stays out.
    const QList<tchartbar> bars = chartbarsfromlistview(view.get(), 2, 0, 1, "A", 10);
    ASSERT_EQ(bars.size(), 11);
    EXPECT_EQ(bars.at(0), (tchartbar{"Big", 1234567.89}));
    EXPECT_EQ(bars.at(1), (tchartbar{"L11", 11}));
    EXPECT_EQ(bars.at(9), (tchartbar{"L3", 3}));
    EXPECT_EQ(bars.at(10), (tchartbar{"Others", 3}));

    // No filter: values of ten million and more still sort by value; a negative value is summed
    // into "Others" with the rest.
    view->addTopLevelItem(new QTreeWidgetItem(QStringList{"Loss", "-5", "A"}));
    view->addTopLevelItem(new QTreeWidgetItem(QStringList{"Gain", "5", "A"}));
    // A filter column of -1 takes in every row.
    const QList<tchartbar> all = chartbarsfromlistview(view.get(), -1, 0, 1, QString(), 2);
    EXPECT_EQ(all.at(0).label, "Huge");
    EXPECT_EQ(all.at(1).label, "Big");
    // 1 to 11 add up to 66; Gain and Loss cancel out.
    EXPECT_EQ(all.at(2), (tchartbar{"Others", 66 + 5 - 5}));

    // With no bars allowed, even a single matching row goes into "Others".
    const QList<tchartbar> none = chartbarsfromlistview(view.get(), 0, 0, 1, "Gain", 0);
    EXPECT_EQ(none, (QList<tchartbar>{{"Others", 5}}));
}

TEST_F(ListViews, ChartBarsOrderedByValueWhateverTheSign)
{
    auto view = makeview({"Label", "Value"}, {{"Small loss", "-1"},
                                              {"Big loss", "-2500000"},
                                              {"Million", "1000000"},
                                              {"Nine", "9"},
                                              {"Zero", "0"},
                                              {"Loss", "-5"}});
    const QList<tchartbar> bars = chartbarsfromlistview(view.get(), -1, 0, 1, QString(), 10);
    QStringList labels;
    for (const tchartbar &bar : bars)
        labels << bar.label;
    // Ten bars are allowed for six rows, so no "Others" bar appears. Sorting by size without the
    // sign would put "Big loss" first.
    EXPECT_EQ(labels, (QStringList{"Million", "Nine", "Zero", "Small loss", "Loss", "Big loss"}));
    // The bars left out are the smallest values.
    const QList<tchartbar> two = chartbarsfromlistview(view.get(), -1, 0, 1, QString(), 2);
    // Million and Nine are shown; 0, -1, -5 and -2500000 make up the rest.
    EXPECT_EQ(two.at(2), (tchartbar{"Others", -2500006}));
}

TEST_F(ListViews, SmallAccessors)
{
    auto view = makeview({"Name", "A", "B"}, {{"Job", "1"}, {"other", "2"}, {"JOB", "3", "x"}});
    // Case is ignored and the last match wins: row 0 holds "Job", yet row 2 with "JOB" is
    // returned. The whole caption has to match, so "jo" finds nothing.
    EXPECT_EQ(findlistitem(view.get(), "job"), view->topLevelItem(2));
    EXPECT_EQ(findlistitem(view.get(), "jo"), nullptr);

    QTreeWidgetItem *row = view->topLevelItem(0);
    // Sub-items count from the column after the caption, so index 0 is column 1. A missing cell, a
    // negative index or a null row reads as an empty text.
    EXPECT_EQ(getsubitem(row, 0), "1");
    EXPECT_EQ(getsubitem(row, 1), "");
    EXPECT_EQ(getsubitem(row, -1), "");
    EXPECT_EQ(getsubitem(nullptr, 0), "");
    // Sub-item 3 is column 4, so the row grows from two columns to five, and the skipped sub-item
    // 2 reads as empty.
    setsubitem(row, 3, "late");
    EXPECT_EQ(row->columnCount(), 5);
    EXPECT_EQ(getsubitem(row, 3), "late");
    EXPECT_EQ(getsubitem(row, 2), "");

    clearlistview(view.get());
    EXPECT_EQ(view->topLevelItemCount(), 0);

    QComboBox combo;
    combo.addItems({"Alpha", "Beta"});
    // Matching ignores case. An unknown text leaves the selection alone unless the last argument
    // is true, in which case it is added and selected; the count of 3 shows that "beta" was not
    // added a second time.
    selectcombotext(&combo, "beta", false);
    EXPECT_EQ(combo.currentText(), "Beta");
    selectcombotext(&combo, "Gamma", false);
    EXPECT_EQ(combo.currentText(), "Beta");
    selectcombotext(&combo, "Gamma", true);
    EXPECT_EQ(combo.currentText(), "Gamma");
    EXPECT_EQ(combo.count(), 3);
}

TEST_F(ListViews, MessagesGoThroughTheDialogLayer)
{
    scripteddialogs dialogs;
    // One answer for each message to come: two shown directly and one raised by the file routine.
    dialogs.answer(mrok);
    dialogs.answer(mrok);
    dialogs.answer(mrok);
    warningmessage("Careful", "Title");
    infomessage("Done");
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.questions().at(0).dlgtype, tmsgdlgtype::warning);
    EXPECT_EQ(dialogs.questions().at(0).title, "Title");
    EXPECT_EQ(dialogs.questions().at(0).message, "Careful");
    EXPECT_EQ(dialogs.questions().at(1).dlgtype, tmsgdlgtype::information);
    EXPECT_EQ(dialogs.questions().at(1).title, "");

    // As start-up installs it for the file routines.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setfilewarninghandler([](const QString &text) { warningmessage(text, QString()); });
    savelisttofile({"JOB=1", "R=1;2;3"}, dir.filePath("job.oma"));
    // The handler is global and would outlive this test, so it is removed before the scripted
    // dialogs go away.
    setfilewarninghandler({});
    ASSERT_EQ(dialogs.questions().size(), 3);
    EXPECT_EQ(dialogs.lastquestion().message, "Saving OMA file as a text file");
    EXPECT_EQ(dialogs.lastquestion().dlgtype, tmsgdlgtype::warning);
}

TEST_F(ListViews, ChooseFolderThroughThePicker)
{
    QMainWindow main;
    // The main form is a local window known to the dialog layer by pointer, so it must be cleared
    // before the function returns. The same goes for the picker below, which refers to local
    // variables.
    setmainform(&main);
    struct pickercall {
        QWidget *owner = nullptr;
        QString title;
        QString start;
        int calls = 0;
    } seen;
    bool confirm = true;
    QString answer;
    setfolderpicker([&](QWidget *owner, const QString &title, const QString &start, QString &chosen) {
        // The right-hand side is built before the assignment, so the old count is read first and
        // goes up by one.
        seen = {owner, title, start, seen.calls + 1};
        chosen = answer;
        return confirm;
    });

    struct row {
        int kind;
        bool confirm;
        const char *answer;
        const char *expected;
        int calls;
    };
    // Kind 1 trims the answer and makes it end in exactly one slash; cancelling gives an empty
    // folder. Kind 2 takes the answer as it is and falls back to the start folder on cancel. Kind
    // 0 also takes it as it is. An unknown kind such as 7 never opens the picker and leaves the
    // folder untouched.
    const row rows[] = {
        {1, true, " /data/jobs ", "/data/jobs/", 1},
        {1, true, "/data/jobs/", "/data/jobs/", 1},
        {1, false, "", "", 1},
        {2, true, "/data/jobs", "/data/jobs", 1},
        {2, false, "", "/start", 1},
        {0, true, "/data/x", "/data/x", 1},
        {7, true, "/data/x", "unchanged", 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.kind) + " " + r.answer);
        // Resets the call count too, so each row is counted on its own.
        seen = {};
        confirm = r.confirm;
        answer = r.answer;
        QString folder = "unchanged";
        choosefolder("Pick", "/start", r.kind, folder);
        EXPECT_EQ(folder, r.expected);
        EXPECT_EQ(seen.calls, r.calls);
        if (r.calls) {
            EXPECT_EQ(seen.owner, &main);
            EXPECT_EQ(seen.title, "Pick");
            EXPECT_EQ(seen.start, "/start");
        }
    }
    setfolderpicker({});
    setmainform(nullptr);
}

TEST_F(ListViews, BusyCursorIsOneSetting)
{
    showbusycursor();
    showbusycursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so two pushes would need two restores. One call here
    // is enough to bring back the normal cursor, however often the busy one was requested.
    shownormalcursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ListViews, CaptureAndFocusOnTheActiveWindow)
{
    QWidget window;
    window.resize(200, 100);
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::red);
    window.setPalette(pal);
    auto *edit = new QLineEdit(&window);
    // Keeps the edit field away from the pixel at 10, 10 that is sampled below.
    edit->move(100, 50);
    window.show();
    window.activateWindow();
    // Activation arrives through the event loop. Both the capture and hasFocus() depend on the
    // active window, so going on without it would make no sense.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QPixmap client;
    capturewindow(false, client);
    // The client capture is as large as the screen, not the 200 by 100 window; the window's
    // contents start at its top left corner. The whole-window capture below is sized to the frame
    // instead.
    EXPECT_EQ(client.size(), window.screen()->geometry().size());
    EXPECT_EQ(client.toImage().pixelColor(10, 10), QColor(Qt::red));

    QPixmap whole;
    capturewindow(true, whole);
    EXPECT_EQ(whole.size(), window.frameGeometry().size());

    edit->setEnabled(false);
    // A disabled widget is skipped without an error, and so is a null pointer at the end.
    trysetfocus(edit);
    EXPECT_FALSE(edit->hasFocus());
    edit->setEnabled(true);
    trysetfocus(edit);
    EXPECT_TRUE(edit->hasFocus());
    trysetfocus(nullptr);
}

} // namespace

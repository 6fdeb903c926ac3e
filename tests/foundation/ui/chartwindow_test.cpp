// The chart window: counts, sums and averages per category, the mode boxes, the Y column needed for
// sums, the bar limit; offscreen with Qt Charts.

#include "common/testsupport.h"
#include "foundation/ui/chartwindow.h"
#include "platform/formatsettings.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Column 0 is the lab and column 1 the value, both as text. The tree owns its items and the caller
// owns the tree, which must outlive whatever points at it.
std::unique_ptr<QTreeWidget> view(const QList<QStringList> &rows)
{
    auto v = std::make_unique<QTreeWidget>();
    v->setHeaderLabels({QStringLiteral("Lab"), QStringLiteral("Value")});
    for (const QStringList &row : rows)
        v->addTopLevelItem(new QTreeWidgetItem(row));
    return v;
}

TEST(ChartWindow, CategoriesCountSumAndAverage)
{
    auto v = view({{"A", "1"}, {"B", "4"}, {"A", "2"}});
    // Counting needs no Y column, so -1 is passed for it.
    EXPECT_EQ(chartcategories(v.get(), 0, -1, tchartmode::occurs),
              (QList<tchartrow>{{"A", "2"}, {"B", "1"}}));
    const QList<tchartrow> averages = chartcategories(v.get(), 0, 1, tchartmode::average);
    ASSERT_EQ(averages.size(), 2);
    // The number arrives as text that may carry a decimal comma, so the comma is made a dot before
    // it is read. For "A" it is (1 + 2) / 2 = 1.5.
    EXPECT_DOUBLE_EQ(QString(averages.at(0).y).replace(',', '.').toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(QString(averages.at(1).y).replace(',', '.').toDouble(), 4.0);
    EXPECT_EQ(chartcategories(v.get(), 0, 1, tchartmode::sum).at(0).x, "A");
    // Categories from another column, and rows without that cell, count under an empty category.
    EXPECT_EQ(chartcategories(v.get(), 1, -1, tchartmode::occurs).size(), 3);
}

TEST(ChartWindow, MakeDrawsAtMostTheBarsAsked)
{
    QList<QStringList> rows;
    // The leading zero and the running number make 20 different labels, L00 to L19, so each row is
    // a category of its own with a value from 1 to 20.
    for (int i = 0; i < 20; ++i)
        rows << QStringList{QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0')), QString::number(i + 1)};
    auto v = view(rows);
    // The window is declared after the tree it points to, so it is destroyed first.
    Tzychartfm w;
    w.worklistview = v.get();
    w.worktitlestr = QStringLiteral("Jobs");
    w.show();
    ASSERT_EQ(w.Xlb->count(), 2);
    EXPECT_EQ(w.PageControl1->currentWidget(), w.Selecttab);

    // The mode boxes exclude each other; a sum needs a Y column.
    w.Sumofchk->click();
    EXPECT_FALSE(w.Occurschk->isChecked());
    w.Xlb->setCurrentRow(0);
    w.Makebtn->click();
    EXPECT_FALSE(w.Chart1->isVisibleTo(&w));
    EXPECT_EQ(w.Datalv->topLevelItemCount(), 0);

    w.ylb->item(1)->setCheckState(Qt::Checked);
    // Checking a second Y column has to clear the first, so "Value" is checked again below before
    // the sum is made.
    w.ylb->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(w.ylb->item(1)->checkState(), Qt::Unchecked) << "one Y column at most";
    w.ylb->item(1)->setCheckState(Qt::Checked);
    w.Maxbarsed->clear(); // 15 bars
    w.Makebtn->click();
    EXPECT_EQ(w.PageControl1->currentWidget(), w.Charttab);
    // The limit applies to the bars only; the data list still shows all 20 categories.
    EXPECT_EQ(w.Datalv->topLevelItemCount(), 20);
    auto *series = qobject_cast<QBarSeries *>(w.Chart1->chart()->series().first());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->barSets().size(), 1);
    EXPECT_EQ(series->barSets().first()->count(), 16) << "15 bars and Others";
    // The bars do not follow the order of the rows: the first one is 20, the value of the last row
    // added.
    EXPECT_DOUBLE_EQ(series->barSets().first()->at(0), 20);
    EXPECT_EQ(w.Chart1->chart()->title(), "Jobs");
    w.close();
}

} // namespace

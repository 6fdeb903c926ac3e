// The chart window and the chart routine of the list views.

#include "foundation/ui/chartwindow.h"

#include "foundation/conversions.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <memory>

namespace
{

// A row may hold fewer columns than the view shows. Such a cell reads as empty text, so the row
// still takes part.
QString cell(const QTreeWidgetItem *item, int column)
{
    return column < item->columnCount() ? item->text(column) : QString();
}

} // namespace

// One pass over the top-level rows gathers totals per X text in a hash, and a second pass turns
// them into text in sorted order. Child items are not visited. With rows A/2, B/5 and A/4, occurs
// gives A 1+1 = 2 and B 1, sum gives A 6 and B 5, and average gives A 6/2 = 3 and B 5/1 = 5, the
// last two through floattostr2dp.
QList<tchartrow> chartcategories(QTreeWidget *view, int xcolumn, int ycolumn, tchartmode mode)
{
    struct tsum {
        int count = 0;
        double sum = 0;
    };
    QHash<QString, tsum> sums;
    // The hash has no usable order of its own, so each category is noted here once, when it is
    // first met.
    QStringList order;
    if (!view || xcolumn < 0)
        return {};
    for (int r = 0; r < view->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = view->topLevelItem(r);
        const QString x = cell(item, xcolumn);
        if (!sums.contains(x))
            order << x;
        // operator[] inserts a zeroed entry for a new category, so the contains() test above has
        // to come first.
        tsum &s = sums[x];
        // In average mode each row of the category counts towards the divisor, whatever its Y cell
        // holds.
        if (mode != tchartmode::sum)
            ++s.count;
        if (mode != tchartmode::occurs && ycolumn >= 0)
            s.sum += strtofloatsafe(cell(item, ycolumn));
    }
    std::sort(order.begin(), order.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    QList<tchartrow> rows;
    for (const QString &x : order) {
        // value() returns a copy. The const reference keeps that copy alive until the end of the
        // loop body.
        const tsum &s = sums.value(x);
        QString y;
        switch (mode) {
        case tchartmode::occurs:
            y = QString::number(s.count);
            break;
        case tchartmode::sum:
            y = floattostr2dp(s.sum);
            break;
        case tchartmode::average:
            y = s.count == 0 ? QString() : floattostr2dp(s.sum / s.count);
            break;
        }
        rows.append({x, y});
    }
    return rows;
}

// Rebuilds the bars, axes and titles of a chart that already has a bar series. The series object
// itself stays and is refilled, so the chart can be drawn again any number of times. It returns
// with nothing changed when the first series is not a QBarSeries.
void chartfromlistview(QChart *chart, QTreeWidget *view, int filtercolumn, int labelcolumn, int valuecolumn,
                       const QString &filtervalue, const QString &bottomtitle, const QString &lefttitle,
                       const QString &title, int maximumbars)
{
    if (!chart || chart->series().isEmpty())
        return;
    auto *series = qobject_cast<QBarSeries *>(chart->series().first());
    if (!series)
        return;
    // clear() also deletes the old bar sets. Without it a second run would draw its bars beside
    // those of the first.
    series->clear();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    const QList<tchartbar> bars =
        chartbarsfromlistview(view, filtercolumn, labelcolumn, valuecolumn, filtervalue, maximumbars);
    auto *set = new QBarSet(lefttitle);
    QStringList labels;
    // Both limits start at 0, so the value axis includes the zero line: bars of 3 and 8 give 0 to
    // 8, bars of -4 and 5 give -4 to 5.
    double low = 0, high = 0;
    for (const tchartbar &bar : bars) {
        *set << bar.value;
        labels << bar.label;
        low = std::min(low, bar.value);
        high = std::max(high, bar.value);
    }
    series->append(set);
    auto *xaxis = new QBarCategoryAxis;
    xaxis->append(labels);
    xaxis->setTitleText(bottomtitle);
    auto *yaxis = new QValueAxis;
    // With no bars, or only zero ones, low and high are both 0. The axis then runs from 0 to 1 and
    // not over an empty range.
    yaxis->setRange(low, high > low ? high : low + 1);
    yaxis->setTitleText(lefttitle);
    // The axes go to the chart first, since a series can only be attached to an axis its chart
    // already holds.
    chart->addAxis(xaxis, Qt::AlignBottom);
    chart->addAxis(yaxis, Qt::AlignLeft);
    series->attachAxis(xaxis);
    series->attachAxis(yaxis);
    chart->setTitle(title);
}

// Builds the three tabs and the Close button once. The column lists stay empty here because the
// list view is not known yet; FormShow fills them at each opening. Widgets and layouts belong to
// their Qt parents, so the destructor has nothing to free.
Tzychartfm::Tzychartfm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("zychartfm"));
    setWindowTitle(QStringLiteral("Create Chart"));
    resize(784, 561);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    Selecttab = new QWidget;
    Selecttab->setObjectName(QStringLiteral("Selecttab"));
    auto *select = new QHBoxLayout(Selecttab);
    auto *xside = new QVBoxLayout;
    Xlab = new QLabel(QStringLiteral("Select 'X' item"), Selecttab);
    Xlab->setObjectName(QStringLiteral("Xlab"));
    Xlb = new QListWidget(Selecttab);
    Xlb->setObjectName(QStringLiteral("Xlb"));
    xside->addWidget(Xlab);
    xside->addWidget(Xlb);
    select->addLayout(xside);
    auto *ypnl = new QWidget(Selecttab);
    ypnl->setObjectName(QStringLiteral("Ypnl"));
    auto *yside = new QVBoxLayout(ypnl);
    Occurschk = new QCheckBox(QStringLiteral("Occurs"), ypnl);
    Occurschk->setObjectName(QStringLiteral("Occurschk"));
    // One mode is checked from the start, and modeclicked keeps it that way.
    Occurschk->setChecked(true);
    Sumofchk = new QCheckBox(QStringLiteral("Sum of"), ypnl);
    Sumofchk->setObjectName(QStringLiteral("Sumofchk"));
    Averagechk = new QCheckBox(QStringLiteral("Average of"), ypnl);
    Averagechk->setObjectName(QStringLiteral("Averagechk"));
    ylb = new QListWidget(ypnl);
    ylb->setObjectName(QStringLiteral("ylb"));
    for (QWidget *w : {static_cast<QWidget *>(Occurschk), static_cast<QWidget *>(Sumofchk),
                       static_cast<QWidget *>(Averagechk), static_cast<QWidget *>(ylb)})
        yside->addWidget(w);
    select->addWidget(ypnl);
    Makebtn = new QPushButton(QStringLiteral("Make"), Selecttab);
    Makebtn->setObjectName(QStringLiteral("Makebtn"));
    select->addWidget(Makebtn, 0, Qt::AlignBottom);
    PageControl1->addTab(Selecttab, QStringLiteral("Selection"));

    Charttab = new QWidget;
    Charttab->setObjectName(QStringLiteral("Charttab"));
    auto *chartlayout = new QVBoxLayout(Charttab);
    auto *chart = new QChart;
    auto *series = new QBarSeries;
    series->setObjectName(QStringLiteral("Series1"));
    // chartfromlistview refills this series and does nothing on a chart without one, so it must be
    // added here.
    chart->addSeries(series);
    chart->legend()->setVisible(false);
    Chart1 = new QChartView(chart, Charttab);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // Hidden until MakebtnClick has drawn something into it.
    Chart1->setVisible(false);
    chartlayout->addWidget(Chart1);
    PageControl1->addTab(Charttab, QStringLiteral("Chart"));

    Datasourcetab = new QWidget;
    Datasourcetab->setObjectName(QStringLiteral("Datasourcetab"));
    auto *datalayout = new QVBoxLayout(Datasourcetab);
    Datalv = new QTreeWidget(Datasourcetab);
    Datalv->setObjectName(QStringLiteral("Datalv"));
    Datalv->setRootIsDecorated(false);
    Datalv->setHeaderLabels({QStringLiteral("X"), QStringLiteral("Y")});
    Datalv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Datalv->setSelectionBehavior(QAbstractItemView::SelectRows);
    datalayout->addWidget(Datalv);
    auto *maxrow = new QHBoxLayout;
    auto *maxlab = new QLabel(QStringLiteral("Max. Bars"), Datasourcetab);
    Maxbarsed = new QLineEdit(QStringLiteral("15"), Datasourcetab);
    Maxbarsed->setObjectName(QStringLiteral("Maxbarsed"));
    maxlab->setBuddy(Maxbarsed);
    maxrow->addWidget(maxlab);
    maxrow->addWidget(Maxbarsed);
    maxrow->addStretch();
    datalayout->addLayout(maxrow);
    PageControl1->addTab(Datasourcetab, QStringLiteral("Data Source"));

    Closebtn = new QPushButton(QStringLiteral("Close"), this);
    Closebtn->setObjectName(QStringLiteral("Closebtn"));
    layout->addWidget(Closebtn, 0, Qt::AlignRight);

    connect(Closebtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Makebtn, &QPushButton::clicked, this, [this] { MakebtnClick(); });
    // clicked comes from the user's clicks and not from setChecked, so the changes modeclicked
    // makes do not come back through this connection.
    for (QCheckBox *box : {Occurschk, Sumofchk, Averagechk})
        connect(box, &QCheckBox::clicked, this, [this, box] { modeclicked(box); });
    connect(ylb, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *item) { ycolumnchecked(ylb->row(item)); });
    connect(Datalv->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortlistview(this, Datalv, column, sortdir, false, false, 0); });
}

Tzychartfm::~Tzychartfm() = default;

void Tzychartfm::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Resetting then would lose the user's choice of columns, so FormShow runs only when
    // the program shows the window.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Resets the column choice for the current worklistview. The mode boxes, the bar limit and the
// last chart and its data keep their state from the previous opening.
void Tzychartfm::FormShow()
{
    switchmode = false;
    sortdir = false;
    Xlb->clear();
    ylb->clear();
    if (worklistview) {
        QTreeWidgetItem *header = worklistview->headerItem();
        // Both lists get one entry per column in column order. MakebtnClick relies on this: the
        // row number in either list is the column number, so equal captions do no harm.
        for (int c = 0; c < worklistview->columnCount(); ++c) {
            Xlb->addItem(header->text(c));
            auto *item = new QListWidgetItem(header->text(c), ylb);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    PageControl1->setCurrentWidget(Selecttab);
}

// The three modes exclude each other; the one clicked stays checked.
void Tzychartfm::modeclicked(QCheckBox *box)
{
    if (switchmode)
        return;
    switchmode = true;
    // Clicking the box that is already checked makes Qt uncheck it, so it is checked again here
    // and a mode remains chosen.
    box->setChecked(true);
    for (QCheckBox *other : {Occurschk, Sumofchk, Averagechk})
        if (other != box)
            other->setChecked(false);
    switchmode = false;
}

// At most one Y column.
void Tzychartfm::ycolumnchecked(int row)
{
    // Unchecking passes without action, so having no Y column is allowed. The row test must come
    // before item(row) is used.
    if (switchmode || row < 0 || ylb->item(row)->checkState() != Qt::Checked)
        return;
    // Each setCheckState below emits itemChanged and calls this method again; the flag makes those
    // calls return at once.
    switchmode = true;
    for (int i = 0; i < ylb->count(); ++i)
        if (i != row)
            ylb->item(i)->setCheckState(Qt::Unchecked);
    switchmode = false;
}

// Turns the selection into rows in Datalv and then draws the chart from those rows, so the Data
// Source tab lists the figures behind the bars. Without an X column nothing happens.
void Tzychartfm::MakebtnClick()
{
    const int xcolumn = Xlb->currentRow();
    if (xcolumn < 0)
        return;
    int ycolumn = -1;
    for (int i = 0; i < ylb->count(); ++i)
        if (ylb->item(i)->checkState() == Qt::Checked)
            ycolumn = i;
    const tchartmode mode = Sumofchk->isChecked()     ? tchartmode::sum
                            : Averagechk->isChecked() ? tchartmode::average
                                                      : tchartmode::occurs;
    // A sum or average needs a Y column. The return comes before Datalv is cleared, so the
    // previous chart and its data stay.
    if (mode != tchartmode::occurs && ycolumn < 0) {
        Sumofchk->setFocus();
        return;
    }
    clearlistview(Datalv);
    for (const tchartrow &row : chartcategories(worklistview, xcolumn, ycolumn, mode))
        Datalv->addTopLevelItem(new QTreeWidgetItem(QStringList{row.x, row.y}));
    autosizecolumns(Datalv, true, false, nullptr);
    // A limit of 0 or less is replaced by the default, so -3 gives 15 bars at most.
    int maxbars = strtointsafe(Maxbarsed->text());
    if (maxbars <= 0)
        maxbars = 15;
    // Labels come from column 0 and values from column 1 of Datalv, the X and Y texts just added.
    chartfromlistview(Chart1->chart(), Datalv, -1, 0, 1, QString(), Xlb->item(xcolumn)->text(),
                      mode == tchartmode::occurs ? QStringLiteral("Occurs") : QString(), worktitlestr,
                      maxbars);
    PageControl1->setCurrentWidget(Charttab);
    Chart1->setVisible(true);
}

void showchartwindow(QTreeWidget *view, const QString &title)
{
    // Kept while the form it was first opened from lives, and made again after that.
    static QPointer<Tzychartfm> window;
    if (!window)
        window = new Tzychartfm(view ? view->window() : nullptr);
    // Set before exec(), because showing the window runs FormShow, which reads the columns from
    // this view.
    window->worklistview = view;
    window->worktitlestr = title;
    window->exec();
    // exec() returns only when the window is closed. The window outlives the call and the view may
    // not, so the pointer is dropped.
    window->worklistview = nullptr;
}

// C linkage keeps the exported name unmangled, so the loader can find it by its text. The
// parameters must match the loader's function pointer type, as the lookup by name does not check
// them.
extern "C" void orbilex_showchartwindow(QTreeWidget *view, const QString &title)
{
    showchartwindow(view, title);
}

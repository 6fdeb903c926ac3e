#pragma once
// The chart window "Create Chart": the rows of any list view counted, summed or averaged per value of
// one column and drawn as bars (Qt Charts). Opened from the form popup menu on the list view under the
// mouse, with the calling window's caption as the title. Not part of foundation_ui: it is the module
// orbilex_chartwindow beside the program.

#include "foundation/ui/listviews.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

enum class tchartmode { occurs, sum, average };

// One result row: the category and its count, sum or average as text.
struct tchartrow {
    QString x;
    QString y;
    bool operator==(const tchartrow &) const = default;
};

// Per category of the X column (the row's caption for column 0), in ascending text order: the number
// of rows, the sum of the Y column (2 decimals) or its average (2 decimals).
QList<tchartrow> chartcategories(QTreeWidget *view, int xcolumn, int ycolumn, tchartmode mode);

// Fills the chart's bars from the list view (chartbarsfromlistview) with its titles; nothing when
// the chart has no series.
void chartfromlistview(QChart *chart, QTreeWidget *view, int filtercolumn, int labelcolumn, int valuecolumn,
                       const QString &filtervalue, const QString &bottomtitle, const QString &lefttitle,
                       const QString &title, int maximumbars);

class Tzychartfm : public QDialog
{
    Q_OBJECT

public:
    explicit Tzychartfm(QWidget *parent = nullptr);
    ~Tzychartfm() override;
    Tzychartfm(const Tzychartfm &) = delete;
    Tzychartfm &operator=(const Tzychartfm &) = delete;

    void FormShow();
    void MakebtnClick();
    void modeclicked(QCheckBox *box);
    void ycolumnchecked(int row);

    QTreeWidget *worklistview = nullptr;
    QString worktitlestr;
    bool switchmode = false;
    bool sortdir = false;

    QTabWidget *PageControl1 = nullptr;
    QWidget *Selecttab = nullptr;
    QWidget *Charttab = nullptr;
    QWidget *Datasourcetab = nullptr;
    QLabel *Xlab = nullptr;
    QListWidget *Xlb = nullptr;
    QCheckBox *Occurschk = nullptr;
    QCheckBox *Sumofchk = nullptr;
    QCheckBox *Averagechk = nullptr;
    QListWidget *ylb = nullptr;
    QPushButton *Makebtn = nullptr;
    QChartView *Chart1 = nullptr;
    QTreeWidget *Datalv = nullptr;
    QLineEdit *Maxbarsed = nullptr;
    QPushButton *Closebtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// The program's chart window, made on first use: shown modally for the list view with the title.
void showchartwindow(QTreeWidget *view, const QString &title);

// The chart window is built as a module of its own beside the program, which loads it when the window
// is first opened (foundation/ui/chartwindowloader.h). Its one entry, looked up by this name, is
// showchartwindow.
#define ORBILEX_CHARTWINDOW_ENTRY "orbilex_showchartwindow"
extern "C" void orbilex_showchartwindow(QTreeWidget *view, const QString &title);

#pragma once
// The power-range grid: which sphere and cylinder combinations (or base and addition combinations of a
// semi-finished blank) a lens range is made in, held as a fixed grid of cells and as a compact list of
// rules, each naming a block or a staircase of cells. Rules to grid and grid to rules are exact inverses
// for the cells the rules set.
//
// Rule: "sphfrom:cylfrom:sphto:cylto:shape" in dioptres, shape B (block), C (block with its lower right
// corner cut), 1 to 4 (staircases); base/add rule: "base:addfrom::addto:eye".

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class QTableWidget;

class rangedefn
{
public:
    static constexpr int minrow = -120;
    static constexpr int maxrow = 120;
    static constexpr int maxcol = 32;
    static constexpr int rows = maxrow - minrow + 1;
    static constexpr int cols = maxcol + 1;
    using tgriddata = std::array<std::array<std::uint8_t, cols>, rows>;

    // Selection: how a selected cell changes.
    static constexpr int selecttoggle = 10;
    static constexpr int selectset = 20;
    static constexpr int selectclear = 30;

    rangedefn();
    void init();
    void done();

    QStringList rules;
    std::uint8_t gridsetcode = 0;
    tgriddata data{};
    std::array<std::array<QString, cols>, rows> ValueData;
    int gridfixedrows = 1, gridfixedcols = 1;
    int minsph = -3000, maxsph = 3000;
    int rulesminrowset = 9999, rulesmaxrowset = -9999, rulesmincolset = 9999, rulesmaxcolset = -9999;
    int startgridcyl = 0, endgridcyl = 800, startgridsph = -3000, endgridsph = 3000;
    int startgridadd = 0, endgridadd = 800, startgridbase = 0, endgridbase = 0;
    bool reverserows = false;
    bool minuscyl = false;
    QString CurrentEditbox, CurrentEditvalue, LastEditKeypress, LastEditKeyDown;
    bool iweditable = false;
    int selectmethod = selecttoggle;
    QString defvalueid;
    QStringList outofstocks;
    QStringList valueforrules;
    QStringList baselist;
    QStringList addlist;
    bool highcyl = false;
    QString cell00;
    QStringList Colorusedlist, Colordialist;
    bool usecolorlist = false;
    QString Thisdia;
    int Thisdiacolor = 0, ThisOutofrangecolor = 0;

    // Conversions between powers and grid rows and columns.
    int findrowfromsph(int sph) const;
    static int findsphfromrow(int row) { return row * 25; }
    int findcolfromcyl(int cyl) const;
    static int findcylfromcol(int col) { return col * 25; }
    static int findcolfromadd(int add);
    static int findaddfromcol(int col) { return col * 25; }
    static QString makebase(int base);
    static void findbaseeye(const QString &text, int &base, QString &eye);
    int findrowfrombase(int base, const QString &eye) const;
    int findbasefromrow(int row, QString &eye) const;
    bool validbase(int base, const QString &eye) const;
    bool validadd(int add) const;
    int minbase() const;
    int maxbase() const;
    static void swopover(int &a, int &b);
    static void transpose(int &sph, int &cyl);
    static void transposeplus(int &sph, int &cyl);

    std::uint8_t finddata(int row, int col) const;
    void setdata(int row, int col, std::uint8_t value);
    QString findvaluedata(int row, int col) const;
    void SetValueData(int row, int col, const QString &text);
    std::uint8_t findsphcyldata(int sph, int cyl) const;
    bool withinsetrange(int sph, int cyl) const;
    void findfirst(int &sph, int &cyl) const;
    void findlast(int &sph, int &cyl) const;
    void findsffirst(int &base, int &add, QString &eye) const;

    void cleardata();
    void clearvaluedata();
    void clearrules();
    static QString makerule(int startsph, int endsph, int startcyl, int endcyl, const QString &formcode);
    void addrule(int startsph, int endsph, int startcyl, int endcyl, const QString &formcode);
    void rulestodata(std::uint8_t value);
    void sfrulestodata(std::uint8_t value);
    void datatorules(std::uint8_t value);
    void setbases(const QStringList &aruleslist);
    void rulesasblocks(QStringList &blocklist) const;
    void setelements(QChar ruletype, int atop, int aleft, int abottom, int aright, tgriddata &workdata,
                     std::uint8_t value);
    void setworkdata(int row, int col, tgriddata &workdata, std::uint8_t value);

    // Display on a string grid (a table widget): rows of spheres (or bases), columns of cylinders (or adds).
    int findgridrowfromsph(int sph) const;
    int findgridsphfromrow(int row) const;
    int findgridcolfromcyl(int cyl) const;
    int findgridcylfromcol(int col) const;
    void findgridrowcolfromsphcyl(int &gridrow, int &gridcol, int sph, int cyl) const;
    int findgridrowfrombase(int base, const QString &eye) const;
    int findgridbasefromrow(int row, QString &eye) const;
    int findgridcolfromadd(int add) const;
    int findgridaddfromcol(int col) const;
    void findgridrowcolfrombaseadd(int &gridrow, int &gridcol, const QString &eye, int add, int base) const;

    void drawgrid(QTableWidget *grid, bool areversesph, bool aminuscyl);
    void drawsetgrid(QTableWidget *grid, bool areversesph, bool aminuscyl);
    void drawpartgrid(QTableWidget *grid, int startsph, int endsph, int startcyl, int endcyl);
    void drawsetsfgrid(QTableWidget *grid, bool areverserows);
    void drawpartsfgrid(QTableWidget *grid, int startadd, int endadd);
    void readgrid(QTableWidget *grid);
    void setselection(int startsph, int endsph, int startcyl, int endcyl);
    void markselection(int startsph, int endsph, int startcyl, int endcyl, bool tobeset);
    void setfocus(QTableWidget *grid, bool &movingfocusflag, int sph, int cyl);
    void setsffocus(QTableWidget *grid, bool &movingfocusflag, const QString &eye, int add, int base);
    bool colorassigned(QColor acolor, QString &assigneddia) const;
    QColor assignnextcolor(QColor currcolor, const QString &adia);
    static QColor nextpalettecolor(int index, const QString &diameter);

private:
    static int clamprow(int row);
    static int clampcol(int col);
    bool rowmatches(const tgriddata &work, int row, int a, int b, std::uint8_t value) const;
    void widenbounds(int r1, int r2, int c1, int c2);
};

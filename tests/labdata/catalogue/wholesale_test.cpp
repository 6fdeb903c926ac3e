/*
 * Checks the text forms of wholesale orders, stock lines and semi-finished lines. Orders and
 * semi-finished lines are decoded, encoded and decoded again, and the second output must equal the
 * first. Stock lines also carry a detail text whose layout depends on the category, so its packing
 * and unpacking are tested separately.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/wholesale.h"

using cataloguetest::CatalogueTest;

TEST_F(CatalogueTest, WholesaleOrderLines)
{
    struct row {
        const char *line;
        QStringList fields; // prodcode, patient, qty, sph, cyl, dia, eye, descrip, opc, status
        const char *encoded;
    };
    // Short lines are filled up to ten columns. Blanks around the product code are kept here, and
    // an empty code is written as a pair of quotes rather than as nothing.
    const row rows[] = {
        {"SV15,Smith,2,2.00,-0.50,70,R,\"Single, 1.5\",OPC1,S",
         {"SV15", "Smith", "2", "2.00", "-0.50", "70", "R", "Single, 1.5", "OPC1", "S"},
         "SV15,Smith,2,2.00,-0.50,70,R,\"Single, 1.5\",OPC1,S"},
        {",Jones", {"", "Jones", "", "", "", "", "", "", "", ""}, "\"\",Jones,,,,,,,,"},
        {" SV ,,1", {" SV ", "", "1", "", "", "", "", "", "", ""}, " SV ,,1,,,,,,,"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        wlcorderdefn w;
        w.wlcdecode(QString::fromLatin1(r.line));
        EXPECT_EQ(QStringList({w.inprodcode, w.inpatient, w.inqty, w.insph, w.incyl, w.india, w.ineye,
                               w.indescrip, w.inopccode, w.instatus}),
                  r.fields);
        const QString once = w.wlcencode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        wlcorderdefn again;
        again.wlcdecode(once);
        EXPECT_EQ(again.wlcencode(), once);
    }
    wlcorderdefn w;
    w.wlcdecode(QString::fromLatin1(rows[0].line));
    // The id joins the product code, the packed diameter and powers, and the eye: SV15, then "70
    // 2.00 -0.50", then R.
    EXPECT_EQ(w.makeid(), QStringLiteral("SV1570  2.00 -0.50R"));
    EXPECT_TRUE(w.semifinished());
    w.clearOPC();
    // Joining both texts lets one comparison show that clearOPC emptied the two fields.
    EXPECT_EQ(w.inopccode + w.instatus, QString());
}

TEST_F(CatalogueTest, WholesaleStockLinesAndDetails)
{
    // Powers are passed in hundredths, so 200 is written 2.00 and -50 is written -0.50, each
    // right-aligned in six characters after a two-digit diameter.
    EXPECT_EQ(wholesaledetaildefn::encodelensdetail(70, 200, -50), QStringLiteral("70  2.00 -0.50"));
    EXPECT_EQ(wholesaledetaildefn::encodelensdetail(5, 0, 0).left(2), QStringLiteral("05"));
    // The diameter keeps its last two digits, so 105 gives the same text as 5.
    EXPECT_EQ(wholesaledetaildefn::encodelensdetail(105, 0, 0).left(2), QStringLiteral("05"));

    wholesaledetaildefn w;
    w.wholesaledecode(QStringLiteral(" L ,SV15,Single,\"70  2.00 -0.50\",REF,3,OPC"));
    EXPECT_EQ(w.incategory, QStringLiteral("L"));
    EXPECT_EQ(w.indetail, QStringLiteral("70  2.00 -0.50"));
    EXPECT_EQ(w.inbin, QString());
    int dia = 0, sph = 0, cyl = 0;
    w.decodelensdetail(dia, sph, cyl);
    EXPECT_EQ(QList<int>({dia, sph, cyl}), QList<int>({70, 200, -50}));
    // Seven columns were read and eight are written, the last one empty. The quotes around the
    // detail are gone because it holds no comma.
    EXPECT_EQ(w.wholesaleencode(), QStringLiteral("L,SV15,Single,70  2.00 -0.50,REF,3,OPC,"));
    wholesaledetaildefn copy;
    copy.copyover(w);
    EXPECT_EQ(copy.wholesaleencode(), w.wholesaleencode());

    struct row {
        const char *category, *detail;
        QStringList parts;
    };
    // L gives diameter, sphere and cylinder; C skips five characters and cuts the rest into 5, 4,
    // 3 and 3; F splits the size at the x and puts the colour text before the bracket in the fifth
    // part. The unknown category Z leaves four arguments alone but still empties the fifth.
    const row rows[] = {
        {"L", "70  2.00 -0.50", {"70", "2.00", "-0.50", "F", ""}},
        {"C", "xxxxxAAAAABBBBCCCDDD", {"AAAAA", "BBBB", "CCC", "DDD", ""}},
        // The colour is given whole, not cut to its first letter.
        {"F", "52x18 Black [BLK]", {"52", "18", "Black [BLK]", "A", "Black"}},
        {"F", "52x18 Havana", {"52", "18", "Havana", "A", ""}},
        {"Z", "anything", {"u", "u", "u", "u", ""}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.detail);
        wholesaledetaildefn g;
        g.incategory = QString::fromLatin1(r.category);
        g.indetail = QString::fromLatin1(r.detail);
        // The marker "u" shows which arguments generaldecode writes and which it leaves untouched.
        QString a1 = QStringLiteral("u"), a2 = a1, a3 = a1, a4 = a1, a5 = a1;
        g.generaldecode(a1, a2, a3, a4, a5);
        EXPECT_EQ(QStringList({a1, a2, a3, a4, a5}), r.parts);
    }
}

TEST_F(CatalogueTest, SemiFinishedLinesDropTrailingEmptyFields)
{
    struct row {
        const char *line, *encoded;
    };
    // Empty fields are dropped from the end only: the note in the last column of the second row
    // keeps the empty ones before it. A line with nothing in it is written as one blank.
    const row rows[] = {
        {"ACME, SF1 ,70,4.00,2.00,R,OPC,B1,PO1,2,,,,", "ACME,SF1,70,4.00,2.00,R,OPC,B1,PO1,2"},
        {"ACME,SF1,70,4.00,,,,,,,,,,\"note, late\"", "ACME,SF1,70,4.00,,,,,,,,,,\"note, late\""},
        {"", " "},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        sflinedefn s;
        s.sflinedecode(QString::fromLatin1(r.line));
        const QString once = s.sflineencode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        sflinedefn again;
        again.sflinedecode(once);
        EXPECT_EQ(again.sflineencode(), once);
    }
    sflinedefn s;
    s.sflinedecode(QString::fromLatin1(rows[0].line));
    EXPECT_EQ(s.incode, QStringLiteral("SF1"));
    EXPECT_EQ(s.inpoline, QStringLiteral("2"));
    s.clear();
    // clear() empties the code but keeps inponum and inpoline, so the joined text is still PO1/2.
    EXPECT_EQ(s.incode + s.inponum + QLatin1Char('/') + s.inpoline, QStringLiteral("PO1/2"));
}

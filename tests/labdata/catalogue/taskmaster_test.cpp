/*
 * Checks the task table in two layers. TMObj loads a delimited file, finds its title line and
 * indexes the rows by a key made from rounded order values, so that near-equal orders reach the
 * same row. TaskMasterDefn splits one such row into named fields, with separate decoders for two
 * column layouts and for a bare key. The lookup tests go on using one loaded object, so switches
 * such as UseTable stay set until they are changed back.
 */
#include "cataloguetestutil.h"

#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "labdata/catalogue/taskmaster.h"

#include <QDir>
#include <QTemporaryDir>

using cataloguetest::CatalogueTest;

namespace
{
// A row whose column i (0-based) holds "c<i>", with some columns replaced.
QString numberedrow(int columns, std::initializer_list<std::pair<int, const char *>> set)
{
    QStringList f;
    for (int i = 0; i < columns; ++i)
        f.append(QStringLiteral("c%1").arg(i));
    // Each replaced index must be below columns, because f[column] needs an existing entry.
    for (const auto &[column, text] : set)
        f[column] = QString::fromLatin1(text);
    return f.join(QLatin1Char(','));
}

int col(const char *letters)
{
    // The index is zero-based: CN is the 92nd column and gives 91.
    return columnletterstoindex(QLatin1String(letters));
}
} // namespace

TEST_F(CatalogueTest, TaskTableKeys)
{
    struct row {
        const char *frame, *dbl, *sph, *cyl, *axis, *pd, *ht, *add, *key;
    };
    // The frame is cut to two characters and DBL to its last two digits, padded with a zero. The
    // axis goes to the nearest 5, so 92 gives 90 and 97 gives 95. A PD above 45 is taken as
    // covering both eyes and halved: 64.00 gives 32.00, while 45.00 stays. A plus cylinder is
    // transposed: 1 with +0.50 at 180 becomes 1.50 with -0.50 at 90. In the key the add stands
    // before the height, unlike in the arguments.
    const row rows[] = {
        {"RX1", "18", "-2.00", "-0.50", "92", "64.00", "22", "2.00", "RX:18:-2.00:-0.50:90:32.00:2.00:22.00"},
        {"RX1", "18", "-2.00", "-0.50", "97", "45.00", "22", "2.00", "RX:18:-2.00:-0.50:95:45.00:2.00:22.00"},
        {"RX1", "118", "-2.00", "-0.50", "87.5", "45.01", "22", "2.00",
         "RX:18:-2.00:-0.50:90:22.50:2.00:22.00"},
        {"ab", "8", "1", "0.50", "180", "30", "x", "", "ab:08:1.50:-0.50:90:30.00:0.00:0.00"},
        {"", "", "", "", "", "", "", "", ":00:0.00:0.00:0:0.00:0.00:0.00"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(TMObj::makeTMkey2(QString::fromLatin1(r.frame), QString::fromLatin1(r.dbl),
                                    QString::fromLatin1(r.sph), QString::fromLatin1(r.cyl),
                                    QString::fromLatin1(r.axis), QString::fromLatin1(r.pd),
                                    QString::fromLatin1(r.ht), QString::fromLatin1(r.add)),
                  QString::fromLatin1(r.key));
    }
    // The short key leaves out DBL, axis and height and counts the PD per eye in half millimetres:
    // 32.00 gives 64. In the next check 64.50 is above 45, so it is halved first and also gives
    // 64, not 129.
    EXPECT_EQ(TMObj::xmakeTMkey(QStringLiteral("RX1"), QStringLiteral("-2.00"), QStringLiteral("0.50"),
                                QStringLiteral("32.00"), QStringLiteral("2")),
              QStringLiteral("RX:-1.50:-0.50:64:2.00"));
    EXPECT_EQ(TMObj::xmakeTMkey(QStringLiteral("RX1"), QStringLiteral("1"), QStringLiteral("-1"),
                                QStringLiteral("64.50"), QString()),
              QStringLiteral("RX:1.00:-1.00:64:0.00"));
}

TEST_F(CatalogueTest, TaskTableFileLoadsAndFindsRows)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("tasks.csv"));
    const QString title = QStringLiteral("Eyeshape,DBL,Sph,Cyl,Axis,Add,PD,Ht");
    // The first two data rows round to the same key, since axis 92 becomes 90 and PD 64.00 becomes
    // 32. The first one stays findable and the key of the second goes to errorslist. The blank
    // frame and the repeated title add no error.
    const QStringList lines{title,
                            QStringLiteral("rx100,18,-2.00,-0.50,92,2.00,64.00,22,first"),
                            QStringLiteral("RX100,18,-2.00,-0.50,90,2.00,32,22,duplicate"),
                            QStringLiteral("QA7,20,1.00,0.00,0,0,30,18,other"),
                            QStringLiteral(",,,,,,,,blank frame"),
                            QStringLiteral("Eyeshape,DBL,Sph,,,,,,title again")};
    savelisttofile(lines, file);
    TMObj tm;
    tm.loadfile(file);
    EXPECT_EQ(tm.TMlist, lines);
    EXPECT_EQ(tm.TMDelim, QLatin1Char(','));
    EXPECT_EQ(tm.Titlestr, title);
    EXPECT_EQ(tm.errorslist, QStringList({"RX:18:-2.00:-0.50:90:32.00:2.00:22.00"}));
    QString uid;
    // None of these values needs to equal the file text: RX9 shortens to RX, axis 91 rounds to 90
    // and PD 64 halves to 32, which gives the key of the first row.
    EXPECT_EQ(tm.findTMdata2(QStringLiteral("RX9"), QStringLiteral("18"), QStringLiteral("-2"),
                             QStringLiteral("-0.5"), QStringLiteral("91"), QStringLiteral("64"),
                             QStringLiteral("22"), QStringLiteral("2"), uid),
              lines.at(1));
    EXPECT_EQ(uid, QStringLiteral("RX:18:-2.00:-0.50:90:32.00:2.00:22.00"));
    EXPECT_EQ(tm.findTMdatabyUID(QStringLiteral("QA:20:1.00:0.00:0:30.00:0.00:18.00")), lines.at(3));
    EXPECT_EQ(tm.findTMdatabyUID(QStringLiteral("nothing")), QString());
    // A failed lookup logs -1 in place of a row number.
    EXPECT_EQ(tm.TMlog.last(), QStringLiteral("-1"));
    EXPECT_EQ(tm.findTMdata2(QStringLiteral("ZZ"), QString(), QString(), QString(), QString(), QString(),
                             QString(), QString(), uid),
              QString());

    // With UseTable set, the loaded rows are no longer searched: a key that was found before now
    // gives nothing, and uid is cleared instead of keeping its old value.
    tm.UseTable = true;
    EXPECT_EQ(tm.findTMdata2(QStringLiteral("RX"), QStringLiteral("18"), QStringLiteral("-2"),
                             QStringLiteral("-0.5"), QStringLiteral("90"), QStringLiteral("64"),
                             QStringLiteral("22"), QStringLiteral("2"), uid),
              QString());
    EXPECT_EQ(uid, QString());
    EXPECT_EQ(tm.TMlog.mid(tm.TMlog.size() - 2), QStringList({"Usetable=TRUE", "UseAzure=FALSE"}));
    EXPECT_EQ(tm.findTMdatabyUID(QStringLiteral("x")), QString());
    EXPECT_EQ(tm.TMlog.last(), QStringLiteral("Find TMData by UID"));

    // Short keys find rows only in an index the caller filled with them.
    tm.UseTable = false;
    // The index maps a key to a position in TMlist, here 3. PD 60 is halved to 30 before it is
    // counted in half millimetres, so it makes the same key as the 30.00 used in the lookup.
    tm.TMnv.setnamevalue(TMObj::xmakeTMkey(QStringLiteral("QA"), QStringLiteral("1"), QStringLiteral("0"),
                                           QStringLiteral("60"), QStringLiteral("0")),
                         QStringLiteral("3"));
    EXPECT_EQ(tm.xfindTMdata(QStringLiteral("QA7"), QStringLiteral("1"), QStringLiteral("0"),
                             QStringLiteral("30.00"), QStringLiteral("0")),
              lines.at(3));
    // A PD far beyond any real one finds nothing, and is not converted to a number of half millimetres.
    EXPECT_TRUE(tm.xfindTMdata(QStringLiteral("QA7"), QStringLiteral("1"), QStringLiteral("0"),
                               QStringLiteral("-2777777777777777777777778"), QStringLiteral("0"))
                    .isEmpty());

    // The four outputs start as x, so a result that is not cleared would show.
    QString r = QStringLiteral("x"), l = r, ru = r, lu = r;
    EXPECT_EQ(tm.findTMdataboth(QStringLiteral("RX"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, r,
                                l, ru, lu),
              QString());
    EXPECT_EQ(r + l + ru + lu, QString());

    // A new load drops the rows, index and errors of the previous file even when it brings no rows
    // itself.
    tm.loadfile(QStringLiteral("mysql"));
    EXPECT_TRUE(tm.TMlist.isEmpty());
    EXPECT_EQ(tm.TMnv.count(), 0);
    EXPECT_TRUE(tm.errorslist.isEmpty());
}

TEST_F(CatalogueTest, TaskTableTitleFromTheSecondLine)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("tasks.csv"));
    QStringList title;
    // 92 columns reach exactly to CN, the last title cell that is read here. Because the first
    // line is not a title, the second one is used, and the two flag names come from its CK and CN
    // cells.
    for (int i = 0; i < 92; ++i)
        title.append(QStringLiteral("T%1").arg(i));
    title[0] = QStringLiteral("Eyeshape");
    title[col("CK")] = QStringLiteral("Mass");
    title[col("CN")] = QStringLiteral("Overall");
    savelisttofile({QStringLiteral("Version 7"), title.join(QLatin1Char(',')),
                    QStringLiteral("AB1,18,1.00,0,0,0,30,20")},
                   file);
    TMObj tm;
    tm.loadfile(file);
    EXPECT_EQ(tm.Titlestr, title.join(QLatin1Char(',')));
    EXPECT_EQ(tm.FlagMassstr, QStringLiteral("Mass"));
    EXPECT_EQ(tm.FlagOverallThickstr, QStringLiteral("Overall"));
    QString uid;
    EXPECT_EQ(tm.findTMdata2(QStringLiteral("AB"), QStringLiteral("18"), QStringLiteral("1"),
                             QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("30"),
                             QStringLiteral("20"), QStringLiteral("0"), uid),
              QStringLiteral("AB1,18,1.00,0,0,0,30,20"));
}

TEST_F(CatalogueTest, TaskTableLetteredRows)
{
    TaskMasterDefn t;
    // The row ends exactly at HF. The four flag cells cover the cases: 1 and 0 are replaced in the
    // data field by a number belonging to that flag, 19 and 4 here, while TRUE and 7 stay as they
    // are.
    t.decode(numberedrow(col("HF") + 1,
                         {{col("FV"), "1"}, {col("FW"), "TRUE"}, {col("FX"), "0"}, {col("FY"), "7"}}));
    EXPECT_EQ(t.delim, QLatin1Char(','));
    EXPECT_EQ(t.EyeshapeName, QStringLiteral("c0"));
    EXPECT_EQ(t.RightDesign, QStringLiteral("c22"));
    // From column 23 on, the front values fit groups of three, in the order vertical, horizontal,
    // centre. Centre 1 is therefore 23 + 3 + 2 = 28, and horizontal 5 is 23 + 15 + 1 = 39.
    EXPECT_EQ(t.FrontVertPrismThin[0], QStringLiteral("c23"));
    EXPECT_EQ(t.FrontCentThick[1], QStringLiteral("c28"));
    EXPECT_EQ(t.FrontHorizPrismThin[5], QStringLiteral("c39"));
    EXPECT_EQ(t.RearPuck, QStringLiteral("c%1").arg(col("AS")));
    EXPECT_EQ(t.RearVertThin[0], QStringLiteral("c54"));
    EXPECT_EQ(t.RearSubs[36], QStringLiteral("c164"));
    EXPECT_EQ(t.InsFrontPrismUp, QStringLiteral("c%1").arg(col("FP")));
    EXPECT_EQ(t.ExpPrismValFrontLeft, QStringLiteral("c%1").arg(col("HA")));
    EXPECT_EQ(t.ExpPrismAngRearRight, QStringLiteral("c%1").arg(col("HF")));
    EXPECT_TRUE(t.FlagMass1);
    EXPECT_EQ(t.FlagMass1Data, QStringLiteral("19"));
    EXPECT_TRUE(t.FlagEdgeThick);
    EXPECT_EQ(t.FlagEdgeThickData, QStringLiteral("TRUE"));
    EXPECT_FALSE(t.FlagRearThick);
    EXPECT_EQ(t.FlagRearThickData, QStringLiteral("4"));
    EXPECT_EQ(t.FlagOverallThickData, QStringLiteral("7"));
    // Columns past a short row read as empty.
    t.decode(QStringLiteral("AB1,18"));
    EXPECT_EQ(t.DBL, QStringLiteral("18"));
    // The same object held c164 here after the first row, so decoding a short row has to overwrite
    // the old values too.
    EXPECT_EQ(t.RearSubs[36], QString());
    EXPECT_EQ(t.framechange(), QStringLiteral("AB"));
}

TEST_F(CatalogueTest, TaskTableNumberedRows)
{
    // Columns are 1-based here: column n is index n - 1.
    TaskMasterDefn t;
    // Set beforehand to show that decode2 leaves this field alone, whereas keydecode further down
    // clears it.
    t.Asize = QStringLiteral("kept");
    t.decode2(numberedrow(267, {{16, "PAL-X"}, {23, "1.25"}, {30, "1.35"}, {24, " "},   {25, "2"},
                                {88, "true"},  {89, "0"},    {93, "1"},    {94, "0"},   {96, "x"},
                                {112, "1"},    {113, "2.5"}, {114, "3"},   {115, "4"},  {116, "45"},
                                {117, "0.8"},  {212, "-1"},  {213, "2"},   {214, "90"}, {215, "1.2"}}));
    EXPECT_EQ(t.Asize, QStringLiteral("kept"));
    EXPECT_EQ(t.EyeshapeName, QStringLiteral("c0"));
    // The one name in column 16 fills both designs as well.
    EXPECT_EQ(t.PALName, QStringLiteral("PAL-X"));
    EXPECT_EQ(t.LeftDesign, QStringLiteral("PAL-X"));
    EXPECT_EQ(t.RightDesign, QStringLiteral("PAL-X"));
    // Thicknesses are rounded to one decimal and written with two. Halves go to the even digit:
    // 1.25 becomes 1.20 and 1.35 becomes 1.40. A blank cell stays empty and does not become zero.
    EXPECT_EQ(t.FS_GTHK, QStringLiteral("1.20"));
    EXPECT_EQ(t.FS_THKA, QStringLiteral("1.40"));
    EXPECT_EQ(t.FS_InspectThickness, QString());
    EXPECT_EQ(t.FS_BoxCentreThick, QStringLiteral("2.00"));
    EXPECT_TRUE(t.FlagMass1);
    EXPECT_FALSE(t.FlagTempleEdge);
    EXPECT_EQ(t.FlagMass1Data, QStringLiteral("19"));
    EXPECT_EQ(t.FlagTempleEdgeData, QStringLiteral("6"));
    EXPECT_EQ(t.FlagOverallThickData, QStringLiteral("x"));
    // A drill takes six neighbouring columns, stored in hundredths, so 2.5 becomes 250. The pin
    // below has only four, and its single point -1, 2 is used for both pairs.
    EXPECT_EQ(t.Dr_FNV1, (TMDrilldefn{100, 250, 300, 400, 4500, 80}));
    EXPECT_EQ(t.Dr_RNPin, (TMDrilldefn{-100, 200, -100, 200, 9000, 120}));
    EXPECT_EQ(t.RearCombined, QStringLiteral("c266"));
    EXPECT_EQ(t.ERNRUP, QStringLiteral("c262"));

    // The key text follows the column order of the file, with the add before PD and height. The
    // lower-case frame comes back from framechange as RX.
    t.keydecode(QStringLiteral("rx1,18,-2,-0.5,90,2.00,64,22"));
    EXPECT_EQ(t.Asize, QString());
    EXPECT_EQ(t.OverallAdd, QStringLiteral("2.00"));
    EXPECT_EQ(t.OrdPD, QStringLiteral("64"));
    EXPECT_EQ(t.OrdHt, QStringLiteral("22"));
    EXPECT_EQ(t.framechange(), QStringLiteral("RX"));
}

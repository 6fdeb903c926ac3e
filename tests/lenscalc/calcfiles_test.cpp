/*
 * Exercises two table readers, front curves by index and power and thickness by power and
 * diameter, and the lens data record with its edge chart. The reader tests write a small file into
 * a temporary folder, load it and look up values on, between and beyond the stored keys. Powers,
 * curves and thicknesses are in hundredths, an index is in thousandths, and -9999 means that no
 * value was found.
 */
#include "lenscalc/calcfiles.h"
#include "lenscalc/lensdata.h"

#include "foundation/conversions.h"
#include "platform/formatsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Opens without text translation, so the line ends reach the loader as written, and replaces the
// content when the path is used again. The file is closed on return, before a loader opens it. A
// failed ASSERT leaves this helper, not the calling test.
void writefile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(BaseSelection, SectionsInFileOrderAndSignedPowerKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("basesel.ini"));
    writefile(path, "[1.5]\r\n-4.00=200\r\n-0.50=300\r\n0.00=450\r\n4.00=700\r\nempty=\r\n"
                    "[1.6]\r\n-400=150\r\n400=650\r\n");
    tfrontcurvefiledefn f;
    EXPECT_TRUE(f.loadfromfile(dir.filePath(QStringLiteral("basesel"))));
    ASSERT_EQ(f.availableindexes.size(), 2);
    // A section becomes one string of power:front pairs. Powers from zero up are padded to four
    // digits (4.00 is 0400), negative ones are not, and the row without a value is dropped.
    EXPECT_EQ(f.availableindexes.at(0), QStringLiteral("1500=-400:200|-50:300|0000:450|0400:700"));
    struct row {
        int index, power, front;
    };
    // Both keys fall back to the nearest stored value at or below them: 1530 uses section 1500,
    // and -0.60 D uses the -4.00 row. Below the lowest section or power there is nothing to fall
    // back to, hence -9999.
    const row rows[] = {{1530, 100, 450},
                        {1530, -500, -9999},
                        {1499, 100, -9999},
                        {1500, -60, 200},
                        // -0.50 D stays -0.50 D: the row is not moved to 0.00 D.
                        {1500, -50, 300},
                        {1500, -10, 300},
                        {1600, 500, 650},
                        {1740, -400, 150}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.index << " " << r.power);
        EXPECT_EQ(f.findbaseforpowerindex(r.index, r.power), r.front);
    }
    tfrontcurvefiledefn copy;
    copy.copyover(f);
    // The file name is compared without its folder and without regard to case.
    EXPECT_TRUE(copy.fileloaded(QStringLiteral("/elsewhere/BASESEL.INI")));
    EXPECT_FALSE(copy.fileloaded(QStringLiteral("other.ini")));
    tfrontcurvefiledefn none;
    EXPECT_FALSE(none.fileloaded(QStringLiteral("basesel.ini")));
    // A missing file also returns true, so the result does not tell whether a file was found.
    EXPECT_TRUE(none.loadfromfile(dir.filePath(QStringLiteral("missing.ini"))));
    EXPECT_EQ(none.findbaseforpowerindex(1500, 0), -9999);
}

TEST(BaseSelection, SectionNamesInAnyDecimalForm)
{
    EXPECT_EQ(tfrontcurvefiledefn::sectiontoindex(QStringLiteral("1.5")), 1500);
    EXPECT_EQ(tfrontcurvefiledefn::sectiontoindex(QStringLiteral("1.498")), 1498);
    EXPECT_EQ(tfrontcurvefiledefn::sectiontoindex(QStringLiteral("15")), 1500);
    EXPECT_EQ(tfrontcurvefiledefn::sectiontoindex(QStringLiteral("1500")), 1500);
    EXPECT_EQ(tfrontcurvefiledefn::sectiontoindex(QStringLiteral("x")), 0);
    EXPECT_EQ(tfrontcurvefiledefn::sectiontoindex(QStringLiteral("-1")), 0);
}

TEST(ThicknessChart, CellsLookUpAndStepping)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.csv"));
    writefile(path, "Power,65,70\n"
                    "-2.25,2.10|4.00,2.20|4.00\n"
                    "-2.00,2.00|4.25, \n"
                    "x,9|9,9|9\n"
                    "1.00,3.50|6.00,3.60|6.00\n"
                    "2.00,4.00\n"
                    "3.00,4.50|7.00,4.60|7.00\n");
    Chartfiledefn c;
    c.loadfromfile(path);
    EXPECT_EQ(c.diameters.count(), 2);
    EXPECT_EQ(c.powers.count(), 4);                    // "x" and the short line are skipped
    EXPECT_EQ(c.findcentrefromchart(-237, 6500), 210); // -2.37 looks up -2.25 first
    // The diameter may be given in millimetres or in hundredths: 65 here and 6500 above reach the
    // same column.
    EXPECT_EQ(c.findcurvefromchart(-237, 65), 400);
    // The diameter keeps rising while the power steps up, so a blank cell at 70 mm never falls back
    // to a smaller diameter of a higher power.
    EXPECT_EQ(c.findcentrefromchart(-200, 70), -9999);
    // A diameter between columns moves up to the next one, so 63 and, in the next check, 58 both
    // read the 65 column.
    EXPECT_EQ(c.findcentrefromchart(100, 63), 350);
    EXPECT_EQ(c.findcentrefromchart(-225, 58), 210);
    int centre = 1, curve = 1;
    EXPECT_EQ(c.findcentreandcurvefromchart(500, 65, centre, curve), -9999);
    EXPECT_EQ(centre, 0);
    EXPECT_EQ(c.findcentreandcurvefromchart(300, 66, centre, curve), 700);
    EXPECT_EQ(centre, 460);

    // A header with four rows is not taken as a chart, while five rows are enough in the next
    // test. The rejected load also removes the cells c held from the first file.
    writefile(path, "Power,65\n1.00,3|6\n2.00,3|6\n3.00,3|6\n4.00,3|6\n");
    c.loadfromfile(path);
    EXPECT_EQ(c.centres.count(), 0);
    EXPECT_EQ(c.findcentrefromchart(100, 65), -9999);
}

TEST(ThicknessChart, KeysDoNotDependOnTheDecimalMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.csv"));
    writefile(path,
              "P,65\n-2.50,2.10|4.00\n-2.00,2.00|4.25\n1.00,3.50|6.00\n2.00,4.00|6.50\n3.00,4.50|7.00\n");
    FormatGlobalsScope keep;
    platform::FormatSettings fs = platform::userFormatSettings();
    fs.decimalSeparator = QLatin1Char(',');
    platform::ScopedUserFormatSettings user(fs);
    systemlocalecopy.decimalSeparator = QLatin1Char(',');
    Chartfiledefn c;
    c.loadfromfile(path);
    EXPECT_EQ(c.findcentrefromchart(-250, 65), 210);
    // The key is the power with two decimals and a point, followed directly by the diameter.
    EXPECT_EQ(Chartfiledefn::cellkey(-250, 65), QStringLiteral("-2.5065"));
}

TEST(LensData, EdgeChartRowsAndSettings)
{
    Vessanorcalcdefn v;
    EdgeSubsChartrowdefn row{};
    row.fill(120);
    // A diameter of 63 fills rows 0 to 2 in one call; 45 further down reaches row 0 alone.
    v.AddSubschart(63, row);
    EXPECT_EQ(v.EdgeSubsChart[0][0], 120);
    EXPECT_EQ(v.EdgeSubsChart[2][0], 120);
    EXPECT_EQ(v.EdgeSubsChart[3][0], 0);
    v.ClearSubsChart();
    v.AddSubschart(45, row);
    EXPECT_EQ(v.EdgeSubsChart[0][0], 120);
    EXPECT_EQ(v.EdgeSubsChart[1][0], 0);

    v.ClearSubsChart();
    // Filling up copies a filled row into the empty rows after it, never into those before it.
    v.EdgeSubsChart[2].fill(90);
    v.FillupEdgechart();
    EXPECT_EQ(v.EdgeSubsChart[0][0], 0);
    EXPECT_EQ(v.EdgeSubsChart[1][0], 0);
    for (size_t i = 3; i < 9; ++i)
        EXPECT_EQ(v.EdgeSubsChart[i][48], 90) << i;

    for (int code : {2, 3, 5, 6, 7}) {
        v.Enginecode = code;
        EXPECT_TRUE(v.freeformengine()) << code;
    }
    // 4 lies between free-form codes without being one, so a plain range test would be wrong.
    for (int code : {0, 4, 9}) {
        v.Enginecode = code;
        EXPECT_FALSE(v.freeformengine()) << code;
    }
    // 0 counts as not set here, although clearing writes -1.
    v.ForcePrismthin = 0;
    EXPECT_FALSE(v.forceprismthinset());
    v.ClearForceValues();
    EXPECT_EQ(v.ForcePrismthin, -1);
    EXPECT_EQ(v.ForceHCLOC, -999);
    v.AddTechnical(QStringLiteral("TAG"), QStringLiteral("  "));
    v.AddTechnical(QStringLiteral("TAG2"), QStringLiteral("x"));
    EXPECT_EQ(v.Techinfo->getvalue(QStringLiteral("TAG")), QString());
    EXPECT_EQ(v.Techinfo->getvalue(QStringLiteral("TAG2")), QStringLiteral("x"));

    tDrawmsusettings d;
    EXPECT_TRUE(d.ConventionalEdge);
    EXPECT_TRUE(d.ShowMSU);
    d.configurevisibility(false, true, false, true);
    d.reset();
    EXPECT_FALSE(d.ShowMSU); // reset leaves the visibility alone
    EXPECT_TRUE(d.ShowOval);
}

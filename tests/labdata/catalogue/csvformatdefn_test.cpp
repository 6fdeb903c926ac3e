/*
 * Covers two parts of the CSV format definition: the customer reference switch, stored as a letter
 * U inside the features string, and the export of a traced shape to an OMA file. The export is
 * checked by reading the file back with the OMA reader, so the test depends on both sides
 * agreeing. Files go to a temporary directory that is removed when the test ends.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/csvformatdefn.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using cataloguetest::CatalogueTest;

TEST_F(CatalogueTest, CsvFormatCustomerReference)
{
    tcsvformatdefn c;
    EXPECT_EQ(c.radiipoints, 36);
    EXPECT_FALSE(c.getcustomerreference());
    c.features = QStringLiteral("AB");
    // Setting it twice must add a single U.
    c.setcustomerreference(true);
    c.setcustomerreference(true);
    EXPECT_EQ(c.features, QStringLiteral("ABU"));
    EXPECT_TRUE(c.getcustomerreference());
    // Clearing removes one U per call, the first one found, so "UXU" becomes "XU" and the
    // reference still reads as on until the next call.
    c.features = QStringLiteral("UXU");
    c.setcustomerreference(false);
    EXPECT_EQ(c.features, QStringLiteral("XU"));
    EXPECT_TRUE(c.getcustomerreference());
    c.setcustomerreference(false);
    c.setcustomerreference(false);
    EXPECT_EQ(c.features, QStringLiteral("X"));
}

TEST_F(CatalogueTest, CsvFormatPrecalFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto circle = [](int points) {
        tradiilist rad;
        // Spreads the points evenly over the full turn at one radius. Lengths are in hundredths,
        // so the dbl of 1850 comes back from the file as 18.50.
        for (int i = 0; i < points; ++i)
            rad.addradiilist(i * 360.0 / points, 2500);
        rad.dbl = 1850;
        return rad;
    };
    tcsvformatdefn c;
    tradiilist eleven = circle(11);
    EXPECT_FALSE(c.CreatePrecalfile(eleven, QStringLiteral("J1"))); // no file name

    c.PrecalName = dir.filePath(QStringLiteral("precal.oma"));
    // Ten points are refused and eleven accepted. The refusal has to come before the file is
    // created, so nothing may be left on disk.
    tradiilist ten = circle(10);
    EXPECT_FALSE(c.CreatePrecalfile(ten, QStringLiteral("J1")));
    EXPECT_FALSE(QFile::exists(c.PrecalName));

    ASSERT_TRUE(c.CreatePrecalfile(eleven, QStringLiteral("J1")));
    tomafileobj oma;
    ASSERT_TRUE(oma.readomafile(c.PrecalName));
    oma.omastrtolist();
    EXPECT_EQ(oma.omalist.mid(0, 3),
              QStringList({QStringLiteral("REQ=FIL"), QStringLiteral("JOB=J1"), QStringLiteral("DO=B")}));
    EXPECT_EQ(oma.findvalue(QStringLiteral("DBL")), QStringLiteral("18.50"));
    EXPECT_TRUE(oma.singleeyetraced());
    EXPECT_EQ(oma.numberofpoints(), 11);

    // A file that cannot be written is a failure, not a success.
    c.PrecalName = dir.filePath(QStringLiteral("missing/precal.oma"));
    EXPECT_FALSE(c.CreatePrecalfile(eleven, QStringLiteral("J1")));
}

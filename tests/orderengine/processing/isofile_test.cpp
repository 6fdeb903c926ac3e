// The VCA order records of an order against a hand-made golden file, read back by the job-file
// reader; the order itself stays as it was.

#include "orderfiles/edi/edifixture.h"

#include "foundation/fileroutines.h"
#include "tracedata/omafile.h"

namespace
{

using edifixture::enginefixture;
using edifixture::golden;
using edifixture::readbytes;

TEST(IsoFile, OrderRecordsEqualTheGoldenFileAndReadBack)
{
    enginefixture f;
    f.progorder();
    f.inp().rvprism = QStringLiteral("2.00"), f.inp().rvprismdir = QStringLiteral("UP");
    f.inp().lhprism = QStringLiteral("1.00"), f.inp().lhprismdir = QStringLiteral("IN");
    f.inp().rocht = QStringLiteral("19");
    const QStringList before = f.orderstate();
    QStringList iso{QStringLiteral("old line")};
    ASSERT_TRUE(f.engine->makeisofile(&iso));
    const QString file = f.dir.filePath(QStringLiteral("prog.iso"));
    savelisttofile(iso, file);
    EXPECT_EQ(readbytes(file), golden(QStringLiteral("prog.iso")));
    EXPECT_EQ(f.orderstate(), before) << "the heights and indexes of the order stay as they were";

    tomafileobj reader;
    reader.init();
    ASSERT_TRUE(reader.readomafile(file));
    reader.omastrtolist();
    EXPECT_EQ(reader.findvalue(QStringLiteral("IPD")), QStringLiteral("32.0;31.0"));
    EXPECT_EQ(reader.findvalue(QStringLiteral("PRVA")), QStringLiteral("90;180"));

    EXPECT_FALSE(f.engine->makeisofile(nullptr));
}

// The right eye's value of a per-eye record.
double rightvalue(const QStringList &iso, const QString &label)
{
    for (const QString &line : iso) {
        if (line.startsWith(label + QLatin1Char('=')))
            return line.mid(label.size() + 1).section(QLatin1Char(';'), 0, 0).toDouble();
    }
    ADD_FAILURE() << "no " << label.toStdString();
    return -999;
}

TEST(IsoFile, EveryUpRecordRisesFromTheBoxCentreAsTheRimHeightDoesForEveryLensForm)
{
    // A reader places the fitting point by OCHT (from the lower box line) or by FBOCUP and its
    // kin (from the box centre, upwards): both must name the same point, whatever the lens.
    const struct {
        int form;
        int direction; // 1 above the centre line, 2 below it, 3 above the lower rim, 4 below the top
        const char *height;
    } cases[] = {{1, 1, "4"}, {1, 3, "22"},  {2, 2, "3"},  {2, 3, "18"}, {3, 4, "17"},
                 {4, 1, "4"}, {4, 2, "2.5"}, {4, 3, "22"}, {4, 4, "16"}, {5, 3, "26"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "lens form " << c.form << ", direction " << c.direction << ", height " << c.height);
        enginefixture f;
        f.progorder();
        f.inp().rlensform = f.inp().llensform = c.form;
        f.inp().rhtdircode = f.inp().lhtdircode = c.direction;
        f.inp().rht = f.inp().lht = QString::fromLatin1(c.height);
        QStringList iso;
        ASSERT_TRUE(f.engine->makeisofile(&iso));
        const double above = rightvalue(iso, QStringLiteral("OCHT")) - f.inp().frameb.toDouble() / 2;
        for (const char *label : {"FBOCUP", "FBSGUP", "FCOCUP", "FCSGUP"})
            EXPECT_NEAR(rightvalue(iso, QString::fromLatin1(label)), above, 0.051) << label;
    }
}

TEST(IsoFile, OneEyeGivesEmptyPartsAndAZeroIndexIsWrittenAsTheStandardOne)
{
    enginefixture f;
    f.libframeorder();
    f.inp().lcoatform = QStringLiteral("A1");
    QStringList iso;
    ASSERT_TRUE(f.engine->makeisofile(&iso));
    EXPECT_TRUE(iso.contains(QStringLiteral("LMATID=;0")));
    EXPECT_TRUE(iso.contains(QStringLiteral("LIND=;1.498")));
    EXPECT_TRUE(iso.contains(QStringLiteral("SPH=;-3.00")));
    EXPECT_TRUE(iso.contains(QStringLiteral("AR=0;1")));
    EXPECT_EQ(f.inp().lrefindex, 0);
}

TEST(IsoFile, OrderTextsKeepOneRecordPerLineAndOnePartPerEye)
{
    enginefixture f;
    f.progorder();
    f.inp().rlensdescrip = QStringLiteral("Prog\r1.6;x");
    f.inp().llensdescrip = QStringLiteral("Prog\n") + QChar(0) + QStringLiteral("1.6");
    f.inp().jobnum = QStringLiteral("J\r\n7");
    QStringList iso;
    ASSERT_TRUE(f.engine->makeisofile(&iso));
    EXPECT_TRUE(iso.contains(QStringLiteral("LNAM=Prog 1.6 x;Prog  1.6")));
    EXPECT_TRUE(iso.contains(QStringLiteral("RXNM=J  7")));
    const QString file = f.dir.filePath(QStringLiteral("hostile.iso"));
    savelisttofile(iso, file);
    const QByteArray bytes = readbytes(file);
    EXPECT_EQ(bytes.count('\n'), iso.size());
    EXPECT_EQ(bytes.count('\r'), iso.size());
    EXPECT_FALSE(bytes.contains('\0'));
}

} // namespace

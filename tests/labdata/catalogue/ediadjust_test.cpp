/*
 * Tests the changes made to an order before it is sent by EDI: trace conversion and enlargement,
 * thinning of the height data, forced polish on polycarbonate, and a lens code substitution for
 * one laboratory. Each case fills a testorder with a job file, order fields and session settings,
 * calls adjustorderforedi, and then looks at the same order, which is changed in place. The OMA
 * job exists both as text and as a list of records, and the tests check that the two still agree
 * afterwards. The laboratory name for the substitution is a global, which one test changes and
 * puts back.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/ediadjust.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include "common/testsupport.h"

#include <QFile>
#include <QMap>

using cataloguetest::CatalogueTest;

namespace
{
// Gives empty bytes when the file cannot be opened; loadjob turns that into a test failure.
QByteArray readdata(const char *name)
{
    QFile f(testsupport::dataPath(QStringLiteral("tracedata/") + QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An order engine as the adjustment sees it: order fields, a job file and a lens catalogue.
struct testorder {
    // The order fields and the job are declared before E because E is built from them and members
    // are constructed in declaration order. E works on these very objects, so tests can fill them
    // in afterwards and read the results from them.
    tediorderinput inp;
    tomafileobj oma;
    QMap<QString, QString> lensindex; // code -> refractive index x 1000
    tediorder E{inp, oma, {}, {}, QStringLiteral("NONE")};

    testorder()
    {
        // Stands in for the catalogue lookup and returns false for an unknown code, leaving the
        // lens as it was. It captures this, so a copied testorder would go on reading the lens
        // index of the original.
        E.readlensdata = [this](const QString &code, lens_detaildefn &lens) {
            if (!lensindex.contains(code))
                return false;
            lens.incode = code;
            lens.inorganicmineral = QStringLiteral("O");
            lens.inrefindex = lensindex.value(code);
            return true;
        };
    }
    void loadjob(const char *name)
    {
        const QByteArray bytes = readdata(name);
        if (bytes.isEmpty())
            ADD_FAILURE() << "no test job " << name;
        // The bytes must be taken in first, since the record list is built from the text they
        // become.
        oma.takefilebytes(bytes);
        oma.omastrtolist();
    }
};

struct shapes {
    tradiilist right, left;
};
// Pulls both eyes out of the job records: the outline radii when trcfmt is true, the heights when
// it is false. The carrier only gives the call an object to run on; the results are in the two
// shapes passed to it.
shapes jobshapes(const QStringList &records, bool trcfmt)
{
    shapes s;
    tradiilist carrier;
    carrier.extractradiilistfromomalist2(records, &s.right, &s.left, trcfmt);
    return s;
}
} // namespace

TEST_F(CatalogueTest, EdiTraceCorrectionByFrameType)
{
    tedisessionsettings s;
    s.UserPlasticCorr = 10;
    s.UserMetalCorr = 20;
    s.UserSupraCorr = 30;
    s.UserRimlessCorr = 40;
    // Indexed by frame type. Types 0 to 3 use the plastic, metal, supra and rimless corrections in
    // turn, and the later types share those four values: type 4 takes the supra 30 and type 8 the
    // rimless 40.
    const int expected[] = {10, 20, 30, 40, 30, 20, 10, 20, 40, 20};
    for (int type = 0; type <= 9; ++type) {
        SCOPED_TRACE(type);
        // With the laboratory switch off the correction is 0 whatever the user values say.
        s.LabTracerCorr = false;
        EXPECT_EQ(editracecorrection(s, type), 0);
        s.LabTracerCorr = true;
        EXPECT_EQ(editracecorrection(s, type), expected[type]);
    }
    // A type beyond the table falls back to the metal correction.
    EXPECT_EQ(editracecorrection(s, 100), 20);
}

TEST_F(CatalogueTest, EdiTraceConversion)
{
    // Bit values, so that one row can combine settings: corr | ascii | even is 7.
    enum setting { ascii = 1, even = 2, corr = 4, lowz = 8 };
    struct row {
        const char *job;
        const char *ordertype;
        const char *frametype;
        int settings;
        bool changed;
        const char *trcfmt; // expected start of the right eye's TRCFMT
        int growth;         // expected change of the right radius at 0 degrees
        bool twoeyes;       // a left eye afterwards
    };
    // TRCFMT starts with the data format, 1 for ASCII and 3 for packed binary, followed by the
    // number of points, E or U for even or uneven spacing, and the eye. "3;400;E;R" turning into
    // "1;400;E;R" is thus a change of format with all 400 points kept.
    const row rows[] = {
        // Metal frame, correction 20: an ASCII copy enlarged by 20.
        {"binary400.oma", "1", "1", corr, true, "1;400;E;R", 20, true},
        {"binary400.oma", "11", "1", corr, true, "1;400;E;R", 20, true},
        {"ascii360.oma", "1", "2", corr, true, "1;360;E;R", 20, true},
        // Other order types keep their trace.
        {"binary400.oma", "31", "1", corr | ascii | even, false, "3;400;E;R", 0, true},
        {"binary400.oma", "", "1", corr, false, "3;400;E;R", 0, true},
        // No correction asked for and ASCII not required: untouched.
        {"binary400.oma", "1", "1", 0, false, "3;400;E;R", 0, true},
        {"binary400.oma", "1", "1", ascii, true, "1;400;E;R", 0, true},
        {"ascii360.oma", "1", "1", ascii, false, "1;360;E;R", 0, true},
        // One traced eye is mirrored.
        {"omaconvert/righteye_binary.oma", "1", "0", ascii, true, "1;40;E;R", 0, true},
        // Uneven spacing made even.
        {"omaconvert/twoeye_uneven.oma", "1", "0", even, true, "1;24;E;R", 0, true},
        {"omaconvert/twoeye_uneven.oma", "1", "0", ascii, false, "1;24;U;R", 0, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.job) + " type " + r.ordertype + " settings " + std::to_string(r.settings));
        testorder t;
        t.loadjob(r.job);
        t.inp.ordertypecode = QString::fromLatin1(r.ordertype);
        t.inp.frametypecode = QString::fromLatin1(r.frametype);
        t.E.session.LabTracerCorr = true;
        t.E.session.UserMetalCorr = r.settings & corr ? 20 : 0;
        // The supra value is set along with the metal one because one row uses frame type 2 and
        // expects the same growth of 20.
        t.E.session.UserSupraCorr = r.settings & corr ? 20 : 0;
        t.E.session.LabAsciitracesonly = r.settings & ascii;
        t.E.session.LabEvenTracesonly = r.settings & even;
        // Text and shapes are captured before the call, because the adjustment overwrites the job.
        const QString before = t.oma.omastr;
        const shapes old = jobshapes(t.oma.omalist, true);

        adjustorderforedi(t.E, 1);

        EXPECT_EQ(t.oma.omastr != before, r.changed);
        // Each record, the last one included, ends in CR LF, and this must hold for untouched jobs
        // as well as for converted ones.
        EXPECT_EQ(t.oma.omastr, t.oma.omalist.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        EXPECT_TRUE(t.oma.findvalue(QStringLiteral("TRCFMT")).startsWith(QString::fromLatin1(r.trcfmt)));
        EXPECT_EQ(!t.oma.singleeyetraced(), r.twoeyes);
        // The _RESIZED record must be there exactly when the shape was enlarged; a mere change of
        // format must not add it.
        EXPECT_EQ(t.oma.findvalue(QStringLiteral("_RESIZED")).isEmpty(), r.growth == 0);
        const shapes now = jobshapes(t.oma.omalist, true);
        // The allowance of one unit leaves room for rounding in the conversion.
        EXPECT_NEAR(now.right.findradiusforangle(0) - old.right.findradiusforangle(0), r.growth, 1);
    }
}

TEST_F(CatalogueTest, EdiTraceConversionKeepsAnEmptyJobAndReducesHeights)
{
    // A job without records must stay empty even with conversion and height reduction switched on.
    testorder empty;
    empty.inp.ordertypecode = QStringLiteral("1");
    empty.E.session.LabAsciitracesonly = true;
    empty.E.session.LabLowZCount = 12;
    adjustorderforedi(empty.E, 1);
    EXPECT_TRUE(empty.oma.omastr.isEmpty());
    EXPECT_TRUE(empty.oma.omalist.isEmpty());

    // Heights brought down to 12 ASCII points; the outline keeps its 24.
    testorder t;
    t.loadjob("omaconvert/twoeye_uneven.oma");
    t.inp.ordertypecode = QStringLiteral("1");
    t.E.session.LabAsciitracesonly = true;
    t.E.session.LabLowZCount = 12;
    adjustorderforedi(t.E, 1);
    // One ZFMT record is expected for each eye, and the size is asserted before both are indexed.
    const QStringList zfmt = t.oma.omalist.filter(QStringLiteral("ZFMT="));
    ASSERT_EQ(zfmt.size(), 2);
    EXPECT_TRUE(zfmt.at(0).startsWith(QStringLiteral("ZFMT=1;12;"))) << zfmt.at(0).toStdString();
    EXPECT_TRUE(zfmt.at(1).startsWith(QStringLiteral("ZFMT=1;12;"))) << zfmt.at(1).toStdString();
    EXPECT_TRUE(t.oma.findvalue(QStringLiteral("TRCFMT")).startsWith(QStringLiteral("1;24;")));
    const shapes z = jobshapes(t.oma.omalist, false);
    EXPECT_EQ(z.right.readcount(), 12);
    EXPECT_EQ(z.left.readcount(), 12);
    EXPECT_EQ(t.oma.omastr, t.oma.omalist.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // A laboratory height count of 0 leaves every height point in place.
    testorder zero;
    zero.loadjob("omaconvert/twoeye_uneven.oma");
    zero.inp.ordertypecode = QStringLiteral("1");
    zero.E.session.LabAsciitracesonly = true;
    zero.E.session.LabLowZCount = 0;
    const shapes unreduced = jobshapes(zero.oma.omalist, false);
    // Makes sure the job has more than 12 heights to begin with; otherwise an unchanged count
    // would prove nothing.
    ASSERT_GT(unreduced.right.readcount(), 12);
    adjustorderforedi(zero.E, 1);
    const shapes kept = jobshapes(zero.oma.omalist, false);
    EXPECT_EQ(kept.right.readcount(), unreduced.right.readcount());
    EXPECT_EQ(kept.left.readcount(), unreduced.left.readcount());

    // Without the ASCII rule the heights stay.
    testorder keep;
    keep.loadjob("omaconvert/twoeye_uneven.oma");
    keep.inp.ordertypecode = QStringLiteral("1");
    keep.E.session.LabLowZCount = 12;
    const QString before = keep.oma.omastr;
    adjustorderforedi(keep.E, 1);
    EXPECT_EQ(keep.oma.omastr, before);
}

TEST_F(CatalogueTest, EdiPolishOnPolycarbonate)
{
    struct row {
        const char *polish;
        bool force;
        const char *rlens, *llens;
        const char *expected;
    };
    // PC is polycarbonate, CR an ordinary plastic; UNKNOWN is not in the catalogue.
    const row rows[] = {
        {"0", true, "PC", "PC", "0"},    {"", true, "CR", "PC", "1"}, {"", true, "PC", "", "1"},
        {"2", true, "PC", "CR", "1"},    {"", false, "PC", "PC", ""}, {"", true, "CR", "CR", ""},
        {"", true, "UNKNOWN", "CR", ""}, {"", true, "NONE", "", ""},  {"", true, "", "PC", "1"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.polish) + " " + r.rlens + "/" + r.llens + (r.force ? " forced" : ""));
        testorder t;
        // The refractive index tells the materials apart: 1590 for polycarbonate against 1498 for
        // the ordinary plastic.
        t.lensindex.insert(QStringLiteral("PC"), QStringLiteral("1590"));
        t.lensindex.insert(QStringLiteral("CR"), QStringLiteral("1498"));
        t.inp.polish = QString::fromLatin1(r.polish);
        t.inp.rlenscode = QString::fromLatin1(r.rlens);
        t.inp.llenscode = QString::fromLatin1(r.llens);
        t.E.session.ForcePolishOnPoly = r.force;
        adjustorderforedi(t.E, 1);
        EXPECT_EQ(t.inp.polish, QString::fromLatin1(r.expected));
    }
}

TEST_F(CatalogueTest, EdiLensCodeForTheCustomerLaboratory)
{
    struct row {
        int format;
        const char *labname;
        const char *lens, *uv, *tint;
        const char *expected;
    };
    // The fifth character changes from 0 to U, as in ABCD0F to ABCDUF, only when everything fits:
    // format 25, the configured laboratory in any letter case and with "Ltd" allowed behind it, a
    // UV code, no tint, and a lens code of exactly six characters. Each remaining row breaks one
    // of these conditions and keeps its code.
    const row rows[] = {
        {25, "Fernmoor Optical Ltd", "ABCD0F", "UV1", "", "ABCDUF"},
        {25, "FERNMOOR OPTICAL", "ABCD0F", "UV1", "NONE", "ABCDUF"}, // the not-wanted tint is no tint
        {25, "Fernmoor Optical", "ABCDXF", "UV1", "", "ABCDXF"},
        {25, "Fernmoor Optical", "ABCD0", "UV1", "", "ABCD0"},
        {25, "Fernmoor Optical", "ABCD0FG", "UV1", "", "ABCD0FG"},
        {25, "Fernmoor Optical", "ABCD0F", "UV1", "T1", "ABCD0F"},
        {25, "Fernmoor Optical", "ABCD0F", "", "", "ABCD0F"},
        {25, "Fernmoor Optical", "ABCD0F", "NONE", "", "ABCD0F"},
        {24, "Fernmoor Optical", "ABCD0F", "UV1", "", "ABCD0F"},
        {25, "Another Lab", "ABCD0F", "UV1", "", "ABCD0F"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.labname) + " " + r.lens + " uv " + r.uv + " tint " + r.tint);
        testorder t;
        t.E.session.Labname = QString::fromLatin1(r.labname);
        t.inp.rlenscode = QString::fromLatin1(r.lens);
        t.inp.ruvcode = QString::fromLatin1(r.uv);
        t.inp.rtintcode = QString::fromLatin1(r.tint);
        // The left eye follows its own codes: no UV here, so it keeps its "0".
        t.inp.llenscode = QStringLiteral("ABCD0F");
        adjustorderforedi(t.E, r.format);
        EXPECT_EQ(t.inp.rlenscode, QString::fromLatin1(r.expected));
        EXPECT_EQ(t.inp.llenscode, QStringLiteral("ABCD0F"));
    }
    // No configured laboratory name: the change is off, not on for every laboratory.
    const QString saved = edilenscodelabname;
    edilenscodelabname.clear();
    testorder t;
    // Every other condition for the change is met here, so only the empty name can prevent it.
    t.E.session.Labname = QStringLiteral("Any Lab");
    t.inp.llenscode = QStringLiteral("ABCD0F");
    t.inp.luvcode = QStringLiteral("UV1");
    adjustorderforedi(t.E, 25);
    EXPECT_EQ(t.inp.llenscode, QStringLiteral("ABCD0F"));
    edilenscodelabname = saved;
}

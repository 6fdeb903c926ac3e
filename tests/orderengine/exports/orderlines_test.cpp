// Partner order lines: each line of a small fixture of orders against a golden line written by hand from
// the format's field layout, read back with an RFC 4180 reader into the layout's field count, under the
// "." and the "," decimal mark; the program-wide marks are the same after every call as before.

#include "orderengine/exports/orderlines.h"
#include "orderengine/productdata/orderfixture.h"

#include "foundation/conversions.h"
#include "labdata/catalogue/csvformatdefn.h"
#include "labdata/catalogue/lensdetail.h"
#include "lenscalc/calcsi.h"
#include "platform/clock.h"
#include "tracedata/radiilist.h"

#include <functional>
#include <optional>

namespace
{

using namespace orderlines;

// RFC 4180: fields split at commas; a field that starts with a quote runs to its closing quote, a doubled
// quote inside standing for one. Nothing when the line is malformed.
std::optional<QStringList> readcsv(const QString &line)
{
    // At the start of each round i stands on the first character of a field. The line a,"b ""c"",
    // d" gives two fields: a, and b "c", d.
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        QString f;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            ++i;
            while (true) {
                if (i >= n)
                    return std::nullopt;
                if (line.at(i) == QLatin1Char('"')) {
                    // A doubled quote has to be looked for before the quote is taken as the
                    // closing one, or the field would end in the middle. The length check keeps a
                    // quote at the very end of the line from reading past it.
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        f += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f += line.at(i++);
            }
            // After a closing quote just a comma or the end of the line may follow; "ab"c is
            // malformed.
            if (i < n && line.at(i) != QLatin1Char(','))
                return std::nullopt;
        } else {
            while (i < n && line.at(i) != QLatin1Char(',')) {
                // A quote inside a field that did not start with one is malformed as well. This
                // catches an export that forgets to quote a text holding quotes.
                if (line.at(i) == QLatin1Char('"'))
                    return std::nullopt;
                f += line.at(i++);
            }
        }
        fields << f;
        // The end is tested after the field is added, so "a," gives two fields, the last one
        // empty, and an empty line gives one empty field. Trailing empty columns therefore count.
        if (i >= n)
            break;
        ++i; // the comma
    }
    return fields;
}

// The decimal marks that live outside the order: the user's, the program's and the system copy's.
// Tests take them before and after an export, and the defaulted comparison makes any difference a
// failure.
struct marks {
    QChar user, program, system;
    bool operator==(const marks &) const = default;
};
marks currentmarks()
{
    return {platform::userFormatSettings().decimalSeparator, programdecimalmark,
            systemlocalecopy.decimalSeparator};
}

// Runs under a "." or a "," decimal mark (both for the user and the program).
class OrderLines : public OrderEngineTest, public ::testing::WithParamInterface<char>
{
protected:
    // The base class goes first, because the engine has to exist before it can be given a
    // csvformat. The old marks are saved before they are overwritten. Each test gets a new
    // csvformat, so settings changed in one test don't reach the next.
    void SetUp() override
    {
        OrderEngineTest::SetUp();
        platform::FormatSettings fs;
        fs.decimalSeparator = QLatin1Char(GetParam());
        // The thousands mark takes the character that the decimal mark leaves free, so that the
        // two are never the same.
        fs.thousandSeparator = GetParam() == ',' ? QLatin1Char('.') : QLatin1Char(',');
        fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
        formats.emplace(fs);
        savedprogram = programdecimalmark;
        savedsystem = systemlocalecopy.decimalSeparator;
        programdecimalmark = QLatin1Char(GetParam());
        systemlocalecopy.decimalSeparator = QLatin1Char(GetParam());
        platform::setClock(&fakeclock);
        engine->csvformat = std::make_unique<tcsvformatdefn>();
    }
    // The clock pointer is withdrawn because fakeclock is a member and dies with the fixture. The
    // marks are program-wide and have to be put back for the tests that follow, and the base class
    // comes last.
    void TearDown() override
    {
        platform::setClock(nullptr);
        programdecimalmark = savedprogram;
        systemlocalecopy.decimalSeparator = savedsystem;
        formats.reset();
        OrderEngineTest::TearDown();
    }
    // Writes the alternative names to a file and returns its path, which is what the exports take.
    // A line has the form PREFIX-name=replacement, where the prefix says which kind of name is
    // replaced.
    QString altfile(const QStringList &lines)
    {
        const QString name = main() + QStringLiteral("altnames.txt");
        savelisttofile(lines, name);
        return name;
    }
    // The line against the golden one field by field (named from the table), then byte for byte, and its
    // field count against the table's for the same order.
    void expectline(const tlinetable &table, const QString &line, const QString &golden, bool left = false)
    {
        // The context is needed just to ask the table which fields this order has, so an empty
        // list of alternative names is enough. It reads engine->inp and the csvformat as they
        // stand, so call this right after the export and before changing either.
        const taltnames alt({});
        const platform::FormatSettings fs = pointsettings();
        tlinecontext c{*engine, engine->inp, fs, alt};
        c.left = left;
        const std::optional<QStringList> got = readcsv(line), want = readcsv(golden);
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // the call still run.
        ASSERT_TRUE(got.has_value()) << "not RFC 4180: " << line.toStdString();
        ASSERT_TRUE(want.has_value()) << "golden line not RFC 4180: " << golden.toStdString();
        EXPECT_EQ(got->size(), fieldcount(table, c));
        // Fields that this order does not have take no column. Collecting the others in table
        // order makes entry i the field in column i; a field without a present function always
        // counts.
        std::vector<const tlinefield *> present;
        for (const tlinefield &f : table)
            if (!f.present || f.present(c))
                present.push_back(&f);
        // Stopping at the shorter of the two lines keeps at() in range when the number of fields
        // is wrong, which has been reported above.
        for (qsizetype i = 0; i < std::min(got->size(), want->size()); ++i)
            EXPECT_EQ(got->at(i).toStdString(), want->at(i).toStdString())
                << "field " << present.at(static_cast<size_t>(i))->pos << " ("
                << present.at(static_cast<size_t>(i))->name << ")";
        // Comparing the raw text catches differences that reading hides: "abc" with quotes and abc
        // without give the same field.
        EXPECT_EQ(line.toStdString(), golden.toStdString());
    }

    // An optional, because the settings can be built only once SetUp knows the parameter, and have
    // to end in TearDown before the base class cleans up.
    std::optional<platform::ScopedUserFormatSettings> formats;
    QChar savedprogram, savedsystem;
    platform::FakeClock fakeclock{QDateTime(QDate(2024, 1, 15), QTime(10, 0))};
};

// ---- General lines ------------------------------------------------------------------------------------

class GeneralLines : public OrderLines
{
protected:
    // Builds an order whose two eyes differ on purpose, so that a value taken from the wrong eye
    // or a step applied to the wrong one shows in the golden lines.
    void order()
    {
        put(QStringLiteral("Treat.2"),
            {treatdetaildefn::maketitlestring(QLatin1Char(',')),
             treat(QStringLiteral("HC"), QStringLiteral("Hard coat"), "1"),
             tintwith(QStringLiteral("GREY"), QStringLiteral("Grey tint"), QStringLiteral("25"))});
        tInputdefn &i = engine->inp;
        i.jobreference = QStringLiteral("Ref, 7");
        // The account goes in front of the reference, giving AC9-Ref, 7. The comma in the
        // reference then forces quotes around that field.
        i.CustAccount = QStringLiteral("AC9");
        i.jobnum = QStringLiteral("1234");
        i.rlensmat = QLatin1Char('P');
        i.rlenscode = i.llenscode = QStringLiteral("PR15");
        i.rlensdescrip = i.llensdescrip = QStringLiteral("Progressive 1.5");
        i.rcorridor = QStringLiteral("14");
        i.lcorridor = QStringLiteral("12");
        i.rphysicaldia = QStringLiteral("70");
        i.ropticaldia = QStringLiteral("65");
        i.shapesource = QStringLiteral("2");
        i.r_estcentre = QStringLiteral("2.4");
        i.lcent = QStringLiteral("3.1");
        i.rcoatcode = QStringLiteral("HC");
        i.linclusivearcoat = true;
        i.rusertintdescrip = QStringLiteral("Grey tint");
        i.rtintcode = QStringLiteral("GREY");
        i.rgradtint = true;
        i.ruvdescrip = QStringLiteral("No treatment");
        i.luvdescrip = QStringLiteral("UV filter");
        // The right eye has a plus cylinder and goes out with a minus one: the sphere becomes 1.00
        // + 0.50 = 1.50, the cylinder -0.50, and the axis turns from 90 to 180. The left eye has a
        // minus cylinder already and keeps its values, apart from the axis, 10.6, rounded to 11.
        i.rsph = QStringLiteral("+1.00");
        i.rcyl = QStringLiteral("+0.50");
        i.raxis = QStringLiteral("90");
        i.lsph = QStringLiteral("-2.25");
        i.lcyl = QStringLiteral("-0.75");
        i.laxis = QStringLiteral("10.6");
        i.radd = QStringLiteral("2.00");
        i.ladd = QStringLiteral("2");
        i.rhprism = QStringLiteral("1");
        i.rhprismdir = QStringLiteral("IN");
        // A prism of 0 leaves both its value and its direction empty, although a direction is set.
        i.rvprism = QStringLiteral("0");
        i.rvprismdir = QStringLiteral("UP");
        i.ledge = QStringLiteral("4.0");
        i.rvertdia = QStringLiteral("12");
        i.rbase = QStringLiteral("4");
        i.frametypecode = 6;
        // Frame sizes go out as whole numbers with halves going to the even neighbour: 50.4 gives
        // 50, 40.5 gives 40, 18.5 gives 18, and the shape's 53.50 gives 54.
        i.framea = QStringLiteral("50.4");
        i.frameb = QStringLiteral("40.5");
        i.framedbl = QStringLiteral("18.5");
        i.rpd = QStringLiteral("32.5");
        i.rnearpd = QStringLiteral("30");
        i.lpd = QStringLiteral("31");
        i.rht = QStringLiteral("22");
        i.rhtdircode = 1;
        i.ordertypecode = QStringLiteral("11");
        i.polish = QStringLiteral("1");
        i.specins = QStringLiteral("Edge \"thin\", polish");
        // An answer with two values holds the right eye's first and the left eye's second.
        // Panto=8;9 puts 8 in the right line and 9 in the left one, while the single values of BVD
        // and Wrap go into both.
        i.freeformanswerstr = QStringLiteral("Panto=8;9|BVD=12|Wrap=5");
        tcsvformatdefn &f = *engine->csvformat;
        f.includeopticaldia = true;
        f.includecomments = true;
        f.ordno2required = true;
        f.features = QStringLiteral("U");
        // Eight radii are loaded and the tests ask for four points, so the radii field holds four
        // values. ed is in hundredths, 5350 for 53.50.
        shape.loadfromradiistr(QStringLiteral("2500;2500;2500;2500;2500;2500;2500;2500"));
        shape.ed = 5350;
        savededge = defstdedge[6];
        // defstdedge is shared by the whole program, so the old value is kept for TearDown. The
        // right eye has no edge thickness of its own and takes this one, 180 hundredths written as
        // 1.80; the left eye keeps its 4.0.
        defstdedge[6] = 180;
        // The <XX> is filled with each eye's corridor, so PR15 becomes PRG14 on the right and
        // PRG12 on the left. The second entry is in lower case to show that case does not matter.
        // HMC has no entry, so that code goes out as it is.
        alt = altfile({QStringLiteral("LENS-PR15=PRG<XX>"), QStringLiteral("l-progressive 1.5=Prog One"),
                       QStringLiteral("COAT-HC=HARD"), QStringLiteral("COAT-UC=UNCOATED"),
                       QStringLiteral("T-Grey tint=GREY25"), QStringLiteral("G-Plastic Safety=SAFE"),
                       QStringLiteral("X-GREY=GRAD GREY")});
    }
    // Puts the shared edge value back before the marks and the engine go. order() must have run in
    // the test, since that is where savededge gets its value.
    void TearDown() override
    {
        defstdedge[6] = savededge;
        OrderLines::TearDown();
    }
    // Makes one encoded row for the treatment table with a tint percentage in it. The right line
    // shows the 25 in the column after the tint's name, so the export looks the tint up there by
    // its code.
    static QString tintwith(const QString &code, const QString &descrip, const QString &percent)
    {
        treatdetaildefn t;
        t.incode = code;
        t.indescrip = descrip;
        t.intype = QStringLiteral("2");
        t.intintpercent = percent;
        return t.treatencode();
    }
    tradiilist shape;
    QString alt;
    int savededge = 0;
};

TEST_P(GeneralLines, EachEyeLineEqualsItsGoldenLine)
{
    order();
    const marks before = currentmarks();
    QString right, left;
    engine->makegeneralcsv(right, left, QStringLiteral("SUP1"), shape, shape, alt, 4);
    EXPECT_EQ(currentmarks(), before);
    const QString specins = QStringLiteral("\"Edge \"\"thin\"\", polish\"");
    const QString radii = QStringLiteral("2500;2500;2500;2500");
    // The same golden text holds for both parameters, which shows that this format writes its
    // numbers with a point even when the user and the program use a comma.
    expectline(generalfields, right,
               QStringLiteral(
                   "SUP1,SUP1,,\"AC9-Ref, 7\",1234,R,P,PRG14,Prog One,1,70/65,,HARD,,GREY25,25,GRAD GREY,"
                   "1.50,-0.50,180,2.00,,,1.00,IN,,,2.4,1.80,12,,SAFE,50,40,54,18,32.5,30,22 Above HCL,") +
                   radii + QStringLiteral(",Y,Y,,") + specins +
                   QStringLiteral(",,,,,A/C=AC9,Panto=8;9|BVD=12|Wrap=5,1,4,,1,1,,,12,8,5,"));
    // The coating shows here in the column after the one used on the right. The order has no
    // coating code for the left eye; HMC comes from its inclusive coating flag.
    expectline(generalfields, left,
               QStringLiteral("SUP1,SUP1,,\"AC9-Ref, 7\",1234,L,,PRG12,Prog One,1,,,,HMC,UV filter,,,"
                              "-2.25,-0.75,11,2.00,,,,,,,3.1,4.0,,,SAFE,50,40,54,18,31,,,") +
                   radii + QStringLiteral(",Y,Y,,") + specins +
                   QStringLiteral(",,,,,A/C=AC9,Panto=8;9|BVD=12|Wrap=5,1,,UV filter,1,1,,,12,9,5,"),
               true);
    // What the export changed in the order.
    EXPECT_EQ(engine->inp.CustReference, QStringLiteral("AC9-Ref, 7"));
    // The export works on the engine's order itself and not on a copy, so whatever runs after it
    // sees these values. The right eye's "No treatment" is cleared, which makes its UV columns
    // empty.
    EXPECT_EQ(engine->inp.cusno, QStringLiteral("AC9"));
    EXPECT_EQ(engine->inp.lcoatcode, QStringLiteral("HMC"));
    EXPECT_TRUE(engine->inp.rhardcoat);
    EXPECT_EQ(engine->inp.frametype, QStringLiteral("Plastic Safety"));
    EXPECT_TRUE(engine->inp.ruvdescrip.isEmpty());
}

TEST_P(GeneralLines, SettingsShapeTheLine)
{
    order();
    QString right, left;
    // Without the UV stop the line ends with the measurements; with it, at the UV description.
    engine->csvformat->stopatuv = true;
    engine->csvformat->ordno2required = false;
    engine->makegeneralcsv(right, left, QStringLiteral("SUP1"), shape, shape, alt, 4);
    const std::optional<QStringList> f = readcsv(left);
    ASSERT_TRUE(f.has_value());
    // The golden line has 61 fields. Without the second order number it has 60, and stopping at
    // the UV description leaves out the last eight, which gives 52.
    EXPECT_EQ(f->size(), 52);
    EXPECT_EQ(f->last(), QStringLiteral("UV filter"));
    // at() counts from 0. Leaving out the second order number moves the fields behind it one place
    // forward, so the account note stands at 47 instead of 48.
    EXPECT_EQ(f->at(47), QStringLiteral("A/C=AC9"));

    // No right lens: no right line; an extra frame type has no standard edge and frame codes 0.
    engine->inp.rlensdescrip.clear();
    // Both the description and the code are cleared, so that nothing names a right lens any more.
    engine->inp.rlenscode.clear();
    engine->inp.frametypecode = 101;
    engine->inp.frametype = QStringLiteral("Own");
    // With no thickness typed, the edge would come from the table of standard edges. Frame type
    // 101 has no entry there, so field 28 stays empty.
    engine->inp.ledge.clear();
    engine->csvformat->stopatuv = false;
    engine->makegeneralcsv(right, left, QStringLiteral("SUP1"), shape, shape, alt, 4);
    // right still held the line of the call before. The export has to empty it, or the caller
    // would send an old line for a lens that was not ordered.
    EXPECT_TRUE(right.isEmpty());
    const std::optional<QStringList> g = readcsv(left);
    ASSERT_TRUE(g.has_value());
    ASSERT_EQ(g->size(), 60);
    EXPECT_EQ(g->at(28), QString());
    EXPECT_EQ(g->at(52), QStringLiteral("0"));
    EXPECT_EQ(g->at(53), QStringLiteral("0"));

    // No shape and no number of points: an empty radii field, not a failure.
    const tradiilist noshape;
    // The shape has neither radii nor an ed, and 0 points are asked for. The line keeps its 60
    // columns, with 0 for the size at 34.
    engine->makegeneralcsv(right, left, QStringLiteral("SUP1"), noshape, noshape, alt, 0);
    const std::optional<QStringList> h = readcsv(left);
    ASSERT_TRUE(h.has_value());
    ASSERT_EQ(h->size(), 60);
    EXPECT_EQ(h->at(39), QString());
    EXPECT_EQ(h->at(34), QStringLiteral("0"));
}

// Each GeneralLines test runs twice, once under "." and once under ",".
INSTANTIATE_TEST_SUITE_P(Marks, GeneralLines, ::testing::Values('.', ','));

// ---- Anglo lines ----------------------------------------------------------------------------------------

class AngloLines : public OrderLines
{
protected:
    // Builds an order for the Anglo format, which reads its shape from the engine's own
    // inpshapelist and not from an argument.
    void order()
    {
        tInputdefn &i = engine->inp;
        i.jobreference = QStringLiteral("R1");
        i.CustAccount = QStringLiteral("AC");
        i.cusno = QStringLiteral("C7");
        // The right diameter column is filled from the "70mm" inside the description. On the left
        // the description is nothing but "65mm", and there the diameter column stays empty.
        i.rlensdescrip = QStringLiteral("Single vision 70mm");
        i.llensdescrip = QStringLiteral("65mm");
        // The blank at the end is not part of the name: the text still finds the entry for
        // Anti-glare and goes out as AG.
        i.rcoatdescrip = QStringLiteral("Anti-glare ");
        i.rsph = QStringLiteral("1.5");
        i.lsph = QStringLiteral("-1");
        i.raxis = QStringLiteral("90");
        i.rhprism = QStringLiteral("1");
        i.rhprismdir = QStringLiteral("IN");
        i.rcent = QStringLiteral("2.1");
        i.lcent = QStringLiteral("2.2");
        i.Authorisation = QStringLiteral("OK9");
        i.frametype = QStringLiteral("Metal");
        i.framea = QStringLiteral("50");
        i.frameb = QStringLiteral("40");
        i.framedbl = QStringLiteral("18");
        i.rpd = QStringLiteral("32");
        i.lpd = QStringLiteral("31");
        // With direction code 1 the height is measured from the middle of the frame, so half of
        // the frame's 40 is added: 20 + 4 = 24.00. The left eye has code 3 and its 22 goes out as
        // 22.00.
        i.rht = QStringLiteral("4");
        i.rhtdircode = 1;
        i.lht = QStringLiteral("22");
        i.lhtdircode = 3;
        i.shapesource = QStringLiteral("1");
        engine->inpshapelist->loadfromradiistr(QStringLiteral("2650;2650;2650;2650;2650;2650;2650;2650"));
        // 52.50 goes out as 52, since a half goes to the even neighbour.
        engine->inpshapelist->ed = 5250;
        alt = altfile({QStringLiteral("T-Anti-glare=AG")});
    }
    QString alt;
};

TEST_P(AngloLines, EachEyeLineEqualsItsGoldenLine)
{
    order();
    const marks before = currentmarks();
    QString right, left;
    engine->makeanglocsv(right, left, QStringLiteral("J5"), alt, QStringLiteral("SUP"));
    EXPECT_EQ(currentmarks(), before);
    // Anglo writes its numbers with the user's mark: under "," they hold the delimiter and are quoted.
    const auto n = [](const char *v) {
        // Turns a number written with a point into the text expected for the current parameter.
        // Under "," 1.50 becomes "1,50" with the quotes, and the prism is quoted as a whole, "1,00
        // IN". Under "." it comes back unchanged.
        QString s = QString::fromLatin1(v);
        if (GetParam() == ',') {
            s.replace(QLatin1Char('.'), QLatin1Char(','));
            s = QLatin1Char('"') + s + QLatin1Char('"');
        }
        return s;
    };
    expectline(anglofields, right,
               QStringLiteral("15/01/2024,J5,Single vision 70mm,70mm,AG,,Optimise to shape,R,") + n("1.50") +
                   QStringLiteral(",,90,,") + n("1.00 IN") + QStringLiteral(",1,Metal,50,40,52,18,32,") +
                   n("24.00") + QStringLiteral(",Metal Centre:2.1 Auth:OK9,AC-R1,UK,C7"));
    expectline(anglofields, left,
               QStringLiteral("15/01/2024,J5,65mm,,,,Optimise to shape,L,") + n("-1.00") +
                   QStringLiteral(",,,,,1,Metal,50,40,52,18,31,") + n("22.00") +
                   QStringLiteral(",Metal  Centre:2.2 OK9,AC-R1,UK,C7"),
               true);
    // The line carries AC-R1, but the order keeps the plain reference. The general export differs
    // here: it stores the joined form in the order.
    EXPECT_EQ(engine->inp.CustReference, QStringLiteral("R1"));

    // Lenspro (any case): no frame block, the reference alone and the supplier's account.
    engine->makeanglocsv(right, left, QStringLiteral("J5"), alt, QStringLiteral("LENSPRO"));
    const std::optional<QStringList> f = readcsv(right);
    ASSERT_TRUE(f.has_value());
    ASSERT_EQ(f->size(), 25);
    // Counted from 0, these columns hold the frame type, its four sizes, the pupil distance and
    // the height. They stay in the line as empty fields, so the columns behind them don't move.
    for (int k = 14; k <= 20; ++k)
        EXPECT_TRUE(f->at(k).isEmpty()) << k;
    EXPECT_EQ(f->at(22), QStringLiteral("R1"));
    EXPECT_EQ(f->at(24), QStringLiteral("LENSPRO"));
}

INSTANTIATE_TEST_SUITE_P(Marks, AngloLines, ::testing::Values('.', ','));

// ---- Features -------------------------------------------------------------------------------------------

TEST_F(OrderEngineTest, FeaturesNameLensesCoatingsAndTreatments)
{
    tInputdefn &i = engine->inp;
    // Equal lens codes let the right eye's description stand for both, so the left one does not
    // appear. The coating codes differ and both coatings are named. "Hard: coat" holds the colon
    // that separates the features and is therefore quoted, and a tint on one eye is enough for HAS
    // TINT.
    i.rlenscode = i.llenscode = QStringLiteral("SV15");
    i.rlensdescrip = QStringLiteral("Single vision 1.5");
    i.llensdescrip = QStringLiteral("ignored");
    i.rcoatcode = QStringLiteral("AR");
    i.rcoatdescrip = QStringLiteral("Anti-glare");
    i.lcoatcode = QStringLiteral("HC");
    i.lcoatdescrip = QStringLiteral("Hard: coat");
    i.ltintcode = QStringLiteral("GREY");
    EXPECT_EQ(engine->makefeatures(), QStringLiteral("Single vision 1.5:Anti-glare:\"Hard: coat\":HAS TINT"));
}

// ---- Conant lines ---------------------------------------------------------------------------------------

class ConantLines : public OrderLines
{
protected:
    // Builds an order that differs between the eyes in lens, base and powers, because the version
    // one line has a single lens column and passes the left lens on in its comment.
    void order()
    {
        tInputdefn &i = engine->inp;
        i.cusno = QStringLiteral("C1");
        i.jobreference = QStringLiteral("Ref9");
        i.jobnum = QStringLiteral("77");
        i.shapesource = QStringLiteral("2");
        i.frametypecode = 1;
        // Halves go to the even neighbour in both directions here: 50.5 gives 50 and 17.5 gives
        // 18.
        i.framea = QStringLiteral("50.5");
        i.frameb = QStringLiteral("40");
        i.framedbl = QStringLiteral("17.5");
        i.rlensdescrip = QStringLiteral("Progressive 1.5");
        i.llensdescrip = QStringLiteral("Progressive 1.6");
        i.rlenscode = QStringLiteral("PR15");
        i.llenscode = QStringLiteral("PR16");
        i.rcoatcode = QStringLiteral("AR");
        i.ruvcode = QStringLiteral("UVX");
        i.ruvdescrip = QStringLiteral("Blue Mirror");
        i.rtintcode = QStringLiteral("GREY");
        i.rusertintdescrip = QStringLiteral("Grey \"Dark\", 50%");
        i.rphysicaldia = QStringLiteral("70");
        i.rsph = QStringLiteral("1");
        i.lsph = QStringLiteral("-0.5");
        i.lcyl = QStringLiteral("-1.25");
        i.raxis = QStringLiteral("90");
        i.radd = QStringLiteral("2");
        i.rpd = QStringLiteral("32");
        i.lpd = QStringLiteral("31.5");
        i.rnearpd = QStringLiteral("30");
        // Direction code 1 adds half of the frame's height of 40, so 4 becomes 24.00. The left 20
        // has code 3 and is written as 20.00.
        i.rht = QStringLiteral("4");
        i.rhtdircode = 1;
        i.lht = QStringLiteral("20");
        i.lhtdircode = 3;
        i.rhprism = QStringLiteral("1.5");
        i.rhprismdir = QStringLiteral("IN");
        i.rbase = QStringLiteral("4");
        i.lbase = QStringLiteral("6");
        // Equal values for both eyes are named once in the comment, as CENT:2.1. The bases 4 and 6
        // differ and are named for each eye.
        i.rcent = i.lcent = QStringLiteral("2.1");
        i.Knifeedge = true;
        i.freeformanswerstr = QStringLiteral("BVD=12;13|tilt=7");
        i.specins = QStringLiteral("Fragile");
        // The line carries just the file's name, precal.oma, without its folder.
        engine->csvformat->PrecalName = QStringLiteral("/tmp/x/precal.oma");
        engine->inpshapelist->loadfromradiistr(QStringLiteral("2600;2600;2600;2600;2600;2600;2600;2600"));
        engine->inpshapelist->ed = 5230;
        // The first entry gives version one its lens name. The entry without a prefix serves
        // version two, where the replacement is split at its commas into three columns: 1.50,
        // Clear and Prog 14.
        alt = altfile({QStringLiteral("L-Progressive 1.5=PAL 15"), QStringLiteral("T-GREY=G1"),
                       QStringLiteral("Progressive 1.5=1.50,Clear,Prog 14")});
    }
    QString alt;
};

TEST_P(ConantLines, VersionOneEqualsItsGoldenLine)
{
    order();
    const marks before = currentmarks();
    QString line;
    engine->makeconantcsv(line, QStringLiteral("S"), alt, QString(), QStringLiteral("TRACE"), true);
    EXPECT_EQ(currentmarks(), before);
    // Differing bases: both go into the comment.
    expectline(
        conant1fields, line,
        QStringLiteral("C1-Ref9,77,,metal,metal,TRACE,50,40,52,18,,,PAL 15,Blue Mirror W/ BHMC,Y,G1,"
                       "\"Grey \"\"Dark\"\", 50%\",1,70,,1.00,-0.50,,-1.25,90,,2.00,,32.00,31.50,30.00,,,"
                       "20.00,24.00,,1.5,,IN,,,,,,4,6,N,"
                       "OS_LENS:Progressive 1.6 CENT:2.1 OD_BASE:4 OS_BASE:6 KNIFE BVD=12;13|tilt=7 "
                       "SPECINS:Fragile,precal.oma"));
    // The export fills the frame's ed in the order from the shape, 5230 hundredths as 52.30, with
    // a point under both marks. The line itself carries the rounded 52.
    EXPECT_EQ(engine->inp.frameed, QStringLiteral("52.30"));
}

// Changes several inputs at once and checks just the columns they touch. The other columns are
// covered by the golden line.
TEST_P(ConantLines, VersionOneVariants)
{
    order();
    tInputdefn &i = engine->inp;
    i.cusno = QStringLiteral(" ");
    i.rbase.clear();
    i.rcent.clear();
    i.lcent.clear();
    // Equal edges are named once, EDGE:3. With the right base and both centres cleared, the
    // comment has no CENT and keeps OS_BASE:6 alone.
    i.redge = QStringLiteral("3");
    i.ledge = QStringLiteral("3");
    engine->csvformat->PrecalName.clear();
    QString line;
    engine->makeconantcsv(line, QString(), alt, QString(), QStringLiteral("TRACE"), false);
    const std::optional<QStringList> f = readcsv(line);
    ASSERT_TRUE(f.has_value());
    // The golden line has 49 fields. Without a PrecalName the last column is left out altogether
    // instead of being empty, so the comment at 47 becomes the last field.
    ASSERT_EQ(f->size(), 48);
    // With a blank customer number the reference follows a blank and there is no dash.
    EXPECT_EQ(f->at(0), QStringLiteral(" Ref9"));
    EXPECT_EQ(f->at(18), QStringLiteral("Use Box Measurements"));
    EXPECT_EQ(
        f->at(47),
        QStringLiteral("OS_LENS:Progressive 1.6 EDGE:3 OS_BASE:6 KNIFE BVD=12;13|tilt=7 SPECINS:Fragile"));
}

// Version two takes the same order but puts the reference without the customer number in front,
// writes the frame type as Metal, and has columns of its own for the two bases and centres, so
// none of these go into a comment.
TEST_P(ConantLines, VersionTwoEqualsItsGoldenLine)
{
    order();
    const marks before = currentmarks();
    QString line;
    engine->makeconant2csv(line, QStringLiteral("S"), alt, QString(), QStringLiteral("TRACE"), true);
    EXPECT_EQ(currentmarks(), before);
    expectline(
        conant2fields, line,
        QStringLiteral("Ref9,77,,Metal,Metal,TRACE,No,50,40,0,18,,,12,7,,1.00,-0.50,,-1.25,90,,2.00,,32.00,"
                       "31.50,30.00,,,20.00,24.00,,1.5,,IN,,,,,,4,6,2.1,2.1,,,,,,,,,,,1.50,Clear,Prog 14,UNC,"
                       "None,\"Grey \"\"Dark\"\", 50%\",,BVD=12;13|tilt=7,N,Fragile,1,Y"));
}

INSTANTIATE_TEST_SUITE_P(Marks, ConantLines, ::testing::Values('.', ','));

TEST(ConantParsers, LensTexts)
{
    // Each row gives a description and a height, then the three texts expected from them. Height
    // matters for the two rows with the same Foreview text: 1500 gives MD14 and 1100 gives Ultra
    // Short.
    struct tcase {
        const char *text;
        int height;
        const char *material, *colour, *design;
    };
    // More than one rule can match a text, so the order of the rules counts: "1.6 Poly" has to
    // give Polycarbonate and not 1.60. A text without a known colour gives "Clear lens", and the
    // blank at the end of "varifocal " belongs to the expected value.
    const tcase cases[] = {
        {"Trans Vantage Brown 1.67", 0, "1.67", "Transition Vantage (Brown)", "SV"},
        {"1.6 Poly", 0, "Polycarbonate", "Clear lens", "SV"},
        {"Polar Grey Single Vision Asp 1.56", 0, "1.56", "Polarized(Grey)", "Asph. SV"},
        {"Foreview 1.6 (9mm) (14mm)", 0, "1.60", "Clear lens", "Free Form-MD14"},
        {"Foreview 1.6 (14mm)", 1500, "1.60", "Clear lens", "Free Form-MD14"},
        {"Foreview 1.6 (14mm)", 1100, "1.60", "Clear lens", "Free Form-Ultra Short"},
        {"Best varifocal freeform 1.5", 0, "CR39", "Clear lens", "varifocal "},
        {"Budget short photo", 0, "CR39", "Clear lens", "Prog/Short 12"},
        {"XtraActive D28", 0, "CR39", "Transitions Xtractive", "FT 28"},
    };
    for (const tcase &t : cases) {
        // New strings for every row, so a result that the parser fails to set cannot pass with the
        // value of the row before.
        QString m, c, d;
        parselenstext(QString::fromLatin1(t.text), t.height, m, c, d);
        EXPECT_EQ(m, QString::fromLatin1(t.material)) << t.text;
        EXPECT_EQ(c, QString::fromLatin1(t.colour)) << t.text;
        EXPECT_EQ(d, QString::fromLatin1(t.design)) << t.text;
    }
}

TEST(ConantParsers, CoatingsAndTints)
{
    // SHMC also contains HMC, so the longer name has to win. "X MAR" is recognised inside a longer
    // text, "hc" in lower case, and plain "AR" ends as UNC.
    EXPECT_EQ(parsecoating(QStringLiteral("SHMC")), QStringLiteral("SUPER HMC"));
    EXPECT_EQ(parsecoating(QStringLiteral("X MAR")), QStringLiteral("HMC"));
    EXPECT_EQ(parsecoating(QStringLiteral("hc")), QStringLiteral("HC"));
    EXPECT_EQ(parsecoating(QStringLiteral("AR")), QStringLiteral("UNC"));

    // uv goes in and comes out through the same argument, so a row gives it before and after the
    // call. Just the text with "+uv" changes it, from None to Y.
    struct tcase {
        const char *descrip, *uvin, *uvout, *code, *text;
    };
    // The words that give the code are taken out of the text, and what is left is cut to 30
    // characters: "Brown " is 6 long, so 24 digits remain. A text that names neither kind of tint
    // gives None and "Other".
    const tcase cases[] = {
        {"No treatment", "UVX", "UVX", "None", ""},
        {"Grad Brown 123456789012345678901234567890", "", "", "Gradient", "Brown 123456789012345678901234"},
        {"+uv Solid grey", "None", "Y", "Solid", "grey"},
        {"Pastel", "", "", "None", "Other"},
    };
    for (const tcase &t : cases) {
        QString uv = QString::fromLatin1(t.uvin), code, text;
        parsetint(QString::fromLatin1(t.descrip), uv, code, text);
        EXPECT_EQ(uv, QString::fromLatin1(t.uvout)) << t.descrip;
        EXPECT_EQ(code, QString::fromLatin1(t.code)) << t.descrip;
        EXPECT_EQ(text, QString::fromLatin1(t.text)) << t.descrip;
    }
}

// ---- Universe, Wanxin and Vue lines ---------------------------------------------------------------------

class SideBySideLines : public OrderLines
{
protected:
    // Makes one encoded row for the lens table. The index is in thousandths, so 1590 is read as
    // 1.59.
    static QString colouredlens(const char *code, const char *descrip, int index, const char *design,
                                const char *colour)
    {
        lens_detaildefn l;
        l.incode = QString::fromLatin1(code);
        l.indescrip = QString::fromLatin1(descrip);
        l.inrefindex = QString::number(index);
        l.inlensform = QStringLiteral("1");
        l.indesign = QString::fromLatin1(design);
        l.incolour = QString::fromLatin1(colour);
        l.inorganicmineral = QStringLiteral("P");
        return l.lensencode();
    }
    // Builds an order with another lens in each eye. These formats put both eyes in one line:
    // where the values differ they stand as right/left, and where they are equal, as the diameter
    // of 65, they stand once.
    void order()
    {
        // The lens table gets its title row first and then one row for each lens code of the
        // order. Index, design and colour can be looked up there through the code.
        put(QStringLiteral("Lenses.2"), {lens_detaildefn::maketitlestring(QLatin1Char(',')),
                                         colouredlens("SV15", "Single vision 1.5", 1500, "Spheric", "Clear"),
                                         colouredlens("PC59", "Poly 1.59", 1590, "Aspheric", "Grey")});
        tInputdefn &i = engine->inp;
        i.CustAccount = QStringLiteral("AC");
        i.jobreference = QStringLiteral("R2");
        i.jobnum = QStringLiteral("55");
        i.shapesource = QStringLiteral("2");
        i.frametypecode = 2;
        i.framename = QStringLiteral("Aviator");
        i.framea = QStringLiteral("52");
        i.frameb = QStringLiteral("40");
        i.framedbl = QStringLiteral("18");
        i.rrefindex = 1500;
        i.lrefindex = 1590;
        i.rphysicaldia = i.lphysicaldia = QStringLiteral("65");
        i.rlenscode = QStringLiteral("SV15");
        i.rlensdescrip = QStringLiteral("Single vision 1.5");
        i.llenscode = QStringLiteral("PC59");
        i.llensdescrip = QStringLiteral("Poly 1.59");
        i.rcoatcode = QStringLiteral("AR");
        i.rcoatdescrip = QStringLiteral("Anti-glare");
        i.rsph = QStringLiteral("1.25");
        i.rcyl = QStringLiteral("-0.5");
        i.raxis = QStringLiteral("180");
        i.rpd = QStringLiteral("32");
        i.rht = QStringLiteral("4");
        i.rhtdircode = 1;
        i.lsph = QStringLiteral("-1");
        i.lhprism = QStringLiteral("2");
        i.lhprismdir = QStringLiteral("OUT");
        i.lpd = QStringLiteral("31");
        i.lht = QStringLiteral("22");
        i.lhtdircode = 3;
        i.ltintcode = QStringLiteral("GREY");
        i.lusertintdescrip = QStringLiteral("Grey tint");
        i.luvcode = QStringLiteral("UVX");
        i.luvdescrip = QStringLiteral("UV filter");
        i.redge = QStringLiteral("3");
        i.ledge = QStringLiteral("4");
        // The names of the answers are written in mixed case to show that case does not matter.
        // Where an answer has two values, the Wanxin line takes the first: 12 from 12;13 and 5
        // from 5;6.
        i.freeformanswerstr = QStringLiteral("bvd=12;13|Panto=8|Ztilt=5;6");
        alt = altfile({QStringLiteral("F-Aviator=AV1"), QStringLiteral("L-Single vision 1.5=SV 1.5"),
                       QStringLiteral("T-Anti-glare=AG"), QStringLiteral("T-Grey tint=G25")});
    }
    // Joins the fields without quoting, so it suits golden fields that hold neither a comma nor a
    // quote.
    static QString joined(const QStringList &fields) { return fields.join(QLatin1Char(',')); }
    QString alt;
};

TEST_P(SideBySideLines, UniverseEqualsItsGoldenLine)
{
    order();
    const marks before = currentmarks();
    QString line;
    engine->makeUniversecsv(line, QString(), alt, QString(), QString(), true);
    EXPECT_EQ(currentmarks(), before);
    // The frame column is built as A-DBL/ED and keeps its slash when the last part is missing,
    // hence 52-18/. A prism column holds horizontal/vertical in the same way: 2/ is a horizontal
    // prism alone, and / means neither. The right height is 4 + 40 / 2 = 24.00.
    expectline(universefields, line,
               joined({"15012024", "AC", "R2", "55", "NYLON", "AV1", "", "52-18/", "40", "1500/1590", "HR",
                       "65", "SV15/PC59", "SV 1.5/Poly 1.59", "AR/", "AG/",
                       // right eye
                       "1.25", "-0.5", "180", "", "/", "/", "", "", "32", "24.00", "1",
                       // left eye
                       "-1", "", "", "", "2/", "OUT/", "", "", "31", "22.00", "1", "G25", "OD_EDGE:3"}));
}

TEST_P(SideBySideLines, FrameSizesWrittenWithTheUsersMarkGoWithAPoint)
{
    // The calculation driver writes the frame's sizes into the order with the user's decimal mark;
    // every line that carries them as typed writes them with ".".
    order();
    tInputdefn &i = engine->inp;
    // Under "," the sizes become texts such as 52,50, and the lines are still expected to hold
    // 52.50. A comma left in would also force quotes around the field.
    const QString mark{QLatin1Char(GetParam())};
    i.framea = QStringLiteral("52") + mark + QStringLiteral("50");
    i.frameb = QStringLiteral("40") + mark + QStringLiteral("25");
    i.framedbl = QStringLiteral("17") + mark + QStringLiteral("50");
    i.frameed = QStringLiteral("54") + mark + QStringLiteral("10");
    // The makers take different arguments, so each one is wrapped in a function that needs just
    // the line. The field positions count from 1, as in the layouts, and are lowered by one where
    // they are used.
    const struct {
        const char *partner;
        std::function<void(QString &)> make;
        std::vector<std::pair<int, const char *>> fields; // position (from 1) and text
    } cases[] = {
        {"Universe",
         [&](QString &line) { engine->makeUniversecsv(line, QString(), alt, QString(), QString(), true); },
         {{8, "52.50-17.50/54.10"}, {9, "40.25"}}},
        {"Wanxin",
         [&](QString &line) {
             engine->makeWanxincsv(line, QStringLiteral("SUPX"), alt, QString(), QString(), true);
         },
         {{8, "52.50-17.50"}, {9, "40.25-54.10"}}},
        {"Vue",
         [&](QString &line) { engine->makeVuecsv(line, QString(), alt, QString(), QStringLiteral("J9")); },
         {{12, "52.50"}, {13, "40.25"}, {14, "54.10"}, {15, "17.50"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.partner);
        QString line;
        c.make(line);
        const std::optional<QStringList> f = readcsv(line);
        ASSERT_TRUE(f.has_value()) << line.toStdString();
        for (const auto &[pos, text] : c.fields) {
            // Stops before at() is called with a position that a line too short does not have.
            ASSERT_LT(pos - 1, f->size()) << line.toStdString();
            EXPECT_EQ(f->at(pos - 1).toStdString(), std::string(text))
                << "field " << pos << ": " << line.toStdString();
        }
    }
}

TEST_P(SideBySideLines, WanxinEqualsItsGoldenLineAndFillsTheIndices)
{
    order();
    tInputdefn &i = engine->inp;
    // With both indices at 0 the export has to find them in the lens table through the lens codes.
    // It also stores them in the order, which the checks after the line confirm.
    i.rrefindex = i.lrefindex = 0;
    i.frameed = QStringLiteral("54");
    i.jobtray = QStringLiteral("T1");
    const marks before = currentmarks();
    QString line;
    engine->makeWanxincsv(line, QStringLiteral("SUPX"), alt, QString(), QString(), true);
    EXPECT_EQ(currentmarks(), before);
    // The tray goes in front of the job number, T1-55, and the height column is built as B-ED,
    // 40-54. A coating on one eye alone gives AR/none.
    expectline(wanxinfields, line,
               joined({"15012024", "R2", "SUPX", "T1-55", "NYLOR", "", "", "52-18", "40-54", "1500/1590",
                       "Clear/PC Grey", "", "SV15/PC59", "AR/none",
                       // right eye
                       "1.25", "-0.5", "180", "", "", "", "", "", "", "3", "32", "24.00", "1",
                       // left eye
                       "-1", "", "", "", "2/", "OUT/", "", "", "", "4", "31", "22.00", "1", "G25", "YES",
                       "12", "8", "5", "OD_EDGE:3 UNCUT",
                       "SV15 Single vision 1.5/AR Anti-glare/ /  // PC59 Poly 1.59/ /GREY /UVX UV filter"}));
    EXPECT_EQ(i.rrefindex, 1500);
    EXPECT_EQ(i.lrefindex, 1590);

    // A job number with "-" stands alone; no coating on either eye is "none".
    i.jobnum = QStringLiteral("55-2");
    // The left coating code was empty from the start, so now both are, and the column holds a
    // single "none" instead of none/none. The tray is still T1, yet the job number 55-2 goes out
    // without it.
    i.rcoatcode.clear();
    engine->makeWanxincsv(line, QStringLiteral("SUPX"), alt, QString(), QString(), true);
    const std::optional<QStringList> f = readcsv(line);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->at(3), QStringLiteral("55-2"));
    EXPECT_EQ(f->at(13), QStringLiteral("none"));
}

TEST_P(SideBySideLines, VueEqualsItsGoldenLine)
{
    order();
    tInputdefn &i = engine->inp;
    // This format takes CustReference, so the line shows CR and not the R2 of jobreference.
    i.CustReference = QStringLiteral("CR");
    i.frametypecode = 6;
    const marks before = currentmarks();
    QString line;
    engine->makeVuecsv(line, QString(), alt, QString(), QStringLiteral("J9"));
    EXPECT_EQ(currentmarks(), before);
    // Pairs are written with blanks around the slash here, and the indices with two decimals: 1500
    // and 1590 give 1.50 / 1.59. The heights stay as typed, 4 / 22, without half of the frame's
    // height being added. Colours and designs come from the lens table.
    expectline(vuefields, line,
               joined({"2024/01/15", "J9", "CR", "PLASTIC SAFE", "", "1.50 / 1.59", "Clear / Grey",
                       "Spheric / Aspheric", "Anti-glare", "", "65", "52", "40", "", "18", "4 / 22",
                       // right eye
                       "1.25", "-0.5", "180", "", "32", "1", "", "",
                       // left eye
                       "-1", "", "", "", "31", "1", "2 OUT", "", "Grey tint"}));

    // Both coatings "No treatment" give an empty coating; equal indices one value.
    i.rcoatdescrip = i.lcoatdescrip = QStringLiteral("No treatment");
    // Now both eyes have 1500. The lens codes still differ, which shows that the index column
    // compares the indices and not the lenses.
    i.lrefindex = 1500;
    engine->makeVuecsv(line, QString(), alt, QString(), QStringLiteral("J9"));
    const std::optional<QStringList> f = readcsv(line);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->at(5), QStringLiteral("1.50"));
    EXPECT_EQ(f->at(8), QString());
}

TEST_P(SideBySideLines, OrderTextsNeverBreakALineOfAnyFormat)
{
    // Every format's lines for texts holding CR, LF, NUL and a tab equal the lines for the same texts
    // with a blank in the place of each.
    const auto lines = [&](const QString &inner) {
        // The record is cleared and filled again, so that the two runs differ in nothing but the
        // inserted characters.
        engine->clearinputrec();
        order();
        tInputdefn &i = engine->inp;
        i.cusno = QStringLiteral("C") + inner + QStringLiteral("1");
        i.jobreference = QStringLiteral("R") + inner + QStringLiteral("2");
        i.CustReference = QStringLiteral("C") + inner + QStringLiteral("R");
        i.rlensdescrip = QStringLiteral("Single") + inner + QStringLiteral("vision 1.5");
        i.luvdescrip = QStringLiteral("UV") + inner + QStringLiteral("filter");
        i.specins = QStringLiteral("Frag") + inner + QStringLiteral("ile");
        i.freeformanswerstr = QStringLiteral("BVD=1") + inner + QStringLiteral("2|Panto=8");
        // Each format starts from the same order: some fill fields of the record.
        const tInputdefn fresh = i;
        QStringList out;
        QString right, left, line;
        engine->makeanglocsv(right, left, QStringLiteral("J9"), alt, QStringLiteral("SUPX"));
        out << right << left;
        // The export before may have written into the order, as the general one does with the
        // reference and Wanxin with the indices. Without this step a later line would depend on
        // the order of the calls.
        engine->inp = fresh;
        engine->makegeneralcsv(right, left, QStringLiteral("SUPX"), *engine->inpshapelist,
                               *engine->inpshapelist, alt, 4);
        out << right << left;
        engine->inp = fresh;
        engine->makeconantcsv(line, QString(), alt, QString(), QStringLiteral("TRACE"), true);
        out << line;
        engine->inp = fresh;
        engine->makeconant2csv(line, QString(), alt, QString(), QStringLiteral("TRACE"), true);
        out << line;
        engine->inp = fresh;
        engine->makeUniversecsv(line, QString(), alt, QString(), QString(), true);
        out << line;
        engine->inp = fresh;
        engine->makeWanxincsv(line, QStringLiteral("SUPX"), alt, QString(), QString(), true);
        out << line;
        engine->inp = fresh;
        engine->makeVuecsv(line, QString(), alt, QString(), QStringLiteral("J9"));
        out << line;
        return out;
    };
    // Four blanks, because the other text has four characters: CR, LF, NUL and tab. Each one has
    // to turn into a blank of its own; dropping one or merging them would make the lines differ.
    const QStringList clean = lines(QStringLiteral("    "));
    const QStringList hostile = lines(QStringLiteral("\r\n") + QChar(0) + QStringLiteral("\t"));
    // Makes sure that at(n) is valid for both lists in the loop below.
    ASSERT_EQ(hostile.size(), clean.size());
    for (qsizetype n = 0; n < hostile.size(); ++n)
        EXPECT_EQ(hostile.at(n).toStdString(), clean.at(n).toStdString()) << "line " << n;
    // Equal lines alone would not be enough, since two empty lines are equal too. So each line
    // must also hold some text and no character below 0x20.
    for (const QString &line : hostile) {
        EXPECT_FALSE(line.isEmpty());
        EXPECT_FALSE(std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x20; }))
            << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Marks, SideBySideLines, ::testing::Values('.', ','));

} // namespace

// The calculation driver on the product fixture: varied orders calculate both eyes, both eyes follow
// the same rules, pictures are written and decode, the old-picture purge, and the range property.

#include "orderengine/processing/calcdriver.h"
#include "orderengine/productdata/orderfixture.h"

#include "foundation/ui/langtexts.h"
#include "labdata/catalogue/rangesdetail.h"
#include "lenscalc/calcresults.h"
#include "lenscalc/calcsi.h"
#include "platform/clock.h"
#include "tracedata/optics.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <random>

namespace
{

// Each test fills the order as entry text in engine->inp, puts a lens shape in
// engine->inpshapelist, calls the calculation and reads the outcome back from inp, the error and
// advise lists and, where passed, a tcalcresults. The rule tests under CalcDriverRules do without
// this fixture and check free functions against small tables. Lengths typed as millimetre text
// come back as integer hundredths in much of the code, so "2.50" is compared with 250. A test that
// reuses the engine for another order clears it first, then sets the shape and the order again.
// Language labels, clock and random source live outside the engine, so tests that change them also
// put them back.
class CalcDriver : public OrderEngineTest
{
protected:
    // One eye's entries in the order lens, sphere, cylinder, axis, addition, PD. An empty string
    // means not entered; null must not be used, because a test reads lens[0] to see whether the
    // eye is ordered.
    struct teye {
        const char *lens, *sph, *cyl, *axis, *add, *pd;
    };
    // Both eyes go through one lambda, so a field added there is filled for right and left alike.
    // Fields outside the lambda, such as prism amounts, refractive index and lens form, keep their
    // earlier values, hence the engine->clear() before a second order.
    void order(const teye &r, const teye &l)
    {
        tInputdefn &inp = engine->inp;
        auto set = [](const teye &e, QString &lens, QString &sph, QString &cyl, QString &axis, QString &add,
                      QString &pd, QString &ht, int &htdir) {
            lens = QString::fromLatin1(e.lens);
            sph = QString::fromLatin1(e.sph);
            cyl = QString::fromLatin1(e.cyl);
            axis = QString::fromLatin1(e.axis);
            add = QString::fromLatin1(e.add);
            pd = QString::fromLatin1(e.pd);
            // Height and direction are the same for every order built here, even for an eye
            // without a lens; direction 3 counts the height up from the lower rim.
            ht = QStringLiteral("22.00");
            htdir = 3;
        };
        set(r, inp.rlenscode, inp.rsph, inp.rcyl, inp.raxis, inp.radd, inp.rpd, inp.rht, inp.rhtdircode);
        set(l, inp.llenscode, inp.lsph, inp.lcyl, inp.laxis, inp.ladd, inp.lpd, inp.lht, inp.lhtdircode);
        // Only the direction is set. A test that wants prism has to fill rhprism and lhprism
        // itself after this call.
        inp.rhprismdir = inp.lhprismdir = QStringLiteral("IN");
    }
};

TEST(CalcDriverRules, GlazingAllowance)
{
    tQVLDatadefn engine(QDir::tempPath());
    struct tcase {
        const char *techallow;
        int laballow;
        bool narrow;
        int expected;
    };
    // Text in millimetres gives hundredths: "2.50" becomes 250. Both 0.40 and 3.50 are out of
    // range and fall back to 50 when the laboratory has no allowance; an empty text with a
    // laboratory value of 120 gives 120. In the last row the narrow flag brings the result down to
    // 10 although 120 is set.
    for (const tcase c : std::vector<tcase>{{"2.50", 0, false, 250},
                                            {"3.50", 0, false, 50}, // above 3.00
                                            {"0.40", 0, false, 50},
                                            {"4.00", 0, false, 50},
                                            {"", 0, false, 50},
                                            {"", 120, false, 120},
                                            {"3.50", 120, true, 10}}) {
        SCOPED_TRACE(c.techallow);
        lens_techdefn tech;
        tech.d.inGlazeAllow = QString::fromLatin1(c.techallow);
        // One engine serves all rows, so the laboratory value is set in each pass, zero included,
        // or a row would inherit the one before it.
        engine.Usersessiondata->LabSafetyAllowance = c.laballow;
        EXPECT_EQ(findglazeallowance(engine, tech, c.narrow), c.expected);
    }
}

TEST(CalcDriverRules, PhysicalDiameterFromTheMinimumSize)
{
    // The rows agree with adding 0.40 and rounding to a whole millimetre: 64.10 becomes 64.50 and
    // goes to the even 64, 65.10 becomes 65.50 and goes to 66, while 64.09 stays just under the
    // half. An empty size gives "0", not an empty text.
    for (const auto &[msu, dia] :
         std::vector<std::pair<const char *, const char *>>{{"64.60", "65"},
                                                            {"64.58", "65"},
                                                            {"64.09", "64"},
                                                            {"64.10", "64"},
                                                            {"65.10", "66"},
                                                            {"", "0"}}) { // halves to even
        SCOPED_TRACE(msu);
        EXPECT_EQ(physicaldiafrommsu(QString::fromLatin1(msu)), QString::fromLatin1(dia));
    }
}

TEST(CalcDriverRules, SegmentWordsOfALensDescription)
{
    struct tcase {
        const char *descrip;
        bool round, flat;
    };
    // A segment letter counts only with a two-digit size after it: R28 is round and D28 flat, but
    // R2800 is neither. "Curve top" is classed with the flat segments.
    for (const tcase c : std::vector<tcase>{{"Bifocal R28 1.5", true, false},
                                            {"Round seg", true, false},
                                            {"Bifocal D28", false, true},
                                            {"Exec FT35", false, true},
                                            {"Flat top", false, true},
                                            {"Curve top", false, true},
                                            {"Bifocal R2800", false, false},
                                            {"Single vision", false, false}}) {
        SCOPED_TRACE(c.descrip);
        EXPECT_EQ(descriptionroundseg(QString::fromLatin1(c.descrip)), c.round);
        EXPECT_EQ(descriptionflatseg(QString::fromLatin1(c.descrip)), c.flat);
    }
}

TEST_F(CalcDriver, FramePDBySource)
{
    tInputdefn &inp = engine->inp;
    struct tcase {
        const char *source, *a, *dbl, *libeye, *libdbl;
        int pd;
    };
    // The result is whole millimetres. Sources 0 and 1 add the typed box width and bridge, 50.40 +
    // 18.00 = 68.40 giving 68; source 3 adds the library frame's, 52 + 17 = 69. A missing width
    // gives 0 and not the bridge alone, and so does source 9.
    for (const tcase c : std::vector<tcase>{{"0", "50.00", "18.00", "", "", 68},
                                            {"0", "", "18.00", "", "", 0},
                                            {"1", "50.40", "18.00", "", "", 68},
                                            {"3", "", "", "52", "17", 69},
                                            {"9", "50", "18", "", "", 0}}) {
        SCOPED_TRACE(c.source);
        inp.shapesource = QString::fromLatin1(c.source);
        inp.framea = QString::fromLatin1(c.a);
        inp.framedbl = QString::fromLatin1(c.dbl);
        inp.libframeeye = QString::fromLatin1(c.libeye);
        inp.libframedbl = QString::fromLatin1(c.libdbl);
        EXPECT_EQ(engine->calcframepd(), c.pd);
    }
}

TEST_F(CalcDriver, LensDecentrationDefaultsFromTheFirstNonFinishedRow)
{
    // Builds one encoded range line for lens DEC1. The parameters are the fields in which the two
    // rows differ, so the expected values tell which row was used.
    auto row = [](const char *type, const char *fitth, const char *prism) {
        rangesdetaildefn r;
        r.incode = QStringLiteral("DEC1");
        r.india = QStringLiteral("70");
        r.inrangetype = QString::fromLatin1(type);
        r.infitth = QString::fromLatin1(fitth);
        r.infittv = QStringLiteral("4.00");
        r.ininset = QStringLiteral("2.00");
        r.inlowadd1 = r.inuppadd1 = QStringLiteral("2.00");
        r.inprism = QString::fromLatin1(prism);
        return r.rangesencode();
    };
    QStringList lines;
    loadlistfromfile(lines, main() + QStringLiteral("Ranges.1"));
    // The F row comes first with 1.00 and the V row second with 2.50, so a result of 250 shows
    // that the finished row was passed over. Only the V row carries the "~" that the plano flag is
    // expected to follow.
    lines << row("F", "1.00", "") << row("V", "2.50", "~");
    put(QStringLiteral("Ranges.2"), lines);
    // The outputs start at values the checks below would reject, so one the lookup leaves
    // untouched is noticed.
    int fitth = -1, fittv = -1, inset = -1;
    bool finonly = true, plano = false;
    QString defadd;
    double step = -1;
    // The code is given in lower case with a leading space and must still match DEC1. The call
    // returns false even though the defaults are found, so the return value does not mean "not
    // found".
    EXPECT_FALSE(engine->findlensdecentration(QStringLiteral(" dec1"), fitth, fittv, inset, finonly, defadd,
                                              step, plano));
    EXPECT_EQ(fitth, 250);
    EXPECT_EQ(fittv, 400);
    EXPECT_EQ(inset, 200);
    EXPECT_FALSE(finonly);
    EXPECT_EQ(defadd, QStringLiteral("2.00"));
    EXPECT_TRUE(plano);

    // The outputs still hold the DEC1 values here; an unknown code must reset the fitting height
    // from 250 to 0 and leave a log line.
    engine->findlensdecentration(QStringLiteral("NOSUCH"), fitth, fittv, inset, finonly, defadd, step, plano);
    EXPECT_EQ(fitth, 0);
    EXPECT_TRUE(engine->QVLLoglist.last().endsWith(QStringLiteral("No range data for NOSUCH")));
}

TEST_F(CalcDriver, ValidityMessages)
{
    tInputdefn &inp = engine->inp;
    traceshape();
    // The right bifocal has no distance PD, and only the near PD is filled in below, which is what
    // triggers the message. The index set next is in thousandths, 1500 for 1.500.
    order({"BF15", "1.00", "", "", "2.00", ""}, {"SV15", "", "", "", "", ""});
    inp.rrefindex = 1500;
    inp.rlensform = 2;
    inp.rnearpd = QStringLiteral("30.00");
    QStringList errors;
    // Starts as true so that the check for false proves the call sets it.
    bool outside = true;
    engine->CheckForCalculationValidity(errors, false, outside);
    EXPECT_FALSE(outside);
    EXPECT_TRUE(errors.contains(QStringLiteral("Right Bifocal needs near and distance pd entered")))
        << errors.join('|').toStdString();

    errors.clear();
    inp.clear();
    engine->CheckForCalculationValidity(errors, false, outside);
    // Taking the first entry checks that the missing lens is reported ahead of anything else the
    // empty order may raise.
    EXPECT_EQ(errors.first(), QStringLiteral("Lens not specified"));
}

// Ten varied orders calculate both eyes and fill the diameters and summaries.
TEST_F(CalcDriver, VariedOrdersCalculateBothEyes)
{
    struct tcase {
        const char *name;
        teye r, l;
        bool oneeye;
    };
    const std::vector<tcase> cases{
        {"single vision",
         {"SV15", "-2.00", "-0.50", "90", "", "32.00"},
         {"SV15", "-2.25", "-0.50", "90", "", "32.00"},
         false},
        {"progressive",
         {"PR15", "1.00", "-0.75", "180", "2.00", "31.50"},
         {"PR15", "1.25", "", "", "2.00", "31.50"},
         false},
        {"prism", {"SV15", "0.50", "", "", "", "31.00"}, {"SV15", "0.50", "", "", "", "31.00"}, false},
        {"high minus",
         {"HI17", "-12.00", "-1.00", "10", "", "33.00"},
         {"HI17", "-11.50", "-1.50", "170", "", "33.00"},
         false},
        {"high plus", {"SV15", "6.00", "", "", "", "30.00"}, {"SV15", "6.50", "", "", "", "30.00"}, false},
        {"cylinder only",
         {"SV15", "", "-1.50", "45", "", "32.00"},
         {"SV15", "", "-1.25", "135", "", "32.00"},
         false},
        {"right eye only", {"SV16", "-3.00", "", "", "", "32.00"}, {"", "", "", "", "", ""}, true},
        {"left eye only", {"", "", "", "", "", ""}, {"SV16", "-3.00", "", "", "", "32.00"}, true},
        {"bifocal",
         {"BF15", "1.50", "", "", "2.00", "32.00"},
         {"BF15", "1.50", "", "", "2.00", "32.00"},
         false},
        {"mixed lenses",
         {"SV15", "-1.00", "", "", "", "32.00"},
         {"SV16", "-1.00", "", "", "", "32.00"},
         false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing drops the previous case's entries, above all the prism amounts, which order()
        // does not overwrite. The shape and the order must therefore be set after it.
        engine->clear();
        traceshape();
        order(c.r, c.l);
        // The case name is compared here because teye has no prism field: renaming the case would
        // silently turn it into a plain single vision order.
        if (std::string(c.name) == "prism") {
            engine->inp.rhprism = engine->inp.lhprism = QStringLiteral("1.00");
        }
        QStringList errors, advise;
        tcalcresults results;
        engine->calculatediafull(errors, advise, 0, true, &results);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        // An empty lens code is what marks an eye as not ordered, and the checks for that eye are
        // then skipped.
        const bool right = c.r.lens[0] != 0, left = c.l.lens[0] != 0;
        if (right) {
            EXPECT_FALSE(results.righteye->msustr.isEmpty());
            EXPECT_GT(strtointsafe(engine->inp.rphysicaldia), 30);
            EXPECT_FALSE(engine->inp.Rcalc.cent.isEmpty());
            EXPECT_FALSE(engine->inp.ropticaldia.isEmpty());
        }
        if (left) {
            EXPECT_GT(strtointsafe(engine->inp.lphysicaldia), 30);
            EXPECT_FALSE(engine->inp.LCalc.cent.isEmpty());
        }
        if (!c.oneeye) {
            EXPECT_NE(engine->inp.Rcalc.front, 0);
            EXPECT_NE(engine->inp.LCalc.front, 0);
        }
    }
}

TEST_F(CalcDriver, BothEyesFollowTheSameRules)
{
    traceshape();
    // A cylinder only and decentration by prism without a near PD, in both eyes.
    order({"SV15", "", "-1.50", "90", "", "32.00"}, {"SV15", "", "-1.50", "90", "", "32.00"});
    engine->inp.rdecbyprism = engine->inp.ldecbyprism = QStringLiteral("2.00");
    tcalcresults results;
    // The calculation objects are supplied by the test, and owned by results, so that their rxrec
    // can be inspected after the call.
    results.rightcalc = std::make_unique<Tcalcsi>();
    results.leftcalc = std::make_unique<Tcalcsi>();
    QStringList errors, advise;
    engine->calculatediafull(errors, advise, 0, true, &results);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_FALSE(results.righteye->msustr.isEmpty());
    EXPECT_EQ(results.righteye->msustr, results.lefteye->msustr);
    const rxrecdefn &r = results.rightcalc->rxrec, &l = results.leftcalc->rxrec;
    // With no near PD entered, the near PD has to follow the distance PD after the prism
    // decentration has been added to it, not before.
    EXPECT_EQ(r.nearpd, r.farpd) << r.farpd << " " << r.decentrationbyprism;
    EXPECT_EQ(l.nearpd, l.farpd) << l.farpd << " " << l.decentrationbyprism;
    // In hundredths: the PD of 32.00 plus the decentration of 2.00 gives 3400.
    EXPECT_EQ(l.farpd, 200 + 3200);
}

TEST_F(CalcDriver, FewShapePointsWorkToADiameterAndEqualErrorsAreReportedOnce)
{
    engine->inpshapelist->makeabed(2500, 2000, 2700, 1800, 8);
    engine->inp.shapesource = QStringLiteral("2");
    order({"SV15", "2.00", "", "", "", "32.00"}, {"SV15", "2.00", "", "", "", "32.00"});
    engine->inp.rphysicaldia = engine->inp.lphysicaldia = QStringLiteral("65");
    QStringList errors, advise;
    engine->calculatedia(errors, advise, 0, true);
    // The calculation changes the order itself: the source goes in as 2 and comes out as 0, so
    // later steps no longer treat the order as having a traced shape.
    EXPECT_EQ(engine->inp.shapesource, QStringLiteral("0"));

    // Out-of-range powers give the same error for both eyes: one line without an eye name.
    engine->clear();
    traceshape();
    order({"SV15", "45.00", "", "", "", "32.00"}, {"SV15", "45.00", "", "", "", "32.00"});
    errors.clear();
    engine->calculatedia(errors, advise, 0, true);
    // Both eyes have 45.00, above the maximum of 40, so two equal messages must merge into one.
    // This is an ASSERT because first() below needs a non-empty list.
    ASSERT_EQ(errors.size(), 1) << errors.join('|').toStdString();
    EXPECT_FALSE(errors.first().startsWith(QStringLiteral("Right")));
}

TEST_F(CalcDriver, TheFirstCalculationSpeaksTheUsersLanguage)
{
    // A program whose calculation has not run yet, for a user whose language is IT. The language file
    // also translates labels the engine's texts stand for: the engine's texts win for those.
    closelangunit();
    // Together with closing the language unit this undoes the labels fixed by any calculation run
    // earlier in the same process; without it the result would depend on the order of the tests.
    calcmessages = calcmessagedefaults();
    engine->Usersessiondata->Userlangcode = QStringLiteral("IT");
    QDir().mkpath(main() + QStringLiteral("lang_files"));
    QFile calc(main() + QStringLiteral("lang_files/IT_CALC.lang"));
    ASSERT_TRUE(calc.open(QIODevice::WriteOnly));
    // The file starts with a UTF-8 byte order mark, and its keys write spaces as underscores. Sph,
    // Height and Diameter differ from the engine's texts set below, which shows which side wins;
    // the other three labels can come only from this file. The hex escape ends at the "m" because
    // that is no hex digit; a first key starting with a digit or a to f would be swallowed by it.
    calc.write("\xEF\xBB\xBFmessage_Refractive_Index=Indice di rifrazione\r\nmessage_Sph=Sf\r\n"
               "message_Frame_DBL=Ponte\r\nmessage_Centre_Thickness=Spessore centro\r\n"
               "message_Height=Alt\r\nmessage_Diameter=Diam\r\n");
    // Writes are buffered, so the file must be closed before the engine reads it.
    calc.close();
    // The engine's own texts (its language file's translations) stand for seven of the labels; each
    // distinct, so a label given another label's text shows.
    tmessagesdefn::userconstdefn &m = engine->messdata.inpmess;
    m.Spheremess = QStringLiteral("Sfera");
    m.Cylindermess = QStringLiteral("Cilindro");
    m.Addrequiredmess = QStringLiteral("Addizione richiesta");
    m.Axismess = QStringLiteral("Asse");
    m.Additionmess = QStringLiteral("Addizione");
    m.Diametermess = QStringLiteral("Diametro");
    m.HeightMess = QStringLiteral("Altezza");

    traceshape();
    order({"SV15", "45.00", "", "", "", "32.00"}, {"SV15", "1.00", "", "", "", "32.00"});
    // The index is in thousandths, so 2100 is above the limit of 1999. The eyes now have different
    // errors, which keeps both lines and their eye names; one label comes from the engine's texts
    // and the other from the language file.
    engine->inp.lrefindex = 2100;
    QStringList errors, advise;
    engine->calculatedia(errors, advise, 0, true);
    EXPECT_EQ(errors.join('|'),
              QStringLiteral(
                  "Right Sfera Above Maximum value 40|Left Indice di rifrazione Above Maximum value 1999"));

    // The nine labels the first calculation fixes, each exactly.
    const std::vector<std::pair<const char *, const char *>> fixed{{"Centre Thickness", "Spessore centro"},
                                                                   {"Frame DBL", "Ponte"},
                                                                   {"Sph", "Sfera"},
                                                                   {"Cyl", "Cilindro"},
                                                                   {"Add required", "Addizione richiesta"},
                                                                   {"Axis", "Asse"},
                                                                   {"Add", "Addizione"},
                                                                   {"Diameter", "Diametro"},
                                                                   {"Height", "Altezza"}};
    // Run once after the first calculation and again after the engine's texts have changed, so
    // both passes compare with the same expected labels.
    auto checkfixed = [&] {
        for (const auto &[english, shown] : fixed) {
            SCOPED_TRACE(english);
            EXPECT_EQ(calclangtext(QString::fromLatin1(english)).toStdString(), shown);
        }
    };
    checkfixed();

    // Made once for the program: later texts of the engine are not taken.
    m.Spheremess = QStringLiteral("Sphere");
    m.Cylindermess = m.Addrequiredmess = m.Axismess = m.Additionmess = m.Diametermess = m.HeightMess =
        QStringLiteral("other");
    errors.clear();
    engine->calculatedia(errors, advise, 0, true);
    // value(0) yields an empty string for an empty list, so a missing error fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(errors.value(0), QStringLiteral("Right Sfera Above Maximum value 40"));
    checkfixed();

    // The labels outlive this test's engine; without the reset, later tests would get Italian
    // messages.
    closelangunit();
    calcmessages = calcmessagedefaults();
}

TEST_F(CalcDriver, PicturesAreWrittenAsJpegAndOldOnesPurgedOneCallInTen)
{
    const QString folder = tmp.path() + QStringLiteral("/jpegs/");
    ASSERT_TRUE(QDir().mkpath(folder));
    platform::FakeClock clock(QDateTime(QDate(2030, 6, 1), QTime(12, 0)));
    platform::ClockOverride useclock(clock);
    // A stale picture (its time in the past of the fake clock) and a fresh one.
    const QString stale = folder + QStringLiteral("old.jpeg"), fresh = folder + QStringLiteral("new.jpeg");
    // Against the fake noon of 1 June, the stale file is 48 hours old and the fresh one 1 hour.
    for (const auto &[name, time] : {std::pair{stale, QDateTime(QDate(2030, 5, 30), QTime(12, 0))},
                                     std::pair{fresh, QDateTime(QDate(2030, 6, 1), QTime(11, 0))}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // The byte must reach the disk before the time is set, or the write at closing would give
        // the file a new modification time.
        f.flush();
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    usersessiondefn &us = *engine->Usersessiondata;
    us.LabJpegsfolder = folder;
    us.LabJpegswidth = 200;
    us.LabJpegsheight = 150;
    traceshape();
    order({"SV15", "-2.00", "-0.50", "90", "", "32.00"}, {"SV15", "-2.00", "-0.50", "90", "", "32.00"});
    // The slash and the space cannot stay in the picture names: "AB/12 x" is expected as AB_12_x
    // in the files below.
    engine->inp.jobreference = QStringLiteral("AB/12 x");

    // The draws must run in this order: 0 leaves the stale file and 1 deletes it, and nothing
    // creates it again in between. Only a request with range 10 gets the draw; other random
    // requests get 0.
    for (const int draw : {0, 1}) {
        platform::setRandomSource([draw](int range) { return range == 10 ? draw : 0; });
        QStringList errors, advise;
        engine->calculatedia(errors, advise, 3, false);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        EXPECT_EQ(QFile::exists(stale), draw == 0);
        EXPECT_TRUE(QFile::exists(fresh));
        ASSERT_EQ(advise.size(), 2);
        // "/9j/" is how the JPEG start bytes FF D8 FF look in base64, so the advise line carries
        // the picture itself and not its path.
        EXPECT_TRUE(advise.at(0).startsWith(QStringLiteral("RJPEG=/9j/")));
        EXPECT_TRUE(advise.at(1).startsWith(QStringLiteral("LJPEG=/9j/")));
    }
    // The source set in the loop is removed so that it does not reach later tests.
    platform::setRandomSource({});
    for (const char *name :
         {"RMSUAB_12_x.jpeg", "RXSECTAB_12_x.jpeg", "LMSUAB_12_x.jpeg", "LXSECTAB_12_x.jpeg"}) {
        SCOPED_TRACE(name);
        QFile f(folder + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A JPEG begins with FF D8 FF and ends with FF D9; checking the end as well catches a file
        // cut short, which a decoder might still accept.
        EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF"));
        EXPECT_TRUE(bytes.endsWith("\xFF\xD9"));
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes, "JPEG"));
        EXPECT_EQ(image.size(), QSize(200, 150));
    }
    EXPECT_EQ(engine->inp.Rcalc.msuimagename, folder + QStringLiteral("RMSUAB_12_x.jpeg"));
}

// Over generated orders: the blank the range check picks is never smaller than the shape's minimum
// size uncut with the glazing allowance, and a mirrored order gives mirrored results.
TEST_F(CalcDriver, GeneratedOrdersKeepTheBlankLargeEnoughAndMirrorBothEyes)
{
    // The fixed seed makes a failure repeatable, but the standard leaves the distribution's
    // algorithm open, so another standard library may generate other orders.
    std::mt19937 gen(20261212);
    auto pick = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    const char *lenses[] = {"SV15", "SV16", "HI17", "PR15"};
    int checked = 0;
    for (int n = 0; n < 300; ++n) {
        engine->clear();
        const int a = pick(40, 60) * 50, b = pick(28, 45) * 50;
        traceshape(a, b);
        const char *lens = lenses[pick(0, 3)];
        const bool prog = lens[0] == 'P';
        // Powers run in quarter steps, from -32 * 25 = -800 (-8.00) to 24 * 25 = 600 (6.00). The
        // cylinder below is left out in about half of the orders and otherwise lies between -0.25
        // and -3.00.
        const QString sph = hundredthstostr(pick(-32, 24) * 25);
        const QString cyl = pick(0, 1) ? hundredthstostr(-pick(1, 12) * 25) : QString();
        const int axis = pick(0, 179);
        const QString pd = hundredthstostr(pick(58, 72) * 50);
        tInputdefn &inp = engine->inp;
        inp.rlenscode = inp.llenscode = QString::fromLatin1(lens);
        inp.rsph = inp.lsph = sph;
        inp.rcyl = inp.lcyl = cyl;
        inp.raxis = QString::number(axis);
        // Mirroring an axis takes it from 180: 30 on the right becomes 150 on the left. Zero stays
        // 0, since 180 names the same meridian.
        inp.laxis = QString::number(axis == 0 ? 0 : 180 - axis);
        inp.radd = inp.ladd = prog ? QStringLiteral("2.00") : QString();
        inp.rpd = inp.lpd = pd;
        inp.rht = inp.lht = QStringLiteral("20.00");
        inp.rhtdircode = inp.lhtdircode = 3;
        SCOPED_TRACE(QStringLiteral("%1 %2 %3x%4 pd %5 box %6x%7")
                         .arg(lens, sph, cyl)
                         .arg(axis)
                         .arg(pd)
                         .arg(a)
                         .arg(b)
                         .toStdString());

        QStringList errors, advise;
        tcalcresults results;
        engine->calculatediafull(errors, advise, 0, true, &results);
        const teyeCalcresults &r = *results.righteye, &l = *results.lefteye;
        // Errors are not required to be absent here, only to be the same for both eyes, so a
        // rejected order still tests the mirroring.
        EXPECT_EQ(r.errorstr, l.errorstr);
        EXPECT_EQ(r.msustr, l.msustr);
        EXPECT_EQ(r.centstr, l.centstr);
        EXPECT_EQ(r.thickstr, l.thickstr);
        EXPECT_EQ(r.thinstr, l.thinstr);
        EXPECT_EQ(inp.rphysicaldia, inp.lphysicaldia);

        // The needed diameter: the shape's minimum size uncut at the PD, glazing allowance included.
        tradiilist &shape = *engine->inpshapelist;
        // Rounds the frame PD to the nearest half millimetre by integer division: 6830 + 25 =
        // 6855, divided by 50 is 137, times 50 is 6850.
        const int framepd = (shape.a + shape.dbl + 25) / 50 * 50;
        const int allow = findglazeallowance(*engine, engine->dataobj->RTechdata, false);
        const int msu = shape.calcmsu(allow, pdtodecentration(strtohundredths(pd), framepd), 0);
        // Rounds up to whole millimetres: 6401 gives 65 and 6400 gives 64. Rounding down could ask
        // for a blank smaller than the shape needs.
        const int needed = (msu + 99) / 100;
        inp.rphysicaldia = inp.lphysicaldia = QString::number(needed);
        // Emptied so that a value found after checkranges can only come from that call; the
        // condition below relies on it.
        inp.rdecbyprism.clear();
        inp.ldecbyprism.clear();
        QStringList rangeerrors;
        engine->checkranges(rangeerrors);
        // The size rule is checked only for orders the range check accepts without decentration by
        // prism, as that moves the lens away from the position msu was worked out for.
        if (rangeerrors.isEmpty() && inp.rdecbyprism.isEmpty()) {
            ++checked;
            // The catalogue diameter is in whole millimetres and msu in hundredths, hence the
            // factor of 100.
            EXPECT_GE(inp.rcatdia * 100, msu);
            EXPECT_GE(inp.rcatdia, needed);
        }
        EXPECT_EQ(inp.rcatdia, inp.lcatdia);
    }
    // Guards against an empty success: if the condition above filtered out nearly all of the 300
    // orders, the size rule would hardly have been tested.
    EXPECT_GT(checked, 100);
}

} // namespace

// Order attribute letters, the tracking line with its status letters and messages, the tracking
// messages file, and the blank edge-thickness check.

#include "common/testsupport.h"
#include "foundation/conversions.h"
#include "foundation/switches.h"
#include "labdata/tables/qvlorder.h"
#include "labdata/tables/qvlorderattrs.h"
#include "lenscalc/calcsi.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"
#include "tracedata/optics.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// SetAttributes writes the order and frame letters, getordertypefromattribute reads the type back,
// and the add, remove and get calls work on single letters. Letters outside both groups, such as 8
// and p, have to survive a change of type.
TEST(OrderAttributes, OrderAndFrameLetters)
{
    struct tcase {
        const char *start;
        int ordertype;
        int frametype;
        const char *expected;
    };
    // With type 11 and frame 4, "U8A" becomes "8XD": the old letters U and A go, 8 stays, then X
    // and D are appended. Types 0, 31, 51 and 61 get no frame letter here, and type 99 removes the
    // old letters without writing new ones.
    const tcase cases[] = {
        {"U8A", 11, 4, "8XD"}, {"U8A", 0, 4, "8U"},  {"U8A", 31, 4, "8Z"}, {"", 1, -3, "WE"},
        {"", 41, 9, "YE"},     {"pB", 21, 7, "pVB"}, {"XA", 99, 1, ""},    {"", 51, 0, "T"},
        {"9", 61, 3, "9S"},    {"", 1, 0, "WA"},     {"", 1, 5, "WA"},     {"", 1, 8, "WC"},
        {"", 1, 2, "WD"},      {"", 1, 1, "WB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.ordertype) + "/" +
                     std::to_string(c.frametype));
        TDBorder o;
        o.orderrec.Attributes = QLatin1String(c.start);
        o.SetAttributes(c.ordertype, c.frametype);
        EXPECT_EQ(o.orderrec.Attributes, QLatin1String(c.expected));
    }

    // The last order letter decides: "XZ" reads as 31 but "ZX" as 11, and "TVW" as 1 because of
    // its W. An empty string reads as 31.
    const std::pair<const char *, const char *> types[] = {
        {"XZ", "31"}, {"ZX", "11"}, {"", "31"}, {"8S", "61"}, {"AU", "0"}, {"TVW", "1"}, {"pY", "41"}};
    for (const auto &[letters, type] : types) {
        SCOPED_TRACE(letters);
        TDBorder o;
        o.orderrec.Attributes = QLatin1String(letters);
        EXPECT_EQ(o.getordertypefromattribute(), QLatin1String(type));
    }

    TDBorder o;
    o.orderrec.Attributes = QStringLiteral("AbA");
    // A letter already present is not added again, while a removal takes out just the first
    // occurrence: "AbAc" without A is "bAc". Removing the absent q changes nothing, and the
    // look-up tells b from B.
    o.AddAttribute(QLatin1Char('b'));
    o.AddAttribute(QLatin1Char('c'));
    EXPECT_EQ(o.orderrec.Attributes, QStringLiteral("AbAc"));
    o.RemoveAttribute(QLatin1Char('A'));
    EXPECT_EQ(o.orderrec.Attributes, QStringLiteral("bAc"));
    o.RemoveAttribute(QLatin1Char('q'));
    o.RemoveAttributes(QStringLiteral("cA"));
    EXPECT_EQ(o.orderrec.Attributes, QStringLiteral("b"));
    EXPECT_TRUE(o.getAttribute(QLatin1Char('b')));
    EXPECT_FALSE(o.getAttribute(QLatin1Char('B')));
    EXPECT_FALSE(o.getWholesaleattribute());
    for (const char letter : {'F', 'G', 'H', 'I', 'Z'}) {
        // The letter stands behind an 8, so looking at the first character alone would not find
        // it.
        o.orderrec.Attributes = QStringLiteral("8") + QLatin1Char(letter);
        EXPECT_TRUE(o.getWholesaleattribute()) << letter;
    }

    // The pairs sit at the edges of the live range: 0 to 89 is live except for 13, the cancelled
    // status.
    for (const auto &[status, live] :
         {std::pair{-1, false}, std::pair{0, true}, std::pair{12, true}, std::pair{13, false},
          std::pair{14, true}, std::pair{89, true}, std::pair{90, false}, std::pair{99, false}}) {
        o.orderrec.OrderStatus = status;
        EXPECT_EQ(o.livejob(), live) << status;
    }
}

// ---- Tracking line -----------------------------------------------------------------------------------

class TrackingTest : public ::testing::Test
{
protected:
    // monthfirst is a global that changes how dates are written, so TearDown puts it back for
    // later tests. EnteredDate has two digits each for year, month, day, hour and minute:
    // "2403011000" is 1 March 2024, 10:00.
    void SetUp() override
    {
        savedmonthfirst = monthfirst;
        monthfirst = false;
        order.orderrec.Reference = QStringLiteral("REF1");
        order.orderrec.AutoJobnum = 1234;
        order.orderrec.EnteredDate = QStringLiteral("2403011000");
        order.orderrec.TargetDays = 5;
    }
    void TearDown() override { monthfirst = savedmonthfirst; }

    // The split ignores quotes, so a reference holding a comma would shift the later fields. Such
    // a line has to be compared whole.
    QStringList fields(const QString &forceref = QString(), const QString &forceest = QString())
    {
        return order.maketrkstr(forceref, forceest).split(QLatin1Char(','));
    }

    // The clock override is built from fake, so fake must be declared before it.
    platform::FakeClock fake{QDateTime(QDate(2024, 3, 10), QTime(14, 25, 36))};
    platform::ClockOverride clock{fake};
    platform::ScopedUserFormatSettings format{platform::FormatSettings()};
    bool savedmonthfirst = false;
    TDBorder order;
};

TEST_F(TrackingTest, StatusLettersAndMessages)
{
    struct tcase {
        int status;
        bool framestatus;
        const char *letter;
        const char *message;
    };
    // FrameStatus changes the message but not the letter: status 9 stays C with either flag.
    // Statuses 2 and 120 keep their own message even with the flag set.
    const tcase cases[] = {
        {6, false, "S", "On Order"},
        {10, false, "S", "On Order"},
        {7, false, "P", "Lenses Received"},
        {20, false, "P", "Pre-production"},
        {21, false, "P", "In production"},
        {4, false, "P", "In production"},
        {35, false, "P", "In production"},
        {9, false, "C", "Coating"},
        {9, true, "C", "Lenses ready - waiting for frame"},
        {85, false, "C", "Coating"},
        {65, false, "T", "Tinting"},
        {77, false, "Q", "QC"},
        {89, false, "Y", "Ready"},
        {40, true, "P", "Lenses ready - waiting for frame"},
        {2, true, "J", "Customer services"},
        {34, false, "F", "Frame Picked"},
        {14, false, "?", "Problem"},
        {13, false, "!", "Cancelled"},
        {99, false, "Z", "Sent"},
        {120, true, "Z", "Sent"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.framestatus ? " frame" : ""));
        order.orderrec.OrderStatus = c.status;
        order.orderrec.FrameStatus = c.framestatus;
        const QStringList f = fields();
        // Stops the test on a line of another length, because f[10] would read past the end of a
        // shorter list.
        ASSERT_EQ(f.size(), 13);
        EXPECT_EQ(f[2], QLatin1String(c.letter));
        EXPECT_EQ(f[4], QLatin1String(c.message));
        EXPECT_EQ(f[10], QString::number(c.status));
    }
}

TEST_F(TrackingTest, DatesOfTheLine)
{
    // In production: the entry date plus the target days, today's date and the time now.
    order.orderrec.OrderStatus = 40;
    // Entry on 1 March plus 5 target days gives 06/03/2024. The line's own date and time are plain
    // digits, 100324 and 142536.
    EXPECT_EQ(order.maketrkstr(QString(), QString()),
              QStringLiteral("REF1,1234,P,06/03/2024,In production,100324,142536,N,N,@,40,,"));
    // In this mode the line ends after the ninth field. The forced reference is quoted because of
    // its comma, and the forced estimate 240320 replaces the computed date.
    order.TRkLabmanmode = true;
    EXPECT_EQ(order.maketrkstr(QStringLiteral("R,2"), QStringLiteral("240320")),
              QStringLiteral("\"R,2\",1234,P,20/03/2024,In production,100324,142536,N,N"));
    order.TRkLabmanmode = false;
    // One blank as the forced estimate differs from an empty one: it suppresses the computed date
    // and leaves the field empty.
    EXPECT_EQ(fields(QString(), QStringLiteral(" "))[3], QString());

    // Sent: the received date and time.
    order.orderrec.OrderStatus = 99;
    // The stored time has no seconds, so 1030 is written as 103000.
    order.orderrec.ReceivedDate = QStringLiteral("2401151030");
    QStringList f = fields();
    EXPECT_EQ(f[3], QStringLiteral("15/01/2024"));
    EXPECT_EQ(f[5], QStringLiteral("150124"));
    EXPECT_EQ(f[6], QStringLiteral("103000"));
    monthfirst = true;
    EXPECT_EQ(fields()[3], QStringLiteral("01/15/2024"));
    monthfirst = false;
    // A text too short to be a full date is passed through unchanged.
    order.orderrec.ReceivedDate = QStringLiteral("2401");
    EXPECT_EQ(fields()[3], QStringLiteral("2401"));

    // Cancelled: the cancellation date, or the received date without one.
    order.orderrec.OrderStatus = 13;
    order.orderrec.Cancelleddate = QStringLiteral("2403051200");
    // The blank estimate is needed to see the cancellation date in field 3. Without it the field
    // shows entry plus target days, 06/03/2024.
    f = fields(QString(), QStringLiteral(" "));
    EXPECT_EQ(f[3], QStringLiteral("05/03/2024"));
    EXPECT_EQ(f[5], QStringLiteral("050324"));
    EXPECT_EQ(f[6], QStringLiteral("120000"));
    EXPECT_EQ(fields()[3], QStringLiteral("06/03/2024"));
    order.orderrec.Cancelleddate.clear();
    order.orderrec.ReceivedDate = QStringLiteral("2403041100");
    EXPECT_EQ(fields(QString(), QStringLiteral(" "))[5], QStringLiteral("040324"));

    // Waiting for the frame.
    for (const int status : {38, 63}) {
        order.orderrec.OrderStatus = status;
        EXPECT_EQ(fields()[3], QStringLiteral("Pending")) << status;
    }
    order.orderrec.OrderStatus = 40;
    order.orderrec.FrameStatus = true;
    EXPECT_EQ(fields()[3], QStringLiteral("Pending"));
}

TEST(TrackingMessages, ReadFromTheTrackingIniWithDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("track.ini"));
    {
        // The inner block ends the writer's life before readtrackmessages opens the same file.
        platform::IniFile ini(file);
        ini.writeString(QStringLiteral("track"), QStringLiteral("InProduction"), QStringLiteral("Am Werk"));
        ini.writeString(QStringLiteral("track"), QStringLiteral("Failed"), QStringLiteral("Fehler"));
        ini.writeString(QStringLiteral("track"), QStringLiteral("HEREWITH"), QStringLiteral("Anbei"));
        ini.writeString(QStringLiteral("track"), QStringLiteral("Sent"), QStringLiteral("not read"));
    }
    // The parameters are shared by the whole process. The checks before the restore are EXPECTs,
    // which carry on after a failure, so the saved list is put back.
    const QStringList saved = commandlineparams();
    setcommandlineparams({QStringLiteral("INI=") + file});
    TDBorder o;
    // These starting values tell two cases apart: SentMessage is left alone although the file has
    // a Sent key, while QCmessage, absent from the file, is reset to its default.
    o.SentMessage = QStringLiteral("Versandt");
    o.QCmessage = QStringLiteral("changed");
    o.readtrackmessages();
    EXPECT_EQ(o.InProductionMessage, QStringLiteral("Am Werk"));
    EXPECT_EQ(o.JobFailedmessage, QStringLiteral("Fehler"));
    EXPECT_EQ(o.HerewithframeMessage, QStringLiteral("Anbei"));
    EXPECT_EQ(o.SentMessage, QStringLiteral("Versandt"));
    EXPECT_EQ(o.QCmessage, QStringLiteral("QC"));
    EXPECT_EQ(o.WaitingForFrameMessage, QStringLiteral("Lenses ready - waiting for frame"));

    setcommandlineparams({QStringLiteral("INI=") + dir.filePath(QStringLiteral("missing.ini"))});
    // The same object is read again, so texts from the first file must give way to the defaults.
    o.readtrackmessages();
    EXPECT_EQ(o.InProductionMessage, QStringLiteral("In production"));
    EXPECT_EQ(o.JobFailedmessage, QStringLiteral("Problem"));
    setcommandlineparams(saved);
}

// ---- Blank edge thickness ------------------------------------------------------------------------------

class EdgeThicknessTest : public ::testing::Test
{
protected:
    // Both thicknesses are globals that alter the needed sag, so a value left behind would change
    // the next test's results.
    void TearDown() override
    {
        labfixedblankthickness = 0;
        labminedgethickness = 0;
    }
    int difference = 1, needed = 2, ordersag = 3;
};

TEST_F(EdgeThicknessTest, PlainSagsAndTheBlankDiameter)
{
    // No blank diameter: the order's rounded up to a multiple of 5.
    for (const auto &[order, blank] :
         {std::pair{62, 65}, std::pair{65, 65}, std::pair{61, 65}, std::pair{66, 70}}) {
        SCOPED_TRACE(order);
        // A blank diameter of 0 asks for it to be derived: an order of 62 gives 65, so needed is
        // the sag over 6500 and ordersag the sag over 6200. The limit of 9999 keeps the verdict
        // out of the way.
        EXPECT_TRUE(checkedgethickness(400, 0, false, false, false, 0, order, 1498, 9999, difference, needed,
                                       ordersag, nullptr));
        EXPECT_EQ(needed, calcsag(400, blank * 100, 1498, 100));
        EXPECT_EQ(ordersag, calcsag(400, order * 100, 1498, 100));
        EXPECT_EQ(difference, needed - ordersag);
    }
    // A positive cylinder counts; a larger blank than the tolerance allows fails.
    EXPECT_FALSE(checkedgethickness(300, 100, false, false, false, 75, 60, 1498, 50, difference, needed,
                                    ordersag, nullptr));
    EXPECT_EQ(needed, calcsag(400, 7500, 1498, 100));
    EXPECT_GT(difference, 50);
    // A negative cylinder is left out, so the sag is taken at 300 and not at 200.
    EXPECT_TRUE(checkedgethickness(300, -100, false, false, false, 75, 60, 1498, 9999, difference, needed,
                                   ordersag, nullptr));
    EXPECT_EQ(ordersag, calcsag(300, 6000, 1498, 100));
    // Minus lenses pass whatever the difference.
    EXPECT_TRUE(checkedgethickness(-600, 0, false, false, false, 80, 60, 1498, 0, difference, needed,
                                   ordersag, nullptr));
    EXPECT_LT(ordersag, 0);
}

TEST_F(EdgeThicknessTest, ExclusionsStopBeforeAnyResult)
{
    for (int i = 0; i < 3; ++i) {
        // Reset on each pass, or the -9999 left by the pass before would satisfy the check on
        // difference.
        difference = 1, needed = 2, ordersag = 3;
        EXPECT_FALSE(checkedgethickness(400, 0, i == 0, i == 1, i == 2, 0, 62, 1498, 9999, difference, needed,
                                        ordersag, nullptr));
        EXPECT_EQ(difference, -9999);
        EXPECT_EQ(needed, 2);
        EXPECT_EQ(ordersag, 3);
    }
}

TEST_F(EdgeThicknessTest, LaboratoryThicknessesUseTheEdgeRule)
{
    Tcalcsi engine;
    // The rule's edge is fetched first so that the expectations can be stated relative to it. The
    // diameter is in hundredths here: 70 becomes 7000.
    const int edge = engine.findedge(400, 7000, 1498);
    // A minimum edge above the rule's edge is added to a plus lens's sag.
    labminedgethickness = edge + 50;
    checkedgethickness(400, 0, false, false, false, 70, 60, 1498, 9999, difference, needed, ordersag,
                       &engine);
    EXPECT_EQ(needed, calcsag(400, 7000, 1498, 100) + 50);
    // A minimum of edge - 10 lies below the rule's edge, so nothing is added.
    labminedgethickness = edge - 10;
    checkedgethickness(400, 0, false, false, false, 70, 60, 1498, 9999, difference, needed, ordersag,
                       nullptr);
    EXPECT_EQ(needed, calcsag(400, 7000, 1498, 100));
    // A fixed blank thickness less the larger of the edge and the minimum.
    labfixedblankthickness = 900;
    labminedgethickness = 0;
    // The engine is optional: with a null pointer the rule's edge is still subtracted from the
    // fixed thickness.
    checkedgethickness(400, 0, false, false, false, 70, 60, 1498, 9999, difference, needed, ordersag,
                       nullptr);
    EXPECT_EQ(needed, 900 - edge);
    labminedgethickness = edge + 100;
    checkedgethickness(400, 0, false, false, false, 70, 60, 1498, 9999, difference, needed, ordersag,
                       &engine);
    EXPECT_EQ(needed, 900 - edge - 100);
    EXPECT_EQ(difference, needed - calcsag(400, 6000, 1498, 100));
}

} // namespace

// Reading a typed DBL and putting it into a job's records.

#include "app/dblrules.h"

#include "foundation/conversions.h"
#include "platform/formatsettings.h"
#include "platform/qtprint.h"

#include <gtest/gtest.h>

namespace
{

// Each test starts with '.' as the program's decimal mark. The mark is a global, so the value
// found before the test is put back afterwards for the tests that follow.
class DblRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kept = programdecimalmark;
        programdecimalmark = QLatin1Char('.');
    }
    void TearDown() override { programdecimalmark = kept; }
    QChar kept;
};

TEST_F(DblRulesTest, TypedDblIsAcceptedOnlyInsideTheRange)
{
    using st = dblentry::tstatus;
    // hundredths holds the number read even when it is refused as out of range, and 0 when there
    // was none to read; value is filled only for an accepted entry.
    struct tcase {
        const char *typed;
        st status;
        int hundredths;
        const char *value;
    };
    // Both limits are themselves refused: 5.00 (500) is out of range and 5.01 (501) accepted,
    // 29.99 accepted and 30 refused. A typed 0 counts as invalid, while -18 is read as -1800 and
    // is out of range.
    const tcase cases[] = {
        {"18.5", st::accepted, 1850, "18.50"},
        {"18,5", st::accepted, 1850, "18.50"},
        {" 17 ", st::accepted, 1700, "17.00"},
        {"5.01", st::accepted, 501, "5.01"},
        {"29.99", st::accepted, 2999, "29.99"},
        {"5.00", st::outofrange, 500, ""},
        {"30", st::outofrange, 3000, ""},
        {"185", st::outofrange, 18500, ""},
        {"-18", st::outofrange, -1800, ""},
        {"0", st::invalid, 0, ""},
        {"abc", st::invalid, 0, ""},
        {"18.5mm", st::invalid, 0, ""},
        {"", st::empty, 0, ""},
        {"   ", st::empty, 0, ""},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.typed);
        const dblentry entry = readdblentry(QString::fromUtf8(c.typed));
        EXPECT_EQ(int(entry.status), int(c.status));
        EXPECT_EQ(entry.hundredths, c.hundredths);
        EXPECT_EQ(entry.value, QString::fromUtf8(c.value));
    }
}

TEST_F(DblRulesTest, CommaMarkOfTheUserIsReadToo)
{
    platform::FormatSettings comma;
    comma.decimalSeparator = QLatin1Char(',');
    comma.thousandSeparator = QLatin1Char('.');
    comma.listSeparator = QLatin1Char(';');
    const FormatGlobalsScope globals;
    initformatsettingsfrom(comma);
    const platform::ScopedUserFormatSettings scope(comma);
    programdecimalmark = QLatin1Char('.');
    // The value comes back with the program's mark whichever mark was typed. The point is a
    // decimal mark here although it is this user's thousand separator, so 18.25 does not become
    // 1825.
    EXPECT_EQ(readdblentry(QStringLiteral("18,25")).value, QStringLiteral("18.25"));
    EXPECT_EQ(readdblentry(QStringLiteral("18.25")).value, QStringLiteral("18.25"));
    // The message, unlike the value, is written with the user's mark.
    EXPECT_EQ(dblrangemessage(), QStringLiteral("The DBL must be above 5,00 and below 30,00 mm"));
}

TEST_F(DblRulesTest, DblRecordIsReplacedOrInsertedBeforeTheTrace)
{
    struct tcase {
        QStringList before;
        QStringList after;
    };
    // Row one replaces dbl=0 in its place whatever its letter case, and leaves the DBL=3 behind
    // the trace alone. Row two has no DBL, so it goes before the first of two TRCFMT records. Row
    // three has no trace either, so it goes last.
    const tcase cases[] = {
        {{"JOB=1", "dbl=0", "TRCFMT=1;400;E;R;F", "DBL=3"},
         {"JOB=1", "DBL=18.50", "TRCFMT=1;400;E;R;F", "DBL=3"}},
        {{"JOB=1", "HBOX=50", "TRCFMT=1;400;E;R;F", "R=1", "TRCFMT=1;400;E;L;F"},
         {"JOB=1", "HBOX=50", "DBL=18.50", "TRCFMT=1;400;E;R;F", "R=1", "TRCFMT=1;400;E;L;F"}},
        {{"JOB=1"}, {"JOB=1", "DBL=18.50"}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.before.join(QLatin1Char(' ')).toStdString());
        // setjobdbl changes the list it is given, so it works on a copy of the constant row.
        QStringList records = c.before;
        setjobdbl(records, QStringLiteral("18.50"));
        EXPECT_EQ(records, c.after);
    }
}

} // namespace

// Adding working days through the working-day table of the private MariaDB server, and the variant type
// names.

#include "labdata/jar/jarfixture.h"

#include "labdata/config/varianttypes.h"
#include "labdata/config/workingdays.h"
#include "labdata/tables/labtables.h"

namespace
{

class WorkingDays : public JarFixture
{
protected:
    void SetUp() override
    {
        JarFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        exec(QStringLiteral(
            "CREATE TABLE workingday (WDate VARCHAR(6) NOT NULL PRIMARY KEY, DayIndex VARCHAR(6)) "
            "CHARACTER SET latin1"));
        // Monday 1 to Wednesday 31 January 2024 without weekends and without Friday the 26th (a holiday).
        QStringList rows;
        int n = 1;
        for (int day = 1; day <= 31; ++day) {
            const QDate date(2024, 1, day);
            if (date.dayOfWeek() <= 5 && day != 26) {
                rows << QStringLiteral("('%1', '%2')")
                            .arg(date.toString(QStringLiteral("yyMMdd")), workdaykey(n++));
            }
        }
        exec(QStringLiteral("INSERT INTO workingday VALUES ") + rows.join(QLatin1Char(',')));
        ASSERT_TRUE(table.openworkdaysbydate(dbname));
    }

    void TearDown() override
    {
        table.close();
        JarFixture::TearDown();
    }

    tworkdayjartable table;
};

TEST_F(WorkingDays, AddsWorkingDaysThroughTheTable)
{
    tworkingdaycalendar calendar(&table);
    const struct {
        const char *date;
        int n;
        const char *expected;
    } cases[] = {
        {"240103", 0, "240103"},     // a working day plus none
        {"240106", 0, "240106"},     // Saturday is not in the table: unchanged
        {"240106", 3, "240106"},     // nor moved
        {"2401051530", 1, "240108"}, // Friday plus one is Monday; only the date part counts
        {"240125", 1, "240129"},     // over the holiday and the weekend
        {"240130", 1, "240131"},     // the last day of the table
        {"240130", 2, "-1"},         // past the end
        {"240101", -1, ""},          // a negative count
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " + " + std::to_string(c.n));
        EXPECT_EQ(calendar.addworkingdays(QLatin1String(c.date), c.n), QLatin1String(c.expected));
    }
    EXPECT_TRUE(calendar.daynumbers.contains(QStringLiteral("240106=-1")));
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
}

TEST_F(WorkingDays, AsksTheTableOncePerDateAndNumber)
{
    tworkingdaycalendar calendar(&table);
    EXPECT_EQ(calendar.addworkingdays(QStringLiteral("240105"), 1), QStringLiteral("240108"));
    EXPECT_EQ(calendar.addworkingdays(QStringLiteral("240301"), 1), QStringLiteral("240301"));
    // The calendar is emptied on the server and the table forgets what it read: only the caches answer.
    exec(QStringLiteral("DELETE FROM workingday"));
    table.cache.clear();
    EXPECT_EQ(calendar.addworkingdays(QStringLiteral("240105"), 1), QStringLiteral("240108"));
    EXPECT_EQ(calendar.addworkingdays(QStringLiteral("240301"), 1), QStringLiteral("240301"));
    EXPECT_EQ(calendar.daynumbers.size(), 2);
    EXPECT_EQ(calendar.dates, QStringList{QStringLiteral("6=240108")});
    // A new calendar asks again.
    tworkingdaycalendar fresh(&table);
    EXPECT_EQ(fresh.addworkingdays(QStringLiteral("240105"), 1), QStringLiteral("240105"));
}

TEST_F(WorkingDays, TheLabTableSetCarriesOneCalendar)
{
    // Without a set nothing moves.
    EXPECT_EQ(addworkingdays(QStringLiteral("240105"), 1), QStringLiteral("240105"));
    tlabtables set;
    set.workdaytable = &table;
    labtables = &set;
    EXPECT_EQ(addworkingdays(QStringLiteral("240105"), 1), QStringLiteral("240108"));
    EXPECT_EQ(&labworkingdaycalendar(), &labworkingdaycalendar());
    EXPECT_EQ(labworkingdaycalendar().table(), &table);
    labtables = nullptr;
    EXPECT_EQ(labworkingdaycalendar().table(), nullptr);
}

TEST(VariantTypes, NamesByCode)
{
    ASSERT_EQ(varianttypenames.size(), varianttypecodecount);
    const std::pair<int, const char *> cases[] = {
        {0, "Empty"},       {11, "Boolean"}, {13, "Unknown"},  {14, ""},    {20, "Int64"}, {72, "StrArg"},
        {4095, "TypeMask"}, {8192, "Array"}, {16384, "ByRef"}, {16385, ""}, {-1, ""}};
    for (const auto &[code, name] : cases) {
        EXPECT_EQ(varianttypename(code), QLatin1String(name)) << code;
    }
    EXPECT_EQ(varianttypenames.count(QString()), varianttypecodecount - 25);
}

} // namespace

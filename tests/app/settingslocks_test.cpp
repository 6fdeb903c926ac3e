/*
 * Checks that the lab set-up password is the date as ddMMyy and that a typed text is judged
 * against the date passed in.
 */
#include "app/services/settingslocks.h"

#include "common/testsupport.h"
#include "platform/qtprint.h"

#include <gtest/gtest.h>

namespace
{

TEST(SettingsLocks, LabSetUpPasswordIsTodaysDateAndChangesAtMidnight)
{
    // A one-digit day and month show the zero padding: 7 March 2024 gives 070324.
    const QDate day(2024, 3, 7);
    EXPECT_EQ(labsetuppassword(day), QStringLiteral("070324"));
    EXPECT_EQ(labsetuppassword(QDate(2031, 12, 31)), QStringLiteral("311231"));
    struct row {
        const char *typed;
        QDate date;
        bool unlocked;
    };
    // Midnight is tested by adding a day: 070324 stops unlocking on 8 March, when 080324 starts
    // to. One digit too few or too many stays locked, as does an invalid date.
    for (const row &r : {row{"070324", day, true}, row{"07032", day, false}, row{"0703245", day, false},
                         row{"070324", day.addDays(1), false}, row{"080324", day.addDays(1), true},
                         row{"", QDate(), false}}) {
        SCOPED_TRACE(r.typed);
        EXPECT_EQ(labsetupunlocked(QString::fromLatin1(r.typed), r.date), r.unlocked);
    }
}

} // namespace

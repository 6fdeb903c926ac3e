// The main window's message table: defaults and reading from a language file.

#include "app/userconst.h"

#include "foundation/ui/langfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

TEST(UserConst, DefaultsWithLineBreaksOnlyInTheTwoLongTexts)
{
    userconstdefn m;
    // Filled beforehand so that the check for an empty field below proves setdefaults() clears it;
    // a new object's empty string would prove nothing.
    m.gCopyPrompt = QStringLiteral("x");
    m.setdefaults();
    EXPECT_EQ(m.gRetraceMess, QStringLiteral("Please retrace"));
    EXPECT_EQ(m.gSaveMeasurementasmess, QStringLiteral("Save Measurement as "));
    EXPECT_EQ(m.gDailyCheckmess,
              QStringLiteral("Daily check.\n\nPlease calibrate the tracer and trace the control "
                             "shape.\n\nThe control shape is a shape traced every day to ensure "
                             "consistency."));
    EXPECT_EQ(m.gShowWarningmess.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(m.gCopyPrompt.isEmpty());
    EXPECT_EQ(userconstfieldnames().size(), 53);
    EXPECT_FALSE(userconstfieldnames().contains(QStringLiteral("gCopyPrompt")));
    EXPECT_EQ(userconstdefault(QStringLiteral("gUserConfigure")), QStringLiteral("User Configured"));
    // The default looked up by name still has "||" where the field filled by setdefaults() has
    // line breaks.
    EXPECT_TRUE(userconstdefault(QStringLiteral("gDailyCheckmess")).contains(QStringLiteral("||")));
    EXPECT_TRUE(userconstdefault(QStringLiteral("nosuch")).isEmpty());
}

TEST(UserConst, ReadFromALanguageFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir().mkpath(tmp.path() + QStringLiteral("/lang_files"));
    // The name joins the language and program name given to init() below: "de" and "orbilex" make
    // de_orbilex.lang.
    QFile file(tmp.path() + QStringLiteral("/lang_files/de_orbilex.lang"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Keys are the default text with underscores for spaces: "Please retrace" becomes
    // message_Please_retrace. The long message's key stops before its first "||". The literal is
    // split after \xBC because a hex escape would take the following "f" as another digit.
    file.write("\xEF\xBB\xBF"
               "message_Please_retrace=Bitte neu abtasten\r\n"
               "message_Daily_check.=Tagespr\xC3\xBC"
               "fung.||Bitte kalibrieren.\r\n");
    // Closing writes out the buffered bytes before init() and the parse need them.
    file.close();

    QWidget form;
    langmessdefn t;
    t.init(&form, tmp.path(), QStringLiteral("orbilex"), QStringLiteral("de"), false);
    t.doscreenparse(&form);
    userconstdefn m;
    m.readmessages(t);
    t.done();
    EXPECT_EQ(m.gRetraceMess, QStringLiteral("Bitte neu abtasten"));
    EXPECT_EQ(m.gDailyCheckmess, QStringLiteral("Tagesprüfung.\n\nBitte kalibrieren."));
    // The file has no line for this message, so its default stays.
    EXPECT_EQ(m.gLeftMess, QStringLiteral("Left"));
    EXPECT_TRUE(m.gShowWarningmess.contains(QLatin1Char('\n')));
    EXPECT_TRUE(m.gCopyPrompt.isEmpty());
}

} // namespace

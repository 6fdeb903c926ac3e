// The switch LANG= chooses the language of one run: no road of the main window saves it as the user's.

#include "app/programsettings.h"
#include "app/tracerfm.h"
#include "windowfixture.h"

#include "foundation/fileroutines.h"
#include "foundation/switches.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{

class LanguageSwitch : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        ASSERT_TRUE(QDir().mkpath(local));
        const QString langs = root + QStringLiteral("program/lang_files/");
        ASSERT_TRUE(QDir().mkpath(langs));
        for (const char *code : {"fr", "it"})
            ASSERT_TRUE(writebytestofile("\xEF\xBB\xBF",
                                         langs + QLatin1String(code) + QStringLiteral("_orbilex.lang")));
    }
    QString inipath() const { return local + tracerininame; }
    QString savedlanguage() const
    {
        return platform::IniFile(inipath()).readString(QStringLiteral("Config"), QStringLiteral("Language"),
                                                       QStringLiteral("<none>"));
    }
};

// Every road that saves the settings, with the switch's language over each saved language: the saved
// one stays; a language picked in the combo is still saved.
TEST_F(LanguageSwitch, TheSwitchsLanguageIsNeverSaved)
{
    enum class troad { close, leavecombo, savesettings, pickit };
    const struct {
        const char *name;
        troad road;
    } roads[] = {{"Close", troad::close},
                 {"the combo left as it is", troad::leavecombo},
                 {"a setting saved at once", troad::savesettings},
                 {"another language picked", troad::pickit}};
    const char *saved[] = {"Default", "it"};
    for (const auto &road : roads) {
        for (const char *before : saved) {
            SCOPED_TRACE(std::string(road.name) + ", saved " + before);
            const QByteArray ini = QByteArray("[Config]\r\nSet=1\r\nLanguage=") + before + "\r\n";
            ASSERT_TRUE(writebytestofile(ini + "[lasttime]\r\nformat=0\r\n", inipath()));
            setcommandlineparams({QStringLiteral("LANG=fr")});
            auto w = std::make_unique<TTracerfm>();
            ASSERT_TRUE(windowfixture::startwindow(*w));
            ASSERT_EQ(w->Langcb->currentText(), QStringLiteral("fr"));
            switch (road.road) {
            case troad::close:
                break;
            case troad::leavecombo:
                w->LangcbExit();
                break;
            case troad::savesettings:
                w->NoSSLcb->click();
                break;
            case troad::pickit:
                w->Langcb->setCurrentText(QStringLiteral("it"));
                w->LangcbExit();
                break;
            }
            w->close();
            w.reset();
            EXPECT_EQ(savedlanguage(),
                      road.road == troad::pickit ? QStringLiteral("it") : QLatin1String(before));
            setcommandlineparams({});
        }
    }
}

} // namespace

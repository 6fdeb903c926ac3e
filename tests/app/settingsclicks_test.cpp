// The option boxes that save the program settings on a click, and the boxes and combos set from the
// settings, in a started window offscreen.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "windowfixture.h"

#include "platform/inifile.h"
#include "platform/serialports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

class SettingsClicks : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        platform::setSerialDeviceRoot(root + QStringLiteral("dev"), root + QStringLiteral("sys"));
        // Configured, without a tracer format: the window starts without questions or a tracer link.
        ASSERT_TRUE(QDir().mkpath(local));
        QFile ini(inipath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n");
        ini.close();
        w = std::make_unique<TTracerfm>();
        ASSERT_TRUE(windowfixture::startwindow(*w));
        ASSERT_FALSE(w->formshowrunning);
    }

    void TearDown() override
    {
        w.reset();
        platform::clearPortDevices();
        platform::setSerialDeviceRoot(QStringLiteral("/dev"), QStringLiteral("/sys/class/tty"));
    }

    QString inipath() const { return local + tracerininame; }

    // The key as the file holds it now, read afresh; "absent" when it is not there.
    QString saved(const QString &section, const QString &key) const
    {
        const platform::IniFile ini(inipath());
        return ini.valueExists(section, key) ? ini.readString(section, key, {}) : QStringLiteral("absent");
    }

    std::unique_ptr<TTracerfm> w;
};

// Each click is in the file at once, before any close, and the file agrees with the box.
TEST_F(SettingsClicks, OptionBoxesSaveOnTheirClick)
{
    const struct {
        QCheckBox *TTracerfm::*box;
        const char *key;
    } boxes[] = {{&TTracerfm::NoSSLcb, "NoSSL"},
                 {&TTracerfm::DrillEditcb, "DrillEdit"},
                 {&TTracerfm::DigiModecb, "DigiMode"},
                 {&TTracerfm::ShapeOnTracecb, "ShapeOnTrace"}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.key);
        QCheckBox *box = w.get()->*b.box;
        ASSERT_TRUE(box->isEnabled());
        const bool before = box->isChecked();
        box->click();
        ASSERT_NE(box->isChecked(), before);
        EXPECT_EQ(saved(QStringLiteral("Misc"), QLatin1String(b.key)),
                  before ? QStringLiteral("0") : QStringLiteral("1"));
        box->click();
        EXPECT_EQ(saved(QStringLiteral("Misc"), QLatin1String(b.key)),
                  before ? QStringLiteral("1") : QStringLiteral("0"));
    }
    EXPECT_EQ(saved(QStringLiteral("Config"), QStringLiteral("Set")), QStringLiteral("1"))
        << "a click confirms no configuration and takes none back";
}

// "Stop SSL being applied" also chooses the scheme of the maker's site at once.
TEST_F(SettingsClicks, NoSslBoxSwitchesTheWebPrefix)
{
    ASSERT_FALSE(w->NoSSLcb->isChecked());
    EXPECT_EQ(w->FHttpOrHttps, QStringLiteral("https://"));
    w->NoSSLcb->click();
    EXPECT_EQ(w->FHttpOrHttps, QStringLiteral("http://"));
    EXPECT_EQ(saved(QStringLiteral("Misc"), QStringLiteral("NoSSL")), QStringLiteral("1"));
    w->NoSSLcb->click();
    EXPECT_EQ(w->FHttpOrHttps, QStringLiteral("https://"));
    EXPECT_EQ(saved(QStringLiteral("Misc"), QStringLiteral("NoSSL")), QStringLiteral("0"));
}

// The logging box follows [Logging] Full; a missing or unreadable value keeps the box as it is.
TEST_F(SettingsClicks, LoggingBoxFollowsTheFile)
{
    const struct {
        const char *value; // nullptr: the key removed
        bool shown, expected;
    } cases[] = {{"1", false, true},      {"0", true, false},  {nullptr, true, true},
                 {nullptr, false, false}, {"yes", true, true}, {"7", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        {
            platform::IniFile ini(inipath());
            if (c.value)
                ini.writeString(QStringLiteral("Logging"), QStringLiteral("Full"), QLatin1String(c.value));
            else
                ini.deleteKey(QStringLiteral("Logging"), QStringLiteral("Full"));
        }
        w->Fullloggingcb->setChecked(c.shown);
        w->setloggingcb();
        EXPECT_EQ(w->Fullloggingcb->isChecked(), c.expected);
    }
}

// The speed combo shows the kept speed; of equal entries the last, and with none equal it stays.
TEST_F(SettingsClicks, SpeedComboShowsTheKeptSpeed)
{
    const int entries = w->Speedcb->count();
    ASSERT_GT(entries, 2);
    w->speedstr = QStringLiteral("19200");
    w->setspeedcb();
    EXPECT_EQ(w->Speedcb->currentText(), QStringLiteral("19200"));
    w->speedstr = QStringLiteral("12345");
    w->setspeedcb();
    EXPECT_EQ(w->Speedcb->currentText(), QStringLiteral("19200"));
    w->speedstr = QStringLiteral(" 19200");
    w->setspeedcb();
    EXPECT_EQ(w->Speedcb->currentText(), QStringLiteral("19200")) << "only an equal text is chosen";
    w->Speedcb->addItem(QStringLiteral("2400"));
    w->speedstr = QStringLiteral("2400");
    w->setspeedcb();
    EXPECT_EQ(w->Speedcb->currentIndex(), entries);
}

} // namespace

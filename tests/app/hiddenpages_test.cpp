// The pages a start hides stay out of the user's reach: from every page shown, in every kind of start,
// no key, turn of the wheel or button brings a hidden page to the front. Offscreen, in temporary
// folders; the start timer is fired by the test.

#include "app/pages/labsetuppage.h"
#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "windowfixture.h"

#include "foundation/switches.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/serialports.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace
{

void writefile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A turn of the wheel over the middle of the tab bar, up (towards the first tab) or down.
void wheel(QTabBar *bar, int delta)
{
    const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
    QWheelEvent event(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &event);
}

// A key on the page in front, as when a control of the page has the focus; the tab widget takes the
// keys the page leaves.
void pagekey(TTracerfm &w, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(w.PageControl->currentWidget(), key, modifiers);
}

// A key on the tab bar with the focus.
void barkey(TTracerfm &w, Qt::Key key)
{
    w.PageControl->tabBar()->setFocus();
    QTest::keyClick(w.PageControl->tabBar(), key);
}

class HiddenPages : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        // Ports exist only where a test maps them: port 7 is a folder, which no serial port opens.
        platform::setSerialDeviceRoot(root + QStringLiteral("dev"), root + QStringLiteral("sys"));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("notaport")));
        platform::setPortDevice(7, root + QStringLiteral("notaport"));
    }

    void TearDown() override
    {
        platform::clearPortDevices();
        platform::setSerialDeviceRoot(QStringLiteral("/dev"), QStringLiteral("/sys/class/tty"));
    }
};

struct setup {
    const char *name;
    QByteArray ini; // empty: an unconfigured start
    QStringList switches;
    QList<std::pair<QString, QByteArray>> labs;
    // Whether "Settings" on the Communication page may bring Lab set up forward.
    bool settingsshowlabsetup;
    // The pages whose tabs the start shows, in tab order; every other page is hidden.
    QStringList shown;
};

const QByteArray nolink = "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n";
const QByteArray lan = "[Lab]\r\nName=Lan Lab\r\n[Data]\r\nSite=LAN\r\nMeasurements=1\r\n";
const QByteArray plain = "[Lab]\r\nName=Plain\r\n[Data]\r\nSite=LAN\r\n[Control]\r\nShape=0\r\n";

const QStringList traces{QStringLiteral("Traces"), QStringLiteral("Import"), QStringLiteral("Export")};
const QStringList comm{QStringLiteral("Communication"), QStringLiteral("Traces"), QStringLiteral("Import"),
                       QStringLiteral("Export")};

const setup setups[] = {
    {"configured, no laboratory", nolink, {}, {}, false, traces},
    {"configured, a laboratory without measurements", nolink, {}, {{QStringLiteral("plain"), plain}}, false, traces},
    {"configured, SUPER, two laboratories",
     nolink,
     {QStringLiteral("SUPER")},
     {{QStringLiteral("lan"), lan}, {QStringLiteral("plain"), plain}},
     true,
     {QStringLiteral("Communication"), QStringLiteral("Traces"), QStringLiteral("Measurements"),
      QStringLiteral("Upload Log"), QStringLiteral("Lab set up"), QStringLiteral("Import"), QStringLiteral("Export"),
      QStringLiteral("Control")}},
    // The serial port cannot be opened: the link fails and the Communication page shows, lock lifted;
    // its "Settings" shows Lab set up, behind that page's own lock.
    {"configured, the port cannot be opened",
     "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=7\r\n",
     {},
     {{QStringLiteral("plain"), plain}},
     true,
     comm},
    {"unconfigured", {}, {}, {}, true, comm},
    // Local-only: no upload pages; the laboratory's Measurements and control shapes stay.
    {"local-only",
     nolink,
     {QStringLiteral("LOCAL")},
     {{QStringLiteral("lan"), lan}},
     false,
     {QStringLiteral("Traces"), QStringLiteral("Measurements"), QStringLiteral("Import"), QStringLiteral("Export"),
      QStringLiteral("Control")}},
};

struct road {
    const char *name;
    std::function<void(TTracerfm &)> take;
};

const road roads[] = {
    {"Ctrl+Tab", [](TTracerfm &w) { pagekey(w, Qt::Key_Tab, Qt::ControlModifier); }},
    {"Ctrl+Shift+Tab",
     [](TTracerfm &w) { pagekey(w, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }},
    {"Ctrl+PageDown", [](TTracerfm &w) { pagekey(w, Qt::Key_PageDown, Qt::ControlModifier); }},
    {"Ctrl+PageUp", [](TTracerfm &w) { pagekey(w, Qt::Key_PageUp, Qt::ControlModifier); }},
    {"Ctrl+Tab on the tab bar",
     [](TTracerfm &w) { QTest::keyClick(w.PageControl->tabBar(), Qt::Key_Tab, Qt::ControlModifier); }},
    {"wheel up over the tab bar", [](TTracerfm &w) { wheel(w.PageControl->tabBar(), 120); }},
    {"wheel down over the tab bar", [](TTracerfm &w) { wheel(w.PageControl->tabBar(), -120); }},
    {"Right on the tab bar", [](TTracerfm &w) { barkey(w, Qt::Key_Right); }},
    {"Left on the tab bar", [](TTracerfm &w) { barkey(w, Qt::Key_Left); }},
    {"Down on the tab bar", [](TTracerfm &w) { barkey(w, Qt::Key_Down); }},
    {"Up on the tab bar", [](TTracerfm &w) { barkey(w, Qt::Key_Up); }},
    {"a click on each tab shown",
     [](TTracerfm &w) {
         QTabBar *bar = w.PageControl->tabBar();
         for (int i = 0; i < bar->count(); ++i) {
             if (bar->isTabVisible(i))
                 QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
         }
     }},
};

// Every road, taken as many times as there are pages from every page shown, in every kind of start:
// the page in front is always one whose tab shows.
TEST_F(HiddenPages, NoKeyWheelOrClickBringsAHiddenPageForward)
{
    for (const setup &s : setups) {
        SCOPED_TRACE(s.name);
        QDir(local).removeRecursively();
        if (!s.ini.isEmpty())
            writefile(local + tracerininame, s.ini);
        for (const auto &[labid, bytes] : s.labs)
            writefile(local + QStringLiteral("config_files/") + labid + QStringLiteral("upload.ini"), bytes);
        setcommandlineparams(s.switches);
        scripteddialogs dialogs;
        if (s.ini.isEmpty())
            dialogs.answer(mrok); // the configuration warning

        TTracerfm w;
        w.labconfigdownload = [](const QString &, const QString &) { return false; };
        ASSERT_TRUE(windowfixture::startwindow(w));
        w.RefreshTimer->stop();
        w.RefreshTimerTimer();
        QCoreApplication::processEvents();
        TPageControl *pages = w.PageControl;

        QStringList hidden, shown;
        for (int i = 0; i < pages->count(); ++i)
            (pages->isTabVisible(i) ? shown : hidden) << pages->tabText(i);
        ASSERT_FALSE(hidden.isEmpty()) << "every start hides a page";
        EXPECT_EQ(shown, s.shown) << "hidden: " << hidden.join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(pages->isTabVisible(pages->currentIndex()));
        if (QByteArray(s.name).contains("port")) {
            ASSERT_TRUE(pages->isTabVisible(pages->indexOf(w.Serialtab))) << "the failed port shows its page";
        }

        QStringList reached;
        for (int from = 0; from < pages->count(); ++from) {
            if (!pages->isTabVisible(from))
                continue;
            for (const road &r : roads) {
                pages->setCurrentIndex(from);
                for (int taken = 0; taken < pages->count(); ++taken) {
                    r.take(w);
                    QCoreApplication::processEvents();
                    const int now = pages->currentIndex();
                    if (!pages->isTabVisible(now)) {
                        reached << QStringLiteral("%1 from %2 showed %3")
                                       .arg(QLatin1String(r.name), pages->tabText(from), pages->tabText(now));
                        break;
                    }
                }
            }
        }
        EXPECT_TRUE(reached.isEmpty()) << "hidden " << hidden.join(QStringLiteral(", ")).toStdString()
                                       << ":\n" << reached.join(QLatin1Char('\n')).toStdString();

        // "Settings" on the Communication page, where that page shows.
        if (pages->isTabVisible(pages->indexOf(w.Serialtab))) {
            pages->setCurrentWidget(w.Serialtab);
            const bool labsetupshown = pages->isTabVisible(pages->indexOf(w.ftpsetuptab));
            w.Settingsbtn->click();
            EXPECT_EQ(pages->currentWidget(), w.Serialtab);
            EXPECT_EQ(pages->isTabVisible(pages->indexOf(w.ftpsetuptab)),
                      labsetupshown || s.settingsshowlabsetup)
                << "Settings shows Lab set up (outside local-only mode)";
            // Lab set up keeps its own lock: its fields stay closed until today's password is typed.
            if (!labsetupshown && s.settingsshowlabsetup) {
                pages->setCurrentWidget(w.ftpsetuptab);
                EXPECT_FALSE(w.Labsetuppage->Labfieldspnl->isEnabled());
                EXPECT_FALSE(w.Labsetuppage->Secretgrp->isVisibleTo(w.Labsetuppage));
            }
        } else {
            EXPECT_TRUE(w.Settingsbtn->isHidden() || !w.Settingsbtn->isVisible());
        }
        w.close();
    }
}

} // namespace

namespace
{

// A turn of the wheel over the middle of a widget that does not have the focus.
void wheelover(QWidget *widget, int delta)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// The wheel turned over a choice the user is not working in (scrolling the page past it) changes
// nothing: not the laboratory (whose pick reads and writes its files), not the language (whose pick
// saves it and closes the program), not the port or the format, not a number in a spin box.
TEST_F(HiddenPages, AWheelTurnedOverAChoiceWithoutTheFocusChangesNothing)
{
    writefile(local + tracerininame, nolink);
    writefile(local + QStringLiteral("config_files/lanupload.ini"), lan);
    writefile(local + QStringLiteral("config_files/plainupload.ini"), plain);
    setcommandlineparams({QStringLiteral("SUPER")});
    scripteddialogs dialogs;
    TTracerfm w;
    w.labconfigdownload = [](const QString &, const QString &) { return false; };
    ASSERT_TRUE(windowfixture::startwindow(w));
    w.RefreshTimer->stop();
    if (w.Langcb->findText(QStringLiteral("Deutsch")) < 0)
        w.Langcb->addItem(QStringLiteral("Deutsch"));
    const QByteArray inibefore = [&] {
        QFile f(local + tracerininame);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    int rows = 0;
    for (QComboBox *combo : {w.Labcb, w.Langcb, w.Portcb, w.Formatcb, w.Speedcb}) {
        ASSERT_NE(combo, nullptr);
        SCOPED_TRACE(combo->objectName().toStdString());
        // A turn the system delivers first gives the focus to a widget that takes it from the wheel.
        EXPECT_NE(combo->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "the wheel gives it the focus";
        ASSERT_GE(combo->count(), 2) << "a choice to move to";
        combo->setCurrentIndex(combo->count() / 2);
        const int before = combo->currentIndex();
        ASSERT_FALSE(combo->hasFocus());
        wheelover(combo, 120);
        wheelover(combo, -240);
        QCoreApplication::processEvents();
        EXPECT_EQ(combo->currentIndex(), before);
        ++rows;
    }
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(w.isVisible()) << "the program stays open";
    QFile after(local + tracerininame);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), inibefore) << "nothing was saved";

    // A spin box anywhere in the program is a choice too.
    QSpinBox spin;
    spin.setRange(0, 10);
    spin.setValue(5);
    spin.ensurePolished();
    EXPECT_NE(spin.focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "the wheel gives it the focus";
    wheelover(&spin, 120);
    EXPECT_EQ(spin.value(), 5);
}

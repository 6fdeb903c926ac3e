// The form resizer: the arithmetic of sizes, fonts and default places; a form whose controls and
// fonts follow its size; place, column widths and pages kept in defaults.ini across a restart; the
// popup menu's tools. Offscreen, in temporary folders.

#include "common/testsupport.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/ui/formresizer.h"
#include "platform/debugger.h"
#include "platform/inifile.h"
#include "platform/specialfolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Checks the form resizer at two levels: its size functions with plain numbers, then a
// TFormResizer attached to a real widget tree. The fixture points the Documents, local data and
// program folders into a temporary folder, so stored layouts and logs land there. tform builds a
// 400 x 300 form; a test shows it, attaches a resizer, then resizes the form or calls HandlePopup
// with a menu caption. What was stored is checked by reading the files or by building a second
// tform, whose equal object name leads to the same records.
TEST(FormResizerArithmetic, FontsBoundsAndPlaces)
{
    // Results stay within 6 to 48: 9 * 0.5 = 4.5 is raised to 6, and 30 * 2 = 60 is cut to 48.
    // Damping holds growth back: at a ratio of 1.5, size 8 becomes 12 without it but only 9 with
    // it.
    const struct {
        int init;
        double ratio;
        bool damped;
        int expected;
    } fonts[] = {{8, 1.5, false, 12}, {8, 1.5, true, 9},  {8, 0.5, true, 6},
                 {30, 2, false, 48},  {9, 0.5, false, 6}, {10, 1.25, false, 12}}; // 12.5 rounds to even
    for (const auto &f : fonts) {
        SCOPED_TRACE(f.init * 100 + f.ratio * 10);
        EXPECT_EQ(resizedfontsize(f.init, f.ratio, f.damped, 6, 48), f.expected);
    }

    tflex label;
    label.width = false;
    // The ratio for heights comes before the one for widths. With 2 and 1.5, x 10 becomes 15 and
    // width 100 becomes 150, while y 20 becomes 40 and height 30 becomes 60.
    EXPECT_EQ(resizedbounds(QRect(10, 20, 100, 30), tflex(), 2, 1.5), QRect(15, 40, 150, 60));
    // With width switched off the control still moves and grows in height, but stays 100 wide.
    EXPECT_EQ(resizedbounds(QRect(10, 20, 100, 30), label, 2, 1.5), QRect(15, 40, 100, 60));

    // 800 x 600 on a wide screen: capped at 1280 x 1024, scaled 1.44 and centred.
    EXPECT_EQ(defaultformplace(QSize(800, 600), QRect(0, 0, 1920, 1080), false), QRect(384, 108, 1152, 864));
    // A narrow form grows at most 1.33 times; a fixed one not at all.
    EXPECT_EQ(defaultformplace(QSize(400, 300), QRect(0, 0, 1920, 1080), false).width(), 532);
    // Centring alone gives the place here: (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390.
    EXPECT_EQ(defaultformplace(QSize(400, 300), QRect(0, 0, 1920, 1080), true), QRect(760, 390, 400, 300));
}

// Gives each test its own folders and a fixed answer to the question whether a debugger is
// attached, since the popup menu's contents depend on that answer.
class FormResizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        platform::setFolderOverride(platform::SpecialFolder::Documents, tmp.path());
        platform::setFolderOverride(platform::SpecialFolder::AppDataLocal,
                                    tmp.path() + QStringLiteral("/data"));
        platform::setFolderOverride(platform::SpecialFolder::ProgramFolder,
                                    tmp.path() + QStringLiteral("/program"));
        // Without this, running the tests under a debugger would add "Languages" to the menu and
        // break the exact caption lists below.
        platform::setDebuggerAttachedOverride(false);
        setcommandlineparams({});
    }
    // The overrides are set through free functions and outlive the fixture object, so they must be
    // taken back here or later tests would look into a deleted folder.
    void TearDown() override
    {
        platform::clearFolderOverrides();
        platform::setDebuggerAttachedOverride(std::nullopt);
    }

    // A form with hand-placed controls, a list view and pages.
    struct tform {
        // Owns all the controls below through Qt's parent links. It is declared before the resizer
        // so that the resizer, destroyed first, never outlives the form it is attached to.
        std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
        QLabel *label = nullptr;
        QLineEdit *edit = nullptr;
        QTreeWidget *view = nullptr;
        QTabWidget *pages = nullptr;
        std::unique_ptr<TFormResizer> resizer;

        tform()
        {
            // The object name is the section of the form's records in defaults.ini, so two tforms
            // built one after the other share their stored layout.
            form->setObjectName(QStringLiteral("Editfm"));
            // The colon and the spaces matter to the "Save Listview" test, which expects them
            // replaced in the suggested file name.
            form->setWindowTitle(QStringLiteral("Edit: job 7"));
            form->resize(400, 300);
            label = new QLabel(QStringLiteral("Nasal"), form.get());
            label->setObjectName(QStringLiteral("Nasallab"));
            label->setGeometry(10, 10, 60, 20);
            QFont font = label->font();
            // An explicit 10 points makes the scaled sizes exact whatever the platform's default
            // font is.
            font.setPointSize(10);
            label->setFont(font);
            edit = new QLineEdit(QStringLiteral("25.00"), form.get());
            edit->setObjectName(QStringLiteral("Nasaled"));
            edit->setGeometry(80, 10, 100, 20);
            edit->setFont(font);
            view = new QTreeWidget(form.get());
            view->setObjectName(QStringLiteral("Joblv"));
            view->setHeaderLabels({QStringLiteral("Job"), QStringLiteral("Qty")});
            view->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("7"), QStringLiteral("2")}));
            view->setGeometry(10, 40, 300, 150);
            pages = new QTabWidget(form.get());
            pages->setObjectName(QStringLiteral("Pages"));
            pages->addTab(new QWidget, QStringLiteral("One"));
            pages->addTab(new QWidget, QStringLiteral("Two"));
            pages->setGeometry(10, 200, 300, 80);
        }
    };

    QTemporaryDir tmp;
};

TEST_F(FormResizerTest, ControlsAndFontsFollowTheForm)
{
    tform f;
    f.form->show();
    ASSERT_TRUE(attachformresizer(f.form.get(), f.resizer));
    // A second attach to the same holder is refused and returns false; the resizer already made
    // stays the current one.
    EXPECT_FALSE(attachformresizer(f.form.get(), f.resizer));
    EXPECT_EQ(currentformresizer(), f.resizer.get());
    // The numbers below take 400 x 300 as the base, so the form is put to that size before
    // InitializeForm whatever place attaching gave it.
    f.form->resize(400, 300);
    f.resizer->InitializeForm();

    // The width ratio is 800 / 400 = 2 and the height ratio 450 / 300 = 1.5. The edit at (80, 10),
    // sized 100 x 20, therefore goes to (160, 15) and 200 x 30.
    f.form->resize(800, 450);
    EXPECT_EQ(f.edit->geometry(), QRect(160, 15, 200, 30));
    // The font follows the ratio 1.5 and not 2: 10 points become 15.
    EXPECT_EQ(f.edit->font().pointSize(), 15);
    EXPECT_EQ(f.view->geometry(), QRect(20, 60, 600, 225));
    EXPECT_EQ(f.label->geometry().topLeft(), QPoint(20, 15));
    EXPECT_GE(f.label->width(), 60) << "a label keeps its width and sizes itself to its text";

    // Going back must give the first numbers exactly; a resizer that scaled from the last rounded
    // geometry instead of the base could drift.
    f.form->resize(400, 300);
    EXPECT_EQ(f.edit->geometry(), QRect(80, 10, 100, 20));
    EXPECT_EQ(f.edit->font().pointSize(), 10);

    // No form: nothing to do, and no crash.
    TFormResizer none(nullptr);
    none.InitializeForm();
    none.ResizeAll();
    none.HandlePopup(QStringLiteral("Reset Screen"), nullptr);

    // With the flag set the edit keeps its 100 pixels, where a doubled form width would otherwise
    // have made it 200.
    f.resizer->ResizeDisabled = true;
    f.form->resize(800, 600);
    EXPECT_EQ(f.edit->width(), 100);
}

TEST_F(FormResizerTest, LayoutSurvivesARestart)
{
    {
        // The inner block plays the first run of the program. Its form and resizer are gone before
        // the second tform is built, so the layout can only come back through the file.
        tform f;
        f.form->show();
        attachformresizer(f.form.get(), f.resizer);
        f.form->setGeometry(120, 90, 500, 380);
        f.view->setColumnWidth(0, 150);
        f.pages->setCurrentIndex(1);
        saveformposition(f.form.get());
    }
    platform::IniFile ini(defaultsinipath());
    EXPECT_EQ(ini.readInteger(QStringLiteral("Editfm"), QStringLiteral("LastWidth"), 0), 500);
    // Each page control has a section of its own, named after the form and the control; the value
    // is the index of the current page.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Editfm_Pages"), QStringLiteral("PGC"), -1), 1);
    EXPECT_TRUE(defaultsinipath().endsWith(QStringLiteral("defaults.ini")));

    tform again;
    again.form->show();
    attachformresizer(again.form.get(), again.resizer);
    EXPECT_EQ(again.form->geometry(), QRect(120, 90, 500, 380));
    EXPECT_EQ(again.pages->currentIndex(), 1);
    // The view has followed the form to another width, so the column is compared in proportion and
    // loosely. For a viewport of 373 pixels the expected width is 150 * 373 / 298, about 188, and
    // 128 to 248 passes.
    EXPECT_NEAR(again.view->columnWidth(0), 150.0 * again.view->viewport()->width() / 298.0, 60);
    // Needed beside the tolerance: were the expected width below 60, the check above would accept
    // a column of width 0.
    EXPECT_NE(again.view->columnWidth(0), 0);

    // "Reset Screen" forgets the layout at the next close.
    again.resizer->HandlePopup(QStringLiteral("Reset Screen"), again.form.get());
    saveformposition(again.form.get());
    // A new IniFile is opened, because the one above was made before this save.
    EXPECT_FALSE(platform::IniFile(defaultsinipath()).sectionExists(QStringLiteral("Editfm")));
}

TEST_F(FormResizerTest, PopupTools)
{
    tform f;
    f.form->show();
    attachformresizer(f.form.get(), f.resizer);
    // The exact list also fixes the order of the entries, with "Exit" last.
    EXPECT_EQ(f.resizer->popupcaptions(f.view),
              (QStringList{"Set Font", "Restore Font", "Reset Screen", "Copy Caption", "Make chart",
                           "Save Listview", "Exit"}));
    // The language editor is offered under a debugger: a tracer really attached.
    platform::setDebuggerAttachedOverride(std::nullopt);
    {
        // The override was lifted just before, so the real detection is at work. The tracer lives
        // only for this block; the check after it shows that the answer is taken anew and not
        // remembered.
        testsupport::realtracer tracer;
        ASSERT_TRUE(tracer.attached()) << tracer.error().toStdString();
        EXPECT_TRUE(f.resizer->popupcaptions().contains(QStringLiteral("Languages")));
    }
    EXPECT_FALSE(f.resizer->popupcaptions().contains(QStringLiteral("Languages")));
    platform::setDebuggerAttachedOverride(true);

    f.resizer->HandlePopup(QStringLiteral("Copy Caption"), f.edit);
    EXPECT_EQ(QApplication::clipboard()->text(), "25.00");
    QStringList trace;
    loadlistfromfile(trace, getlocalfolder() + QStringLiteral("Popuplog.txt"));
    EXPECT_TRUE(trace.contains(QStringLiteral("Form=Editfm")));
    // The trailing space keeps a longer name that merely begins with "Nasaled" from matching; the
    // control must be logged exactly once.
    EXPECT_TRUE(trace.filter(QStringLiteral("Nasaled ")).size() == 1);
    f.view->setCurrentItem(f.view->topLevelItem(0));
    // The viewport is the widget inside a list view that gets the mouse, so the resizer has to go
    // from it to the view. The copied text is the first column of the current row.
    f.resizer->HandlePopup(QStringLiteral("Copy Caption"), f.view->viewport());
    EXPECT_EQ(QApplication::clipboard()->text(), "7");

    QString charted;
    // The hook is static and shared by all resizers. It is put back below, since the replacement
    // refers to a local variable of this test and must not be called after it ends.
    const auto keptchart = TFormResizer::chartshower;
    TFormResizer::chartshower = [&charted](QTreeWidget *view, const QString &title) {
        charted = view->objectName() + QLatin1Char(' ') + title;
    };
    f.resizer->HandlePopup(QStringLiteral("Make chart"), f.edit);
    EXPECT_TRUE(charted.isEmpty()) << "only on a list view";
    f.resizer->HandlePopup(QStringLiteral("Make chart"), f.view);
    EXPECT_EQ(charted, "Joblv Edit: job 7");
    TFormResizer::chartshower = keptchart;

    QString suggested;
    const QString csv = tmp.path() + QStringLiteral("/out.CSV");
    const auto keptpicker = TFormResizer::csvnamepicker;
    // Stands in for the file dialog: the name comes in as the suggestion and goes out as the
    // choice, and true means that the user accepted.
    TFormResizer::csvnamepicker = [&](QWidget *, QString &name) {
        suggested = name;
        name = csv;
        return true;
    };
    f.resizer->HandlePopup(QStringLiteral("Save Listview"), f.view);
    TFormResizer::csvnamepicker = keptpicker;
    // Each of the three characters of "Edit: job 7" that do not suit the name, the colon and two
    // spaces, becomes an underscore, hence the double one after "Edit".
    EXPECT_EQ(suggested, "Edit__job_7.CSV");
    QStringList lines;
    loadlistfromfile(lines, csv);
    // One line for the headers and one for the single row; the values are quoted.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("\"7\"")));

    // A chosen font is kept for the form and applied again.
    const auto keptfont = TFormResizer::fontpicker;
    TFormResizer::fontpicker = [](QWidget *, QFont &font) {
        font.setPointSize(14);
        return true;
    };
    f.resizer->HandlePopup(QStringLiteral("Set Font"), f.form.get());
    TFormResizer::fontpicker = keptfont;
    EXPECT_EQ(platform::IniFile(defaultsinipath())
                  .readInteger(QStringLiteral("Editfm"), QStringLiteral("FontSize"), 0),
              14);
    // A new form with the same object name finds the stored font, even with no resizer passed.
    tform later;
    later.form->show();
    applyformfonts(later.form.get(), nullptr);
    EXPECT_EQ(later.form->font().pointSize(), 14);
}

// The right-click menu a form shows over each kind of control: the list tools ("Make chart", "Save
// Listview") are offered only over a list view, the one thing they act on.
TEST_F(FormResizerTest, ListToolsAreOfferedOnlyOverAList)
{
    tform f;
    f.form->show();
    attachformresizer(f.form.get(), f.resizer);
    // A form of the editors' kind: no list at all.
    auto bare = std::make_unique<QWidget>();
    // Another object name than the tform's, so the two forms keep separate records.
    bare->setObjectName(QStringLiteral("Drillfm"));
    bare->resize(300, 200);
    auto *field = new QLineEdit(QStringLiteral("1.40"), bare.get());
    field->setGeometry(10, 10, 100, 20);
    std::unique_ptr<TFormResizer> bareresizer;
    bare->show();
    attachformresizer(bare.get(), bareresizer);
    // For labels and edits the click is sent to the form at the control's centre, so the menu code
    // must work out which child lies there. Over the list it is sent to the viewport.
    const struct {
        const char *name;
        QWidget *form;
        QWidget *watched; // gets the right click
        QPoint at;        // in watched
        bool listtools;
    } cases[] = {
        {"form without a list, on the form", bare.get(), bare.get(), QPoint(250, 150), false},
        {"form without a list, on an edit", bare.get(), bare.get(), field->geometry().center(), false},
        {"form with a list, on the form", f.form.get(), f.form.get(), QPoint(390, 5), false},
        {"form with a list, on a label", f.form.get(), f.form.get(), f.label->geometry().center(), false},
        {"form with a list, on an edit", f.form.get(), f.form.get(), f.edit->geometry().center(), false},
        {"form with a list, on the list", f.form.get(), f.view->viewport(), QPoint(20, 10), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        // The open menu holds up sendEvent in an event loop of its own. The timer, started
        // beforehand, fires inside that loop, notes the captions and closes the menu so that
        // sendEvent can return.
        QTimer::singleShot(0, [&shown] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (const QAction *action : menu->actions())
                    shown << action->text();
                menu->close();
            }
        });
        // The offscreen platform cannot give the open menu the keyboard, and says so.
        const testsupport::ExpectLog nograb(QStringLiteral("does not support grabbing the keyboard"));
        QContextMenuEvent event(QContextMenuEvent::Mouse, c.at, c.watched->mapToGlobal(c.at));
        QApplication::sendEvent(c.watched, &event);
        // Stays empty when no popup was active as the timer fired; without this check the rows
        // expecting no list tools would pass with no menu at all.
        ASSERT_FALSE(shown.isEmpty()) << "the menu was shown";
        EXPECT_EQ(shown.contains(QStringLiteral("Make chart")), c.listtools) << shown.join('|').toStdString();
        EXPECT_EQ(shown.contains(QStringLiteral("Save Listview")), c.listtools);
        EXPECT_TRUE(shown.contains(QStringLiteral("Copy Caption")));
    }
}

TEST_F(FormResizerTest, SaveReportSettingsWritesTheFormsInputsAfresh)
{
    resetfilesfolder();
    QDir().mkpath(getfilesfolder());
    const QString file = getfilesfolder() + QStringLiteral("Autoreports.txt");
    {
        // The block closes this writer before the resizer touches the same file. One section holds
        // a key that must vanish, the other a key that must survive.
        platform::IniFile ini(file);
        ini.writeString(QStringLiteral("Editfm"), QStringLiteral("Gone"), QStringLiteral("stale"));
        ini.writeString(QStringLiteral("Otherfm"), QStringLiteral("Kept"), QStringLiteral("1"));
    }
    tform f;
    auto *memo = new QPlainTextEdit(QStringLiteral("one\ntwo"), f.form.get());
    memo->setObjectName(QStringLiteral("Notesmemo"));
    auto *combo = new QComboBox(f.form.get());
    combo->setObjectName(QStringLiteral("Labcb"));
    // An editable combo box contains a line edit of its own, as does a date edit. The key list at
    // the end shows that neither inner field gets a record.
    combo->setEditable(true);
    combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
    combo->setCurrentIndex(1);
    auto *check = new QCheckBox(f.form.get());
    check->setObjectName(QStringLiteral("Urgentchk"));
    check->setChecked(true);
    auto *radio = new QRadioButton(f.form.get());
    radio->setObjectName(QStringLiteral("Leftrb"));
    auto *date = new QDateTimeEdit(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1)), f.form.get());
    date->setObjectName(QStringLiteral("Fromdate"));
    // Has no object name, so there is no key to store it under and it must be left out.
    new QLineEdit(QStringLiteral("unnamed"), f.form.get());
    f.form->show();
    attachformresizer(f.form.get(), f.resizer);

    f.resizer->AddAdditionalPopup(QStringLiteral("1"));
    // Adding the same entry twice has no further effect: FAdditional stays "1" and the menu shows
    // "Save Report Settings" once.
    f.resizer->AddAdditionalPopup(QStringLiteral("1"));
    bool ran = false;
    f.resizer->AddAdditionalPoupupwithProc(QStringLiteral("Print"), [&ran] { ran = true; });
    EXPECT_EQ(f.resizer->FAdditional, QStringLiteral("1"));
    // Skips the first five captions, already covered by the popup test. Added entries go between
    // the standard tools and "Exit".
    EXPECT_EQ(f.resizer->popupcaptions(f.view).mid(5),
              (QStringList{"Save Listview", "Save Report Settings", "Print", "Exit"}));
    f.resizer->HandlePopup(QStringLiteral("Print"), f.form.get());
    EXPECT_TRUE(ran);

    f.resizer->HandlePopup(QStringLiteral("Save Report Settings"), f.form.get());
    const platform::IniFile ini(file);
    // The values show each kind's form: a memo's lines are joined with "|", a combo box gives its
    // index and not "B", and the date is two digits each of year, month, day, hour, minute and
    // second.
    const struct {
        const char *key;
        const char *value;
    } expected[] = {{"Nasaled", "25.00"},  {"Notesmemo", "one|two"}, {"Labcb", "1"},
                    {"Urgentchk", "TRUE"}, {"Leftrb", "FALSE"},      {"Fromdate", "240307090501"}};
    for (const auto &e : expected)
        EXPECT_EQ(ini.readString(QStringLiteral("Editfm"), QString::fromLatin1(e.key), QStringLiteral("?")),
                  QString::fromLatin1(e.value))
            << e.key;
    QStringList keys = ini.readSection(QStringLiteral("Editfm"));
    // Sorted because the test is about which keys exist, not their order in the file.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"Fromdate", "Labcb", "Leftrb", "Nasaled", "Notesmemo", "Urgentchk"}))
        << "only named input controls, and nothing left from before";
    EXPECT_EQ(ini.readString(QStringLiteral("Otherfm"), QStringLiteral("Kept"), {}), QStringLiteral("1"));
    resetfilesfolder();
}

} // namespace

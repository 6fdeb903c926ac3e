// The program's dialog form: button row, message and title layout, the input modes and the value
// they keep, and the application message hook while the edit box has the focus.

#include "foundation/ui/dialogs.h"
#include "foundation/ui/messagehook.h"
#include "foundation/ui/qvldialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Gives the buttons in screen order. findChildren lists them in child order, which says nothing
// about where they stand, so they are sorted by x; only direct children of the panel count.
QList<QPushButton *> rowbuttons(const TQVLDialogFrm &d)
{
    QList<QPushButton *> buttons = d.BottomPnl->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    return buttons;
}

} // namespace

TEST(QVLDialog, ButtonRowInBitOrderEndingAtTheRightMargin)
{
    TQVLDialogFrm d;
    // The buttons are named out of order on purpose: the row has to come out as Yes, No, Cancel,
    // Help whatever order the caller used.
    d.setButtons({tmsgdlgbtn::cancel, tmsgdlgbtn::yes, tmsgdlgbtn::help, tmsgdlgbtn::no});
    d.setDefaultBtn(tmsgdlgbtn::no);
    const QList<QPushButton *> buttons = rowbuttons(d);
    ASSERT_EQ(buttons.size(), 4);
    const QStringList names = {"Yes", "No", "Cancel", "Help"};
    const QStringList captions = {"&Yes", "&No", "Cancel", "&Help"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons.at(i)->objectName(), names.at(i));
        EXPECT_EQ(buttons.at(i)->text(), captions.at(i));
        EXPECT_EQ(buttons.at(i)->size(), QSize(80, 35));
        EXPECT_EQ(buttons.at(i)->y(), 6);
        // Exactly one button may be the default: the comparison is true for No and false for the
        // other three.
        EXPECT_EQ(buttons.at(i)->isDefault(), names.at(i) == QLatin1String("No"));
    }
    // A step of 84 is the 80 pixel button plus a gap of 4.
    EXPECT_EQ(buttons.at(1)->x() - buttons.at(0)->x(), 84);
    // The last button keeps its 4 pixel gap and then a margin of 20. In a panel 656 wide its x
    // would be 656 - 20 - 4 - 80 = 552.
    EXPECT_EQ(buttons.last()->x() + 80 + 4, d.BottomPnl->width() - 20);

    // Buttons stay at the right when the dialog widens.
    d.resize(d.width() + 100, d.height());
    EXPECT_EQ(rowbuttons(d).last()->x() + 80 + 4, d.BottomPnl->width() - 20);
}

TEST(QVLDialog, ButtonNamesGiveTheirModalResults)
{
    // Each button is checked along two roads, from the enum value and from the button's name, and
    // both must give the same number. Help's 0 is a proper result, not a sign of an unknown
    // button.
    const struct {
        tmsgdlgbtn button;
        int result;
    } table[] = {{tmsgdlgbtn::yes, 6},       {tmsgdlgbtn::no, 7},    {tmsgdlgbtn::ok, 1},
                 {tmsgdlgbtn::cancel, 2},    {tmsgdlgbtn::abort, 3}, {tmsgdlgbtn::retry, 4},
                 {tmsgdlgbtn::ignore, 5},    {tmsgdlgbtn::all, 12},  {tmsgdlgbtn::notoall, 13},
                 {tmsgdlgbtn::yestoall, 14}, {tmsgdlgbtn::help, 0},  {tmsgdlgbtn::close, 8}};
    for (const auto &row : table) {
        SCOPED_TRACE(buttonname(row.button).toStdString());
        EXPECT_EQ(buttonresult(row.button), row.result);
        EXPECT_EQ(TQVLDialogFrm::resultofbuttonname(buttonname(row.button)), row.result);
    }
    // Names are matched with their case: "Yes" gives 6, but "yes" is unknown and gives -1, which
    // cannot be confused with Help's 0.
    EXPECT_EQ(TQVLDialogFrm::resultofbuttonname(QStringLiteral("yes")), -1);
    // The table above has twelve buttons, so only the twelve low bits mean anything; frombits
    // drops the upper four of 0xFFFF and leaves 0x0FFF.
    EXPECT_EQ(tmsgdlgbuttons::frombits(0xFFFF).bits(), 0x0FFF);
}

TEST(QVLDialog, MessageLayout)
{
    TQVLDialogFrm d;
    d.setInputMode(true);
    d.setMessageStr(QStringLiteral("Short message"));
    const QLabel *m = d.MessageLbl;
    EXPECT_EQ(m->x(), d.TitleLbl->x());
    EXPECT_EQ(m->y(), d.TitleLbl->y() + d.TitleLbl->height() + 10);
    // The message starts at the title's left edge and stops 50 pixels short of the dialog's right
    // edge: with x at 100 in a dialog 656 wide it would be 506 wide.
    EXPECT_EQ(m->width(), d.width() - 50 - m->x());
    // Only a lower bound is checked for a short message: the edit box may stand further down, but
    // not touch or cover the text.
    EXPECT_GE(d.EditBox->y(), m->y() + m->height() + 1);

    // A message taller than 200 pixels is cut at 200; the inputs stay below it.
    QString longtext;
    // Sixty lines are far more than 200 pixels can hold; even at 10 pixels a line they would need
    // 600.
    for (int i = 0; i < 60; ++i)
        longtext += QStringLiteral("Line %1 of a long message\n").arg(i);
    d.setMessageStr(longtext);
    EXPECT_EQ(m->height(), 200);
    // With the height cut at 200 the place is exact: one free pixel row, then the edit box.
    EXPECT_EQ(d.EditBox->y(), m->y() + 201);

    // Shown, the dialog grows so the message and the edit box stand above the buttons.
    d.show();
    // The left side is the y of the button panel's top edge, since the panel is at the bottom of
    // the dialog.
    EXPECT_GE(d.height() - d.BottomPnl->height(), d.EditBox->y() + d.EditBox->height());
    EXPECT_EQ(d.BottomPnl->y(), d.height() - 48);
    d.hide();
}

TEST(QVLDialog, EmptyTitleMovesTheMessageUp)
{
    TQVLDialogFrm d;
    d.setMessageStr(QStringLiteral("Saved"));
    // The title is emptied after the message was set, so the message's place has to be worked out
    // again and not kept from the first layout.
    d.setTitleStr(QString());
    d.show();
    EXPECT_EQ(d.MessageLbl->y(), d.TitleLbl->y());
    d.hide();
}

TEST(QVLDialog, LongTitleWidensUpToTheMainForm)
{
    const QString title = QString(QStringLiteral("A very long title ")).repeated(8);
    {
        // This test has set no main form yet, so the title alone decides the width. The block ends
        // the dialog before the main form below comes into play.
        TQVLDialogFrm d;
        d.setTitleStr(title);
        EXPECT_GT(d.width(), 656);
        // The room from the title's left edge to the dialog's right edge must hold the whole text
        // on one line.
        EXPECT_GE(d.width() - d.TitleLbl->x(), QFontMetrics(d.TitleLbl->font()).horizontalAdvance(title));
    }
    QMainWindow main;
    // The main window is never shown; its width of 700 is what stops the dialog from growing to
    // the full title.
    main.resize(700, 500);
    setmainform(&main);
    TQVLDialogFrm d;
    d.setTitleStr(title);
    EXPECT_EQ(d.width(), 700);
    // The main form is kept as a global pointer and this window is a local, so the pointer must be
    // cleared before the test returns. It also leaves the last dialog without a limit.
    setmainform(nullptr);

    TQVLDialogFrm shorttitle;
    shorttitle.setTitleStr(QStringLiteral("Upload"));
    // 656 is the width a dialog has when its title needs no more, which is why the first check
    // asks for more than 656.
    EXPECT_EQ(shorttitle.width(), 656);
}

TEST(QVLDialog, ComboModeChoices)
{
    const QStringList choices = {"Alpha", "Beta", "Gamma"};
    // One row per way a value can meet the list. The text shown and the value kept are separate
    // fields because they differ in the first row: the combo shows "Alpha" while the value is
    // still empty.
    struct tcase {
        const char *name;
        QString value;
        bool allownew;
        QString shown;
        QVariant valueafter;
        int count;
        bool editable;
    };
    const tcase cases[] = {
        {"empty value: first choice shown, value stays empty", QString(), false, "Alpha", QString(), 3,
         false},
        {"value in the list", "Beta", false, "Beta", "Beta", 3, false},
        {"value not in the list is added at the end", "Delta", false, "Delta", "Delta", 4, false},
        {"new entries allowed", "Beta", true, "Beta", "Beta", 3, true},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        TQVLDialogFrm d;
        d.setValue(c.value);
        d.setValues(choices);
        d.setAllowNewEntry(c.allownew);
        d.setComboMode(true);
        d.show();
        EXPECT_EQ(d.ComboBox->currentText(), c.shown);
        EXPECT_EQ(d.ComboBox->count(), c.count);
        EXPECT_EQ(d.ComboBox->isEditable(), c.editable);
        // Compared as strings, so an unset value and an empty string count as the same.
        EXPECT_EQ(d.Value().toString(), c.valueafter.toString());
        EXPECT_EQ(d.ComboBox->pos(), d.EditBox->pos());
        // The user's choice becomes the value.
        d.ComboBox->setCurrentIndex(2);
        // Index 2 is Gamma in every row, because the added "Delta" goes behind it at index 3.
        // setCurrentIndex does not emit activated, so the value has to follow without that signal.
        EXPECT_EQ(d.Value().toString(), QStringLiteral("Gamma"));
        d.hide();
    }

    // No choices and no value: an editable combo whose value is its (empty) first entry.
    TQVLDialogFrm d;
    d.setComboMode(true);
    d.show();
    // The combo is editable here although setAllowNewEntry was not called: with nothing to choose
    // from, typing is the only way to enter a value.
    EXPECT_TRUE(d.ComboBox->isEditable());
    EXPECT_TRUE(d.Value().toString().isEmpty());
    d.hide();
}

TEST(QVLDialog, CheckDateMemoAndPasswordModesKeepTheValue)
{
    {
        TQVLDialogFrm d;
        d.setCheckCaption(QStringLiteral("Upload now"));
        d.setValue(true);
        d.setCheckMode(true);
        d.show();
        EXPECT_TRUE(d.ChkBox->isChecked());
        EXPECT_EQ(d.ChkBox->text(), QStringLiteral("Upload now"));
        EXPECT_TRUE(d.EditBox->isHidden());
        // The click goes to the left end, on the box itself. A check box reacts only over its box
        // and caption, so the middle of a wide one may miss.
        QTest::mouseClick(d.ChkBox, Qt::LeftButton, {}, QPoint(5, d.ChkBox->height() / 2));
        // The type is checked as well because the string "false" would also pass toBool() as
        // false.
        EXPECT_EQ(d.Value().typeId(), QMetaType::Bool);
        EXPECT_FALSE(d.Value().toBool());
        d.hide();
    }
    {
        TQVLDialogFrm d;
        // The value is text in the form yymmdd with years in the 2000s: "240229" is 29 February
        // 2024, a leap day.
        d.setValue(QStringLiteral("240229"));
        d.setDateMode(true);
        d.show();
        EXPECT_EQ(d.DateTimePicker->date(), QDate(2024, 2, 29));
        EXPECT_EQ(d.DateTimePicker->pos(), d.EditBox->pos());
        d.DateTimePicker->setDate(QDate(2025, 3, 7));
        // setDate does not emit editingFinished, which Qt sends on Enter or loss of focus, so the
        // test emits it to stand for the user finishing the entry.
        emit d.DateTimePicker->editingFinished();
        EXPECT_EQ(d.Value().toString(), QStringLiteral("250307"));
        d.hide();
    }
    {
        TQVLDialogFrm d;
        d.setValue(QStringLiteral("first\nsecond"));
        d.setMemoMode(true);
        d.show();
        EXPECT_EQ(d.Memo->toPlainText(), QStringLiteral("first\nsecond"));
        EXPECT_EQ(d.Value().toString(), QStringLiteral("first\nsecond"));
        d.Memo->appendPlainText(QStringLiteral("third"));
        // appendPlainText starts a new paragraph, which comes back in the value as one more "\n".
        EXPECT_EQ(d.Value().toString(), QStringLiteral("first\nsecond\nthird"));
        d.hide();
    }
    {
        TQVLDialogFrm d;
        d.setValue(QStringLiteral("secret"));
        d.setPasswordMode(true);
        d.show();
        // Only the display is masked; text() still returns the characters themselves.
        EXPECT_EQ(d.EditBox->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.EditBox->text(), QStringLiteral("secret"));
        d.hide();
    }
}

TEST(QVLDialog, EditBoxSwitchesTheApplicationHookOff)
{
    int calls = 0;
    // The hook must be set before the dialog is created, because the dialog saves the hook it
    // finds then. It holds a reference to the local counter, so it has to be removed before the
    // test returns.
    setapplicationmessagehook([&calls](QObject *, QEvent *) {
        ++calls;
        return false;
    });
    {
        TQVLDialogFrm d;
        d.setInputMode(true);
        d.show();
        d.activateWindow();
        // A child gets the keyboard focus only in an active window, and all the hook checks below
        // depend on that focus, so the test stops here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        ASSERT_TRUE(d.EditBox->hasFocus());
        EXPECT_FALSE(applicationmessagehook());
        d.accept();
        // Accepting is enough to bring the hook back; the dialog object still exists at this
        // point.
        EXPECT_TRUE(applicationmessagehook());
        // A hook set while the dialog exists is replaced by the one saved at creation when it goes.
        setapplicationmessagehook(nullptr);
    }
    ASSERT_TRUE(applicationmessagehook());
    // Events during the dialog's life may have been counted already, so the count starts again and
    // only what follows can raise it.
    calls = 0;
    QEvent event(QEvent::User);
    // Shows that the restored hook is really called for events, not merely that one is set.
    QCoreApplication::sendEvent(qApp, &event);
    EXPECT_GT(calls, 0);
    setapplicationmessagehook(nullptr);
}

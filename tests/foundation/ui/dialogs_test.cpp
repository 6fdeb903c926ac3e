// The dialog routines: questions put to a scripted provider, and a few runs of the real dialog
// over a dimmed owner on the offscreen platform.

#include "common/testsupport.h"
#include "foundation/ui/blockform.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/qvldialog.h"
#include "foundation/ui/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Shows a top-level window of the given size and makes it the active form.
std::unique_ptr<QWidget> activewindow(int width, int height, bool mainwindow = false)
{
    // The caller owns the window, and it is gone when the pointer goes out of scope.
    std::unique_ptr<QWidget> w(mainwindow ? new QMainWindow : new QWidget);
    w->resize(width, height);
    w->show();
    w->activateWindow();
    // The dialog routines choose their owner from the active window, so a test must not go on
    // before activation has arrived. An ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    return w;
}

// Nothing active: every window of earlier tests closed.
void noactivewindow()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        w->hide();
    // Hiding queues activation changes; they are delivered here so that the next test does not
    // still find an old window active.
    QApplication::processEvents();
}

// Returns null while no dialog is on the screen, which is what the polling in whendialogup waits
// on.
TQVLDialogFrm *visibledialog()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (auto *d = qobject_cast<TQVLDialogFrm *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Looks through all widgets, not just the top-level ones, because the overlay is a child of the
// window it covers.
TBlockFrm *visibleoverlay()
{
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *w : all) {
        if (auto *b = qobject_cast<TBlockFrm *>(w); b && b->isVisible())
            return b;
    }
    return nullptr;
}

// The overlay's area on the screen.
QRect globalrect(const QWidget *w)
{
    // The geometry of a child is relative to its parent, so the corner is mapped to the screen
    // before it can be compared with that of a window.
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Runs the action on the program's dialog as soon as the event loop shows it. A dialog that never
// comes up fails the test after a generous number of polls instead of hanging the run; the
// timers die with the test's owner so none outlives its test.
QObject *timerowner = nullptr;

// Must be called before the routine that opens the dialog, because that routine blocks until the
// dialog is closed. The timer fires inside the dialog's own event loop, and the action has to
// close the dialog or the test never gets past the call.
void whendialogup(std::function<void(TQVLDialogFrm *)> action)
{
    auto *timer = new QTimer(timerowner);
    // The count is shared because the lambda outlives this function and captures by value.
    auto polls = std::make_shared<int>(0);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, action] {
        if (TQVLDialogFrm *d = visibledialog()) {
            // Stopped before the action runs: the action may process events, and another tick
            // would run it a second time. The timer is deleted later because this is its own
            // signal.
            timer->stop();
            timer->deleteLater();
            action(d);
        } else if (++*polls > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog never came up";
        }
    });
    timer->start();
}

QPushButton *button(TQVLDialogFrm *d, const char *name)
{
    // Buttons are found by their object name, such as "OK" or "No". Null means the dialog has no
    // such button, which the Escape test relies on to choose another.
    return d->BottomPnl->findChild<QPushButton *>(QLatin1String(name));
}

class DialogRoutines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Windows left visible by an earlier test could otherwise be taken as the owner of a
        // dialog.
        noactivewindow();
        timerowner = &m_timers;
    }
    void TearDown() override
    {
        // Local windows of the test are already destroyed at this point, so the pointer to the
        // main form must not stay behind for the next test.
        timerowner = nullptr;
        setmainform(nullptr);
    }

private:
    // Parent of the polling timers. It is destroyed with the fixture and takes any timer that
    // never fired its action with it.
    QObject m_timers;
};

} // namespace

TEST_F(DialogRoutines, AskYesNoDefaultsAndAnswers)
{
    // Only '0' makes No the default button; another character, even 'x', makes it Yes. Only a
    // plain Yes returns '1': Cancel and Yes to all both count as '0'.
    struct tcase {
        QChar defaultchar;
        int answer;
        tmsgdlgbtn expecteddefault;
        QChar expected;
    };
    const tcase cases[] = {
        {QLatin1Char('0'), mryes, tmsgdlgbtn::no, QLatin1Char('1')},
        {QLatin1Char('0'), mrno, tmsgdlgbtn::no, QLatin1Char('0')},
        {QLatin1Char('1'), mrno, tmsgdlgbtn::yes, QLatin1Char('0')},
        {QLatin1Char('x'), mryes, tmsgdlgbtn::yes, QLatin1Char('1')},
        {QLatin1Char('1'), mrcancel, tmsgdlgbtn::yes, QLatin1Char('0')},
        {QLatin1Char('1'), mryestoall, tmsgdlgbtn::yes, QLatin1Char('0')},
    };
    // With an active window the question is of the blocked kind and that window owns it; without
    // one the standard box would be used.
    auto window = activewindow(400, 300);
    for (const tcase &c : cases) {
        SCOPED_TRACE(QString(c.defaultchar).toStdString() + " " + std::to_string(c.answer));
        // A new provider for each row keeps the count of questions at one.
        scripteddialogs dialogs;
        dialogs.answer(c.answer);
        EXPECT_EQ(askyesno(QStringLiteral("Discard Changes?"), c.defaultchar), c.expected);
        ASSERT_EQ(dialogs.questions().size(), 1);
        const tdialogrequest &q = dialogs.lastquestion();
        EXPECT_EQ(q.defaultbtn, c.expecteddefault);
        EXPECT_EQ(q.buttons, (tmsgdlgbuttons{tmsgdlgbtn::yes, tmsgdlgbtn::no}));
        EXPECT_EQ(q.dlgtype, tmsgdlgtype::confirmation);
        EXPECT_EQ(q.message, QStringLiteral("Discard Changes?"));
        EXPECT_TRUE(q.title.isEmpty());
        EXPECT_EQ(q.kind, tdialogrequest::tkind::blocked);
        EXPECT_EQ(q.owner, window.get());
    }
}

TEST_F(DialogRoutines, InputDialogFilteredBlanksForbiddenCharacters)
{
    auto window = activewindow(400, 300);
    scripteddialogs dialogs;

    QString value = QStringLiteral("old");
    // The answer is queued first, as the call below returns only once it has been answered. Both
    // the slash and the backslash are forbidden, and each becomes one blank.
    dialogs.answer(mrok, QStringLiteral("a/b\\c"));
    EXPECT_TRUE(inputdialogfiltered(value, QStringLiteral("Save Measurement as "), QStringLiteral("Filename"),
                                    QStringLiteral("/\\")));
    EXPECT_EQ(value, QStringLiteral("a b c"));
    const tdialogrequest &q = dialogs.lastquestion();
    EXPECT_EQ(q.mode, tdialogmode::input);
    EXPECT_EQ(q.title, QStringLiteral("Save Measurement as "));
    EXPECT_EQ(q.message, QStringLiteral("Filename"));
    EXPECT_EQ(q.buttons, (tmsgdlgbuttons{tmsgdlgbtn::ok, tmsgdlgbtn::cancel}));
    EXPECT_EQ(q.defaultbtn, tmsgdlgbtn::ok);
    EXPECT_EQ(q.dlgtype, tmsgdlgtype::confirmation);

    // The dialog starts from the caller's value; no forbidden characters change nothing.
    dialogs.answer(mrok, QStringLiteral("x/y"));
    EXPECT_TRUE(inputdialogfiltered(value, QString(), QString(), QString()));
    EXPECT_EQ(dialogs.lastquestion().value.toString(), QStringLiteral("a b c"));
    EXPECT_EQ(value, QStringLiteral("x/y"));

    // Cancel, and OK without a typed value, leave the value or keep it as shown.
    dialogs.answer(mrcancel, QStringLiteral("typed"));
    // After Cancel neither the typed text nor the filter touches the value: it keeps its slash
    // although "/" is forbidden.
    EXPECT_FALSE(inputdialogfiltered(value, QString(), QString(), QStringLiteral("/")));
    EXPECT_EQ(value, QStringLiteral("x/y"));
    dialogs.answer(mrok);
    EXPECT_TRUE(inputdialogfiltered(value, QString(), QString(), QStringLiteral("/")));
    // The filter also applies to a starting value that the user just confirms, so "x/y" becomes "x
    // y".
    EXPECT_EQ(value, QStringLiteral("x y"));
}

TEST_F(DialogRoutines, MessageBoxOwnerIsTheActiveFormOrTheMainForm)
{
    // No main form has been named yet, so the routine has to find this main window by itself.
    auto main = activewindow(800, 600, true);
    struct tcase {
        int width;
        int height;
        bool overactive;
    };
    // Owner and type depend on the flag alone, not on the size of the active window. True puts the
    // box over the active window as a warning, false puts it over the main window as information.
    const tcase cases[] = {{400, 120, false}, {120, 400, false}, {150, 150, true}, {400, 300, true}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Destroyed at the end of each round, so the windows of earlier rows cannot become the
        // owner in a later one.
        auto active = activewindow(c.width, c.height);
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        showmessagebox(QStringLiteral("Please retrace"), c.overactive, QStringLiteral("Trace"));
        const tdialogrequest &q = dialogs.lastquestion();
        EXPECT_EQ(q.owner, c.overactive ? active.get() : main.get());
        EXPECT_EQ(q.dlgtype, c.overactive ? tmsgdlgtype::warning : tmsgdlgtype::information);
        EXPECT_EQ(q.buttons, tmsgdlgbuttons{tmsgdlgbtn::ok});
        EXPECT_EQ(q.title, QStringLiteral("Trace"));
        EXPECT_EQ(q.message, QStringLiteral("Please retrace"));
    }

    // The main form the program names comes before any other main window.
    QMainWindow other;
    // This window is never shown, and yet it is chosen over the visible main window because it was
    // named.
    setmainform(&other);
    auto small = activewindow(100, 100);
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    showmessagebox(QStringLiteral("x"), false, QString());
    EXPECT_EQ(dialogs.lastquestion().owner, &other);
}

TEST_F(DialogRoutines, QuestionsAreAskedWhileAnotherProgramHasTheFocus)
{
    QMainWindow main;
    main.resize(400, 300);
    main.show();
    setmainform(&main);
    auto editor = activewindow(300, 200);
    // Another program takes the focus: the system reports no active window of ours.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    scripteddialogs dialogs;
    dialogs.answer(mrok, QStringLiteral("18.50"));
    QString value;
    ASSERT_TRUE(inputdialog(QStringLiteral("DBL"), QStringLiteral("DBL"), value));
    EXPECT_EQ(value, QStringLiteral("18.50"));
    // The window that was active last is remembered and still owns the question.
    EXPECT_EQ(dialogs.lastquestion().owner, editor.get());

    // The window that was active last is gone: the main window asks.
    editor->hide();
    dialogs.answer(mrok, QStringLiteral("pw"));
    ASSERT_TRUE(inputdialog(QStringLiteral("Password"), QStringLiteral("Password"), value));
    EXPECT_EQ(dialogs.lastquestion().owner, &main);
    // Cleared here because the local main window is destroyed before TearDown runs.
    setmainform(nullptr);
}

TEST_F(DialogRoutines, DialogMessageWithoutActiveFormUsesTheStandardBox)
{
    scripteddialogs dialogs;
    // Without an active form the help context is passed on, there is no owner, and the answer
    // comes back unchanged as the result.
    dialogs.answer(mrretry);
    EXPECT_EQ(dialogmessage(QStringLiteral("Port busy"), tmsgdlgtype::error,
                            {tmsgdlgbtn::abort, tmsgdlgbtn::retry, tmsgdlgbtn::ignore}, 7, tmsgdlgbtn::retry),
              mrretry);
    EXPECT_EQ(dialogs.lastquestion().kind, tdialogrequest::tkind::standard);
    EXPECT_EQ(dialogs.lastquestion().helpcontext, 7);
    EXPECT_EQ(dialogs.lastquestion().owner, nullptr);

    // The same routine switches to the blocked dialog as soon as a form is active.
    auto window = activewindow(400, 300);
    dialogs.answer(mrignore);
    EXPECT_EQ(dialogmessage(QStringLiteral("Port busy"), tmsgdlgtype::error, {tmsgdlgbtn::ignore}, 0,
                            tmsgdlgbtn::ignore),
              mrignore);
    EXPECT_EQ(dialogs.lastquestion().kind, tdialogrequest::tkind::blocked);
    EXPECT_EQ(dialogs.lastquestion().owner, window.get());
}

TEST_F(DialogRoutines, ScriptedProviderComplainsAboutUnexpectedQuestions)
{
    {
        scripteddialogs dialogs;
        testsupport::ExpectLog guard(QStringLiteral("no answer queued"));
        QString value = QStringLiteral("v");
        // With no answer queued the provider logs a message and the dialog counts as cancelled, so
        // the value stays.
        EXPECT_FALSE(inputdialog(QStringLiteral("Title"), QStringLiteral("Prompt"), value));
        EXPECT_EQ(value, QStringLiteral("v"));
    }
    // Declared before the provider so that it outlives it: locals are destroyed in reverse order,
    // and a leftover answer is certain only when the provider goes.
    testsupport::ExpectLog guard(QStringLiteral("never asked for"));
    scripteddialogs dialogs;
    dialogs.answer(mrok);
}

TEST_F(DialogRoutines, WithoutAnyFormNothingIsShown)
{
    // The real provider: no active form, so the input dialog shows nothing and says no, and a
    // blocked form without owner gives 0.
    QString value = QStringLiteral("kept");
    EXPECT_FALSE(inputdialog(QStringLiteral("Title"), QStringLiteral("Prompt"), value));
    EXPECT_EQ(value, QStringLiteral("kept"));
    TQVLDialogFrm dialog;
    EXPECT_EQ(showformblocked(nullptr, &dialog), 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogRoutines, MessageBoxOverTheDimmedMainForm)
{
    auto main = activewindow(900, 700, true);
    // Away from the corner of the screen, so that mixing up window and screen coordinates would
    // show in the geometry checks.
    main->move(40, 30);
    // The owner in a colour of its own: the dimmed owner must still show through the overlay.
    QPalette palette = main->palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 0));
    main->setPalette(palette);
    main->setAutoFillBackground(true);
    // Filled in by the action while the dialog is up and checked after the call, when overlay and
    // dialog are gone.
    QRect overlaygeometry;
    QRect dialoggeometry;
    bool overlayup = false;
    bool overlaychild = false;
    QColor dimmed;
    whendialogup([&](TQVLDialogFrm *d) {
        TBlockFrm *overlay = visibleoverlay();
        overlayup = overlay != nullptr;
        if (overlay) {
            overlaygeometry = globalrect(overlay);
            overlaychild = !overlay->isWindow() && overlay->parentWidget() == main.get();
            // Grabbing a widget also draws its children, so this pixel near the corner shows the
            // owner with the overlay on top.
            dimmed = main->grab().toImage().pixelColor(5, 5);
        }
        dialoggeometry = d->geometry();
        EXPECT_EQ(d->TitleLbl->text(), QStringLiteral("Upload"));
        EXPECT_EQ(d->MessageLbl->text(), QStringLiteral("Upload completed"));
        // The click ends the dialog's event loop, which lets showmessagebox return.
        QTest::mouseClick(button(d, "OK"), Qt::LeftButton);
    });
    showmessagebox(QStringLiteral("Upload completed"), false, QStringLiteral("Upload"));

    EXPECT_TRUE(overlayup);
    EXPECT_TRUE(overlaychild) << "a child painted over the owner, not a window of its own";
    EXPECT_EQ(overlaygeometry, globalrect(main.get()));
    // Neither the owner's green nor an opaque sheet of the tint: a blend of both.
    EXPECT_NE(dimmed, QColor(0, 128, 0));
    EXPECT_NE(dimmed, QColor(166, 202, 240));
    // The owner's green has no blue at all, so the blue must come from the tint. The red below
    // stays under the tint's 166 because the owner's 0 still shows through.
    EXPECT_GT(dimmed.blue(), 100);
    EXPECT_LT(dimmed.red(), 166);
    EXPECT_EQ(dialoggeometry.size(), QSize(656, 212));
    EXPECT_EQ(dialoggeometry.center(), overlaygeometry.center());
    // Both must be off the screen once the call returns; an overlay left behind would keep
    // covering the main window.
    EXPECT_EQ(visibleoverlay(), nullptr);
    EXPECT_EQ(visibledialog(), nullptr);
}

TEST_F(DialogRoutines, InputDialogTypedAndConfirmed)
{
    auto window = activewindow(700, 400);
    whendialogup([](TQVLDialogFrm *d) {
        EXPECT_FALSE(d->EditBox->isHidden());
        EXPECT_EQ(d->EditBox->text(), QStringLiteral("start"));
        // The box starts with the caller's value, and typed keys are added to what is there, so it
        // is emptied first.
        d->EditBox->clear();
        QTest::keyClicks(d->EditBox, QStringLiteral("J12/4"));
        QTest::mouseClick(button(d, "OK"), Qt::LeftButton);
    });
    QString value = QStringLiteral("start");
    EXPECT_TRUE(
        inputdialogfiltered(value, QStringLiteral("Reference"), QStringLiteral("Job"), QStringLiteral("/")));
    EXPECT_EQ(value, QStringLiteral("J12 4"));

    // Enter in the edit box presses the default button.
    whendialogup([](TQVLDialogFrm *d) {
        d->EditBox->setText(QStringLiteral("typed"));
        // The key goes to the edit box and not to the button, to show that the dialog passes it
        // on.
        QTest::keyClick(d->EditBox, Qt::Key_Return);
    });
    EXPECT_TRUE(inputdialog(QStringLiteral("Reference"), QStringLiteral("Job"), value));
    EXPECT_EQ(value, QStringLiteral("typed"));
}

TEST_F(DialogRoutines, HelpLeavesTheDialogOpen)
{
    auto window = activewindow(700, 400);
    bool openafterhelp = false;
    whendialogup([&](TQVLDialogFrm *d) {
        QTest::mouseClick(button(d, "Help"), Qt::LeftButton);
        // Read between the two clicks: Help must not end the dialog, and Cancel then does, which
        // gives the result checked below.
        openafterhelp = d->isVisible();
        QTest::mouseClick(button(d, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(dialogmessage(QStringLiteral("Continue?"), tmsgdlgtype::confirmation,
                            {tmsgdlgbtn::ok, tmsgdlgbtn::cancel, tmsgdlgbtn::help}, 0, tmsgdlgbtn::ok),
              mrcancel);
    EXPECT_TRUE(openafterhelp);
}

TEST_F(DialogRoutines, DialogLargerThanItsOwnerIsCut)
{
    // The overlay keeps its minimum of 300 x 250; the dialog is cut to the owner less 50 pixels.
    auto window = activewindow(400, 180);
    QSize dialogsize;
    QRect overlaygeometry;
    whendialogup([&](TQVLDialogFrm *d) {
        dialogsize = d->size();
        if (TBlockFrm *overlay = visibleoverlay())
            overlaygeometry = globalrect(overlay);
        QTest::mouseClick(button(d, "OK"), Qt::LeftButton);
    });
    showmessagebox(QStringLiteral("Saved"), false, QString());
    // 400 - 50 = 350 wide and 180 - 50 = 130 high. The overlay keeps the width of 400, which is
    // above its minimum of 300, but its height is raised from 180 to 250.
    EXPECT_EQ(dialogsize, QSize(350, 130));
    EXPECT_EQ(overlaygeometry.size(), QSize(400, 250));
}

TEST_F(DialogRoutines, EscapeAnswersCancelOrTheOnlyButton)
{
    // Escape in the program's dialog: Cancel where there is one, the only button of a message box;
    // a Yes/No question stays open (then No is pressed by hand).
    auto window = activewindow(700, 400);
    // Each row turns its own kind of answer into a modal result, so that one loop can compare them
    // all. The result is compared only where Escape is expected to close the dialog.
    struct tcase {
        const char *name;
        std::function<int()> ask;
        bool closes;
        int result;
    };
    QString value = QStringLiteral("kept");
    const tcase cases[] = {
        {"message box",
         [] {
             showmessagebox(QStringLiteral("Saved"), false, QString());
             // The message box has no answer to pass on, so this row really tests that Escape
             // closes it.
             return mrok;
         },
         true, mrok},
        {"OK/Cancel",
         [] {
             return dialogmessage(QStringLiteral("Continue?"), tmsgdlgtype::confirmation,
                                  {tmsgdlgbtn::ok, tmsgdlgbtn::cancel}, 0, tmsgdlgbtn::ok);
         },
         true, mrcancel},
        {"Yes/No/Cancel",
         [] {
             return dialogmessage(QStringLiteral("Save?"), tmsgdlgtype::confirmation,
                                  {tmsgdlgbtn::yes, tmsgdlgbtn::no, tmsgdlgbtn::cancel}, 0, tmsgdlgbtn::yes);
         },
         true, mrcancel},
        {"Abort/Close",
         [] {
             // Two buttons and no Cancel: Escape has no clear meaning, so the dialog stays open as
             // it does for Yes/No.
             return dialogmessage(QStringLiteral("Stop?"), tmsgdlgtype::error,
                                  {tmsgdlgbtn::abort, tmsgdlgbtn::close}, 0, tmsgdlgbtn::abort);
         },
         false, mrno},
        {"input",
         [&value] {
             return inputdialog(QStringLiteral("Reference"), QStringLiteral("Job"), value) ? mrok : mrcancel;
         },
         true, mrcancel},
        {"Yes/No",
         [] {
             return askyesno(QStringLiteral("Delete?"), QLatin1Char('1')) == QLatin1Char('1') ? mryes : mrno;
         },
         false, mrno},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        whendialogup([&closed](TQVLDialogFrm *d) {
            // The key is sent where a user's key would arrive, to the widget with the focus, such
            // as the edit box of the input dialog. The dialog itself takes it if nothing has the
            // focus.
            QWidget *focus = d->focusWidget() ? d->focusWidget() : d;
            QTest::keyClick(focus, Qt::Key_Escape);
            // The key is handled before keyClick returns, so the dialog's state can be read at
            // once.
            closed = !d->isVisible();
            // A dialog that is still open has to be answered here, or the call to ask() below
            // would never return.
            if (!closed) {
                // The answer a user gives by hand: No, Abort where there is no No, else the only button.
                QPushButton *byhand = button(d, "No");
                if (!byhand)
                    byhand = button(d, "Abort");
                if (!byhand)
                    byhand = d->BottomPnl->findChild<QPushButton *>();
                QTest::mouseClick(byhand, Qt::LeftButton);
            }
        });
        const int result = c.ask();
        EXPECT_EQ(closed, c.closes);
        if (c.closes) {
            EXPECT_EQ(result, c.result);
        }
    }
    // Escape in the input row must not have changed the caller's text.
    EXPECT_EQ(value, QStringLiteral("kept"));
}

TEST_F(DialogRoutines, EscapeInTheStandardBoxAnswersCancel)
{
    // No form is active: the toolkit's box asks, with Cancel beside two other closing buttons.
    auto *timer = new QTimer(timerowner);
    timer->setInterval(2);
    bool seen = false;
    QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            timer->stop();
            seen = true;
            QTest::keyClick(box, Qt::Key_Escape);
            // If Escape did nothing, the failure is recorded and a button is clicked all the same,
            // so that the box does not block the run.
            if (box->isVisible()) {
                ADD_FAILURE() << "Escape left the box open";
                if (auto *retry = box->findChild<QPushButton *>()) // any button ends it
                    retry->click();
            }
        }
    });
    timer->start();
    // Abort is the default button here, so a result of Cancel shows that Escape did not just press
    // the default.
    const int result =
        dialogmessage(QStringLiteral("Port busy"), tmsgdlgtype::error,
                      {tmsgdlgbtn::cancel, tmsgdlgbtn::abort, tmsgdlgbtn::close}, 0, tmsgdlgbtn::abort);
    // Without this check, a box that was never found by the timer could go unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_EQ(result, mrcancel);
}

/*
 * Shows the program's modal messages and questions and reports the button chosen as a result code.
 * The routines at the end fill a tdialogrequest, pick the form it belongs to and pass it to the
 * current provider, either an installed one or the built-in Qt one. The built-in provider shows
 * the program's own dialog over a dimmed owner, or a plain QMessageBox for a standard request. An
 * application-wide event filter remembers the last activated window, so a question finds an owner
 * while another program has the focus.
 */
#include "foundation/ui/dialogs.h"

#include "foundation/ui/blockform.h"
#include "foundation/ui/qvldialog.h"
#include "platform/fileopen.h"

#include <QApplication>
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace
{

// One button: the fixed name that resultofbuttonname looks up, the English caption and the result
// code.
struct tbuttondefn {
    const char *name;
    const char *caption;
    int result;
};

// The button table in the order of the set; the captions are the usual message-box captions.
constexpr std::array<tbuttondefn, 12> buttontable = {{
    {"Yes", "&Yes", mryes},
    {"No", "&No", mrno},
    {"OK", "OK", mrok},
    {"Cancel", "Cancel", mrcancel},
    {"Abort", "&Abort", mrabort},
    {"Retry", "&Retry", mrretry},
    {"Ignore", "&Ignore", mrignore},
    {"All", "&All", mrall},
    {"NoToAll", "N&o to All", mrnotoall},
    {"YesToAll", "Yes to &All", mryestoall},
    {"Help", "&Help", mrnone},
    {"Close", "&Close", mrclose},
}};

// The enum value is the index, so buttontable and tmsgdlgbtn must keep the same order. A value
// beyond the table, such as 12, falls back to entry 2, the OK button.
const tbuttondefn &buttondefn(tmsgdlgbtn button)
{
    const auto index = static_cast<std::size_t>(button);
    return buttontable.at(index < buttontable.size() ? index : 2);
}

// Null means the built-in Qt provider. The pointer is not owned, so an installed provider must
// outlive its use here.
dialogprovider *installedprovider = nullptr;
// Becomes null by itself when the form is destroyed; mainform then searches again.
QPointer<QWidget> explicitmainform;

// Active forms smaller than this do not carry a message box; the main form does instead.
constexpr int minimumownersize = 150;

// A custom message shares the warning icon.
QMessageBox::Icon boxicon(tmsgdlgtype type)
{
    switch (type) {
    case tmsgdlgtype::error:
        return QMessageBox::Critical;
    case tmsgdlgtype::information:
        return QMessageBox::Information;
    case tmsgdlgtype::confirmation:
        return QMessageBox::Question;
    case tmsgdlgtype::warning:
    case tmsgdlgtype::custom:
        break;
    }
    return QMessageBox::Warning;
}

// The role lets QMessageBox place each button where the platform expects it. It has no part in the
// result, which standardmessage takes from its own map.
QMessageBox::ButtonRole boxrole(tmsgdlgbtn button)
{
    switch (button) {
    case tmsgdlgbtn::yes:
    case tmsgdlgbtn::yestoall:
    case tmsgdlgbtn::all:
        return QMessageBox::YesRole;
    case tmsgdlgbtn::no:
    case tmsgdlgbtn::notoall:
        return QMessageBox::NoRole;
    case tmsgdlgbtn::ok:
        return QMessageBox::AcceptRole;
    case tmsgdlgbtn::help:
        return QMessageBox::HelpRole;
    case tmsgdlgbtn::cancel:
    case tmsgdlgbtn::abort:
    case tmsgdlgbtn::close:
        return QMessageBox::RejectRole;
    case tmsgdlgbtn::retry:
    case tmsgdlgbtn::ignore:
        break;
    }
    return QMessageBox::ActionRole;
}

// The toolkit's message box, used when no form of the program is active.
int standardmessage(const tdialogrequest &request)
{
    QMessageBox box;
    box.setIcon(boxicon(request.dlgtype));
    box.setText(request.message);
    if (!request.title.isEmpty())
        box.setWindowTitle(request.title);
    // The buttons are added with captions of their own, so the return value of exec() is not one
    // of the program's result codes. This map leads from the clicked button to its code.
    QHash<QAbstractButton *, int> results;
    for (int i = 0; i < int(buttontable.size()); ++i) {
        const auto button = static_cast<tmsgdlgbtn>(i);
        if (!request.buttons.contains(button))
            continue;
        QPushButton *b = box.addButton(buttoncaption(button), boxrole(button));
        results.insert(b, buttonresult(button));
        if (button == request.defaultbtn)
            box.setDefaultButton(b);
    }
    // Names the button that Escape or closing the box stands for. When escapebutton finds none,
    // the choice is left to QMessageBox.
    if (tmsgdlgbtn escape; escapebutton(request.buttons, escape)) {
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            if (it.value() == buttonresult(escape))
                box.setEscapeButton(it.key());
        }
    }
    box.exec();
    // No clicked button, or one missing from the map, counts as cancel.
    return results.value(box.clickedButton(), mrcancel);
}

} // namespace

QString buttonname(tmsgdlgbtn button)
{
    return QString::fromLatin1(buttondefn(button).name);
}

QString buttoncaption(tmsgdlgbtn button)
{
    // In the program's language, each caption keyed by its English text.
    switch (button) {
    case tmsgdlgbtn::yes:
        return platform::translatedText(QStringLiteral("&Yes"));
    case tmsgdlgbtn::no:
        return platform::translatedText(QStringLiteral("&No"));
    case tmsgdlgbtn::ok:
        return platform::translatedText(QStringLiteral("OK"));
    case tmsgdlgbtn::cancel:
        return platform::translatedText(QStringLiteral("Cancel"));
    case tmsgdlgbtn::abort:
        return platform::translatedText(QStringLiteral("&Abort"));
    case tmsgdlgbtn::retry:
        return platform::translatedText(QStringLiteral("&Retry"));
    case tmsgdlgbtn::ignore:
        return platform::translatedText(QStringLiteral("&Ignore"));
    case tmsgdlgbtn::all:
        return platform::translatedText(QStringLiteral("&All"));
    case tmsgdlgbtn::notoall:
        return platform::translatedText(QStringLiteral("N&o to All"));
    case tmsgdlgbtn::yestoall:
        return platform::translatedText(QStringLiteral("Yes to &All"));
    case tmsgdlgbtn::help:
        return platform::translatedText(QStringLiteral("&Help"));
    case tmsgdlgbtn::close:
        return platform::translatedText(QStringLiteral("&Close"));
    }
    // Reached only for a value outside the enum; it gives the table's OK caption untranslated. The
    // table's captions are used nowhere else.
    return QString::fromLatin1(buttondefn(button).caption);
}

int buttonresult(tmsgdlgbtn button)
{
    return buttondefn(button).result;
}

// Cancel wins whenever it is present; otherwise a lone button is taken, unless it is Help. So
// {yes, no, cancel} gives cancel, {ok} gives ok, and {yes, no} and {help} give false. On false the
// caller's button is left unchanged.
bool escapebutton(tmsgdlgbuttons buttons, tmsgdlgbtn &button)
{
    if (buttons.contains(tmsgdlgbtn::cancel)) {
        button = tmsgdlgbtn::cancel;
        return true;
    }
    int count = 0;
    tmsgdlgbtn only = tmsgdlgbtn::help;
    for (int i = 0; i < int(buttontable.size()); ++i) {
        const auto b = static_cast<tmsgdlgbtn>(i);
        if (buttons.contains(b)) {
            ++count;
            only = b;
        }
    }
    if (count != 1 || only == tmsgdlgbtn::help)
        return false;
    button = only;
    return true;
}

// Compares the exact, case-sensitive and untranslated name. An unknown name gives -1, while "Help"
// is known and gives mrnone.
int TQVLDialogFrm::resultofbuttonname(const QString &name)
{
    for (const tbuttondefn &b : buttontable) {
        if (name == QLatin1String(b.name))
            return b.result;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Providers

int qtdialogprovider::execute(tdialogrequest &request)
{
    if (request.kind == tdialogrequest::tkind::standard)
        return standardmessage(request);
    if (request.kind == tdialogrequest::tkind::form)
        return showblocked(request.owner, request.form);
    if (!request.owner)
        return mrnone; // no form to show it over: nothing is shown

    // A new dialog is made for each request, so no mode or value carries over from the last one.
    TQVLDialogFrm dialog;
    dialog.setMessageStr(request.message);
    dialog.setTitleStr(request.title);
    dialog.setValue(request.value);
    dialog.setDlgType(request.dlgtype);
    dialog.setButtons(request.buttons);
    dialog.setDefaultBtn(request.defaultbtn);
    // A plain message switches no mode on. The check and combo modes get their caption or values
    // before they are switched on.
    switch (request.mode) {
    case tdialogmode::message:
        break;
    case tdialogmode::input:
        dialog.setInputMode(true);
        break;
    case tdialogmode::password:
        dialog.setPasswordMode(true);
        break;
    case tdialogmode::check:
        dialog.setCheckCaption(request.checkcaption);
        dialog.setCheckMode(true);
        break;
    case tdialogmode::combo:
        dialog.setValues(request.values);
        dialog.setAllowNewEntry(request.allownewentry);
        dialog.setComboMode(true);
        break;
    case tdialogmode::date:
        dialog.setDateMode(true);
        break;
    case tdialogmode::memo:
        dialog.setMemoMode(true);
        break;
    }
    const int result = showblocked(request.owner, &dialog);
    // The value is copied back whatever button was pressed, so callers must look at the result
    // before they use it.
    request.value = dialog.Value();
    return result;
}

int qtdialogprovider::showblocked(QWidget *owner, QDialog *dialog)
{
    if (!owner)
        return mrnone;
    // A child of the owner: should the owner go while the dialog is up, the overlay goes with it.
    QPointer<TBlockFrm> overlay = new TBlockFrm(owner);
    const int result = overlay->ShowForm(owner, dialog);
    delete overlay.data();
    return result;
}

// The built-in provider is made on the first call and then kept. An installed provider takes
// precedence on every call.
dialogprovider &currentdialogprovider()
{
    static qtdialogprovider qtprovider;
    return installedprovider ? *installedprovider : qtprovider;
}

// Passing null brings the built-in provider back.
void setdialogprovider(dialogprovider *provider)
{
    installedprovider = provider;
}

// Installs a provider for the life of this object and then restores the one before it. Overrides
// nest, so they must end in reverse order: with A and then B, the end of B brings back A, and the
// end of A brings back what was there before both.
dialogprovideroverride::dialogprovideroverride(dialogprovider *provider) : m_previous(installedprovider)
{
    installedprovider = provider;
}

dialogprovideroverride::~dialogprovideroverride()
{
    installedprovider = m_previous;
}

// ---------------------------------------------------------------------------------------------
// Forms

QWidget *mainform()
{
    // A form set by setmainform comes first; otherwise the first QMainWindow among the top-level
    // widgets is taken, visible or not.
    if (explicitmainform)
        return explicitmainform;
    // Top-level widgets exist only under a QApplication. With a plain QCoreApplication, or none,
    // there is no main form.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (qobject_cast<QMainWindow *>(w))
            return w;
    }
    return nullptr;
}

void setmainform(QWidget *form)
{
    explicitmainform = form;
}

namespace
{

// Remembers the program's window that was activated last: while another program has the focus, the
// system reports no active window, and a question must still be asked over one of ours.
class activationtracker : public QObject
{
public:
    QPointer<QWidget> last;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and sees the events of other objects too. The
        // isWidgetType test is what makes the cast below valid.
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Qt passes WindowActivate on to child widgets as well; only the window itself is
            // remembered.
            if (widget->isWindow())
                last = widget;
        }
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }
};

// Made once an application exists and owned by it. When the application is destroyed the QPointer
// turns null, so a later application gets a tracker of its own. Without an application the result
// is null.
activationtracker *tracker()
{
    static QPointer<activationtracker> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new activationtracker;
        instance->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

void starttracking()
{
    tracker();
}

} // namespace

// Runs when the application object is constructed. Otherwise the tracker would first be made by a
// call to activeform, and activations before that would be missed.
Q_COREAPP_STARTUP_FUNCTION(starttracking)

QWidget *activeform()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // The remembered window may have been closed or hidden since, so it must still exist and be
    // visible. The main form is held to the same visibility test below.
    if (activationtracker *t = tracker(); t && t->last && t->last->isVisible())
        return t->last;
    QWidget *main = mainform();
    return main && main->isVisible() ? main : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The routines

namespace
{

// Dialogs can be opened from within dialogs, so this is a count and not a flag.
int g_opendialogs = 0;

// Counts a dialog as open for as long as it lives.
struct opendialog {
    opendialog() { ++g_opendialogs; }
    ~opendialog() { --g_opendialogs; }
    opendialog(const opendialog &) = delete;
    opendialog &operator=(const opendialog &) = delete;
};

} // namespace

int opendialogs()
{
    return g_opendialogs;
}

int showformblocked(QWidget *owner, QDialog *dialog)
{
    // Returns before the dialog is counted, as nothing will be shown.
    if (!owner)
        return mrnone;
    const opendialog open;
    return currentdialogprovider().showblocked(owner, dialog);
}

void showmessagebox(const QString &message, bool warning, const QString &title)
{
    tdialogrequest request;
    request.dlgtype = warning ? tmsgdlgtype::warning : tmsgdlgtype::information;
    request.message = message;
    request.title = title;
    request.buttons = {tmsgdlgbtn::ok};
    request.defaultbtn = tmsgdlgbtn::ok;
    QWidget *active = activeform();
    // Both sides must reach 150 pixels. An active form of 200 by 100 fails on its height, so the
    // main form carries the message.
    const bool bigenough =
        active && active->width() >= minimumownersize && active->height() >= minimumownersize;
    request.owner = bigenough ? active : mainform();
    const opendialog open;
    currentdialogprovider().execute(request);
}

int dialogmessage(const QString &message, tmsgdlgtype dlgtype, tmsgdlgbuttons buttons, int helpcontext,
                  tmsgdlgbtn defaultbtn)
{
    tdialogrequest request;
    request.message = message;
    request.dlgtype = dlgtype;
    request.buttons = buttons;
    request.helpcontext = helpcontext;
    request.defaultbtn = defaultbtn;
    request.owner = activeform();
    // A standard box needs no owner, so the question is still asked when the program has no
    // visible form.
    if (!request.owner)
        request.kind = tdialogrequest::tkind::standard;
    const opendialog open;
    return currentdialogprovider().execute(request);
}

bool inputdialog(const QString &title, const QString &prompt, QString &value)
{
    tdialogrequest request;
    request.message = prompt;
    request.title = title;
    request.value = value;
    request.dlgtype = tmsgdlgtype::confirmation;
    request.buttons = {tmsgdlgbtn::ok, tmsgdlgbtn::cancel};
    request.defaultbtn = tmsgdlgbtn::ok;
    request.mode = tdialogmode::input;
    request.owner = activeform();
    const opendialog open;
    // execute() writes the entered text back into the request. It is copied out only after OK, so
    // on any other result the caller's value stays as it was.
    if (currentdialogprovider().execute(request) != mrok)
        return false;
    value = request.value.toString();
    return true;
}

QChar askyesno(const QString &question, QChar defaultchar)
{
    // Only '0' makes No the default button; any other character makes it Yes.
    const tmsgdlgbtn defaultbtn = defaultchar == QLatin1Char('0') ? tmsgdlgbtn::no : tmsgdlgbtn::yes;
    const int result =
        dialogmessage(question, tmsgdlgtype::confirmation, {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0, defaultbtn);
    // Any result other than Yes, including a dialog closed without an answer, comes back as '0'.
    return result == mryes ? QLatin1Char('1') : QLatin1Char('0');
}

bool inputdialogfiltered(QString &value, const QString &title, const QString &prompt,
                         const QString &forbidden)
{
    // The dialog works on a copy, so value is unchanged when the user cancels.
    QString answer = value;
    if (!inputdialog(title, prompt, answer))
        return false;
    // Each forbidden character becomes a space and is not removed, so the length stays the same:
    // "a/b:c" with "/:" forbidden becomes "a b c".
    for (QChar &c : answer) {
        if (forbidden.contains(c))
            c = QLatin1Char(' ');
    }
    value = answer;
    return true;
}

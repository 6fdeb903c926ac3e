#pragma once
// The program's message, confirmation and input routines. Each question is described by a
// tdialogrequest and answered by the current dialog provider: by default the program's own dialog
// (TQVLDialogFrm) over a dimmed owner (TBlockFrm), in tests a scripted provider
// (foundation/ui/scripteddialogs.h) that answers without a screen.
//
// The routines do not translate: callers pass texts already taken through their translator.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>

class QDialog;
class QWidget;

enum class tmsgdlgtype { warning, error, information, confirmation, custom };

// The dialog's buttons in the order of the button set (bit 0 first).
enum class tmsgdlgbtn { yes, no, ok, cancel, abort, retry, ignore, all, notoall, yestoall, help, close };

// A set of buttons, kept as the 16-bit set the dialog stores.
class tmsgdlgbuttons
{
public:
    constexpr tmsgdlgbuttons() = default;
    constexpr tmsgdlgbuttons(std::initializer_list<tmsgdlgbtn> buttons)
    {
        for (const tmsgdlgbtn b : buttons)
            m_bits = quint16(m_bits | bit(b));
    }
    static constexpr tmsgdlgbuttons frombits(quint16 bits)
    {
        tmsgdlgbuttons set;
        set.m_bits = quint16(bits & 0x0FFF);
        return set;
    }
    constexpr bool contains(tmsgdlgbtn b) const { return (m_bits & bit(b)) != 0; }
    constexpr bool isempty() const { return m_bits == 0; }
    constexpr quint16 bits() const { return m_bits; }
    constexpr bool operator==(const tmsgdlgbuttons &other) const = default;

private:
    static constexpr quint16 bit(tmsgdlgbtn b) { return quint16(1u << unsigned(b)); }
    quint16 m_bits = 0;
};

// Modal results of the buttons (Help leaves the result at mrnone).
constexpr int mrnone = 0;
constexpr int mrok = 1;
constexpr int mrcancel = 2;
constexpr int mrabort = 3;
constexpr int mrretry = 4;
constexpr int mrignore = 5;
constexpr int mryes = 6;
constexpr int mrno = 7;
constexpr int mrclose = 8;
constexpr int mrall = 12;
constexpr int mrnotoall = 13;
constexpr int mryestoall = 14;

// Name, caption and modal result of one button.
QString buttonname(tmsgdlgbtn button);
QString buttoncaption(tmsgdlgbtn button);
int buttonresult(tmsgdlgbtn button);
// The button that Escape (or closing the window) answers for: Cancel when the set holds it, else
// the only button of a one-button set (Help never). False when Escape has no answer (Yes/No).
bool escapebutton(tmsgdlgbuttons buttons, tmsgdlgbtn &button);

// The input control a dialog shows; message shows none.
enum class tdialogmode { message, input, password, check, combo, date, memo };

// One question as the routines put it to the provider.
struct tdialogrequest {
    enum class tkind {
        blocked,  // the program's dialog over the dimmed owner
        standard, // the toolkit's message box (no active form)
        form      // showformblocked with a caller's own form (form, formname)
    };
    tkind kind = tkind::blocked;
    QWidget *owner = nullptr; // the form the overlay covers
    tmsgdlgtype dlgtype = tmsgdlgtype::information;
    QString title;
    QString message;
    tmsgdlgbuttons buttons;
    tmsgdlgbtn defaultbtn = tmsgdlgbtn::ok;
    int helpcontext = 0;
    tdialogmode mode = tdialogmode::message;
    QVariant value;     // in: the value shown; out: the answer (text, or a Boolean in check mode)
    QStringList values; // combo mode's choices
    QString checkcaption;
    bool allownewentry = false;
    QDialog *form = nullptr; // kind form: the caller's dialog
    QString formname;        // kind form: its object name
};

// The replaceable hook through which every dialog of these routines is shown.
class dialogprovider
{
public:
    virtual ~dialogprovider() = default;
    // Answers a blocked or standard question: returns the modal result and leaves the answer in
    // request.value.
    virtual int execute(tdialogrequest &request) = 0;
    // Shows a caller's dialog form over the dimmed owner and returns its modal result.
    virtual int showblocked(QWidget *owner, QDialog *dialog) = 0;
};

// The real dialogs: TQVLDialogFrm through TBlockFrm, or a QMessageBox for standard questions.
class qtdialogprovider : public dialogprovider
{
public:
    int execute(tdialogrequest &request) override;
    int showblocked(QWidget *owner, QDialog *dialog) override;
};

// The provider in use (the Qt one unless another was installed); nullptr restores the Qt one.
dialogprovider &currentdialogprovider();
void setdialogprovider(dialogprovider *provider);

// Installs a provider for the life of the guard.
class dialogprovideroverride
{
public:
    explicit dialogprovideroverride(dialogprovider *provider);
    ~dialogprovideroverride();
    dialogprovideroverride(const dialogprovideroverride &) = delete;
    dialogprovideroverride &operator=(const dialogprovideroverride &) = delete;

private:
    dialogprovider *m_previous;
};

// The application's main form: the one set by the program, else the first top-level QMainWindow.
QWidget *mainform();
void setmainform(QWidget *form);
// The active form: the active top-level window; while another program has the focus, the program's
// window that was active last (when still shown), else the main form when shown; else nullptr.
QWidget *activeform();

// How many dialogs of the routines below are open now: their modal loops run timers, and what a timer
// would close or end waits until none is.
int opendialogs();

// The routines. All modal; each returns when the dialog is closed.
int showformblocked(QWidget *owner, QDialog *dialog);
void showmessagebox(const QString &message, bool warning, const QString &title);
int dialogmessage(const QString &message, tmsgdlgtype dlgtype, tmsgdlgbuttons buttons, int helpcontext,
                  tmsgdlgbtn defaultbtn);
bool inputdialog(const QString &title, const QString &prompt, QString &value);
QChar askyesno(const QString &question, QChar defaultchar);
bool inputdialogfiltered(QString &value, const QString &title, const QString &prompt,
                         const QString &forbidden);

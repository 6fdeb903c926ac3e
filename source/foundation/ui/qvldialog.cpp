/*
 * Builds a frameless question dialog in code: an icon, a title, a message, a row of buttons and,
 * in the input modes, one control for an answer. The caller's setters arrange the widgets and
 * store the start value in pValue. The first showing loads that value into the control in use and
 * grows the dialog to fit. From then on the control's signals write the user's changes back to
 * pValue, and a button press turns the button's object name into the dialog result. The
 * application message hook is shared with the rest of the program, so it is saved at construction,
 * swapped while the edit box has the focus and put back afterwards.
 */
#include "foundation/ui/qvldialog.h"

#include "foundation/conversions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <array>

namespace
{

// Design sizes (pixels).
constexpr int designwidth = 656;
constexpr int designheight = 212;
constexpr int bottompanelheight = 48;
constexpr int maxmessageheight = 200;
constexpr int buttonwidth = 80;
constexpr int buttonheight = 35;
// Counted once per button, the last one included, so the row ends buttonrightmargin + buttongap =
// 24 pixels from the panel's right edge.
constexpr int buttongap = 4;
constexpr int buttonrightmargin = 20;

// Sized in pixels, not points, because the widgets are placed at fixed pixel positions.
QFont pixelfont(int pixels, bool bold)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Selects the entry equal to the text; when absent and add is set, adds it first.
void selectcombotext(QComboBox *combo, const QString &text, bool add)
{
    // Compares the whole text with letter case, so "Yes" does not select an entry "yes"; with add
    // set it would become a second entry.
    int index = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0 && add) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// The first pixel row below the widget: y 67 and height 21 give 88.
int bottomof(const QWidget *w)
{
    return w->y() + w->height();
}

} // namespace

TQVLDialogFrm::TQVLDialogFrm(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("QVLDialogFrm"));
    resize(designwidth, designheight);
    // The size the child positions below belong to; anchor measures later width changes against
    // it.
    m_layoutsize = size();
    setFont(pixelfont(11, false));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(22, 35, 32, 32);

    TitleLbl = new QLabel(QStringLiteral("{...}"), this);
    TitleLbl->setObjectName(QStringLiteral("TitleLbl"));
    TitleLbl->setGeometry(67, 16, 570, 45);
    TitleLbl->setFont(pixelfont(15, true));
    TitleLbl->setWordWrap(true);
    TitleLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    MessageLbl = new QLabel(QStringLiteral("{...}"), this);
    MessageLbl->setObjectName(QStringLiteral("MessageLbl"));
    MessageLbl->setFont(pixelfont(13, false));
    MessageLbl->setWordWrap(true);
    MessageLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MessageLbl->setGeometry(10, 67, 570, 16);
    fitmessagelabel(0);

    BottomPnl = new QWidget(this);
    BottomPnl->setObjectName(QStringLiteral("BottomPnl"));
    BottomPnl->setGeometry(0, designheight - bottompanelheight, designwidth, bottompanelheight);

    EditBox = new QLineEdit(this);
    EditBox->setObjectName(QStringLiteral("EditBox"));
    EditBox->setGeometry(67, 67, 521, 21);
    EditBox->hide();

    ChkBox = new QCheckBox(this);
    ChkBox->setObjectName(QStringLiteral("ChkBox"));
    ChkBox->setGeometry(67, 94, 521, 17);
    ChkBox->hide();

    ComboBox = new QComboBox(this);
    ComboBox->setObjectName(QStringLiteral("ComboBox"));
    ComboBox->setGeometry(67, 117, 518, 21);
    ComboBox->hide();

    DateTimePicker = new QDateEdit(this);
    DateTimePicker->setObjectName(QStringLiteral("DateTimePicker"));
    DateTimePicker->setCalendarPopup(true);
    // This place and the memo's are only provisional: the mode setters move the control in use to
    // the edit box's position.
    DateTimePicker->setGeometry(598, 94, 186, 21);
    DateTimePicker->hide();

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(65, 298, 522, 89);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->hide();

    // Value follows whatever the visible control shows once the user touched it.
    connect(EditBox, &QLineEdit::textChanged, this, [this](const QString &text) { pValue = text; });
    connect(ComboBox, &QComboBox::currentTextChanged, this, [this](const QString &text) { pValue = text; });
    connect(ComboBox, &QComboBox::editTextChanged, this, [this](const QString &text) { pValue = text; });
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { pValue = Memo->toPlainText(); });
    // clicked fires for the user's own clicks only, so the setChecked in FormShow does not write
    // to pValue.
    connect(ChkBox, &QCheckBox::clicked, this, [this] { ChkBoxClick(); });
    // Fires when editing ends, not on each keystroke, so pValue keeps its former content while a
    // date is being typed.
    connect(DateTimePicker, &QDateEdit::editingFinished, this, [this] { DateTimePickerExit(); });
    // Lets eventFilter see the edit box gain and lose the focus, which is when the message hook is
    // switched.
    EditBox->installEventFilter(this);

    FormCreate();
}

TQVLDialogFrm::~TQVLDialogFrm()
{
    // FormDestroy: the hook as it was when the dialog was made.
    setapplicationmessagehook(pSaveOnMessage);
}

void TQVLDialogFrm::FormCreate()
{
    // Must be read before the edit box can get the focus, since EditBoxEnter replaces the hook; a
    // later copy could save the replacement and lose the original.
    pSaveOnMessage = applicationmessagehook();
    pEnterasTabMessage = nullptr;
    pEnterSimulationActive = false;
    pValues.clear();
}

// ---------------------------------------------------------------------------------------------
// Properties

void TQVLDialogFrm::setDlgType(tmsgdlgtype type)
{
    // Warning is the starting choice, so the custom type shows the warning icon too.
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    switch (type) {
    case tmsgdlgtype::error:
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case tmsgdlgtype::information:
        icon = QStyle::SP_MessageBoxInformation;
        break;
    case tmsgdlgtype::confirmation:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case tmsgdlgtype::warning:
    case tmsgdlgtype::custom:
        break;
    }
    Image->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(32, 32));
}

void TQVLDialogFrm::setMessageStr(const QString &text)
{
    MessageLbl->setText(text);
    const int left = TitleLbl->x();
    // The width has to be set first, because the wrapped height depends on it; the old height
    // passed here is replaced by the next call. In an unwidened dialog the width is 656 - 50 - 67
    // = 539.
    MessageLbl->setGeometry(left, TitleLbl->y() + TitleLbl->height() + 10, width() - 50 - left,
                            MessageLbl->height());
    fitmessagelabel(maxmessageheight);
    placeinputsbelowmessage();
}

void TQVLDialogFrm::setTitleStr(const QString &text)
{
    TitleLbl->setText(text);
    // A title longer than the room beside the icon widens the dialog, up to the main form's width.
    const int needed = QFontMetrics(TitleLbl->font()).horizontalAdvance(text);
    // A title of 700 pixels exceeds the 656 - 67 = 589 available, so the dialog is to become 67 +
    // 700 + 10 = 777 wide, or as wide as the main form if that is less.
    if (width() - TitleLbl->x() < needed) {
        int newwidth = TitleLbl->x() + needed + 10;
        if (const QWidget *main = mainform())
            newwidth = std::min(newwidth, main->width());
        // The main form may be narrower than the dialog already is; the dialog never shrinks for a
        // title.
        if (newwidth > width()) {
            resize(newwidth, height());
            // Called directly because a hidden widget gets its resize event only when it is shown.
            // When that event comes, anchor finds no width difference left and moves nothing
            // twice.
            anchor();
        }
    }
    MessageLbl->move(MessageLbl->x(), TitleLbl->y() + TitleLbl->height() + 10);
}

void TQVLDialogFrm::setButtons(tmsgdlgbuttons buttons)
{
    pButtonList = buttons;
    // Deleted at once, not later, so the searches for buttons in setDefaultBtn and anchor cannot
    // meet those of an earlier call.
    qDeleteAll(BottomPnl->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly));

    // The first pass finds the left end of the row, the second places the buttons from there in
    // enumeration order. Two buttons in a 656 wide panel: 636 - 2 * 84 = 468, so they stand at 468
    // and 552 and the last ends at 632.
    int x = BottomPnl->width() - buttonrightmargin;
    for (int i = 0; i < 12; ++i) {
        if (buttons.contains(static_cast<tmsgdlgbtn>(i)))
            x -= buttonwidth + buttongap;
    }
    for (int i = 0; i < 12; ++i) {
        const auto b = static_cast<tmsgdlgbtn>(i);
        if (!buttons.contains(b))
            continue;
        auto *button = new QPushButton(buttoncaption(b), BottomPnl);
        // The name is the button's identity: setDefaultBtn searches by it and ButtonClick derives
        // the result from it.
        button->setObjectName(buttonname(b));
        button->setGeometry(x, (BottomPnl->height() - buttonheight) / 2, buttonwidth, buttonheight);
        // A child created after its parent is on screen stays hidden until shown explicitly.
        button->show();
        connect(button, &QPushButton::clicked, this, [this] { ButtonClick(); });
        x += button->width() + buttongap;
    }
}

// Works on the buttons that exist now, so setButtons has to come first. When no button has the
// name, none is the default.
void TQVLDialogFrm::setDefaultBtn(tmsgdlgbtn button)
{
    const QString name = buttonname(button);
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        b->setDefault(false);
        // Push buttons in a QDialog are auto-default, and one with the focus would take over the
        // default role; clearing this keeps Enter with the chosen button.
        b->setAutoDefault(false);
    }
    for (QPushButton *b : buttons) {
        if (b->objectName() != name)
            continue;
        b->setDefault(true);
        // isHidden reflects the explicit hide and show calls of the constructor and the mode
        // setters, so it is right before the dialog is on screen, when isVisible would be false
        // for every control.
        if (EditBox->isHidden())
            b->setFocus();
    }
}

void TQVLDialogFrm::movetoeditbox(QWidget *control)
{
    control->move(EditBox->pos());
}

// Calling it selects the mode, whatever the argument. Besides showing the edit box it tints the
// dialog's background, which password mode leaves as it is.
void TQVLDialogFrm::setInputMode(bool)
{
    EditBox->show();
    ChkBox->hide();
    Memo->hide();
    ComboBox->hide();
    DateTimePicker->hide();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 253, 210));
    setPalette(pal);
    EditBox->setFocus();
}

void TQVLDialogFrm::setPasswordMode(bool)
{
    EditBox->show();
    ChkBox->hide();
    Memo->hide();
    ComboBox->hide();
    DateTimePicker->hide();
    // Changes only the display: textChanged still delivers the real text, so pValue holds what was
    // typed.
    EditBox->setEchoMode(QLineEdit::Password);
    EditBox->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

void TQVLDialogFrm::setCheckMode(bool)
{
    ChkBox->show();
    EditBox->hide();
    Memo->hide();
    DateTimePicker->hide();
    movetoeditbox(ChkBox);
}

void TQVLDialogFrm::setComboMode(bool)
{
    ComboBox->show();
    EditBox->hide();
    DateTimePicker->hide();
    Memo->hide();
    movetoeditbox(ComboBox);
}

void TQVLDialogFrm::setDateMode(bool)
{
    DateTimePicker->show();
    EditBox->hide();
    ChkBox->hide();
    Memo->hide();
    ComboBox->hide();
    movetoeditbox(DateTimePicker);
}

void TQVLDialogFrm::setMemoMode(bool)
{
    Memo->show();
    EditBox->hide();
    ChkBox->hide();
    ComboBox->hide();
    DateTimePicker->hide();
    movetoeditbox(Memo);
}

void TQVLDialogFrm::setCheckCaption(const QString &text)
{
    ChkBox->setText(text);
}

// Only stored here; FormShow puts it into the control at the first showing, so a value set after
// that does not reach the control.
void TQVLDialogFrm::setValue(const QVariant &value)
{
    pValue = value;
}

void TQVLDialogFrm::setValues(const QStringList &lines)
{
    pValues = lines;
}

void TQVLDialogFrm::setAllowNewEntry(bool value)
{
    pAllowNewEntry = value;
}

// ---------------------------------------------------------------------------------------------
// Layout

void TQVLDialogFrm::fitmessagelabel(int maxheight)
{
    // Negative when the label has no height that depends on its width; the size hint then serves
    // instead. A maxheight of 0 means no limit.
    int h = MessageLbl->heightForWidth(MessageLbl->width());
    if (h < 0)
        h = MessageLbl->sizeHint().height();
    if (maxheight > 0)
        h = std::min(h, maxheight);
    MessageLbl->resize(MessageLbl->width(), h);
}

void TQVLDialogFrm::placeinputsbelowmessage()
{
    // Inputs are only pushed down, never up, and keep their x. With the title at 16, 45 high, and
    // a message of 16 pixels, the message starts at 71 and below is 88: the edit box moves from 67
    // to 88, the check box at 94 stays.
    const int below = bottomof(MessageLbl) + 1;
    const std::array<QWidget *, 5> inputs = {EditBox, ChkBox, ComboBox, DateTimePicker, Memo};
    for (QWidget *w : inputs) {
        if (w->y() < below)
            w->move(w->x(), below);
    }
}

// Widgets anchored to the right follow the dialog's width; the bottom panel stays at the bottom.
void TQVLDialogFrm::anchor()
{
    const int dw = width() - m_layoutsize.width();
    // Updated before anything moves, so a second call at the same size gets a difference of 0.
    // Going from 656 to 777 gives 121 once: the title grows from 570 to 691 and each button moves
    // right by 121.
    m_layoutsize = size();
    BottomPnl->setGeometry(0, height() - bottompanelheight, width(), bottompanelheight);
    if (dw == 0)
        return;
    TitleLbl->resize(TitleLbl->width() + dw, TitleLbl->height());
    EditBox->resize(EditBox->width() + dw, EditBox->height());
    MessageLbl->resize(MessageLbl->width() + dw, MessageLbl->height());
    // A wider label may need fewer lines, so its height is worked out again.
    fitmessagelabel(maxmessageheight);
    const QList<QPushButton *> buttons = BottomPnl->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
    for (QPushButton *b : buttons)
        b->move(b->x() + dw, b->y());
}

void TQVLDialogFrm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    anchor();
}

// ---------------------------------------------------------------------------------------------
// Events

void TQVLDialogFrm::showEvent(QShowEvent *event)
{
    // Only the first showing loads the controls; hiding and showing the dialog again keeps what
    // the user entered.
    if (!pShown) {
        pShown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TQVLDialogFrm::FormShow()
{
    // Without a title the message takes the title's place at the top.
    if (TitleLbl->text().isEmpty())
        MessageLbl->move(MessageLbl->x(), TitleLbl->y());

    const QString valuetext = pValue.toString();
    if (!ChkBox->isHidden()) {
        ChkBox->setChecked(pValue.toBool());
        ChkBox->setFocus();
    }
    if (!EditBox->isHidden()) {
        // Filling the control must not count as a change by the user: with its signals blocked,
        // pValue keeps its original content and type until something is edited. The memo, combo
        // and date branches do the same.
        const QSignalBlocker block(EditBox);
        EditBox->setText(valuetext);
        EditBox->setFocus();
    }
    if (!Memo->isHidden()) {
        const QSignalBlocker block(Memo);
        Memo->setPlainText(valuetext);
        Memo->setFocus();
    }
    if (!ComboBox->isHidden()) {
        const QSignalBlocker block(ComboBox);
        // setEditText needs the line edit of an editable combo, so the list is made pick-only, if
        // at all, after it has been filled.
        ComboBox->setEditable(true);
        ComboBox->clear();
        ComboBox->setEditText(valuetext);
        ComboBox->addItems(pValues);
        // Adding entries to an empty combo makes the first one current, so the value is selected
        // afterwards. Value "B" with the entries A and C gives A, C, B with B current, even when
        // new entries are not allowed. With no value and no entries, one empty entry is added.
        if (!valuetext.isEmpty() || pValues.isEmpty())
            selectcombotext(ComboBox, valuetext, true);
        else
            ComboBox->setCurrentIndex(0);
        // An empty choice falls back to the first entry; otherwise the list is pick-only unless
        // new entries are allowed.
        if (ComboBox->currentText().isEmpty()) {
            ComboBox->setCurrentIndex(0);
            pValue = ComboBox->currentText();
        } else if (!pAllowNewEntry) {
            ComboBox->setEditable(false);
        }
        ComboBox->setFocus();
    }
    if (!DateTimePicker->isHidden()) {
        const QSignalBlocker block(DateTimePicker);
        // pValue carries the date as text, read here and written in the matching form by
        // DateTimePickerExit. setDate ignores an invalid date, leaving the picker's own.
        DateTimePicker->setDate(yymmddtodate(valuetext).date());
        DateTimePicker->setFocus();
    }

    // Grow to show the message and the input control above the buttons.
    int contentbottom = bottomof(MessageLbl);
    const std::array<QWidget *, 5> inputs = {EditBox, ChkBox, ComboBox, DateTimePicker, Memo};
    for (const QWidget *w : inputs) {
        if (!w->isHidden())
            contentbottom = std::max(contentbottom, bottomof(w));
    }
    // The dialog only grows. A memo at 88 ends at 177, below the panel's top at 212 - 48 = 164, so
    // the height becomes 177 + 10 + 48 = 235; an edit box there ends at 109 and changes nothing.
    // The resize event then moves the panel down.
    if (contentbottom > height() - BottomPnl->height())
        resize(width(), contentbottom + 10 + BottomPnl->height());
}

// Relies on sender(), so it has to be reached through a button's clicked signal; called directly
// it finds no button and returns.
void TQVLDialogFrm::ButtonClick()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const int result = resultofbuttonname(button->objectName());
    // A negative result means that the name belongs to no known button; the dialog stays open.
    if (result < 0)
        return;
    setResult(result);
    // mrnone is recorded as the result but does not end the dialog.
    if (result != mrnone)
        done(result);
}

void TQVLDialogFrm::ChkBoxClick()
{
    pValue = ChkBox->isChecked();
}

void TQVLDialogFrm::DateTimePickerExit()
{
    pValue = datetoyymmdd(QDateTime(DateTimePicker->date(), QTime(0, 0)));
}

void TQVLDialogFrm::EditBoxEnter()
{
    // FormCreate leaves this hook empty, so no application-wide handler takes Enter while the edit
    // box has the focus.
    setapplicationmessagehook(pEnterasTabMessage);
    pEnterSimulationActive = true;
    pControlPressed = false;
}

void TQVLDialogFrm::EditBoxExit()
{
    // The flag pairs each restore with an earlier EditBoxEnter; a focus loss that arrives after
    // FormClose has already restored the hook does nothing.
    if (!pEnterSimulationActive)
        return;
    setapplicationmessagehook(pSaveOnMessage);
    pEnterSimulationActive = false;
}

// Needed because a dialog can end while the edit box still has the focus. Closing can pass through
// both closeEvent and done; the flag makes the second call harmless.
void TQVLDialogFrm::FormClose()
{
    if (!pEnterSimulationActive)
        return;
    setapplicationmessagehook(pSaveOnMessage);
    pEnterSimulationActive = false;
}

bool TQVLDialogFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditBox) {
        if (event->type() == QEvent::FocusIn)
            EditBoxEnter();
        else if (event->type() == QEvent::FocusOut)
            EditBoxExit();
    }
    // The focus events are only observed; they still go on to the edit box.
    return QDialog::eventFilter(watched, event);
}

void TQVLDialogFrm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

// The common way out for the buttons and for reject, so the hook is restored before the dialog
// ends with a result.
void TQVLDialogFrm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// Replaces QDialog's version, which ends with Rejected; here the result is that of the button
// Escape stands for. When escapebutton finds none, nothing happens and the dialog stays open.
void TQVLDialogFrm::reject()
{
    // Escape and the window's close request answer as a desktop message box does: Cancel, or the
    // only button; a Yes/No question stays until one of them is pressed.
    if (tmsgdlgbtn button; escapebutton(pButtonList, button))
        done(buttonresult(button));
}

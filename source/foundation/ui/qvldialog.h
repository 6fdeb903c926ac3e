#pragma once
// TQVLDialogFrm: the program's own message, confirmation and input dialog. Borderless, white, a
// type icon, a bold title, the message and one input control (edit, password, check box, combo,
// date or memo), with the chosen buttons in a row at the bottom right. It is shown over a dimmed
// owner by TBlockFrm; the routines of foundation/ui/dialogs.h build and free it.

#include "foundation/ui/dialogs.h"
#include "foundation/ui/messagehook.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TQVLDialogFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TQVLDialogFrm(QWidget *owner = nullptr);
    ~TQVLDialogFrm() override;

    // Components, named as their fields (object names too).
    QLabel *Image = nullptr;
    QLabel *TitleLbl = nullptr;
    QLabel *MessageLbl = nullptr;
    QWidget *BottomPnl = nullptr;
    QLineEdit *EditBox = nullptr;
    QCheckBox *ChkBox = nullptr;
    QComboBox *ComboBox = nullptr;
    QDateEdit *DateTimePicker = nullptr;
    QPlainTextEdit *Memo = nullptr;

    // Write-only properties.
    void setDlgType(tmsgdlgtype type);
    void setMessageStr(const QString &text);
    void setTitleStr(const QString &text);
    void setButtons(tmsgdlgbuttons buttons);
    void setDefaultBtn(tmsgdlgbtn button);
    // Every write selects that mode, whatever the value.
    void setInputMode(bool value);
    void setCheckMode(bool value);
    void setComboMode(bool value);
    void setDateMode(bool value);
    void setMemoMode(bool value);
    void setPasswordMode(bool value);
    void setCheckCaption(const QString &text);
    void setValue(const QVariant &value);
    void setValues(const QStringList &lines);
    void setAllowNewEntry(bool value);

    QVariant Value() const { return pValue; }
    QStringList Values() const { return pValues; }
    tmsgdlgbuttons buttons() const { return pButtonList; }

    // The modal result of the button with this name (the twelve names of the button table); -1
    // for any other name.
    static int resultofbuttonname(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    void reject() override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void ButtonClick();
    void EditBoxEnter();
    void EditBoxExit();
    void ChkBoxClick();
    void DateTimePickerExit();
    bool eventFilter(QObject *watched, QEvent *event) override;

    void movetoeditbox(QWidget *control);
    void placeinputsbelowmessage();
    void fitmessagelabel(int maxheight);
    void anchor();

    tmsgdlgbuttons pButtonList;
    QVariant pValue;
    QStringList pValues;
    bool pControlPressed = false;
    bool pEnterSimulationActive = false;
    tmessagehook pSaveOnMessage;
    tmessagehook pEnterasTabMessage;
    bool pAllowNewEntry = false;
    bool pShown = false;
    QSize m_layoutsize; // the size the children were last laid out for
};

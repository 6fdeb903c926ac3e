#pragma once
// TBlockFrm: a borderless, tinted, semi-transparent window laid over an owner's client area so the
// owner looks dimmed while a dialog is up. The dialog is centred on it and run modally; its result
// closes the overlay with the same value. The overlay owns neither the owner nor the dialog.

#include <QDialog>
#include <QPointer>

class QTimer;

class TBlockFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TBlockFrm(QWidget *owner = nullptr);
    ~TBlockFrm() override;

    // The overlay over aCallingForm with aSubForm on it; the dialog's modal result, 2 when
    // anything fails.
    int ShowForm(QWidget *aCallingForm, QDialog *aSubForm);

    QTimer *Timer = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void TimerTimer();

    QPointer<QWidget> pCallingForm;
    QPointer<QDialog> pSubForm;
    bool Localform = false;
};

#pragma once
// TBlockFrm: a tinted, semi-transparent child laid over an owner's client area so the owner looks
// dimmed while a dialog is up. It is painted by the owner's window itself, so the owner shows through
// it on any desktop, with or without a compositor. The dialog is centred on it and run modally; its
// result is the overlay's. The overlay owns neither the owner nor the dialog.

#include <QDialog>
#include <QPointer>
#include <QWidget>

class TBlockFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TBlockFrm(QWidget *owner = nullptr);
    ~TBlockFrm() override;

    // The overlay over aCallingForm with aSubForm on it; the dialog's modal result, 2 when
    // anything fails.
    int ShowForm(QWidget *aCallingForm, QDialog *aSubForm);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cover();

    QPointer<QWidget> pCallingForm;
    QPointer<QDialog> pSubForm;
};

#pragma once
// The shape editor "Shape Editor": changes the frame shape of one job and saves the result as a copy
// beside it ("<name>(Copy).oma"). Shown modally by the trace list; the result is OK after Save and
// Cancel after Close. The work on the shapes is tshapeedit's.

#include "app/editors/jobstamp.h"
#include "app/editors/shapeedit.h"

#include <QDialog>
#include <QPixmap>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormResizer;

class TShpEditfm : public QDialog
{
    Q_OBJECT

public:
    explicit TShpEditfm(QWidget *parent = nullptr);
    ~TShpEditfm() override;
    TShpEditfm(const TShpEditfm &) = delete;
    TShpEditfm &operator=(const TShpEditfm &) = delete;

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    // Asks "Discard Changes?" first when changes were applied or typed.
    void ReloadbtnClick();
    // False when a side size was refused.
    bool ApplybtnClick();
    void SavebtnClick();
    void CentreBtnClick();
    void FliplabClick();
    void FixchkClick();
    void Image1MouseUp(int x, int y);
    void RightchkClick();
    void LeftchkClick();
    void DrillbtnClick();
    void DrillEBtnClick();
    void ClosebtnClick();
    void LoadLanguages();
    void Showoriginal(bool show);

    // The drill-hole editors, given the scratch job to edit and the reference; they answer whether
    // they wrote holes into it.
    std::function<bool(const QString &path, const QString &reference)> rundrilleditor;
    std::function<bool(const QString &path, const QString &reference)> rundrilleeditor;

    QString Langfolder;
    QString Language;
    bool informshow = false;
    tshapeedit edit;
    tfixobj fixarea;
    tjobstamp stamp;

    QLabel *Image1 = nullptr;
    QLabel *Referencelab = nullptr;
    QLabel *filenamelab = nullptr;
    QLineEdit *Nasaled = nullptr;
    QLineEdit *Temporaled = nullptr;
    QLineEdit *Uppered = nullptr;
    QLineEdit *Lowered = nullptr;
    QLineEdit *DBLed = nullptr;
    QLineEdit *Overalled = nullptr;
    QLineEdit *Circed = nullptr;
    QLineEdit *Rotateed = nullptr;
    QLabel *Alab = nullptr;
    QLabel *Blab = nullptr;
    QLabel *Clab = nullptr;
    QLabel *OrigCirclab = nullptr;
    QLabel *OrigCalcCirclab = nullptr;
    QLabel *OriginalShapelab = nullptr;
    QCheckBox *Rightchk = nullptr;
    QCheckBox *Leftchk = nullptr;
    QCheckBox *ApplyOthereyechk = nullptr;
    QCheckBox *Mirrorchk = nullptr;
    QPushButton *Reloadbtn = nullptr;
    QPushButton *Applybtn = nullptr;
    QPushButton *Savebtn = nullptr;
    QPushButton *CentreBtn = nullptr;
    QPushButton *Closebtn = nullptr;
    QCheckBox *Fixchk = nullptr;
    QLabel *Fixlab = nullptr;
    QLabel *Fliplab = nullptr;
    QGroupBox *Drillgb = nullptr;
    QPushButton *Drillbtn = nullptr;
    QPushButton *DrillEBtn = nullptr;
    QCheckBox *CreateJpegOnSaveChk = nullptr;
    std::unique_ptr<TFormResizer> FormResizer;
    QPixmap picture; // the working picture with the fixed-area marks
    QString OKtoclosemess = QStringLiteral("Discard Changes?");

public slots:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Loading: the job read afresh, the changes applied since dropped.
    void loadjob();
    void fillsizes();
    void drawworking();
    void redraw();
    void placepicture();
    void fittexts();
    void drillroad(const std::function<bool(const QString &, const QString &)> &editor);
    QStringList copyrecords();
    // The fields as typed.
    tshapeedits typededits() const;
    bool copyallowed(const QStringList &records);
    // declined, when given, is set when the user said No to a question on the way (nothing written).
    bool writecopy(const QStringList &records, bool *declined = nullptr);
    void eyechosen(bool right);
    bool closequery();
    bool discardquery(bool applied, const tshapeedits &edits);
    bool workingshown = false;
    void setchecked(QCheckBox *box, bool checked);
    bool settingboxes = false;
};

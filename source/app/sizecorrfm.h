#pragma once
// The size-correction window "Adjust Trace Size": enlarges or reduces every radius of both eyes of a
// job by one amount in millimetres, shows what that does to the circumferences and writes the changed
// shapes into the job's records at once. The caller writes the job when the window ends with OK.
// The window is made once and shown again for every job; the computation is tsizecorrection's.

#include "app/sizecorrection.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class tomafileobj;

class TVCACorrectionfm : public QDialog
{
    Q_OBJECT

public:
    explicit TVCACorrectionfm(QWidget *parent = nullptr);
    ~TVCACorrectionfm() override;
    TVCACorrectionfm(const TVCACorrectionfm &) = delete;
    TVCACorrectionfm &operator=(const TVCACorrectionfm &) = delete;

    // Handlers.
    void FormCreate();
    void FormShow();
    void AdjustedChange();
    void FrametypergClick();
    void FormClose();

    // The frame type chosen: 0 "Plastic", 1 "Metal", 2 "Grooved/Supra", 3 "Drilled/Rimless"; -1 none.
    int frametypeindex() const;
    void setframetypeindex(int index);

    // Fields the caller sets before showing (OMA is the caller's and must outlive the showing) and
    // reads after it: Correction goes in as the text to start with and comes back as the one last typed.
    bool FormClosing = false;
    QString Jobname;
    QString Correction;
    shapecorrdefn Shapecorr;
    bool FormShown = false;
    bool ApplyAdjustlater = false;
    tomafileobj *OMA = nullptr;
    // The shapes and circumferences of the showing.
    tsizecorrection corr;

    // Controls.
    QLabel *Joblab = nullptr;
    QGroupBox *Frametyperg = nullptr;
    QButtonGroup *Frametypegroup = nullptr;
    QLineEdit *Previouscorred = nullptr;
    QLineEdit *Adjusted = nullptr;
    QLabel *Errlab = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *RCirclab = nullptr;
    QLabel *LCirclab = nullptr;
    QLabel *RCalccirclab = nullptr;
    QLabel *LCalccirclab = nullptr;
    QLabel *NewRCirclab = nullptr;
    QLabel *NewLCirclab = nullptr;
    QLabel *RDifflab = nullptr;
    QLabel *LDifflab = nullptr;
    QLabel *AdjRCirclab = nullptr;
    QLabel *AdjLCirclab = nullptr;
    QLabel *Circslab = nullptr;
    QPushButton *OKbtn = nullptr;

public slots:
    // The close box (and Escape) ends the window with Cancel.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void drawshape(QLabel *image, tradiilist &shape);
};

// Fills the window for one job and shows it modally over owner through the dialog layer; returns
// its modal result (mrok after OK). correction goes in as the text to start with and comes back as
// the one last typed; shapecorr holds the laboratory's plastic, metal, rimless and supra corrections.
int showsizecorrection(TVCACorrectionfm &form, QWidget *owner, const QStringList &shapecorr,
                       QString &correction, tomafileobj &job, const QString &jobname);

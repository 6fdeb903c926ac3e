#pragma once
// The trace viewer "Trace Data": one job's right and left shapes side by side, large, with their
// measures. Shown without being modal; a click redraws from the file, and the shapes are drawn again
// half a second after the user stops resizing. What it shows is ttraceview's.

#include "app/editors/jobstamp.h"
#include "app/editors/traceview.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <utility>

class QLabel;
class QTimer;
class TFormResizer;

class TTrace2Fm : public QWidget
{
    Q_OBJECT

public:
    explicit TTrace2Fm(QWidget *parent = nullptr);
    ~TTrace2Fm() override;
    TTrace2Fm(const TTrace2Fm &) = delete;
    TTrace2Fm &operator=(const TTrace2Fm &) = delete;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormActivate();
    // The proposed size becomes one the window keeps (see traceviewproportions).
    void FormCanResize(int &newwidth, int &newheight);
    void FormResize();
    void ResizeTimerTimer();
    void Panel1Click();
    void FormClose();
    void drawshape();
    void LoadLanguages();

    // Shows the job (".oma" added to a name without extension) with the caption; a window already
    // shown is drawn again for it and raised.
    void showjob(const QString &path, const QString &caption, const QString &folder, const QString &lang);
    // Follows the job shown to its new name when it was renamed (renamed: old path, new path), and
    // draws it again when its file changed since it was drawn or is gone.
    void followjob(const QList<std::pair<QString, QString>> &renamed);

    QString langfolder;
    QString language;
    QString shapefilename;
    qint64 Resizetime = 0; // platform clock milliseconds
    bool FormShown = false;
    int CanResizecount = 0;
    ttraceview view; // what the last drawing showed
    tjobstamp drawn; // the job's file as the last drawing read it

    QWidget *Panel1 = nullptr;
    QLabel *RImage = nullptr;
    QLabel *Limage = nullptr;
    QLabel *Reyelab = nullptr;
    QLabel *LEyelab = nullptr;
    QLabel *rcirclab = nullptr;
    QLabel *lcirclab = nullptr;
    QLabel *RAlab = nullptr;
    QLabel *RBlab = nullptr;
    QLabel *LAlab = nullptr;
    QLabel *LBLab = nullptr;
    QLabel *RFcrvlab = nullptr;
    QLabel *LFcrvLab = nullptr;
    QLabel *DBLLab = nullptr;
    QLabel *Errorlab = nullptr;
    // Captions over the numbers, with their units.
    QLabel *Rcirccap = nullptr;
    QLabel *RAcap = nullptr;
    QLabel *RBcap = nullptr;
    QLabel *RFcrvcap = nullptr;
    QLabel *Lcirccap = nullptr;
    QLabel *LAcap = nullptr;
    QLabel *LBcap = nullptr;
    QLabel *LFcrvcap = nullptr;
    QLabel *DBLcap = nullptr;
    QTimer *ResizeTimer = nullptr;
    std::unique_ptr<TFormResizer> FormResizer;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placecontrols();
    void fitmeasures(const std::array<std::pair<QLabel *, QLabel *>, 4> &row, int left, int right);
    // The room the screen gives the window from where it stands (its frame left out); empty before
    // it has a screen.
    QSize screenroom() const;
    // Brings the window wholly onto its screen, smaller when it must be.
    void fitinscreen();
    bool adjusting = false;
    // The size the window last gave itself. The window system may answer it with a size a few pixels
    // off (its frame, its size steps); that answer is taken as it is, not turned into a new size,
    // which the window system would answer again, so the window would creep larger with every show.
    QSize m_setsize;
};

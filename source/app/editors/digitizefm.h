#pragma once
// The on-screen digitizer "Digitizer": the user clicks the centre of an outline shown on the screen,
// clicks or drags around it, marks the nasal side and enters the box width, depth and DBL; the window
// writes the job. The work is tdigitizer's; the window draws its state and forwards the clicks.

#include "app/editors/digitize.h"

#include <QDialog>
#include <QFrame>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A panel the user moves by its top strip and resizes by its bottom-right corner.
class TSizeablePanel : public QFrame
{
    Q_OBJECT

public:
    explicit TSizeablePanel(QWidget *parent = nullptr);
    static constexpr int grip = 10;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class tdrag { none, moving, sizing };
    tdrag dragging = tdrag::none;
    QPoint last;
};

class TDigitizeufm : public QDialog
{
    Q_OBJECT

public:
    explicit TDigitizeufm(QWidget *parent = nullptr);
    ~TDigitizeufm() override;
    TDigitizeufm(const TDigitizeufm &) = delete;
    TDigitizeufm &operator=(const TDigitizeufm &) = delete;

    void FormShow();
    void Panel1Click(); // MARK
    bool RestartbtnClick(); // false when the user kept the points or shape
    void RecalcbtnClick();
    void CalibratebtnClick();
    void CancelbtnClick();
    void OKbtnClick();
    void ReportlabClick();
    void CommaChkClick();
    void ClosebtnClick();
    void ShowInstruction();
    void setdetailsgb();
    void checkokbtn();

    // The drawing area's mouse, in its own coordinates.
    void areapress(Qt::MouseButton button, const QPoint &p);
    void areamove(const QPoint &p);
    void arearelease();

    tdigitizer digi;
    QString omaoutputname;
    int pPoints = 0;
    bool pointsrefusalsaid = false;
    QString lastwritten; // the file the last OK wrote

    QLabel *Instructlab = nullptr;
    QLabel *Eyemesslab = nullptr;
    QLabel *Versionlab = nullptr;
    QPushButton *Markbtn = nullptr;
    QWidget *Drawarea = nullptr;
    QPushButton *Closebtn = nullptr;
    QPushButton *Recalcbtn = nullptr;
    QPushButton *Calibratebtn = nullptr;
    QLabel *Reportlab = nullptr;
    QCheckBox *CommaChk = nullptr;
    QPushButton *Restartbtn = nullptr;
    TSizeablePanel *DetailsGb = nullptr;
    QLineEdit *Jobed = nullptr;
    QLineEdit *Widthed = nullptr;
    QLineEdit *Depthed = nullptr;
    QLineEdit *DBLed = nullptr;
    QLabel *Widtherr = nullptr;
    QLabel *Deptherr = nullptr;
    QLabel *DBLerr = nullptr;
    QCheckBox *Widthok = nullptr;
    QCheckBox *Depthok = nullptr;
    QCheckBox *DBLok = nullptr;
    QLabel *Widthprop = nullptr;
    QLabel *Depthprop = nullptr;
    QGroupBox *Frametyperg = nullptr;
    QButtonGroup *Frametypegroup = nullptr;
    QLabel *Paneleyelab = nullptr;
    QPushButton *OKbtn = nullptr;
    QPushButton *Cancelbtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintarea();
    void layoutcontrols();
    QList<QWidget *> bottomcontrols() const;
    void setminimum();
    void hidedetails();
    // Whether the points or shape drawn may go: true when there are none, else the user's answer to
    // "Are you sure?". Every road that drops them (Clear, Calibrate, Close, Escape) asks here first.
    bool maydropshape();
    bool validate(QLineEdit *field, QLabel *error, QCheckBox *ok, bool (*check)(const QString &, QString &));
};

#pragma once
// The drill-hole editors "Drill Hole Editor" (DRILL holes) and "DrillE Hole Editor" (DRILLE holes):
// 12 rows of holes beside a picture of the job's shape, written into the job file on "Apply
// Changes". Shown modally by the trace list and the shape editor. The work on the rows is
// tdrilledit's; the window shows the rows and forwards the user's actions.

#include "app/editors/drilledit.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFormResizer;

class tdrilleditwindow : public QDialog
{
    Q_OBJECT

public:
    tdrilleditwindow(tdrilledit::tkind kind, QWidget *parent);
    ~tdrilleditwindow() override;
    tdrilleditwindow(const tdrilleditwindow &) = delete;
    tdrilleditwindow &operator=(const tdrilleditwindow &) = delete;

    struct trowcontrols {
        QCheckBox *slot = nullptr;
        QToolButton *del = nullptr;
        QComboBox *eye = nullptr;
        QComboBox *ref = nullptr;            // DRILLE
        std::array<QLineEdit *, 6> fields{}; // Start X, Start Y, End X, End Y, Diameter, Depth
        QLineEdit *feature = nullptr;        // DRILLE
        QComboBox *anglemode = nullptr;      // DRILLE
        QLineEdit *latangle = nullptr;       // DRILLE
        QLineEdit *vertangle = nullptr;      // DRILLE
    };

    void FormShow();
    void FormActivate();
    void FormResize();
    // False when the user keeps the window open.
    bool FormCloseQuery();
    void FormClose();
    bool loaddrill();
    void ApplybtnClick();
    void Image1MouseUp(int x, int y);
    void checkslots();
    void rowschanged();
    void fitscreen();
    void clearslots();
    void MakeSlotlabClick();
    void SplitSlotlabClick();
    void moveby(int ax, int ay);
    void DelimgClick(int row);
    void SavelabClick();
    void LoadlabClick();
    void ReloadbtnClick();
    void setmodified();
    bool modified() const;

    // The window's rows as the logic holds them, and back.
    void readrows();
    void showrows();

    tdrilledit edit;
    QLabel *filenamelab = nullptr;
    QLabel *Referencelab = nullptr;
    QWidget *Picturepnl = nullptr; // holds Image1, kept square at its top left
    QLabel *Image1 = nullptr;
    QLabel *Label13 = nullptr;
    QGroupBox *Gridbox = nullptr;
    std::array<trowcontrols, tdrilledit::rowcount> rowcontrols;
    QLabel *MakeSlotlab = nullptr;
    QLabel *SplitSlotlab = nullptr;
    QLabel *Savelab = nullptr;
    QLabel *Loadlab = nullptr;
    QLabel *ExplanationLab = nullptr; // DRILLE
    QToolButton *UpImg = nullptr;
    QToolButton *DownImg = nullptr;
    QToolButton *LeftImg = nullptr;
    QToolButton *RightImg = nullptr;
    QLineEdit *Movebyed = nullptr;
    QLabel *Movebylab = nullptr;
    QPushButton *Applybtn = nullptr;
    QPushButton *Reloadbtn = nullptr;
    QPushButton *Closebtn = nullptr;
    std::unique_ptr<TFormResizer> FormResizer;
    QString OKtoclosemess = QStringLiteral("Discard Changes?");
    // The folder of the language files (the program's folder unless a caller or test says otherwise).
    QString langfolder;
    void LoadLanguages();
    QString defaultdrilltag;

public slots:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void closebuttonclick() = 0;

private:
    void buildrows();
    void drawpicture();
    void placepicture();
    void anglemodechanged(int row);
    static void fitcaption(QLabel *head);
    void fitcaptions();
    bool showing = false;
    bool closingchecked = false;
};

class TDrilleditfm : public tdrilleditwindow
{
    Q_OBJECT

public:
    explicit TDrilleditfm(QWidget *parent = nullptr);
    bool &simpledrill = edit.simpledrill;
    bool updateoriginal = false;
    bool &DrillUpdated = edit.drillupdated;

protected:
    // Close ends the window with Cancel.
    void closebuttonclick() override;
};

class TDrillEEditFm : public tdrilleditwindow
{
    Q_OBJECT

public:
    explicit TDrillEEditFm(QWidget *parent = nullptr);
    bool &Drillupdated = edit.drillupdated;

protected:
    // Close ends the window with OK.
    void closebuttonclick() override;
};

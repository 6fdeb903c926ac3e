#pragma once
// The Control page: the master shape with its date and circumferences, the daily shapes by date,
// "Reset Master" behind a password, and the tolerance. The rules are in controlshapes.h.

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class tradiilist;

class TControlpage : public QWidget
{
    Q_OBJECT

public:
    struct services {
        std::function<QString()> folder;        // the control folder, set up
        std::function<QString()> controldays;   // the valid days of a daily shape
        std::function<bool()> check;            // the day's check with message boxes
        std::function<bool()> resetallowed;     // "Reset Master" may be used
        // [Control] Tolerance of the program ini; a tolerance not kept is shown again as the file holds it.
        std::function<bool(int)> savetolerance;
    };
    // tolerance is the window's tolerance edit; the page wires its exit.
    TControlpage(QLineEdit *tolerance, services pageservices, QWidget *parent = nullptr);

    void ShowControlShapes(bool docheckcontrolshape);
    void DailyShapelbClick();
    void ResetMasterbtnClick();
    void ControlPasswordedChange();
    void ControlToleranceedExit();

    QLineEdit *ControlToleranceEd = nullptr; // not owned
    QLabel *Masterdatelbl = nullptr;
    QLabel *MasterRightImage = nullptr;
    QLabel *MasterLeftImage = nullptr;
    QLabel *MasterRightCirclbl = nullptr;
    QLabel *MasterLeftCirclbl = nullptr;
    QPushButton *ResetMasterbtn = nullptr;
    QWidget *ControlPasswordpnl = nullptr;
    QLineEdit *ControlPassworded = nullptr;
    QLabel *DailyRightImage = nullptr;
    QLabel *DailyLeftImage = nullptr;
    QLabel *DailyRightCirclbl = nullptr;
    QLabel *DailyLeftCirclbl = nullptr;
    QListWidget *DailyShapelb = nullptr;

private:
    // Draws a job's shapes into the two pictures and shows the circumferences: the stored frame
    // circumference when storedcirc and not 0, else the computed one.
    void drawshapes(const QString &path, QLabel *rightimage, QLabel *leftimage, QLabel *rightcirc,
                    QLabel *leftcirc, bool storedcirc);
    QString folder() const;

    services m_services;
    bool m_refusing = false; // a refused tolerance is being told
};

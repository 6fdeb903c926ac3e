#pragma once
// The Measurements page: the device's recent export files, capturing them into measurement files,
// the captured measurements with their detail panel, typing a measurement by hand, deleting, and the
// upload to the measurement laboratory. The rules are in measurements.h.

#include "app/labsettings.h"
#include "app/pages/measurements.h"

#include <QSet>
#include <QWidget>

#include <functional>

struct userconstdefn;

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TMeasurementspage : public QWidget
{
    Q_OBJECT

public:
    struct services {
        std::function<QString()> folder; // the measurements folder
        std::function<QString(const QString &, const QString &)> readini;
        // section, key, value, and the routine that shows the value again as the file holds it when the
        // file does not keep it: false then.
        std::function<bool(const QString &, const QString &, const QString &, const std::function<void()> &)>
            writeini;
        // A laboratory entry of the combo read as the pages read it: its name, account and upload ini
        // (the full path; empty when no laboratory has the name).
        std::function<tlabentryname(const QString &)> labentry;
        // Sends the files by the laboratory's route through the program's senders (the ones of the
        // trace upload), with the route's folder and account and no size correction. Fills the
        // uploaded list, the log lines and the reasons of failures, and shows no box: true when the
        // route confirms a run that sent everything with "Upload completed". Empty: nothing is sent.
        std::function<bool(const tmeasurementroute &, const QStringList &files, QStringList &uploaded,
                           QStringList &log, QStringList &failures)>
            send;
        std::function<bool()> startingup; // the window is starting: no questions
        std::function<void(const QStringList &)> uploadlog;
        std::function<void(const QString &)> status;
        std::function<void(bool)> showtraceuploadbuttons;
        std::function<void(const QString &)> showmess;
        // The window's message record: the texts of the boxes every upload shares ("Upload Failed").
        const userconstdefn *mess = nullptr;
    };
    // labcombo is the window's "Upload Measurements to:" combo, accountlabel its account label.
    TMeasurementspage(QComboBox *labcombo, QLabel *accountlabel, services pageservices,
                      QWidget *parent = nullptr);

    void Readmeasurementsconfig();
    void Writemeasurementsconfig();
    void MeasurementdevicecbClick();
    void MeasurementlocationedExit();
    void ShowDeviceMeasurements();
    // Captures the highlighted device rows; the number of files written.
    int CaptureHighlightedbtnClick();
    void ShowCapturedMeasurements();
    void RefreshmeasurementsbtnClick();
    void DeleteMeasurementsbtnClick();
    void ShowMeasurementdetail(const QString &filename, int y, bool editmode);
    void ClearMeasurementpanel();
    // Works out each eye's inset from its IPD and NPD, or a PD from the other and the inset; says nothing
    // (what cannot be worked out is said at OK). left: the edit the user has just left (its value is
    // kept), or nullptr.
    void CalcInset(QLineEdit *left = nullptr);
    void MeasurementsavebtnClick();
    // Entering measurements by hand: does nothing.
    void EnterMeasurements(bool /*editmode*/) {}
    // The measurement laboratory was chosen: its route, read fresh; false when it has none.
    bool UploadmeasurementstocbClick();
    void DoUploadmeasurementsbtnClick();

    // The route of the measurement laboratory as last read.
    tmeasurementroute route;
    bool ManualMeasurementdevice = false;
    bool SyncMeasurements = false;
    QString LastMeasurementfilenameshown;

    QComboBox *Uploadmeasurementstocb = nullptr; // not owned
    QLabel *Measurementaccountlbl = nullptr;     // not owned
    QComboBox *Measurementdevicecb = nullptr;
    QLabel *Measurementlocationlbl = nullptr; // "Location"
    QLineEdit *Measurementlocationed = nullptr;
    QPushButton *Measurementlocationlookbtn = nullptr;
    QLabel *DeviceMeasurementslbl = nullptr;
    QLabel *DeviceSkippedlbl = nullptr; // the device's files too large to be measurements
    QTreeWidget *DeviceMeasurementslv = nullptr;
    QPushButton *CaptureHighlightedbtn = nullptr;
    QLineEdit *Measurementfiltered = nullptr;
    QPushButton *Refreshmeasurementsbtn = nullptr;
    QTreeWidget *MeasurementsCapturedlv = nullptr;
    QPushButton *DeleteMeasurementsbtn = nullptr;
    QPushButton *DoUploadmeasurementsbtn = nullptr;
    // The detail panel floats over the page; while a measurement is typed by hand it stands in the
    // room of the device list.
    QWidget *Measurementdetailspnl = nullptr;
    QLineEdit *Pantoed = nullptr, *ZTilted = nullptr, *Initialsed = nullptr, *HEed = nullptr, *STed = nullptr,
              *CAPEed = nullptr;
    QLineEdit *BVDed = nullptr, *IPDed = nullptr, *NPDed = nullptr, *Inseted = nullptr, *ERCDed = nullptr,
              *SGHTed = nullptr, *OChted = nullptr;
    QLineEdit *LBVDed = nullptr, *LIPDed = nullptr, *LNPDed = nullptr, *LInseted = nullptr,
              *LERCDed = nullptr, *LSGHTed = nullptr, *LOChted = nullptr;
    QPushButton *Measurementsavebtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The default device the settings file holds, shown (none when it names no device offered).
    void showdefaultdevice();
    QString extension() const;
    // The detail panel's place: y < 0 in the device list's room (typed by hand), else near the pointer
    // at height y.
    void placedetailpanel(int y);
    // Keeps the device list tall enough for the panel to stand in its room.
    void fitdevicearea();
    QString folder() const;
    tmeasurementfields panelfields() const;
    void showfields(const tmeasurementfields &fields);
    QList<QLineEdit *> paneledits() const;
    // For each eye whose inset cannot be worked out from the values shown, why; empty when both can.
    QString insetrefusal() const;

    services m_services;
    // An upload is running: the events its transfer lets through may press the button again.
    bool m_uploadrunning = false;
    QList<QPair<QLineEdit *, QLineEdit *>> m_pairs; // right edit, left edit
    bool m_devicesortdir = false;
    bool m_capturedsortdir = false;
    // The left-eye edits that hold the copy of their right-eye edit, not typed into since: a copy is
    // selected whenever its edit takes the focus, so that typing replaces it.
    QSet<QLineEdit *> m_mirrored;
    // A copy's edit the pointer gave the focus: the click's release selects the copy again, which the
    // press put the cursor into.
    QLineEdit *m_selectonrelease = nullptr;
};

#include "app/pages/measurementspage.h"

#include "app/pages/pagewidgets.h"

#include "app/labsettings.h"

#include "app/editors/jobstamp.h"
#include "app/typedvalue.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Captured list: a hidden first column with the file name, then these.
constexpr int colfile = 0;
constexpr int colreference = 1;
constexpr int coldate = 2;
constexpr int colnote = 3;

// The background of a measurement row that was uploaded (red 245, green 97, blue 123).
const QColor uploadedcolour(245, 97, 123);

// The detail panel: its left edge over the list and its distance from the pointer.
constexpr int detailleft = 150;
constexpr int detailpointergap = 50;

using pagewidgets::named;

void keepplacewhenhidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

QString slashed(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

TMeasurementspage::TMeasurementspage(QComboBox *labcombo, QLabel *accountlabel, services pageservices,
                                     QWidget *parent)
    : QWidget(parent), Uploadmeasurementstocb(labcombo), Measurementaccountlbl(accountlabel),
      m_services(std::move(pageservices))
{
    setObjectName(QStringLiteral("Measurementspage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *devicerow = new QHBoxLayout;
    Measurementdevicecb = named<QComboBox>(this, QStringLiteral("Measurementdevicecb"));
    Measurementdevicecb->addItems(measurementdevices);
    Measurementdevicecb->setCurrentIndex(-1);
    Measurementlocationed = named<QLineEdit>(this, QStringLiteral("Measurementlocationed"));
    Measurementlocationlookbtn =
        named<QPushButton>(this, QStringLiteral("Measurementlocationlookbtn"), QStringLiteral("..."));
    Measurementlocationlbl =
        named<QLabel>(this, QStringLiteral("Measurementlocationlbl"), QStringLiteral("Location"));
    devicerow->addWidget(
        named<QLabel>(this, QStringLiteral("Measurementdevicelbl"), QStringLiteral("Device")));
    devicerow->addWidget(Measurementdevicecb);
    devicerow->addWidget(Measurementlocationlbl);
    devicerow->addWidget(Measurementlocationed, 1);
    devicerow->addWidget(Measurementlocationlookbtn);
    layout->addLayout(devicerow);

    DeviceMeasurementslbl =
        named<QLabel>(this, QStringLiteral("DeviceMeasurementslbl"), QStringLiteral("Device Measurements"));
    // The files of the device's folder that are no measurement, named beside the caption; it never
    // widens the page (the whole text is its tip).
    DeviceSkippedlbl = new QLabel(this);
    DeviceSkippedlbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    DeviceMeasurementslv = named<QTreeWidget>(this, QStringLiteral("DeviceMeasurementslv"));
    DeviceMeasurementslv->setHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Reference"), QStringLiteral("Date")});
    DeviceMeasurementslv->setColumnHidden(0, true);
    DeviceMeasurementslv->setRootIsDecorated(false);
    DeviceMeasurementslv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CaptureHighlightedbtn = named<QPushButton>(this, QStringLiteral("CaptureHighlightedbtn"),
                                               QStringLiteral("Capture Highlighted"));
    CaptureHighlightedbtn->setEnabled(false);
    auto *devicecaption = new QHBoxLayout;
    devicecaption->addWidget(DeviceMeasurementslbl);
    devicecaption->addWidget(DeviceSkippedlbl, 1);
    layout->addLayout(devicecaption);
    layout->addWidget(DeviceMeasurementslv, 1);
    layout->addWidget(CaptureHighlightedbtn);
    // What a device shows and "Manual" hides keeps its place when hidden: choosing a device moves no
    // other control (the device box stays under the pointer that chose it), and the panel of a
    // measurement typed by hand takes the room of the device list.
    for (QWidget *widget : std::initializer_list<QWidget *>{
             Measurementlocationlbl, Measurementlocationed, Measurementlocationlookbtn, DeviceMeasurementslbl,
             DeviceSkippedlbl, DeviceMeasurementslv, CaptureHighlightedbtn})
        keepplacewhenhidden(widget);

    auto *capturedrow = new QHBoxLayout;
    Measurementfiltered = named<QLineEdit>(this, QStringLiteral("Measurementfiltered"));
    Refreshmeasurementsbtn =
        named<QPushButton>(this, QStringLiteral("Refreshmeasurementsbtn"), QStringLiteral("Refresh"));
    capturedrow->addWidget(named<QLabel>(this, QStringLiteral("MeasurementsCapturedlbl"),
                                         QStringLiteral("Captured Measurements")));
    capturedrow->addWidget(Measurementfiltered);
    capturedrow->addWidget(Refreshmeasurementsbtn);
    layout->addLayout(capturedrow);
    MeasurementsCapturedlv = named<QTreeWidget>(this, QStringLiteral("MeasurementsCapturedlv"));
    MeasurementsCapturedlv->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Reference"),
                                             QStringLiteral("Date/Time"), QStringLiteral("Note"),
                                             QStringLiteral("Uploaded")});
    MeasurementsCapturedlv->setColumnHidden(colfile, true);
    MeasurementsCapturedlv->setRootIsDecorated(false);
    MeasurementsCapturedlv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MeasurementsCapturedlv->setMouseTracking(true);
    MeasurementsCapturedlv->viewport()->installEventFilter(this);
    layout->addWidget(MeasurementsCapturedlv, 2);
    auto *buttons = new QHBoxLayout;
    DeleteMeasurementsbtn = named<QPushButton>(this, QStringLiteral("DeleteMeasurementsbtn"),
                                               QStringLiteral("Delete Highlighted"));
    DoUploadmeasurementsbtn = named<QPushButton>(this, QStringLiteral("DoUploadmeasurementsbtn"),
                                                 QStringLiteral("Upload Highlighted"));
    // A hidden button keeps its place, so a button that shows never lands where another one was.
    for (QPushButton *button : {DeleteMeasurementsbtn, DoUploadmeasurementsbtn}) {
        keepplacewhenhidden(button);
        button->setVisible(false);
    }
    buttons->addWidget(DeleteMeasurementsbtn);
    buttons->addWidget(DoUploadmeasurementsbtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    Measurementdetailspnl = named<QWidget>(this, QStringLiteral("Measurementdetailspnl"));
    // Two blocks side by side, so the panel stays low: the single values, then right and left values.
    auto *grid = new QGridLayout(Measurementdetailspnl);
    int row = 0;
    // A caption is its edit's label: the language file translates it under the edit's name.
    auto captionfor = [this](QLineEdit *edit, const QString &caption) {
        auto *label = new QLabel(caption, Measurementdetailspnl);
        label->setBuddy(edit);
        return label;
    };
    auto single = [&](QLineEdit *&edit, const QString &name, const QString &caption) {
        edit = named<QLineEdit>(Measurementdetailspnl, name);
        grid->addWidget(captionfor(edit, caption), row, 0);
        grid->addWidget(edit, row++, 1);
    };
    auto both = [&](QLineEdit *&right, QLineEdit *&left, const QString &name, const QString &caption) {
        right = named<QLineEdit>(Measurementdetailspnl, name + QStringLiteral("ed"));
        left = named<QLineEdit>(Measurementdetailspnl, QStringLiteral("L") + name + QStringLiteral("ed"));
        grid->addWidget(captionfor(right, caption), row, 2);
        grid->addWidget(right, row, 3);
        grid->addWidget(left, row++, 4);
        m_pairs.append(qMakePair(right, left));
        right->installEventFilter(this);
        left->installEventFilter(this);
        connect(right, &QLineEdit::textEdited, this, [this, right, left] {
            if (SyncMeasurements) {
                left->setText(right->text());
                m_mirrored.insert(left);
            }
        });
        connect(left, &QLineEdit::textEdited, this, [this, left] { m_mirrored.remove(left); });
    };
    single(Pantoed, QStringLiteral("Pantoed"), QStringLiteral("Pantoscopic Ang."));
    single(ZTilted, QStringLiteral("ZTilted"), QStringLiteral("Wrap Angle"));
    single(Initialsed, QStringLiteral("Initialsed"), QStringLiteral("Initials"));
    single(HEed, QStringLiteral("HEed"), QStringLiteral("HE"));
    single(STed, QStringLiteral("STed"), QStringLiteral("ST"));
    single(CAPEed, QStringLiteral("CAPEed"), QStringLiteral("CAPE"));
    row = 0;
    both(BVDed, LBVDed, QStringLiteral("BVD"), QStringLiteral("BVD"));
    both(IPDed, LIPDed, QStringLiteral("IPD"), QStringLiteral("IPD"));
    both(NPDed, LNPDed, QStringLiteral("NPD"), QStringLiteral("NPD"));
    both(Inseted, LInseted, QStringLiteral("Inset"), QStringLiteral("Inset"));
    both(ERCDed, LERCDed, QStringLiteral("ERCD"), QStringLiteral("ERCD"));
    both(SGHTed, LSGHTed, QStringLiteral("SGHT"), QStringLiteral("Seg Ht"));
    both(OChted, LOChted, QStringLiteral("OCht"), QStringLiteral("OC Ht"));
    Measurementsavebtn =
        named<QPushButton>(Measurementdetailspnl, QStringLiteral("Measurementsavebtn"), QStringLiteral("OK"));
    grid->addWidget(Measurementsavebtn, row - 1, 1);
    // The panel floats over the page, outside the layout: showing it moves no list and no button.
    Measurementdetailspnl->setAutoFillBackground(true);
    Measurementdetailspnl->setVisible(false);
    fitdevicearea();

    connect(Measurementdevicecb, &QComboBox::activated, this, [this] {
        Writemeasurementsconfig();
        MeasurementdevicecbClick();
    });
    connect(Measurementlocationed, &QLineEdit::textChanged, this, [this] { ShowDeviceMeasurements(); });
    connect(Measurementlocationed, &QLineEdit::editingFinished, this,
            [this] { MeasurementlocationedExit(); });
    connect(Measurementlocationlookbtn, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, Measurementdevicecb->currentText() + QStringLiteral(" Location"),
            Measurementlocationed->text());
        if (!chosen.isEmpty()) {
            Measurementlocationed->setText(chosen);
            MeasurementlocationedExit();
        }
    });
    connect(DeviceMeasurementslv, &QTreeWidget::itemSelectionChanged, this,
            [this] { CaptureHighlightedbtn->setEnabled(!DeviceMeasurementslv->selectedItems().isEmpty()); });
    connect(CaptureHighlightedbtn, &QPushButton::clicked, this, [this] { CaptureHighlightedbtnClick(); });
    connect(Refreshmeasurementsbtn, &QPushButton::clicked, this, [this] { RefreshmeasurementsbtnClick(); });
    connect(DeleteMeasurementsbtn, &QPushButton::clicked, this, [this] { DeleteMeasurementsbtnClick(); });
    connect(DoUploadmeasurementsbtn, &QPushButton::clicked, this, [this] { DoUploadmeasurementsbtnClick(); });
    connect(Measurementsavebtn, &QPushButton::clicked, this, [this] { MeasurementsavebtnClick(); });
    connect(MeasurementsCapturedlv, &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool any = !MeasurementsCapturedlv->selectedItems().isEmpty();
        DeleteMeasurementsbtn->setVisible(any);
        DoUploadmeasurementsbtn->setVisible(any && MeasurementsCapturedlv->topLevelItemCount() > 0);
    });
    connect(DeviceMeasurementslv->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        sortlistview(this, DeviceMeasurementslv, column, m_devicesortdir, false, column == 2, 0);
    });
    connect(MeasurementsCapturedlv->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        sortlistview(this, MeasurementsCapturedlv, column, m_capturedsortdir, false, column == coldate, 0);
    });
    if (Uploadmeasurementstocb)
        connect(Uploadmeasurementstocb, &QComboBox::activated, this,
                [this] { UploadmeasurementstocbClick(); });
}

QString TMeasurementspage::folder() const
{
    return m_services.folder ? slashed(m_services.folder()) : QString();
}

QString TMeasurementspage::extension() const
{
    return measurementextension(Measurementdevicecb->currentText());
}

void TMeasurementspage::showdefaultdevice()
{
    const int index =
        m_services.readini
            ? m_services.readini(QStringLiteral("Measurements"), QStringLiteral("Defaultdevice")).toInt()
            : -1;
    Measurementdevicecb->setCurrentIndex(index >= 0 && index < Measurementdevicecb->count() ? index : -1);
}

void TMeasurementspage::Readmeasurementsconfig()
{
    showdefaultdevice();
    if (Measurementdevicecb->currentIndex() >= 0)
        MeasurementdevicecbClick();
}

void TMeasurementspage::Writemeasurementsconfig()
{
    // The device chosen is the one the page works with until another is chosen, kept by the file or
    // not (that is said): put back, "Manual" could not be chosen at all while the file takes no change.
    if (m_services.writeini)
        m_services.writeini(QStringLiteral("Measurements"), QStringLiteral("Defaultdevice"),
                            QString::number(Measurementdevicecb->currentIndex()), nullptr);
}

void TMeasurementspage::MeasurementdevicecbClick()
{
    ManualMeasurementdevice = false;
    if (Measurementdevicecb->currentIndex() < 0)
        return;
    const QString device = Measurementdevicecb->currentText();
    const bool manual = device == QLatin1String("Manual");
    DeviceMeasurementslv->setVisible(!manual);
    DeviceMeasurementslbl->setVisible(!manual);
    DeviceSkippedlbl->setVisible(!manual);
    CaptureHighlightedbtn->setVisible(!manual);
    CaptureHighlightedbtn->setEnabled(false);
    Measurementlocationlbl->setVisible(!manual);
    Measurementlocationed->setVisible(!manual);
    Measurementlocationlookbtn->setVisible(!manual);
    if (manual) {
        ShowMeasurementdetail(QString(), -1, true);
        ManualMeasurementdevice = true;
    } else {
        Measurementdetailspnl->setVisible(false);
    }
    Measurementlocationed->setEnabled(true);
    Measurementlocationed->setText(
        m_services.readini ? m_services.readini(QStringLiteral("Measurement"), device) : QString());
}

void TMeasurementspage::MeasurementlocationedExit()
{
    if (!m_services.writeini || Measurementdevicecb->currentIndex() < 0)
        return;
    const QString device = Measurementdevicecb->currentText();
    // A location the file cannot keep (its code page has no byte for a letter of it, or it cannot be
    // written) gives way to the one it holds, which is then listed: the list is of the location shown,
    // the one the next start lists.
    m_services.writeini(QStringLiteral("Measurement"), device, Measurementlocationed->text(), [this, device] {
        Measurementlocationed->setText(m_services.readini ? m_services.readini(QStringLiteral("Measurement"), device)
                                                          : QString());
    });
}

void TMeasurementspage::ShowDeviceMeasurements()
{
    DeviceMeasurementslv->clear();
    CaptureHighlightedbtn->setEnabled(false);
    DeviceSkippedlbl->clear();
    DeviceSkippedlbl->setToolTip(QString());
    if (Measurementdevicecb->currentIndex() < 0)
        return;
    QStringList skipped;
    for (const tdevicemeasurement &row :
         listdevicemeasurements(Measurementlocationed->text(), Measurementdevicecb->currentText(), &skipped))
        new QTreeWidgetItem(DeviceMeasurementslv, QStringList{row.filename, row.reference, row.date});
    if (!skipped.isEmpty()) {
        const QString note =
            programmessage(QStringLiteral("Not listed: %1")).arg(skipped.join(QStringLiteral("; ")));
        DeviceSkippedlbl->setText(note);
        DeviceSkippedlbl->setToolTip(note);
    }
}

int TMeasurementspage::CaptureHighlightedbtnClick()
{
    int written = 0;
    const QString ext = extension();
    QStringList failed;
    // The rows as the user chose them: no row is held across a question, which a new listing ends.
    QList<tdevicemeasurement> chosen;
    for (const QTreeWidgetItem *row : DeviceMeasurementslv->selectedItems())
        chosen.append({row->text(0), row->text(1), row->text(2)});
    bool changed = false;
    for (const tdevicemeasurement &device : std::as_const(chosen)) {
        QString why;
        tcaptureresult result =
            capturemeasurement(Measurementlocationed->text(), device, ext, folder(), false, &why);
        if (result == tcaptureresult::exists) {
            // Another device file of the same client, or a measurement captured before: never replaced
            // unseen.
            const int answer = dialogmessage(
                programmessage(QStringLiteral("The measurement %1 exists already. Replace it with %2?"))
                    .arg(device.reference, device.filename),
                tmsgdlgtype::confirmation, {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0, tmsgdlgbtn::no);
            if (answer == mryes)
                result = capturemeasurement(Measurementlocationed->text(), device, ext, folder(), true, &why);
        }
        if (result == tcaptureresult::written)
            ++written;
        else if (result == tcaptureresult::noname || result == tcaptureresult::failed ||
                 result == tcaptureresult::changed)
            failed << device.filename + QStringLiteral(" (") + why + QLatin1Char(')');
        changed = changed || result == tcaptureresult::changed;
    }
    DeviceMeasurementslv->clearSelection();
    // A device file written anew for another client is shown as it is now.
    if (changed)
        ShowDeviceMeasurements();
    CaptureHighlightedbtn->setEnabled(false);
    ShowCapturedMeasurements();
    if (!failed.isEmpty() && m_services.showmess)
        m_services.showmess(
            programmessage(QStringLiteral("Not captured:|%1")).arg(failed.join(QLatin1Char('\n'))));
    return written;
}

void TMeasurementspage::ShowCapturedMeasurements()
{
    // Every highlighted row stays highlighted, and the current one current: a retry sends them all.
    const QTreeWidgetItem *current = MeasurementsCapturedlv->currentItem();
    const QString remembered = current ? current->text(colfile) : QString();
    QSet<QString> highlighted;
    for (const QTreeWidgetItem *row : MeasurementsCapturedlv->selectedItems())
        highlighted.insert(row->text(colfile));
    MeasurementsCapturedlv->clear();
    QTreeWidgetItem *again = nullptr;
    QList<QTreeWidgetItem *> selectedagain;
    for (const tcapturedmeasurement &m : listcapturedmeasurements(folder(), Measurementfiltered->text())) {
        auto *row = new QTreeWidgetItem(MeasurementsCapturedlv,
                                        QStringList{m.filename, m.reference, m.date, m.note, m.uploaded});
        if (!m.uploaded.isEmpty()) {
            for (int c = 0; c < MeasurementsCapturedlv->columnCount(); ++c)
                row->setBackground(c, uploadedcolour);
        }
        if (m.filename == remembered)
            again = row;
        if (highlighted.contains(m.filename))
            selectedagain.append(row);
    }
    m_capturedsortdir = false;
    sortlistview(this, MeasurementsCapturedlv, coldate, m_capturedsortdir, false, true, 0);
    if (again) {
        MeasurementsCapturedlv->setCurrentItem(again, 0, QItemSelectionModel::NoUpdate);
        MeasurementsCapturedlv->scrollToItem(again);
    }
    for (QTreeWidgetItem *row : std::as_const(selectedagain))
        row->setSelected(true);
    DeleteMeasurementsbtn->setVisible(!selectedagain.isEmpty());
    DoUploadmeasurementsbtn->setVisible(!selectedagain.isEmpty());
}

void TMeasurementspage::RefreshmeasurementsbtnClick()
{
    ShowCapturedMeasurements();
    ShowDeviceMeasurements();
}

void TMeasurementspage::DeleteMeasurementsbtnClick()
{
    QStringList kept;
    for (const QTreeWidgetItem *row : MeasurementsCapturedlv->selectedItems()) {
        const QString name = row->text(colfile);
        if (name.contains(QLatin1Char('/')) || name.isEmpty())
            continue;
        const QString path = folder() + name;
        // The reason in the program's language, as every file failure is said.
        if (const int code = erasediskfile(path); code != 0 && QFileInfo::exists(path))
            kept << row->text(colreference) + QStringLiteral(" (") + platform::winErrorText(code) +
                        QLatin1Char(')');
    }
    ShowCapturedMeasurements();
    // A measurement that stays (a write-protected folder) is said, never left for the user to find.
    if (!kept.isEmpty() && m_services.showmess)
        m_services.showmess(
            programmessage(QStringLiteral("Not deleted:|%1")).arg(kept.join(QLatin1Char('\n'))));
}

QList<QLineEdit *> TMeasurementspage::paneledits() const
{
    QList<QLineEdit *> edits{Pantoed, ZTilted, Initialsed, HEed, STed, CAPEed};
    for (const auto &[right, left] : m_pairs)
        edits << right << left;
    return edits;
}

void TMeasurementspage::ClearMeasurementpanel()
{
    for (QLineEdit *edit : paneledits())
        edit->clear();
    LastMeasurementfilenameshown.clear();
    m_mirrored.clear();
}

tmeasurementfields TMeasurementspage::panelfields() const
{
    tmeasurementfields f;
    f.panto = Pantoed->text();
    f.ztilt = ZTilted->text();
    f.initials = Initialsed->text();
    f.he = HEed->text();
    f.st = STed->text();
    f.cape = CAPEed->text();
    f.bvdr = BVDed->text(), f.bvdl = LBVDed->text();
    f.seghtr = SGHTed->text(), f.seghtl = LSGHTed->text();
    f.ochtr = OChted->text(), f.ochtl = LOChted->text();
    f.ercdr = ERCDed->text(), f.ercdl = LERCDed->text();
    f.ipdr = IPDed->text(), f.ipdl = LIPDed->text();
    f.npdr = NPDed->text(), f.npdl = LNPDed->text();
    f.insetr = Inseted->text(), f.insetl = LInseted->text();
    return f;
}

void TMeasurementspage::showfields(const tmeasurementfields &f)
{
    Pantoed->setText(f.panto);
    ZTilted->setText(f.ztilt);
    Initialsed->setText(f.initials);
    HEed->setText(f.he);
    STed->setText(f.st);
    CAPEed->setText(f.cape);
    BVDed->setText(f.bvdr), LBVDed->setText(f.bvdl);
    SGHTed->setText(f.seghtr), LSGHTed->setText(f.seghtl);
    OChted->setText(f.ochtr), LOChted->setText(f.ochtl);
    ERCDed->setText(f.ercdr), LERCDed->setText(f.ercdl);
    IPDed->setText(f.ipdr), LIPDed->setText(f.ipdl);
    NPDed->setText(f.npdr), LNPDed->setText(f.npdl);
    Inseted->setText(f.insetr), LInseted->setText(f.insetl);
    m_mirrored.clear();
}

void TMeasurementspage::ShowMeasurementdetail(const QString &filename, int y, bool editmode)
{
    if (filename.isEmpty()) {
        ClearMeasurementpanel();
        if (y > 0)
            return;
    }
    if (!filename.isEmpty() && filename == LastMeasurementfilenameshown) {
        Measurementdetailspnl->setVisible(true);
        return;
    }
    placedetailpanel(y);
    Measurementsavebtn->setVisible(editmode);
    Measurementdetailspnl->raise();
    Measurementdetailspnl->setVisible(true);
    if (!filename.isEmpty()) {
        // Read no further than a measurement can be, at every pass of the pointer.
        const tmeasurementfile file = readmeasurementfile(folder() + filename);
        tomafileobj job;
        QStringList lines;
        if (file.read) {
            job.takefilebytes(file.bytes);
            job.omastrtolist();
            lines = job.omalist;
        }
        showfields(measurementfields(lines));
    }
    for (QLineEdit *edit : paneledits())
        edit->setEnabled(editmode);
    CalcInset();
    LastMeasurementfilenameshown = filename;
}

void TMeasurementspage::CalcInset(QLineEdit *left)
{
    const auto typedfield = [left](QLineEdit *ipd, QLineEdit *npd, QLineEdit *inset) {
        if (left == ipd)
            return tinsetfield::ipd;
        if (left == npd)
            return tinsetfield::npd;
        return left == inset ? tinsetfield::inset : tinsetfield::none;
    };
    // A value that is no number stays as typed and nothing is worked out from it; OK says so.
    const auto oneeye = [&](QLineEdit *ipdedit, QLineEdit *npdedit, QLineEdit *insetedit) {
        QString ipd = ipdedit->text(), npd = npdedit->text(), inset = insetedit->text();
        if (!calcinset(ipd, npd, inset, typedfield(ipdedit, npdedit, insetedit)))
            return;
        ipdedit->setText(ipd), npdedit->setText(npd), insetedit->setText(inset);
    };
    oneeye(IPDed, NPDed, Inseted);
    oneeye(LIPDed, LNPDed, LInseted);
}

QString TMeasurementspage::insetrefusal() const
{
    // A number beyond the limits of a length is said with them, not called no number.
    const auto numbers = [](std::initializer_list<const QLineEdit *> edits) {
        for (const QLineEdit *edit : edits)
            if (!readtypedvalue(tvaluekind::length, QString(), edit->text(), true).number &&
                !edit->text().trimmed().isEmpty())
                return false;
        return true;
    };
    const auto workedout = [](const QLineEdit *ipdedit, const QLineEdit *npdedit, const QLineEdit *insetedit) {
        QString ipd = ipdedit->text(), npd = npdedit->text(), inset = insetedit->text();
        return calcinset(ipd, npd, inset);
    };
    QStringList said;
    if (!workedout(IPDed, NPDed, Inseted))
        said << (numbers({IPDed, NPDed, Inseted})
                     ? programmessage(QStringLiteral("IPD, NPD and Inset must lie within -200.00 to 200.00 "
                                                     "millimetres; the right eye's inset was not worked out."))
                     : programmessage(QStringLiteral("IPD, NPD and Inset must be numbers in millimetres; the "
                                                     "right eye's inset was not worked out.")));
    if (!workedout(LIPDed, LNPDed, LInseted))
        said << (numbers({LIPDed, LNPDed, LInseted})
                     ? programmessage(QStringLiteral("IPD, NPD and Inset must lie within -200.00 to 200.00 "
                                                     "millimetres; the left eye's inset was not worked out."))
                     : programmessage(QStringLiteral("IPD, NPD and Inset must be numbers in millimetres; the "
                                                     "left eye's inset was not worked out.")));
    return said.join(QLatin1Char('\n'));
}

void TMeasurementspage::MeasurementsavebtnClick()
{
    if (!Pantoed->isEnabled())
        return;
    // Values that are no numbers are refused before anything is asked or saved; they stay for mending.
    const QStringList refused = measurementnonumbers(panelfields());
    if (!refused.isEmpty()) {
        // A number beyond its limits is said with them, not called no number.
        const QStringList outside = measurementoutsidelimits(panelfields());
        QString text = !outside.isEmpty() && !measurementrefusal(panelfields())
                                                   .startsWith(programmessage(QStringLiteral("Not a number: ")))
                           ? programmessage(
                                 QStringLiteral("Values must lie within their limits; nothing was saved. %1"))
                                 .arg(outside.join(QLatin1Char(' ')))
                           : programmessage(
                                 QStringLiteral("Values must be numbers; nothing was saved. Please correct: %1"))
                                 .arg(refused.join(QStringLiteral(", ")));
        // An inset that could not be worked out while the values were typed is said here, in the one box.
        const QString inset = insetrefusal();
        if (!inset.isEmpty())
            text += QLatin1Char('\n') + inset;
        if (m_services.showmess)
            m_services.showmess(text);
        return;
    }
    QString name;
    if (!inputdialogfiltered(name, programmessage(QStringLiteral("Save Measurement as ")),
                             programmessage(QStringLiteral("Filename")), QString()))
        name.clear();
    QString filename;
    QString other;
    QString why;
    lastfileerror = 0;
    const tmeasurementsave saved = savemanualmeasurement(folder(), name.trimmed(), panelfields(),
                                                         platform::clock().now(), filename, &other, &why);
    // A name that cannot be a job's name is named with why; the values stay for another name.
    if (saved == tmeasurementsave::refused) {
        if (m_services.showmess)
            m_services.showmess(programmessage(QStringLiteral("The measurement %1 could not be saved: %2"))
                                    .arg(trimunquote(name.trimmed()), why));
        return;
    }
    if (saved == tmeasurementsave::twin) {
        if (m_services.showmess)
            m_services.showmess(programmessage(QStringLiteral("The name %1 differs from the measurement %2 "
                                                              "only in letter case. Please choose another name."))
                                    .arg(measurementname(filename), measurementname(other)));
        return;
    }
    if (saved == tmeasurementsave::exists) {
        if (m_services.showmess)
            m_services.showmess(
                programmessage(
                    QStringLiteral("A measurement named %1 exists already. Please choose another name."))
                    .arg(measurementname(filename)));
        return;
    }
    // The typed values stay in the panel when they could not be saved.
    if (saved == tmeasurementsave::failed) {
        if (m_services.showmess)
            m_services.showmess(
                programmessage(QStringLiteral("The measurement %1 could not be saved: %2"))
                    .arg(measurementname(filename),
                         platform::winErrorText(lastfileerror != 0 ? lastfileerror
                                                                   : int(platform::ErrorAccessDenied))));
        return;
    }
    ShowCapturedMeasurements();
    ClearMeasurementpanel();
}

bool TMeasurementspage::UploadmeasurementstocbClick()
{
    // An entry of a laboratory with several accounts names the account it sends under.
    const tlabentryname entry = Uploadmeasurementstocb && m_services.labentry
                                    ? m_services.labentry(Uploadmeasurementstocb->currentText())
                                    : tlabentryname();
    const QString &file = entry.file;
    if (file.isEmpty()) {
        if (m_services.showmess)
            m_services.showmess(programmessage(QStringLiteral("Lab upload details are not discovered")));
        return false;
    }
    const QString &lab = entry.name;
    route = readmeasurementroute(file, entry.account);
    if (route.account.isEmpty() && !(m_services.startingup && m_services.startingup())) {
        // The question names the laboratory the user knows, not its file.
        QString answer;
        if (inputdialog(programmessage(QStringLiteral("Missing Lab Account number for ")) + lab,
                        programmessage(QStringLiteral("Your Account number at ")) + lab, answer) &&
            !answer.trimmed().isEmpty()) {
            // An account the laboratory or its file could not keep is said and never used.
            if (const QString refused = storelabaccount(file, answer.trimmed(), route.singlefolder);
                !refused.isEmpty()) {
                if (m_services.showmess)
                    m_services.showmess(refused);
            } else {
                route = readmeasurementroute(file);
            }
        }
    }
    if (Measurementaccountlbl)
        Measurementaccountlbl->setText(route.account);
    DoUploadmeasurementsbtn->setVisible(MeasurementsCapturedlv->topLevelItemCount() > 0);
    return true;
}

void TMeasurementspage::DoUploadmeasurementsbtnClick()
{
    // One run at a time: the transfer keeps the window alive, and a click on "Upload Highlighted" while
    // it sends would send the same measurements again.
    if (m_uploadrunning)
        return;
    const QScopedValueRollback<bool> running(m_uploadrunning, true);
    // The highlighted rows as texts, and each file as the user chose it, before any box: a list shown
    // anew while a box is open deletes its rows, and a measurement captured anew under the same name
    // while the run sends is not the one that went.
    struct tpicked {
        QString filename;
        QString reference;
        QString note;
    };
    QList<tpicked> picked;
    for (const QTreeWidgetItem *row : MeasurementsCapturedlv->selectedItems())
        picked.append({row->text(colfile), row->text(colreference), row->text(colnote)});
    QStringList files;
    QStringList refused;
    QHash<QString, tjobstamp> chosen;
    for (const tpicked &row : std::as_const(picked)) {
        if (isnumberstr(row.note) || row.note.isEmpty()) {
            const QString path = folder() + row.filename;
            files << path;
            chosen[path].take(path);
        } else {
            refused << programmessage(QStringLiteral("Not Uploaded ")) + row.reference + QLatin1Char('\n') +
                           row.note;
        }
    }
    if (!Uploadmeasurementstocb || Uploadmeasurementstocb->currentIndex() < 0) {
        if (m_services.showmess)
            m_services.showmess(programmessage(QStringLiteral("Please select a lab")));
        return;
    }
    if (!UploadmeasurementstocbClick())
        return;
    if (route.account.isEmpty()) {
        if (m_services.showmess)
            m_services.showmess(
                programmessage(QStringLiteral("Your account number at %1 is missing: nothing was uploaded"))
                    .arg(Uploadmeasurementstocb->currentText()));
        return;
    }
    showbusycursor();
    if (m_services.status)
        m_services.status(QStringLiteral("Upload"));
    if (m_services.showtraceuploadbuttons)
        m_services.showtraceuploadbuttons(false);
    // The laboratory uploaded to, remembered for the next start; the combo is this upload's choice.
    if (m_services.writeini)
        m_services.writeini(QStringLiteral("lasttime"), QStringLiteral("measurementsupload"),
                            Uploadmeasurementstocb->currentText(), nullptr);

    // Every measurement that cannot go, in one box.
    if (!refused.isEmpty() && m_services.showmess)
        m_services.showmess(refused.join(QStringLiteral("\n\n")));
    QStringList uploaded;
    QStringList log;
    QStringList failures;
    bool confirm = false;
    const QString folderproblem = measurementfolderproblem(route);
    if (files.isEmpty()) {
        if (m_services.showmess)
            m_services.showmess(programmessage(QStringLiteral("No measurements are selected")));
    } else if (!folderproblem.isEmpty()) {
        // Measurements go only to a measurement folder of the laboratory's own.
        if (m_services.showmess)
            m_services.showmess(folderproblem);
        files.clear();
    } else if (m_services.send) {
        confirm = m_services.send(route, files, uploaded, log, failures);
    }
    // What went out is stamped and logged before any box: a program closed or killed while a box
    // waits must not leave a sent measurement unmarked, to be offered and sent again.
    const QDateTime now = platform::clock().now();
    QStringList unstamped;
    QStringList changed;
    for (const QString &file : std::as_const(uploaded)) {
        lastfileerror = 0;
        const tmeasurementstamp stamp = stampmeasurement(file, chosen.value(file), now);
        if (stamp == tmeasurementstamp::changed)
            changed << jobchangedtext(file,
                                      programmessage(QStringLiteral("it went, but the measurement it "
                                                                    "holds now is not marked as sent")));
        else if (stamp == tmeasurementstamp::failed)
            unstamped << QFileInfo(file).fileName() + QStringLiteral(" (") +
                             platform::winErrorText(lastfileerror != 0 ? lastfileerror
                                                                       : int(platform::ErrorAccessDenied)) +
                             QLatin1Char(')');
    }
    log << changed;
    // A measurement sent but not stamped would be offered again as never sent: said, not dropped.
    if (!unstamped.isEmpty()) {
        const QString text =
            programmessage(QStringLiteral("Sent, but the upload stamp could not be written:|%1"))
                .arg(unstamped.join(QLatin1Char('\n')));
        log << text;
        if (m_services.showmess)
            m_services.showmess(text);
    }
    if (m_services.uploadlog)
        m_services.uploadlog(log);
    if (m_services.status)
        m_services.status(QString());
    // A run with a failure says so, and only so; so does one whose measurement was captured anew while
    // it went.
    if (!files.isEmpty() && m_services.send)
        sayuploadrunend(m_services.mess ? *m_services.mess : userconstdefn(), files.size(), uploaded.size(),
                        changed, failures, confirm);
    shownormalcursor();
    DoUploadmeasurementsbtn->setVisible(true);
    ShowCapturedMeasurements();
}

void TMeasurementspage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (ManualMeasurementdevice && Measurementdetailspnl->isVisibleTo(this))
        placedetailpanel(-1);
    ShowCapturedMeasurements();
}

void TMeasurementspage::placedetailpanel(int y)
{
    const QSize size = Measurementdetailspnl->sizeHint();
    int left = 0;
    int top = 0;
    if (y < 0) {
        // Typed by hand: in the room of the hidden device list, from its label down.
        fitdevicearea();
        left = DeviceMeasurementslbl->x();
        top = DeviceMeasurementslbl->y();
    } else {
        // Over the list, below the pointer (above it when there is no room below), never under it.
        left = detailleft;
        top = y + detailpointergap;
        if (top + size.height() > height())
            top = y - detailpointergap - size.height();
        left = qMax(0, qMin(left, width() - size.width()));
    }
    Measurementdetailspnl->setGeometry(left, qMax(0, top), qMax(size.width(), 0), size.height());
}

void TMeasurementspage::fitdevicearea()
{
    // The device list's label, the list and "Capture Highlighted" together hold the panel.
    const int spacing = layout() ? qMax(0, layout()->spacing()) : 0;
    const int wanted = Measurementdetailspnl->sizeHint().height() -
                       DeviceMeasurementslbl->sizeHint().height() -
                       CaptureHighlightedbtn->sizeHint().height() - 2 * spacing;
    if (DeviceMeasurementslv->minimumHeight() < wanted)
        DeviceMeasurementslv->setMinimumHeight(wanted);
}

void TMeasurementspage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (ManualMeasurementdevice && Measurementdetailspnl->isVisibleTo(this))
        placedetailpanel(-1);
}

bool TMeasurementspage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MeasurementsCapturedlv->viewport()) {
        if (event->type() == QEvent::MouseMove && !ManualMeasurementdevice) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QTreeWidgetItem *row = MeasurementsCapturedlv->itemAt(mouse->position().toPoint());
            if (row) {
                const QPoint onpage =
                    MeasurementsCapturedlv->viewport()->mapTo(this, mouse->position().toPoint());
                ShowMeasurementdetail(row->text(colfile), onpage.y(), false);
            } else {
                ClearMeasurementpanel();
                Measurementdetailspnl->setVisible(false);
            }
        } else if (event->type() == QEvent::Leave && !ManualMeasurementdevice) {
            ClearMeasurementpanel();
            Measurementdetailspnl->setVisible(false);
        }
        return QWidget::eventFilter(watched, event);
    }
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit)
        return QWidget::eventFilter(watched, event);
    const bool pupil = edit == IPDed || edit == NPDed || edit == Inseted;
    if (event->type() == QEvent::FocusIn) {
        for (const auto &[right, left] : std::as_const(m_pairs)) {
            if (right == edit)
                SyncMeasurements = syncmeasurement(pupil, left->text(), IPDed->text(), LIPDed->text(),
                                                   NPDed->text(), LNPDed->text());
        }
        // A copy is selected however its edit is entered, so that what is typed replaces it; a return
        // to the window or from a popup is no entering.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (m_mirrored.contains(edit) && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason) {
            edit->selectAll();
            if (reason == Qt::MouseFocusReason)
                m_selectonrelease = edit;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && edit == m_selectonrelease) {
        m_selectonrelease = nullptr;
        if (m_mirrored.contains(edit))
            edit->selectAll();
    } else if (event->type() == QEvent::FocusOut) {
        SyncMeasurements = false;
        if (edit == m_selectonrelease)
            m_selectonrelease = nullptr;
        // The user leaving the field counts, not the window going to the background.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if ((pupil || edit == LIPDed || edit == LNPDed || edit == LInseted) &&
            reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CalcInset(edit);
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Shows the master shape and the daily shapes of one folder, right beside left, each with its circ
 * value. ShowControlShapes is the full refresh: it runs the optional check, reads the master,
 * rebuilds the list of days and draws a first daily shape. The constructor draws nothing, so the
 * page stays blank until that call. A click on a day goes straight to drawshapes, which reads the
 * file again each time and keeps no shape. The folder, the days, the permission to reset and the
 * saving of the tolerance come through callbacks in m_services, which may be empty.
 */
#include "app/pages/controlpage.h"

#include "app/pages/pagewidgets.h"

#include "app/pages/controlshapes.h"
#include "foundation/ui/langfile.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/ui/dialogs.h"
#include "platform/formatsettings.h"
#include "tracedata/radiilist.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

constexpr int picturesize = 140;

using pagewidgets::named;

// A shape without radii gives a plain white square of the same size, so the layout does not jump
// when a file is missing and no earlier picture stays behind.
QPixmap picture(tradiilist &shape)
{
    QPixmap pixmap(picturesize, picturesize);
    pixmap.fill(Qt::white);
    if (shape.readcount() > 0) {
        QPainter painter(&pixmap);
        shape.drawshape(painter, picturesize, picturesize, 0, false);
    }
    return pixmap;
}

} // namespace

// The tolerance box is made elsewhere and handed in; it may be null, and then the page works
// without one. The page is the context of the connections, so they end with it.
TControlpage::TControlpage(QLineEdit *tolerance, services pageservices, QWidget *parent)
    : QWidget(parent), ControlToleranceEd(tolerance), m_services(std::move(pageservices))
{
    setObjectName(QStringLiteral("Controlpage"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *master = named<QGroupBox>(this, QStringLiteral("Mastergrp"), QStringLiteral("Master"));
    auto *mgrid = new QGridLayout(master);
    Masterdatelbl = named<QLabel>(master, QStringLiteral("Masterdatelbl"));
    MasterRightImage = named<QLabel>(master, QStringLiteral("MasterRightImage"));
    MasterLeftImage = named<QLabel>(master, QStringLiteral("MasterLeftImage"));
    MasterRightCirclbl = named<QLabel>(master, QStringLiteral("MasterRightCirclbl"));
    MasterLeftCirclbl = named<QLabel>(master, QStringLiteral("MasterLeftCirclbl"));
    for (QLabel *l : {Masterdatelbl, MasterRightCirclbl, MasterLeftCirclbl})
        holdsdata(l);
    ResetMasterbtn =
        named<QPushButton>(master, QStringLiteral("ResetMasterbtn"), QStringLiteral("Reset Master"));
    ControlPasswordpnl = named<QWidget>(master, QStringLiteral("ControlPasswordpnl"));
    auto *pw = new QHBoxLayout(ControlPasswordpnl);
    ControlPassworded = named<QLineEdit>(ControlPasswordpnl, QStringLiteral("ControlPassworded"));
    ControlPassworded->setEchoMode(QLineEdit::Password);
    pw->addWidget(new QLabel(QStringLiteral("Password"), ControlPasswordpnl));
    pw->addWidget(ControlPassworded);
    mgrid->addWidget(Masterdatelbl, 0, 0, 1, 2);
    mgrid->addWidget(MasterRightImage, 1, 0);
    mgrid->addWidget(MasterLeftImage, 1, 1);
    mgrid->addWidget(MasterRightCirclbl, 2, 0);
    mgrid->addWidget(MasterLeftCirclbl, 2, 1);
    mgrid->addWidget(ResetMasterbtn, 3, 0);
    mgrid->addWidget(ControlPasswordpnl, 3, 1);
    layout->addWidget(master);

    auto *daily = named<QGroupBox>(this, QStringLiteral("Dailygrp"), QStringLiteral("Daily"));
    auto *dgrid = new QGridLayout(daily);
    DailyRightImage = named<QLabel>(daily, QStringLiteral("DailyRightImage"));
    DailyLeftImage = named<QLabel>(daily, QStringLiteral("DailyLeftImage"));
    DailyRightCirclbl = named<QLabel>(daily, QStringLiteral("DailyRightCirclbl"));
    DailyLeftCirclbl = named<QLabel>(daily, QStringLiteral("DailyLeftCirclbl"));
    holdsdata(DailyRightCirclbl);
    holdsdata(DailyLeftCirclbl);
    DailyShapelb = named<QListWidget>(daily, QStringLiteral("DailyShapelb"));
    dgrid->addWidget(DailyRightImage, 0, 0);
    dgrid->addWidget(DailyLeftImage, 0, 1);
    dgrid->addWidget(DailyRightCirclbl, 1, 0);
    dgrid->addWidget(DailyLeftCirclbl, 1, 1);
    dgrid->addWidget(DailyShapelb, 0, 2, 2, 1);
    // The stretch of 1 gives the spare width to the daily group; the master group keeps the width
    // it asks for.
    layout->addWidget(daily, 1);

    // Both stay hidden until ShowControlShapes finds a master file, since without one there is
    // nothing to reset.
    ResetMasterbtn->setVisible(false);
    ControlPasswordpnl->setVisible(false);
    connect(ResetMasterbtn, &QPushButton::clicked, this, [this] { ResetMasterbtnClick(); });
    connect(ControlPassworded, &QLineEdit::textChanged, this, [this] { ControlPasswordedChange(); });
    // itemClicked comes from the user's clicks only. Selecting a row in code does not raise it,
    // which is why ShowControlShapes draws the daily shape itself after setCurrentRow.
    connect(DailyShapelb, &QListWidget::itemClicked, this, [this] { DailyShapelbClick(); });
    if (ControlToleranceEd)
        connect(ControlToleranceEd, &QLineEdit::editingFinished, this, [this] { ControlToleranceedExit(); });
}

// Asked afresh at each use and not kept, so a changed folder counts from the next refresh or
// click. Without the callback the name is empty, which ShowControlShapes takes as no master and no
// days.
QString TControlpage::folder() const
{
    return m_services.folder ? m_services.folder() : QString();
}

void TControlpage::drawshapes(const QString &path, QLabel *rightimage, QLabel *leftimage, QLabel *rightcirc,
                              QLabel *leftcirc, bool storedcirc)
{
    tradiilist shown;
    tradiilist right;
    tradiilist left;
    // A path that is no file, the empty one included, leaves right and left without radii. The
    // pictures then turn white and the circ texts empty, so callers also use this to clear a
    // group.
    if (QFileInfo(path).isFile())
        shown.extractradiilistfromomafile2(path, &right, &left, true);
    rightimage->setPixmap(picture(right));
    leftimage->setPixmap(picture(left));
    auto circtext = [storedcirc](tradiilist &shape) {
        if (shape.readcount() == 0)
            return QString();
        // With storedcirc the value held in fcirc is shown, but 0 there counts as not stored and
        // circ() is used instead. Without storedcirc it is circ() in every case.
        return hundredthstodotstr(storedcirc && shape.fcirc != 0 ? shape.fcirc : shape.circ());
    };
    rightcirc->setText(circtext(right));
    leftcirc->setText(circtext(left));
}

void TControlpage::ShowControlShapes(bool docheckcontrolshape)
{
    // The check comes before anything is read from the folder, so whatever it changes there
    // already shows in this refresh.
    if (docheckcontrolshape && m_services.check)
        m_services.check();
    const QString base = folder();
    const QString master = makemastershapename(base);
    const bool hasmaster = !base.isEmpty() && QFileInfo(master).isFile();
    Masterdatelbl->setText(hasmaster ? userdatetimetext(QFileInfo(master).lastModified()) : QString());
    ResetMasterbtn->setVisible(hasmaster);
    // Each refresh sets the button's state anew: it is enabled only when a master exists and the
    // callback says yes. A missing callback counts as no.
    ResetMasterbtn->setEnabled(hasmaster && m_services.resetallowed && m_services.resetallowed());
    ControlPasswordpnl->setVisible(hasmaster);
    drawshapes(master, MasterRightImage, MasterLeftImage, MasterRightCirclbl, MasterLeftCirclbl, false);

    DailyShapelb->clear();
    QStringList names;
    if (!base.isEmpty())
        listfiles(base, QStringLiteral("*_Daily.oma"), &names);
    // The date id is read from the first six characters below, so a folder part in front of the
    // name has to go first.
    for (QString &name : names)
        name = QFileInfo(name).fileName();
    std::sort(names.begin(), names.end());
    // Descending name order decides which day stands in the top row and which name first() gives
    // for the drawing below.
    std::reverse(names.begin(), names.end());
    for (const QString &name : std::as_const(names)) {
        // A name that fits the pattern but does not start with a valid date id gets no row.
        const QDate date = controldatefromid(name.left(6));
        if (date.isValid())
            DailyShapelb->addItem(date.toString(platform::userFormatSettings().shortDateFormat));
    }
    if (DailyShapelb->count() > 0) {
        DailyShapelb->setCurrentRow(0);
        const QString daily =
            makedailyshapename(base, controldateid(controldatefromid(names.first().left(6))),
                               m_services.controldays ? m_services.controldays() : QString());
        drawshapes(daily, DailyRightImage, DailyLeftImage, DailyRightCirclbl, DailyLeftCirclbl, false);
    } else {
        drawshapes(QString(), DailyRightImage, DailyLeftImage, DailyRightCirclbl, DailyLeftCirclbl, false);
    }
}

void TControlpage::DailyShapelbClick()
{
    const QListWidgetItem *item = DailyShapelb->currentItem();
    if (!item)
        return;
    // A row holds nothing but its date text, so the day is read back from it. The format has to be
    // the one ShowControlShapes wrote the rows with, or the click finds no date and does nothing.
    const QDate date = QDate::fromString(item->text(), platform::userFormatSettings().shortDateFormat);
    if (!date.isValid())
        return;
    // The display may show two-digit years.
    const QDate full = date.year() < 1950 ? date.addYears(100) : date;
    // The file name is built again from the folder, the date and the current control days, not
    // taken from the listing. If no such file exists, the daily group goes blank.
    const QString daily = makedailyshapename(folder(), controldateid(full),
                                             m_services.controldays ? m_services.controldays() : QString());
    drawshapes(daily, DailyRightImage, DailyLeftImage, DailyRightCirclbl, DailyLeftCirclbl, true);
}

void TControlpage::ResetMasterbtnClick()
{
    erasediskfile(makemastershapename(folder()));
    // The full refresh, check included, follows the erasing, so the page shows what the folder
    // holds now and not the erased master.
    ShowControlShapes(true);
}

void TControlpage::ControlPasswordedChange()
{
    const QString password = Masterdatelbl->text().left(10);
    if (password.isEmpty() || ControlPassworded->text().compare(password, Qt::CaseInsensitive) != 0)
        return;
    ResetMasterbtn->setEnabled(true);
    ResetMasterbtn->setFocus();
    ControlPasswordpnl->setVisible(false);
}

void TControlpage::ControlToleranceedExit()
{
    if (!ControlToleranceEd)
        return;
    // A value that is no tolerance is named once and nothing is saved; the box taking the focus must
    // not tell it again.
    if (m_refusing)
        return;
    // The text becomes hundredths here, and only an accepted value reaches savetolerance. A
    // refused text stays in the box as typed, for the user to correct.
    const ttypedvalue t = readcontroltolerance(ControlToleranceEd->text());
    if (!t.accepted) {
        m_refusing = true;
        showmessagebox(t.message, false, QString());
        m_refusing = false;
        return;
    }
    if (m_services.savetolerance)
        m_services.savetolerance(t.hundredths);
}

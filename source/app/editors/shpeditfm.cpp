// The shape editor window.

#include "app/editors/shpeditfm.h"

#include "app/editors/shapepicture.h"
#include "app/tracereference.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/formresizer.h"
#include "foundation/ui/langfile.h"
#include "tracedata/optics.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int imagesize = 225;
constexpr QPoint imageplace(10, 34);

template <typename T> T *named(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    if constexpr (std::is_same_v<T, QGroupBox>)
        widget->setTitle(text);
    else if constexpr (!std::is_same_v<T, QLineEdit>)
        widget->setText(text);
    return widget;
}

} // namespace

TShpEditfm::TShpEditfm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShpEditfm"));
    setWindowTitle(QStringLiteral("Shape Editor"));
    resize(560, 340);

    Referencelab = named<QLabel>(this, QStringLiteral("Referencelab"), QStringLiteral("{reference}"));
    Referencelab->setGeometry(10, 6, 300, 22);
    QFont bold = Referencelab->font();
    bold.setBold(true);
    Referencelab->setFont(bold);
    filenamelab = named<QLabel>(this, QStringLiteral("filenamelab"), QStringLiteral("{ }"));
    filenamelab->setVisible(false);
    // The job's file and reference, its measures and the fixed area's prompt are data.
    holdsdata(filenamelab);
    holdsdata(Referencelab);
    Image1 = named<QLabel>(this, QStringLiteral("Image1"));
    Image1->setGeometry(QRect(imageplace, QSize(imagesize, imagesize)));
    Image1->installEventFilter(this);

    const int x = 250;
    Nasaled = named<QLineEdit>(this, QStringLiteral("Nasaled"));
    Temporaled = named<QLineEdit>(this, QStringLiteral("Temporaled"));
    Uppered = named<QLineEdit>(this, QStringLiteral("Uppered"));
    Lowered = named<QLineEdit>(this, QStringLiteral("Lowered"));
    DBLed = named<QLineEdit>(this, QStringLiteral("DBLed"));
    Overalled = named<QLineEdit>(this, QStringLiteral("Overalled"));
    Circed = named<QLineEdit>(this, QStringLiteral("Circed"));
    Rotateed = named<QLineEdit>(this, QStringLiteral("Rotateed"));
    // Each caption shares a grid row with its field, so the two stay side by side at every size: the
    // form resizer scales the panel and leaves its rows to the grid.
    auto *sizespanel = new QWidget(this);
    sizespanel->setObjectName(QStringLiteral("Sizespnl"));
    sizespanel->setGeometry(x, 34, 160, 190);
    auto *grid = new QGridLayout(sizespanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (auto [field, name, text] :
         {std::tuple{Nasaled, "Nasallab", "Nasal"}, std::tuple{Temporaled, "Temporallab", "Temporal"},
          std::tuple{Uppered, "Upperlab", "Upper"}, std::tuple{Lowered, "Lowerlab", "Lower"},
          std::tuple{DBLed, "DBLlab", "DBL"}, std::tuple{Overalled, "Overalllab", "Overall"},
          std::tuple{Circed, "Circlab", "Circ. Change"}, std::tuple{Rotateed, "Rotatelab", "Rotate"}}) {
        auto *label = named<QLabel>(sizespanel, QString::fromLatin1(name), QString::fromLatin1(text));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
        // The bridge is kept but not offered; its row takes no room.
        if (field == DBLed) {
            label->setVisible(false);
            field->setVisible(false);
        }
    }
    for (QLineEdit *e : {Overalled, Circed, Rotateed})
        e->setToolTip(QStringLiteral("Expand/Shrink the shape"));

    Alab = named<QLabel>(this, QStringLiteral("Alab"));
    Blab = named<QLabel>(this, QStringLiteral("Blab"));
    Clab = named<QLabel>(this, QStringLiteral("Clab"));
    Alab->setGeometry(x + 170, 34, 110, 22);
    Blab->setGeometry(x + 170, 60, 110, 22);
    Clab->setGeometry(x + 170, 86, 110, 22);
    OrigCirclab = named<QLabel>(this, QStringLiteral("OrigCirclab"));
    OrigCalcCirclab = named<QLabel>(this, QStringLiteral("OrigCalcCirclab"));
    for (QLabel *l : {Alab, Blab, Clab, OrigCirclab, OrigCalcCirclab})
        holdsdata(l);
    OrigCirclab->setVisible(false);
    OrigCalcCirclab->setVisible(false);
    OriginalShapelab =
        named<QLabel>(this, QStringLiteral("OriginalShapelab"), QStringLiteral("Original Shape"));
    OriginalShapelab->setGeometry(50, 262, 150, 20);
    OriginalShapelab->setStyleSheet(
        QStringLiteral("color: red; border-left: 20px solid red; padding-left: 6px"));
    OriginalShapelab->setVisible(false);

    Rightchk = named<QCheckBox>(this, QStringLiteral("Rightchk"), QStringLiteral("Right"));
    Leftchk = named<QCheckBox>(this, QStringLiteral("Leftchk"), QStringLiteral("Left"));
    Rightchk->setGeometry(x + 170, 120, 80, 22);
    Leftchk->setGeometry(x + 170, 144, 80, 22);
    ApplyOthereyechk =
        named<QCheckBox>(this, QStringLiteral("ApplyOthereyechk"), QStringLiteral("Apply to other eye"));
    ApplyOthereyechk->setChecked(true);
    ApplyOthereyechk->setGeometry(x + 170, 170, 140, 22);
    Mirrorchk = named<QCheckBox>(this, QStringLiteral("Mirrorchk"), QStringLiteral("Mirror to other eye"));
    Mirrorchk->setGeometry(x + 170, 194, 140, 22);
    Fixchk = named<QCheckBox>(this, QStringLiteral("Fixchk"), QStringLiteral("Set Fixed Area"));
    Fixchk->setGeometry(x, 232, 130, 22);
    Fixlab = named<QLabel>(this, QStringLiteral("Fixlab"));
    holdsdata(Fixlab);
    Fixlab->setGeometry(x, 256, 200, 20);
    Fixlab->setVisible(false);
    Fliplab = named<QLabel>(this, QStringLiteral("Fliplab"), QStringLiteral("Flip"));
    Fliplab->setGeometry(x + 170, 220, 60, 20);
    Fliplab->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    Fliplab->setCursor(Qt::PointingHandCursor);
    Fliplab->setVisible(false);
    Fliplab->installEventFilter(this);
    Drillgb = named<QGroupBox>(this, QStringLiteral("Drillgb"), QString());
    Drillgb->setGeometry(x + 170, 240, 140, 50);
    Drillbtn = named<QPushButton>(Drillgb, QStringLiteral("Drillbtn"), QStringLiteral("Drill"));
    DrillEBtn = named<QPushButton>(Drillgb, QStringLiteral("DrillEBtn"), QStringLiteral("DrillE"));
    Drillbtn->setGeometry(6, 14, 60, 28);
    DrillEBtn->setGeometry(72, 14, 60, 28);
    // The drill-hole editors open only when pressed: Enter in a field applies it.
    Drillbtn->setAutoDefault(false);
    DrillEBtn->setAutoDefault(false);
    Drillgb->setVisible(false);
    CreateJpegOnSaveChk =
        named<QCheckBox>(this, QStringLiteral("CreateJpegOnSaveChk"), QStringLiteral("Create jpeg on save?"));
    CreateJpegOnSaveChk->setGeometry(x, 280, 160, 22);

    int bx = 10;
    for (auto [button, name, text] :
         {std::tuple{&Reloadbtn, "Reloadbtn", "Reload"}, std::tuple{&Applybtn, "Applybtn", "Apply"},
          std::tuple{&Savebtn, "Savebtn", "Save"}, std::tuple{&CentreBtn, "CentreBtn", "Centre"},
          std::tuple{&Closebtn, "Closebtn", "Close"}}) {
        *button = named<QPushButton>(this, QString::fromLatin1(name), QString::fromLatin1(text));
        (*button)->setGeometry(bx, 304, 90, 28);
        (*button)->setAutoDefault(false);
        bx += 100;
    }

    for (QLineEdit *field : {Nasaled, Temporaled, Uppered, Lowered, Overalled, Circed, Rotateed})
        connect(field, &QLineEdit::returnPressed, this, [this] { ApplybtnClick(); });
    connect(Reloadbtn, &QPushButton::clicked, this, [this] { ReloadbtnClick(); });
    connect(Applybtn, &QPushButton::clicked, this, [this] { ApplybtnClick(); });
    connect(Savebtn, &QPushButton::clicked, this, [this] { SavebtnClick(); });
    connect(CentreBtn, &QPushButton::clicked, this, [this] { CentreBtnClick(); });
    connect(Closebtn, &QPushButton::clicked, this, [this] { ClosebtnClick(); });
    connect(Fixchk, &QCheckBox::toggled, this, [this] { FixchkClick(); });
    connect(Rightchk, &QCheckBox::toggled, this, [this] { RightchkClick(); });
    connect(Leftchk, &QCheckBox::toggled, this, [this] { LeftchkClick(); });
    connect(Drillbtn, &QPushButton::clicked, this, [this] { DrillbtnClick(); });
    connect(DrillEBtn, &QPushButton::clicked, this, [this] { DrillEBtnClick(); });
    FormCreate();
}

TShpEditfm::~TShpEditfm() = default;

void TShpEditfm::FormCreate()
{
    filenamelab->clear();
    CreateJpegOnSaveChk->setVisible(hascommandlineoption(QStringLiteral("SUPER")));
    Langfolder = getexefolder();
    edit.seteye(true);
    setchecked(Rightchk, true);
    setchecked(Leftchk, false);
}

void TShpEditfm::setchecked(QCheckBox *box, bool checked)
{
    const bool was = settingboxes;
    settingboxes = true;
    box->setChecked(checked);
    settingboxes = was;
}

void TShpEditfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TShpEditfm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TShpEditfm::FormActivate()
{
    // The picture is placed by the window: it stays square and is drawn again at its new size.
    if (attachformresizer(this, FormResizer, {Image1}))
        placepicture();
}

void TShpEditfm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placepicture();
}

// The picture grows with the window, as the controls beside it do, as large a square as the room
// it had at the design size holds.
void TShpEditfm::placepicture()
{
    if (!FormResizer || FormResizer->initsize.isEmpty())
        return;
    const double wr = width() / double(FormResizer->initsize.width());
    const double hr = height() / double(FormResizer->initsize.height());
    const auto scaled = [](int v, double ratio) { return static_cast<int>(std::nearbyint(v * ratio)); };
    const int side = std::max(scaled(imagesize, std::min(wr, hr)), 1);
    const QRect place(scaled(imageplace.x(), wr), scaled(imageplace.y(), hr), side, side);
    if (Image1->geometry() == place)
        return;
    Image1->setGeometry(place);
    redraw();
}

void TShpEditfm::LoadLanguages()
{
    langmessdefn translator;
    translator.init(this, Langfolder, QStringLiteral("shape_editor"), currentlangcode,
                    hascommandlineoption(QStringLiteral("CREATE")));
    translator.doscreenparse(this);
    translator.readmessage(OKtoclosemess, QStringLiteral("Discard Changes?"));
    translator.done();
    fittexts();
}

// The check boxes and drill buttons as wide as their texts, which a translation may make longer than
// the English, with room for the font the form resizer rounds up; before the window's layout becomes the
// design the resizer scales, the window grows to hold them.
void TShpEditfm::fittexts()
{
    if (FormResizer)
        return;
    int right = 0;
    for (QCheckBox *box : {Rightchk, Leftchk, ApplyOthereyechk, Mirrorchk, Fixchk}) {
        const int text = box->sizeHint().width();
        if (text > box->width())
            box->resize(static_cast<int>(std::ceil(text * 1.06)) + 2, box->height());
        right = std::max(right, box->geometry().right() + 1);
    }
    // The drill buttons side by side in their group, each as wide as its text.
    constexpr int gap = 6;
    int x = Drillbtn->x();
    for (QPushButton *button : {Drillbtn, DrillEBtn}) {
        // The text with the button's margins and frame (the style's least width for any button left out).
        const int text = button->fontMetrics().horizontalAdvance(button->text()) +
                         button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                         2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int w = text > button->width() ? static_cast<int>(std::ceil(text * 1.06)) + 2 : button->width();
        button->setGeometry(x, button->y(), w, button->height());
        x += w + gap;
    }
    if (x > Drillgb->width())
        Drillgb->resize(x, Drillgb->height());
    right = std::max(right, Drillgb->geometry().right() + 1);
    constexpr int margin = 10;
    if (right > width())
        resize(right + margin, height());
}

void TShpEditfm::FormShow()
{
    informshow = true;
    // Replacing the other eye with a mirror image is chosen for the job in hand.
    Mirrorchk->setChecked(false);
    const QString file = filenamelab->text();
    const QString reference = Referencelab->text();
    LoadLanguages();
    filenamelab->setText(file);
    Referencelab->setText(reference);
    fixarea = tfixobj();
    fixarea.clear();
    edit.seteye(true);
    setchecked(Rightchk, true);
    setchecked(Leftchk, false);
    loadjob();
    // A job of one eye opens on that eye: the empty one has no sides to change.
    if (edit.flipshown && edit.newlist.readcount() <= 10) {
        edit.seteye(!edit.usingright);
        setchecked(Rightchk, edit.usingright);
        setchecked(Leftchk, edit.usingleft);
        loadjob();
    }
    informshow = false;
}

void TShpEditfm::fillsizes()
{
    const tshapesizes s = edit.sizes();
    Nasaled->setText(hundredthstostr(s.nasal));
    Temporaled->setText(hundredthstostr(s.temporal));
    Uppered->setText(hundredthstostr(s.upper));
    Lowered->setText(hundredthstostr(s.lower));
    DBLed->setText(hundredthstostr(s.dbl));
    Alab->setText(QStringLiteral("A ") + hundredthstostr(s.a));
    Blab->setText(QStringLiteral("B ") + hundredthstostr(s.b));
    Clab->setText(QStringLiteral("C ") + hundredthstostr(s.circ));
}

// The working shape filled, the loaded shape of the edited eye as a red outline over it.
void TShpEditfm::drawworking()
{
    workingshown = true;
    picture = shapewithoriginal(edit.newlist, edit.edited(), Image1->width(), Image1->height());
    Image1->setPixmap(picture);
}

// The picture at the label's size: the loaded shape until a change is applied, then the working one.
void TShpEditfm::redraw()
{
    if (workingshown) {
        drawworking();
        return;
    }
    drawshapeon(Image1, edit.edited());
    picture = Image1->pixmap();
}

// Reload drops the changes applied since the job was loaded: that is asked first, and No keeps them.
void TShpEditfm::ReloadbtnClick()
{
    if (!closequery())
        return;
    loadjob();
}

void TShpEditfm::loadjob()
{
    // The fixed area belongs to the shape it was clicked on and goes with it; the fields still show
    // that shape, so nothing is applied on the way (unticking by hand applies them).
    if (Fixchk->isChecked()) {
        const QSignalBlocker quiet(Fixchk);
        Fixchk->setChecked(false);
    }
    edit.clearfixedarea();
    fixarea.clear();
    Fixlab->setVisible(false);
    Showoriginal(false);
    if (filenamelab->text().isEmpty())
        return;
    edit.load(filenamelab->text());
    stamp.take(filenamelab->text());
    Drillgb->setVisible(edit.drillshown);
    if (edit.drillshown)
        ApplyOthereyechk->setChecked(true);
    ApplyOthereyechk->setEnabled(!edit.drillshown);
    Fliplab->setVisible(edit.flipshown);
    workingshown = false;
    redraw();
    OrigCirclab->setText(inttostrsafe(edit.origcirc));
    OrigCalcCirclab->setText(inttostrsafe(edit.origcalccirc));
    fillsizes();
    // What was typed for the job as it was is dropped with it, and never meets the next job.
    Overalled->clear();
    Circed->clear();
    Rotateed->clear();
}

tshapeedits TShpEditfm::typededits() const
{
    return {Nasaled->text(),   Temporaled->text(), Uppered->text(), Lowered->text(),
            Overalled->text(), Circed->text(),     Rotateed->text()};
}

bool TShpEditfm::ApplybtnClick()
{
    const tshapeedits edits = typededits();
    QString message;
    if (edit.apply(edits, &message) != tshapeedit::tresult::applied) {
        showmessagebox(message, true, windowTitle());
        return false;
    }
    // A one-off change is taken once: applied, its fields empty again.
    if (!edits.overall.trimmed().isEmpty() || !edits.circchange.trimmed().isEmpty() ||
        !edits.rotate.trimmed().isEmpty()) {
        Overalled->clear();
        Circed->clear();
        Rotateed->clear();
    }
    fillsizes();
    if (edit.showoriginal)
        Showoriginal(true);
    drawworking();
    return true;
}

// Centre shows the sizes anew, which drops the side sizes typed but not applied: that is asked first.
// It keeps the applied changes and the one-off changes typed.
void TShpEditfm::CentreBtnClick()
{
    tshapeedits sides = typededits();
    sides.overall.clear();
    sides.circchange.clear();
    sides.rotate.clear();
    if (!discardquery(false, sides))
        return;
    edit.centre();
    drawworking();
    fillsizes();
}

// The records of the copy, or none when the other eye cannot take the changes: the user is then told
// why.
QStringList TShpEditfm::copyrecords()
{
    QString refusal;
    const QStringList records = edit.copyrecords(Referencelab->text(), ApplyOthereyechk->isChecked(),
                                                 Mirrorchk->isChecked(), &refusal);
    if (!refusal.isEmpty())
        showmessagebox(refusal, true, windowTitle());
    return records;
}

// The copy, or why nothing may be written: the user is told and false returned. Records refused on the
// way (empty) were said already.
bool TShpEditfm::copyallowed(const QStringList &records)
{
    if (records.isEmpty())
        return false;
    const QString refusal = tshapeedit::checkcopy(records, edit.asreadrecords);
    if (refusal.isEmpty())
        return true;
    showmessagebox(refusal, true, windowTitle());
    return false;
}

bool TShpEditfm::writecopy(const QStringList &records, bool *declined)
{
    if (declined)
        *declined = false;
    if (!copyallowed(records))
        return false;
    if (stamp.changed() &&
        askyesno(jobchangedquestion(filenamelab->text()), QLatin1Char('0')) != QLatin1Char('1')) {
        if (declined)
            *declined = true;
        return false;
    }
    // An earlier copy is a job in the list of its own (it may have gained holes since): it is replaced
    // only when the user says so.
    const QString target = tshapeedit::copyname(filenamelab->text());
    if (QFileInfo::exists(target) &&
        askyesno(programmessage(QStringLiteral("The job %1 exists already. Replace it?"))
                     .arg(tracereference(target)),
                 QLatin1Char('0')) != QLatin1Char('1')) {
        if (declined)
            *declined = true;
        return false;
    }
    QString copy;
    QString failure;
    if (!edit.writecopy(records, CreateJpegOnSaveChk->isChecked(), &copy, &failure)) {
        // The member that failed is named: the copy, or its picture.
        showmessagebox(programmessage(QStringLiteral("Could not write ")) + copy +
                           (failure.isEmpty() ? QString() : QStringLiteral(": ") + failure),
                       true, windowTitle());
        return false;
    }
    return true;
}

void TShpEditfm::SavebtnClick()
{
    if (!ApplybtnClick())
        return;
    if (writecopy(copyrecords()))
        done(mrok);
}

void TShpEditfm::FliplabClick()
{
    // What is typed is applied first, as Save applies it, so the flipped shape carries it.
    if (!ApplybtnClick() || !edit.flip())
        return;
    setchecked(Rightchk, edit.usingright);
    setchecked(Leftchk, edit.usingleft);
    // The edits now show the flipped shape, so Save's Apply changes nothing more.
    fillsizes();
    SavebtnClick();
}

void TShpEditfm::FixchkClick()
{
    if (Fixchk->isChecked()) {
        if (fixarea.startmissing())
            fixarea.setstart();
        else if (fixarea.endmissing())
            fixarea.setend();
        Fixlab->setText(fixarea.prompt());
        Fixlab->setVisible(!Fixlab->text().isEmpty());
        return;
    }
    edit.clearfixedarea();
    fixarea.clear();
    Fixlab->setVisible(false);
    ApplybtnClick();
}

void TShpEditfm::Image1MouseUp(int x, int y)
{
    auto mark = [this](int px, int py, const QColor &colour) {
        if (px < 1 || py < 1 || picture.isNull())
            return;
        QPainter painter(&picture);
        painter.setPen(colour);
        for (const QPoint &p :
             {QPoint(px, py), QPoint(px - 1, py), QPoint(px + 1, py), QPoint(px, py - 1), QPoint(px, py + 1)})
            painter.drawPoint(p);
        painter.end();
        Image1->setPixmap(picture);
    };
    const double angle = pointangle(x - Image1->width() / 2, Image1->height() / 2 - y);
    if (fixarea.fixaction == tfixobj::waitstart) {
        fixarea.startpx = x;
        fixarea.startpy = y;
        mark(x, y, Qt::yellow);
        fixarea.startangle = angle;
        fixarea.setend();
        Fixlab->setText(fixarea.prompt());
    } else if (fixarea.fixaction == tfixobj::waitend) {
        fixarea.endpx = x;
        fixarea.endpy = y;
        mark(x, y, Qt::green);
        fixarea.endangle = angle;
        edit.setfixedarea(fixarea.startangle, fixarea.endangle);
        ApplybtnClick();
        fixarea.setdone();
        Fixlab->clear();
        Fixlab->setVisible(false);
    }
}

void TShpEditfm::RightchkClick()
{
    if (settingboxes)
        return;
    eyechosen(Rightchk->isChecked());
}

void TShpEditfm::LeftchkClick()
{
    if (settingboxes)
        return;
    eyechosen(!Leftchk->isChecked());
}

// Another eye reloads the job, which drops the changes applied to this one: that is asked first, and
// No keeps the eye and its changes. A job file changed on disk since it was read (a retrace) is read
// again only when the user says so, as Save asks before it writes.
void TShpEditfm::eyechosen(bool right)
{
    if (!informshow && right != edit.usingright &&
        (!closequery() ||
         (stamp.changed() && askyesno(jobchangedreadquestion(filenamelab->text()), QLatin1Char('0')) !=
                                 QLatin1Char('1')))) {
        setchecked(Rightchk, edit.usingright);
        setchecked(Leftchk, edit.usingleft);
        return;
    }
    setchecked(Rightchk, right);
    setchecked(Leftchk, !right);
    edit.seteye(right);
    if (!informshow)
        loadjob();
}

void TShpEditfm::DrillbtnClick()
{
    drillroad(rundrilleditor);
}

void TShpEditfm::DrillEBtnClick()
{
    drillroad(rundrilleeditor);
}

// The drill-hole editors work on a scratch job in the local data folder that holds the copy as Save
// would write it: the edited shapes with their moved holes. The holes they leave there go into that
// same copy, so either road writes what Save writes plus the new holes, and the job itself is never
// written.
void TShpEditfm::drillroad(const std::function<bool(const QString &, const QString &)> &editor)
{
    if (!ApplybtnClick())
        return;
    QStringList records = copyrecords();
    if (!copyallowed(records))
        return;
    const QString scratch = getlocalfolder() + QStringLiteral("drillapply.oma");
    QDir().mkpath(getlocalfolder());
    tomafileobj job;
    job.omalist = records;
    job.listtoomastr();
    if (!job.writeomafile(scratch)) {
        showmessagebox(filewritefailure(scratch, lastfileerror), true, windowTitle());
        return;
    }
    if (!editor || !editor(scratch, Referencelab->text()))
        return;
    if (!tshapeedit::takedrilllines(scratch, records)) {
        showmessagebox(programmessage(QStringLiteral("Could not read ")) + scratch, true, windowTitle());
        return;
    }
    // The holes the editor applied live only in these records: a No on the way drops them, and the
    // user is told so; the shape editor stays open with its own changes.
    bool declined = false;
    if (writecopy(records, &declined))
        done(mrok);
    else if (declined)
        showmessagebox(programmessage(QStringLiteral("Nothing was saved: the holes applied in the drill "
                                                     "window were not written to any job.")),
                       true, windowTitle());
}

void TShpEditfm::Showoriginal(bool show)
{
    OriginalShapelab->setVisible(show);
}

bool TShpEditfm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == Image1)
            Image1MouseUp(mouse->position().toPoint().x(), mouse->position().toPoint().y());
        else if (watched == Fliplab && mouse->button() == Qt::LeftButton)
            FliplabClick();
    }
    return QDialog::eventFilter(watched, event);
}

// Applied changes, and what was typed but not applied, are kept only by Save: closing without it asks
// first, No keeping the window open.
bool TShpEditfm::closequery()
{
    return discardquery(edit.modified, typededits());
}

// "Discard Changes?" when applied changes or what was typed (edits) would be dropped; true when nothing
// would be, or the user says Yes.
bool TShpEditfm::discardquery(bool applied, const tshapeedits &edits)
{
    if (!applied && !edit.typedbutnotapplied(edits))
        return true;
    return askyesno(OKtoclosemess, QLatin1Char('0')) == QLatin1Char('1');
}

void TShpEditfm::ClosebtnClick()
{
    if (closequery())
        done(mrcancel);
}

void TShpEditfm::reject()
{
    if (closequery())
        done(mrcancel);
}

void TShpEditfm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TShpEditfm::FormClose()
{
    edit.seteye(true);
    setchecked(Rightchk, true);
    setchecked(Leftchk, false);
    edit.load(QString());
    fixarea = tfixobj();
    fixarea.clear();
    stamp.clear();
    filenamelab->clear();
    saveformposition(this);
}

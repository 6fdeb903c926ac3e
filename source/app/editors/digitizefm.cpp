// The on-screen digitizer window.

#include "app/editors/digitizefm.h"
#include "app/editors/jobstamp.h"
#include "app/jobfamily.h"

#include "app/pages/importexport.h"
#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/typedvalue.h"
#include "app/userconst.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/filelookup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace
{

constexpr int topstrip = 56;
constexpr int bottomstrip = 40;
const QString supportaddress = QStringLiteral("support@example.com");

template <typename T> T *named(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (!std::is_same_v<T, QLineEdit> && !std::is_same_v<T, QWidget>)
        w->setText(text);
    return w;
}

} // namespace

// ---- Sizeable panel -------------------------------------------------------------------------------------

TSizeablePanel::TSizeablePanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setMouseTracking(true);
}

void TSizeablePanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(0, 10, width(), 10);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 11, width(), 11);
    painter.setPen(palette().color(QPalette::Mid));
    for (int i = 3; i <= 9; i += 3)
        painter.drawLine(width() - i, height() - 1, width() - 1, height() - i);
}

void TSizeablePanel::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (p.x() >= width() - grip && p.y() >= height() - grip) {
            dragging = tdrag::sizing;
            setCursor(Qt::SizeFDiagCursor);
        } else if (p.y() < grip) {
            dragging = tdrag::moving;
            setCursor(Qt::SizeAllCursor);
        }
        if (dragging != tdrag::none) {
            last = event->globalPosition().toPoint();
            // The panel keeps the mouse until the release, as every pressed widget does.
            raise();
            return;
        }
    }
    QFrame::mousePressEvent(event);
}

void TSizeablePanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint now = event->globalPosition().toPoint();
    const QPoint delta = now - last;
    if (dragging == tdrag::sizing) {
        resize(std::max(width() + delta.x(), 2 * grip), std::max(height() + delta.y(), 2 * grip));
        last = now;
    } else if (dragging == tdrag::moving) {
        move(std::max(x() + delta.x(), 0), std::max(y() + delta.y(), 0));
        last = now;
    } else {
        const QPoint p = event->position().toPoint();
        if (p.x() >= width() - grip && p.y() >= height() - grip)
            setCursor(Qt::SizeFDiagCursor);
        else
            unsetCursor();
    }
    QFrame::mouseMoveEvent(event);
}

void TSizeablePanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragging != tdrag::none) {
        dragging = tdrag::none;
        unsetCursor();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// ---- Digitizer window -----------------------------------------------------------------------------------

TDigitizeufm::TDigitizeufm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Digitizeufm"));
    setWindowTitle(QStringLiteral("Digitizer"));
    resize(1000, 700);

    Instructlab = named<QLabel>(this, "Instructlab", QStringLiteral("{Instructions}"));
    QFont big = Instructlab->font();
    big.setPixelSize(16);
    big.setBold(true);
    Instructlab->setFont(big);
    Instructlab->installEventFilter(this);
    Eyemesslab = named<QLabel>(this, "Eyemesslab");
    Versionlab = named<QLabel>(this, "Versionlab", QStringLiteral("v1.7"));
    Markbtn = named<QPushButton>(this, "Markbtn", QStringLiteral("MARK"));
    Drawarea = named<QWidget>(this, "Drawarea");
    Drawarea->setAutoFillBackground(true);
    QPalette white = Drawarea->palette();
    white.setColor(QPalette::Window, Qt::white);
    Drawarea->setPalette(white);
    Drawarea->setMouseTracking(false);
    Drawarea->installEventFilter(this);

    Closebtn = named<QPushButton>(this, "Closebtn", QStringLiteral("Close"));
    Recalcbtn = named<QPushButton>(this, "Recalcbtn", QStringLiteral("Recalculate"));
    Calibratebtn = named<QPushButton>(this, "Calibratebtn", QStringLiteral("Calibrate"));
    Reportlab = named<QLabel>(this, "Reportlab", QStringLiteral("Report Problem"));
    Reportlab->setStyleSheet(QStringLiteral("QLabel:hover { text-decoration: underline }"));
    Reportlab->setCursor(Qt::PointingHandCursor);
    Reportlab->installEventFilter(this);
    CommaChk = named<QCheckBox>(this, "CommaChk", QStringLiteral("OMA Comma"));
    Restartbtn = named<QPushButton>(this, "Restartbtn", QStringLiteral("Clear"));
    for (QPushButton *b : {Markbtn, Closebtn, Recalcbtn, Calibratebtn, Restartbtn})
        b->setAutoDefault(false);

    // The details: one row a field (caption, edit, validity box, proposal), its error line below it,
    // so an error never covers the next field; the panel never gets smaller than its rows.
    DetailsGb = new TSizeablePanel(this);
    DetailsGb->setObjectName(QStringLiteral("DetailsGb"));
    auto *details = new QGridLayout(DetailsGb);
    details->setSizeConstraint(QLayout::SetMinimumSize);
    details->setContentsMargins(10, TSizeablePanel::grip + 8, 10, TSizeablePanel::grip + 2);
    details->setHorizontalSpacing(6);
    details->setVerticalSpacing(2);
    details->setColumnStretch(4, 1);
    int row = 0;
    auto field = [&](const char *name, const QString &caption, QLineEdit *&edit) {
        auto *label = new QLabel(caption, DetailsGb);
        edit = named<QLineEdit>(DetailsGb, name);
        edit->setFixedWidth(80);
        label->setBuddy(edit);
        edit->installEventFilter(this);
        details->addWidget(label, row, 0);
        details->addWidget(edit, row, 1);
    };
    field("Jobed", QStringLiteral("Job"), Jobed);
    Paneleyelab = named<QLabel>(DetailsGb, "Paneleyelab");
    details->addWidget(Paneleyelab, row, 3, 1, 2);
    ++row;
    for (auto [edit, err, ok, prop, name, caption, nerr, nok, nprop] :
         {std::tuple{&Widthed, &Widtherr, &Widthok, &Widthprop, "Widthed", "Width", "Widtherr", "Widthok",
                     "Widthprop"},
          std::tuple{&Depthed, &Deptherr, &Depthok, &Depthprop, "Depthed", "Depth", "Deptherr", "Depthok",
                     "Depthprop"},
          std::tuple{&DBLed, &DBLerr, &DBLok, static_cast<QLabel **>(nullptr), "DBLed", "DBL", "DBLerr",
                     "DBLok", ""}}) {
        field(name, QString::fromLatin1(caption), *edit);
        *ok = named<QCheckBox>(DetailsGb, nok);
        (*ok)->setEnabled(false);
        details->addWidget(*ok, row, 2);
        if (prop) {
            *prop = named<QLabel>(DetailsGb, nprop);
            details->addWidget(*prop, row, 3);
        }
        ++row;
        *err = named<QLabel>(DetailsGb, nerr);
        (*err)->setStyleSheet(QStringLiteral("color: red"));
        // The line is there while empty, so the rows below do not move when a message comes.
        (*err)->setMinimumHeight((*err)->fontMetrics().height());
        details->addWidget(*err, row, 0, 1, 5);
        ++row;
    }
    Frametyperg = new QGroupBox(QStringLiteral("Frame Type"), DetailsGb);
    Frametyperg->setObjectName(QStringLiteral("Frametyperg"));
    Frametypegroup = new QButtonGroup(this);
    auto *types = new QHBoxLayout(Frametyperg);
    for (const QString &t : {QStringLiteral("Plastic"), QStringLiteral("Metal"), QStringLiteral("Supra"),
                             QStringLiteral("Rimless")}) {
        auto *b = new QRadioButton(t, Frametyperg);
        types->addWidget(b);
        Frametypegroup->addButton(b, Frametypegroup->buttons().size());
    }
    Frametyperg->setVisible(false);
    details->addWidget(Frametyperg, row++, 0, 1, 5);
    OKbtn = named<QPushButton>(DetailsGb, "OKbtn", QStringLiteral("OK"));
    Cancelbtn = named<QPushButton>(DetailsGb, "Cancelbtn", QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKbtn);
    buttons->addWidget(Cancelbtn);
    details->setRowMinimumHeight(row++, 6);
    details->addLayout(buttons, row, 0, 1, 5);
    OKbtn->setDefault(true);
    OKbtn->setEnabled(false);
    DetailsGb->resize(DetailsGb->sizeHint().expandedTo(QSize(360, 250)));
    DetailsGb->setVisible(false);

    connect(Markbtn, &QPushButton::clicked, this, [this] { Panel1Click(); });
    connect(Closebtn, &QPushButton::clicked, this, [this] { ClosebtnClick(); });
    connect(Recalcbtn, &QPushButton::clicked, this, [this] { RecalcbtnClick(); });
    connect(Calibratebtn, &QPushButton::clicked, this, [this] { CalibratebtnClick(); });
    connect(Restartbtn, &QPushButton::clicked, this, [this] { RestartbtnClick(); });
    connect(CommaChk, &QCheckBox::clicked, this, [this] { CommaChkClick(); });
    connect(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });
    connect(Cancelbtn, &QPushButton::clicked, this, [this] { CancelbtnClick(); });
    for (QLineEdit *e : {Widthed, Depthed, DBLed, Jobed})
        connect(e, &QLineEdit::textChanged, this, [this] { checkokbtn(); });
    setminimum();
    layoutcontrols();
}

TDigitizeufm::~TDigitizeufm() = default;

QList<QWidget *> TDigitizeufm::bottomcontrols() const
{
    return {Closebtn, Recalcbtn, Calibratebtn, Reportlab, CommaChk, Restartbtn};
}

// Each control of the bottom strip as wide as its text needs, 110 pixels at least.
static int stripwidth(const QWidget *w)
{
    return std::max(110, w->sizeHint().width());
}

// The window never gets narrower than its bottom strip nor lower than the details panel needs.
void TDigitizeufm::setminimum()
{
    int w = 10;
    for (const QWidget *c : bottomcontrols())
        w += stripwidth(c) + 10;
    const QSize panel = DetailsGb->minimumSizeHint().expandedTo(DetailsGb->minimumSize());
    setMinimumSize(std::max(w, panel.width() + 20), topstrip + bottomstrip + panel.height() + 8);
}

void TDigitizeufm::layoutcontrols()
{
    Instructlab->setGeometry(10, 4, std::max(width() - 160, 0), 22);
    Eyemesslab->setGeometry(width() - 150, 4, 100, 22);
    Versionlab->setGeometry(width() - 40, 4, 36, 20);
    Markbtn->setGeometry(0, 28, width(), 26);
    Drawarea->setGeometry(0, topstrip, width(), height() - topstrip - bottomstrip);
    int x = 10;
    const int by = height() - bottomstrip + 6;
    for (QWidget *w : bottomcontrols()) {
        const int cw = stripwidth(w);
        w->setGeometry(x, by, cw, 28);
        x += cw + 10;
    }
    DetailsGb->move(std::max((width() - DetailsGb->width()) / 2 - 2, 0),
                    std::max((height() - DetailsGb->height()) / 2 - 2, topstrip));
}

void TDigitizeufm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutcontrols();
}

void TDigitizeufm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // The texts may have been translated since the window was made.
        setminimum();
        FormShow();
    }
}

void TDigitizeufm::FormShow()
{
    digi.clear();
    hidedetails();
    bool comma = false;
    digi.readscaling(comma);
    CommaChk->setChecked(comma);
    Recalcbtn->setEnabled(false);
    QString value;
    if (hascommandlineoption(QStringLiteral("MAX")))
        setWindowState(windowState() | Qt::WindowMaximized);
    QString output;
    const bool hasoutput = getcommandlineoption(QStringLiteral("OUTPUT"), output) && !output.isEmpty();
    // A calling program may write the folder with "\" between its names: it is the same folder, so its
    // jobs are looked up, refused and written there as in a folder written with "/".
    if (hasoutput) {
        output = platform::folderWithSlash(output);
        omaoutputname = output;
    }
    if (getcommandlineoption(QStringLiteral("ORDNO"), value) && !value.isEmpty()) {
        Jobed->setText(value);
        Jobed->setEnabled(false);
        if (hasoutput)
            omaoutputname = tdigitizer::outputfile(output, value);
    }
    if (getcommandlineoption(QStringLiteral("POINTS"), value)) {
        QString refusal;
        pPoints = tdigitizer::tracepoints(value, refusal);
        // A POINTS= that is no count of a trace is said once; the trace keeps its 128 points.
        if (!refusal.isEmpty() && !pointsrefusalsaid) {
            pointsrefusalsaid = true;
            showmessagebox(refusal, true, windowTitle());
        }
    }
    ShowInstruction();
}

void TDigitizeufm::ShowInstruction()
{
    const int mode = digi.currentmode;
    const QString text = tdigitizer::instruction(mode);
    Instructlab->setText(text.isEmpty() ? QString::number(mode) : text);
    const bool calibrating = mode >= tdigitizer::calstarta && mode <= tdigitizer::calendb;
    Instructlab->setStyleSheet(calibrating ? QStringLiteral("color: red") : QStringLiteral("color: #3399ff"));
    Eyemesslab->setText(digi.eyetext);
    Drawarea->update();
}

void TDigitizeufm::areapress(Qt::MouseButton button, const QPoint &p)
{
    if (DetailsGb->isVisible())
        return;
    if (button == Qt::RightButton) {
        Panel1Click();
        return;
    }
    digi.click(p.x(), p.y());
    ShowInstruction();
}

void TDigitizeufm::areamove(const QPoint &p)
{
    if (digi.drag(p.x(), p.y()))
        Drawarea->update();
}

void TDigitizeufm::arearelease()
{
    digi.release();
}

void TDigitizeufm::Panel1Click()
{
    if (DetailsGb->isVisible())
        return;
    digi.mark();
    if (!digi.message.isEmpty())
        showmessagebox(digi.message, true, windowTitle());
    if (digi.currentmode == tdigitizer::nasal)
        Recalcbtn->setEnabled(true);
    if (digi.currentmode == tdigitizer::details)
        setdetailsgb();
    ShowInstruction();
}

void TDigitizeufm::setdetailsgb()
{
    const int w = digi.proposedwidth();
    const int d = digi.proposeddepth();
    Widthprop->setText(hundredthstostr(w));
    Depthprop->setText(hundredthstostr(d));
    Widthed->setText(hundredthstostr(tdigitizer::roundtohalfmm(w)));
    Depthed->setText(hundredthstostr(tdigitizer::roundtohalfmm(d)));
    DBLed->clear();
    Paneleyelab->setText(digi.eyetext);
    for (QLabel *l : {Widtherr, Deptherr, DBLerr})
        l->clear();
    layoutcontrols();
    DetailsGb->setVisible(true);
    DetailsGb->raise();
    if (Jobed->isEnabled())
        Jobed->setFocus();
    else
        Widthed->setFocus();
    checkokbtn();
}

bool TDigitizeufm::validate(QLineEdit *field, QLabel *error, QCheckBox *ok,
                            bool (*check)(const QString &, QString &))
{
    QString message;
    const bool valid = check(field->text(), message);
    error->setText(message);
    ok->setChecked(valid);
    return valid;
}

void TDigitizeufm::checkokbtn()
{
    const bool w = validate(Widthed, Widtherr, Widthok, &tdigitizer::validwidth);
    const bool d = validate(Depthed, Deptherr, Depthok, &tdigitizer::validdepth);
    const bool b = validate(DBLed, DBLerr, DBLok, &tdigitizer::validdbl);
    if (Frametypegroup->checkedId() < 0)
        Frametypegroup->button(0)->setChecked(true);
    OKbtn->setEnabled(w && d && b && Frametypegroup->checkedId() >= 0);
}

void TDigitizeufm::hidedetails()
{
    DetailsGb->setVisible(false);
    Frametypegroup->setExclusive(false);
    for (QAbstractButton *b : Frametypegroup->buttons())
        b->setChecked(false);
    Frametypegroup->setExclusive(true);
}

void TDigitizeufm::CancelbtnClick()
{
    DetailsGb->setVisible(false);
    RecalcbtnClick();
}

void TDigitizeufm::RecalcbtnClick()
{
    if (DetailsGb->isVisible()) {
        CancelbtnClick();
        return;
    }
    digi.recalculate();
    Recalcbtn->setEnabled(false);
    ShowInstruction();
}

bool TDigitizeufm::maydropshape()
{
    return !digi.haspointsorshape() ||
           askyesno(programmessage(QStringLiteral("Are you sure?")), QLatin1Char('0')) == QLatin1Char('1');
}

bool TDigitizeufm::RestartbtnClick()
{
    if (!maydropshape())
        return false;
    digi.clear();
    hidedetails();
    Recalcbtn->setEnabled(false);
    ShowInstruction();
    return true;
}

void TDigitizeufm::CalibratebtnClick()
{
    // A No to the question keeps the points or shape: no calibration starts over them.
    if (!RestartbtnClick())
        return;
    digi.startcalibration();
    ShowInstruction();
}

void TDigitizeufm::OKbtnClick()
{
    tdigitizer::report(QStringLiteral("OK pressed"));
    // OK is pressed only with every size accepted; they are read as the checks read them.
    checkokbtn();
    if (!OKbtn->isEnabled())
        return;
    const int w = tdigitizer::typedsize(Widthed->text());
    const int d = tdigitizer::typedsize(Depthed->text());
    const QStringList records =
        digi.makejob(w, d, tdigitizer::typedsize(DBLed->text()), pPoints, CommaChk->isChecked());
    lastwritten = tdigitizer::outputfile(omaoutputname, Jobed->text());
    // The folder may be one the program's start never looks at: a job move a kill cut short there is
    // finished (or put back) before the name is judged, so a job it puts in place is seen by the checks.
    QStringList finished;
    finishjobfamilymoves(QFileInfo(lastwritten).absolutePath(), &finished);
    if (!finished.isEmpty())
        showmessagebox(finished.join(QLatin1Char('\n')), true, windowTitle());
    // The Job field is a reference as capture and import take one: one too long for a job name, one
    // another job of the folder holds, or one whose name differs from another job's only in letter
    // case, is refused and the shape stays for another Job. A job of exactly its name is asked about.
    QString refusal;
    const QString reference = Jobed->text();
    if (!reference.isEmpty() && !referencefitsname(reference))
        refusal = referencetoolongmessage(reference);
    else if (const tjobtwin twin =
                 jobnametwin(QFileInfo(lastwritten).path(), QFileInfo(lastwritten).fileName());
             !reference.isEmpty() && !twin.other.isEmpty())
        refusal = twin.samereference
                      ? programmessage(QStringLiteral("Reference already in use")) + QLatin1Char('\n') +
                            decodejobname(QFileInfo(twin.other).completeBaseName())
                      : jobnametwinmessage(twin.other);
    if (!refusal.isEmpty()) {
        showmessagebox(refusal, true, windowTitle());
        lastwritten.clear();
        if (Jobed->isEnabled())
            Jobed->setFocus();
        return;
    }
    QDir().mkpath(QFileInfo(lastwritten).path());
    tdigitizer::report(lastwritten);
    // A job of that name is replaced only when the user says so; "Lastdraw.oma", the shape without
    // a job, is no job of the list.
    const bool scratch = lastwritten == tdigitizer::outputfile(QString(), QString());
    // The job replaced is the one the question named: one saved under its name while the question was
    // open (a retrace, another program) stays, and the shape stays for another job number.
    tjobstamp replaced;
    replaced.take(lastwritten);
    finished.clear();
    int code = tdigitizer::writejob(lastwritten, records, scratch, &finished);
    if (!finished.isEmpty())
        showmessagebox(finished.join(QLatin1Char('\n')), true, windowTitle());
    if (code == platform::ErrorAlreadyExists) {
        const bool yes = dialogmessage(replacejobquestion(QFileInfo(lastwritten).fileName()),
                                       tmsgdlgtype::confirmation, {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0,
                                       tmsgdlgbtn::no) == mryes;
        const bool changed = yes && replaced.changed();
        if (changed)
            showmessagebox(
                jobchangedtext(lastwritten, programmessage(QStringLiteral("it was kept as it is"))), true,
                windowTitle());
        if (!yes || changed) {
            // The shape stays, so another job number can be typed.
            lastwritten.clear();
            if (Jobed->isEnabled())
                Jobed->setFocus();
            return;
        }
        code = tdigitizer::writejob(lastwritten, records, true);
    }
    if (code != 0) {
        // Nothing was written (a full disk, a read-only folder): the shape stays for another try.
        showmessagebox(filewritefailure(lastwritten, code), true, windowTitle());
        lastwritten.clear();
        return;
    }
    digi.clear();
    hidedetails();
    Recalcbtn->setEnabled(false);
    ShowInstruction();
}

void TDigitizeufm::ReportlabClick()
{
    const QString folder = getfilesfolder() + QStringLiteral("logs/digitizer/");
    QDir().mkpath(folder);
    const QString name =
        folder + platform::clock().now().toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".txt");
    savelisttofile(digi.reportlines(), name);
    // The file is asked to be mailed only when it was written whole.
    if (const int code = lastfileerror; code != 0 || !QFileInfo(name).isFile()) {
        showmessagebox(filewritefailure(name, code), true, windowTitle());
        return;
    }
    showmessagebox(programmessage(QStringLiteral("Please email %1 to %2")).arg(name, supportaddress), false,
                   windowTitle());
}

void TDigitizeufm::CommaChkClick()
{
    if (tdigitizer::savecomma(CommaChk->isChecked()))
        return;
    // A mark not kept is not shown as the setting: the box shows again what the file holds.
    showmessagebox(tdigitizer::settingsnotsaved(), true, windowTitle());
    bool comma = false;
    tdigitizer saved;
    saved.readscaling(comma);
    CommaChk->setChecked(comma);
}

void TDigitizeufm::ClosebtnClick()
{
    if (maydropshape())
        done(mrok);
}

void TDigitizeufm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape is the details' Cancel; otherwise it ends the window as Close does, after the question
    // Clear asks while points or a shape would be lost.
    if (DetailsGb->isVisible()) {
        CancelbtnClick();
        return;
    }
    if (maydropshape())
        done(mrok);
}

// Points in blue, the centre in black, the built shape in red, calibration in magenta.
void TDigitizeufm::paintarea()
{
    QPainter painter(Drawarea);
    auto plus = [&painter](int x, int y) {
        painter.drawPoint(x, y);
        painter.drawPoint(x - 1, y);
        painter.drawPoint(x + 1, y);
        painter.drawPoint(x, y - 1);
        painter.drawPoint(x, y + 1);
    };
    painter.setPen(Qt::blue);
    for (int i = 0; i < tdigitizer::slotcount; ++i)
        if (digi.pixelsx[size_t(i)] != 0)
            plus(digi.pixelsx[size_t(i)], digi.pixelsy[size_t(i)]);
    if (digi.origscreencentx != tdigitizer::notset) {
        painter.setPen(Qt::black);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx != 0 || dy != 0)
                    painter.drawPoint(digi.origscreencentx + dx, digi.origscreencenty + dy);
    }
    if (digi.pixelslist.readcount() > 0) {
        painter.setPen(Qt::red);
        for (int i = 0; i < digi.pixelslist.xlist.size() && i < digi.pixelslist.ylist.size(); ++i)
            painter.drawPoint(digi.screencentx + digi.pixelslist.xlist.value(i),
                              digi.screencenty - digi.pixelslist.ylist.value(i));
    }
    painter.setPen(Qt::magenta);
    for (const QPoint &p : {digi.starta, digi.enda, digi.startb, digi.endb})
        if (p.x() != tdigitizer::notset)
            plus(p.x(), p.y());
    if (digi.enda.x() != tdigitizer::notset)
        painter.drawLine(digi.starta, digi.enda);
    if (digi.endb.x() != tdigitizer::notset)
        painter.drawLine(digi.startb, digi.endb);
}

bool TDigitizeufm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Drawarea) {
        switch (event->type()) {
        case QEvent::Paint:
            paintarea();
            return true;
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(event);
            areapress(m->button(), m->position().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            areamove(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            arearelease();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Instructlab)
            Panel1Click();
        else if (watched == Reportlab)
            ReportlabClick();
    } else if (event->type() == QEvent::KeyPress && DetailsGb->isVisible()) {
        // Enter moves to the next field while the details are shown.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

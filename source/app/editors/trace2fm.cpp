// The trace viewer window.

#include "app/editors/trace2fm.h"

#include "app/editors/shapepicture.h"
#include "app/tracereference.h"
#include "app/userconst.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/ui/formresizer.h"
#include "foundation/ui/langfile.h"
#include "platform/clock.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace
{

// Client size the window starts with. It is twice as wide as high, the same 2:1 shape fitinscreen
// falls back to when a window is too big for its screen.
constexpr int designwidth = 800;
constexpr int designheight = 400;
// Starting side of each square picture. With the left margin of 10 and the gap of 60, the pictures
// span 10 to 310 and 370 to 670, which leaves room at the right edge of the 800 wide window for
// the measures and the "L".
constexpr int designimage = 300;
constexpr int imagegap = 60;
constexpr int imagetop = 40;

QLabel *makelabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Changes only the text colour in a copy of the label's own palette, so the label's other colours
// stay as they are.
void setcolour(QLabel *label, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

TTrace2Fm::TTrace2Fm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Trace2Fm"));
    setWindowTitle(QStringLiteral("Trace Data"));
    resize(designwidth, designheight);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setToolTip(QStringLiteral("Click to redraw"));
    Panel1->setAutoFillBackground(true);
    RImage = makelabel(Panel1, QStringLiteral("RImage"), QString());
    Limage = makelabel(Panel1, QStringLiteral("Limage"), QString());
    Reyelab = makelabel(Panel1, QStringLiteral("Reyelab"), QStringLiteral("R"));
    LEyelab = makelabel(Panel1, QStringLiteral("LEyelab"), QStringLiteral("L"));
    rcirclab = makelabel(Panel1, QStringLiteral("rcirclab"), QString());
    lcirclab = makelabel(Panel1, QStringLiteral("lcirclab"), QString());
    RAlab = makelabel(Panel1, QStringLiteral("RAlab"), QString());
    RBlab = makelabel(Panel1, QStringLiteral("RBlab"), QString());
    LAlab = makelabel(Panel1, QStringLiteral("LAlab"), QString());
    LBLab = makelabel(Panel1, QStringLiteral("LBLab"), QString());
    RFcrvlab = makelabel(Panel1, QStringLiteral("RFcrvlab"), QString());
    LFcrvLab = makelabel(Panel1, QStringLiteral("LFcrvLab"), QString());
    DBLLab = makelabel(Panel1, QStringLiteral("DBLLab"), QStringLiteral("DBL"));
    Rcirccap = makelabel(Panel1, QStringLiteral("Rcirccap"), QStringLiteral("Circ. (mm)"));
    RAcap = makelabel(Panel1, QStringLiteral("RAcap"), QStringLiteral("A (mm)"));
    RBcap = makelabel(Panel1, QStringLiteral("RBcap"), QStringLiteral("B (mm)"));
    RFcrvcap = makelabel(Panel1, QStringLiteral("RFcrvcap"), QStringLiteral("Frame curve"));
    Lcirccap = makelabel(Panel1, QStringLiteral("Lcirccap"), QStringLiteral("Circ. (mm)"));
    LAcap = makelabel(Panel1, QStringLiteral("LAcap"), QStringLiteral("A (mm)"));
    LBcap = makelabel(Panel1, QStringLiteral("LBcap"), QStringLiteral("B (mm)"));
    LFcrvcap = makelabel(Panel1, QStringLiteral("LFcrvcap"), QStringLiteral("Frame curve"));
    DBLcap = makelabel(Panel1, QStringLiteral("DBLcap"), QStringLiteral("DBL (mm)"));
    Errorlab = makelabel(Panel1, QStringLiteral("Errorlab"), QString());
    // The job's measures and its shapes' state are data, never a language file's.
    for (QLabel *l : {rcirclab, lcirclab, RAlab, RBlab, LAlab, LBLab, RFcrvlab, LFcrvLab, DBLLab, Errorlab})
        holdsdata(l);
    Errorlab->setAlignment(Qt::AlignCenter);
    QFont errfont = Errorlab->font();
    errfont.setPixelSize(16);
    Errorlab->setFont(errfont);
    setcolour(Errorlab, Qt::red);
    // The pixmap stretches with its label, so a resize shows the old drawing scaled until the
    // timer has the shapes drawn at the new size.
    for (QLabel *image : {RImage, Limage}) {
        image->setScaledContents(true);
        image->installEventFilter(this);
    }
    Panel1->installEventFilter(this);

    ResizeTimer = new QTimer(this);
    ResizeTimer->setObjectName(QStringLiteral("ResizeTimer"));
    // The timer repeats, so a tick that comes too early for a redraw is simply followed by
    // another; ResizeTimerTimer stops it once it has drawn.
    ResizeTimer->setInterval(500);
    connect(ResizeTimer, &QTimer::timeout, this, [this] { ResizeTimerTimer(); });

    // The picture needs its size before placecontrols runs, because placecontrols takes the side
    // of both pictures from RImage's height.
    RImage->setGeometry(10, imagetop, designimage, designimage);
    placecontrols();
    FormCreate();
}

// Defined here and not in the header because the unique_ptr needs the complete TFormResizer, which
// the header only forward declares.
TTrace2Fm::~TTrace2Fm() = default;

void TTrace2Fm::FormCreate()
{
    langfolder = getexefolder();
}

// The pictures side by side, the measures above each, the bridge between them, the problem below.
void TTrace2Fm::placecontrols()
{
    Panel1->setGeometry(0, 0, width(), height());
    const int side = RImage->height();
    RImage->setGeometry(10, imagetop, side, side);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: a picture at 10 with
    // side 300 ends at 309, so the left one starts at 309 + 1 + 60 = 370.
    Limage->setGeometry(RImage->geometry().right() + 1 + imagegap, imagetop, side, side);
    // Each number under its caption.
    const int captionrow = 2;
    const int row = 18;
    Reyelab->move(RImage->x(), row);
    LEyelab->move(Limage->geometry().right() - 10, row);
    // Each caption gets a quarter of the picture's side but at least 60 pixels. A side of 300
    // gives 75, so the right eye's captions start at 30, 105, 180 and 255; below a side of 240 the
    // step stays at 60. These are only starting places, which fitmeasures then adjusts to the
    // texts.
    const int step = std::max(side / 4, 60);
    auto placerow = [&](int x, std::initializer_list<std::pair<QLabel *, QLabel *>> labels) {
        for (const auto &[caption, value] : labels) {
            caption->setGeometry(x, captionrow, step, 16);
            value->setGeometry(x, row, step, 20);
            x += step;
        }
    };
    placerow(RImage->x() + 20, {{Rcirccap, rcirclab}, {RAcap, RAlab}, {RBcap, RBlab}, {RFcrvcap, RFcrvlab}});
    placerow(Limage->x(), {{Lcirccap, lcirclab}, {LAcap, LAlab}, {LBcap, LBLab}, {LFcrvcap, LFcrvLab}});
    Errorlab->setGeometry(0, height() - 26, width(), 24);
    DBLLab->resize(DBLLab->sizeHint());
    FormResize();
}

void TTrace2Fm::showjob(const QString &path, const QString &caption, const QString &folder,
                        const QString &lang)
{
    shapefilename = path;
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        shapefilename += QStringLiteral(".oma");
    setWindowTitle(caption);
    langfolder = folder;
    language = lang;
    // A visible window gets no new show event, so FormShow would not run and the drawing has to be
    // asked for here. For a hidden one, show() leads through showEvent to FormShow, which draws.
    if (isVisible()) {
        // The window shows the job it names: an open viewer is drawn again for the new job.
        drawshape();
        raise();
        activateWindow();
        return;
    }
    // Shown again at the size it had.
    if (m_setsize.isValid())
        resize(m_setsize);
    // The screen check comes after show(), since the window's frame, which it has to count, is not
    // known before the window is on screen.
    show();
    fitinscreen();
}

QSize TTrace2Fm::screenroom() const
{
    const QScreen *shown = screen();
    if (!shown)
        return {};
    const QRect work = shown->availableGeometry();
    const QRect frame = frameGeometry();
    const QSize extra = frame.size() - geometry().size();
    // Room to the right of and below the window; a window standing too far out for a useful size
    // is given the whole screen and moved onto it (fitinscreen).
    constexpr int least = 340;
    // A part standing out to the left or above adds no room. With a work area 1920 wide, a frame
    // at 100 and 16 pixels of borders, the width is 1920 - 100 - 16 = 1804. A frame at 1700 would
    // leave 204, less than 340, so the whole width less the borders, 1904, is used instead.
    int w = work.right() + 1 - std::max(frame.left(), work.left()) - extra.width();
    int h = work.bottom() + 1 - std::max(frame.top(), work.top()) - extra.height();
    if (w < least)
        w = work.width() - extra.width();
    if (h < least / 2)
        h = work.height() - extra.height();
    return {std::max(w, 1), std::max(h, 1)};
}

void TTrace2Fm::fitinscreen()
{
    const QScreen *shown = screen();
    if (!shown || isMaximized())
        return;
    const QRect work = shown->availableGeometry();
    const QSize extra = frameGeometry().size() - geometry().size();
    QSize size = this->size();
    if (size.width() + extra.width() > work.width() || size.height() + extra.height() > work.height()) {
        // The largest 2:1 size that fits both ways and is no higher than now. A 1600 by 800 window
        // on a 1280 by 700 work area, with borders of 16 and 39, gets min(800, 661, 632) = 632, so
        // 1264 by 632.
        const int h =
            std::min({size.height(), work.height() - extra.height(), (work.width() - extra.width()) / 2});
        size = QSize(2 * h, h);
    }
    // The position is worked out for the new size. The inner std::max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow; a window larger than the work
    // area lands at its top left corner.
    const QPoint at(std::clamp(frameGeometry().left(), work.left(),
                               std::max(work.left(), work.right() + 1 - size.width() - extra.width())),
                    std::clamp(frameGeometry().top(), work.top(),
                               std::max(work.top(), work.bottom() + 1 - size.height() - extra.height())));
    // Moved before it is resized: the resize runs FormCanResize, which measures the screen's room
    // from where the window then stands.
    if (at != frameGeometry().topLeft())
        move(at);
    if (size != this->size())
        resize(size);
}

void TTrace2Fm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TTrace2Fm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must not restart the whole show sequence.
    if (!event->spontaneous())
        FormShow();
}

// The captions are translated before drawing because drawshape lays out the measures by the width
// of their texts. The timer is then started once, so the shapes are drawn again after the window
// has settled at its shown size.
void TTrace2Fm::FormShow()
{
    LoadLanguages();
    CanResizecount = 0;
    FormShown = false;
    drawshape();
    FormShown = true;
    Resizetime = platform::clock().msecsSinceStart();
    ResizeTimer->start();
    CanResizecount = 1;
}

void TTrace2Fm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // This event arrives both when the window gains and when it loses activation; only the gain
    // counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TTrace2Fm::FormActivate()
{
    // The pictures keep the proportions FormCanResize gives them; the resizer sizes the rest. The
    // place saved on a larger screen is brought onto this one.
    if (attachformresizer(this, FormResizer, {RImage, Limage}))
        fitinscreen();
}

void TTrace2Fm::LoadLanguages()
{
    // Reads langfolder, so showjob has to set the folder before it shows the window.
    langmessdefn translator;
    translator.init(this, langfolder, QStringLiteral("orbilex2"), currentlangcode,
                    hascommandlineoption(QStringLiteral("CREATE")));
    translator.doscreenparse(this);
    translator.done();
}

// Takes the proposed size and overwrites both arguments with the size to keep. It does not resize
// the window itself; resizeEvent does that with the result.
void TTrace2Fm::FormCanResize(int &newwidth, int &newheight)
{
    const tviewproportions p = traceviewproportions(newwidth, newheight, RImage->height(), screenroom());
    newheight = p.height;
    newwidth = p.width;
    // A new picture size sets the counter back to 0, so the test below restarts the wait for the
    // redraw. While the picture size stays the same, the counter stays at 1 and further resize
    // events do not put the redraw off.
    if (p.imagechanged) {
        CanResizecount = 0;
        RImage->resize(p.imagesize, p.imagesize);
        Limage->setGeometry(RImage->geometry().right() + 1 + imagegap, Limage->y(), p.imagesize, p.imagesize);
    }
    if (FormShown && CanResizecount < 1) {
        Resizetime = platform::clock().msecsSinceStart();
        ResizeTimer->start();
        ++CanResizecount;
    }
}

void TTrace2Fm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The resize() below can deliver another resize event while this one is still running; the
    // flag makes that inner call return at once.
    if (adjusting)
        return;
    adjusting = true;
    int w = event->size().width();
    int h = event->size().height();
    constexpr int answerslack = 8;
    // With 800 by 400 set, an event of 804 by 397 is taken as the window system's answer, while
    // 820 by 400 is a new size to be proportioned. An answer does not change m_setsize, so small
    // deviations are measured from the same base and cannot add up.
    const bool answer = m_setsize.isValid() && qAbs(w - m_setsize.width()) <= answerslack &&
                        qAbs(h - m_setsize.height()) <= answerslack;
    if (!answer) {
        FormCanResize(w, h);
        m_setsize = QSize(w, h);
        if (w != width() || h != height())
            resize(w, h);
    }
    // Needed for an answer too: the panel and the problem line follow the actual width and height.
    placecontrols();
    adjusting = false;
}

void TTrace2Fm::FormResize()
{
    // The resizer goes first, so the texts are measured as it leaves them. It is null until the
    // window has been activated, and this method already runs from the constructor.
    if (FormResizer)
        FormResizer->ResizeAll();
    const int gapleft = RImage->geometry().right() + 1;
    const int textwidth = QFontMetrics(DBLLab->font()).horizontalAdvance(DBLLab->text());
    // Centred between the pictures: with the gap from 310 to 370 and a text 24 wide, it starts at
    // 310 + (60 - 24) / 2 = 328. A text wider than the gap reaches equally far over both pictures.
    DBLLab->setGeometry(gapleft + (Limage->x() - gapleft - textwidth) / 2, imagetop + RImage->height() / 2,
                        textwidth + 2, DBLLab->sizeHint().height());
    const QSize caption = DBLcap->sizeHint();
    DBLcap->setGeometry(gapleft + (Limage->x() - gapleft - caption.width()) / 2,
                        DBLLab->y() - caption.height(), caption.width(), caption.height());
    // Each eye's measures read whole: the right eye's between its "R" and the left picture, the left
    // eye's from its picture to the window's edge, clear of its "L".
    constexpr int gap = 6;
    // Sized to their texts before the rows are fitted, because the right edge of the "R" is where
    // the right eye's row may begin.
    for (QLabel *eye : {Reyelab, LEyelab})
        eye->resize(eye->sizeHint());
    fitmeasures({{{Rcirccap, rcirclab}, {RAcap, RAlab}, {RBcap, RBlab}, {RFcrvcap, RFcrvlab}}},
                Reyelab->geometry().right() + 1 + gap, Limage->x() - gap);
    fitmeasures({{{Lcirccap, lcirclab}, {LAcap, LAlab}, {LBcap, LBLab}, {LFcrvcap, LFcrvLab}}}, Limage->x(),
                std::min(LEyelab->x(), width()) - gap);
}

// The captions with their numbers under them, left to right from where the layout put them, each as
// wide as its longer text and none over the next. A row too long for its room (a longer language, a
// small window) starts further left, then gets a smaller font, until it fits.
void TTrace2Fm::fitmeasures(const std::array<std::pair<QLabel *, QLabel *>, 4> &row, int left, int right)
{
    constexpr int gap = 6;
    constexpr int smallestfont = 6;
    const auto widthof = [](const std::pair<QLabel *, QLabel *> &pair) {
        return std::max(pair.first->sizeHint().width(), pair.second->sizeHint().width());
    };
    for (;;) {
        // Starts at minus one gap because n captions have only n - 1 gaps between them: widths of
        // 60, 40, 40 and 70 need 210 + 18 = 228.
        int needed = -gap;
        for (const auto &pair : row)
            needed += widthof(pair) + gap;
        if (needed <= right - left)
            break;
        bool smaller = false;
        for (const auto &pair : row) {
            for (QLabel *label : {pair.first, pair.second}) {
                QFont font = label->font();
                // A font is set in points or in pixels, and Qt answers -1 for the other unit, so
                // each label shrinks in its own. Every pass takes one step off all labels still
                // above the smallest size; when none is left the loop ends, even if the row is
                // still too wide.
                if (font.pointSize() > smallestfont) {
                    font.setPointSize(font.pointSize() - 1);
                    label->setFont(font);
                    smaller = true;
                } else if (font.pixelSize() > smallestfont) {
                    font.setPixelSize(font.pixelSize() - 1);
                    label->setFont(font);
                    smaller = true;
                }
            }
        }
        if (!smaller)
            break;
    }
    int needed = -gap;
    for (const auto &pair : row)
        needed += widthof(pair) + gap;
    // From the first caption's place, moved left as far as the row needs; then each after the one
    // before it.
    int x = std::max(left, std::min(row.front().first->x(), right - needed));
    for (const auto &[caption, value] : row) {
        // At this point needed covers this caption and those after it, so right - needed is the
        // last start that still leaves them room. A caption keeps its place unless the one before
        // runs into it: one 90 wide at 105 pushes the next from 180 to 105 + 90 + 6 = 201.
        x = std::max(x, std::min(caption->x(), right - needed));
        const int w = widthof({caption, value});
        caption->setGeometry(x, caption->y(), w, std::max(caption->height(), caption->sizeHint().height()));
        value->setGeometry(x, value->y(), w, std::max(value->height(), value->sizeHint().height()));
        x += w + gap;
        needed -= w + gap;
    }
}

void TTrace2Fm::ResizeTimerTimer()
{
    // Too soon after the last noted resize: the timer keeps running and asks again at its next
    // tick.
    if (!traceviewredrawdue(Resizetime, platform::clock().msecsSinceStart()))
        return;
    ResizeTimer->stop();
    drawshape();
}

void TTrace2Fm::Panel1Click()
{
    drawshape();
}

bool TTrace2Fm::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, since only a mouse event may be read as one. The
    // release is passed on, not swallowed.
    if ((watched == Panel1 || watched == RImage || watched == Limage) &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        Panel1Click();
    return QWidget::eventFilter(watched, event);
}

void TTrace2Fm::followjob(const QList<std::pair<QString, QString>> &renamed)
{
    // Both sides are compared as absolute paths, so a relative and a full name of the same file
    // still match.
    const QString shown = QFileInfo(shapefilename).absoluteFilePath();
    for (const auto &[from, to] : renamed) {
        if (!from.isEmpty() && QFileInfo(from).absoluteFilePath() == shown) {
            shapefilename = to;
            drawshape();
            return;
        }
    }
    // Reached when the shown job was not renamed. Comparing the paths as well catches a name that
    // differs from the one last drawn.
    if (drawn.path() != shapefilename || drawn.changed())
        drawshape();
}

void TTrace2Fm::drawshape()
{
    // Noted before the file is read: a change made while it is read is drawn at the next listing.
    drawn.take(shapefilename);
    // Loaded into a local first, so a failed load leaves view untouched.
    ttraceview next;
    if (!next.load(shapefilename)) {
        // No measure of the job drawn before stays beside a job that is gone: the window names the
        // job it was asked for, or the one it showed, and says its file is missing.
        RImage->setVisible(false);
        Limage->setVisible(false);
        for (QLabel *label : {rcirclab, RAlab, RBlab, RFcrvlab, lcirclab, LAlab, LBLab, LFcrvLab, DBLLab})
            label->clear();
        Errorlab->setText(
            programmessage(QStringLiteral("The job %1 does not exist.")).arg(tracereference(shapefilename)));
        Errorlab->setVisible(true);
        FormShown = true;
        return;
    }
    view = next;
    setWindowTitle(view.caption);
    RImage->setVisible(true);
    Limage->setVisible(true);

    RFcrvlab->setText(view.rfcrv);
    LFcrvLab->setText(view.lfcrv);
    // The normal colour comes from rcirclab, which is not coloured here. Taken from the frame
    // curve labels, it could be the red left by the job shown before.
    const QColor normal = rcirclab->palette().color(QPalette::WindowText);
    setcolour(RFcrvlab, view.fcrvdiffer ? QColor(Qt::red) : normal);
    setcolour(LFcrvLab, view.fcrvdiffer ? QColor(Qt::red) : normal);
    Errorlab->setText(view.errormessage);
    Errorlab->setVisible(!view.errormessage.isEmpty());
    DBLLab->setText(view.dbl);
    drawshapeon(RImage, view.right);
    drawshapeon(Limage, view.left);
    rcirclab->setText(view.rcirc);
    RAlab->setText(view.ra);
    RBlab->setText(view.rb);
    lcirclab->setText(view.lcirc);
    LAlab->setText(view.la);
    LBLab->setText(view.lb);
    // Laid out again only once all the texts are set, as the places and widths depend on them.
    FormResize();
    FormShown = true;
}

void TTrace2Fm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TTrace2Fm::FormClose()
{
    // Otherwise a pending redraw would still read the file after the window is closed; the next
    // FormShow starts the timer again.
    ResizeTimer->stop();
    saveformposition(this);
}

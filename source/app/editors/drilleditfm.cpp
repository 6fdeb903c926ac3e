// The drill-hole editor windows.

#include "app/editors/drilleditfm.h"

#include "app/editors/shapepicture.h"
#include "app/typedvalue.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/formresizer.h"
#include "foundation/ui/langfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

// Shows the drill rows of one job as a grid beside a clickable picture of the shape, and turns
// clicks and typing into calls on the tdrilledit that owns the data. Row values live twice, in the
// controls and in edit.rows: a handler first runs readrows, then changes the rows through edit,
// then runs showrows. While the showing flag is set, control signals raised by filling the grid
// are not taken for typing. The visibility of Apply Changes is the only record of unsaved changes.
// Showing the window reads the job, and closing goes through done, which may ask first.
constexpr int imageside = 300;
// The narrowest a column's caption gets, whatever its text.
constexpr char basewidthproperty[] = "basewidth";
// The smallest side of the picture's panel, so that the layout cannot squeeze the clickable shape
// away when the grid wants the room.
constexpr int minimagesize = 120;
// The size the window opens with when the screen has room; never below what its layout needs.
constexpr QSize designsize(1160, 452);

// The order is only that of the drop-down list. A job may hold a text that is not here: selecttext
// adds it to the row's list rather than lose it.
const QStringList referencelocations{
    QStringLiteral("C"),   QStringLiteral("CF"),  QStringLiteral("CR"),  QStringLiteral("EN"),
    QStringLiteral("ENF"), QStringLiteral("ENR"), QStringLiteral("ET"),  QStringLiteral("ETF"),
    QStringLiteral("ETR"), QStringLiteral("BN"),  QStringLiteral("BNF"), QStringLiteral("BNR"),
    QStringLiteral("BT"),  QStringLiteral("BTF"), QStringLiteral("BTR"), QStringLiteral("R")};

// Makes a plain label look like a link. A QLabel has no clicked signal, so the caller must also
// install the window's event filter on it and eventFilter must have a branch for it.
QLabel *linklabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Selects the text in the list, adding it when missing; empty selects nothing.
void selecttext(QComboBox *combo, const QString &text)
{
    // Index -1 means nothing chosen, and readrows turns it back into an empty text, so an empty
    // eye or reference survives the trip through the control.
    if (text.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    // The search is exact and minds case, so "c" does not match "C" and becomes an item of its
    // own, which stays in this row's list afterwards.
    int index = combo->findText(text);
    if (index < 0) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

} // namespace

// Builds the controls only; no job is read here. The caller puts the job's path into filenamelab,
// and loaddrill takes it from there when the window is shown.
tdrilleditwindow::tdrilleditwindow(tdrilledit::tkind editorkind, QWidget *parent)
    : QDialog(parent), edit(editorkind)
{
    langfolder = getexefolder();
    const bool drille = editorkind == tdrilledit::tkind::drille;
    filenamelab = new QLabel(this);
    filenamelab->setObjectName(QStringLiteral("filenamelab"));
    filenamelab->setVisible(false);
    Referencelab = new QLabel(this);
    Referencelab->setObjectName(QStringLiteral("Referencelab"));
    // The job's file and reference come from the caller, never from a language file.
    holdsdata(filenamelab);
    holdsdata(Referencelab);
    // The picture keeps itself square inside its panel, which takes the room the grid leaves.
    Picturepnl = new QWidget(this);
    Picturepnl->setObjectName(QStringLiteral("Picturepnl"));
    Picturepnl->setMinimumSize(minimagesize, minimagesize);
    Picturepnl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The layout can resize the panel by itself, so eventFilter listens for the panel's own resize
    // to keep the picture square.
    Picturepnl->installEventFilter(this);
    Image1 = new QLabel(Picturepnl);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, imageside, imageside);
    Image1->installEventFilter(this);
    Label13 = new QLabel(QStringLiteral("Click on shape to record drill hole"), this);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setWordWrap(true);

    Gridbox = new QGroupBox(QStringLiteral("Drilling Holes "), this);
    Gridbox->setObjectName(QStringLiteral("Gridbox"));
    // The rows are built before Applybtn exists, so nothing in buildrows may set off setmodified.
    buildrows();

    MakeSlotlab = linklabel(this, QStringLiteral("MakeSlotlab"), QStringLiteral("Make Slot"));
    SplitSlotlab = linklabel(this, QStringLiteral("SplitSlotlab"), QStringLiteral("Split Slot"));
    Savelab = linklabel(this, QStringLiteral("Savelab"),
                        drille ? QStringLiteral("Save/Copy") : QStringLiteral("Save"));
    Loadlab = linklabel(this, QStringLiteral("Loadlab"),
                        drille ? QStringLiteral("Load/Paste") : QStringLiteral("Load"));
    // Hidden until they can do something: checkslots shows the first three by the number of ticked
    // rows, and Loadlab appears when a copy file exists.
    for (QLabel *l : {MakeSlotlab, SplitSlotlab, Savelab, Loadlab}) {
        l->setVisible(false);
        l->installEventFilter(this);
    }
    if (drille) {
        ExplanationLab = linklabel(this, QStringLiteral("ExplanationLab"), QStringLiteral("Explanation"));
        ExplanationLab->installEventFilter(this);
    }
    for (auto [button, name, arrow] :
         {std::tuple{&UpImg, "UpImg", Qt::UpArrow}, std::tuple{&DownImg, "DownImg", Qt::DownArrow},
          std::tuple{&LeftImg, "LeftImg", Qt::LeftArrow},
          std::tuple{&RightImg, "RightImg", Qt::RightArrow}}) {
        *button = new QToolButton(this);
        (*button)->setObjectName(QString::fromLatin1(name));
        (*button)->setArrowType(arrow);
        (*button)->setFixedSize(26, 26);
    }
    Movebylab = new QLabel(QStringLiteral("Move by"), this);
    Movebyed = new QLineEdit(QStringLiteral("0.1"), this);
    Movebyed->setObjectName(QStringLiteral("Movebyed"));
    Movebyed->setFixedWidth(60);
    Movebylab->setBuddy(Movebyed);
    Applybtn = new QPushButton(QStringLiteral("Apply Changes"), this);
    Applybtn->setObjectName(QStringLiteral("Applybtn"));
    Reloadbtn = new QPushButton(QStringLiteral("Reload"), this);
    Reloadbtn->setObjectName(QStringLiteral("Reloadbtn"));
    Reloadbtn->setVisible(false);
    Closebtn = new QPushButton(QStringLiteral("Close"), this);
    Closebtn->setObjectName(QStringLiteral("Closebtn"));
    // In a dialog, Enter presses an auto-default push button. With that off, Enter in a field of
    // the grid neither writes the job nor closes the window.
    for (QPushButton *b : {Applybtn, Reloadbtn, Closebtn})
        b->setAutoDefault(false);

    // Left: the reference, the picture and the slot and copy links; right: the rows, and below them
    // the arrows and the buttons. Layouts keep every column and button inside the window at any size
    // it can take.
    auto *links = new QGridLayout;
    links->addWidget(MakeSlotlab, 0, 0);
    links->addWidget(SplitSlotlab, 0, 1);
    links->addWidget(Savelab, 1, 0);
    links->addWidget(Loadlab, 1, 1);
    if (ExplanationLab)
        links->addWidget(ExplanationLab, 2, 0);
    auto *left = new QVBoxLayout;
    left->addWidget(Referencelab);
    left->addWidget(Picturepnl, 1);
    left->addWidget(Label13);
    left->addLayout(links);
    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {UpImg, DownImg, LeftImg, RightImg})
        buttons->addWidget(b);
    buttons->addSpacing(6);
    buttons->addWidget(Movebylab);
    buttons->addWidget(Movebyed);
    buttons->addStretch(1);
    buttons->addWidget(Applybtn);
    buttons->addWidget(Reloadbtn);
    buttons->addWidget(Closebtn);
    auto *right = new QVBoxLayout;
    right->addWidget(Gridbox, 1);
    right->addLayout(buttons);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    outer->addLayout(left, 1);
    outer->addLayout(right, 3);
    // The opening size gives way to the layout's minimum in each direction separately. fitscreen
    // later cuts it down when the screen is smaller.
    resize(designsize.expandedTo(minimumSizeHint()));

    connect(Applybtn, &QPushButton::clicked, this, [this] { ApplybtnClick(); });
    connect(Closebtn, &QPushButton::clicked, this, [this] { closebuttonclick(); });
    connect(Reloadbtn, &QPushButton::clicked, this, [this] { ReloadbtnClick(); });
    // A step that is no number in range is named, and nothing moves.
    auto step = [this](int sx, int sy) {
        // The step is read when an arrow is pressed, in hundredths of a millimetre: with 0.25
        // typed, the left arrow calls moveby(-25, 0) and the up arrow moveby(0, 25).
        const ttypedvalue typed =
            readtypedvalue(tvaluekind::holecoord, QStringLiteral("Move by"), Movebyed->text());
        if (!typed.accepted) {
            showmessagebox(typed.message, true, windowTitle());
            return;
        }
        moveby(sx * typed.hundredths, sy * typed.hundredths);
    };
    connect(RightImg, &QToolButton::clicked, this, [step] { step(1, 0); });
    connect(LeftImg, &QToolButton::clicked, this, [step] { step(-1, 0); });
    connect(UpImg, &QToolButton::clicked, this, [step] { step(0, 1); });
    connect(DownImg, &QToolButton::clicked, this, [step] { step(0, -1); });
    // Must start hidden, since modified() takes a shown Apply button for unsaved changes.
    Applybtn->setVisible(false);
}

tdrilleditwindow::~tdrilleditwindow() = default;

// Makes the captions and the row controls from two parallel lists, captions and widths, which must
// keep the same length and order: 9 columns for DRILL, 14 for DRILLE. A column added to one needs
// its entry in the other and its place() call at the same position in the row loop.
void tdrilleditwindow::buildrows()
{
    const bool drille = edit.kind == tdrilledit::tkind::drille;
    QStringList captions{QString(), QString(), drille ? QStringLiteral("EyeCode") : QStringLiteral("Eye")};
    if (drille)
        captions << QStringLiteral("Ref Loc");
    captions << QStringLiteral("Start X") << QStringLiteral("Start Y") << QStringLiteral("End X")
             << QStringLiteral("End Y") << QStringLiteral("Diameter") << QStringLiteral("Depth");
    if (drille)
        captions << QStringLiteral("Feature") << QStringLiteral("Angle Mode") << QStringLiteral("Lat Angle")
                 << QStringLiteral("Vert Angle");
    // The narrowest each column gets; the room beyond is shared by the columns that hold text.
    QList<int> widths{18, 22, 40};
    if (drille)
        widths << 52;
    widths << 50 << 50 << 50 << 50 << 50 << 50;
    if (drille)
        widths << 34 << 40 << 50 << 50;
    auto *grid = new QGridLayout(Gridbox);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    for (int c = 0; c < captions.size(); ++c) {
        auto *head = new QLabel(captions.at(c), Gridbox);
        head->setObjectName(QStringLiteral("Head%1").arg(c));
        head->setWordWrap(true);
        // The column's least width is kept on the label itself, so fitcaption can work it out
        // afresh after a translation or a font change.
        head->setProperty(basewidthproperty, widths.at(c));
        // With an ignored size hint the caption claims only its minimum width, so a long text
        // wraps instead of widening its column.
        head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        fitcaption(head);
        grid->addWidget(head, 0, c);
        // The tick and delete columns keep their width. The others share spare room in proportion
        // to their least widths, so Start X at 50 grows by 5 for each 4 that the eye column at 40
        // gets.
        grid->setColumnStretch(c, c < 2 ? 0 : widths.at(c));
    }

    // The rows stay together under their captions; height to spare goes below them.
    grid->setRowStretch(tdrilledit::rowcount + 1, 1);
    for (int r = 0; r < tdrilledit::rowcount; ++r) {
        trowcontrols &row = rowcontrols[size_t(r)];
        const QString n = QString::number(r + 1);
        int col = 0;
        // Names a control and puts it in the next free column of this row. The order of the calls
        // decides the column, so it has to follow the captions.
        auto place = [&](QWidget *w, const QString &name) {
            w->setObjectName(name);
            w->setMinimumWidth(widths.at(col));
            if (col >= 2)
                w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            grid->addWidget(w, r + 1, col++);
        };
        row.slot = new QCheckBox(Gridbox);
        place(row.slot, QStringLiteral("CB") + n);
        if (r == 0)
            row.slot->setToolTip(QStringLiteral("Select for Slot"));
        row.del = new QToolButton(Gridbox);
        row.del->setText(QStringLiteral("X"));
        place(row.del, QStringLiteral("Del") + n + QStringLiteral("img"));
        row.eye = new QComboBox(Gridbox);
        row.eye->addItems({QStringLiteral("B"), QStringLiteral("R"), QStringLiteral("L")});
        // addItems selects the first entry by itself; without this a new row would show eye B
        // though it holds no hole.
        row.eye->setCurrentIndex(-1);
        place(row.eye, QStringLiteral("Eye") + n + QStringLiteral("CB"));
        if (drille) {
            row.ref = new QComboBox(Gridbox);
            row.ref->addItems(referencelocations);
            row.ref->setCurrentIndex(-1);
            place(row.ref, QStringLiteral("RefLoc") + n + QStringLiteral("CB"));
        }
        // The index in row.fields is relied on elsewhere: readrows and showrows map 0 to 5 in this
        // order, the handler below watches field 0, and FormShow hides field 5.
        const char *fieldnames[] = {"StartX", "StartY", "EndX", "EndY", "Diameter", "Depth"};
        for (size_t f = 0; f < row.fields.size(); ++f) {
            row.fields[f] = new QLineEdit(Gridbox);
            place(row.fields[f], QString::fromLatin1(fieldnames[f]) + n + QStringLiteral("ed"));
        }
        if (drille) {
            row.feature = new QLineEdit(Gridbox);
            place(row.feature, QStringLiteral("Feature") + n + QStringLiteral("ed"));
            row.anglemode = new QComboBox(Gridbox);
            row.anglemode->addItems({QStringLiteral("F"), QStringLiteral("A"), QStringLiteral("B")});
            row.anglemode->setCurrentIndex(-1);
            place(row.anglemode, QStringLiteral("AngleModeCB") + n);
            row.latangle = new QLineEdit(Gridbox);
            place(row.latangle, QStringLiteral("latangle") + n + QStringLiteral("ed"));
            row.vertangle = new QLineEdit(Gridbox);
            place(row.vertangle, QStringLiteral("vertangle") + n + QStringLiteral("ed"));
            // Angles are typed only in rows whose angle mode is "A".
            row.latangle->setEnabled(false);
            row.vertangle->setEnabled(false);
        }

        // Connected only after the row's controls have their starting values, so those do not
        // count as changes. A tick only selects a row: it refreshes the links and arrows but does
        // not mark the job as changed.
        connect(row.slot, &QCheckBox::toggled, this, [this] {
            if (!showing)
                checkslots();
        });
        connect(row.del, &QToolButton::clicked, this, [this, r] { DelimgClick(r); });
        for (QComboBox *combo : {row.eye, row.ref, row.anglemode})
            if (combo)
                connect(combo, &QComboBox::currentIndexChanged, this, [this] { setmodified(); });
        // Not held back by the showing flag, so the two angle fields are enabled or disabled when
        // showrows fills the row as well as when the user picks a mode.
        if (row.anglemode)
            connect(row.anglemode, &QComboBox::currentIndexChanged, this, [this, r] { anglemodechanged(r); });
        for (QLineEdit *e : row.fields)
            connect(e, &QLineEdit::textChanged, this, [this] { setmodified(); });
        for (QLineEdit *e : {row.feature, row.latangle, row.vertangle})
            if (e)
                connect(e, &QLineEdit::textChanged, this, [this] { setmodified(); });
        // In simple mode the eye cannot be picked and follows Start X as it is typed. The showing
        // test stops the showrows call below from setting this handler off again.
        connect(row.fields[0], &QLineEdit::textChanged, this, [this, r] {
            if (showing || !edit.simpledrill)
                return;
            // All controls are read first, because showrows writes every row back and would
            // otherwise undo what was typed elsewhere.
            readrows();
            edit.startxchanged(r);
            showrows();
        });
    }
}

// A caption wraps between its words and never cuts one: its column is at least as wide as its
// longest word (and as the narrowest its fields may be).
void tdrilleditwindow::fitcaption(QLabel *head)
{
    int longest = 0;
    for (const QString &word : head->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, head->fontMetrics().horizontalAdvance(word));
    // Two pixels are added to the longest word: in a column of 50 whose longest word measures 56
    // the minimum becomes 58, while a word of 30 leaves it at 50.
    head->setMinimumWidth(std::max(head->property(basewidthproperty).toInt(), longest + 2));
}

// Finds the captions by their object names, Head0 onwards, so a caption named otherwise is not
// refitted. Has to run after anything that changes their text or font.
void tdrilleditwindow::fitcaptions()
{
    for (QLabel *head : Gridbox->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^Head\\d+$"))))
        fitcaption(head);
}

// Only the enabled state changes. Angles already in the fields stay there when the mode leaves
// "A", and readrows still copies them.
void tdrilleditwindow::anglemodechanged(int row)
{
    trowcontrols &c = rowcontrols[size_t(row)];
    const bool typed = c.anglemode->currentText() == QLatin1String("A");
    c.latangle->setEnabled(typed);
    c.vertangle->setEnabled(typed);
}

// Copies the controls into edit.rows, and only the fields on show: what a row remembers of its
// source line and its moves is left alone. It has to run before any call on edit that uses the
// rows, or that call works on stale text and the next showrows wipes out the typing.
void tdrilleditwindow::readrows()
{
    for (size_t r = 0; r < rowcontrols.size(); ++r) {
        const trowcontrols &c = rowcontrols[r];
        tdrillrow &row = edit.rows[r];
        row.ticked = c.slot->isChecked();
        row.eye = c.eye->currentIndex() >= 0 ? c.eye->currentText() : QString();
        row.startx = c.fields[0]->text();
        row.starty = c.fields[1]->text();
        row.endx = c.fields[2]->text();
        row.endy = c.fields[3]->text();
        row.diameter = c.fields[4]->text();
        row.depth = c.fields[5]->text();
        // DRILL rows have no reference control, and the DRILLE fields are made together with it,
        // so this one test covers them all.
        if (c.ref) {
            row.ref = c.ref->currentIndex() >= 0 ? c.ref->currentText() : QString();
            row.feature = c.feature->text();
            row.anglemode = c.anglemode->currentIndex() >= 0 ? c.anglemode->currentText() : QString();
            row.latangle = c.latangle->text();
            row.vertangle = c.vertangle->text();
        }
    }
}

// Copies edit.rows into the controls, the reverse of readrows, and replaces whatever was typed
// since the last readrows.
void tdrilleditwindow::showrows()
{
    const bool was = showing;
    showing = true;
    for (size_t r = 0; r < rowcontrols.size(); ++r) {
        trowcontrols &c = rowcontrols[r];
        const tdrillrow &row = edit.rows[r];
        c.slot->setChecked(row.ticked);
        selecttext(c.eye, row.eye);
        c.fields[0]->setText(row.startx);
        c.fields[1]->setText(row.starty);
        c.fields[2]->setText(row.endx);
        c.fields[3]->setText(row.endy);
        c.fields[4]->setText(row.diameter);
        c.fields[5]->setText(row.depth);
        if (c.ref) {
            selecttext(c.ref, row.ref);
            c.feature->setText(row.feature);
            selecttext(c.anglemode, row.anglemode);
            c.latangle->setText(row.latangle);
            c.vertangle->setText(row.vertangle);
        }
    }
    // The earlier value is put back rather than false, so a caller that has set the flag itself
    // keeps it. The ticks were set while their signals were ignored, so the links are brought up
    // to date once, here.
    showing = was;
    checkslots();
}

bool tdrilleditwindow::modified() const
{
    // isHidden tells whether the button itself was hidden. isVisible would also be false whenever
    // the window is not on screen, and changes would then seem saved.
    return !Applybtn->isHidden();
}

void tdrilleditwindow::setmodified()
{
    if (!showing)
        Applybtn->setVisible(true);
}

void tdrilleditwindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Reading the job again then would throw away unsaved rows.
    if (!event->spontaneous()) {
        LoadLanguages();
        // The captions may have been translated since the window was made.
        fitcaptions();
        FormShow();
        // The controls scale with the window once the resizer is attached.
        attachformresizer(this, FormResizer);
        fitscreen();
    }
}

void tdrilleditwindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The event is also sent when the window loses activation; only gaining it counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// The DRILLE editor's captions, links and buttons, and the question it keeps, in the program's
// language.
void tdrilleditwindow::LoadLanguages()
{
    // The DRILL editor keeps the English captions it was built with.
    if (edit.kind != tdrilledit::tkind::drille)
        return;
    langmessdefn translator;
    translator.init(this, langfolder, QStringLiteral("drille_editor"), currentlangcode,
                    hascommandlineoption(QStringLiteral("CREATE")));
    translator.doscreenparse(this);
    translator.readmessage(OKtoclosemess, QStringLiteral("Discard Changes?"));
    // The window's title and the first row's tip are texts of the file's too.
    QString text;
    // The second argument is the English text. For the title it is the same one that the DRILLE
    // window's constructor sets.
    translator.readmessage(text, QStringLiteral("DrillE Hole Editor"));
    setWindowTitle(text);
    translator.readmessage(text, QStringLiteral("Select for Slot"));
    if (QCheckBox *first = rowcontrols.front().slot)
        first->setToolTip(text);
    translator.done();
}

// Runs at each activation, so a window is fitted again if the usable screen area has shrunk while
// it was in the background.
void tdrilleditwindow::FormActivate()
{
    attachformresizer(this, FormResizer);
    fitscreen();
}

// A window wider or taller than the screen (its opening size, or one kept from a larger screen)
// would hide the grid's right part and the buttons: it is made to fit, and the controls scale.
void tdrilleditwindow::fitscreen()
{
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect room = shown->availableGeometry();
    // Each direction is cut on its own: 1160 x 452 on a usable area of 1024 x 768 becomes 1024 x
    // 452.
    const QSize fitted = size().boundedTo(room.size());
    if (fitted != size())
        resize(fitted);
    QRect frame = frameGeometry();
    if (!room.contains(frame)) {
        // QRect's right() is left + width - 1, hence the + 1. On an area from 0 to 1023, a frame
        // 1000 wide at 100 moves to 1023 - 1000 + 1 = 24. For a frame wider than the area the
        // inner qMax makes both bounds equal, so its left edge stays on screen.
        frame.moveLeft(
            qBound(room.left(), frame.left(), qMax(room.left(), room.right() - frame.width() + 1)));
        frame.moveTop(qBound(room.top(), frame.top(), qMax(room.top(), room.bottom() - frame.height() + 1)));
        move(frame.topLeft());
    }
}

// Starts a fresh session at each showing: what was kept from an earlier job is dropped before
// loaddrill reads the new one.
void tdrilleditwindow::FormShow()
{
    closingchecked = false;
    edit.savedrilllines.clear();
    edit.drillsaved = false;
    edit.drillupdated = false;
    // Ten hundredths, a step of 0.1 mm; a step typed during an earlier showing is not kept.
    Movebyed->setText(hundredthstostr(10));
    defaultdrilltag =
        edit.kind == tdrilledit::tkind::drill ? QStringLiteral("DRILL") : QStringLiteral("DRILLE");
    loaddrill();
    Loadlab->setVisible(QFileInfo::exists(edit.copyfilename()));
    if (edit.kind == tdrilledit::tkind::drill) {
        // Read once per showing, so simpledrill must have its value before the window is shown.
        // The hidden depth fields still hold their texts, and readrows goes on copying them.
        const bool simple = edit.simpledrill;
        // Head8 is the Depth caption in the DRILL grid. The number is a column index, so it must
        // change if a column is put in before it.
        if (QWidget *head = Gridbox->findChild<QWidget *>(QStringLiteral("Head8")))
            head->setVisible(!simple);
        for (trowcontrols &c : rowcontrols) {
            c.fields[5]->setVisible(!simple);
            c.eye->setEnabled(!simple);
        }
    }
}

// Draws edit.shape with the holes in its list, not the texts in the controls: typing alone does
// not move a hole on the picture until that list is renewed.
void tdrilleditwindow::drawpicture()
{
    if (!edit.shapeshown) {
        Image1->setVisible(false);
        return;
    }
    Image1->setVisible(true);
    drawshapeon(Image1, edit.shape, 0);
}

// Reads the job named in filenamelab and shows the result, also after a failed read, when the rows
// are empty. The Apply button is hidden last, since the rows now match what was read.
bool tdrilleditwindow::loaddrill()
{
    edit.filename = filenamelab->text();
    const bool read = edit.load();
    showrows();
    drawpicture();
    Applybtn->setVisible(false);
    return read;
}

void tdrilleditwindow::ApplybtnClick()
{
    readrows();
    // The first try is not forced, so a job changed on disk comes back as changedondisk with
    // nothing written. Only an answer of '1' leads to the forced call; any other keeps that result
    // and takes the branch below.
    tdrilledit::twrite result = edit.apply();
    if (result == tdrilledit::twrite::changedondisk &&
        askyesno(jobchangedquestion(edit.filename), QLatin1Char('0')) == QLatin1Char('1'))
        result = edit.apply(true);
    if (result != tdrilledit::twrite::written) {
        // The rows hold holes the job does not: "Apply Changes" offers them again and closing asks
        // before they are dropped.
        Applybtn->setVisible(true);
        // A refusal brings its own reason in edit.refusal, while a failed write is explained by
        // lastfileerror. An unreadable job is reported only when there is a file name to speak of.
        if (result == tdrilledit::twrite::refused)
            showmessagebox(edit.refusal + QLatin1Char('\n') +
                               programmessage(QStringLiteral("The holes were not written.")),
                           true, windowTitle());
        else if (result == tdrilledit::twrite::notread && !edit.filename.isEmpty())
            showmessagebox(programmessage(QStringLiteral(
                               "The job file could not be read, so the holes were not written.")),
                           true, windowTitle());
        else if (result == tdrilledit::twrite::failed)
            showmessagebox(filewritefailure(edit.filename, lastfileerror), true, windowTitle());
        return;
    }
    // A successful apply has read the job again, so the rows may differ from what was typed and
    // must be shown anew.
    showrows();
    drawpicture();
    Applybtn->setVisible(false);
}

// The picture scales with the window, so its present size goes along with the point. Its width
// stands for 80.00 mm: at 400 pixels wide, one pixel is 0.20 mm.
void tdrilleditwindow::Image1MouseUp(int x, int y)
{
    readrows();
    edit.addclick(x, y, Image1->width(), Image1->height());
    showrows();
    rowschanged();
}

// The DRILL editor writes each click, slot and move at once; the DRILLE editor shows them on the
// picture and writes the job only on Apply (or not at all when the user discards them on closing).
void tdrilleditwindow::rowschanged()
{
    // ApplybtnClick reads the controls again. Callers must therefore run showrows before
    // rowschanged, or the old control texts would overwrite the hole, slot or move just made in
    // edit.rows.
    if (edit.kind == tdrilledit::tkind::drill) {
        ApplybtnClick();
        return;
    }
    // The unwritten lines go straight into the drawing list, with mirror images and the lines no
    // row shows, so the picture matches what Apply would build.
    edit.shape.drawdrilllist = edit.buildlines(false);
    drawpicture();
    Applybtn->setVisible(true);
}

// Counts the check boxes and not edit.rows, which learns of ticks only at the next readrows. One
// tick offers Split Slot, two offer Make Slot, and one or more offer the arrows, the step and
// Save; three ticks offer neither slot link.
void tdrilleditwindow::checkslots()
{
    int n = 0;
    for (const trowcontrols &c : rowcontrols)
        n += c.slot->isChecked() ? 1 : 0;
    MakeSlotlab->setVisible(n == 2);
    SplitSlotlab->setVisible(n == 1);
    for (QWidget *w :
         {static_cast<QWidget *>(UpImg), static_cast<QWidget *>(DownImg), static_cast<QWidget *>(LeftImg),
          static_cast<QWidget *>(RightImg), static_cast<QWidget *>(Movebyed),
          static_cast<QWidget *>(Movebylab), static_cast<QWidget *>(Savelab)})
        w->setVisible(n > 0);
}

// Clears the ticks in the rows and in the check boxes: left in edit.rows, they would come back
// with the next showrows. The flag holds back the toggled handlers, so checkslots runs once
// instead of once per box.
void tdrilleditwindow::clearslots()
{
    edit.untick();
    const bool was = showing;
    showing = true;
    for (trowcontrols &c : rowcontrols)
        c.slot->setChecked(false);
    showing = was;
    checkslots();
}

void tdrilleditwindow::MakeSlotlabClick()
{
    readrows();
    // An empty text means the slot was made. On a refusal the rows are unchanged, so nothing is
    // written or redrawn, but the ticks are cleared in both cases.
    const QString refused = edit.makeslot();
    showrows();
    if (refused.isEmpty())
        rowschanged();
    else
        showmessagebox(refused, true, windowTitle());
    clearslots();
}

void tdrilleditwindow::SplitSlotlabClick()
{
    readrows();
    if (!edit.splitslot())
        showmessagebox(
            programmessage(QStringLiteral("No row is free for the slot's end: nothing was split.")), true,
            windowTitle());
    showrows();
    rowschanged();
    clearslots();
}

// Takes hundredths of a millimetre, positive to the right and up. A refusal moves no row at all,
// so the controls already show the right values and are left alone. The ticks are not cleared
// here, unlike after the slot links.
void tdrilleditwindow::moveby(int ax, int ay)
{
    readrows();
    const QString refused = edit.moveby(ax, ay);
    if (!refused.isEmpty()) {
        showmessagebox(refused, true, windowTitle());
        return;
    }
    showrows();
    rowschanged();
}

// Does not go through rowschanged, so in both editors a deletion waits for Apply Changes. The
// drawing list is not rebuilt here because deleterow sees to the holes on the picture.
void tdrilleditwindow::DelimgClick(int row)
{
    readrows();
    edit.deleterow(row);
    showrows();
    drawpicture();
    Applybtn->setVisible(true);
}

void tdrilleditwindow::SavelabClick()
{
    readrows();
    // Two kinds of failure share one false: a text in refusal means the rows were turned down, an
    // empty one that the file could not be written. Neither the job nor the Apply button is
    // touched.
    if (!edit.savecopy()) {
        if (!edit.refusal.isEmpty())
            showmessagebox(edit.refusal + QLatin1Char('\n') +
                               programmessage(QStringLiteral("The holes were not copied.")),
                           true, windowTitle());
        else
            showmessagebox(filewritefailure(edit.copyfilename(), lastfileerror), true, windowTitle());
    }
    // Checked again because the first successful Save creates the file that Load needs.
    Loadlab->setVisible(QFileInfo::exists(edit.copyfilename()));
}

void tdrilleditwindow::LoadlabClick()
{
    readrows();
    // A Load that pastes nothing (every hole of the copy held already, or refused) leaves the rows
    // making the lines they made: the window stays as changed, or as unchanged, as it was.
    const QStringList before = edit.buildlines(false);
    if (edit.loadcopy()) {
        showrows();
        drawpicture();
        if (edit.buildlines(false) != before)
            Applybtn->setVisible(true);
    }
    // Shown after a successful load too, since refusal then names the lines of the copy that were
    // not pasted.
    if (!edit.refusal.isEmpty())
        showmessagebox(edit.refusal, true, windowTitle());
}

// The typed rows are read first because reload applies them on top of the lines put back. Unless
// the result is written, the controls and the Apply button stay as they are.
void tdrilleditwindow::ReloadbtnClick()
{
    readrows();
    const tdrilledit::twrite result = edit.reload();
    if (result == tdrilledit::twrite::written) {
        showrows();
        drawpicture();
        Applybtn->setVisible(false);
    } else if (result == tdrilledit::twrite::failed) {
        showmessagebox(filewritefailure(edit.filename, lastfileerror), true, windowTitle());
    }
}

void tdrilleditwindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// Resizing only lays the window out again: the holes are written by Apply alone.
void tdrilleditwindow::FormResize()
{
    // Null until a resizer is attached on showing, so resizes before that only place the picture.
    if (FormResizer) {
        FormResizer->ResizeAll();
        // The resizer may have given the captions another font size.
        fitcaptions();
    }
    placepicture();
}

// The picture as large a square as its panel holds.
void tdrilleditwindow::placepicture()
{
    // The shorter side decides, so a panel of 340 x 290 gives a picture of 290 x 290. The floor of
    // 1 keeps a size that can be drawn on while the panel has none yet.
    const int side = std::max(std::min(Picturepnl->width(), Picturepnl->height()), 1);
    // One resize of the window can lead here twice, from FormResize and from the panel's own
    // event; the second call finds the size right and skips the drawing.
    if (Image1->size() == QSize(side, side))
        return;
    Image1->setGeometry(0, 0, side, side);
    drawpicture();
}

// Stands in for clicked signals on the picture and the link labels. Events are passed on to the
// base class, so the labels still handle them as usual.
bool tdrilleditwindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Picturepnl && event->type() == QEvent::Resize)
        placepicture();
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The position is relative to the watched widget, so for Image1 it is already in picture
        // pixels, as addclick expects.
        const QPoint p = mouse->position().toPoint();
        if (watched == Image1 && edit.shapeshown)
            Image1MouseUp(p.x(), p.y());
        else if (watched == MakeSlotlab)
            MakeSlotlabClick();
        else if (watched == SplitSlotlab)
            SplitSlotlabClick();
        else if (watched == Savelab)
            SavelabClick();
        else if (watched == Loadlab)
            LoadlabClick();
        else if (watched == ExplanationLab && ExplanationLab)
            QDesktopServices::openUrl(QUrl(drilleexplanationurl));
    }
    return QDialog::eventFilter(watched, event);
}

// Returns whether the window may close. Without changes it does not ask; otherwise only an answer
// of '1' gives the changes up.
bool tdrilleditwindow::FormCloseQuery()
{
    if (!modified())
        return true;
    return askyesno(programmessage(OKtoclosemess), QLatin1Char('0')) == QLatin1Char('1');
}

// Qt calls this for Escape and for the title bar's close button. Going through done puts the same
// question there as on the Close button.
void tdrilleditwindow::reject()
{
    done(mrcancel);
}

// The one way out of the window. When the user keeps the changes it returns early, which leaves
// the window open and its data whole; FormClose must not run before that answer, as it drops the
// lines and the stamp.
void tdrilleditwindow::done(int result)
{
    if (!FormCloseQuery())
        return;
    // Comes before the base call, which hides the window, so the position is saved while it is
    // still shown.
    FormClose();
    QDialog::done(result);
}

// Drops the job's lines and its stamp but not edit.rows, which the next load fills anew.
void tdrilleditwindow::FormClose()
{
    edit.workdrilllines.clear();
    edit.savedrilllines.clear();
    edit.hiddenlines.clear();
    edit.stamp.clear();
    saveformposition(this);
}

TDrilleditfm::TDrilleditfm(QWidget *parent) : tdrilleditwindow(tdrilledit::tkind::drill, parent)
{
    setObjectName(QStringLiteral("Drilleditfm"));
    setWindowTitle(QStringLiteral("Drill Hole Editor"));
    filenamelab->clear();
    edit.simpledrill = false;
}

void TDrilleditfm::closebuttonclick()
{
    // Closing here always reports cancel, although the DRILL editor may have written holes
    // already; the result does not tell a caller whether the job changed.
    done(mrcancel);
}

TDrillEEditFm::TDrillEEditFm(QWidget *parent) : tdrilleditwindow(tdrilledit::tkind::drille, parent)
{
    setObjectName(QStringLiteral("DrillEEditFm"));
    // Holds only until the window is shown, when LoadLanguages sets the title again.
    setWindowTitle(QStringLiteral("DrillE Hole Editor"));
    filenamelab->clear();
}

void TDrillEEditFm::closebuttonclick()
{
    // Reports OK even when changes were just discarded at the question in done, so the result does
    // not mean that the job was written.
    done(mrok);
}

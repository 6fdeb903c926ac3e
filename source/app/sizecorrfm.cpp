// The size-correction window.

#include "app/sizecorrfm.h"

#include "app/tracereference.h"
#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"
#include "tracedata/omafile.h"

#include <QButtonGroup>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

// Lets the user type a correction and writes each valid one straight into the caller's job.
// showsizecorrection fills the fields and shows the window; the show event runs FormShow, which
// loads the job into corr and puts the starting text into Adjusted. From then on a change of that
// text, typed or set by a frame type, reaches AdjustedChange, which calls corr.apply and refreshes
// the figures. Each ending goes through done and FormClose, which hands the text back and resets
// the state for the next job. FormShown, FormClosing and ApplyAdjustlater decide whether a text
// change is applied, put off or ignored.
constexpr int imagesize = 166;

// The parent owns the new widget through Qt's object tree, so nothing here deletes it.
template <typename T> T *named(QWidget *parent, const QString &name)
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

QLabel *circlabel(QWidget *parent, const QString &name)
{
    auto *label = named<QLabel>(parent, name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TVCACorrectionfm::TVCACorrectionfm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VCACorrectionfm"));
    setWindowTitle(QStringLiteral("Adjust Trace Size"));
    auto *layout = new QVBoxLayout(this);

    Joblab = named<QLabel>(this, QStringLiteral("Joblab"));
    Joblab->setText(QStringLiteral("{ }"));
    QFont bold = Joblab->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    Joblab->setFont(bold);
    layout->addWidget(Joblab);

    Frametyperg = named<QGroupBox>(this, QStringLiteral("Frametyperg"));
    Frametyperg->setTitle(QStringLiteral("Frame type"));
    auto *types = new QGridLayout(Frametyperg);
    Frametypegroup = new QButtonGroup(this);
    const QStringList items{QStringLiteral("Plastic"), QStringLiteral("Metal"),
                            QStringLiteral("Grooved/Supra"), QStringLiteral("Drilled/Rimless")};
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), Frametyperg);
        // The id is the position in items and goes to correctionforitem as the item number, so the
        // order of the texts must match its cases.
        Frametypegroup->addButton(button, i);
        types->addWidget(button, 0, i);
    }
    layout->addWidget(Frametyperg);

    auto *edits = new QGridLayout;
    Previouscorred = named<QLineEdit>(this, QStringLiteral("Previouscorred"));
    Previouscorred->setReadOnly(true);
    Adjusted = named<QLineEdit>(this, QStringLiteral("Adjusted"));
    auto *adjustedlbl = new QLabel(QStringLiteral("Adjust Radii by (mm)"), this);
    QFont boldlabel = adjustedlbl->font();
    boldlabel.setBold(true);
    adjustedlbl->setFont(boldlabel);
    Errlab = named<QLabel>(this, QStringLiteral("Errlab"));
    Errlab->setText(QStringLiteral("Invalid Value"));
    Errlab->setStyleSheet(QStringLiteral("color: red"));
    edits->addWidget(new QLabel(QStringLiteral("Previous Adjustment"), this), 0, 0);
    edits->addWidget(Previouscorred, 0, 1);
    edits->addWidget(adjustedlbl, 1, 0);
    edits->addWidget(Adjusted, 1, 1);
    edits->addWidget(Errlab, 1, 2);
    layout->addLayout(edits);

    // The pictures beside the circumferences: the window stays low enough for small screens.
    auto *shapes = new QHBoxLayout;
    Image1 = named<QLabel>(this, QStringLiteral("Image1"));
    Image2 = named<QLabel>(this, QStringLiteral("Image2"));
    for (QLabel *image : {Image1, Image2}) {
        // drawshape takes the picture size from the label, so the size must not depend on the
        // layout.
        image->setFixedSize(imagesize, imagesize);
        shapes->addWidget(image, 0, Qt::AlignTop);
    }

    auto *circs = new QGridLayout;
    Circslab = named<QLabel>(this, QStringLiteral("Circslab"));
    Circslab->setText(QStringLiteral("Circumferences"));
    circs->addWidget(Circslab, 0, 0);
    RCirclab = circlabel(this, QStringLiteral("RCirclab"));
    LCirclab = circlabel(this, QStringLiteral("LCirclab"));
    RCalccirclab = circlabel(this, QStringLiteral("RCalccirclab"));
    LCalccirclab = circlabel(this, QStringLiteral("LCalccirclab"));
    NewRCirclab = circlabel(this, QStringLiteral("NewRCirclab"));
    NewLCirclab = circlabel(this, QStringLiteral("NewLCirclab"));
    RDifflab = circlabel(this, QStringLiteral("RDifflab"));
    LDifflab = circlabel(this, QStringLiteral("LDifflab"));
    AdjRCirclab = circlabel(this, QStringLiteral("AdjRCirclab"));
    AdjLCirclab = circlabel(this, QStringLiteral("AdjLCirclab"));
    // One line of the table: the right eye goes into column 1, the left into column 2.
    struct row {
        const char *caption;
        QLabel *right;
        QLabel *left;
    };
    const row rows[] = {{"Existing(Traced)", RCirclab, LCirclab},
                        {"Existing(Calculated 2D)", RCalccirclab, LCalccirclab},
                        {"Adjusted", NewRCirclab, NewLCirclab},
                        {"Difference", RDifflab, LDifflab},
                        {"Adjusted(Traced)", AdjRCirclab, AdjLCirclab}};
    int r = 1;
    for (const row &line : rows) {
        auto *caption = new QLabel(QString::fromLatin1(line.caption), this);
        if (line.right == RCalccirclab)
            caption->setToolTip(QStringLiteral("2D calculation"));
        circs->addWidget(caption, r, 0);
        circs->addWidget(line.right, r, 1);
        circs->addWidget(line.left, r, 2);
        ++r;
    }
    // r is now one past the last line, so the empty row takes the spare height and the lines stay
    // together at the top.
    circs->setRowStretch(r, 1);
    shapes->addSpacing(8);
    shapes->addLayout(circs, 1);
    layout->addLayout(shapes);

    OKbtn = named<QPushButton>(this, QStringLiteral("OKbtn"));
    OKbtn->setText(QStringLiteral("OK"));
    OKbtn->setFont(boldlabel);
    layout->addWidget(OKbtn, 0, Qt::AlignRight);

    connect(OKbtn, &QPushButton::clicked, this, [this] {
        // isHidden tells whether the label itself was hidden, whatever the state of the window
        // around it.
        if (Errlab->isHidden())
            done(mrok);
    });
    // textChanged also fires for setText from code, which is how FormShow and FrametypergClick get
    // their text applied. idClicked does not fire for setChecked, so setframetypeindex changes no
    // correction.
    connect(Adjusted, &QLineEdit::textChanged, this, [this] { AdjustedChange(); });
    connect(Frametypegroup, &QButtonGroup::idClicked, this, [this] { FrametypergClick(); });

    // Its size is known before the first showing, so the caller can place it inside its own window.
    resize(sizeHint());
    FormCreate();
}

TVCACorrectionfm::~TVCACorrectionfm() = default;

void TVCACorrectionfm::FormCreate()
{
    FormShown = false;
    ApplyAdjustlater = false;
}

int TVCACorrectionfm::frametypeindex() const
{
    // Qt gives -1 when no button is checked, which correctionforitem answers with false.
    return Frametypegroup->checkedId();
}

void TVCACorrectionfm::setframetypeindex(int index)
{
    // An exclusive group cannot uncheck its last button.
    Frametypegroup->setExclusive(false);
    // No button has the id -1, so that index unchecks them all.
    for (QAbstractButton *button : Frametypegroup->buttons())
        button->setChecked(Frametypegroup->id(button) == index);
    Frametypegroup->setExclusive(true);
}

void TVCACorrectionfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come again during one showing, for instance after minimising. A second
    // FormShow would load the job again, with the current correction already in its records.
    if (!FormShown)
        FormShow();
}

void TVCACorrectionfm::drawshape(QLabel *image, tradiilist &shape)
{
    // An eye without radii gets a plain white picture, which also replaces the one left from the
    // previous job.
    QPixmap picture(image->width(), image->height());
    picture.fill(Qt::white);
    if (shape.readcount() > 0) {
        QPainter painter(&picture);
        shape.drawshape(painter, picture.width(), picture.height(), 0, false);
    }
    image->setPixmap(picture);
}

void TVCACorrectionfm::FormShow()
{
    FormClosing = false;
    Errlab->setVisible(false);
    // The type can be chosen only when none was set beforehand; showsizecorrection sets -1, so
    // there the group is enabled.
    Frametyperg->setEnabled(frametypeindex() < 0);

    corr = tsizecorrection();
    if (OMA)
        corr.load(*OMA);
    Previouscorred->setText(corr.previouscorrection);
    // A correction the job carries beyond the limits was never applied to its radii: shown refused.
    Previouscorred->setStyleSheet(corr.previousrefused ? QStringLiteral("color: red") : QString());
    Previouscorred->setToolTip(corr.previousrefused ? Errlab->text() : QString());
    RCirclab->setText(corr.rcirctext);
    LCirclab->setText(corr.lcirctext);
    RCalccirclab->setText(hundredthstostr(corr.rcalccirc));
    LCalccirclab->setText(hundredthstostr(corr.lcalccirc));
    Joblab->setText(decodejobname(Jobname));
    // Values that follow the typed correction stay empty until one is typed.
    for (QLabel *label : {NewRCirclab, NewLCirclab, RDifflab, LDifflab, AdjRCirclab, AdjLCirclab})
        label->clear();
    // The pictures show the shapes without any correction and stay as they are.
    drawshape(Image1, corr.rightlist);
    drawshape(Image2, corr.leftlist);

    // Must come before the setText below, or AdjustedChange would only note the change for later.
    FormShown = true;
    OKbtn->setEnabled(true);
    // FormClose left the box empty, so a starting text fires textChanged and is applied at once,
    // while an empty one fires nothing and the result labels stay blank.
    Adjusted->setText(Correction);
    // Catches a text change made before the showing. If setText has applied the text already,
    // applying it again gives the same result, since apply starts from the uncorrected shapes.
    if (ApplyAdjustlater) {
        ApplyAdjustlater = false;
        AdjustedChange();
    }
}

void TVCACorrectionfm::AdjustedChange()
{
    if (FormClosing)
        return;
    if (!FormShown) {
        ApplyAdjustlater = true;
        return;
    }
    // Takes the records when no job is set, so the figures can still be worked out.
    tomafileobj scratch;
    // A refused value is never the one OK ends with: the job keeps the last valid correction, and
    // OK waits for a value within the limits.
    if (!corr.apply(Adjusted->text(), OMA ? *OMA : scratch)) {
        Errlab->setToolTip(tsizecorrection::read(Adjusted->text()).message);
        Errlab->setVisible(true);
        OKbtn->setEnabled(false);
        return;
    }
    Errlab->setVisible(false);
    OKbtn->setEnabled(true);
    NewRCirclab->setText(hundredthstostr(corr.newrcirc));
    NewLCirclab->setText(hundredthstostr(corr.newlcirc));
    RDifflab->setText(hundredthstostr(corr.rdiff));
    LDifflab->setText(hundredthstostr(corr.ldiff));
    AdjRCirclab->setText(hundredthstostr(corr.adjrcirc));
    AdjLCirclab->setText(hundredthstostr(corr.adjlcirc));
}

void TVCACorrectionfm::FrametypergClick()
{
    QString text;
    // The choice goes through the edit box, so it is checked and applied like typed text; with no
    // type chosen the box stays as it is.
    if (correctionforitem(Shapecorr, frametypeindex(), text))
        Adjusted->setText(text);
}

void TVCACorrectionfm::FormClose()
{
    // The correction goes on as a record writes it, with a decimal point, whatever the user typed.
    const ttypedvalue typed = tsizecorrection::read(Adjusted->text());
    // An accepted "0.2" goes back as "0.20"; a refused text goes back as typed, which can happen
    // when the window is cancelled.
    Correction = typed.accepted ? typed.text : Adjusted->text();
    corr = tsizecorrection();
    // Set before the clear below, which fires textChanged: without it the empty text would be
    // applied as a correction of 0 over the one just accepted.
    FormClosing = true;
    Adjusted->clear();
    FormShown = false;
    ApplyAdjustlater = false;
}

void TVCACorrectionfm::reject()
{
    // Nothing is rolled back: what apply wrote into the job's records stays there, so after Cancel
    // the caller must not save them.
    done(mrcancel);
}

void TVCACorrectionfm::done(int result)
{
    // Runs first so that Correction holds the final text by the time the modal call returns.
    FormClose();
    QDialog::done(result);
}

int showsizecorrection(TVCACorrectionfm &form, QWidget *owner, const QStringList &shapecorr,
                       QString &correction, tomafileobj &job, const QString &jobname)
{
    form.Shapecorr = shapecorrdefn::fromlist(shapecorr);
    // Clears the type left from the previous job, before FormShow looks at it.
    form.setframetypeindex(-1);
    form.Correction = correction;
    form.OMA = &job;
    form.Jobname = jobname;
    const int result = showformblocked(owner, &form);
    correction = form.Correction;
    // The form outlives this call, the job may not, so the pointer is dropped.
    form.OMA = nullptr;
    return result;
}

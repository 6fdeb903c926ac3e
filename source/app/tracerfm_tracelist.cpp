// Trace list, reference, DBL and archive of the main window.

#include "app/tracerfm.h"

#include "app/dblrules.h"
#include "app/firstwindowstamp.h"
#include "app/jobfamily.h"
#include "app/namematch.h"
#include "app/tracearchive.h"
#include "app/tracecheck.h"
#include "app/traceextras.h"
#include "app/tracelistcache.h"
#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/namevaluelist.h"
#include "foundation/samefile.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/listviews.h"
#include "platform/clock.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

constexpr int picturesize = 160;

// Columns of the trace list; the file name column is kept at width 0.
constexpr int colfilename = 0;
constexpr int colreference = 1;
constexpr int coldatetime = 2;
constexpr int colnote = 3;
[[maybe_unused]] constexpr int coluploaded = 4;
// What the note column's text was made of: its kind, the job's DBL, and whether the job has a BAD record.
constexpr int notekindrole = Qt::UserRole;
constexpr int notedblrole = Qt::UserRole + 1;
constexpr int notebadrole = Qt::UserRole + 2;

template <typename T> T *named(QWidget *parent, const QString &name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    return w;
}

QPushButton *namedbutton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = named<QPushButton>(parent, name);
    button->setText(caption);
    return button;
}

// A 24-bit colour with red in the low byte.
QColor colourof(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The selected job when it has a reference for an editor; otherwise says so and gives null.
QTreeWidgetItem *referencedrow(TTracerfm &w)
{
    QTreeWidgetItem *row = w.selectedtracerow();
    if (!row || row->text(colreference) == tracenoreference) {
        w.showmess(tracenoreference);
        return nullptr;
    }
    return row;
}

QPixmap shapepicture(tradiilist &shape)
{
    QPixmap picture(picturesize, picturesize);
    picture.fill(Qt::white);
    if (shape.readcount() > 0) {
        QPainter painter(&picture);
        shape.drawshape(painter, picturesize, picturesize, 0, false);
    }
    return picture;
}

} // namespace

// What the trace list's rows were made from: the listing seen last, the date format and the colour.
struct tracelistshown {
    tracelistseen seen;
    tracelvdateformat dateformat;
    int colour = 0;
};

// ---------------------------------------------------------------------------------------------------
// Building the page

void TTracerfm::buildFilestab()
{
    auto *page = qobject_cast<QVBoxLayout *>(Filestab->layout());

    auto *top = new QHBoxLayout;
    auto *filterlbl = new QLabel(QStringLiteral("Filter"), Filestab);
    filterlbl->setObjectName(QStringLiteral("Filterlbl"));
    Filtered = named<QLineEdit>(Filestab, QStringLiteral("Filtered"));
    Filtered->setVisible(false);
    filterlbl->setBuddy(Filtered);
    Refreshbtn = namedbutton(Filestab, QStringLiteral("Refreshbtn"), QStringLiteral("Refresh List"));
    DigiBtn = namedbutton(Filestab, QStringLiteral("DigiBtn"), QStringLiteral("Digitizer"));
    DigiBtn->setVisible(false);
    top->addWidget(filterlbl);
    top->addWidget(Filtered, 1);
    top->addWidget(Refreshbtn);
    top->addWidget(DigiBtn);
    page->addLayout(top);

    auto *body = new QHBoxLayout;
    ListView1 = named<QTreeWidget>(Filestab, QStringLiteral("ListView1"));
    ListView1->setColumnCount(5);
    ListView1->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Trace Reference"),
                                QStringLiteral("Date/Time"), QStringLiteral("DBL / Note"),
                                QStringLiteral("Uploaded")});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSortingEnabled(false);
    ListView1->setToolTip(
        QStringLiteral("You can use Shift and Ctrl key to select multiple traces for deletion"));
    ListView1->header()->setMinimumSectionSize(0);
    ListView1->header()->setSectionsClickable(true);
    ListView1->setColumnWidth(colfilename, 0);
    ListView1->setColumnWidth(colreference, 160);
    ListView1->setColumnWidth(coldatetime, 140);
    ListView1->setColumnWidth(colnote, 160);
    // Every column whole, in any language, so that a click never scrolls the references away; a
    // reference longer than its column is shortened there (the Reference field shows it whole), so it
    // never pushes the side panel out of the window.
    keepcolumnswhole(ListView1, {colreference});
    body->addWidget(ListView1, 1);

    auto *side = new QVBoxLayout;
    DBLpnl = named<QWidget>(Filestab, QStringLiteral("DBLpnl"));
    auto *grid = new QGridLayout(DBLpnl);
    grid->setContentsMargins(0, 0, 0, 0);
    Cusnolbl = named<QLabel>(DBLpnl, QStringLiteral("Cusnolbl"));
    Cusnolbl->setText(QStringLiteral("Customer number"));
    Cusnolbl->setVisible(false);
    Cusnoed = named<QLineEdit>(DBLpnl, QStringLiteral("Cusnoed"));
    Cusnoed->setVisible(false);
    auto *namelbl = new QLabel(QStringLiteral("Reference for Trace"), DBLpnl);
    namelbl->setObjectName(QStringLiteral("Namelbl"));
    Nameed = named<QLineEdit>(DBLpnl, QStringLiteral("Nameed"));
    namelbl->setBuddy(Nameed);
    SetRefbtn = namedbutton(DBLpnl, QStringLiteral("SetRefbtn"), QStringLiteral("Set Reference"));
    auto *dbllbl = new QLabel(QStringLiteral("DBL"), DBLpnl);
    dbllbl->setObjectName(QStringLiteral("DBLlbl"));
    DBLed = named<QLineEdit>(DBLpnl, QStringLiteral("DBLed"));
    dbllbl->setBuddy(DBLed);
    DBLBtn = namedbutton(DBLpnl, QStringLiteral("DBLBtn"), QStringLiteral("Set DBL"));
    grid->addWidget(Cusnolbl, 0, 0);
    grid->addWidget(Cusnoed, 0, 1);
    grid->addWidget(namelbl, 1, 0);
    grid->addWidget(Nameed, 1, 1);
    grid->addWidget(SetRefbtn, 1, 2);
    grid->addWidget(dbllbl, 2, 0);
    grid->addWidget(DBLed, 2, 1);
    grid->addWidget(DBLBtn, 2, 2);
    side->addWidget(DBLpnl);

    auto *pictures = new QGridLayout;
    RightImage = named<QLabel>(Filestab, QStringLiteral("RightImage"));
    LeftImage = named<QLabel>(Filestab, QStringLiteral("LeftImage"));
    for (QLabel *image : {RightImage, LeftImage}) {
        image->setFixedSize(picturesize, picturesize);
        image->setAlignment(Qt::AlignCenter);
    }
    RightCirclbl = named<QLabel>(Filestab, QStringLiteral("RightCirclbl"));
    LeftCirclbl = named<QLabel>(Filestab, QStringLiteral("LeftCirclbl"));
    holdsdata(RightCirclbl);
    holdsdata(LeftCirclbl);
    Circumferencelbl = named<QLabel>(Filestab, QStringLiteral("Circumferencelbl"));
    Circumferencelbl->setText(QStringLiteral("Circumference"));
    pictures->addWidget(RightImage, 0, 0);
    pictures->addWidget(LeftImage, 0, 1);
    pictures->addWidget(RightCirclbl, 1, 0, Qt::AlignHCenter);
    pictures->addWidget(LeftCirclbl, 1, 1, Qt::AlignHCenter);
    pictures->addWidget(Circumferencelbl, 2, 0, 1, 2, Qt::AlignHCenter);
    side->addLayout(pictures);

    auto *curve = new QHBoxLayout;
    FrameCurvelbl = named<QLabel>(Filestab, QStringLiteral("FrameCurvelbl"));
    FrameCurvelbl->setText(QStringLiteral("Frame Curve"));
    FcrvRightlbl = named<QLabel>(Filestab, QStringLiteral("FcrvRightlbl"));
    FcrvLeftlbl = named<QLabel>(Filestab, QStringLiteral("FcrvLeftlbl"));
    FcrvAvgcaplbl = named<QLabel>(Filestab, QStringLiteral("FcrvAvgcaplbl"));
    FcrvAvglbl = named<QLabel>(Filestab, QStringLiteral("FcrvAvglbl"));
    for (QLabel *l : {FcrvRightlbl, FcrvLeftlbl, FcrvAvglbl})
        holdsdata(l);
    for (QLabel *label : {FrameCurvelbl, FcrvRightlbl, FcrvLeftlbl, FcrvAvgcaplbl, FcrvAvglbl}) {
        label->setToolTip(QStringLiteral("Frame Curve"));
        curve->addWidget(label);
    }
    curve->addStretch(1);
    side->addLayout(curve);

    Traceerrorlbl = named<QLabel>(Filestab, QStringLiteral("Traceerrorlbl"));
    holdsdata(Traceerrorlbl);
    Traceerrorlbl->setWordWrap(true);
    // Shown only with an error, so its empty line costs the side panel no height on a small screen.
    Traceerrorlbl->setVisible(false);
    side->addWidget(Traceerrorlbl);

    auto *buttons = new QGridLayout;
    Edittracebtn = namedbutton(Filestab, QStringLiteral("Edittracebtn"), QStringLiteral("Edit Trace"));
    EditDrillbtn = namedbutton(Filestab, QStringLiteral("EditDrillbtn"), QStringLiteral("Edit Drill"));
    DrillEcb = named<QCheckBox>(Filestab, QStringLiteral("DrillEcb"));
    DrillEcb->setText(QStringLiteral("DRILLE"));
    DrillEcb->setVisible(false);
    GrowImage = namedbutton(Filestab, QStringLiteral("GrowImage"), QStringLiteral("Show Large"));
    Deletebtn = namedbutton(Filestab, QStringLiteral("Deletebtn"), QStringLiteral("Delete Highlighted"));
    Archivebtn = namedbutton(Filestab, QStringLiteral("Archivebtn"), QStringLiteral("Archive Highlighted"));
    CopyBtn = namedbutton(Filestab, QStringLiteral("CopyBtn"), QStringLiteral("Copy Highlighted"));
    buttons->addWidget(Edittracebtn, 0, 0);
    buttons->addWidget(EditDrillbtn, 0, 1);
    buttons->addWidget(GrowImage, 1, 0);
    buttons->addWidget(DrillEcb, 1, 1);
    buttons->addWidget(Deletebtn, 2, 0);
    buttons->addWidget(Archivebtn, 2, 1);
    buttons->addWidget(CopyBtn, 3, 0);
    side->addLayout(buttons);
    side->addStretch(1);
    // "Edit Trace" acts on the selected job like the buttons beside it, so it shows only with one.
    for (QWidget *w : {static_cast<QWidget *>(EditDrillbtn), static_cast<QWidget *>(GrowImage),
                       static_cast<QWidget *>(Deletebtn), static_cast<QWidget *>(Archivebtn),
                       static_cast<QWidget *>(CopyBtn), static_cast<QWidget *>(Edittracebtn)})
        w->setVisible(false);

    // What a selected row shows keeps its room while nothing is selected, and a long error wraps:
    // the side panel is as wide with a row selected as without, so the list never narrows.
    for (QWidget *w : {static_cast<QWidget *>(EditDrillbtn), static_cast<QWidget *>(DrillEcb),
                       static_cast<QWidget *>(GrowImage), static_cast<QWidget *>(Deletebtn),
                       static_cast<QWidget *>(Archivebtn), static_cast<QWidget *>(CopyBtn),
                       static_cast<QWidget *>(Edittracebtn), static_cast<QWidget *>(DBLBtn),
                       static_cast<QWidget *>(FrameCurvelbl), static_cast<QWidget *>(DBLpnl),
                       static_cast<QWidget *>(Circumferencelbl)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    Traceerrorlbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    body->addLayout(side);
    page->addLayout(body, 1);

    connect(Refreshbtn, &QPushButton::clicked, this, [this] { RefreshbtnClick(); });
    connect(Filtered, &QLineEdit::textChanged, this, [this] { RefreshbtnClick(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1Click(); });
    // However the selection changes (keys, a new trace, a re-list), the page follows it once the
    // change is complete; a click on the row has shown it already by then.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { showselectedjob(); }, Qt::QueuedConnection);
    });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListView1ColumnClick(column); });
    connect(Nameed, &QLineEdit::textChanged, this, [this] { NameedChange(); });
    connect(Cusnoed, &QLineEdit::textChanged, this, [this] { NameedChange(); });
    connect(Nameed, &QLineEdit::editingFinished, this, [this] { NameedExit(); });
    connect(Cusnoed, &QLineEdit::editingFinished, this, [this] { NameedExit(); });
    connect(SetRefbtn, &QPushButton::clicked, this, [this] { NameedExit(); });
    connect(DBLed, &QLineEdit::editingFinished, this, [this] { DBLedExit(); });
    connect(DBLBtn, &QPushButton::clicked, this, [this] { DBLBtnClick(); });
    connect(Deletebtn, &QPushButton::clicked, this, [this] { DeletebtnClick(); });
    connect(Archivebtn, &QPushButton::clicked, this, [this] { ArchivebtnClick(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(); });
    connect(Edittracebtn, &QPushButton::clicked, this, [this] { EdittracebtnClick(); });
    connect(EditDrillbtn, &QPushButton::clicked, this, [this] { EditDrillbtnClick(); });
    connect(GrowImage, &QPushButton::clicked, this, [this] { GrowImageClick(); });
    connect(DigiBtn, &QPushButton::clicked, this, [this] { DigiBtnClick(); });
}

// ---------------------------------------------------------------------------------------------------
// Rows

QTreeWidgetItem *TTracerfm::selectedtracerow() const
{
    if (!ListView1)
        return nullptr;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ListView1->topLevelItem(i);
        if (item->isSelected())
            return item;
    }
    return nullptr;
}

QString TTracerfm::selectedtracepath() const
{
    const QTreeWidgetItem *row = selectedtracerow();
    return row ? platform::folderWithSlash(tracefolder) + row->text(colfilename) : QString();
}

QTreeWidgetItem *TTracerfm::findtracerow(const QString &filename) const
{
    if (!ListView1)
        return nullptr;
    // "Case.oma" is never the row of "case.oma": the job of that very name, else the one job whose
    // name differs only in letter case; two of those are none.
    QStringList names;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        names << ListView1->topLevelItem(i)->text(colfilename);
    const int index = matchname(names, filename).index;
    return index < 0 ? nullptr : ListView1->topLevelItem(index);
}

// ---------------------------------------------------------------------------------------------------
// Listing

void TTracerfm::RefreshbtnClick()
{
    // Nothing to list before the start routine has found the trace folder.
    if (!ListView1 || tracefolder.isEmpty())
        return;
    // A listing asked for while one runs (a key typed into the filter, a job saved meanwhile) follows
    // once that one is done: the list ends with the filter's whole text and every job file.
    if (tracelistbusy) {
        m_relistwanted = true;
        return;
    }
    do {
        m_relistwanted = false;
        listtraces();
    } while (m_relistwanted);

    // A job saved while the list was busy is highlighted now that its row is there.
    if (!m_savedtoshow.isEmpty())
        showsavedtrace(std::exchange(m_savedtoshow, QString()), false);
    showselectedjob();
    // Every road that renames, replaces, archives or rewrites a job lists the folder again: a window
    // left open on a job shows what its file now holds.
    if (Editorwindows)
        Editorwindows->tracelistread(std::exchange(m_renamedjobs, {}));
    else
        m_renamedjobs.clear();
    // The first listing after the start routine is the last work of the start.
    if (settingsloaded && !m_startsettled) {
        m_startsettled = true;
        firstwindowsettled(this);
    }
}

void TTracerfm::listtraces()
{
    tracelistbusy = true;

    for (QWidget *w : {static_cast<QWidget *>(Deletebtn), static_cast<QWidget *>(Archivebtn),
                       static_cast<QWidget *>(CopyBtn), static_cast<QWidget *>(EditDrillbtn),
                       static_cast<QWidget *>(DrillEcb), static_cast<QWidget *>(Edittracebtn)})
        w->setVisible(false);
    DrillEcb->setChecked(true);
    Refreshbtn->setEnabled(false);
    QCoreApplication::processEvents();
    // What the status line says (a failure just said, say) is said again once the list is read.
    const QString said = Statuslbl->text() == QLatin1String("Loading traces") ? QString() : Statuslbl->text();
    showstatus(QStringLiteral("Loading traces"));

    const bool hadselection = selectedtracerow() != nullptr;
    // The rows come newest first. A refresh of the same listing keeps each highlighted job
    // highlighted, found by its file name: an upload or a new trace of a job changes file times and
    // moves rows, and the job the user sends next must be the one they chose.
    const bool samelisting = m_listedfolder == tracefolder && m_listedfilter == Filtered->text();
    m_listedfolder = tracefolder;
    m_listedfilter = Filtered->text();
    ListView1->setUpdatesEnabled(false);

    // The listing; when it is the one the rows show (same folder, filter, job files, date format and
    // colour), the rows stay as they are, each in its place and highlight.
    tracelisting listing;
    const tracelvdateformat dateformat;
    const bool canlist = !tracefolder.isEmpty() && DateModifiedNv && TraceLVContentsNv;
    if (canlist) {
        tracelistoptions options;
        options.folder = tracefolder;
        options.filter = Filtered->text();
        options.daysold = daysoldlimit(fDaysOldStr);
        options.defaultdbl = DefaultDBL;
        // DBL= is for the jobs the command line names: the references asked for, read as the requested
        // upload reads them. The single job takes it when it is traced (savetracetolocalfile), never
        // from a listing: a job of its name, or of a name that differs only in letter case, that is
        // there before the trace is another job.
        if (!DefaultDBL.isEmpty()) {
            QStringList references;
            strtolist(Uploadrefs, references, QLatin1Char(';'));
            options.defaultdblrefs << references;
        }
        options.texts = tracenotetextsof(mess);
        const QString cachefile =
            WorkingFolder.isEmpty() ? QString() : platform::folderWithSlash(WorkingFolder) + tracelvcachename;
        if (!m_tracelistshown || !samelisting || m_tracelistshown->dateformat != dateformat ||
            m_tracelistshown->colour != DefaultColor)
            m_tracelistshown = std::make_shared<tracelistshown>();
        m_tracelistshown->dateformat = dateformat;
        m_tracelistshown->colour = DefaultColor;
        tracelistcache cache(*TraceLVContentsNv, *DateModifiedNv);
        listing = cache.listfolder(options, cachefile, &m_tracelistshown->seen);
        if (tracelistinghook)
            tracelistinghook();
    } else {
        m_tracelistshown.reset();
    }
    const bool keeprows = canlist && listing.unchanged;

    bool rehighlight = keeprows && hadselection;
    if (!keeprows) {
        QSet<QString> highlighted;
        QString currentfile;
        if (samelisting) {
            for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *row = ListView1->topLevelItem(i);
                if (row->isSelected())
                    highlighted.insert(row->text(colfilename));
            }
            if (const QTreeWidgetItem *row = ListView1->currentItem())
                currentfile = row->text(colfilename);
        }
        // Only a job still listed is highlighted again; a job gone (deleted, archived) leaves the page.
        rehighlight = false;
        {
            const QSignalBlocker blocker(ListView1);
            ListView1->clear();
        }
        if (canlist) {
            // With no row chosen before, the newest job comes first.
            if (!hadselection && listing.newest > 0)
                listing.rows.move(listing.newest, 0);

            // Every row is a copy of one painted on the background colour; the copies share its colours.
            QTreeWidgetItem painted;
            const QBrush background(colourof(DefaultColor));
            for (int c = 0; c < 5; ++c)
                painted.setBackground(c, background);
            QList<QTreeWidgetItem *> items;
            items.reserve(listing.rows.size());
            for (const tracelvrow &row : std::as_const(listing.rows)) {
                auto *item = new QTreeWidgetItem(painted);
                item->setText(colfilename, row.filename);
                item->setText(colreference, row.reference);
                item->setText(coldatetime, dateformat.text(row.modified));
                item->setText(colnote, row.note);
                item->setData(colnote, notekindrole, QVariant::fromValue(row.kind));
                item->setData(colnote, notedblrole, row.dbl);
                item->setData(colnote, notebadrole, row.bad);
                item->setText(coluploaded, row.uploaded);
                items << item;
            }
            const QSignalBlocker blocker(ListView1);
            ListView1->addTopLevelItems(items);
            // Each item shows the listing's row of the same index.
            for (qsizetype i = 0; (!currentfile.isEmpty() || !highlighted.isEmpty()) && i < items.size();
                 ++i) {
                const QString &file = listing.rows.at(i).filename;
                if (file == currentfile)
                    ListView1->setCurrentItem(items.at(i), 0, QItemSelectionModel::NoUpdate);
                if (highlighted.contains(file)) {
                    items.at(i)->setSelected(true);
                    rehighlight = true;
                }
            }
        }
    }
    DBLed->clear();
    Nameed->clear();
    ListView1->setColumnWidth(colfilename, 0);

    // Rows come newest first; the sorter's direction is as after one date sort.
    ListView1sortdirection = true;

    // What the tracer link could not do stays said; else what the line said before.
    showstatus(m_linkfailure.isEmpty() ? said : m_linkfailure);
    Refreshbtn->setEnabled(true);
    ListView1->setUpdatesEnabled(true);
    tracelistbusy = false;
    // Emptying the list cleared the page; a job still highlighted is shown again (without asking
    // again to retrace the job the page showed), else the page stays clear.
    if (rehighlight) {
        if (!m_shownjob.isEmpty())
            m_retracewarned = m_shownjob;
        m_shownjob.clear();
    }
}

void TTracerfm::forgetlistedjob(const QString &path, const QDateTime &)
{
    // Every entry of the name goes, whatever time and size it was kept under.
    if (m_tracelistshown)
        m_tracelistshown->seen.valid = false;
    if (!TraceLVContentsNv || WorkingFolder.isEmpty())
        return;
    const QString cachefile = platform::folderWithSlash(WorkingFolder) + tracelvcachename;
    TraceLVContentsNv->loadfromfile(cachefile);
    if (forgettracelvname(*TraceLVContentsNv, QFileInfo(path).fileName()))
        TraceLVContentsNv->savetofile(cachefile);
}

void TTracerfm::ListView1ColumnClick(int column)
{
    sortlistview(this, ListView1, column, ListView1sortdirection, false, column == coldatetime, 0);
    // The rows no longer stand newest first: the next listing makes them again.
    m_tracelistshown.reset();
}

// ---------------------------------------------------------------------------------------------------
// Showing a job

void TTracerfm::ListView1Click()
{
    // Filling and disabling the DBL edit may take its focus; that is no DBL entry.
    struct tguard {
        bool &flag;
        bool kept;
        ~tguard() { flag = kept; }
    } guard{dblexitbusy, dblexitbusy};
    dblexitbusy = true;

    for (QPushButton *button : {Uploadbtn, Uploadbtn2}) {
        if (button)
            button->setVisible(false);
    }
    Traceerrorlbl->clear();
    Traceerrorlbl->setVisible(false);
    for (QLabel *label : {FcrvRightlbl, FcrvLeftlbl, FcrvAvglbl}) {
        label->clear();
    }
    DBLed->clear();
    Nameed->clear();
    m_showncusno.clear();
    m_shownreference.clear();
    RightCirclbl->clear();
    LeftCirclbl->clear();
    const QColor normal = Circumferencelbl->palette().color(QPalette::WindowText);
    for (QLabel *label : {FrameCurvelbl, FcrvRightlbl, FcrvLeftlbl, FcrvAvgcaplbl, FcrvAvglbl}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, normal);
        label->setPalette(palette);
    }

    QTreeWidgetItem *row = selectedtracerow();
    m_shownjob = row ? row->text(colfilename) : QString();
    if (!row) {
        // Nothing selected: nothing of an earlier job stays on the page.
        RightImage->clear();
        LeftImage->clear();
        FcrvAvgcaplbl->clear();
        FrameCurvelbl->setVisible(false);
        for (QWidget *w : {static_cast<QWidget *>(Deletebtn), static_cast<QWidget *>(Archivebtn),
                           static_cast<QWidget *>(CopyBtn), static_cast<QWidget *>(GrowImage),
                           static_cast<QWidget *>(EditDrillbtn), static_cast<QWidget *>(DrillEcb),
                           static_cast<QWidget *>(Edittracebtn)})
            w->setVisible(false);
        return;
    }
    Edittracebtn->setVisible(true);
    Deletebtn->setVisible(true);
    Archivebtn->setVisible(true);
    CopyBtn->setVisible(true);
    const QString filename = row->text(colfilename);
    const QString path = platform::folderWithSlash(tracefolder) + filename;
    const QString warned = std::exchange(m_retracewarned, QString());

    // The shape check: a bad job is marked and the user asked to retrace; a job marked bad before
    // that now checks good loses its mark.
    const QList<traceshapeerror> errors = checktraceshapes(path);
    QStringList lines;
    for (const traceshapeerror &error : errors) {
        QString word;
        switch (error.eye) {
        case traceshapeerror::right:
            word = messtext(mess.gRightMess, QStringLiteral("Right"));
            break;
        case traceshapeerror::left:
            word = messtext(mess.gLeftMess, QStringLiteral("Left"));
            break;
        case traceshapeerror::rightz:
            word = messtext(mess.gRightZmess, QStringLiteral("RightZ"));
            break;
        case traceshapeerror::leftz:
            word = messtext(mess.gLeftZmess, QStringLiteral("LeftZ"));
            break;
        case traceshapeerror::unreadable:
            break;
        }
        lines << (word.isEmpty() ? error.text : word + QLatin1Char(':') + error.text);
    }
    if (lines.isEmpty()) {
        if (row->data(colnote, notebadrole).toBool() && !setbadmark(QString(), path))
            addtolog(QStringLiteral("Not saved: ") + path);
    } else {
        // Queued: a job shown as it comes in must not hold up the tracer link.
        if (filename != warned)
            queuewarning(lines.join(QLatin1Char('\n')) + QStringLiteral("\n ") +
                         messtext(mess.gRetraceMess, QStringLiteral("Please retrace")));
        QString first = lines.first();
        first.replace(QLatin1String("\r\n"), QLatin1String("|"));
        first.replace(QLatin1Char('\n'), QLatin1Char('|'));
        first.replace(QLatin1Char('\r'), QLatin1Char('|'));
        if (!setbadmark(first, path))
            addtolog(QStringLiteral("Not saved: ") + path);
        Traceerrorlbl->setText(first);
        Traceerrorlbl->setVisible(true);
    }

    // Drill editing, frame curve and pictures.
    EditDrillbtn->setVisible(false);
    DrillEcb->setVisible(false);
    tomafileobj job;
    if (job.readomafile(path))
        job.omastrtolist();
    const traceextras extras = readtraceextras(job);
    const drillchoice drill = choosedrilleditor(extras, DrillEditcb && DrillEditcb->isChecked());
    if (drill.editdrill) {
        EditDrillbtn->setVisible(true);
        DrillEcb->setChecked(drill.drille);
    }
    FrameCurvelbl->setVisible(extras.hasfcrv);
    if (extras.hasfcrv) {
        const framecurve curve = readframecurve(extras.fcrv);
        FcrvRightlbl->setText(hundredthstostr(curve.right));
        FcrvLeftlbl->setText(hundredthstostr(curve.left));
        FcrvAvgcaplbl->setText(QStringLiteral("Avg"));
        FcrvAvglbl->setText(hundredthstostr(curve.average));
        if (curve.differ) {
            for (QLabel *label : {FrameCurvelbl, FcrvRightlbl, FcrvLeftlbl, FcrvAvgcaplbl, FcrvAvglbl}) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, Qt::red);
                label->setPalette(palette);
            }
        }
    } else {
        FcrvAvgcaplbl->clear();
    }

    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(job.omalist, &right, &left, true);
    RightImage->setPixmap(shapepicture(right));
    LeftImage->setPixmap(shapepicture(left));
    const int rightcirc = jobcircumference(right);
    const int leftcirc = jobcircumference(left);
    if (rightcirc != 0)
        RightCirclbl->setText(hundredthstostr(rightcirc));
    if (leftcirc != 0)
        LeftCirclbl->setText(hundredthstostr(leftcirc));
    Circumferencelbl->setVisible(true);

    // Reference and DBL.
    QString cusno;
    QString reference;
    splitrefer(editreference(filename), cusno, reference);
    Cusnoed->setText(cusno);
    Nameed->setText(reference);
    m_showncusno = cusno;
    m_shownreference = reference;
    DBLpnl->setVisible(true);

    // Judged by what the note was made of, never by its text: a note listed in another language, or
    // one that adds a BAD record to the DBL, is no DBL.
    const auto kind = row->data(colnote, notekindrole).value<tracenotekind>();
    if (kind == tracenotekind::dbliszero || kind == tracenotekind::dblnotset) {
        DBLed->setEnabled(true);
    } else {
        DBLed->setText(kind == tracenotekind::dbl ? row->data(colnote, notedblrole).toString()
                                                  : row->text(colnote));
        DBLed->setEnabled(false);
    }
    DBLBtn->setVisible(!DBLed->isEnabled());

    GrowImage->setVisible(true);
    if (!LocalOnlymode) {
        for (QPushButton *button : {Uploadbtn, Uploadbtn2}) {
            if (button)
                button->setVisible(true);
        }
    }
}

void TTracerfm::showselectedjob()
{
    if (tracelistbusy || m_uploadrunning || !ListView1)
        return;
    const QTreeWidgetItem *row = selectedtracerow();
    const QString selected = row ? row->text(colfilename) : QString();
    if (selected != m_shownjob)
        ListView1Click();
}

void TTracerfm::ListView1DblClick()
{
    EdittracebtnClick();
}

// ---------------------------------------------------------------------------------------------------
// Reference and DBL

void TTracerfm::NameedChange()
{
    Referenceset = false;
}

void TTracerfm::NameedExit()
{
    const QString reference = Nameed->text().trimmed();
    if (reference.isEmpty() || Referenceset)
        return;
    QTreeWidgetItem *row = selectedtracerow();
    if (!row)
        return;
    const QString oldname = row->text(colfilename);
    // The edits as they were filled from the job name it: nothing to apply. A name the edits cannot
    // show letter for letter (a "-" first, blanks at an end, quotes) is never renamed by leaving them.
    if (oldname == m_shownjob && Nameed->text() == m_shownreference && Cusnoed->text() == m_showncusno) {
        Referenceset = true;
        return;
    }
    const QString folder = platform::folderWithSlash(tracefolder);
    const tracetarget target = jobtarget(folder, makerefer(Cusnoed->text().trimmed(), reference), oldname);
    switch (target.status) {
    case tracetarget::tstatus::same:
        Referenceset = true;
        return;
    case tracetarget::tstatus::inuse:
        showmess(referenceinusetext(
            messtext(mess.gReferencealreadyinusemess, QStringLiteral("Reference already in use")), target));
        return;
    case tracetarget::tstatus::toolong:
        showmess(referencetoolongmessage(reference));
        return;
    case tracetarget::tstatus::empty:
    case tracetarget::tstatus::outside:
        showmess(programmessage(QStringLiteral("Invalid reference")));
        return;
    case tracetarget::tstatus::ok:
        break;
    }
    // Exact names on both sides: a change of letter case alone renames the file itself, and no
    // other job is ever renamed over. The job's twins go with it, or nothing moves. The laboratory
    // knows the job by its old name: under the new one it is not listed as sent.
    const tfamilyresult renamed = movejobfamily(folder + oldname, target.path, false, tarrival::renamed);
    if (!renamed.ok()) {
        showmess(programmessage(QStringLiteral("Rename failed: %1 (%2)"))
                     .arg(renamed.file, platform::winErrorText(renamed.code)));
        return;
    }
    saystrays(renamed.removed);
    m_renamedjobs.append({folder + oldname, target.path});
    RefreshbtnClick();

    const QString newbase = QFileInfo(target.filename).completeBaseName();
    if (const QString notmerged = MergeOMAfiles(newbase, newbase); !notmerged.isEmpty()) {
        addtolog(notmerged);
        showmess(notmerged);
    }
    if (SaveAsAsciicb && SaveAsAsciicb->isChecked() && QFileInfo::exists(target.path)) {
        addtolog(QStringLiteral(" >>  Save as Ascii after name change  <<"));
        tomafileobj job;
        if (job.readomafile(target.path)) {
            job.omastrtolist();
            QStringList ascii;
            if (job.omafileasascii(&ascii, false, 0, false)) {
                // Radii written anew are not the records that went.
                dropstaleuploadstamp(ascii);
                job.omalist = ascii;
                job.listtoomastr();
                lastfileerror = 0;
                if (!job.writeomafile(target.path)) {
                    const QString text =
                        programmessage(QStringLiteral("The job %1 could not be saved as ASCII:|%2"))
                            .arg(target.path,
                                 platform::winErrorText(lastfileerror != 0 ? lastfileerror
                                                                           : platform::ErrorGenFailure));
                    addtolog(text);
                    showmess(text);
                }
            }
        }
    }
    Referenceset = true;
}

void TTracerfm::DBLBtnClick()
{
    DBLed->setEnabled(true);
    DBLBtn->setVisible(false);
    trysetfocus(DBLed);
}

void TTracerfm::DBLedExit()
{
    if (dblexitbusy)
        return;
    QTreeWidgetItem *row = selectedtracerow();
    if (!row)
        return;
    dblexitbusy = true;
    const dblentry entry = readdblentry(DBLed->text());
    const QString invalid = messtext(mess.gInvaliddblmess, QStringLiteral("Invalid DBL"));
    switch (entry.status) {
    case dblentry::tstatus::empty:
        break;
    case dblentry::tstatus::invalid:
        showmess(invalid);
        break;
    case dblentry::tstatus::outofrange:
        showmess(invalid + QLatin1Char('\n') + dblrangemessage());
        break;
    case dblentry::tstatus::accepted: {
        const QString path = platform::folderWithSlash(tracefolder) + row->text(colfilename);
        tomafileobj job;
        if (!job.readomafile(path)) {
            showmess(messtext(mess.gErrorreadingfilemess, QStringLiteral("Error reading file")));
            break;
        }
        job.omastrtolist();
        const QStringList before = job.omalist;
        setjobdbl(job.omalist, entry.value);
        // Another DBL is not the job that went to a laboratory.
        if (job.omalist != before)
            dropstaleuploadstamp(job.omalist);
        job.listtoomastr();
        // A DBL not written is said with its cause: the job keeps the DBL it had.
        if (!job.writeomafile(path)) {
            const QString text =
                programmessage(QStringLiteral("The DBL of %1 was not written:|%2"))
                    .arg(path, platform::winErrorText(lastfileerror != 0 ? lastfileerror
                                                                         : platform::ErrorGenFailure));
            addtolog(text);
            showmess(text);
        }
        RefreshbtnClick();
        break;
    }
    }
    dblexitbusy = false;
}

// ---------------------------------------------------------------------------------------------------
// Delete, archive, copy

void TTracerfm::DeletebtnClick()
{
    const QString folder = platform::folderWithSlash(tracefolder);
    QStringList failed;
    for (QTreeWidgetItem *row : ListView1->selectedItems()) {
        const QString path = folder + row->text(colfilename);
        // The job and its twins: a twin left behind would be taken by the next job of its name.
        const tfamilyresult deleted = deletejobfamily(path);
        if (!deleted.ok())
            failed << row->text(colreference) + QStringLiteral(": ") + deleted.failuretext();
        // A window still showing the job would show a job that is gone.
        if (Editorwindows && !QFileInfo::exists(path))
            Editorwindows->jobgone(path);
    }
    RefreshbtnClick();
    // A job that stays (a read-only trace folder) is named, never left in silence.
    if (!failed.isEmpty())
        showmess(programmessage(QStringLiteral("Not deleted from %1:|%2"))
                     .arg(folder, failed.join(QLatin1Char('\n'))));
}

void TTracerfm::ArchivebtnClick()
{
    const QString folder = platform::folderWithSlash(tracefolder);
    // The jobs as the user chose them, by file name, reference and content, before the folder is
    // asked for: a job captured while a question is open lists the folder anew (the rows are gone
    // and another job is highlighted), and a job saved under the same name meanwhile (a retrace,
    // another program) is not archived in their place.
    struct tchosenjob {
        QString name;
        QString reference;
        tjobstamp stamp;
    };
    QList<tchosenjob> chosenjobs;
    for (const QTreeWidgetItem *row : ListView1->selectedItems()) {
        chosenjobs.append({row->text(colfilename), row->text(colreference), {}});
        chosenjobs.last().stamp.take(folder + chosenjobs.last().name);
    }
    const QString defaultarchive =
        platform::folderWithSlash(platform::findPath(folder + QStringLiteral("archive")));
    if (!QFileInfo(defaultarchive).isDir())
        QDir().mkpath(defaultarchive);
    QString start;
    {
        const auto ini = openini();
        start = ini->readString(QStringLiteral("Folder"), QStringLiteral("Archive"), defaultarchive);
    }
    // The browse dialog leaves the choice empty when the user cancels.
    QString chosen;
    choosefolderold(this, QStringLiteral("Archive Highlighted"), start, chosen);
    chosen = platform::folderWithSlash(chosen);
    if (chosen.isEmpty())
        return;
    // The trace folder itself, however it is spelt or linked, is no archive: a job "archived" there
    // would be asked about as archived already, and kept under another job's name. Nor is another of
    // the program's own folders.
    townfolder own = archiveownfolder(chosen, owndatafolders(townuse::archive));
    if (own.caption.isEmpty() && (chosen == folder || samefile(chosen, folder)))
        own = {programmessage(QStringLiteral("the trace folder")), folder};
    if (!own.caption.isEmpty()) {
        showmess(programmessage(QStringLiteral("Not archived: %1 is %2, not an archive."))
                     .arg(chosen, own.caption));
        return;
    }
    if (!QFileInfo(chosen).isDir())
        QDir().mkpath(chosen);
    // No control shows the archive: the next choice starts where the file says.
    saveprogramsetting(QStringLiteral("Folder"), QStringLiteral("Archive"), chosen, nullptr);
    QStringList failed;
    for (const tchosenjob &job : std::as_const(chosenjobs)) {
        const QString &name = job.name;
        // A job archived before under the same name is replaced only when the user says so; else
        // both are kept, this one under the first free name "<name>_<n>".
        const tarchiveplace place = archiveplace(name, chosen);
        QString stem = place.stem;
        tjobstamp archived;
        archived.take(platform::findPath(chosen) + place.stem + place.suffix);
        if (place.taken) {
            const int answer = dialogmessage(
                programmessage(QStringLiteral("%1 is already archived in %2|Replace the archived job? (No "
                                              "keeps both: this one is archived as %3)"))
                    .arg(job.reference, chosen, place.freestem + place.suffix),
                tmsgdlgtype::confirmation, {tmsgdlgbtn::yes, tmsgdlgbtn::no}, 0, tmsgdlgbtn::no);
            if (answer != mryes)
                stem = place.freestem;
        }
        // The job moved is the one chosen, and an archived job replaced the one the question named.
        QString changed;
        if (job.stamp.changed())
            changed = job.stamp.path();
        else if (stem == place.stem && archived.changed())
            changed = archived.path();
        if (!changed.isEmpty()) {
            failed << job.reference + QStringLiteral(" (") +
                          jobchangedtext(changed, programmessage(QStringLiteral("it was not archived"))) +
                          QLatin1Char(')');
            continue;
        }
        QString why;
        if (archivejob(folder, name, chosen, stem, &why) != 0)
            failed << job.reference + QStringLiteral(": ") + why;
    }
    RefreshbtnClick();
    if (!failed.isEmpty())
        showmess(programmessage(QStringLiteral("Not archived in %1:|%2"))
                     .arg(chosen, failed.join(QLatin1Char('\n'))));
}

void TTracerfm::archiveoldtraces()
{
    const QDateTime cutoff = oldtracecutoff(daysoldlimit(fDaysOldStr), platform::clock().now());
    if (!cutoff.isValid() || tracefolder.isEmpty())
        return;
    const QString folder = platform::folderWithSlash(tracefolder);
    const QStringList names = oldtracefiles(folder, cutoff);
    if (names.isEmpty())
        return;
    // The same folder as "archive" of the archive button, whatever the letter case on disk.
    const QString archive = platform::folderWithSlash(platform::findPath(folder + QStringLiteral("Archive")));
    // It lies inside the trace folder, yet may be a laboratory's copy folder (a link, or a laboratory
    // set up before the trace folder came to hold it): nothing goes there, and that is said.
    if (const townfolder own = archiveownfolder(archive, owndatafolders(townuse::archive));
        !own.caption.isEmpty()) {
        const QString text = programmessage(QStringLiteral("Not archived: %1 is %2, not an archive."))
                                 .arg(archive, own.caption);
        addtolog(text);
        queuewarning(text);
        return;
    }
    if (!QFileInfo(archive).isDir())
        QDir().mkpath(archive);
    // As the archive button does, without asking: an archived job of the same name is kept, this
    // one goes in beside it under a free name, with its twin.
    // A job that stays in the trace folder is said on screen, not only in the log.
    QStringList notarchived;
    for (const QString &line : archivejobsbeside(folder, names, archive)) {
        addtolog(line);
        if (line.startsWith(QLatin1String("Not archived: ")))
            notarchived << line.mid(14);
    }
    if (!notarchived.isEmpty())
        queuewarning(programmessage(QStringLiteral("Not archived in %1:|%2"))
                         .arg(archive, notarchived.join(QLatin1Char('\n'))));
}

void TTracerfm::CopyBtnClick()
{
    const QList<QTreeWidgetItem *> rows = ListView1->selectedItems();
    if (rows.size() != 1)
        return;
    // The job as the user chose it, by its file name and content: a job captured while the question
    // is open lists the folder anew and takes the row away, and a job saved under this name meanwhile
    // is not the one chosen.
    const QString folder = platform::folderWithSlash(tracefolder);
    const QString chosenname = rows.first()->text(colfilename);
    tjobstamp chosen;
    chosen.take(folder + chosenname);
    QString answer = SingleTrace.isEmpty() ? rows.first()->text(colreference) : decodejobname(SingleTrace);
    if (!inputdialog(programmessage(QStringLiteral("Copy Highlighted")), mess.gCopyPrompt, answer))
        return;
    answer = answer.trimmed();
    if (answer.isEmpty())
        return;
    const tracetarget target = jobtarget(folder, answer, QString());
    switch (target.status) {
    case tracetarget::tstatus::ok:
        break;
    case tracetarget::tstatus::inuse:
        showmess(referenceinusetext(
            messtext(mess.gReferencealreadyinusemess, QStringLiteral("Reference already in use")), target));
        return;
    case tracetarget::tstatus::toolong:
        showmess(referencetoolongmessage(answer));
        return;
    case tracetarget::tstatus::same:
    case tracetarget::tstatus::empty:
    case tracetarget::tstatus::outside:
        showmess(programmessage(QStringLiteral("Invalid reference")));
        return;
    }
    const QString notcopied = programmessage(QStringLiteral("it was not copied"));
    if (chosen.changed()) {
        showmess(jobchangedtext(chosen.path(), notcopied));
        return;
    }
    // The job with its twins, or nothing; a twin lying at the new name without its job is not taken.
    const tfamilyresult copied = copyjobfamily(chosen.path(), target.path, false);
    if (!copied.ok()) {
        showmess(programmessage(QStringLiteral("Copy file %1 not made: %2"))
                     .arg(target.filename, copied.failuretext()));
        return;
    }
    // Saved anew while it was copied: the copy may hold the other job, and is taken away again.
    if (chosen.changed()) {
        deletejobfamily(target.path);
        showmess(jobchangedtext(chosen.path(), notcopied));
        RefreshbtnClick();
        return;
    }
    saystrays(copied.removed);
    RefreshbtnClick();
    if (ListView1->topLevelItemCount() > 0 &&
        ListView1->topLevelItem(0)->text(colfilename) == target.filename) {
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
        ListView1->topLevelItem(0)->setSelected(true);
    }
    const QString newbase = QFileInfo(target.filename).completeBaseName();
    // The single job becomes the copy unless the copy is that job's own name, letter for letter.
    if (!SingleTrace.isEmpty() && newbase != SingleTrace) {
        // The name is the copy's, made of the reference typed: a retrace or a copy mode upload names its
        // job after that reference, never after the name encoded once more.
        SingleTrace = newbase;
        singletracename = newbase;
        singletracereference = answer;
    }
}

// ---------------------------------------------------------------------------------------------------
// Editors and viewer

void TTracerfm::EdittracebtnClick()
{
    QTreeWidgetItem *row = referencedrow(*this);
    if (!row || !Editorwindows)
        return;
    if (Editorwindows->shapeeditor(selectedtracepath(), row->text(colreference), Langfolder,
                                   currentlangcode) == mrok)
        RefreshbtnClick();
}

void TTracerfm::EditDrillbtnClick()
{
    QTreeWidgetItem *row = referencedrow(*this);
    if (!row || !Editorwindows)
        return;
    const QString path = selectedtracepath();
    const QString reference = row->text(colreference);
    // The editors write the job on each Apply, before they are closed: the list is read again when the
    // job changed, whichever button closed the editor.
    tjobstamp before;
    before.take(path);
    const int result = DrillEcb->isChecked() ? Editorwindows->drilleeditor(path, reference)
                                             : Editorwindows->drilleditor(path, reference);
    if (result == mrok || before.changed())
        RefreshbtnClick();
}

void TTracerfm::GrowImageClick()
{
    QTreeWidgetItem *row = selectedtracerow();
    if (!row || !Editorwindows)
        return;
    QString path = selectedtracepath();
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".oma");
    Editorwindows->traceviewer(path, row->text(colreference), Langfolder, currentlangcode);
}

void TTracerfm::DisplayTrace()
{
    if (ShapeOnTracecb && ShapeOnTracecb->isChecked())
        GrowImageClick();
}

void TTracerfm::DigiBtnClick()
{
    if (Editorwindows)
        Editorwindows->digitizer(platform::folderWithSlash(tracefolder));
    RefreshbtnClick();
}

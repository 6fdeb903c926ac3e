#include "app/pages/importexportpages.h"

#include "app/editors/jobstamp.h"
#include "app/pages/pagewidgets.h"
#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/userconst.h"

#include "foundation/ui/langfile.h"
#include "foundation/fileroutines.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/listviews.h"
#include "platform/clock.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "tracedata/radiilist.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

constexpr int colfile = 0;
// The data of a row's first column: the file's path, and why it cannot be imported.
constexpr int rolepath = Qt::UserRole;
constexpr int roleproblem = Qt::UserRole + 1;

using pagewidgets::named;

// Saves what an edit shows as its setting; a text the file does not keep gives way to what it holds.
bool saveshown(const timportexportservices &services, QLineEdit *edit, const QString &section, const QString &key)
{
    if (!services.writeini)
        return true;
    return services.writeini(section, key, edit->text(), [&] {
        edit->setText(services.readini ? services.readini(section, key) : QString());
    });
}

timportfile rowfile(const QTreeWidgetItem &row)
{
    timportfile file;
    file.path = row.data(colfile, rolepath).toString();
    file.relative = row.text(colfile);
    file.format = row.text(2);
    file.problem = row.data(colfile, roleproblem).toString();
    return file;
}

QPixmap shapepicture(tradiilist &shape, int eyecode, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::white);
    if (shape.readcount() > 0) {
        QPainter painter(&picture);
        shape.drawshape(painter, size, size, eyecode, false);
    }
    return picture;
}

} // namespace

// ---- Import -----------------------------------------------------------------------------------------------

TImportpage::TImportpage(timportexportservices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("Importpage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    auto *folderrow = new QHBoxLayout;
    ImportFolderEd = named<QLineEdit>(this, QStringLiteral("ImportFolderEd"));
    ImportLookbtn = named<QPushButton>(this, QStringLiteral("ImportLookbtn"), QStringLiteral("..."));
    folderrow->addWidget(ImportFolderEd, 1);
    folderrow->addWidget(ImportLookbtn);
    form->addRow(named<QLabel>(this, QStringLiteral("Importfolderlbl"), QStringLiteral("Folder to scan")),
                 folderrow);
    ImportExtEd = named<QLineEdit>(this, QStringLiteral("ImportExtEd"));
    // "Import All" asks for this field by the name of its message.
    ImportExtEd->setPlaceholderText(QStringLiteral("Import extension filter, e.g. *.oma"));
    form->addRow(QStringLiteral("Named as"), ImportExtEd);
    layout->addLayout(form);
    auto *scanrow = new QHBoxLayout;
    Subfolderscb =
        named<QCheckBox>(this, QStringLiteral("Subfolderscb"), QStringLiteral("Include subfolders"));
    ImportScanbtn =
        named<QPushButton>(this, QStringLiteral("ImportScanbtn"), QStringLiteral("Scan for trace files"));
    scanrow->addWidget(Subfolderscb);
    scanrow->addWidget(ImportScanbtn);
    scanrow->addStretch(1);
    layout->addLayout(scanrow);

    auto *middle = new QHBoxLayout;
    Importfileslv = named<QTreeWidget>(this, QStringLiteral("Importfileslv"));
    Importfileslv->setHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Date"), QStringLiteral("Format")});
    Importfileslv->setRootIsDecorated(false);
    Importfileslv->setSelectionMode(QAbstractItemView::SingleSelection);
    middle->addWidget(Importfileslv, 1);
    ImportRightImage = named<QLabel>(this, QStringLiteral("ImportRightImage"));
    ImportLeftImage = named<QLabel>(this, QStringLiteral("ImportLeftImage"));
    middle->addWidget(ImportRightImage);
    middle->addWidget(ImportLeftImage);
    layout->addLayout(middle, 1);
    Nidekpathlbl = named<QLabel>(this, QStringLiteral("Nidekpathlbl"));
    holdsdata(Nidekpathlbl);
    Nidekpathlbl->setVisible(false);

    auto *buttons = new QHBoxLayout;
    Importfilebtn = named<QPushButton>(this, QStringLiteral("Importfilebtn"), QStringLiteral("Import Shape"));
    Importfilebtn->setEnabled(false);
    ImportJpegcb = named<QCheckBox>(this, QStringLiteral("ImportJpegcb"), QStringLiteral("Create Jpeg?"));
    ImportAllBtn = named<QPushButton>(this, QStringLiteral("ImportAllBtn"), QStringLiteral("Import All"));
    DeleteSourcecb =
        named<QCheckBox>(this, QStringLiteral("DeleteSourcecb"), QStringLiteral("Delete Source"));
    DeleteSourcecb->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(Importfilebtn), static_cast<QWidget *>(ImportJpegcb),
                       static_cast<QWidget *>(ImportAllBtn), static_cast<QWidget *>(DeleteSourcecb)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(ImportLookbtn, &QPushButton::clicked, this, [this] { ImportLookbtnClick(); });
    connect(ImportScanbtn, &QPushButton::clicked, this, [this] { ImportScanbtnClick(); });
    // The shape shown follows the current row however it moves (a click, the arrow keys, a sort), so
    // Import Shape takes the records of the file its row names.
    connect(Importfileslv, &QTreeWidget::currentItemChanged, this, [this] { ImportfileslvClick(); });
    // A click on the row shown reads its file again when what is shown is not the file as it is
    // (it changed after it was chosen, or could not be read).
    connect(Importfileslv, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *row) {
        if (row == Importfileslv->currentItem() && (m_shownstale || rowfile(*row).path != m_shownpath))
            ImportfileslvClick();
    });
    connect(Importfilebtn, &QPushButton::clicked, this, [this] { ImportfilebtnClick(); });
    connect(ImportAllBtn, &QPushButton::clicked, this, [this] { ImportAllBtnClick(); });
    connect(Importfileslv->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        sortlistview(this, Importfileslv, column, m_sortdir, false, column == 1, 0);
    });
}

QString TImportpage::messtext(QString userconstdefn::*field, const char *english) const
{
    return ::messtext(m_services.mess ? m_services.mess->*field : QString(), QString::fromLatin1(english));
}

void TImportpage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ImportJpegcb->setVisible(m_services.super && m_services.super());
}

void TImportpage::ImportLookbtnClick()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, m_services.caption ? m_services.caption() : QString(), ImportFolderEd->text());
    if (!folder.isEmpty())
        ImportFolderEd->setText(folder);
}

void TImportpage::ImportScanbtnClick()
{
    // A folder or extension not kept shows again what the file holds, which is what is scanned.
    saveshown(m_services, ImportFolderEd, QStringLiteral("Import"), QStringLiteral("Folder"));
    saveshown(m_services, ImportExtEd, QStringLiteral("Import"), QStringLiteral("Ext"));
    Importfilebtn->setEnabled(false);
    Importfileslv->clear();
    // Nothing of the list before stays shown or chosen.
    importrecordsshown.clear();
    m_shownnidekbytes.clear();
    m_shownpath.clear();
    Nidekpathlbl->clear();
    showimportshape();
    const QString scanned = ImportFolderEd->text();
    // A folder that is not there lists nothing, as an empty one does: it is said.
    if (!scanned.trimmed().isEmpty() && !QFileInfo(platform::findPath(scanned)).isDir()) {
        if (m_services.showmess)
            m_services.showmess(
                programmessage(QStringLiteral("Not scanned: the folder %1 does not exist.")).arg(scanned));
        m_files.clear();
        return;
    }
    m_files = scanimportfolder(scanned, ImportExtEd->text(), Subfolderscb->isChecked());
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const timportfile &file = m_files.at(i);
        auto *row = new QTreeWidgetItem(Importfileslv, QStringList{file.relative, file.date, file.format});
        row->setData(colfile, rolepath, file.path);
        row->setData(colfile, roleproblem, file.problem);
    }
}

void TImportpage::ImportfileslvClick()
{
    Nidekpathlbl->clear();
    importrecordsshown.clear();
    m_shownnidekbytes.clear();
    m_shownpath.clear();
    m_shownstale = false;
    QTreeWidgetItem *row = Importfileslv->currentItem();
    if (!row) {
        Importfilebtn->setEnabled(false);
        showimportshape();
        return;
    }
    const timportfile file = rowfile(*row);
    // A file whose name is no text is never read: its path as shown may name another file.
    if (!file.problem.isEmpty()) {
        m_shownpath = file.path;
        Importfilebtn->setEnabled(true);
        showimportshape();
        return;
    }
    QByteArray nidekbytes;
    QStringList records = importrecords(file, &nidekbytes);
    if (file.format == QLatin1String("Nidek") && !records.isEmpty())
        Nidekpathlbl->setText(file.path);
    if (!records.isEmpty()) {
        const QString bad =
            markbadimport(records, messtext(&userconstdefn::gbadtracemess, "Bad trace detected"));
        if (!bad.isEmpty() && m_services.showmess)
            m_services.showmess(messtext(&userconstdefn::gbadtracemess, "Bad trace detected") +
                                QLatin1Char('\n') + bad);
    }
    importrecordsshown = records;
    m_shownnidekbytes = nidekbytes;
    m_shownpath = file.path;
    m_shownstale = records.isEmpty();
    Importfilebtn->setEnabled(!records.isEmpty());
    showimportshape();
}

void TImportpage::showimportshape()
{
    tradiilist shown;
    tradiilist right;
    tradiilist left;
    if (!importrecordsshown.isEmpty())
        shown.extractradiilistfromomalist2(importrecordsshown, &right, &left, true);
    ImportRightImage->setPixmap(shapepicture(right, 0, 160));
    ImportLeftImage->setPixmap(shapepicture(left, 0, 160));
}

bool TImportpage::importchosen(bool *yestoall, QStringList *taken)
{
    QTreeWidgetItem *row = Importfileslv->currentItem();
    if (!row)
        return false;
    const timportfile file = rowfile(*row);
    // The records imported are those of the row's own file, shown before they go in.
    if (m_shownpath != file.path)
        ImportfileslvClick();
    const QString folder = m_services.tracefolder ? m_services.tracefolder() : QString();
    const bool jpeg = m_services.super && m_services.super() && ImportJpegcb->isChecked();
    // A job that does not go in is said, never dropped in silence.
    // Named by the file, not by its row: the row is not held across the question below.
    auto notimported = [this, shown = file.relative](const QString &why) {
        if (m_services.showmess)
            m_services.showmess(programmessage(QStringLiteral("Not imported: %1|%2")).arg(shown, why));
        return false;
    };
    if (!file.problem.isEmpty())
        return notimported(file.problem);
    const QString scanned = scannedfolder(file);
    // A second file of the run that gives a job the run imported already ("A1.OMA" and "A1.oma", or
    // one name in two subfolders) is refused: it is no job that was there before the run.
    const QStringList runjobs = taken ? *taken : QStringList();
    const toutsidejob outside = outsidejob(file.path, scanned, folder, runjobs);
    if (outside.status == toutsidejob::tstatus::refused)
        return notimported(outside.why);
    // A Nidek file larger than a record is named as such, never taken in part.
    if (const QString problem =
            file.format == QLatin1String("Nidek") ? nidekfileproblem(file.path) : QString();
        !problem.isEmpty())
        return notimported(problem);
    if (importrecordsshown.isEmpty())
        // The file went, or cannot be read, since the scan listed it.
        return notimported(programmessage(QStringLiteral("The file cannot be read: %1"))
                               .arg(QFileInfo::exists(file.path)
                                        ? platform::winErrorText(platform::ErrorAccessDenied)
                                        : platform::winErrorText(platform::ErrorFileNotFound)));
    QString why;
    timportresult result = importjob(file, importrecordsshown, m_shownnidekbytes, folder,
                                     yestoall && *yestoall, jpeg, &why, runjobs);
    if (result == timportresult::exists) {
        // The job replaced is the one the question was about: one saved under its name while the
        // question was open (a retrace, another program) stays.
        tjobstamp replaced;
        replaced.take(platform::folderWithSlash(folder) + outside.name);
        tmsgdlgbuttons buttons{tmsgdlgbtn::yes, tmsgdlgbtn::no};
        if (yestoall)
            buttons = {tmsgdlgbtn::yes, tmsgdlgbtn::no, tmsgdlgbtn::yestoall};
        const int answer = dialogmessage(replacejobquestion(outside.name), tmsgdlgtype::confirmation, buttons,
                                         0, tmsgdlgbtn::no);
        if (answer == mryestoall && yestoall)
            *yestoall = true;
        if (answer != mryes && answer != mryestoall)
            return false;
        if (replaced.changed())
            return notimported(
                jobchangedtext(replaced.path(), programmessage(QStringLiteral("it was kept as it is"))));
        result = importjob(file, importrecordsshown, m_shownnidekbytes, folder, true, jpeg, &why, runjobs);
    }
    // The file may be other than shown (rewritten since it was read): a click on its row reads it again.
    if (result == timportresult::refused || result == timportresult::failed)
        m_shownstale = true;
    if (result == timportresult::referenceinuse)
        return notimported(
            messtext(&userconstdefn::gReferencealreadyinusemess, "Reference already in use") +
            QLatin1Char('\n') +
            decodejobname(QFileInfo(outsidejob(file.path, scanned, folder).other).completeBaseName()));
    if (result == timportresult::refused)
        return notimported(why);
    if (result == timportresult::failed)
        return notimported(
            !why.isEmpty()
                ? why
                : platform::winErrorText(lastfileerror != 0 ? lastfileerror : platform::ErrorAccessDenied));
    if (result == timportresult::saved && taken)
        taken->append(outside.name);
    return result == timportresult::saved;
}

bool TImportpage::ImportfilebtnClick()
{
    if (!Importfileslv->currentItem()) {
        if (m_services.showmess)
            m_services.showmess(messtext(&userconstdefn::gNotSelectedMess, "Please select a shape"));
        return false;
    }
    const bool saved = importchosen(nullptr);
    if (m_services.relist)
        m_services.relist();
    return saved;
}

void TImportpage::ImportAllBtnClick()
{
    if (ImportExtEd->text().trimmed().isEmpty()) {
        if (m_services.showmess)
            m_services.showmess(
                messtext(&userconstdefn::gImportExtensionMess, "Import extension filter not set"));
        ImportExtEd->setFocus();
    } else {
        bool yestoall = false;
        QStringList taken;
        for (int i = 0; i < Importfileslv->topLevelItemCount(); ++i) {
            {
                // Each file is read once, now, also the row that was current already.
                const QSignalBlocker blocker(Importfileslv);
                Importfileslv->setCurrentItem(Importfileslv->topLevelItem(i));
            }
            ImportfileslvClick();
            importchosen(&yestoall, &taken);
        }
    }
    ImportScanbtnClick();
    if (m_services.relist)
        m_services.relist();
}

// ---- Export -----------------------------------------------------------------------------------------------

TExportpage::TExportpage(timportexportservices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("Exportpage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ExportLV = named<QTreeWidget>(this, QStringLiteral("ExportLV"));
    ExportLV->setHeaderLabels(
        {QStringLiteral("Filename"), QStringLiteral("Trace Reference"), QStringLiteral("Date/Time")});
    ExportLV->setRootIsDecorated(false);
    ExportLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(ExportLV, 1);
    auto *form = new QFormLayout;
    auto *folderrow = new QHBoxLayout;
    ExportFolderEd = named<QLineEdit>(this, QStringLiteral("ExportFolderEd"));
    ExportBrowseBtn = named<QPushButton>(this, QStringLiteral("ExportBrowseBtn"), QStringLiteral("..."));
    folderrow->addWidget(ExportFolderEd, 1);
    folderrow->addWidget(ExportBrowseBtn);
    form->addRow(named<QLabel>(this, QStringLiteral("Exportfolderlbl"), QStringLiteral("Export to folder:")),
                 folderrow);
    ExportFilterEd = named<QLineEdit>(this, QStringLiteral("ExportFilterEd"));
    form->addRow(QStringLiteral("Filter:"), ExportFilterEd);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    ExportLookBtn = named<QPushButton>(this, QStringLiteral("ExportLookBtn"), QStringLiteral("Look"));
    ExportBtn = named<QPushButton>(this, QStringLiteral("ExportBtn"), QStringLiteral("Export"));
    buttons->addWidget(ExportLookBtn);
    buttons->addWidget(ExportBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(ExportLookBtn, &QPushButton::clicked, this, [this] { ExportLookBtnClick(); });
    connect(ExportBrowseBtn, &QPushButton::clicked, this, [this] { ExportBrowseBtnClick(); });
    connect(ExportFolderEd, &QLineEdit::editingFinished, this, [this] { ExportFolderEdExit(); });
    // The button follows the folder as it is typed, not only when the field is left.
    connect(ExportFolderEd, &QLineEdit::textChanged, this, [this] { ExportFolderEdExit(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(ExportLV->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortlistview(this, ExportLV, column, m_sortdir, false, column == 2, 0); });
}

void TExportpage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ExportTabShow();
}

void TExportpage::ExportTabShow()
{
    ExportLookBtnClick();
    ExportFolderEdExit();
}

void TExportpage::ExportLookBtnClick()
{
    ExportLV->clear();
    const QString folder = m_services.tracefolder ? m_services.tracefolder() : QString();
    for (const texportrow &row : listexportjobs(folder, ExportFilterEd->text())) {
        auto *item = new QTreeWidgetItem(ExportLV, QStringList{row.filename, row.reference, row.date});
        item->setData(0, Qt::UserRole, row.path);
    }
}

void TExportpage::ExportBrowseBtnClick()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, m_services.caption ? m_services.caption() : QString(), ExportFolderEd->text());
    if (!folder.isEmpty())
        ExportFolderEd->setText(folder);
    ExportFolderEdExit();
}

void TExportpage::ExportFolderEdExit()
{
    const QString folder = ExportFolderEd->text();
    ExportBtn->setEnabled(!folder.isEmpty() && QFileInfo(folder).isDir());
}

int TExportpage::ExportBtnClick()
{
    const QString exportfolder = ExportFolderEd->text();
    // A folder not kept shows again what the file holds: the jobs do not go to a folder other than
    // the one asked for, nor to one not shown.
    if (!saveshown(m_services, ExportFolderEd, QStringLiteral("Export"), QStringLiteral("Folder")) &&
        ExportFolderEd->text() != exportfolder) {
        ExportFolderEdExit();
        return 0;
    }
    if (exportfolder.isEmpty())
        return 0;
    if (!QFileInfo(exportfolder).isDir()) {
        // The folder went after it was chosen: said, and the button follows it again.
        ExportFolderEdExit();
        if (m_services.showmess)
            m_services.showmess(programmessage(QStringLiteral("Not exported: the folder %1 does not exist."))
                                    .arg(exportfolder));
        return 0;
    }
    const QString folder = m_services.tracefolder ? m_services.tracefolder() : QString();
    const QDateTime now = platform::clock().now();
    int written = 0;
    bool yestoall = false;
    QStringList failed;
    for (int i = 0; i < ExportLV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ExportLV->topLevelItem(i);
        if (!item->isSelected())
            continue;
        const texportrow row{item->text(0), item->text(1), item->text(2),
                             item->data(0, Qt::UserRole).toString()};
        const QString source = exportsourcepath(row, folder);
        // The job exported is the one chosen, and the file replaced the one the question named.
        tjobstamp chosen;
        chosen.take(source);
        QString why;
        texportresult result = exportjob(source, exportfolder, QApplication::applicationFilePath(),
                                         programversion(), now, yestoall, &why);
        if (result == texportresult::exists) {
            tjobstamp replaced;
            replaced.take(platform::findPath(platform::folderWithSlash(exportfolder)) +
                          QFileInfo(source).fileName());
            // A file of the job's name in the export folder is replaced only when the user says so.
            const int answer =
                dialogmessage(programmessage(QStringLiteral("%1 exists already in %2. Replace it?"))
                                  .arg(QFileInfo(source).fileName(), exportfolder),
                              tmsgdlgtype::confirmation,
                              {tmsgdlgbtn::yes, tmsgdlgbtn::no, tmsgdlgbtn::yestoall}, 0, tmsgdlgbtn::no);
            if (answer == mryestoall)
                yestoall = true;
            if (answer != mryes && answer != mryestoall)
                continue;
            const tjobstamp &moved = chosen.changed() ? chosen : replaced;
            if (moved.changed()) {
                failed << row.reference + QStringLiteral(" (") +
                              jobchangedtext(moved.path(),
                                             programmessage(QStringLiteral("it was not exported"))) +
                              QLatin1Char(')');
                continue;
            }
            result = exportjob(source, exportfolder, QApplication::applicationFilePath(),
                               programversion(), now, true, &why);
        }
        if (result == texportresult::written)
            ++written;
        else
            failed << row.reference +
                          (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
    }
    // A job that could not be read or written is named, never left out in silence.
    if (!failed.isEmpty() && m_services.showmess)
        m_services.showmess(programmessage(QStringLiteral("Not exported to %1:|%2"))
                                .arg(exportfolder, failed.join(QLatin1Char('\n'))));
    return written;
}

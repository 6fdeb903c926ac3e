/*
 * Edits the texts of a form's language files in a list and applies the outcome to the open form.
 * openlanguageeditor parses the form, hands its language file, folder and target control to one
 * reused TUpdLangfm, runs it modally and parses the form again. Showing the window runs loaddata,
 * which loads the editor object and fills the screen box, then displaylangfile, which rebuilds the
 * list. Update, delete and bulk translation change the file through editor, report through
 * saidsaved and rebuild the list; a single translation changes just the contents shown.
 */
#include "foundation/ui/updlangfm.h"

#include "foundation/folders.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/listviews.h"
#include "platform/inifile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The column order is shared by the header labels, the items made in displaylangfile and the
// reading back in selectedrow; change them together.
constexpr int colsource = 0;
constexpr int colname = 1;
constexpr int colvalue = 2;
constexpr int colindex = 3;

QLineEdit *lineedit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

QString TUpdLangfm::settingsfile()
{
    // No separator is added, so the configuration folder has to end with one.
    return getconfigfolder() + QStringLiteral("Updlangsettings.ini");
}

TUpdLangfm::TUpdLangfm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdLangfm"));
    setWindowTitle(QStringLiteral("Language"));
    resize(784, 509);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Screen"), this));
    LangfileCB = new QComboBox(this);
    LangfileCB->setObjectName(QStringLiteral("LangfileCB"));
    top->addWidget(LangfileCB, 1);
    top->addWidget(new QLabel(QStringLiteral("Language"), this));
    Languageed = lineedit(this, "Languageed");
    top->addWidget(Languageed);
    top->addWidget(new QLabel(QStringLiteral("Filter "), this));
    FilterEd = lineedit(this, "FilterEd");
    top->addWidget(FilterEd);
    FilterBtn = button(this, QStringLiteral("Apply Filter"), "FilterBtn");
    top->addWidget(FilterBtn);
    layout->addLayout(top);

    Langlv = new QTreeWidget(this);
    Langlv->setObjectName(QStringLiteral("Langlv"));
    Langlv->setHeaderLabels(
        {QStringLiteral("Source"), QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Index")});
    Langlv->setRootIsDecorated(false);
    Langlv->setColumnWidth(colindex, 10);
    layout->addWidget(Langlv, 1);

    Langgb = new QGroupBox(this);
    Langgb->setObjectName(QStringLiteral("Langgb"));
    auto *group = new QFormLayout(Langgb);
    Langcontented = lineedit(Langgb, "Langcontented");
    langcontentmemo = new QPlainTextEdit(Langgb);
    langcontentmemo->setObjectName(QStringLiteral("langcontentmemo"));
    auto *contents = new QVBoxLayout;
    contents->addWidget(Langcontented);
    contents->addWidget(langcontentmemo);
    group->addRow(QStringLiteral("Contents"), contents);
    auto *buttons = new QHBoxLayout;
    Langupdbtn = button(Langgb, QStringLiteral("Update"), "Langupdbtn");
    Langupdbtn->setDefault(true);
    Deletebtn = button(Langgb, QStringLiteral("Delete"), "Deletebtn");
    Resetbtn = button(Langgb, QStringLiteral("Reset"), "Resetbtn");
    // Kept on the form for the layout of existing language files; it has no action.
    Addnewbtn = button(Langgb, QStringLiteral("Add New"), "Addnewbtn");
    Addnewbtn->setVisible(false);
    buttons->addWidget(Langupdbtn);
    buttons->addWidget(Addnewbtn);
    buttons->addWidget(Deletebtn);
    buttons->addWidget(Resetbtn);
    group->addRow(buttons);
    Fromlanged = lineedit(Langgb, "Fromlanged");
    ToLanged = lineedit(Langgb, "ToLanged");
    group->addRow(QStringLiteral("From language code"), Fromlanged);
    group->addRow(QStringLiteral("To language code"), ToLanged);
    auto *translate = new QHBoxLayout;
    Googlebtn = button(Langgb, QStringLiteral("Google Translate"), "Googlebtn");
    Bulkbtn = button(Langgb, QStringLiteral("Bulk Google Translate"), "Bulkbtn");
    Bulkpb = new QProgressBar(Langgb);
    Bulkpb->setObjectName(QStringLiteral("Bulkpb"));
    Bulkpb->setVisible(false);
    translate->addWidget(Googlebtn);
    translate->addWidget(Bulkbtn);
    translate->addWidget(Bulkpb, 1);
    group->addRow(translate);
    // Hidden until a row is clicked; the currentItemChanged handler below uses this state to tell
    // whether contents are being shown at all.
    Langgb->setVisible(false);
    layout->addWidget(Langgb);

    connect(FilterBtn, &QPushButton::clicked, this, [this] { displaylangfile(); });
    connect(Langlv, &QTreeWidget::itemClicked, this, [this] { LanglvClick(); });
    // The contents shown are always the current row's: a list filled again (a filter, a deletion, a
    // bulk translation) moves the current row, and Update writes what is shown into that row.
    connect(Langlv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // isHidden reports the group's own state, while isVisible would also be false whenever the
        // window itself is not on screen. Until the first click on a row, moving the current row
        // must not open the group.
        if (Langgb->isHidden())
            return;
        if (current) {
            LanglvClick();
        } else {
            // No current row, as after Langlv is cleared: emptying the contents and origcontent
            // together keeps the old row's text from staying on show.
            Langcontented->clear();
            langcontentmemo->clear();
            origcontent.clear();
        }
    });
    connect(Langupdbtn, &QPushButton::clicked, this, [this] { LangupdbtnClick(); });
    connect(Deletebtn, &QPushButton::clicked, this, [this] { DeletebtnClick(); });
    connect(Resetbtn, &QPushButton::clicked, this, [this] { DeletebtnClick(); });
    connect(Googlebtn, &QPushButton::clicked, this, [this] { GooglebtnClick(); });
    connect(Bulkbtn, &QPushButton::clicked, this, [this] { BulkbtnClick(); });
    // The activated signal comes from a choice by the user, so the setCurrentIndex calls in
    // loaddata do not load a file again. Entry 0 is the file the window was opened with; another
    // entry is built from its caption, so langselected "fr" and "Main" give fr_Main.lang in
    // langfolder.
    connect(LangfileCB, &QComboBox::activated, this, [this](int index) {
        const QString file = index == 0 ? defaultlangfile
                                        : langfolder + langselected + QLatin1Char('_') +
                                              LangfileCB->itemText(index) + QStringLiteral(".lang");
        if (QFileInfo(file).isFile())
            loaddata(file);
    });
}

void TUpdLangfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const platform::IniFile ini(settingsfile());
    // The present text is the fallback, so a missing settings file or key leaves the fields as
    // they are.
    Languageed->setText(
        ini.readString(QStringLiteral("Config"), QStringLiteral("Language"), Languageed->text()));
    Fromlanged->setText(
        ini.readString(QStringLiteral("Google"), QStringLiteral("Fromcode"), Fromlanged->text()));
    ToLanged->setText(ini.readString(QStringLiteral("Google"), QStringLiteral("Tocode"), ToLanged->text()));
    loaddata(QString());
    // Taken after loaddata, which may have had to build langfile from callingform. Entry 0 of the
    // screen box returns to this file after langfile has moved on to another screen.
    defaultlangfile = langfile;
}

void TUpdLangfm::done(int result)
{
    // Every way out (the window's close box, Escape) keeps the codes for the next opening.
    platform::IniFile ini(settingsfile());
    ini.writeString(QStringLiteral("Config"), QStringLiteral("Language"), Languageed->text());
    ini.writeString(QStringLiteral("Google"), QStringLiteral("Fromcode"), Fromlanged->text());
    ini.writeString(QStringLiteral("Google"), QStringLiteral("Tocode"), ToLanged->text());
    callingscreen.clear();
    QDialog::done(result);
}

void TUpdLangfm::loadfile(const QString &file)
{
    // A failed load with an empty error text is passed over without a message.
    if (!editor.load(file) && !editor.error.isEmpty())
        warningmessage(editor.error, QString());
}

// Takes the result of an editor operation that writes the file. After a failure the editor is
// loaded again from langfile, so callers must run displaylangfile afterwards for the list to show
// those rows.
void TUpdLangfm::saidsaved(bool saved)
{
    if (saved)
        return;
    warningmessage(editor.error, QString());
    // The list shows what the file holds.
    editor.load(langfile);
}

// With the name of an existing file, switches to it and leaves the screen box alone. With an empty
// or missing name, starts over from langfile: the language is derived, the editor is replaced and
// the screen box is rebuilt.
void TUpdLangfm::loaddata(const QString &file)
{
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        langfile = file;
        loadfile(file);
        displaylangfile();
        return;
    }
    Langlv->clear();
    Langcontented->clear();
    langcontentmemo->clear();
    if (langfile.isEmpty())
        langfile = langfolder + callingform + QStringLiteral(".lang");
    // The language is the part of the file name before the first underscore: fr_Main.lang has the
    // base name fr_Main and gives "fr". A name without an underscore is used whole.
    langselected = QFileInfo(langfile).completeBaseName().section(QLatin1Char('_'), 0, 0);
    Languageed->setText(langselected);
    // A fresh editor, so nothing from the previously opened form remains if the load below fails.
    editor = tlangeditor();
    loadfile(langfile);
    LangfileCB->clear();
    LangfileCB->addItem(callingscreen.isEmpty() ? QStringLiteral("Current") : callingscreen);
    LangfileCB->setCurrentIndex(0);
    for (const QString &screen : {QStringLiteral("Main"), QStringLiteral("Shared")}) {
        const QString name = langfolder + langselected + QLatin1Char('_') + screen + QStringLiteral(".lang");
        const QString fallback = langfolder + QStringLiteral("Default_") + screen + QStringLiteral(".lang");
        // A language that lacks this shared screen file starts with a copy of the Default_ one. An
        // existing file is not overwritten, and if neither exists the screen is not offered in the
        // box.
        if (!QFileInfo::exists(name) && QFileInfo::exists(fallback))
            QFile::copy(fallback, name);
        if (QFileInfo::exists(name)) {
            LangfileCB->addItem(screen);
            if (langfile.contains(screen))
                LangfileCB->setCurrentIndex(LangfileCB->count() - 1);
        }
    }
    displaylangfile();
}

// Rebuilds the list from the editor's rows that pass the filter, then selects the row of the
// control the window was opened for, if it is among them. The old items are deleted, so a caller
// that wants to keep its place must note the row position beforehand, not an item pointer.
void TUpdLangfm::displaylangfile()
{
    Langlv->clear();
    const QList<tlangrow> rows = editor.rows(FilterEd->text());
    for (const tlangrow &row : rows)
        new QTreeWidgetItem(Langlv, {row.type, row.name, row.value, QString::number(row.index)});
    // The position found in rows is also the list position, because the items were added in the
    // same order.
    const int found = tlangeditor::findrow(rows, controlname, controltext);
    if (found >= 0) {
        Langlv->setCurrentItem(Langlv->topLevelItem(found));
        Langlv->scrollToItem(Langlv->topLevelItem(found));
    }
}

// Rebuilds the record from the item's texts. The last column carries the row's index in the
// editor, which a filter does not alter: the first visible item may well have index 57. Callers
// treat a negative index as no selection.
tlangrow TUpdLangfm::selectedrow() const
{
    const QTreeWidgetItem *item = Langlv->currentItem();
    if (!item)
        return {};
    return {item->text(colsource), item->text(colname), item->text(colvalue), item->text(colindex).toInt()};
}

void TUpdLangfm::LanglvClick()
{
    const tlangrow row = selectedrow();
    if (row.index < 0)
        return;
    Langgb->setVisible(true);
    const bool multiline = ismultilinetype(row.type);
    langcontentmemo->setVisible(multiline);
    Langcontented->setVisible(!multiline);
    // The file keeps a multiline text on one line with a bar for each line break, so "One|Two" is
    // shown as two lines. LangupdbtnClick does the reverse before saving.
    if (multiline)
        langcontentmemo->setPlainText(row.value.split(QLatin1Char('|')).join(QLatin1Char('\n')));
    else
        Langcontented->setText(row.value);
    // Kept in the stored form, with bars, because LangupdbtnClick passes it to the editor along
    // with the new value.
    origcontent = row.value;
}

void TUpdLangfm::LangupdbtnClick()
{
    const tlangrow row = selectedrow();
    if (row.index < 0)
        return;
    const QString value = ismultilinetype(row.type)
                              ? langcontentmemo->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char('|'))
                              : Langcontented->text();
    const bool saved = editor.update(row, value, origcontent);
    saidsaved(saved);
    if (!saved) {
        displaylangfile();
        return;
    }
    // Read before the list is rebuilt, which deletes the current item.
    const int position = Langlv->indexOfTopLevelItem(Langlv->currentItem());
    displaylangfile();
    // Moves on to the following row so that texts can be worked through one after another: after
    // an update at position 4, position 5 is opened. Past the last row topLevelItem returns null
    // and the selection stays as displaylangfile left it.
    if (QTreeWidgetItem *next = Langlv->topLevelItem(position + 1)) {
        Langlv->setCurrentItem(next);
        LanglvClick();
    }
}

void TUpdLangfm::DeletebtnClick()
{
    const tlangrow row = selectedrow();
    if (row.index < 0)
        return;
    const int position = Langlv->indexOfTopLevelItem(Langlv->currentItem());
    saidsaved(editor.remove(row));
    displaylangfile();
    // The row that followed the deleted one now has its position. Deleting the last of five rows,
    // position 4, leaves four, so qMin selects position 3; with an empty list it gives -1, for
    // which topLevelItem returns null.
    if (QTreeWidgetItem *same = Langlv->topLevelItem(qMin(position, Langlv->topLevelItemCount() - 1)))
        Langlv->setCurrentItem(same);
}

// Translates the contents shown and puts the result back in the same field. Nothing is saved here;
// that takes a press of Update. Both language codes are required, and the first empty one gets the
// focus instead.
void TUpdLangfm::GooglebtnClick()
{
    for (QLineEdit *code : {Fromlanged, ToLanged}) {
        if (code->text().trimmed().isEmpty()) {
            code->setFocus();
            return;
        }
    }
    const QString from = Fromlanged->text().trimmed();
    const QString to = ToLanged->text().trimmed();
    QString error;
    if (!Langcontented->text().isEmpty()) {
        // The text is sent without its punctuation, and the translation then replaces that
        // stripped part inside the full text, so what surrounds it is kept. An unchanged reply
        // leaves the field alone.
        const QString stripped = removepunctuation(Langcontented->text());
        const QString translated = machinetranslate(from, to, stripped, &error);
        if (translated != stripped) {
            QString text = Langcontented->text();
            text.replace(stripped, translated, Qt::CaseInsensitive);
            Langcontented->setText(text);
        }
    } else if (!langcontentmemo->toPlainText().isEmpty()) {
        // The lines are joined with a marker and sent as a single text, to be separated again in
        // the reply.
        const QString joined =
            langcontentmemo->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("/r/n/"));
        QString reply = machinetranslate(from, to, joined, &error);
        // Translation may put spaces into the marker or drop its last slash, so several spellings
        // are turned back into line breaks. Within each spacing the longer form comes first:
        // replacing "/r/n" before "/r/n/" would leave a stray slash at the start of the next line.
        for (const char *marker : {" / r / n / ", "/r/n/", " / r / n", "/r/n"})
            reply.replace(QLatin1String(marker), QStringLiteral("\n"), Qt::CaseInsensitive);
        langcontentmemo->setPlainText(reply);
    }
    if (!error.isEmpty())
        warningmessage(error, QString());
}

void TUpdLangfm::BulkbtnClick()
{
    const QString from = Fromlanged->text().trimmed();
    const QString to = ToLanged->text().trimmed();
    if (from.isEmpty() || to.isEmpty()) {
        (from.isEmpty() ? Fromlanged : ToLanged)->setFocus();
        return;
    }
    // The window stays alive between rows, but nothing that changes the file, the list or the screen
    // can be used until the run ends.
    const QList<QWidget *> controls{LangfileCB,    Languageed, FilterEd,   FilterBtn, Langlv,
                                    Langcontented, langcontentmemo, Langupdbtn, Deletebtn, Resetbtn,
                                    Fromlanged,    ToLanged,   Googlebtn,  Bulkbtn};
    QList<QWidget *> disabled;
    for (QWidget *control : controls) {
        // Only controls that were enabled are noted, so the end of the run does not enable one
        // that had been disabled for another reason.
        if (control->isEnabled()) {
            control->setEnabled(false);
            disabled << control;
        }
    }
    // The bar's values count from 0, so 200 rows end at 199; qMax keeps an empty list from giving
    // -1 as the upper limit.
    Bulkpb->setRange(0, qMax(0, Langlv->topLevelItemCount() - 1));
    Bulkpb->setVisible(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    int skipped = 0;
    const bool saved = editor.bulktranslate(
        [&](const QString &text) { return machinetranslate(from, to, text, &error); },
        [this](int done) {
            Bulkpb->setValue(done);
            // The run occupies the interface thread, so without this call the progress bar and the
            // window would not be repainted until it ended.
            QCoreApplication::processEvents();
        },
        &skipped);
    QGuiApplication::restoreOverrideCursor();
    // Comes before displaylangfile, because after a failed save it reloads the editor whose rows
    // the list then shows.
    saidsaved(saved);
    Bulkpb->setVisible(false);
    for (QWidget *control : std::as_const(disabled))
        control->setEnabled(true);
    displaylangfile();
    // The file name is filled in last, so a percent sign followed by a digit in the path is not
    // taken for a placeholder.
    if (saved && skipped > 0)
        warningmessage(QStringLiteral("%1 records of language file %2 changed during the translation and "
                                      "were left as they are")
                           .arg(skipped)
                           .arg(langfile),
                       QString());
    if (!error.isEmpty())
        warningmessage(error, QString());
}

// Parses the form before and after the editor runs. The first pass supplies the language file and
// folder, the second applies the edited texts and any newly chosen language to the open form. The
// target is optional and decides which row is selected at the start.
void openlanguageeditor(QWidget *form, QWidget *target)
{
    if (!form)
        return;
    const QString folder = getfilesfolder();
    langmessdefn writer;
    writer.init(form, folder, form->objectName(), currentlangcode, true);
    writer.doscreenparse(form);
    // Copied out before writer.done is called, with empty strings when there is no record; an
    // empty file name makes loaddata build one from callingform.
    const QString file = writer.langrec ? writer.langrec->langfilename : QString();
    const QString langfolder = writer.langrec ? writer.langrec->langfoldername + QLatin1Char('/') : QString();
    writer.done();

    // Made on first use and kept for the rest of the run.
    static TUpdLangfm *editorform = nullptr;
    if (!editorform) {
        editorform = new TUpdLangfm(nullptr);
        // A widget must be destroyed while the application object still exists, and a post routine
        // runs as that object is being destroyed. Resetting the pointer lets a later application
        // object get a new window.
        qAddPostRoutine([] {
            delete editorform;
            editorform = nullptr;
        });
    }
    // These fields must be set before exec, since showing the window loads langfile straight away.
    // The control name and text are cleared first so that a call without a target does not select
    // the row of an earlier one.
    editorform->callingform = form->objectName();
    editorform->callingscreen = form->windowTitle();
    editorform->langfolder = langfolder;
    editorform->langfile = file;
    editorform->controlname.clear();
    editorform->controltext.clear();
    if (target) {
        editorform->controlname = target->objectName();
        if (auto *edit = qobject_cast<QLineEdit *>(target))
            editorform->controltext = edit->text();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(target))
            editorform->controltext = memo->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char('|'));
        else if (auto *label = qobject_cast<QLabel *>(target))
            editorform->controltext = label->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(target))
            editorform->controltext = b->text();
    }
    editorform->exec();
    // The comparison ignores case, so "EN" in place of "en" leaves the current code as it is. A
    // real change has to be stored before the reader below is set up with it.
    if (editorform->Languageed->text().compare(currentlangcode, Qt::CaseInsensitive) != 0)
        currentlangcode = editorform->Languageed->text();
    langmessdefn reader;
    reader.init(form, folder, form->objectName(), currentlangcode, false);
    reader.doscreenparse(form);
    reader.done();
}

/*
 * Keeps the texts of windows and messages in one language file per screen and language, as records
 * "type_name=text". In write mode langmessdefn has langfiledefn read the file, add the texts of
 * widgets that have no record yet and save it; in read mode the recorded texts are set on the
 * widgets. Messages go through the same record list, keyed on their own wording. init() comes
 * first, then doscreenparse() to fill the list, then the message calls, and done() last, which in
 * write mode saves what the messages added. Both modes find widgets by the same naming rules, so a
 * change to one walk needs the same change in the other.
 */
#include "foundation/ui/langfile.h"

#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "platform/filelookup.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <functional>

QString currentlangcode;
bool langwritemode = false;

namespace
{

// Maps a window's object name to the form name its language file uses; langmessdefn::init() both
// fills and reads it, and it lasts as long as the program.
tstringlist makescreennamemap()
{
    tstringlist map;
    map.setsorted(true);
    return map;
}

const QLatin1String defaultcode("Default");
const QLatin1String messagetype("message");
const QChar bar = QLatin1Char('|');

// The result becomes part of a file name, so a code that could lead to another folder is replaced
// as an empty one is: "" and "../x" both give "Default", "de" stays "de".
QString codeordefault(const QString &code)
{
    return code.isEmpty() || !plainlanguagecode(code) ? QString(defaultcode) : code;
}

// The component name of a widget; empty for unnamed widgets and Qt's own parts. An unnamed label
// whose buddy is a named line edit is that edit's label.
QString componentname(const QWidget *w)
{
    // A label named through its buddy shares the edit's name; the record type keeps them apart.
    // For an edit "city", the label's text is under "label_city" and the edit's hint under
    // "placeholder_city".
    QString name = w->objectName();
    if (name.isEmpty()) {
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (const auto *edit = qobject_cast<const QLineEdit *>(label->buddy()))
                name = edit->objectName();
        }
    }
    // Qt gives its internal children names such as "qt_scrollarea_viewport"; without this check
    // they would be treated as widgets of the form.
    if (name.startsWith(QLatin1String("qt_")))
        return QString();
    return name;
}

// The tab widget whose page this widget is, or nullptr; with the page's tab, which is the page or a
// scroll area holding it.
QTabWidget *tabwidgetof(QWidget *w, int &index)
{
    QWidget *tab = w;
    // A widget inside a scroll area has the viewport as its parent and the scroll area as its
    // grandparent. The last test makes sure that w is the scrolled widget itself and not, say, a
    // scroll bar's container.
    if (auto *scroll =
            w->parentWidget() ? qobject_cast<QScrollArea *>(w->parentWidget()->parentWidget()) : nullptr;
        scroll && scroll->widget() == w)
        tab = scroll;
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent. index is set to -1 whenever nullptr is returned.
    auto *stack = qobject_cast<QStackedWidget *>(tab->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(tab) : -1;
    return index >= 0 ? tabs : nullptr;
}

// A radio group is a group box holding unnamed radio buttons: its items.
QList<QRadioButton *> radioitems(QGroupBox *group)
{
    // Buttons with a name are left out because they have their own "radio-button" records. The
    // order of this list matters: the "radio-items" record matches texts to buttons by position
    // alone.
    QList<QRadioButton *> items;
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    for (QRadioButton *b : buttons) {
        if (b->objectName().isEmpty())
            items.append(b);
    }
    return items;
}


QString joinlines(const QStringList &lines)
{
    // A record takes one line of the file, so line breaks become bars. "\r\n" has to go first:
    // replaced singly, "A\r\nB" would become "A||B" with an empty line in between, not "A|B".
    QString text = lines.join(bar);
    text.replace(QLatin1String("\r\n"), QString(bar));
    text.replace(QLatin1Char('\n'), bar);
    text.replace(QLatin1Char('\r'), bar);
    return text;
}

QString barstolinebreaks(QString text)
{
    return text.replace(bar, QLatin1Char('\n'));
}

// One caption for each column, empty where there is no header item, so that a caption's position
// is always its column number.
QStringList headercaptions(const QTreeWidget *view)
{
    QStringList captions;
    const QTreeWidgetItem *header = view->headerItem();
    for (int i = 0; i < view->columnCount(); ++i)
        captions.append(header ? header->text(i) : QString());
    return captions;
}

} // namespace

tstringlist screennamemap = makescreennamemap();

namespace
{
const char *const dataproperty = "orbilexholdsdata";
}

// Marks a widget whose text is the user's data and not a caption: both walks skip it, so its
// content is neither recorded in a language file nor replaced from one. The mark stays on the
// widget until the property is changed.
void holdsdata(QWidget *w)
{
    if (w)
        w->setProperty(dataproperty, true);
}

bool holdingdata(const QWidget *w)
{
    // A widget that was never marked has no such property; the invalid QVariant then reads as
    // false.
    return w && w->property(dataproperty).toBool();
}

// Tells whether a code can stand in a file name: "de" and "pt-BR" can; ".x", "a..b", "a/b" and
// codes with control characters can't. An empty code passes, so callers that need one must test
// for that themselves, as codeordefault() does.
bool plainlanguagecode(const QString &code)
{
    if (code.startsWith(QLatin1Char('.')) || code.contains(QLatin1String("..")))
        return false;
    for (const QChar c : code) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// Makes a message usable as a record name, above all without '=', which would end the name early.
// " &Save file: a=b " becomes "Save_file__a_b". Messages that differ only in the replaced
// characters share a key: "a:b" and "a b" both give "a_b". Changing these rules would orphan the
// records in existing files.
QString langmessagekey(const QString &message)
{
    QString key = message.trimmed();
    key.remove(QLatin1Char('&'));
    for (QChar &c : key) {
        switch (c.unicode()) {
        case ' ':
        case '=':
        case ':':
        case '"':
        case '\'':
        case '\\':
        case '/':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return key;
}

// ---------------------------------------------------------------------------------------------
// langfiledefn

langfiledefn::langfiledefn() = default;
langfiledefn::~langfiledefn() = default;

// Starts with an empty list, dropping records not yet saved. Names are compared without regard to
// case. With no folder given, the relative "lang_files" is used and not created; otherwise
// "lang_files" under the given folder is created when it isn't there.
void langfiledefn::init(const QString &foldername)
{
    langrecords = std::make_unique<tstringlist>();
    langrecords->setcasesensitive(false);
    langrecords->setduplicates(tstringlist::tduplicates::ignore);
    langrecords->setsorted(true);
    if (foldername.isEmpty()) {
        langfoldername = QStringLiteral("lang_files");
        return;
    }
    QString folder = platform::normalizeSeparators(foldername);
    // The size test keeps a lone "/" from being cut down to an empty name.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    langfoldername = platform::findPath(folder + QLatin1String("/lang_files"));
    if (!QFileInfo(langfoldername).isDir())
        QDir().mkpath(langfoldername);
}

// Drops the records without saving them. Afterwards lookups find nothing and writes do nothing,
// while a new read calls init() with no folder and so uses the default one.
void langfiledefn::done()
{
    langrecords.reset();
}

// Code "de" and screen "main" give "de_main.lang" in the language folder; without a usable code it
// is "Default_main.lang".
QString langfiledefn::filenamefor(const QString &pscreenname, const QString &plangcode) const
{
    return platform::findPath(langfoldername + QLatin1Char('/') + codeordefault(plangcode) +
                              QLatin1Char('_') + pscreenname + QLatin1String(".lang"));
}

// Replaces the records with those of one file. A missing file leaves the list empty with unread
// false, so that savefile() can create it; a file that can't be read also leaves it empty but sets
// unread, which blocks saving.
void langfiledefn::readlangfile(const QString &pscreenname, const QString &plangcode)
{
    if (!langrecords)
        init(QString());
    langfilename = filenamefor(pscreenname, plangcode);
    // Cleared at each read, so that one unreadable file doesn't stop the next screen's file from
    // being saved.
    unread = false;
    if (!QFileInfo(langfilename).isFile()) {
        langrecords->clear();
        return;
    }
    // A file larger than any language file (gigabytes put in the folder) is never read whole, and
    // one that is there but could not be read is never replaced: the window keeps its own texts.
    bool ok = false;
    const QByteArray bytes = readexistingfilebytes(langfilename, maxlangfilebytes, &ok, nullptr);
    if (!ok) {
        langrecords->clear();
        unread = true;
        qWarning("%s", qPrintable(QStringLiteral("Language file %1 not read (larger than %2 bytes, or not "
                                                 "readable): the window keeps its own texts")
                                      .arg(langfilename)
                                      .arg(maxlangfilebytes)));
        return;
    }

    bool eightbit = false;
    const QStringList lines = langfilelines(bytes, &eightbit);
    if (eightbit) {
        // An 8-bit file is stored as UTF-8 from now on, its old bytes kept beside it; without a place
        // for them, or when it would grow past any language file's size as UTF-8, it is read as it
        // is, every time.
        const QString kept = langfilekeptname(langfilename);
        const QByteArray utf8 = langfileutf8(lines, true);
        // The order of the tests counts: the old bytes must be stored under the kept name before
        // the file itself is overwritten, and a failure there ends the chain with the file
        // unchanged. An existing kept file also prevents the conversion, so it is never
        // overwritten.
        if (utf8.size() <= maxlangfilebytes && !QFileInfo::exists(kept) && writelangfilebytes(bytes, kept) &&
            writelangfilebytes(utf8, langfilename))
            qWarning("%s", qPrintable(QStringLiteral("Language file %1 was 8-bit text: stored as UTF-8, "
                                                     "its old bytes kept in %2")
                                          .arg(langfilename, kept)));
    }
    // The lines decoded above are used whether or not the file was converted.
    langrecords->setstrings(lines);
}

// textstr is changed only when true is returned, so callers can preset it. The value comes back
// trimmed: spaces at either end of a recorded text are lost.
bool langfiledefn::readrecord(const QString &componenttype, const QString &name, QString &textstr) const
{
    if (!langrecords)
        return false;
    const int index = langrecords->indexofname(componenttype + QLatin1Char('_') + name);
    if (index < 0)
        return false;
    textstr = langrecords->valueat(index).trimmed();
    return true;
}

// Adds a record or replaces the one of that name, in memory only. Empty texts and those beginning
// with '{' are dropped without notice, so this can't be used to blank a record.
void langfiledefn::writerecord(const QString &componenttype, const QString &name, const QString &textstr)
{
    if (!langrecords || textstr.isEmpty() || textstr.startsWith(QLatin1Char('{')))
        return;
    const QString recordname = componenttype + QLatin1Char('_') + name;
    const QString line = recordname + QLatin1Char('=') + textstr;
    const int index = langrecords->indexofname(recordname);
    // Sorting stays off while records are changed or added; savefile() turns it on again before
    // writing.
    langrecords->setsorted(false);
    if (index >= 0)
        langrecords->setitem(index, line);
    else
        langrecords->add(line);
}

void langfiledefn::savefile()
{
    // A file that was there but not read would lose its texts to the records made without them.
    if (!langrecords || unread)
        return;
    langrecords->setsorted(true);
    const QByteArray bytes = langfileutf8(langrecords->strings(), true);
    // readlangfile() refuses files above this size, so a larger one could not be loaded again; the
    // file on disk is left as it was.
    if (bytes.size() > maxlangfilebytes) {
        qWarning("%s", qPrintable(langfiletoolarge(langfilename, bytes.size())));
        return;
    }
    writelangfilebytes(bytes, langfilename); // a failed save keeps the old file
}

namespace
{

using tofferfn = std::function<void(const QString &type, const QString &name, const QString &text)>;

// Write mode: the texts a form's widgets offer, with their record types.
void offertexts(QWidget *form, const tofferfn &offer)
{
    // findChildren() returns descendants only, so the form itself, and with it its own window
    // title, is not among the widgets.
    const QList<QWidget *> widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString name = componentname(w);
        if (name.isEmpty() || holdingdata(w))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            offer(QStringLiteral("label"), name, label->text());
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->objectName() == name)
            offer(QStringLiteral("placeholder"), name, edit->placeholderText());
        if (auto *button = qobject_cast<QPushButton *>(w))
            offer(QStringLiteral("button"), name, button->text());
        // Tested apart from the widget's class, because a page can be any widget: a group box used
        // as a page offers both its tab's text and its own title.
        int tabindex = -1;
        if (QTabWidget *tabs = tabwidgetof(w, tabindex))
            offer(QStringLiteral("tabs"), name, tabs->tabText(tabindex));
        if (auto *group = qobject_cast<QGroupBox *>(w)) {
            const QList<QRadioButton *> items = radioitems(group);
            // Only unnamed radio buttons count as items, so a box whose buttons all have names is
            // recorded as a plain "group". Naming or unnaming the buttons therefore changes the
            // record type, and older records no longer match.
            if (items.isEmpty()) {
                offer(QStringLiteral("group"), name, group->title());
            } else {
                offer(QStringLiteral("radio"), name, group->title());
                QStringList texts;
                for (const QRadioButton *item : items)
                    texts.append(item->text());
                offer(QStringLiteral("radio-items"), name, joinlines(texts));
            }
        }
        if (qobject_cast<QDialog *>(w) || qobject_cast<QMainWindow *>(w))
            offer(QStringLiteral("form"), name, w->windowTitle());
        if (auto *radio = qobject_cast<QRadioButton *>(w))
            offer(QStringLiteral("radio-button"), name, radio->text());
        if (auto *check = qobject_cast<QCheckBox *>(w))
            offer(QStringLiteral("check"), name, check->text());
        if (auto *view = qobject_cast<QTreeWidget *>(w))
            offer(QStringLiteral("listview"), name, headercaptions(view).join(bar));
    }
}

// Read mode: each widget's text looked up under its type and name and set when recorded.
void applytexts(QWidget *form, const langfiledefn &file)
{
    const QList<QWidget *> widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString name = componentname(w);
        if (name.isEmpty() || holdingdata(w))
            continue;
        QString text;
        // Looks up a record and leaves its value in text, which all the lookups for this widget
        // share. After a failed lookup text may still hold an earlier value, so it must be used
        // only where found() returned true.
        const auto found = [&](const char *type) { return file.readrecord(QLatin1String(type), name, text); };

        // What a line edit, combo box, text box or list holds is the window's data: records of those
        // types ("edit", "combo", "memo", "listbox") that older files hold are never applied.
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && found("placeholder"))
            edit->setPlaceholderText(text);
        if (auto *label = qobject_cast<QLabel *>(w); label && found("label"))
            label->setText(text);
        if (auto *group = qobject_cast<QGroupBox *>(w)) {
            const QList<QRadioButton *> items = radioitems(group);
            if (items.isEmpty()) {
                if (found("group"))
                    group->setTitle(text);
            } else {
                if (found("radio"))
                    group->setTitle(text);
                if (found("radio-items") && !text.isEmpty()) {
                    const QStringList lines = splitlines(barstolinebreaks(text));
                    // Stops at the shorter of the two: with buttons Yes, No, Maybe and the record
                    // "Ja|Nein", the first two change and Maybe stays. Surplus lines are ignored.
                    for (int i = 0; i < items.size() && i < lines.size(); ++i)
                        items.at(i)->setText(lines.at(i));
                }
            }
        }
        if (auto *radio = qobject_cast<QRadioButton *>(w); radio && found("radio-button"))
            radio->setText(text);
        if (auto *button = qobject_cast<QPushButton *>(w); button && found("button"))
            button->setText(text);
        if (auto *check = qobject_cast<QCheckBox *>(w); check && found("check"))
            check->setText(text);
        if (auto *view = qobject_cast<QTreeWidget *>(w)) {
            // Missing fields keep the columns' current captions; extra fields are ignored.
            QString captions;
            file.readrecord(QStringLiteral("listview"), name, captions);
            QStringList fields;
            strtolist(captions, fields, bar);
            const QStringList current = headercaptions(view);
            // Fills fields up to the number of columns, which keeps fields.at(i) below within
            // range. With three columns and two recorded fields, the third caption is taken from
            // the view.
            for (int i = int(fields.size()); i < current.size(); ++i)
                fields.append(current.at(i));
            if (QTreeWidgetItem *header = view->headerItem()) {
                for (int i = 0; i < current.size(); ++i)
                    header->setText(i, fields.at(i));
            }
        }
        int tabindex = -1;
        if (QTabWidget *tabs = tabwidgetof(w, tabindex); tabs && found("tabs"))
            tabs->setTabText(tabindex, text);
    }
}

} // namespace

// Write mode for one screen: the file is read first so that the offers can be checked against it,
// and only missing texts are added. With no form, the file is still read and saved. If it could
// not be read, the offered texts stay in memory and savefile() writes nothing.
void langfiledefn::makelangrecords(const QString &pscreenname, const QString &plangcode, QWidget *form)
{
    if (!langrecords)
        init(QString());
    langrecords->clear();
    readlangfile(pscreenname, plangcode);
    if (form) {
        // Translations already in the file are never overwritten.
        offertexts(form, [this](const QString &type, const QString &name, const QString &text) {
            QString existing;
            if (!readrecord(type, name, existing))
                writerecord(type, name, text);
        });
    }
    savefile();
}

void langfiledefn::loadlangrecords(const QString &pscreenname, const QString &plangcode, QWidget *form)
{
    readlangfile(pscreenname, plangcode);
    // No records means a missing, empty or unreadable file; the widgets then keep the texts they
    // were built with.
    if (recordcount() == 0 || !form)
        return;
    applytexts(form, *this);
}

// Gives bare file names, without the folder, sorted without regard to case. Whatever the list held
// is replaced, and a folder that doesn't exist gives an empty list.
void langfiledefn::findlangfiles(QStringList *list, const QString &foldername)
{
    if (!list)
        return;
    list->clear();
    // The extension counts without regard to case, as on the file systems the files come from.
    const QDir folder(platform::normalizeSeparators(foldername));
    const QStringList all = folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QString &n : all) {
        if (n.endsWith(QLatin1String(".lang"), Qt::CaseInsensitive))
            names.append(n);
    }
    *list = names;
}

// ---------------------------------------------------------------------------------------------
// langmessdefn

langmessdefn::langmessdefn() = default;
langmessdefn::~langmessdefn() = default;

// Prepares the record list and file name but reads nothing: until doscreenparse() has run, message
// lookups search an empty list. A second call without done() discards records that were not saved.
void langmessdefn::init(QWidget *c, const QString &foldername, const QString &formname,
                        const QString &langcode, bool writemode)
{
    langrec = std::make_unique<langfiledefn>();
    langrec->init(foldername);

    // Lets a form be asked for by its window's object name too. If window "fmMain" was first set
    // up with the form name "main", the map holds "fmMain=main", and a later call with "fmMain"
    // uses the file of "main". The first entry for an object name is kept.
    const int index = screennamemap.indexofname(formname);
    if (index >= 0) {
        aformname = screennamemap.valueat(index);
    } else {
        aformname = formname;
        const QString cname = c ? c->objectName() : QString();
        if (!cname.isEmpty() && screennamemap.indexofname(cname) < 0)
            screennamemap.add(cname + QLatin1Char('=') + formname);
    }
    alangcode = codeordefault(langcode);
    areadmode = !writemode;
    logit = false;
    langrec->langfilename = langrec->filenamefor(aformname, alangcode);
}

void langmessdefn::done()
{
    if (!langrec)
        return;
    // doscreenparse() saved the widgets' texts already; this second save is for the messages
    // recorded since then.
    if (!areadmode)
        langrec->savefile();
    langrec.reset();
}

// Reads the screen's file in either mode, replacing the records in memory. Messages recorded
// before this call and not yet saved are lost, so it belongs before them.
void langmessdefn::doscreenparse(QWidget *c)
{
    if (!c || !langrec)
        return;
    if (areadmode)
        langrec->loadlangrecords(aformname, alangcode, c);
    else
        langrec->makelangrecords(aformname, alangcode, c);
}

// In read mode s is replaced by the recorded text, or kept when there is none. In write mode s
// never changes, even when a translation exists; a message without a record is added with its own
// text.
void langmessdefn::findmessage(QString &s)
{
    if (!langrec)
        return;
    const QString key = langmessagekey(s);
    QString text;
    const bool found = langrec->readrecord(messagetype, key, text);
    if (areadmode) {
        if (found)
            s = text;
    } else if (!found) {
        langrec->writerecord(messagetype, key, s);
    }
}

// s always gets a usable text: the default first, then in read mode the recorded one if found.
// Without init() the default stands.
void langmessdefn::readmessage(QString &s, const QString &defmess)
{
    s = defmess;
    const qsizetype first = defmess.indexOf(bar);
    if (first < 0) {
        findmessage(s);
        return;
    }
    // A multi-line default is keyed on its first line but comes back (and is recorded) whole.
    if (!langrec)
        return;
    // "File not found|Try again" is looked up as "message_File_not_found". Defaults with the same
    // first line therefore share one record, whatever follows the bar. The bars are still in s on
    // return.
    const QString key = langmessagekey(defmess.left(first));
    QString text;
    const bool found = langrec->readrecord(messagetype, key, text);
    if (areadmode) {
        if (found)
            s = text;
    } else if (!found) {
        langrec->writerecord(messagetype, key, defmess);
    }
}

// Replaces an existing record, which the other message calls never do. It changes the list in read
// mode as well, but done() saves it only in write mode.
void langmessdefn::writemessage(const QString &s, const QString &newmessage)
{
    if (langrec)
        langrec->writerecord(messagetype, langmessagekey(s), newmessage);
}

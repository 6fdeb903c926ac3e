#pragma once
// Translation of the user interface from language files.
//
// A language file "<folder>/lang_files/<code>_<screen>.lang" (UTF-8 with a byte-order mark) holds
// one record per line: type, "_", name, "=", text. Names compare without regard to case; texts are
// read trimmed; a multi-line text stands on one line with '|' between its lines.
//
// A translator (langmessdefn) serves one screen for one pass: init, doscreenparse(form), one
// readmessage per message the window keeps, done. In read mode it applies the file's texts to the
// form's widgets and returns translated messages; in write mode (the CREATE switch) it records the
// form's texts and every message asked for that the file lacks.
//
// Widgets are found by object name (names beginning "qt_" are Qt's own and skipped). Record types:
//   "label"        QLabel text; an unnamed QLabel whose buddy is a named QLineEdit is that edit's
//                  label and is recorded under the edit's name
//   "placeholder"  QLineEdit placeholder text
//   "button"       QPushButton text
//   "tabs"         the tab text of a QTabWidget page
//   "group"        QGroupBox title
//   "radio"        the title of a radio group: a QGroupBox holding unnamed QRadioButtons
//   "radio-items"  the texts of those unnamed radio buttons joined with '|'
//   "radio-button" a named QRadioButton's text
//   "check"        QCheckBox text
//   "listview"     QTreeWidget column captions joined with '|'
//   "form"         the title of a window inside the form (recorded only)
//   "message"      messages, under their key (langmessagekey)
// What a line edit, combo box, text box or list holds is the window's data, never a caption: the
// "edit", "combo", "memo" and "listbox" records that files of older programs hold are read with the
// file but never applied.
// A widget marked by holdsdata (below) is neither recorded nor translated.

#include "foundation/langfiletext.h"
#include "foundation/stringlists.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// The program-wide current language code (empty means "Default") and write switch.
extern QString currentlangcode;
extern bool langwritemode;
// Pairs of component name "=" screen name, sorted: lets code that knows only a form's object name
// reach that form's language file.
extern tstringlist screennamemap;

// A widget whose text is data of the window's job (a file, a reference, a laboratory, a version, a
// measure or a state) rather than a caption. The translator neither records its texts in a language
// file nor applies a file's texts to it, so a window's job never comes from a language file.
void holdsdata(QWidget *w);
bool holdingdata(const QWidget *w);

// A language code names one set of files in the language folder: a plain name (empty is "Default").
// A code holding "/" or "\\", a "..", or a leading "." would reach outside that folder: it is no code.
bool plainlanguagecode(const QString &code);

// The key of a message: trimmed, '&' removed, and blank, '=', ':', '"', '\'', '\\' and '/' each
// turned into '_'.
QString langmessagekey(const QString &message);

class langfiledefn
{
public:
    langfiledefn();
    ~langfiledefn();
    langfiledefn(const langfiledefn &) = delete;
    langfiledefn &operator=(const langfiledefn &) = delete;

    QString screenname; // neither set nor read
    QString langcode;   // neither set nor read
    std::unique_ptr<tstringlist> langrecords;
    QString langfilename;   // the full path of the current file
    // The current file is there but was not read (larger than maxlangfilebytes, or not readable):
    // savefile leaves it as it is.
    bool unread = false;
    QString langfoldername; // "<folder>/lang_files", no trailing delimiter

    // Creates the record list; makes the "lang_files" folder of a non-empty folder when missing.
    void init(const QString &foldername);
    void done();
    // The file's path for a screen and code ("Default" when empty, or when the code is no plain name).
    QString filenamefor(const QString &pscreenname, const QString &plangcode) const;
    void readlangfile(const QString &pscreenname, const QString &plangcode);
    bool readrecord(const QString &componenttype, const QString &name, QString &textstr) const;
    void writerecord(const QString &componenttype, const QString &name, const QString &textstr);
    void savefile();
    void makelangrecords(const QString &pscreenname, const QString &plangcode, QWidget *form);
    void loadlangrecords(const QString &pscreenname, const QString &plangcode, QWidget *form);
    static void findlangfiles(QStringList *list, const QString &foldername);

    int recordcount() const { return langrecords ? langrecords->count() : 0; }
};

class langmessdefn
{
public:
    langmessdefn();
    ~langmessdefn();
    langmessdefn(const langmessdefn &) = delete;
    langmessdefn &operator=(const langmessdefn &) = delete;

    std::unique_ptr<langfiledefn> langrec;
    QString aformname; // the screen name
    QString alangcode; // "Default" when empty
    bool areadmode = true;
    bool logit = false;

    void init(QWidget *c, const QString &foldername, const QString &formname, const QString &langcode,
              bool writemode);
    // Write mode saves the file first.
    void done();
    // Loads the language file and applies it to c (read mode) or records c's texts (write mode).
    void doscreenparse(QWidget *c);
    void findmessage(QString &s);
    // s becomes the translation of defmess. A default holding '|' is keyed on its part before the
    // first '|'; without a recorded translation the whole default comes back (and is recorded).
    void readmessage(QString &s, const QString &defmess);
    void writemessage(const QString &s, const QString &newmessage);
};

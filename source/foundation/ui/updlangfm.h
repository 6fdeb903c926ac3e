#pragma once
// "Language": the development tool that shows every record of a window's language file, edits and
// deletes them, filters the list and has texts translated by the machine-translation service
// (foundation/langeditor.h does the work). Opened from the form popup's "Languages" while the
// program runs under the development debugger.

#include "foundation/langeditor.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TUpdLangfm : public QDialog
{
public:
    explicit TUpdLangfm(QWidget *parent = nullptr);

    QString origcontent;
    QString langselected;
    QString callingscreen;
    QString defaultlangfile;
    QString langfolder;
    QString langfile;
    QString callingform;
    QString controlname;
    QString controltext;
    tlangeditor editor;

    QLineEdit *Languageed = nullptr;
    QComboBox *LangfileCB = nullptr;
    QLineEdit *FilterEd = nullptr;
    QPushButton *FilterBtn = nullptr;
    QTreeWidget *Langlv = nullptr;
    QGroupBox *Langgb = nullptr;
    QLineEdit *Langcontented = nullptr;
    QPlainTextEdit *langcontentmemo = nullptr;
    QPushButton *Langupdbtn = nullptr;
    QPushButton *Addnewbtn = nullptr; // hidden
    QPushButton *Deletebtn = nullptr;
    QPushButton *Resetbtn = nullptr;
    QLineEdit *Fromlanged = nullptr;
    QLineEdit *ToLanged = nullptr;
    QPushButton *Googlebtn = nullptr;
    QPushButton *Bulkbtn = nullptr;
    QProgressBar *Bulkpb = nullptr;

    void loaddata(const QString &file);
    void displaylangfile();
    void LanglvClick();
    void LangupdbtnClick();
    void DeletebtnClick();
    void GooglebtnClick();
    void BulkbtnClick();

    // "<configuration folder>Updlangsettings.ini".
    static QString settingsfile();

    // Writes the codes to the settings file, whichever way the window closes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    tlangrow selectedrow() const;
    // Loads the file into the editor; a file that could not be read is said.
    void loadfile(const QString &file);
    // A change the editor could not save is said, and the list goes back to the file.
    void saidsaved(bool saved);
};

// Opens the editor on the language file of form (target: the control under the mouse) and applies
// the file to the form afterwards.
void openlanguageeditor(QWidget *form, QWidget *target);

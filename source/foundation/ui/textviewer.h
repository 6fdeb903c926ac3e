#pragma once
// TQVLNotepadfm: a window that shows a text file (a log, or a file at an http or https address),
// read-only unless allowupdate is called, then editable and savable. Callers create it, call
// setfilename and show it modally.

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Asks for the name to save an unnamed text under: true and the name when the user confirms. The
// default one opens QFileDialog; tests install their own.
using tsavenamepicker = std::function<bool(QWidget *owner, QString &filename)>;
// An empty picker restores the QFileDialog one.
void setsavenamepicker(tsavenamepicker picker);

class TQVLNotepadfm : public QDialog
{
    Q_OBJECT
public:
    explicit TQVLNotepadfm(QWidget *owner = nullptr);
    ~TQVLNotepadfm() override;

    // Components, named as their fields (object names too).
    QWidget *Panel1 = nullptr;
    QLabel *filenamelab = nullptr;
    QWidget *Panel2 = nullptr;
    QPushButton *Closebtn = nullptr;
    QPushButton *Savebtn = nullptr;
    QPushButton *Cancelbtn = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

    bool readonlymode = false;
    // The text was changed since it was loaded.
    bool IsUpdated = false;
    QString suggestsavename;

    // Shows the name and the file's lines (none when it cannot be read); clears IsUpdated.
    void setfilename(const QString &fname);
    void allowupdate();
    void disableupdate();

protected:
    // Runs when the window closes; a hook for derived windows.
    virtual void Onclosure();
    void done(int result) override;

private:
    void SavebtnClick();
    void ClosebtnClick();
    void Memo1Change();
};

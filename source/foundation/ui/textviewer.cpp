/*
 * Shows a file's lines in a plain text box and can write them back. The label at the top is also
 * the state that saving relies on: setfilename puts the name there, and SavebtnClick reads it
 * back, asking for a name if it is empty. Editing is off until allowupdate is called, and each way
 * of closing the dialog passes through done, which calls the Onclosure hook.
 */
#include "foundation/ui/textviewer.h"

#include "foundation/fileroutines.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

constexpr int designwidth = 531;
constexpr int designheight = 381;
constexpr int panelheight = 41;

// Returned by reference so that setsavenamepicker can replace the one picker the program holds. As
// a local static it is created on first use, independent of the initialization order of other
// files.
tsavenamepicker &savenamepicker()
{
    static tsavenamepicker picker;
    return picker;
}

bool picksavename(QWidget *owner, QString &filename)
{
    if (savenamepicker())
        return savenamepicker()(owner, filename);
    // A cancelled QFileDialog returns an empty string, which becomes false here.
    filename = QFileDialog::getSaveFileName(owner);
    return !filename.isEmpty();
}

} // namespace

void setsavenamepicker(tsavenamepicker picker)
{
    savenamepicker() = std::move(picker);
}

TQVLNotepadfm::TQVLNotepadfm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("QVLNotepadfm"));
    setWindowTitle(QStringLiteral("Text file viewer"));
    resize(designwidth, designheight);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(panelheight);
    filenamelab = new QLabel(QStringLiteral("{filenamelab}"), Panel1);
    filenamelab->setObjectName(QStringLiteral("filenamelab"));
    filenamelab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *top = new QHBoxLayout(Panel1);
    top->addWidget(filenamelab);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(panelheight);
    Closebtn = new QPushButton(QStringLiteral("Close"), Panel2);
    Closebtn->setObjectName(QStringLiteral("Closebtn"));
    Savebtn = new QPushButton(QStringLiteral("Save"), Panel2);
    Savebtn->setObjectName(QStringLiteral("Savebtn"));
    Cancelbtn = new QPushButton(QStringLiteral("Cancel"), Panel2);
    Cancelbtn->setObjectName(QStringLiteral("Cancelbtn"));
    Cancelbtn->hide();
    auto *bottom = new QHBoxLayout(Panel2);
    bottom->addStretch();
    bottom->addWidget(Savebtn);
    bottom->addWidget(Cancelbtn);
    bottom->addWidget(Closebtn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Panel2);

    connect(Closebtn, &QPushButton::clicked, this, &TQVLNotepadfm::ClosebtnClick);
    connect(Savebtn, &QPushButton::clicked, this, &TQVLNotepadfm::SavebtnClick);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TQVLNotepadfm::Memo1Change);

    // An empty label means the text has no file name yet, so the placeholder must go or
    // SavebtnClick would take it for one.
    filenamelab->clear();
    readonlymode = false;
    IsUpdated = false;
    Savebtn->hide();
}

TQVLNotepadfm::~TQVLNotepadfm() = default;

void TQVLNotepadfm::setfilename(const QString &fname)
{
    filenamelab->setText(fname);
    QStringList lines;
    loadlistfromfile(lines, fname);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // Must follow setPlainText, whose textChanged signal runs Memo1Change and sets the flag.
    IsUpdated = false;
}

void TQVLNotepadfm::allowupdate()
{
    readonlymode = false;
    Memo1->setReadOnly(false);
    Savebtn->show();
}

void TQVLNotepadfm::disableupdate()
{
    readonlymode = true;
    Memo1->setReadOnly(true);
    Savebtn->hide();
}

void TQVLNotepadfm::Onclosure() {}

// close and Escape reach this through QDialog's reject, so the hook runs once per closing, before
// the base class hides the window and ends exec.
void TQVLNotepadfm::done(int result)
{
    Onclosure();
    QDialog::done(result);
}

void TQVLNotepadfm::SavebtnClick()
{
    if (filenamelab->text().isEmpty()) {
        QString name;
        if (picksavename(this, name))
            filenamelab->setText(name);
    }
    const QString name = filenamelab->text();
    if (!name.isEmpty()) {
        const QString text = Memo1->toPlainText();
        // Splitting an empty string gives one empty line, so an empty text is passed as an empty
        // list instead.
        savelisttofile(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')), name);
    }
    close();
}

void TQVLNotepadfm::ClosebtnClick()
{
    close();
}

void TQVLNotepadfm::Memo1Change()
{
    IsUpdated = true;
}

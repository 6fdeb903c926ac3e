/*
 * Builds the bug report dialog in code and sends what the user typed, together with the files
 * named in its public fields. The owner sets those fields after construction and before showing
 * the dialog, since they are read only when Send is pressed. Send gathers the contact details, has
 * them checked for completeness and only then calls the web service. The dialog is accepted only
 * after a report was sent; an incomplete form or a failed sending leaves it open with the text
 * intact.
 */
#include "app/services/traceremailfm.h"

#include "app/services/bugreport.h"
#include "foundation/ui/listviews.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The message set here is a default that the owner may replace before showing the dialog. Each
// widget has a Qt parent, so the dialog deletes them all and the member pointers need no cleanup.
TTracerEmailFm::TTracerEmailFm(QWidget *parent)
    : QDialog(parent), EnterContactInformationMess(
                           QStringLiteral("Please complete the contact information and describe the nature "
                                          "of problem to allow Fenwright Design to respond to your request."))
{
    setObjectName(QStringLiteral("TracerEmailFm"));
    setWindowTitle(QStringLiteral("Orbilex Bug Report"));
    auto *layout = new QVBoxLayout(this);

    auto *contact = new QGroupBox(QStringLiteral("Contact details"), this);
    auto *contactform = new QFormLayout(contact);
    ContactNameEd = new QLineEdit(contact);
    ContactNameEd->setObjectName(QStringLiteral("ContactNameEd"));
    ContactTelephoneEd = new QLineEdit(contact);
    ContactTelephoneEd->setObjectName(QStringLiteral("ContactTelephoneEd"));
    ContactEmailEd = new QLineEdit(contact);
    ContactEmailEd->setObjectName(QStringLiteral("ContactEmailEd"));
    contactform->addRow(QStringLiteral("Contact Name / Company"), ContactNameEd);
    contactform->addRow(QStringLiteral("Contact Telephone"), ContactTelephoneEd);
    contactform->addRow(QStringLiteral("Contact Email"), ContactEmailEd);
    layout->addWidget(contact);

    auto *issue = new QGroupBox(QStringLiteral("Decription  of issue"), this);
    auto *issueform = new QFormLayout(issue);
    TracerTypeEd = new QLineEdit(issue);
    TracerTypeEd->setObjectName(QStringLiteral("TracerTypeEd"));
    ProblemsMemo = new QPlainTextEdit(issue);
    ProblemsMemo->setObjectName(QStringLiteral("ProblemsMemo"));
    issueform->addRow(QStringLiteral("Tracer type"), TracerTypeEd);
    issueform->addRow(QStringLiteral("Description of problem"), ProblemsMemo);
    layout->addWidget(issue);

    // Made without a parent; addLayout below hands it to the dialog's main layout, which then owns
    // it.
    auto *buttons = new QHBoxLayout;
    SendBtn = new QPushButton(QStringLiteral("Send"), this);
    SendBtn->setObjectName(QStringLiteral("SendBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(SendBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(SendBtn, &QPushButton::clicked, this, [this] { SendBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TTracerEmailFm::SendBtnClick()
{
    tbugreportcontact contact;
    contact.name = ContactNameEd->text();
    contact.telephone = ContactTelephoneEd->text();
    contact.email = ContactEmailEd->text();
    contact.tracertype = TracerTypeEd->text();
    const QString problem = ProblemsMemo->toPlainText();
    // Splitting empty text would give a list holding one empty line, so an untouched description
    // is passed as an empty list instead. "a\nb" becomes two lines.
    contact.problem = problem.isEmpty() ? QStringList() : problem.split(QLatin1Char('\n'));
    // Checked before the cursor changes and before anything is sent, so this early return has
    // nothing to undo.
    if (!bugreportcomplete(contact)) {
        warningmessage(EnterContactInformationMess, QString());
        return;
    }
    // Override cursors are stacked: this one must be taken off exactly once, and before the
    // message boxes below, or they would show the wait cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The unmade files are named separately because their paths may still stand in the list of
    // three; the sending needs both to tell which to leave out.
    const tbugreportresult result =
        sendbugreport(contact, {screenshotfile, commslogfile, tracerconfigfile}, unmadefiles);
    QGuiApplication::restoreOverrideCursor();
    if (result.sent) {
        infomessage(result.message);
        accept();
    } else {
        // The window stays open so the user can try again.
        warningmessage(result.message, QString());
    }
}

void TTracerEmailFm::CancelBtnClick()
{
    reject();
}

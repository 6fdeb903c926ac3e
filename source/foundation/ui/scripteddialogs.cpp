/*
 * Answers dialog requests from a queue instead of putting a window on screen. Both execute and
 * showblocked end in take, which records the request, removes the oldest answer and returns its
 * modal result, copying a value into the request when the answer carries one.
 */
#include "foundation/ui/scripteddialogs.h"

#include <QDialog>
#include <QtGlobal>

// m_install is the last member declared, so both lists exist before the provider is installed and
// outlive its removal.
scripteddialogs::scripteddialogs() : m_install(this) {}

scripteddialogs::~scripteddialogs()
{
    if (!m_answers.isEmpty())
        qWarning("scripteddialogs: %d answer(s) never asked for", int(m_answers.size()));
}

void scripteddialogs::answer(int modalresult)
{
    m_answers.enqueue({modalresult, false, QVariant()});
}

void scripteddialogs::answer(int modalresult, const QVariant &value)
{
    m_answers.enqueue({modalresult, true, value});
}

QStringList scripteddialogs::messages() const
{
    QStringList texts;
    for (const tdialogrequest &question : m_questions)
        texts << question.message;
    return texts;
}

const tdialogrequest &scripteddialogs::lastquestion() const
{
    // The result is a reference, so the empty case needs an object that outlives the call.
    static const tdialogrequest none;
    return m_questions.isEmpty() ? none : m_questions.constLast();
}

void scripteddialogs::clear()
{
    m_answers.clear();
    m_questions.clear();
}

int scripteddialogs::take(tdialogrequest &request)
{
    m_questions.append(request); // as asked, before the answer fills in the value
    int result = mrcancel;
    if (m_answers.isEmpty()) {
        qWarning("scripteddialogs: no answer queued for \"%s\" \"%s\"", qPrintable(request.title),
                 qPrintable(request.message));
    } else {
        const tanswer a = m_answers.dequeue();
        result = a.result;
        // An answer queued without a value leaves the request's own value as it was.
        if (a.hasvalue)
            request.value = a.value;
    }
    return result;
}

int scripteddialogs::execute(tdialogrequest &request)
{
    return take(request);
}

// The dialog is not run; its name and title are recorded with the request, and a null dialog
// leaves those fields at their defaults.
int scripteddialogs::showblocked(QWidget *owner, QDialog *dialog)
{
    tdialogrequest request;
    request.kind = tdialogrequest::tkind::form;
    request.owner = owner;
    request.form = dialog;
    if (dialog) {
        request.formname = dialog->objectName();
        request.title = dialog->windowTitle();
    }
    return take(request);
}

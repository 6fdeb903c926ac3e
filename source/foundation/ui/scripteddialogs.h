#pragma once
// A dialog provider for tests: answers are queued beforehand and every question is recorded.
// It installs itself on construction and restores the previous provider when destroyed.
//
//   scripteddialogs dialogs;
//   dialogs.answer(mryes);
//   ... code that asks ...
//   EXPECT_EQ(dialogs.questions().at(0).message, "Discard Changes?");
//
// A question with no answer queued logs a warning (which fails a test under the error hook) and
// is answered with mrcancel; answers left over when the provider is destroyed log a warning too.

#include "foundation/ui/dialogs.h"

#include <QList>
#include <QStringList>
#include <QQueue>

class scripteddialogs : public dialogprovider
{
public:
    scripteddialogs();
    ~scripteddialogs() override;
    scripteddialogs(const scripteddialogs &) = delete;
    scripteddialogs &operator=(const scripteddialogs &) = delete;

    // Queues the next answer: the modal result and, when given, the value the user entered.
    void answer(int modalresult);
    void answer(int modalresult, const QVariant &value);

    const QList<tdialogrequest> &questions() const { return m_questions; }
    // The text of every question asked, in order.
    QStringList messages() const;
    const tdialogrequest &lastquestion() const;
    int pending() const { return int(m_answers.size()); }
    void clear();

    int execute(tdialogrequest &request) override;
    int showblocked(QWidget *owner, QDialog *dialog) override;

private:
    struct tanswer {
        int result = mrcancel;
        bool hasvalue = false;
        QVariant value;
    };
    int take(tdialogrequest &request);

    QQueue<tanswer> m_answers;
    QList<tdialogrequest> m_questions;
    dialogprovideroverride m_install;
};

#pragma once
// The sweep of typed values: every field a user types into, found through the window's widget tree (so a
// field added later is swept too), gets each of a set of awkward texts, in an English and in a
// decimal-comma locale, and then each button of the window is pressed. After each press either the
// value was refused - its field named where the user looks, and no file under the data folders changed
// - or it was taken, and what was written holds it in its record form (with a point), never as typed.
//
// A window's test says what each field takes, written out by hand: the values of the sweep a number
// field takes, each with its record form, and the edges of its range typed beside them; or text. The
// program's own reader and ranges never decide what is expected. A field the test cannot say is a
// failure, so a new field is never left out of the sweep without a word.


#include "foundation/conversions.h"
#include "foundation/ui/dialogs.h"
#include "platform/formatsettings.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace fieldsweep
{

// What the sweep types into every field: nothing, words, typos, a comma mark, numbers out of every
// range, a path and a line break.
inline const QStringList typedvalues{QString(),
                                     QStringLiteral("abc"),
                                     QStringLiteral("1O.50"),
                                     QStringLiteral("0.2x"),
                                     QStringLiteral("0,20"),
                                     QStringLiteral("-60"),
                                     QStringLiteral("999"),
                                     QStringLiteral("99999999999"),
                                     QStringLiteral("../x"),
                                     QStringLiteral("\n")};

// What a text field gets: nothing, a word, a path and a line break.
inline const QStringList textvalues{QString(), QStringLiteral("abc"), QStringLiteral("../x"),
                                    QStringLiteral("\n")};

// The two locales: the English one and one with a decimal comma.
inline platform::FormatSettings localesettings(bool comma)
{
    platform::FormatSettings s;
    if (comma) {
        s.decimalSeparator = QLatin1Char(',');
        s.thousandSeparator = QLatin1Char('.');
        s.listSeparator = QLatin1Char(';');
    }
    return s;
}

// Puts a locale in force, for the user's settings and the system's copy alike.
class localescope
{
public:
    explicit localescope(bool comma) : m_user(localesettings(comma))
    {
        initformatsettingsfrom(localesettings(comma));
        programdecimalmark = QLatin1Char('.');
    }

private:
    FormatGlobalsScope m_globals;
    platform::ScopedUserFormatSettings m_user;
};

// What a field takes.
struct tfield {
    bool known = false;
    bool text = false; // a name, a folder, a password: text, never a number
    QString caption;   // the name a refusal must give it
    // The values typed that the field takes, each with the form its record holds. Nothing typed (or a
    // line break alone) is taken as nothing; every other value typed is refused, its field named.
    QMap<QString, QString> takes;
    // Values typed into this field beside the sweep's own: the edges of its range, either side.
    QStringList edges;

    bool taken(const QString &value) const { return value.trimmed().isEmpty() || takes.contains(value); }
};
inline tfield numberfield(const QString &caption, const QMap<QString, QString> &takes,
                          const QStringList &edges = {})
{
    tfield f;
    f.known = true;
    f.caption = caption;
    f.takes = takes;
    f.edges = edges;
    return f;
}
inline tfield textfield()
{
    tfield f;
    f.known = true;
    f.text = true;
    return f;
}

// Every field a user can type into under root, as it stands now: shown, enabled and not read-only. The
// line edit of a combo box or spin box is reached through its owner.
inline QList<QWidget *> inputfields(QWidget *root)
{
    QList<QWidget *> fields;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || !w->isEnabled())
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (!e->isReadOnly() && !qobject_cast<QComboBox *>(e->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                fields << w;
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (c->isEditable())
                fields << w;
        } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
            if (!s->isReadOnly())
                fields << w;
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            if (!t->isReadOnly())
                fields << w;
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            if (!p->isReadOnly())
                fields << w;
        }
    }
    return fields;
}

inline QString fieldtext(QWidget *w);

// The digits of an object's name: a row number ("Del3img" is 3).
inline QString rowdigits(const QObject *o)
{
    QString digits;
    for (const QChar c : o->objectName())
        if (c.isDigit())
            digits += c;
    return digits;
}

// Of a row of like buttons (named alike but for their row number, as Del1img ... Del12img), only the one
// in the field's own row (else the first) is pressed: each acts on its own row only.
inline QList<QAbstractButton *> forfield(const QList<QAbstractButton *> &buttons, QWidget *field)
{
    QMap<QString, QList<QAbstractButton *>> rows;
    for (QAbstractButton *b : buttons) {
        QString pattern = b->objectName();
        pattern.remove(QRegularExpression(QStringLiteral("[0-9]")));
        rows[pattern.isEmpty() ? QString::number(quintptr(b)) : pattern] << b;
    }
    QList<QAbstractButton *> chosen;
    for (QAbstractButton *b : buttons) {
        QString pattern = b->objectName();
        pattern.remove(QRegularExpression(QStringLiteral("[0-9]")));
        const QList<QAbstractButton *> &row =
            rows[pattern.isEmpty() ? QString::number(quintptr(b)) : pattern];
        if (row.size() == 1) {
            chosen << b;
            continue;
        }
        QAbstractButton *own = row.first();
        for (QAbstractButton *r : row)
            if (rowdigits(r) == rowdigits(field))
                own = r;
        if (own == b)
            chosen << b;
    }
    return chosen;
}

// Of a column of like fields (named alike but for their row number, as StartX1ed ... StartX12ed), those
// of the rows that hold something and the first empty row: every empty row takes a value as the first.
inline QList<QWidget *> likerows(const QList<QWidget *> &fields)
{
    auto pattern = [](const QWidget *w) {
        QString p = w->objectName();
        p.remove(QRegularExpression(QStringLiteral("[0-9]")));
        return p;
    };
    QMap<QString, int> alike;
    for (QWidget *f : fields)
        ++alike[pattern(f)];
    QSet<QString> heldrows;
    for (QWidget *f : fields) {
        if (alike.value(pattern(f)) > 1 && !fieldtext(f).trimmed().isEmpty())
            heldrows << rowdigits(f);
    }
    QMap<QString, bool> emptytaken;
    QList<QWidget *> kept;
    for (QWidget *f : fields) {
        if (alike.value(pattern(f)) <= 1 || heldrows.contains(rowdigits(f))) {
            kept << f;
        } else if (!emptytaken.value(pattern(f))) {
            emptytaken[pattern(f)] = true;
            kept << f;
        }
    }
    return kept;
}

// The buttons under root a user can press now.
inline QList<QAbstractButton *> pressable(QWidget *root)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if ((qobject_cast<QPushButton *>(b) || qobject_cast<QToolButton *>(b)) && b->isVisibleTo(root) &&
            b->isEnabled())
            buttons << b;
    }
    return buttons;
}

inline QString fieldtext(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        return s->text();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    return {};
}

inline void setfieldtext(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setEditText(text);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setPlainText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(text);
}

// Types as the user does: the field's text selected and typed over, key by key (a line break is the
// Return key).
inline void typeinto(QWidget *w, const QString &text)
{
    QWidget *target = w;
    if (auto *c = qobject_cast<QComboBox *>(w))
        target = c->lineEdit();
    if (auto *e = qobject_cast<QLineEdit *>(target)) {
        e->setFocus();
        e->selectAll();
        e->del();
    } else if (auto *s = qobject_cast<QAbstractSpinBox *>(target)) {
        s->setFocus();
        s->selectAll();
        QTest::keyClick(s, Qt::Key_Delete);
    } else {
        w->setFocus();
        setfieldtext(w, QString());
    }
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClicks(target, QString(c));
    }
}

// The files and folders under a data root, by path: a folder's path ends in "/". Logs and temporary files
// are the program's own record of what it did, not data.
using tfiles = QMap<QString, QByteArray>;
inline tfiles snapshot(const QString &root)
{
    tfiles files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size());
        if (relative.contains(QLatin1String("logs"), Qt::CaseInsensitive) ||
            relative.endsWith(QLatin1String("log"), Qt::CaseInsensitive) ||
            relative.startsWith(QLatin1String("temp/")) || relative.endsWith(QLatin1String(".log")) ||
            relative.startsWith(QLatin1String("cache/")))
            continue;
        if (it.fileInfo().isDir()) {
            files.insert(relative + QLatin1Char('/'), QByteArray());
        } else {
            QFile f(path);
            files.insert(relative,
                         f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>"));
        }
    }
    return files;
}

// The paths that appeared, went or changed.
inline QStringList changedpaths(const tfiles &before, const tfiles &after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key();
    }
    return changed;
}

// The lines of a changed file that were not there before.
inline QStringList addedlines(const QByteArray &before, const QByteArray &after)
{
    const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList old = QString::fromLatin1(before).split(breaks);
    const QSet<QString> had(old.cbegin(), old.cend());
    QStringList added;
    for (const QString &line : QString::fromLatin1(after).split(breaks)) {
        if (!had.contains(line))
            added << line;
    }
    return added;
}

// Records every question and message; a question for a name is answered with a new name each time, any
// other with OK. A modal window the program shows on its own (a folder picker) is closed at once.
class sweepdialogs : public dialogprovider
{
public:
    QStringList messages;
    std::function<void(QDialog *)> work;
    int names = 0;

    sweepdialogs()
    {
        QObject::connect(&m_closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (auto *dialog = qobject_cast<QDialog *>(modal);
                    dialog && !dialog->property("swept").toBool())
                    dialog->reject();
            }
        });
        m_closer.start(50);
    }

    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        if (request.mode == tdialogmode::input)
            request.value = QStringLiteral("swept%1").arg(++names);
        return mrok;
    }
    int showblocked(QWidget *, QDialog *dialog) override
    {
        dialog->setProperty("swept", true);
        dialog->show();
        if (work) {
            auto job = std::move(work);
            job(dialog);
        }
        if (dialog->isVisible())
            dialog->reject();
        return dialog->result();
    }

private:
    QTimer m_closer;
    dialogprovideroverride m_install{this};
};

// One window under the sweep.
struct twindow {
    std::string name;
    QString dataroot;                          // every file under it is compared before and after a press
    std::function<QWidget *()> root;           // the window as it stands, shown again when a press closed it
    std::function<tfield(QWidget *)> classify; // what a field takes
    std::function<QStringList()> said;         // what the user was told so far
    std::function<void()> reset;               // optional: back to the state the sweep started from
    // Optional: what of the data the window's fields write, for a window whose buttons also act on
    // files for reasons of their own (copy, archive): the judge then compares only this.
    std::function<tfiles(const tfiles &)> written;
    // False for a window whose labels are fixed captions only (a field's own caption among them): a
    // refusal is then named only in what the user was told.
    bool labelsname = true;
};

// What a window shows the user besides message boxes: the texts and tips of its shown labels.
inline QStringList shownlabels(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root))
            texts << label->text() << label->toolTip();
    }
    return texts;
}

inline std::string show(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return '"' + t.toStdString() + '"';
}

// Judges one press: what changed under the data root against what the field's reader takes from the value.
inline void judgepress(const tfield &field, const QString &value, const tfiles &before, const tfiles &after,
                       const std::string &where)
{
    const QStringList changed = changedpaths(before, after);
    if (field.text) {
        // A text never makes a folder, nor a file outside the folders there were.
        for (const QString &path : changed) {
            EXPECT_FALSE(path.endsWith(QLatin1Char('/')) && !before.contains(path))
                << where << ": a typed text made the folder " << path.toStdString();
            const QString folder = path.left(path.lastIndexOf(QLatin1Char('/'), path.size() - 2) + 1);
            EXPECT_TRUE(folder.isEmpty() || before.contains(folder) || after.contains(folder))
                << where << ": " << path.toStdString();
        }
        return;
    }
    if (!field.taken(value)) {
        EXPECT_TRUE(changed.isEmpty())
            << where << ": " << show(value) << " is no " << field.caption.toStdString() << ", yet "
            << show(changed.join(QStringLiteral(", "))) << " changed";
        return;
    }
    // Written in its record form: a typed form other than the record's own never reaches a file.
    const QString raw = value.trimmed();
    if (raw.isEmpty() || raw == field.takes.value(value))
        return;
    for (const QString &path : changed) {
        for (const QString &line : addedlines(before.value(path), after.value(path))) {
            const QStringList tokens = line.split(QRegularExpression(QStringLiteral("[=;\"\\s]")));
            EXPECT_FALSE(tokens.contains(raw)) << where << ": " << show(value) << " written as typed in "
                                               << path.toStdString() << ": " << show(line);
        }
    }
}

// Sweeps one window in one locale: every field, every value, every button. Returns how many presses were
// judged.
inline int sweep(twindow &window, bool comma)
{
    const localescope locale(comma);
    QWidget *root = window.root();
    if (!root)
        return 0;
    const QList<QWidget *> fields = likerows(inputfields(root));
    EXPECT_FALSE(fields.isEmpty()) << window.name << ": no field to type into";
    QMap<QWidget *, QString> shown;
    for (QWidget *f : fields)
        shown.insert(f, fieldtext(f));
    int presses = 0;
    for (QWidget *field : fields) {
        const tfield what = window.classify(field);
        const std::string fieldname = field->objectName().isEmpty()
                                          ? std::string(field->metaObject()->className())
                                          : field->objectName().toStdString();
        if (!what.known) {
            ADD_FAILURE() << window.name << ": the sweep cannot tell what the field " << fieldname
                          << " takes: say it in the window's classification";
            continue;
        }
        // A text is no number: the locale does not matter to it, nor do the number-like values.
        if (what.text && comma)
            continue;
        QStringList values = what.text ? textvalues : typedvalues;
        for (const QString &edge : what.edges)
            if (!values.contains(edge))
                values << edge;
        for (const QString &value : values) {
            const std::string where = window.name + (comma ? " (decimal comma)" : " (English)") + ", " +
                                      fieldname + " = " + show(value);
            bool named = false;
            // The buttons as they stand once the value is typed; each press starts from the same state.
            auto start = [&] {
                root = window.root();
                if (window.reset)
                    window.reset();
                for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
                    if (fieldtext(it.key()) != it.value())
                        setfieldtext(it.key(), it.value());
                }
                typeinto(field, value);
            };
            start();
            for (const QString &text : window.labelsname ? shownlabels(root) : QStringList())
                named = named || (!what.caption.isEmpty() && text.contains(what.caption));
            QList<QAbstractButton *> buttons = forfield(pressable(root), field);
            for (qsizetype b = 0; b < buttons.size(); ++b) {
                if (b > 0)
                    start();
                QAbstractButton *button = buttons.at(b);
                if (!button->isVisibleTo(root) || !button->isEnabled())
                    continue;
                const tfiles before = snapshot(window.dataroot);
                const qsizetype told = window.said().size();
                QTest::mouseClick(button, Qt::LeftButton);
                QCoreApplication::processEvents();
                const tfiles after = snapshot(window.dataroot);
                judgepress(what, value, window.written ? window.written(before) : before,
                           window.written ? window.written(after) : after,
                           where + ", " +
                               (button->objectName().isEmpty() ? button->text() : button->objectName())
                                   .toStdString());
                QStringList now = window.said().mid(told);
                if (root->isVisible() && window.labelsname)
                    now << shownlabels(root);
                for (const QString &text : now)
                    named = named || (!what.caption.isEmpty() && text.contains(what.caption));
                ++presses;
            }
            if (!what.text && !what.taken(value)) {
                EXPECT_TRUE(named) << where << ": refused without its field named (" << what.caption.toStdString()
                                   << ")";
            }
        }
        setfieldtext(field, shown.value(field));
    }
    return presses;
}

} // namespace fieldsweep

// Feeds bytes to the language-file reader as a translator's file for one screen: the records are read,
// looked up again by their names, and applied to a window with one control of each kind.

#include "fuzzcheck.h"

#include "foundation/ui/langfile.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{

QString scratchfolder()
{
    static const QString folder = QDir::tempPath() + QStringLiteral("/fuzz_langfile_%1").arg(::getpid());
    return folder;
}

// The parent owns the new widget, so the returned pointer is only for further setup and must not
// be deleted or used after the form is gone.
template <typename T> T *add(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// One control of each kind the translator knows.
std::unique_ptr<QWidget> makeform()
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("Fuzzfm"));
    add<QLabel>(form.get(), "TitleLab")->setText(QStringLiteral("Title"));
    // The label made next has no object name; only its buddy link ties it to this edit.
    auto *name = add<QLineEdit>(form.get(), "NameEd");
    (new QLabel(QStringLiteral("Name"), form.get()))->setBuddy(name);
    add<QPushButton>(form.get(), "OkBtn");
    add<QCheckBox>(form.get(), "AutoChk");
    // This group holds unnamed buttons in a layout, while OptionsGb below holds a named button
    // without one, so both arrangements are covered.
    auto *eye = add<QGroupBox>(form.get(), "EyeRg");
    auto *layout = new QVBoxLayout(eye);
    layout->addWidget(new QRadioButton(QStringLiteral("Right"), eye));
    layout->addWidget(new QRadioButton(QStringLiteral("Left"), eye));
    add<QRadioButton>(add<QGroupBox>(form.get(), "OptionsGb"), "FastRb");
    add<QComboBox>(form.get(), "ModeCb")->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    add<QPlainTextEdit>(form.get(), "NotesMemo");
    add<QListWidget>(form.get(), "ChoicesLb")->addItems({QStringLiteral("a")});
    add<QTreeWidget>(form.get(), "JobsLv")->setHeaderLabels({QStringLiteral("Job"), QStringLiteral("Date")});
    auto *pages = add<QTabWidget>(form.get(), "Pages");
    pages->addTab(add<QWidget>(pages, "SetupTab"), QStringLiteral("Setup"));
    return form;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must be
    // set first for the run to need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    langfiledefn lang;
    lang.init(scratchfolder());
    // The reader names the file itself, from the same two arguments readlangfile gets below.
    const QString filename = lang.filenamefor(QStringLiteral("fuzzscreen"), QString());
    {
        QFile f(filename);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    lang.readlangfile(QStringLiteral("fuzzscreen"), QString());
    // Every record is found again under its name.
    for (int i = 0; i < lang.recordcount(); ++i) {
        const QString name = lang.langrecords->nameat(i);
        // The name is cut at its first underscore only: "message_Job_done" has cut 7 and gives
        // "message" and "Job_done". A name without one cannot be split into the two lookup parts
        // and is skipped.
        const qsizetype cut = name.indexOf(QLatin1Char('_'));
        if (cut < 0)
            continue;
        QString found;
        // Only the success of the lookup is checked; the text found is not compared with the
        // record's own value.
        check(lang.readrecord(name.left(cut), name.mid(cut + 1), found));
        // The key is discarded: the call only runs the key builder on arbitrary text.
        langmessagekey(lang.langrecords->valueat(i));
    }
    QString text;
    lang.readrecord(QStringLiteral("message"), langmessagekey(QStringLiteral("Job done")), text);

    // A new form for each input keeps texts applied from one file out of the next.
    auto form = makeform();
    lang.loadlangrecords(QStringLiteral("fuzzscreen"), QString(), form.get());
    // Whatever the records hold, applying them must leave the window's object name alone.
    check(form->objectName() == QStringLiteral("Fuzzfm"));
    lang.done();
    return 0;
}

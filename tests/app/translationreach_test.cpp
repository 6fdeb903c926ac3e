// Every caption of the main window's pages and every message its roads show reaches the language file:
// recorded with CREATE, and shown translated once the file translates it, also where the program sets
// a caption again after the window was translated.

#include "app/editors/drilleditfm.h"
#include "app/editors/editorwindows.h"
#include "app/editors/shpeditfm.h"
#include "app/pages/importexportpages.h"
#include "app/services/webordering.h"
#include "app/programsettings.h"
#include "app/tracerfm.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "editorjobs.h"
#include "windowfixture.h"

#include "foundation/fileroutines.h"
#include "foundation/switches.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "tracerlink/usbdevice.h"
#include "common/testsupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include <libusb.h>

namespace
{

// The program's sources (or those of a layer below it), by path relative to the folder.
QMap<QString, QString> appsources(const QString &layer = QStringLiteral("app"))
{
    QMap<QString, QString> files;
    testsupport::scansources(layer, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                             [&](const testsupport::tsourceline &s) { files.insert(s.file, s.text); });
    return files;
}

// The C string literal at text[at] (a '"'), decoded; at moves past it.
QString readliteral(const QString &text, qsizetype &at)
{
    QByteArray bytes;
    for (++at; at < text.size() && text.at(at) != QLatin1Char('"'); ++at) {
        QChar c = text.at(at);
        if (c == QLatin1Char('\\') && at + 1 < text.size()) {
            c = text.at(++at);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('t'))
                c = QLatin1Char('\t');
        }
        bytes += QString(c).toUtf8();
    }
    ++at;
    return QString::fromUtf8(bytes);
}

qsizetype skipblanks(const QString &text, qsizetype at)
{
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

// The argument list of the call whose "(" is at text[open], up to its matching ")".
QString callarguments(const QString &text, qsizetype open)
{
    int depth = 0;
    for (qsizetype at = open; at < text.size();) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('"')) {
            readliteral(text, at);
            continue;
        }
        if (c == QLatin1Char('\'') && at + 2 < text.size()) {
            at = text.indexOf(QLatin1Char('\''), at + (text.at(at + 1) == QLatin1Char('\\') ? 3 : 2)) + 1;
            if (at <= 0)
                break;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return text.mid(open + 1, at - open - 1);
        ++at;
    }
    return text.mid(open + 1);
}

// Every text the sources give programmessage() as a literal (adjacent literals joined), and every reason
// the platform, foundation and tracerlink layers give translatedText().
QStringList sourcemessages()
{
    QStringList messages;
    QList<std::pair<QString, QString>> sources; // the call, a file's text
    for (const QString &text : appsources())
        sources.append({QStringLiteral("programmessage("), text});
    for (const char *layer : {"platform", "foundation", "tracerlink"}) {
        for (const QString &text : appsources(QLatin1String(layer)))
            sources.append({QStringLiteral("translatedText("), text});
    }
    for (const auto &[call, text] : std::as_const(sources)) {
        for (qsizetype at = text.indexOf(call); at >= 0; at = text.indexOf(call, at + 1)) {
            qsizetype p = skipblanks(text, at + call.size());
            for (const char *wrapper : {"QStringLiteral(", "QLatin1String("})
                if (text.mid(p).startsWith(QLatin1String(wrapper)))
                    p = skipblanks(text, p + qsizetype(qstrlen(wrapper)));
            QString message;
            bool found = false;
            while (p < text.size() && text.at(p) == QLatin1Char('"')) {
                message += readliteral(text, p);
                p = skipblanks(text, p);
                found = true;
            }
            if (found && !messages.contains(message))
                messages << message;
        }
    }
    return messages;
}

// The places where a text with a letter reaches the user without programmessage(): a literal among
// the arguments of a routine that shows a message or asks a question, or a literal assigned to a
// note, message, reason or refusal that is shown later.
QStringList untranslatedmessages()
{
    const QRegularExpression calls(QStringLiteral(
        "(?<![A-Za-z0-9_])(showmess|warningmessage|infomessage|showmessagebox|dialogmessage|askyesno|"
        "inputdialog|inputdialogfiltered|queuewarning|accountof|passwordof)\\("));
    const QRegularExpression assigned(
        QStringLiteral("(?<![A-Za-z0-9_])(note|message|reason|refusal)\\s*=\\s*(QStringLiteral|QLatin1String)"
                       "\\(\\s*\"[^\"]*[A-Za-z]"));
    const QRegularExpression translated(QStringLiteral("(?<![A-Za-z0-9_])(programmessage|messtext)\\("));
    QStringList places;
    const QMap<QString, QString> files = appsources();
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString &text = file.value();
        auto place = [&](qsizetype at, const QString &what) {
            return file.key() + QLatin1Char(':') +
                   QString::number(text.left(at).count(QLatin1Char('\n')) + 1) + QStringLiteral(": ") + what;
        };
        for (auto m = calls.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            QString arguments = callarguments(text, match.capturedEnd() - 1);
            // The translated parts taken out, the literals left are shown as they are.
            for (auto t = translated.match(arguments); t.hasMatch(); t = translated.match(arguments)) {
                const QString inner = callarguments(arguments, t.capturedEnd() - 1);
                arguments.remove(t.capturedStart(), t.capturedLength() + inner.size() + 1);
            }
            for (qsizetype at = arguments.indexOf(QLatin1Char('"')); at >= 0;
                 at = arguments.indexOf(QLatin1Char('"'), at)) {
                const QString literal = readliteral(arguments, at);
                if (literal.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                    places << place(match.capturedStart(), literal);
            }
        }
        for (auto m = assigned.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            places << place(match.capturedStart(), match.captured());
        }
    }
    return places;
}

class TranslationReach : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        ASSERT_TRUE(QDir().mkpath(local));
        ASSERT_TRUE(
            writebytestofile("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n", local + tracerininame));
    }
    void TearDown() override
    {
        // The program-wide message table goes back to the built-in texts.
        langmessdefn none;
        userconstdefn defaults;
        defaults.readmessages(none);
    }
    std::unique_ptr<TTracerfm> start()
    {
        auto w = std::make_unique<TTracerfm>();
        EXPECT_TRUE(windowfixture::startwindow(*w));
        return w;
    }
    QString langfolder() const { return root + QStringLiteral("program/lang_files/"); }
};

// Each caption by the name of its label, and each message by its built-in text: one table.
TEST_F(TranslationReach, EveryCaptionAndMessageIsTranslated)
{
    const struct {
        const char *name; // the label's object name
        const char *caption;
    } captions[] = {
        {"Formatlbl", "Format"},
        {"Portlbl", "Port"},
        {"Speedlbl", "Speed"},
        {"Datalbl", "Data bits"},
        {"Paritylbl", "Parity"},
        {"Stoplbl", "Stop bits"},
        {"Flowlbl", "Flow"},
        {"IpCblbl", "Device"},
        {"USBlbl", "USB"},
        {"Importfolderlbl", "Folder to scan"},
        {"Exportfolderlbl", "Export to folder:"},
        {"Labidcaptionlbl", "Lab ID"},
        {"Labid2captionlbl", "Lab ID"},
        {"Plasticedlbl", "Plastic"},
        {"Metaledlbl", "Metal"},
        {"Rimlessedlbl", "Rimless"},
        {"Supraedlbl", "Supra"},
        {"Fullrimedlbl", "Full Rim"},
        {"Patternedlbl", "Pattern"},
        {"CheckForUpdateLab", "Check for new version"},
        {"Circumferencelbl", "Circumference"},
    };
    const QStringList messages{
        QStringLiteral("Discard Changes?"),
        QStringLiteral("Missing Lab Account number for "),
        QStringLiteral("Your Account number at "),
        QStringLiteral("Your account number at %1 is missing: nothing was uploaded"),
        QStringLiteral("The address could not be opened: "),
        QStringLiteral("The user guide could not be opened: "),
        QStringLiteral("Copy file %1 is a folder"),
        QStringLiteral("%1 is already archived in %2|Replace the archived job? (No keeps both: this one is "
                       "archived as %3)"),
        QStringLiteral("A laboratory named \"%1\" exists already (Lab ID %2). Replace its settings?"),
    };

    // Recorded with CREATE.
    setcommandlineparams({QStringLiteral("CREATE"), QStringLiteral("LANG=xx")});
    start()->close();
    const QString langfile = langfolder() + QStringLiteral("xx_orbilex.lang");
    QStringList lines = QString::fromUtf8(loadfilebytes(langfile)).split(QStringLiteral("\r\n"));
    for (const auto &c : captions) {
        SCOPED_TRACE(c.name);
        const QString record = QStringLiteral("label_") + QLatin1String(c.name) + QLatin1Char('=');
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return l.startsWith(record, Qt::CaseInsensitive);
        });
        if (line == lines.end()) {
            ADD_FAILURE() << "not recorded";
            continue;
        }
        EXPECT_EQ(line->mid(record.size()), QLatin1String(c.caption));
        *line += QStringLiteral(" (xx)");
    }
    for (int i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(messages[i].toStdString());
        const QString record = QStringLiteral("message_") +
                               langmessagekey(messages[i].section(QLatin1Char('|'), 0, 0)) + QLatin1Char('=');
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return l.startsWith(record, Qt::CaseInsensitive);
        });
        if (line == lines.end()) {
            ADD_FAILURE() << "not recorded";
            continue;
        }
        *line = record + QStringLiteral("xx%1 message %2").arg(i).arg(QStringLiteral("%1"));
    }
    ASSERT_TRUE(writebytestofile("\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8(), langfile));
    // The shape editor asks its question from its own file.
    ASSERT_TRUE(writebytestofile("\xEF\xBB\xBFmessage_Discard_Changes?=xx discard\r\n",
                                 langfolder() + QStringLiteral("xx_shape_editor.lang")));

    // Read back: every caption shows its translation, also after the program set it again (the update
    // check's label when the check ends, the circumference's when a job is shown).
    setcommandlineparams({QStringLiteral("LANG=xx")});
    auto w = start();
    w->RefreshTimer->stop();
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        w->checkfornewversion(true);
    }
    tradiilist shape = editorjobs::eggshape(5000, 3000);
    ASSERT_TRUE(editorjobs::writerecords(w->tracefolder + QStringLiteral("T1.oma"),
                                         editorjobs::jobrecords(&shape, nullptr)));
    w->RefreshbtnClick();
    QTreeWidgetItem *row = w->findtracerow(QStringLiteral("T1.oma"));
    ASSERT_NE(row, nullptr);
    w->ListView1->setCurrentItem(row);
    row->setSelected(true);
    w->ListView1Click();
    for (const auto &c : captions) {
        SCOPED_TRACE(c.name);
        const auto *label = w->findChild<QLabel *>(QLatin1String(c.name));
        EXPECT_EQ(label ? label->text() : QStringLiteral("<no label>"),
                  QLatin1String(c.caption) + QStringLiteral(" (xx)"));
    }
    for (int i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(messages[i].toStdString());
        const QString blank = messages[i].endsWith(QLatin1Char(' ')) ? QStringLiteral(" ") : QString();
        EXPECT_EQ(programmessage(messages[i]).arg(QStringLiteral("name")),
                  QStringLiteral("xx%1 message name").arg(i) + blank);
    }
    // Shown where it is made: the copy to a laboratory's folder that a folder stands in the way of.
    const QString lab = root + QStringLiteral("lab/");
    ASSERT_TRUE(QDir().mkpath(lab + QStringLiteral("T1.oma/inside")));
    EXPECT_EQ(copytolanfolder(w->tracefolder + QStringLiteral("T1.oma"), lab).log,
              QStringLiteral("Copy error:5 xx6 message ") + lab + QStringLiteral("T1.oma"));
    TShpEditfm editor;
    editor.Langfolder = root + QStringLiteral("program/");
    editor.LoadLanguages();
    EXPECT_EQ(editor.OKtoclosemess, QStringLiteral("xx discard"));
    w->close();
}

// Every message the sources show, taken from the sources themselves: each goes through
// programmessage(), is recorded with CREATE and is shown translated once the language file
// translates it.
TEST_F(TranslationReach, EveryMessageOfTheSourcesIsTranslated)
{
    EXPECT_EQ(untranslatedmessages(), QStringList());

    const QStringList messages = sourcemessages();
    ASSERT_FALSE(messages.isEmpty());
    for (const char *named : {"Unknown laboratory: %1|Nothing was uploaded.", "Web site is not configured",
                              "Not a number: ", "Row %1: ", "The hole %1 %2", "The disk is full",
                              "Copy file %1 not reset", "Copy file write error: %1", "Cannot open %1: %2"})
        EXPECT_TRUE(messages.contains(QString::fromUtf8(named))) << named;

    setcommandlineparams({QStringLiteral("CREATE"), QStringLiteral("LANG=xx")});
    start()->close();
    const QString langfile = langfolder() + QStringLiteral("xx_orbilex.lang");
    QStringList lines = QString::fromUtf8(loadfilebytes(langfile)).split(QStringLiteral("\r\n"));
    QStringList translated;
    for (const QString &message : messages) {
        SCOPED_TRACE(message.toStdString());
        const QString record = QStringLiteral("message_") +
                               langmessagekey(message.section(QLatin1Char('|'), 0, 0)) + QLatin1Char('=');
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return l.startsWith(record, Qt::CaseInsensitive);
        });
        if (line == lines.end()) {
            ADD_FAILURE() << "not recorded";
            continue;
        }
        // Each key once: the translation says which message it is.
        *line =
            record + QStringLiteral("xx message ") + langmessagekey(message.section(QLatin1Char('|'), 0, 0));
        translated << message;
    }
    ASSERT_TRUE(writebytestofile("\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8(), langfile));

    setcommandlineparams({QStringLiteral("LANG=xx")});
    auto w = start();
    for (const QString &message : translated) {
        SCOPED_TRACE(message.toStdString());
        const QString blank = message.endsWith(QLatin1Char(' ')) ? QStringLiteral(" ") : QString();
        EXPECT_EQ(programmessage(message), QStringLiteral("xx message ") +
                                               langmessagekey(message.section(QLatin1Char('|'), 0, 0)) +
                                               blank);
    }
    // The layers below give their reasons translated.
    EXPECT_EQ(platform::winErrorText(platform::ErrorDiskFull),
              QStringLiteral("xx message ") + langmessagekey(QStringLiteral("The disk is full")));
    w->close();
}

// The reason of a failure is shown in the program's language wherever it is made: a copy to a laboratory's
// folder on a full disk or from a job that cannot be read (the upload's log and box), and a box of the
// Traces page (a DBL not written on a write-protected medium). Each reason is recorded with CREATE.
TEST_F(TranslationReach, TheReasonsOfFailuresAreShownInTheProgramsLanguage)
{
    const struct {
        const char *english, *translated;
    } reasons[] = {
        {"The disk is full", "xx full"},
        {"The medium is write-protected", "xx protected"},
        {"Copy file %1 not reset", "xx copy %1 kept"},
        {"Copy file write error: %1", "xx copy not written: %1"},
        {"Copy error:%1 %2", "xx copy error %1: %2"},
        {"The DBL of %1 was not written:|%2", "xx DBL of %1 not written:|%2"},
    };
    setcommandlineparams({QStringLiteral("CREATE"), QStringLiteral("LANG=xx")});
    start()->close();
    const QString langfile = langfolder() + QStringLiteral("xx_orbilex.lang");
    QStringList lines = QString::fromUtf8(loadfilebytes(langfile)).split(QStringLiteral("\r\n"));
    for (const auto &reason : reasons) {
        SCOPED_TRACE(reason.english);
        const QString english = QString::fromLatin1(reason.english);
        const QString record = QStringLiteral("message_") +
                               langmessagekey(english.section(QLatin1Char('|'), 0, 0)) + QLatin1Char('=');
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return l.startsWith(record, Qt::CaseInsensitive);
        });
        ASSERT_NE(line, lines.end()) << "not recorded";
        *line = record + QLatin1String(reason.translated);
    }
    ASSERT_TRUE(writebytestofile("\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8(), langfile));

    setcommandlineparams({QStringLiteral("LANG=xx")});
    auto w = start();
    w->RefreshTimer->stop();
    tradiilist shape = editorjobs::eggshape(5000, 3000);
    const QString job = w->tracefolder + QStringLiteral("T1.oma");
    ASSERT_TRUE(editorjobs::writerecords(job, editorjobs::jobrecords(&shape, nullptr)));
    const QString lab = root + QStringLiteral("lab/");
    ASSERT_TRUE(QDir().mkpath(lab));

    // The copy to a laboratory's folder: on a full disk, and from a job that cannot be read.
    platform::setOpenHook([lab](const QString &path, QIODevice::OpenMode mode) {
        return path.startsWith(lab) && (mode & QIODevice::WriteOnly) ? int(platform::ErrorDiskFull) : 0;
    });
    EXPECT_EQ(copytolanfolder(job, lab).log,
              QStringLiteral("xx copy error 112: xx copy ") + lab + QStringLiteral("T1.oma kept"));
    platform::setOpenHook([job](const QString &path, QIODevice::OpenMode mode) {
        return path == job && !(mode & QIODevice::WriteOnly) ? int(platform::ErrorSharingViolation) : 0;
    });
    const QString unread = copytolanfolder(job, lab).log;
    EXPECT_TRUE(unread.startsWith(QStringLiteral("xx copy error "))) << unread.toStdString();
    EXPECT_TRUE(unread.endsWith(QStringLiteral("xx copy ") + job + QStringLiteral(" kept")))
        << unread.toStdString();

    // A box of the Traces page.
    w->RefreshbtnClick();
    QTreeWidgetItem *row = w->findtracerow(QStringLiteral("T1.oma"));
    ASSERT_NE(row, nullptr);
    w->ListView1->setCurrentItem(row);
    row->setSelected(true);
    w->ListView1Click();
    w->DBLed->setText(QStringLiteral("18.50"));
    const QString folder = w->tracefolder;
    platform::setOpenHook([folder](const QString &path, QIODevice::OpenMode mode) {
        return path.startsWith(folder) && (mode & QIODevice::WriteOnly) ? int(platform::ErrorWriteProtect)
                                                                        : 0;
    });
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        w->DBLedExit();
        platform::setOpenHook({});
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message,
                  QStringLiteral("xx DBL of ") + job + QStringLiteral(" not written:\nxx protected"));
    }
    platform::setOpenHook({});
    w->close();
}

// The texts that are no caption of a window's control, each where it is shown: the DRILLE editor's title
// and its first row's tip, the buttons of questions, the ordering site's account and password questions,
// the Import page's placeholder, the update check's reason, and the system's reasons inside a link's
// text. Each is recorded with CREATE and shown translated once the file translates it.
TEST_F(TranslationReach, TheTextsBesideTheCaptionsAreInTheProgramsLanguage)
{
    const QString labini = root + QStringLiteral("weblab.ini");
    ASSERT_TRUE(writebytestofile("[Data]\r\nWebsite=https://lab.example/order\r\n", labini));
    std::unique_ptr<TTracerfm> w;
    const auto drilleeditor = [&](const std::function<QString(TDrillEEditFm &)> &look) {
        teditorwindows editors(w.get());
        QString seen;
        editorjobs::lookingdialogs shown;
        shown.look = [&](QDialog *dialog) {
            if (auto *editor = qobject_cast<TDrillEEditFm *>(dialog))
                seen = look(*editor);
        };
        dialogprovideroverride guard(&shown);
        editors.drilleeditor(w->tracefolder + QStringLiteral("T1.oma"), QStringLiteral("T1"));
        return seen;
    };
    // The first of the questions a road asks, each answered with Cancel.
    const auto asked = [&](const std::function<void()> &ask, int questions) {
        scripteddialogs dialogs;
        for (int i = 0; i < questions; ++i)
            dialogs.answer(mrcancel);
        ask();
        const QStringList messages = dialogs.messages();
        return messages.isEmpty() ? QStringLiteral("<not asked>") : messages.first();
    };
    const struct {
        const char *screen;
        const char *record; // the record's name, before its key
        const char *english;
        std::function<QString()> shown;
    } rows[] = {
        {"drille_editor", "message", "DrillE Hole Editor",
         [&] { return drilleeditor([](TDrillEEditFm &e) { return e.windowTitle(); }); }},
        {"drille_editor", "message", "Select for Slot",
         [&] { return drilleeditor([](TDrillEEditFm &e) { return e.rowcontrols[0].slot->toolTip(); }); }},
        {"orbilex", "message", "&Yes", [] { return buttoncaption(tmsgdlgbtn::yes); }},
        {"orbilex", "message", "&No", [] { return buttoncaption(tmsgdlgbtn::no); }},
        {"orbilex", "message", "Your Account number at ",
         [&] {
             QString reference, account, password;
             return asked([&] { makelabweburl(QStringLiteral("Lab1"), labini, {}, reference, account, password); },
                          2);
         }},
        {"orbilex", "message", "Your account password at ",
         [&] {
             QString reference, account = QStringLiteral("A1"), password;
             platform::IniFile(labini).writeString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"),
                                                   QStringLiteral("A1"));
             return asked([&] { makelabweburl(QStringLiteral("Lab1"), labini, {}, reference, account, password); },
                          1);
         }},
        {"orbilex", "placeholder", "Import extension filter, e.g. *.oma",
         [&] { return w->Importpage->ImportExtEd->placeholderText(); }},
        {"orbilex", "message", "No update service is configured.",
         [&] {
             const QString said = asked([&] { w->checkfornewversion(true); }, 1);
             return said.mid(said.lastIndexOf(QLatin1Char(':')) + 2);
         }},
        {"orbilex", "message", "Input/output error", [] { return platform::errnoText(EIO); }},
        {"orbilex", "message", "No such device or address", [] { return platform::errnoText(ENXIO); }},
        {"orbilex", "message", "No such device",
         [] {
             return usberrortext(LIBUSB_ERROR_NO_DEVICE, QStringLiteral("LIBUSB_ERROR_NO_DEVICE"),
                                 QStringLiteral("No such device (it may have been disconnected)"))
                 .section(QStringLiteral(": "), 1);
         }},
    };

    // Recorded with CREATE: the main window's file at the start, the DRILLE editor's when it opens.
    setcommandlineparams({QStringLiteral("CREATE"), QStringLiteral("LANG=xx")});
    w = start();
    tradiilist shape = editorjobs::eggshape(5000, 3000);
    ASSERT_TRUE(editorjobs::writerecords(w->tracefolder + QStringLiteral("T1.oma"),
                                         editorjobs::jobrecords(&shape, nullptr)));
    drilleeditor([](TDrillEEditFm &) { return QString(); });
    w->close();
    w.reset();
    QMap<QString, QStringList> files;
    for (const char *screen : {"orbilex", "drille_editor"})
        files[QLatin1String(screen)] =
            QString::fromUtf8(loadfilebytes(langfolder() + QStringLiteral("xx_") + QLatin1String(screen) +
                                            QStringLiteral(".lang")))
                .split(QStringLiteral("\r\n"));
    int i = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.english);
        QStringList &lines = files[QLatin1String(row.screen)];
        const QString english = QString::fromUtf8(row.english);
        const QString record = QLatin1String(row.record) + QLatin1Char('_') +
                               (QLatin1String(row.record) == QLatin1String("message") ? langmessagekey(english)
                                                                                      : QStringLiteral("ImportExtEd")) +
                               QLatin1Char('=');
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return l.startsWith(record, Qt::CaseInsensitive);
        });
        ++i;
        if (line == lines.end()) {
            ADD_FAILURE() << "not recorded";
            continue;
        }
        EXPECT_EQ(line->mid(record.size()), english.trimmed());
        *line = record + QStringLiteral("xx%1").arg(i);
    }
    for (auto f = files.cbegin(); f != files.cend(); ++f)
        ASSERT_TRUE(writebytestofile(f.value().join(QStringLiteral("\r\n")).toUtf8(),
                                     langfolder() + QStringLiteral("xx_") + f.key() + QStringLiteral(".lang")));

    setcommandlineparams({QStringLiteral("LANG=xx")});
    w = start();
    w->RefreshTimer->stop();
    i = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.english);
        ++i;
        const QString blank = QString::fromUtf8(row.english).endsWith(QLatin1Char(' ')) ? QStringLiteral(" ")
                                                                                         : QString();
        QString expected = QStringLiteral("xx%1").arg(i) + blank;
        QString shown = row.shown();
        if (!blank.isEmpty())
            shown = shown.left(expected.size());
        EXPECT_EQ(shown, expected);
    }
    w->close();
}

} // namespace

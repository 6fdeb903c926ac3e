// Every caption of the main window's pages and every message its roads show reaches the language file:
// recorded with CREATE, and shown translated once the file translates it, also where the program sets
// a caption again after the window was translated.

#include "app/editors/shpeditfm.h"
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

#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{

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

} // namespace

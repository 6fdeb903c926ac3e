// The Traces page with the real editor windows: every button that opens one gives it the selected job,
// and a capture with "Show Shape on completion" shows the new job in the trace viewer.

#include "app/editors/digitizefm.h"
#include "app/editors/drilleditfm.h"
#include "app/editors/editorwindows.h"
#include "app/editors/shpeditfm.h"
#include "app/editors/trace2fm.h"
#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "editorjobs.h"
#include "windowfixture.h"

#include "foundation/switches.h"
#include "foundation/ui/scripteddialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

class EditorWindowsTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
        capturejobs::writejob(local + tracerininame,
                              {QStringLiteral("[Config]"), QStringLiteral("Set=1"),
                               QStringLiteral("[lasttime]"), QStringLiteral("format=-1")});
        w = std::make_unique<TTracerfm>();
        editors = std::make_unique<teditorwindows>(w.get());
        w->Editorwindows = editors.get();
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        traces = w->tracefolder;
    }
    void TearDown() override
    {
        w->Editorwindows = nullptr;
        editors.reset();
        w.reset();
    }

    void selectjob(const QString &name)
    {
        w->RefreshbtnClick();
        QTreeWidgetItem *row = w->findtracerow(name);
        ASSERT_NE(row, nullptr);
        w->ListView1->clearSelection();
        row->setSelected(true);
        w->ListView1->setCurrentItem(row);
        w->ListView1Click();
    }

    std::unique_ptr<TTracerfm> w;
    std::unique_ptr<teditorwindows> editors;
    QString traces;
};

TEST_F(EditorWindowsTest, EveryTracesButtonOpensItsWindow)
{
    scripteddialogs dialogs;
    tradiilist r = editorjobs::eggshape(5000, 3000);
    const QString path = traces + QStringLiteral("R1.oma");
    ASSERT_TRUE(editorjobs::writerecords(
        path, editorjobs::jobrecords(&r, nullptr, {QStringLiteral("DRILL=R;20.00;5.00;1.40;;;")})));
    selectjob(QStringLiteral("R1.oma"));

    w->GrowImageClick();
    ASSERT_TRUE(editors->viewer()->isVisible());
    EXPECT_EQ(editors->viewer()->shapefilename, path);
    EXPECT_EQ(editors->viewer()->windowTitle(), "R1");
    editors->viewer()->close();

    // The modal windows go through the dialog layer, which the test answers.
    dialogs.answer(mrcancel);
    w->EdittracebtnClick();
    EXPECT_EQ(dialogs.lastquestion().formname, "ShpEditfm");
    EXPECT_EQ(editors->shapeeditorform()->filenamelab->text(), path);
    EXPECT_EQ(editors->shapeeditorform()->Referencelab->text(), "R1");

    dialogs.answer(mrcancel);
    w->ListView1DblClick();
    EXPECT_EQ(dialogs.lastquestion().formname, "ShpEditfm");

    w->DrillEditcb->setChecked(true);
    selectjob(QStringLiteral("R1.oma"));
    ASSERT_FALSE(w->EditDrillbtn->isHidden());
    w->DrillEcb->setChecked(false);
    dialogs.answer(mrcancel);
    w->EditDrillbtnClick();
    EXPECT_EQ(dialogs.lastquestion().formname, "Drilleditfm");
    EXPECT_EQ(editors->drilleditorform()->filenamelab->text(), path);
    w->DrillEcb->setChecked(true);
    dialogs.answer(mrok);
    w->EditDrillbtnClick();
    EXPECT_EQ(dialogs.lastquestion().formname, "DrillEEditFm");

    dialogs.answer(mrok);
    w->DigiBtnClick();
    EXPECT_EQ(dialogs.lastquestion().formname, "Digitizeufm");
}

TEST_F(EditorWindowsTest, ShowShapeOnCompletionShowsTheViewer)
{
    tradiilist r = editorjobs::eggshape(5000, 3000);
    ASSERT_TRUE(
        editorjobs::writerecords(traces + QStringLiteral("N5.oma"), editorjobs::jobrecords(&r, nullptr)));
    selectjob(QStringLiteral("N5.oma"));
    w->ShapeOnTracecb->setChecked(false);
    w->DisplayTrace();
    EXPECT_FALSE(editors->viewer()->isVisible());
    w->ShapeOnTracecb->setChecked(true);
    w->DisplayTrace();
    EXPECT_TRUE(editors->viewer()->isVisible());
    EXPECT_FALSE(editors->viewer()->RAlab->text().isEmpty());
    editors->viewer()->close();
}

TEST_F(EditorWindowsTest, EditorsTranslateWithTheLanguageInUse)
{
    // The language a start with [Config] Language=fr leaves, and the two windows' French files.
    currentlangcode = QStringLiteral("fr");
    const QString langfolder = root + QStringLiteral("program/lang_files/");
    ASSERT_TRUE(QDir().mkpath(langfolder));
    for (const auto &[screen, record] :
         {std::pair{"orbilex2", "label_RFcrvcap=Courbure"},
          std::pair{"shape_editor", "button_Drillbtn=Percer"},
          std::pair{"drille_editor", "button_Applybtn=Appliquer\r\nlabel_Loadlab=Coller\r\n"
                                     "label_Head4=D\u00E9but X\r\nmessage_Discard_Changes?=Abandonner ?"}}) {
        QFile file(langfolder + QStringLiteral("fr_") + QLatin1String(screen) + QStringLiteral(".lang"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xEF\xBB\xBF") + record + "\r\n");
    }
    tradiilist r = editorjobs::eggshape(5000, 3000);
    ASSERT_TRUE(
        editorjobs::writerecords(traces + QStringLiteral("F1.oma"), editorjobs::jobrecords(&r, nullptr)));
    selectjob(QStringLiteral("F1.oma"));

    // The shape editor is shown as the dialog layer would, and looked at while it is up.
    class showingdialogs : public dialogprovider
    {
    public:
        QString drillcaption;
        QStringList drillecaptions;
        int execute(tdialogrequest &) override { return mrcancel; }
        int showblocked(QWidget *, QDialog *dialog) override
        {
            dialog->show();
            if (const auto *drill = dialog->findChild<QPushButton *>(QStringLiteral("Drillbtn")))
                drillcaption = drill->text();
            if (const auto *drille = qobject_cast<TDrillEEditFm *>(dialog)) {
                drillecaptions << drille->Applybtn->text() << drille->Loadlab->text()
                               << drille->Gridbox->findChild<QLabel *>(QStringLiteral("Head4"))->text()
                               << drille->OKtoclosemess;
            }
            dialog->hide();
            return mrcancel;
        }
    } shown;
    {
        dialogprovideroverride guard(&shown);
        w->EdittracebtnClick();
    }
    EXPECT_EQ(shown.drillcaption, QStringLiteral("Percer"));
    // The DRILLE editor: its buttons, links, column captions and the question it keeps.
    {
        dialogprovideroverride guard(&shown);
        editors->drilleeditor(traces + QStringLiteral("F1.oma"), QStringLiteral("F1"));
    }
    EXPECT_EQ(shown.drillecaptions.join(QLatin1Char('|')),
              QStringLiteral("Appliquer|Coller|D\u00E9but X|Abandonner ?"));

    w->GrowImageClick();
    ASSERT_TRUE(editors->viewer()->isVisible());
    EXPECT_EQ(editors->viewer()->RFcrvcap->text(), QStringLiteral("Courbure"));
    editors->viewer()->close();

    // Opening them left the language in use as it was, and no file of the built-in language came up.
    EXPECT_EQ(currentlangcode, QStringLiteral("fr"));
    EXPECT_EQ(QDir(langfolder).entryList({QStringLiteral("Default_*")}, QDir::Files), QStringList());
}

} // namespace

namespace
{

// A drill editor that wrote the job has the Traces list read it again however it was closed: a job that
// was sent loses its "Uploaded" date in the list as in the file, whether the editor ended with OK or
// Cancel (the DRILL editor's Close, either editor's close box).
TEST_F(EditorWindowsTest, TheListIsReadAgainWhenADrillEditorWroteTheJob)
{
    tradiilist r = editorjobs::eggshape(5000, 3000);
    tradiilist l;
    l.mirrorshape(r);
    for (const bool drille : {false, true})
        for (const bool closebutton : {true, false}) {
            SCOPED_TRACE(std::string(drille ? "DRILLE" : "DRILL") +
                         (closebutton ? ", Close" : ", close box"));
            const QString path = traces + QStringLiteral("Sent.oma");
            ASSERT_TRUE(editorjobs::writerecords(
                path, editorjobs::jobrecords(&r, &l,
                                             {QStringLiteral("DRILL=B;10.00;2.00;1.40"),
                                              QStringLiteral("_Uploaded=15/01/2024 10:00:00")})));
            w->DrillEditcb->setChecked(true);
            selectjob(QStringLiteral("Sent.oma"));
            ASSERT_FALSE(w->findtracerow(QStringLiteral("Sent.oma"))->text(4).isEmpty());
            ASSERT_FALSE(w->EditDrillbtn->isHidden());
            w->DrillEcb->setChecked(drille);
            editorjobs::formdriver driver;
            driver.work = [&](QDialog *dialog) {
                auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
                ASSERT_NE(editor, nullptr);
                editor->rowcontrols[0].slot->setChecked(true);
                editor->RightImg->click();
                if (editor->modified())
                    editor->Applybtn->click();
                if (closebutton)
                    editor->Closebtn->click();
                else
                    editor->reject();
            };
            dialogprovideroverride installed(&driver);
            w->EditDrillbtnClick();
            EXPECT_TRUE(editorjobs::filerecords(path).filter(QStringLiteral("_Uploaded=")).isEmpty());
            ASSERT_NE(w->findtracerow(QStringLiteral("Sent.oma")), nullptr);
            EXPECT_TRUE(w->findtracerow(QStringLiteral("Sent.oma"))->text(4).isEmpty())
                << w->findtracerow(QStringLiteral("Sent.oma"))->text(4).toStdString();
        }
}

} // namespace

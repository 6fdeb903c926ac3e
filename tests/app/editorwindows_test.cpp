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

#include "foundation/fileroutines.h"
#include "foundation/switches.h"
#include "foundation/ui/scripteddialogs.h"
#include "foundation/ui/updlangfm.h"
#include "platform/filelookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

namespace
{

// A language file holds captions, never a window's job: each translated window is made with CREATE
// while it shows one job, then opened on another job with that file translated (holding also the texts
// a file made elsewhere, or by an older program, holds for its labels).
class WindowLanguageData : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    using tlabels = QMap<QString, QString>;
    struct tseen {
        tlabels labels;
        QString job; // the job the window works on
    };
    struct trow {
        const char *name;
        const char *screen;
        // Made, not shown: the window's own texts.
        std::function<QWidget *(TTracerfm &, teditorwindows &)> make;
        // Shows the window on the job (selected in the list) and tells what it showed.
        std::function<tseen(TTracerfm &, teditorwindows &)> open;
    };

    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
        capturejobs::writejob(local + tracerininame,
                              {QStringLiteral("[Config]"), QStringLiteral("Set=1"),
                               QStringLiteral("[lasttime]"), QStringLiteral("format=-1")});
    }

    // The named labels of a window (an unnamed label by the line edit it is the caption of), without
    // those of other windows made as its children.
    static tlabels labeltexts(QWidget *form)
    {
        tlabels texts;
        for (QLabel *label : form->findChildren<QLabel *>()) {
            if (label->window() != form)
                continue;
            QString name = label->objectName();
            if (name.isEmpty() && qobject_cast<QLineEdit *>(label->buddy()))
                name = label->buddy()->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
                texts.insert(name, label->text());
        }
        return texts;
    }

    // What a window's named fields hold, under the names of the records files of older programs hold for
    // them ("edit_", "combo_", "memo_", "listbox_"), without the fields of other windows made as its
    // children. A combo box also gives, under "combo-other_", an item it holds besides the one shown.
    static tlabels fieldtexts(QWidget *form)
    {
        tlabels texts;
        for (QWidget *w : form->findChildren<QWidget *>()) {
            const QString name = w->objectName();
            if (w->window() != form || name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;
            if (const auto *edit = qobject_cast<QLineEdit *>(w)) {
                texts.insert(QStringLiteral("edit_") + name, edit->text());
            } else if (const auto *combo = qobject_cast<QComboBox *>(w)) {
                texts.insert(QStringLiteral("combo_") + name, combo->currentText());
                for (int i = 0; i < combo->count(); ++i) {
                    if (combo->itemText(i) != combo->currentText()) {
                        texts.insert(QStringLiteral("combo-other_") + name, combo->itemText(i));
                        break;
                    }
                }
            } else if (const auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
                texts.insert(QStringLiteral("memo_") + name, memo->toPlainText());
            } else if (const auto *rich = qobject_cast<QTextEdit *>(w)) {
                texts.insert(QStringLiteral("memo_") + name, rich->toPlainText());
            } else if (const auto *list = qobject_cast<QListWidget *>(w)) {
                QStringList items;
                for (int i = 0; i < list->count(); ++i)
                    items << list->item(i)->text();
                texts.insert(QStringLiteral("listbox_") + name, items.join(QLatin1Char('|')));
            }
        }
        return texts;
    }

    // One run of the program on a job: the window's own texts and what it showed.
    void run(const trow &row, const QStringList &switches, const QString &job, tlabels &design, tseen &seen)
    {
        SCOPED_TRACE(switches.join(QLatin1Char(' ')).toStdString());
        setcommandlineparams(switches);
        auto w = std::make_unique<TTracerfm>();
        auto editors = std::make_unique<teditorwindows>(w.get());
        w->Editorwindows = editors.get();
        if (QWidget *form = row.make(*w, *editors))
            design = labeltexts(form);
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        ASSERT_TRUE(editorjobs::writerecords(w->tracefolder + QStringLiteral("QA.oma"),
                                             editorjobs::jobrecords(&ra, nullptr)));
        ASSERT_TRUE(editorjobs::writerecords(w->tracefolder + QStringLiteral("QB.oma"),
                                             editorjobs::jobrecords(&rb, nullptr)));
        w->RefreshbtnClick();
        QTreeWidgetItem *item = w->findtracerow(job);
        ASSERT_NE(item, nullptr) << job.toStdString();
        w->ListView1->clearSelection();
        item->setSelected(true);
        w->ListView1->setCurrentItem(item);
        w->ListView1Click();
        seen = row.open(*w, *editors);
        w->Editorwindows = nullptr;
        editors.reset();
        w.reset();
        setcommandlineparams({});
    }

    // Two jobs whose every measure differs.
    tradiilist ra = editorjobs::eggshape(5000, 3000);
    tradiilist rb = editorjobs::eggshape(4600, 2800, 90);
};

TEST_F(WindowLanguageData, AWindowsJobNeverComesFromItsLanguageFile)
{
    const auto drillewindow = [](QDialog *dialog) {
        const auto *editor = qobject_cast<TDrillEEditFm *>(dialog);
        return tseen{labeltexts(dialog), editor ? editor->edit.filename : QString()};
    };
    const trow rows[] = {
        {"the main window", "orbilex", [](TTracerfm &w, teditorwindows &) -> QWidget * { return &w; },
         [](TTracerfm &w, teditorwindows &) { return tseen{labeltexts(&w), QString()}; }},
        {"the trace viewer", "orbilex2", [](TTracerfm &, teditorwindows &e) -> QWidget * { return e.viewer(); },
         [](TTracerfm &w, teditorwindows &e) {
             // Shown twice: the second showing is translated while the labels hold the job's texts.
             w.GrowImageClick();
             e.viewer()->close();
             w.GrowImageClick();
             tseen seen{labeltexts(e.viewer()), e.viewer()->shapefilename};
             e.viewer()->close();
             return seen;
         }},
        {"the shape editor", "shape_editor",
         [](TTracerfm &, teditorwindows &e) -> QWidget * { return e.shapeeditorform(); },
         [](TTracerfm &w, teditorwindows &e) {
             tseen seen;
             editorjobs::lookingdialogs shown;
             shown.look = [&](QDialog *dialog) {
                 seen = {labeltexts(dialog), e.shapeeditorform()->filenamelab->text()};
             };
             dialogprovideroverride guard(&shown);
             w.EdittracebtnClick();
             return seen;
         }},
        {"the DRILLE editor from the list", "drille_editor",
         [](TTracerfm &, teditorwindows &e) -> QWidget * { return e.drilleeditorform(); },
         [drillewindow](TTracerfm &w, teditorwindows &) {
             tseen seen;
             editorjobs::lookingdialogs shown;
             shown.look = [&](QDialog *dialog) { seen = drillewindow(dialog); };
             dialogprovideroverride guard(&shown);
             w.DrillEditcb->setChecked(true);
             w.DrillEcb->setChecked(true);
             w.EditDrillbtnClick();
             return seen;
         }},
        {"the DRILLE editor from the shape editor", "drille_editor",
         [](TTracerfm &, teditorwindows &e) -> QWidget * { return e.drilleeditorform(); },
         [drillewindow](TTracerfm &w, teditorwindows &) {
             tseen seen;
             editorjobs::lookingdialogs shown;
             shown.look = [&](QDialog *dialog) {
                 if (auto *shape = qobject_cast<TShpEditfm *>(dialog))
                     shape->DrillEBtnClick();
                 else
                     seen = drillewindow(dialog);
             };
             dialogprovideroverride guard(&shown);
             w.EdittracebtnClick();
             return seen;
         }},
    };

    const QString langs = root + QStringLiteral("program/lang_files/");
    for (const trow &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(langs).removeRecursively();
        tlabels design;
        tseen plain, made, translated;

        // Job B without a language file: what the window shows of B.
        run(row, {}, QStringLiteral("QB.oma"), design, plain);
        // The language file made on job A.
        run(row, {QStringLiteral("CREATE"), QStringLiteral("LANG=qq")}, QStringLiteral("QA.oma"), design, made);
        const QString file = platform::findPath(langs + QStringLiteral("qq_") + QLatin1String(row.screen) +
                                                QStringLiteral(".lang"));
        const QStringList lines = QString::fromUtf8(loadfilebytes(file)).split(QStringLiteral("\r\n"));
        ASSERT_GT(lines.size(), 2) << file.toStdString();
        // The labels that hold data: those that show job A otherwise than job B.
        QStringList data;
        for (auto l = design.cbegin(); l != design.cend(); ++l) {
            if (made.labels.value(l.key()) != plain.labels.value(l.key()))
                data << l.key();
        }
        ASSERT_FALSE(data.isEmpty());
        // Recorded: captions, never what a job put into a label.
        QStringList zz;
        QStringList recorded;
        for (QString line : lines) {
            if (line.startsWith(QChar(0xFEFF)))
                line.remove(0, 1);
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString name = line.left(eq), text = line.mid(eq + 1);
            if (name.startsWith(QLatin1String("label_"), Qt::CaseInsensitive)) {
                const QString label = name.mid(6);
                recorded << label;
                EXPECT_FALSE(data.contains(label)) << "recorded: " << line.toStdString();
            }
            zz << name + QStringLiteral("=ZZ") + text;
        }
        // A file made elsewhere holds job A's texts for the data labels too.
        for (const QString &label : std::as_const(data)) {
            if (!recorded.contains(label) && !made.labels.value(label).isEmpty())
                zz << QStringLiteral("label_") + label + QLatin1Char('=') + made.labels.value(label);
        }
        ASSERT_TRUE(writebytestofile("\xEF\xBB\xBF" + zz.join(QStringLiteral("\r\n")).toUtf8(), file));

        // Job B with that file: it shows and works on B, in the file's captions.
        run(row, {QStringLiteral("LANG=qq")}, QStringLiteral("QB.oma"), design, translated);
        EXPECT_EQ(translated.job, plain.job);
        for (const QString &label : std::as_const(data))
            EXPECT_EQ(translated.labels.value(label), plain.labels.value(label)) << label.toStdString();
        EXPECT_TRUE(std::any_of(translated.labels.cbegin(), translated.labels.cend(),
                                [](const QString &t) { return t.startsWith(QLatin1String("ZZ")); }))
            << "no caption was translated";
    }
}

// A label that the program fills with the state of a job, a laboratory or the link is never a language
// file's, also where the two jobs of the table above show it alike (empty, or the same): a file made
// elsewhere, or by an older program, carries a caption for each. With it, on each road that starts an
// upload of a good job (the command line's upload, where no row was clicked; Upload after the row was
// shown), the job goes to the laboratory, and none of those labels shows the file's text.
TEST_F(WindowLanguageData, ACaptionForALabelThatHoldsDataStopsNoUpload)
{
    const QString lab = root + QStringLiteral("lab/a/");
    ASSERT_TRUE(QDir().mkpath(lab));
    ASSERT_TRUE(QDir().mkpath(local + QStringLiteral("config_files")));
    capturejobs::writejob(local + QStringLiteral("config_files/labaupload.ini"),
                          {QStringLiteral("[Lab]"), QStringLiteral("Name=Lab A"), QStringLiteral("[Data]"),
                           QStringLiteral("Site=LAN"), QStringLiteral("Hosttracefolder=") + lab,
                           QStringLiteral("UserAccountnumber=7"), QStringLiteral("[Control]"),
                           QStringLiteral("Shape=0")});
    capturejobs::writejob(local + tracerininame,
                          {QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
                           QStringLiteral("format=-1"), QStringLiteral("upload=Lab A"), QStringLiteral("[Misc]"),
                           QStringLiteral("NoSSL=1"), QStringLiteral("ShapeOnTrace=0")});
    const auto start = [&](const QStringList &switches) {
        setcommandlineparams(switches);
        auto w = std::make_unique<TTracerfm>();
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        return w;
    };
    // The main window's labels that show a job's state (the trace error among them), a laboratory's, the
    // link's or the program's.
    const QStringList data{
        "Traceerrorlbl",    "RightCirclbl",     "LeftCirclbl",       "FcrvRightlbl",          "FcrvLeftlbl",
        "FcrvAvglbl",       "Statuslbl",        "Versionlbl",        "Measureuploadlbl1",     "Measureuploadlbl2",
        "Measureuploadlbl3", "MeasurementWebsitelbl", "AccountNumberlbl", "AccountPasswordlbl", "LabWebsitelbl",
        "LastCheckedUserlbl", "Controlshapelbl1", "Controlshapelbl2", "Portdevicelbl",         "Monitorlbl"};

    // The file CREATE makes, with a caption for each of those labels.
    const QString langs = root + QStringLiteral("program/lang_files/");
    QDir(langs).removeRecursively();
    {
        auto w = start({QStringLiteral("CREATE"), QStringLiteral("LANG=qq")});
        for (const QString &name : data)
            EXPECT_NE(w->findChild<QLabel *>(name), nullptr) << "no label " << name.toStdString();
        w->close();
    }
    const QString file = platform::findPath(langs + QStringLiteral("qq_orbilex.lang"));
    QStringList lines = QString::fromUtf8(loadfilebytes(file)).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 2) << file.toStdString();
    for (const QString &name : data)
        lines << QStringLiteral("label_") + name + QStringLiteral("=ZZ ") + name;
    ASSERT_TRUE(writebytestofile(lines.join(QStringLiteral("\r\n")).toUtf8(), file));

    const struct {
        const char *name;
        QStringList switches;
        std::function<void(TTracerfm &)> upload;
    } roads[] = {
        {"the command line's upload",
         {QStringLiteral("LANG=qq"), QStringLiteral("UPLOADREFS=QB"), QStringLiteral("LAB=Lab A")},
         [](TTracerfm &w) { w.Uploadrequestedtraces(); }},
        {"Upload after the row was shown",
         {QStringLiteral("LANG=qq")},
         [](TTracerfm &w) {
             w.RefreshbtnClick();
             QTreeWidgetItem *row = w.findtracerow(QStringLiteral("QB.oma"));
             ASSERT_NE(row, nullptr);
             w.ListView1->clearSelection();
             row->setSelected(true);
             w.ListView1->setCurrentItem(row);
             w.ListView1Click();
             scripteddialogs dialogs;
             dialogs.answer(mrok);
             w.UploadbtnClick();
             EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Upload completed")});
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        QDir(lab).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(lab));
        scripteddialogs dialogs;
        auto w = start(road.switches);
        ASSERT_TRUE(editorjobs::writerecords(w->tracefolder + QStringLiteral("QB.oma"),
                                             editorjobs::jobrecords(&rb, nullptr)));
        w->RefreshbtnClick();
        ASSERT_NO_FATAL_FAILURE(road.upload(*w));
        EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(QFileInfo::exists(lab + QStringLiteral("QB.oma"))) << "the job did not go";
        for (const QString &name : data) {
            const auto *label = w->findChild<QLabel *>(name);
            EXPECT_FALSE(label && label->text().startsWith(QLatin1String("ZZ "))) << name.toStdString();
        }
        w.reset();
    }
    setcommandlineparams({});
}

// What a window's fields hold (line edits, combo boxes, text boxes, lists) is its job and its settings,
// never a language file's: a file made elsewhere, or by an older program, holds a record for every field
// of the window, and the window opened on a job with that file holds what it holds without one.
TEST_F(WindowLanguageData, AWindowsFieldsNeverComeFromItsLanguageFile)
{
    struct tfieldrow {
        const char *name;
        const char *folder; // the language folder, under the test's own folder
        trow window;
    };
    const auto shown = [](QDialog *dialog, const QString &job) { return tseen{fieldtexts(dialog), job}; };
    const auto made = [](TTracerfm &, teditorwindows &) -> QWidget * { return nullptr; };
    const tfieldrow rows[] = {
        {"the main window at its start",
         "program/lang_files/",
         {"", "orbilex", made,
          [](TTracerfm &w, teditorwindows &) {
              return tseen{fieldtexts(&w), QString()};
          }}},
        {"the shape editor",
         "program/lang_files/",
         {"", "shape_editor", made,
          [shown](TTracerfm &w, teditorwindows &e) {
              tseen seen;
              editorjobs::lookingdialogs looking;
              looking.look = [&](QDialog *dialog) {
                  seen = shown(dialog, e.shapeeditorform()->filenamelab->text());
              };
              dialogprovideroverride guard(&looking);
              w.EdittracebtnClick();
              return seen;
          }}},
        {"the DRILLE editor",
         "program/lang_files/",
         {"", "drille_editor", made,
          [shown](TTracerfm &w, teditorwindows &) {
              tseen seen;
              editorjobs::lookingdialogs looking;
              looking.look = [&](QDialog *dialog) {
                  const auto *editor = qobject_cast<TDrillEEditFm *>(dialog);
                  seen = shown(dialog, editor ? editor->edit.filename : QString());
              };
              dialogprovideroverride guard(&looking);
              w.DrillEditcb->setChecked(true);
              w.DrillEcb->setChecked(true);
              w.EditDrillbtnClick();
              return seen;
          }}},
        // The developers' language editor, closed as soon as it is up, applies the file of the files
        // folder to the window it was opened on.
        {"the language editor on the main window",
         "program/files/lang_files/",
         {"", "orbilex", made,
          [](TTracerfm &w, teditorwindows &) {
              QTimer::singleShot(0, [] {
                  if (QWidget *editor = QApplication::activeModalWidget())
                      editor->close();
              });
              openlanguageeditor(&w, nullptr);
              return tseen{fieldtexts(&w), QString()};
          }}},
    };

    for (const tfieldrow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString langs = root + QLatin1String(row.folder);
        QDir(langs).removeRecursively();
        tlabels design;
        tseen plain, translated;

        // Job B without a language file: what the window's fields hold.
        run(row.window, {QStringLiteral("LANG=qq")}, QStringLiteral("QB.oma"), design, plain);
        ASSERT_FALSE(plain.labels.isEmpty()) << "the window has no fields";
        // The file holds a text of its own for every field, and for a combo box another of its items.
        tlabels planted;
        for (auto f = plain.labels.cbegin(); f != plain.labels.cend(); ++f) {
            if (f.key().startsWith(QLatin1String("combo-other_")))
                planted.insert(QStringLiteral("combo_") + f.key().mid(12), f.value());
            else if (!f.key().startsWith(QLatin1String("combo_")))
                planted.insert(f.key(), QStringLiteral("ZZ") + f.key());
        }
        QStringList lines;
        for (auto p = planted.cbegin(); p != planted.cend(); ++p)
            lines << p.key() + QLatin1Char('=') + p.value();
        QDir().mkpath(langs);
        ASSERT_TRUE(writebytestofile("\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8(),
                                     langs + QStringLiteral("qq_") + QLatin1String(row.window.screen) +
                                         QStringLiteral(".lang")));

        // Job B with that file: every field holds what it held without it.
        run(row.window, {QStringLiteral("LANG=qq")}, QStringLiteral("QB.oma"), design, translated);
        EXPECT_EQ(translated.job, plain.job);
        for (auto p = planted.cbegin(); p != planted.cend(); ++p) {
            const QString held = translated.labels.value(p.key());
            if (p.value().startsWith(QLatin1String("ZZ"))) {
                EXPECT_FALSE(held.contains(p.value()))
                    << p.key().toStdString() << " holds " << held.toStdString();
            } else if (plain.labels.value(p.key()) != p.value()) {
                EXPECT_NE(held, p.value()) << p.key().toStdString();
            }
        }
    }
}

} // namespace

/*
 * Drives the language editor window against real .lang files in a temporary folder and checks what
 * is left on disk. Most tests set the folder, form name and file first and then call loaddata,
 * which fills the list and the screen box from them. A row is edited by making it current, calling
 * LanglvClick to bring its contents into the edit field or memo, and clicking Update, which writes
 * the file. Where a test needs them, dialogs get scripted answers and translations come from a
 * local HTTP server. The settings file and the translation site outlive a window, so tests clear
 * or reset them.
 */
#include "foundation/ui/updlangfm.h"

#include "common/testsupport.h"
#include "foundation/langfiletext.h"
#include "foundation/httptestserver.h"
#include "foundation/testfiles.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/inifile.h"
#include "platform/qtprint.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <functional>

namespace
{

// Reads without text mode, so "\r\n" stays visible to the checks. A file that cannot be opened
// gives an empty string.
QString readtext(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(LanguageEditorWindow, FilteredRowEditedAndDeletedInTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("de_Tracer.lang"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Tracer]\r\nbutton_Uploadbtn=Upload\r\nlabel_Uploadlbl=Upload:\r\nmemo_Help=One|Two\r\n");
    }
    TUpdLangfm form;
    form.langfolder = dir.path() + QLatin1Char('/');
    form.callingform = QStringLiteral("Tracer");
    form.langfile = file;
    // The name is given without the kind in front of it: "Help" has to find the record memo_Help,
    // the third row.
    form.controlname = QStringLiteral("Help");
    form.loaddata(QString());
    EXPECT_EQ(form.Languageed->text(), QStringLiteral("de"));
    ASSERT_EQ(form.Langlv->topLevelItemCount(), 3);
    EXPECT_EQ(form.Langlv->currentItem(), form.Langlv->topLevelItem(2))
        << "the control under the mouse is found";

    // LanglvClick loads the current row into the editor. A memo record goes to the multi-line
    // memo, where each "|" of the file is shown as a line break.
    form.LanglvClick();
    EXPECT_TRUE(form.langcontentmemo->isVisibleTo(&form));
    EXPECT_EQ(form.langcontentmemo->toPlainText(), QStringLiteral("One\nTwo"));
    form.langcontentmemo->setPlainText(QStringLiteral("Eins\nZwei"));
    // Update turns the line breaks back into "|", so the record stays on one line of the file.
    form.Langupdbtn->click();
    EXPECT_TRUE(readtext(file).contains(QStringLiteral("memo_Help=Eins|Zwei\r\n")));

    // "btn" is found only in button_Uploadbtn, so one of the three rows is left. The other two are
    // out of the list but still in the file, and writing must not lose them.
    form.FilterEd->setText(QStringLiteral("btn"));
    form.FilterBtn->click();
    ASSERT_EQ(form.Langlv->topLevelItemCount(), 1);
    form.Langlv->setCurrentItem(form.Langlv->topLevelItem(0));
    form.LanglvClick();
    form.Langcontented->setText(QStringLiteral("Hochladen"));
    form.Langupdbtn->click();
    // Changing "Upload" to "Hochladen" also changes the label "Upload:" to "Hochladen:", although
    // the filter hides that row: a record with the same text plus a colon follows the edited one.
    EXPECT_EQ(readtext(file),
              QStringLiteral("[Tracer]\r\nbutton_Uploadbtn=Hochladen\r\nlabel_Uploadlbl=Hochladen:\r\n"
                             "memo_Help=Eins|Zwei\r\n"));
    form.Langlv->setCurrentItem(form.Langlv->topLevelItem(0));
    // Delete takes out the chosen record only. The label that followed the update stays, so the
    // link between the two texts does not extend to deleting.
    form.Deletebtn->click();
    EXPECT_FALSE(readtext(file).contains(QStringLiteral("Uploadbtn")));
    EXPECT_TRUE(readtext(file).contains(QStringLiteral("label_Uploadlbl")));
}

TEST(LanguageEditorWindow, ANewLanguageStartsFromTheDefaultScreensAndKeepsItsOwn)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // ASSERT_TRUE returns from the lambda only, so a failed write is reported but the test goes
    // on.
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Main exists only as a default and Shared also in French, so the two cases, a screen to be
    // made and a screen to be kept, are both present.
    write(QStringLiteral("Default_Main.lang"), "[Main]\r\nbutton_Okbtn=OK\r\n");
    write(QStringLiteral("Default_Shared.lang"), "[Shared]\r\nlabel_Titlelbl=Title\r\n");
    write(QStringLiteral("fr_Shared.lang"), "[Shared]\r\nlabel_Titlelbl=Titre\r\n");
    TUpdLangfm form;
    form.langfolder = folder;
    form.callingform = QStringLiteral("Tracer");
    form.callingscreen = QStringLiteral("Orbilex");
    // This file is not created. Its name still supplies the language code "fr" and the list for it
    // stays empty.
    form.langfile = folder + QStringLiteral("fr_Tracer.lang");
    form.loaddata(QString());

    EXPECT_EQ(form.Languageed->text(), QStringLiteral("fr"));
    // The missing screen is made from its default; the translated one is left as it is.
    EXPECT_EQ(readtext(folder + QStringLiteral("fr_Main.lang")),
              QStringLiteral("[Main]\r\nbutton_Okbtn=OK\r\n"));
    EXPECT_TRUE(readtext(folder + QStringLiteral("fr_Shared.lang")).contains(QStringLiteral("Titre")));
    // Three entries: the window's own screen first, then Main and Shared. The first shows
    // callingscreen, while the file name is built with callingform.
    ASSERT_EQ(form.LangfileCB->count(), 3);
    EXPECT_EQ(form.LangfileCB->itemText(0), QStringLiteral("Orbilex"));
    EXPECT_EQ(form.Langlv->topLevelItemCount(), 0) << "the window's own file does not exist yet";

    // Choosing a screen opens its file; the first entry goes back to the window's file.
    form.LangfileCB->setCurrentIndex(2);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit form.LangfileCB->activated(2);
    ASSERT_EQ(form.Langlv->topLevelItemCount(), 1);
    // Column 2 of the list holds the contents of a record.
    EXPECT_EQ(form.Langlv->topLevelItem(0)->text(2), QStringLiteral("Titre"));
    // isVisibleTo gives the button's state as if the form were shown, which it is not in this
    // test.
    EXPECT_FALSE(form.Addnewbtn->isVisibleTo(&form));
}

// Each screen the editor opens (the window's own, "Main", "Shared") is read as the windows read it, and
// "Update" with nothing changed writes it back as they read it, its old 8-bit bytes kept beside it; a
// file larger than any language file is said, shows no row and is left as it is.
TEST(LanguageEditorWindow, EveryScreenIsWrittenBackAsItWasReadWhateverItsEncoding)
{
    // The accented letter tells the encodings apart: it is the single byte E9 in Windows-1252, C3
    // A9 in UTF-8 and E9 00 in little-endian UTF-16.
    const QString records = QString::fromUtf8("label_Cafe=Trac\u00e9s\r\nbutton_Go=Los\r\n");
    const QStringList lines{QString::fromUtf8("label_Cafe=Trac\u00e9s"), QStringLiteral("button_Go=Los")};
    // The byte order mark FF FE comes first, then each character with its low byte before its high
    // byte: "L" becomes 4C 00.
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : records)
        utf16 += QByteArray(1, char(c.unicode() & 0xFF)) + QByteArray(1, char(c.unicode() >> 8));
    QByteArray large = records.toUtf8();
    // The good records stay at the front and the filler alone is as long as the limit, so the file
    // is too large by the length of the records, whatever the limit is.
    large += QByteArray(maxlangfilebytes, 'x');
    // Only the Windows-1252 row expects a copy of the old bytes, since its 8-bit text is the one
    // that is not Unicode already.
    const struct {
        const char *name;
        QByteArray bytes;
        bool keepsold; // its old bytes are kept as "<file>.8bit"
        // False for the file that must be refused: it shows no rows and is not written.
        bool read;
    } encodings[] = {
        {"UTF-16", utf16, false, true},
        {"Windows-1252", "label_Cafe=Trac\xE9s\r\nbutton_Go=Los\r\n", true, true},
        {"UTF-8", "\xEF\xBB\xBF" + records.toUtf8(), false, true},
        {"larger than any language file", large, false, false},
    };
    for (const auto &encoding : encodings) {
        for (const char *screen : {"Tracer", "Main", "Shared"}) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + screen);
            QTemporaryDir dir;
            const QString folder = dir.path() + QLatin1Char('/');
            // All three screens get the same bytes, so the window's own file is read in the same
            // encoding before another screen is chosen.
            for (const char *each : {"Tracer", "Main", "Shared"})
                writebytes(folder + QStringLiteral("fr_%1.lang").arg(QLatin1String(each)), encoding.bytes);
            const QString file = folder + QStringLiteral("fr_%1.lang").arg(QLatin1String(screen));
            scripteddialogs dialogs;
            TUpdLangfm form;
            form.langfolder = folder;
            form.callingform = QStringLiteral("Tracer");
            form.langfile = folder + QStringLiteral("fr_Tracer.lang");
            // loaddata opens the window's own file, which is too large as well, so its message
            // needs an answer even when Main or Shared is the screen under test.
            if (!encoding.read)
                dialogs.answer(mrok);
            form.loaddata(QString());
            ASSERT_EQ(form.LangfileCB->count(), 3);
            if (QLatin1String(screen) != QLatin1String("Tracer")) {
                const int index = form.LangfileCB->findText(QLatin1String(screen));
                // findText gives -1 for a missing entry and 0 is the window's own screen; both
                // would make the checks below look at the wrong file.
                ASSERT_GT(index, 0);
                // Opening the second file brings its own message, which needs a second answer.
                if (!encoding.read)
                    dialogs.answer(mrok);
                form.LangfileCB->setCurrentIndex(index);
                emit form.LangfileCB->activated(index);
            }
            if (!encoding.read) {
                EXPECT_EQ(form.Langlv->topLevelItemCount(), 0);
                ASSERT_FALSE(dialogs.questions().isEmpty());
                // The last message is the one that matters: for Main and Shared an earlier one
                // named the window's own file.
                EXPECT_TRUE(dialogs.lastquestion().message.contains(file)) << dialogs.lastquestion().message.toStdString();
                EXPECT_TRUE(readbytes(file) == encoding.bytes);
                continue;
            }
            ASSERT_EQ(form.Langlv->topLevelItemCount(), 2);
            EXPECT_EQ(form.Langlv->topLevelItem(0)->text(2), QString::fromUtf8("Trac\u00e9s"));
            form.Langlv->setCurrentItem(form.Langlv->topLevelItem(0));
            form.LanglvClick();
            // The contents were loaded but not touched, so this update must not change what the
            // file says.
            form.Langupdbtn->click();
            EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
            // The decoded lines are compared, not the raw bytes, because the encoding on disk may
            // change when the file is written.
            EXPECT_EQ(langfilelines(readbytes(file)), lines);
            // For the encodings that need no copy the expected value is "<missing>", which stands
            // for a file that is not there.
            EXPECT_EQ(readbytes(file + QStringLiteral(".8bit")),
                      encoding.keepsold ? encoding.bytes : QByteArray("<missing>"));
        }
    }
}

// The codes typed are kept for the next opening however the window is left: its close box, or Escape.
TEST(LanguageEditorWindow, TheCodesAreKeptWhicheverWayTheWindowCloses)
{
    for (const char *way : {"close box", "Escape"}) {
        SCOPED_TRACE(way);
        // The settings file is the same for both rounds, so without this the second could pass on
        // the codes stored by the first.
        QFile::remove(TUpdLangfm::settingsfile());
        QTemporaryDir dir;
        TUpdLangfm form;
        form.langfolder = dir.path() + QLatin1Char('/');
        form.callingform = QStringLiteral("Tracer");
        form.show();
        form.Languageed->setText(QStringLiteral("fr"));
        form.Fromlanged->setText(QStringLiteral("en"));
        form.ToLanged->setText(QStringLiteral("de"));
        if (QByteArray(way) == "Escape") {
            // The key is sent straight to the form, so the test does not depend on which control
            // has the focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&form, &escape);
        } else {
            form.close();
        }
        EXPECT_FALSE(form.isVisible());
        // The file is read while the form object still exists, so the codes must have been written
        // by the closing itself and not by the destructor.
        const platform::IniFile ini(TUpdLangfm::settingsfile());
        // The default is an empty string, so a key that was never written fails the check.
        EXPECT_EQ(ini.readString(QStringLiteral("Config"), QStringLiteral("Language"), QString()), QStringLiteral("fr"));
        EXPECT_EQ(ini.readString(QStringLiteral("Google"), QStringLiteral("Fromcode"), QString()), QStringLiteral("en"));
        EXPECT_EQ(ini.readString(QStringLiteral("Google"), QStringLiteral("Tocode"), QString()), QStringLiteral("de"));
    }
}

// Whatever fills the list again (Apply Filter, Delete, a bulk translation) and moves the current row,
// the contents shown are the current row's, so Update with nothing typed changes no record.
TEST(LanguageEditorWindow, TheContentsShownAreTheCurrentRowsAfterTheListIsFilledAgain)
{
    // The text "Upload" in the first record differs from all the others, so contents left over
    // from that row are noticed after the list moves to another one.
    const QByteArray tracer = "[Tracer]\r\nbutton_Uploadbtn=Upload\r\nlabel_Titlelbl=Title\r\nlabel_Donelbl=done\r\n"
                              "label_Helplbl=Help\r\n";
    // Three ways to fill the list again. With the filter "lbl" the first row disappears and three
    // of the four remain; Delete removes the row being edited; the bulk run keeps all rows.
    const struct {
        const char *name;
        std::function<void(TUpdLangfm &)> refill;
    } roads[] = {
        {"Apply Filter",
         [](TUpdLangfm &form) {
             form.FilterEd->setText(QStringLiteral("lbl"));
             form.FilterBtn->click();
         }},
        {"Delete", [](TUpdLangfm &form) { form.Deletebtn->click(); }},
        {"Bulk Google Translate",
         [](TUpdLangfm &form) {
             form.Fromlanged->setText(QStringLiteral("en"));
             form.ToLanged->setText(QStringLiteral("de"));
             form.Bulkbtn->click();
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("de_Tracer.lang"));
        writebytes(file, tracer);
        scripteddialogs dialogs;
        if (QByteArray(road.name).startsWith("Bulk"))
            dialogs.answer(mrok); // no translation service: said, nothing translated
        TUpdLangfm form;
        form.langfolder = dir.path() + QLatin1Char('/');
        form.callingform = QStringLiteral("Tracer");
        form.langfile = file;
        form.controlname = QStringLiteral("Donelbl"); // the row the list goes to when filled
        form.loaddata(QString());
        ASSERT_EQ(form.Langlv->topLevelItemCount(), 4);
        // The editor is loaded from the first row, away from the row named in controlname, so that
        // filling the list again moves the current row. If "Upload" stayed in the edit field, the
        // update below would write it over label_Donelbl.
        form.Langlv->setCurrentItem(form.Langlv->topLevelItem(0));
        form.LanglvClick();
        ASSERT_EQ(form.Langcontented->text(), QStringLiteral("Upload"));
        road.refill(form);
        // Read after the list was filled again, because Delete itself changes the file. The
        // comparison below covers the update alone.
        const QByteArray before = readbytes(file);
        QTreeWidgetItem *current = form.Langlv->currentItem();
        // The current row is dereferenced next, so the test must stop if filling the list left
        // none.
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(form.Langcontented->text(), current->text(2));
        form.Langupdbtn->click();
        EXPECT_TRUE(readbytes(file) == before) << readbytes(file).toStdString();
    }
}

// "Bulk Google Translate" lets the window live between requests, but what the user tries then (another
// screen, Delete, Update) changes neither the file nor the list: the run writes its translations into
// the records it read, and no record lands in another screen's file or on another record's line.
TEST(LanguageEditorWindow, NothingChangesTheFileWhileABulkTranslationRuns)
{
    httptest::server service([](const httptest::request &req) {
        const QUrlQuery query(QUrl(QString::fromLatin1("http://x" + req.target)));
        QString out = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        // Only the known words are replaced, so signs around them survive: "Upload:" comes back as
        // "Hochladen:".
        out.replace(QStringLiteral("Upload"), QStringLiteral("Hochladen"))
            .replace(QStringLiteral("First"), QStringLiteral("Erste"))
            .replace(QStringLiteral("done"), QStringLiteral("fertig"));
        return httptest::response::text(200, "OK", "[[[\"" + out.toUtf8() + "\",\"x\"]]]");
    });
    // This setting is global and points at a server that ends with the test, so it is set back on
    // the last line.
    settranslationsite(service.url(QString()));
    const QByteArray tracer = "[Tracer]\r\nbutton_Uploadbtn=Upload\r\nlabel_Uploadlbl=Upload:\r\n"
                              "label_Donelbl=done\r\nmemo_Help=First|Upload\r\n";
    // The file expected after every road: all four records translated, in their old order, with
    // the "|" of the memo record still in place.
    const QByteArray translated = "[Tracer]\r\nbutton_Uploadbtn=Hochladen\r\nlabel_Uploadlbl=Hochladen:\r\n"
                                  "label_Donelbl=fertig\r\nmemo_Help=Erste|Hochladen\r\n";
    // Main also has a label_Uploadlbl with the same text, so a translation written to the wrong
    // file would show.
    const QByteArray main = "[Main]\r\nbutton_Okbtn=OK\r\nlabel_Uploadlbl=Upload:\r\n";
    const struct {
        const char *name;
        std::function<void(TUpdLangfm &)> act;
    } roads[] = {
        {"another screen chosen",
         [](TUpdLangfm &form) {
             // Unlike setCurrentIndex, a key press goes the user's way: an enabled combo box moves
             // on and emits activated, a disabled one ignores the key.
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
             QCoreApplication::sendEvent(form.LangfileCB, &down);
         }},
        {"a row deleted",
         [](TUpdLangfm &form) {
             // The current row is moved by code, which works on a disabled list too. click() on a
             // disabled button does nothing.
             form.Langlv->setCurrentItem(form.Langlv->topLevelItem(1));
             form.Deletebtn->click();
         }},
        {"a row updated",
         [](TUpdLangfm &form) {
             // The selection and LanglvClick are called directly, so a disabled list alone does
             // not stop them. "Mine" must still reach neither the file nor the translated list.
             form.Langlv->setCurrentItem(form.Langlv->topLevelItem(0));
             form.LanglvClick();
             form.Langcontented->setText(QStringLiteral("Mine"));
             form.Langupdbtn->click();
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        writebytes(folder + QStringLiteral("fr_Tracer.lang"), tracer);
        writebytes(folder + QStringLiteral("fr_Main.lang"), main);
        scripteddialogs dialogs;
        TUpdLangfm form;
        form.langfolder = folder;
        form.callingform = QStringLiteral("Tracer");
        form.langfile = folder + QStringLiteral("fr_Tracer.lang");
        form.loaddata(QString());
        // Two entries, the window's own screen and Main, so the Down key has a place to go.
        ASSERT_EQ(form.LangfileCB->count(), 2);
        ASSERT_EQ(form.Langlv->topLevelItemCount(), 4);
        form.Fromlanged->setText(QStringLiteral("en"));
        form.ToLanged->setText(QStringLiteral("de"));
        // The user acts at the first moment the run lets the window live.
        bool acted = false;
        QByteArray whileacted;
        // A zero timer fires as soon as events are processed, and the first chance for that is
        // inside the click on Bulkbtn below. The form is the timer's context, so the call is
        // dropped if the form goes first.
        QTimer::singleShot(0, &form, [&] {
            acted = true;
            road.act(form);
            // Read at once after the action, while the run is still going, so a change made by the
            // action cannot be hidden by what the run writes later.
            whileacted = readbytes(folder + QStringLiteral("fr_Tracer.lang"));
        });
        form.Bulkbtn->click();
        // Without this check a run that processed no events would pass, with nothing having been
        // tried against it.
        ASSERT_TRUE(acted) << "the run never let the window live";
        EXPECT_TRUE(whileacted == tracer) << whileacted.toStdString();
        // The action must also leave no trace in the result: the row chosen for deletion is still
        // there and "Mine" is nowhere.
        EXPECT_TRUE(readbytes(folder + QStringLiteral("fr_Tracer.lang")) == translated)
            << readbytes(folder + QStringLiteral("fr_Tracer.lang")).toStdString();
        EXPECT_TRUE(readbytes(folder + QStringLiteral("fr_Main.lang")) == main)
            << readbytes(folder + QStringLiteral("fr_Main.lang")).toStdString();
        EXPECT_EQ(form.LangfileCB->currentIndex(), 0);
        EXPECT_EQ(form.Langlv->topLevelItemCount(), 4);
        // The count check above does not stop the test, and topLevelItem(0) is null for an empty
        // list.
        if (form.Langlv->topLevelItemCount() > 0) {
            EXPECT_EQ(form.Langlv->topLevelItem(0)->text(2), QStringLiteral("Hochladen"));
        }
        EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        // Once the run ends, the window is the user's again.
        for (QWidget *control : {static_cast<QWidget *>(form.LangfileCB), static_cast<QWidget *>(form.Langlv),
                                 static_cast<QWidget *>(form.Deletebtn), static_cast<QWidget *>(form.Langupdbtn),
                                 static_cast<QWidget *>(form.Bulkbtn)})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    // Later tests must not send requests to the server that ends here.
    settranslationsite(QString());
}

} // namespace

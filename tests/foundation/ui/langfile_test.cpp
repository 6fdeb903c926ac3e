// Language files: names, reading, message keys, a window translated from a fixture, write mode's
// recording, and the message tables beside the translators.

#include "common/testsupport.h"
#include "foundation/langfiletext.h"
#include "foundation/testfiles.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/langtexts.h"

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
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Checks how language files are found, decoded, read and written, and how their records reach a
// window or a caller's messages. A record is a line "kind_name=text", such as
// "label_TitleLab=Titel". The tests drive a langmessdefn in a fixed order: init picks the file and
// the mode, doscreenparse goes through the window, readmessage handles single messages, and done
// ends the work. In read mode the texts go from file to window; in write mode they go from window
// to file and the window stays as it was. Some state is global, such as screennamemap and the
// calculation texts, so tests that change it also reset it.
QByteArray utf8file(const QStringList &lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// Makes a named child that the parent owns. The setter is chosen at compile time, because a class
// without setText or setTitle could not compile the other branches; for kinds such as QComboBox or
// QTreeWidget the text is ignored.
template <typename T> T *add(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    if constexpr (std::is_base_of_v<QGroupBox, T>)
        w->setTitle(text);
    else if constexpr (std::is_base_of_v<QLabel, T> || std::is_base_of_v<QAbstractButton, T> ||
                       std::is_base_of_v<QLineEdit, T>)
        w->setText(text);
    return w;
}

// Builds a group whose radio buttons have no object names. They can therefore only be recorded
// together, as "radio-items_EyeRg=Right|Left", beside the title in "radio_EyeRg=Eye".
QGroupBox *addradiogroup(QWidget *parent, const char *name, const QString &title, const QStringList &items)
{
    auto *group = add<QGroupBox>(parent, name, title);
    auto *layout = new QVBoxLayout(group);
    for (const QString &item : items)
        layout->addWidget(new QRadioButton(item, group));
    return group;
}

// Reads back the captions of the unnamed buttons directly inside the group, in the order they were
// added. Named buttons have records of their own and are skipped.
QStringList radiotexts(const QGroupBox *group)
{
    QStringList texts;
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    for (const QRadioButton *b : buttons) {
        if (b->objectName().isEmpty())
            texts.append(b->text());
    }
    return texts;
}

// Lists the captions of all columns, so that a comparison also shows columns which a translation
// left alone.
QStringList headers(const QTreeWidget *view)
{
    QStringList captions;
    for (int i = 0; i < view->columnCount(); ++i)
        captions.append(view->headerItem()->text(i));
    return captions;
}

// A window with one control of each kind the translator knows.
struct testform {
    // Held by value and the parent, direct or not, of every control; destroying it deletes them,
    // so the pointers below need no cleanup.
    QWidget form;
    QLabel *title;
    QLabel *version;
    QLineEdit *nameed;
    QLabel *namelabel;
    QPushButton *ok;
    QCheckBox *autochk;
    QGroupBox *eye;
    QGroupBox *type;
    QGroupBox *options;
    QRadioButton *fast;
    QComboBox *mode;
    QPlainTextEdit *notes;
    QListWidget *choices;
    QTreeWidget *jobs;
    QTreeWidget *wide;
    QTabWidget *pages;
    QWidget *setup;

    testform()
    {
        form.setObjectName(QStringLiteral("Testfm"));
        title = add<QLabel>(&form, "TitleLab", QStringLiteral("Title"));
        // Texts in braces are left alone: this one keeps its text in read mode, and neither it nor
        // the next label is recorded in write mode.
        version = add<QLabel>(&form, "VerLab", QStringLiteral("{ver}"));
        add<QLabel>(&form, "DotsLab", QStringLiteral("{...}"));
        nameed = add<QLineEdit>(&form, "NameEd", QStringLiteral("John"));
        namelabel = new QLabel(QStringLiteral("Name"), &form);
        // The label has no object name and is known by its buddy instead: its record is
        // "label_NameEd", while the field's own content "John" is not translated.
        namelabel->setBuddy(nameed);
        ok = add<QPushButton>(&form, "OkBtn", QStringLiteral("OK"));
        autochk = add<QCheckBox>(&form, "AutoChk", QStringLiteral("Auto"));
        eye = addradiogroup(&form, "EyeRg", QStringLiteral("Eye"), {"Right", "Left"});
        type = addradiogroup(&form, "TypeRg", QStringLiteral("Type"), {"Metal", "Plastic"});
        options = add<QGroupBox>(&form, "OptionsGb", QStringLiteral("Options"));
        // A named button inside a group gets its own record, "radio-button_FastRb", and its group
        // is recorded as "group" rather than "radio".
        fast = add<QRadioButton>(options, "FastRb", QStringLiteral("Fast"));
        mode = add<QComboBox>(&form, "ModeCb");
        mode->addItems({"One", "Two"});
        notes = add<QPlainTextEdit>(&form, "NotesMemo");
        choices = add<QListWidget>(&form, "ChoicesLb");
        choices->addItems({"a", "b"});
        jobs = add<QTreeWidget>(&form, "JobsLv");
        // Four columns here and three below let the fixture file offer too few fields for one list
        // and too many for the other.
        jobs->setHeaderLabels({"Job", "Date", "Lab", "State"});
        wide = add<QTreeWidget>(&form, "WideLv");
        wide->setHeaderLabels({"X", "Y", "Z"});
        pages = add<QTabWidget>(&form, "Pages");
        // The page's object name makes the key "tabs_SetupTab", while the text is the caption of
        // its tab.
        setup = add<QWidget>(pages, "SetupTab");
        pages->addTab(setup, QStringLiteral("Setup"));
    }
};

class LangFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The map is global and a pair once made is not replaced, so an entry left by another test
        // would send a form to the wrong file. It is cleared before and after each test.
        screennamemap.clear();
    }
    void TearDown() override { screennamemap.clear(); }
    QString langfolder() const { return tmp.path() + QStringLiteral("/lang_files"); }
    // Copies the fixture so that a test works on its own file and can compare it with the
    // untouched one afterwards. A failed ASSERT here returns from this helper only; the test goes
    // on.
    void copyfixture()
    {
        QDir().mkpath(langfolder());
        ASSERT_TRUE(
            QFile::copy(testsupport::dataPath(QStringLiteral("foundation/ui/Default_testscreen.lang")),
                        langfolder() + QStringLiteral("/Default_testscreen.lang")));
    }

    QTemporaryDir tmp;
};

} // namespace

// A key is the message trimmed, without "&", and with characters such as space, colon, quotes,
// slashes and "=" turned into underscores. "  Job: done " gives "Job__done": one underscore for
// the colon and one for the space. "=" has to go, as it separates key from text in the file.
TEST(LangKey, MessageKeys)
{
    const struct {
        const char *message;
        const char *key;
    } table[] = {
        {"Upload completed", "Upload_completed"},
        {"  Job: done ", "Job__done"},
        {"&Save as", "Save_as"},
        {"a=b\"c'd\\e/f", "a_b_c_d_e_f"},
        {"100%", "100%"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(langmessagekey(QString::fromUtf8(row.message)), QString::fromUtf8(row.key));
    }
}

TEST_F(LangFile, FileNamesAndFolder)
{
    const QString data = tmp.path() + QStringLiteral("/data");
    langmessdefn t;
    // An empty language code means "Default", and init itself creates the lang_files folder below
    // the data folder.
    t.init(nullptr, data, QStringLiteral("orbilex"), QString(), false);
    EXPECT_EQ(t.alangcode, QStringLiteral("Default"));
    EXPECT_EQ(t.langrec->langfoldername, data + QStringLiteral("/lang_files"));
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/lang_files")).isDir());
    EXPECT_EQ(t.langrec->langfilename, data + QStringLiteral("/lang_files/Default_orbilex.lang"));

    // A file saved with another letter case is found.
    writebytes(data + QStringLiteral("/lang_files/nl_ORBILEX.lang"), utf8file({"message_Yes=Ja"}));
    langmessdefn nl;
    // The folder is given with a trailing slash this time, which must not show up as a double
    // slash in the file name.
    nl.init(nullptr, data + QStringLiteral("/"), QStringLiteral("orbilex"), QStringLiteral("NL"), false);
    EXPECT_EQ(nl.langrec->langfilename, data + QStringLiteral("/lang_files/nl_ORBILEX.lang"));
    QString yes;
    // No window is parsed in this test, so the records are loaded by hand before a message is
    // asked for.
    nl.langrec->readlangfile(nl.aformname, nl.alangcode);
    nl.readmessage(yes, QStringLiteral("Yes"));
    EXPECT_EQ(yes, QStringLiteral("Ja"));
}

TEST_F(LangFile, ReadingRecords)
{
    copyfixture();
    langfiledefn f;
    f.init(tmp.path());
    f.readlangfile(QStringLiteral("testscreen"), QString());
    EXPECT_EQ(f.recordcount(), 20); // the upper-case copy of a line is dropped

    // Preset to show what a lookup does to the variable: a hit overwrites it, a miss returns false
    // and leaves it as it is.
    QString text = QStringLiteral("unchanged");
    // Both the kind and the name are found whatever their letter case.
    EXPECT_TRUE(f.readrecord(QStringLiteral("LABEL"), QStringLiteral("titlelab"), text));
    EXPECT_EQ(text, QStringLiteral("Titel"));
    EXPECT_TRUE(f.readrecord(QStringLiteral("tabs"), QStringLiteral("SetupTab"), text));
    EXPECT_EQ(text, QString::fromUtf8("Instellingen f\u00fcr \u00dcberblick"));
    text = QStringLiteral("unchanged");
    EXPECT_FALSE(f.readrecord(QStringLiteral("label"), QStringLiteral("Nothing"), text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));

    // A missing file empties the table.
    f.readlangfile(QStringLiteral("other"), QString());
    EXPECT_EQ(f.recordcount(), 0);
    // After done() lookups simply fail, even though the object still exists.
    f.done();
    EXPECT_FALSE(f.readrecord(QStringLiteral("label"), QStringLiteral("TitleLab"), text));
}

// A file's encoding is judged from its bytes, each read: only a file with no valid UTF-8 sequence is
// 8-bit text, stored as UTF-8 once with its old bytes kept beside it; UTF-8 with a stray byte and UTF-16
// by its mark are read as they are and never rewritten.
TEST_F(LangFile, EachEncodingIsReadAsItIsAndOnlyAnEightBitFileIsConverted)
{
    // The accented letter tells the encodings apart: it is the one byte E9 in 8-bit text, the pair
    // C3 A9 in UTF-8, and E9 00 or 00 E9 in UTF-16.
    const QString accented = QString::fromUtf8("ZZTrac\u00e9s");
    // Writes the byte order mark and then both halves of each unit in the chosen order, since a
    // cast of QString's memory would give only the machine's own order.
    const auto utf16 = [](const QString &text, bool little) {
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF);
            const char hi = char(c.unicode() >> 8);
            bytes.append(little ? lo : hi);
            bytes.append(little ? hi : lo);
        }
        return bytes;
    };
    const QString records = QStringLiteral("label_Cafe=") + accented + QStringLiteral("\r\nbutton_Go=Los\r\n");
    // The oversized row holds 9/16 of the allowed bytes as E9. Each takes two bytes in UTF-8, so
    // the result would be 18/16 of the bound: the file can be read as it stands, but must not be
    // converted.
    const struct {
        const char *name;
        QByteArray bytes;
        QString go; // the text of button_Go
        bool converted;
        bool keptalready; // a file of the user's own stands where the old bytes would go
    } rows[] = {
        {"8-bit text", QByteArray("label_Cafe=ZZTrac\xE9s\r\nbutton_Go=Los\r\n"), QStringLiteral("Los"), true,
         false},
        {"8-bit text, the place for its old bytes taken", QByteArray("label_Cafe=ZZTrac\xE9s\r\nbutton_Go=Los\r\n"),
         QStringLiteral("Los"), false, true},
        {"UTF-8 with one Windows-1252 byte",
         QByteArray("\xEF\xBB\xBFlabel_Cafe=ZZTrac\xC3\xA9s\r\nbutton_Go=L\x92os\r\n"),
         QString::fromUtf8("L\u2019os"), false, false},
        {"UTF-8 without a mark, one stray byte", QByteArray("label_Cafe=ZZTrac\xC3\xA9s\nbutton_Go=Lo\xE9s\n"),
         QString::fromUtf8("Lo\u00e9s"), false, false},
        {"8-bit text that would outgrow any language file as UTF-8",
         QByteArray("label_Cafe=ZZTrac\xE9s\r\nbutton_Go=Los\r\nmemo_Pad=") + QByteArray(maxlangfilebytes * 9 / 16, '\xE9') +
             "\r\n",
         QStringLiteral("Los"), false, false},
        {"UTF-16, little-endian", utf16(records, true), QStringLiteral("Los"), false, false},
        {"UTF-16, big-endian", utf16(records, false), QStringLiteral("Los"), false, false},
    };
    const QString path = langfolder() + QStringLiteral("/Default_old.lang");
    const QString kept = path + QStringLiteral(".8bit");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with an empty folder; a ".8bit" file left by an earlier row would count
        // as the place being taken.
        QDir(langfolder()).removeRecursively();
        QDir().mkpath(langfolder());
        writebytes(path, row.bytes);
        if (row.keptalready)
            writebytes(kept, "mine");
        // The second pass reads what the first one left. A converted file must now be taken as
        // UTF-8, giving the same texts and the same bytes, with no second conversion.
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            // Held by pointer because the log line is expected only in the pass that converts, yet
            // the expectation must last until the end of that pass.
            std::unique_ptr<testsupport::ExpectLog> said;
            if (row.converted && pass == 1)
                said = std::make_unique<testsupport::ExpectLog>(QStringLiteral("stored as UTF-8"));
            langfiledefn f;
            f.init(tmp.path());
            f.readlangfile(QStringLiteral("old"), QString());
            QString text;
            EXPECT_TRUE(f.readrecord(QStringLiteral("label"), QStringLiteral("Cafe"), text));
            EXPECT_EQ(text, accented);
            EXPECT_TRUE(f.readrecord(QStringLiteral("button"), QStringLiteral("Go"), text));
            EXPECT_EQ(text, row.go);
            // A converted file has the UTF-8 mark and CRLF line ends; in the other rows not a byte
            // may differ, although the texts were read correctly.
            EXPECT_EQ(readbytes(path), row.converted ? utf8file({QStringLiteral("label_Cafe=") + accented,
                                                                 QStringLiteral("button_Go=Los")})
                                                     : row.bytes);
            if (row.converted) {
                EXPECT_EQ(readbytes(kept), row.bytes);
            } else {
                // No copy of the old bytes may appear when nothing was converted; the only one
                // allowed is the file put there by the row itself.
                EXPECT_EQ(QFileInfo::exists(kept), row.keptalready);
            }
            if (row.keptalready) {
                EXPECT_EQ(readbytes(kept), QByteArray("mine"));
            }
        }
    }
}

// A file larger than any language file is never read whole, nor replaced: a window, a window made
// with CREATE and a translator of messages alone each keep their own texts, the file stays as it is,
// and the log names it.
TEST_F(LangFile, AFileLargerThanAnyLanguageFileIsNeitherReadNorReplaced)
{
    // The bound of a language file: 4 MB. A file of that size is read, one a byte larger is not.
    constexpr qsizetype bound = 4 * 1024 * 1024;
    // Fills the file to an exact size with one long record. The 25 bytes of a file with
    // "label_TitleLab=Titel" and the 12 of "message_Pad=" make 37, so for 4194304 bytes 4194265
    // letters are added, then the 2 bytes of the line end.
    const auto sized = [](const QStringList &records, qsizetype size) {
        QByteArray bytes = utf8file(records) + "message_Pad=";
        bytes += QByteArray(size - bytes.size() - 2, 'x') + "\r\n";
        return bytes;
    };
    const auto large = [&](const QStringList &records) { return sized(records, bound + 1); };
    // Each row carries its own way of reading, since a window, a window in write mode and the
    // message texts reach the file through different calls.
    const struct {
        const char *name;
        const char *screen;
        QStringList records;
        // Reads the file as the caller does; true when the caller kept its own texts.
        std::function<bool(const QString &folder)> read;
    } rows[] = {
        {"a window",
         "testscreen",
         {"label_TitleLab=Titel"},
         [](const QString &folder) {
             testform w;
             langmessdefn t;
             t.init(&w.form, folder, QStringLiteral("testscreen"), QString(), false);
             t.doscreenparse(&w.form);
             QString s;
             t.readmessage(s, QStringLiteral("Upload completed"));
             t.done();
             return w.title->text() == QLatin1String("Title") && s == QLatin1String("Upload completed");
         }},
        {"a window made with CREATE",
         "testscreen",
         {"label_TitleLab=Titel"},
         [](const QString &folder) {
             testform w;
             langmessdefn t;
             t.init(&w.form, folder, QStringLiteral("testscreen"), QString(), true);
             t.doscreenparse(&w.form);
             QString s;
             t.readmessage(s, QStringLiteral("Upload completed"));
             t.done();
             // Write mode leaves the window alone in any case, so for this row the comparison of
             // the file's bytes is the telling check.
             return w.title->text() == QLatin1String("Title");
         }},
        {"the laboratory screens' messages",
         "zylang",
         {"message_Fullrim=Volrand"},
         [](const QString &folder) {
             zylangmessdefn texts;
             texts.loadzylangs(folder);
             return texts.fullrimmess == QLatin1String("Fullrim");
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(langfolder()).removeRecursively();
        QDir().mkpath(langfolder());
        const QString path =
            langfolder() + QStringLiteral("/Default_") + QLatin1String(row.screen) + QStringLiteral(".lang");
        const QByteArray bytes = large(row.records);
        writebytes(path, bytes);
        // Set up before the read so that the log line falls within its lifetime.
        testsupport::ExpectLog said(QStringLiteral("not read"));
        EXPECT_TRUE(row.read(tmp.path()));
        EXPECT_TRUE(said.seen());
        EXPECT_TRUE(readbytes(path) == bytes) << "the file was replaced";
    }

    QDir(langfolder()).removeRecursively();
    QDir().mkpath(langfolder());
    const QByteArray atbound = sized({QStringLiteral("label_TitleLab=Titel")}, bound);
    // Guards the helper: a file one byte off would test the wrong side of the bound.
    ASSERT_EQ(atbound.size(), bound);
    writebytes(langfolder() + QStringLiteral("/Default_testscreen.lang"), atbound);
    testform w;
    langmessdefn t;
    // Exactly at the bound the file is read, and the title becomes "Titel".
    t.init(&w.form, tmp.path(), QStringLiteral("testscreen"), QString(), false);
    t.doscreenparse(&w.form);
    t.done();
    EXPECT_EQ(w.title->text(), QStringLiteral("Titel"));

    // CREATE adds the window's other texts to a file at the bound: it would grow past it and is left
    // as it is, the reason logged.
    {
        // The file holds only the title and the padding, so write mode has many records to add,
        // and the least of them would push it past the bound.
        testsupport::ExpectLog said(QStringLiteral("never read again"));
        testform made;
        langmessdefn writer;
        writer.init(&made.form, tmp.path(), QStringLiteral("testscreen"), QString(), true);
        writer.doscreenparse(&made.form);
        writer.done();
        EXPECT_TRUE(said.seen());
    }
    EXPECT_TRUE(readbytes(langfolder() + QStringLiteral("/Default_testscreen.lang")) == atbound);
}

TEST_F(LangFile, WindowTranslatedFromAFile)
{
    copyfixture();
    testform w;
    langmessdefn t;
    t.init(&w.form, tmp.path(), QStringLiteral("testscreen"), QString(), false);
    // Reads the records and puts them into the controls; no separate readlangfile is needed when a
    // window is parsed.
    t.doscreenparse(&w.form);

    EXPECT_EQ(w.title->text(), QStringLiteral("Titel"));
    EXPECT_EQ(w.version->text(), QStringLiteral("{ver}"));
    // Found through the buddy's name, as the label itself has none.
    EXPECT_EQ(w.namelabel->text(), QStringLiteral("Naam"));
    EXPECT_EQ(w.ok->text(), QStringLiteral("Akkoord"));
    EXPECT_EQ(w.autochk->text(), QStringLiteral("Automatisch"));
    EXPECT_EQ(w.eye->title(), QStringLiteral("Oog"));
    EXPECT_EQ(radiotexts(w.eye), QStringList({"Rechts", "Links"}));
    EXPECT_EQ(w.type->title(), QStringLiteral("Soort"));
    EXPECT_EQ(radiotexts(w.type), QStringList({"Metaal", "Kunststof"}));
    EXPECT_EQ(w.options->title(), QStringLiteral("Opties"));
    EXPECT_EQ(w.fast->text(), QStringLiteral("Snel"));
    // What the fields hold is the window's: the file's "edit", "combo", "memo" and "listbox" records
    // change none of it.
    EXPECT_EQ(w.nameed->text(), QStringLiteral("John"));
    EXPECT_EQ(w.mode->currentText(), QStringLiteral("One"));
    EXPECT_EQ(w.notes->toPlainText(), QString());
    ASSERT_EQ(w.choices->count(), 2);
    EXPECT_EQ(w.choices->item(1)->text(), QStringLiteral("b"));
    // Two fields over four columns change the first two; five over three set all three.
    EXPECT_EQ(headers(w.jobs), QStringList({"Taak", "Datum", "Lab", "State"}));
    EXPECT_EQ(headers(w.wide), QStringList({"A", "B", "C"}));
    EXPECT_EQ(w.pages->tabText(0), QString::fromUtf8("Instellingen f\u00fcr \u00dcberblick"));

    QString s;
    t.readmessage(s, QStringLiteral("Upload completed"));
    EXPECT_EQ(s, QStringLiteral("Verzending voltooid"));
    // The leading space does not matter, because the key is made from the trimmed message:
    // "Job__done".
    t.readmessage(s, QStringLiteral(" Job: done"));
    EXPECT_EQ(s, QStringLiteral("Taak klaar"));
    // A message without a record comes back as its own default text, so callers can show the
    // result in either case.
    t.readmessage(s, QStringLiteral("Not translated"));
    EXPECT_EQ(s, QStringLiteral("Not translated"));
    // Multi-line defaults are keyed on their first line and come back whole when not translated.
    t.readmessage(s, QStringLiteral("Retrace now|and check"));
    EXPECT_EQ(s, QStringLiteral("Opnieuw meten|en controleren"));
    t.readmessage(s, QStringLiteral("First line|second line"));
    EXPECT_EQ(s, QStringLiteral("First line|second line"));
    t.done();
    // Read mode must not write: after done() the file still equals the fixture byte for byte.
    EXPECT_EQ(readbytes(langfolder() + QStringLiteral("/Default_testscreen.lang")),
              readbytes(testsupport::dataPath(QStringLiteral("foundation/ui/Default_testscreen.lang"))));
}

TEST_F(LangFile, ReadModeWithoutAFileChangesNothing)
{
    testform w;
    langmessdefn t;
    t.init(&w.form, tmp.path(), QStringLiteral("testscreen"), QStringLiteral("FR"), false);
    // With no file to read, parsing the window is harmless and every caption stays as built.
    t.doscreenparse(&w.form);
    EXPECT_EQ(w.title->text(), QStringLiteral("Title"));
    EXPECT_EQ(headers(w.jobs), QStringList({"Job", "Date", "Lab", "State"}));
    EXPECT_EQ(radiotexts(w.eye), QStringList({"Right", "Left"}));
    QString s;
    t.readmessage(s, QStringLiteral("Upload completed"));
    EXPECT_EQ(s, QStringLiteral("Upload completed"));
    t.done();
    // Reading in a language that has no file must not create one either.
    EXPECT_FALSE(QFile::exists(langfolder() + QStringLiteral("/FR_testscreen.lang")));
}

TEST_F(LangFile, WriteModeRecordsWhatTheFileLacks)
{
    const QString path = langfolder() + QStringLiteral("/Default_testscreen.lang");
    // Two records stand in the file beforehand, with texts that differ from the window's, to show
    // that existing translations win over what the program would record.
    writebytes(path, utf8file({"message_Upload_completed=Verzonden", "label_TitleLab=Titel"}));

    testform w;
    langmessdefn t;
    t.init(&w.form, tmp.path(), QStringLiteral("testscreen"), QString(), true);
    t.doscreenparse(&w.form);
    // Write mode never changes the window.
    EXPECT_EQ(w.title->text(), QStringLiteral("Title"));
    QString s;
    t.readmessage(s, QStringLiteral("Upload completed"));
    // The default comes back although the file has "Verzonden": write mode does not translate
    // messages either.
    EXPECT_EQ(s, QStringLiteral("Upload completed"));
    t.readmessage(s, QStringLiteral("Retrace now|and check"));
    EXPECT_EQ(s, QStringLiteral("Retrace now|and check"));
    t.done();

    // The records come out sorted by character code, so "radio-button" precedes "radio_EyeRg" ("-"
    // sorts before "_"). "Titel" and "Verzonden" are kept, and there is nothing for the edit's
    // content, the combo box, the memo, the list box or the labels in braces.
    const QStringList expected = {
        "button_OkBtn=OK",
        "check_AutoChk=Auto",
        "group_OptionsGb=Options",
        "label_NameEd=Name",
        "label_TitleLab=Titel",
        "listview_JobsLv=Job|Date|Lab|State",
        "listview_WideLv=X|Y|Z",
        "message_Retrace_now=Retrace now|and check",
        "message_Upload_completed=Verzonden",
        "radio-button_FastRb=Fast",
        "radio-items_EyeRg=Right|Left",
        "radio-items_TypeRg=Metal|Plastic",
        "radio_EyeRg=Eye",
        "radio_TypeRg=Type",
        "tabs_SetupTab=Setup",
    };
    // Compares the whole file, including the mark and the line ends, once done() has been called.
    EXPECT_EQ(QString::fromUtf8(readbytes(path)), QString::fromUtf8(utf8file(expected)));
}

TEST_F(LangFile, ScreenNameMap)
{
    QWidget form;
    form.setObjectName(QStringLiteral("Tracerfm"));
    langmessdefn first;
    // Giving init a form ties the form's object name to the screen name, which is the name used
    // for the file.
    first.init(&form, tmp.path(), QStringLiteral("orbilex"), QString(), false);
    EXPECT_EQ(first.aformname, QStringLiteral("orbilex"));
    EXPECT_EQ(screennamemap.strings(), QStringList({"Tracerfm=orbilex"}));

    // Code that knows only the form's object name reaches the same file.
    langmessdefn bycomponent;
    // The name is given in capitals, so the map is searched without regard to letter case; the
    // true at the end selects write mode and clears areadmode.
    bycomponent.init(nullptr, tmp.path(), QStringLiteral("TRACERFM"), QString(), true);
    EXPECT_EQ(bycomponent.aformname, QStringLiteral("orbilex"));
    EXPECT_FALSE(bycomponent.areadmode);
    EXPECT_EQ(bycomponent.langrec->langfilename, first.langrec->langfilename);

    // A pair once made is not replaced.
    langmessdefn other;
    other.init(&form, tmp.path(), QStringLiteral("orbilex2"), QString(), false);
    // The same form now asks for "orbilex2", but no second pair is added.
    EXPECT_EQ(screennamemap.count(), 1);
}

TEST_F(LangFile, CalculationTexts)
{
    EXPECT_EQ(calcmessages.size(), 36);
    EXPECT_EQ(calcmessages.first(), QStringLiteral("Invalid Eye code"));
    EXPECT_EQ(calcmessages.last(), QStringLiteral("Centre Thickness"));

    writebytes(langfolder() + QStringLiteral("/Default_calc.lang"), utf8file({"message_Sph=Sfeer"}));
    // A global translator, which translatecalctext consults; the test sets it up by hand and
    // closelangunit takes it down.
    calcmessdefn = std::make_unique<langmessdefn>();
    calcmessdefn->init(nullptr, tmp.path(), QStringLiteral("calc"), QString(), false);
    calcmessdefn->langrec->readlangfile(calcmessdefn->aformname, calcmessdefn->alangcode);
    // The records are already in memory, yet the text stays as it is until calclangloaded is set.
    EXPECT_EQ(translatecalctext(QStringLiteral("Sph")), QStringLiteral("Sph")); // not loaded yet
    calclangloaded = true;
    EXPECT_EQ(translatecalctext(QStringLiteral("Sph")), QStringLiteral("Sfeer"));
    QString result;
    calclangtext(QStringLiteral("Cyl"), result);
    // "Cyl" has no record in the file, so the result is the text itself.
    EXPECT_EQ(result, QStringLiteral("Cyl"));

    // Drops the translator, the flag and the message list together; translating afterwards still
    // works and returns the text unchanged.
    closelangunit();
    EXPECT_FALSE(calcmessdefn);
    EXPECT_FALSE(calclangloaded);
    EXPECT_TRUE(calcmessages.isEmpty());
    EXPECT_EQ(translatecalctext(QStringLiteral("Sph")), QStringLiteral("Sph"));
    // closelangunit emptied this global list, so it is filled again for whatever test runs next.
    calcmessages = calcmessagedefaults();
}

TEST_F(LangFile, LaboratoryScreenTexts)
{
    const QString path = langfolder() + QStringLiteral("/Default_zylang.lang");
    // Only two of the texts have records. The keys come from the default messages, so "not found"
    // is looked up as "message_not_found"; the other texts must keep their defaults.
    writebytes(path, utf8file({"message_Fullrim=Volrand", "message_not_found=niet gevonden"}));
    zylangmessdefn texts;
    texts.loadzylangs(tmp.path());
    EXPECT_EQ(texts.fullrimmess, QStringLiteral("Volrand"));
    EXPECT_EQ(texts.gNotfoundmess, QStringLiteral("niet gevonden"));
    EXPECT_EQ(texts.supramess, QStringLiteral("Supra"));
    EXPECT_EQ(texts.gPricequerySetmess, QStringLiteral("Set Price Query"));
    EXPECT_EQ(texts.gCurrentmess, QStringLiteral("Current"));

    // Loaded once: a second call leaves the texts as they are.
    writebytes(path, utf8file({"message_Fullrim=Anders"}));
    texts.loadzylangs(tmp.path());
    EXPECT_EQ(texts.fullrimmess, QStringLiteral("Volrand"));
}

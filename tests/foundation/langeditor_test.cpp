#include "foundation/langeditor.h"

#include "common/testsupport.h"
#include "foundation/langfiletext.h"
#include "httptestserver.h"
#include "platform/qtprint.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace
{

TEST(LangEditor, RemovePunctuationKeepsLettersAndInnerBlanks)
{
    EXPECT_EQ(removepunctuation(QStringLiteral(" (Upload 2 files.) ")), QStringLiteral("Upload   files"));
    EXPECT_EQ(removepunctuation(QStringLiteral("Upload:")), QStringLiteral("Upload"));
    EXPECT_EQ(removepunctuation(QStringLiteral("caf\u00e9!")), QStringLiteral("caf\u00e9"));
    EXPECT_TRUE(ismultilinetype(QStringLiteral("Memo")));
    EXPECT_FALSE(ismultilinetype(QStringLiteral("label")));
}

class LangFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_dir.filePath(QStringLiteral("en_Main.lang"));
        {
            QFile f(m_file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(
                "[Main]\r\nbutton_Uploadbtn=Upload\r\nlabel_Uploadlbl=Upload:\r\nlabel_Other=Uploads done\r\n"
                "memo_Notes=First line|Second line\r\n");
        }
        ASSERT_TRUE(m_editor.load(m_file));
    }
    QStringList saved() const
    {
        QFile f(m_file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QTemporaryDir m_dir;
    QString m_file;
    tlangeditor m_editor;
};

TEST_F(LangFile, UpdateCarriesTheTextToRecordsShowingItAndFilteredRowsKeepTheirLines)
{
    const QList<tlangrow> filtered = m_editor.rows(QStringLiteral("uploadlbl"));
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(filtered[0].index, 2);
    EXPECT_EQ(tlangeditor::findrow(m_editor.rows(), QStringLiteral("Other"), QString()), 2);
    EXPECT_EQ(tlangeditor::findrow(m_editor.rows(), QString(), QString()), -1);

    const tlangrow row = m_editor.rows().at(0);
    ASSERT_TRUE(m_editor.update(row, QStringLiteral("Hochladen"), QStringLiteral("Upload")));
    EXPECT_EQ(saved(), (QStringList{"[Main]", "button_Uploadbtn=Hochladen", "label_Uploadlbl=Hochladen:",
                                    "label_Other=Uploads done", "memo_Notes=First line|Second line"}));

    // Deleting through a filtered row removes that row's own line.
    ASSERT_TRUE(m_editor.remove(m_editor.rows(QStringLiteral("Notes")).at(0)));
    EXPECT_EQ(saved().size(), 4);
    EXPECT_FALSE(saved().join(QLatin1Char('\n')).contains(QStringLiteral("memo_Notes")));
}

TEST_F(LangFile, MachineTranslationThroughTheServiceSingleAndBulk)
{
    // A service that knows three words, changes the case of the line markers, and answers in the
    // service's array form.
    httptest::server service([](const httptest::request &req) {
        const QUrlQuery query(QUrl(QString::fromLatin1("http://x" + req.target)));
        const QString text = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        if (query.queryItemValue(QStringLiteral("sl")) != QStringLiteral("en"))
            return httptest::response::text(500, "Internal Server Error");
        QString out = text;
        out.replace(QStringLiteral("Upload"), QStringLiteral("Hochladen"))
            .replace(QStringLiteral("First"), QStringLiteral("Erste"))
            .replace(QStringLiteral("done"), QStringLiteral("fertig"))
            .replace(QStringLiteral("/r/n"), QStringLiteral(" / R / N "));
        return httptest::response::text(200, "OK",
                                        "[[[\"" + out.toUtf8() + "\",\"" + text.toUtf8() + "\"]]]");
    });
    settranslationsite(service.url(QString()));
    QString error;
    EXPECT_EQ(
        machinetranslate(QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("Upload & done"), &error),
        QStringLiteral("Hochladen & fertig"));
    EXPECT_EQ(machinetranslate(QStringLiteral("xx"), QStringLiteral("de"), QStringLiteral("keep"), &error),
              QStringLiteral("keep"));
    EXPECT_FALSE(error.isEmpty());

    QList<int> progress;
    ASSERT_TRUE(m_editor.bulktranslate(
        [](const QString &text) {
            return machinetranslate(QStringLiteral("en"), QStringLiteral("de"), text);
        },
        [&progress](int done) { progress << done; }));
    EXPECT_EQ(saved(), (QStringList{"[Main]", "button_Uploadbtn=Hochladen", "label_Uploadlbl=Hochladen:",
                                    "label_Other=Hochladens fertig", "memo_Notes=Erste line|Second line"}));
    EXPECT_EQ(progress, (QList<int>{1, 4}));
    settranslationsite(QString());
}

// A row is written only where its line still holds it as it was listed: a bulk translation whose file
// changed during the run (a record deleted or updated, another file opened) and an update of a row
// listed before a deletion never write a record onto another record's line or into another file.
TEST_F(LangFile, ARowIsWrittenOnlyWhereItsLineStillHoldsIt)
{
    const QString other = m_dir.filePath(QStringLiteral("en_Shared.lang"));
    const QByteArray otherbytes = "[Shared]\r\nbutton_Uploadbtn=Upload\r\n";
    writebytes(other, otherbytes);
    const QStringList before{"[Main]", "button_Uploadbtn=Upload", "label_Uploadlbl=Upload:",
                             "label_Other=Uploads done", "memo_Notes=First line|Second line"};
    const struct {
        const char *name;
        std::function<void(tlangeditor &)> meanwhile; // done while the first text is being translated
        bool saved;
        QStringList after;
        int skipped;
    } runs[] = {
        {"nothing meanwhile", [](tlangeditor &) {}, true,
         {"[Main]", "button_Uploadbtn=Hochladen", "label_Uploadlbl=Hochladen:", "label_Other=Hochladens done",
          "memo_Notes=Erste line|Second line"},
         0},
        {"a record deleted",
         [](tlangeditor &e) { ASSERT_TRUE(e.remove(e.rows(QStringLiteral("Uploadlbl")).value(0))); }, true,
         {"[Main]", "button_Uploadbtn=Hochladen", "label_Other=Uploads done", "memo_Notes=First line|Second line"},
         3},
        {"a record updated",
         [](tlangeditor &e) {
             ASSERT_TRUE(e.update(e.rows(QStringLiteral("Uploadbtn")).value(0), QStringLiteral("Mine"), QString()));
         },
         true,
         {"[Main]", "button_Uploadbtn=Mine", "label_Uploadlbl=Hochladen:", "label_Other=Hochladens done",
          "memo_Notes=Erste line|Second line"},
         1},
        {"another file opened", [&](tlangeditor &e) { e.load(other); }, false, before, 0},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        writebytes(m_file, langfileutf8(before, false));
        tlangeditor editor;
        ASSERT_TRUE(editor.load(m_file));
        bool first = true;
        int skipped = -1;
        const bool ok = editor.bulktranslate(
            [&](const QString &text) {
                if (std::exchange(first, false))
                    run.meanwhile(editor);
                QString out = text;
                return out.replace(QStringLiteral("Upload"), QStringLiteral("Hochladen"))
                    .replace(QStringLiteral("First"), QStringLiteral("Erste"));
            },
            {}, &skipped);
        EXPECT_EQ(ok, run.saved) << editor.error.toStdString();
        EXPECT_EQ(ok, editor.error.isEmpty()) << editor.error.toStdString();
        EXPECT_EQ(saved(), run.after);
        EXPECT_EQ(skipped, run.skipped);
        EXPECT_TRUE(readbytes(other) == otherbytes) << readbytes(other).toStdString();
    }

    // Update: a row listed before another row was deleted is not written onto the line now at its index.
    writebytes(m_file, langfileutf8(before, false));
    ASSERT_TRUE(m_editor.load(m_file));
    const tlangrow stale = m_editor.rows(QStringLiteral("Other")).value(0);
    ASSERT_TRUE(m_editor.remove(m_editor.rows(QStringLiteral("Uploadlbl")).value(0)));
    EXPECT_FALSE(m_editor.update(stale, QStringLiteral("Fertig"), QString()));
    EXPECT_TRUE(m_editor.error.contains(QStringLiteral("label_Other"))) << m_editor.error.toStdString();
    EXPECT_EQ(saved(), (QStringList{"[Main]", "button_Uploadbtn=Upload", "label_Other=Uploads done",
                                    "memo_Notes=First line|Second line"}));
}

// The bytes of a text in UTF-16 with its mark.
QByteArray utf16(const QString &text, bool little)
{
    QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        bytes.append(little ? lo : hi);
        bytes.append(little ? hi : lo);
    }
    return bytes;
}

// A file is read in every encoding the windows read, and every change the editor saves (an update that
// changes nothing, a deletion, a bulk translation) writes it back as the windows read it, with nothing
// lost: the other records as they were, and the old bytes of 8-bit text kept beside it. Where neither
// UTF-8 with the old bytes kept nor 8-bit text can hold the file, nothing is written and the reason is
// given.
TEST(LangEditorEncodings, EverySaveKeepsWhatTheFileHeld)
{
    const QString accented = QString::fromUtf8("label_Cafe=Trac\u00e9s \u201cx\u201d");
    const QString records = QStringLiteral("[Main]\r\n") + accented + QStringLiteral("\r\nbutton_Go=Los\r\n");
    const QByteArray ansi = "[Main]\r\nlabel_Cafe=Trac\xE9s \x93x\x94\r\nbutton_Go=Los\r\n";
    const QStringList lines{QStringLiteral("[Main]"), accented, QStringLiteral("button_Go=Los")};
    enum class tkept { none, old, mine };
    const struct {
        const char *name;
        QByteArray bytes;
        tkept kept;         // what "<file>.8bit" holds after the save
        bool keptalready;   // a file of the user's own stands there before
        bool stayseightbit; // written back as 8-bit text
    } encodings[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + records.toUtf8(), tkept::none, false, false},
        {"UTF-8 without a mark", records.toUtf8(), tkept::none, false, false},
        {"UTF-16, little-endian", utf16(records, true), tkept::none, false, false},
        {"UTF-16, big-endian", utf16(records, false), tkept::none, false, false},
        {"Windows-1252", ansi, tkept::old, false, false},
        {"Windows-1252, the place for its old bytes taken", ansi, tkept::mine, true, true},
        {"UTF-8 with a stray Windows-1252 byte",
         "[Main]\r\n" + accented.toUtf8() + "\r\nbutton_Go=L\x92os\r\n", tkept::old, false, false},
    };
    const struct {
        const char *name;
        std::function<bool(tlangeditor &)> change;
        QStringList after; // the lines the file holds then
    } saves[] = {
        {"an update that changes nothing",
         [](tlangeditor &e) {
             const tlangrow row = e.rows(QStringLiteral("Cafe")).value(0);
             return e.update(row, row.value, row.value);
         },
         lines},
        {"a deletion", [](tlangeditor &e) { return e.remove(e.rows(QStringLiteral("Go")).value(0)); },
         lines.mid(0, 2)},
        {"a bulk translation that finds nothing",
         [](tlangeditor &e) { return e.bulktranslate([](const QString &text) { return text; }); }, lines},
    };
    for (const auto &encoding : encodings) {
        for (const auto &save : saves) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + save.name);
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("fr_Main.lang"));
            const QString kept = file + QStringLiteral(".8bit");
            writebytes(file, encoding.bytes);
            if (encoding.keptalready)
                writebytes(kept, "mine");
            tlangeditor editor;
            ASSERT_TRUE(editor.load(file));
            QStringList expected = lines;
            if (QByteArray(encoding.name).contains("stray"))
                expected[2] = QString::fromUtf8("button_Go=L\u2019os");
            EXPECT_EQ(editor.lines, expected);
            EXPECT_TRUE(save.change(editor)) << editor.error.toStdString();
            expected = save.after;
            if (QByteArray(encoding.name).contains("stray") && expected.size() > 2)
                expected[2] = QString::fromUtf8("button_Go=L\u2019os");
            bool eightbit = false;
            EXPECT_EQ(langfilelines(readbytes(file), &eightbit), expected);
            EXPECT_EQ(eightbit, encoding.stayseightbit);
            EXPECT_EQ(readbytes(kept), encoding.kept == tkept::old    ? encoding.bytes
                                       : encoding.kept == tkept::mine ? QByteArray("mine")
                                                                      : QByteArray("<missing>"));
            // A second save starts from what the first one wrote.
            EXPECT_TRUE(editor.save()) << editor.error.toStdString();
            EXPECT_EQ(langfilelines(readbytes(file)), expected);
        }
    }

    // 8-bit text whose old bytes have no place, changed to a text 8-bit text cannot hold: not written.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("el_Main.lang"));
    writebytes(file, ansi);
    writebytes(file + QStringLiteral(".8bit"), "mine");
    tlangeditor editor;
    ASSERT_TRUE(editor.load(file));
    EXPECT_FALSE(editor.update(editor.rows(QStringLiteral("Go")).value(0), QString::fromUtf8("\u03a0\u03ac\u03bc\u03b5"),
                               QString()));
    EXPECT_TRUE(editor.error.contains(QStringLiteral("not saved"))) << editor.error.toStdString();
    EXPECT_EQ(readbytes(file), ansi);
}

// A save never writes a file larger than any language file, which no window and no editor would read
// again: 8-bit text that would outgrow the bound as UTF-8 stays 8-bit text; text that can be neither
// is not saved, the reason said, and the file stays as it was.
TEST(LangEditorEncodings, ASaveNeverWritesAFileLargerThanAnyLanguageFile)
{
    // Accents take one byte in Windows-1252 and two in UTF-8; CJK takes two in UTF-16 and three in UTF-8.
    const QByteArray ansi = "[Main]\r\nlabel_Cafe=Trac\xE9s\r\nbutton_Go=Los\r\nmemo_Pad=" +
                            QByteArray(maxlangfilebytes * 9 / 16, '\xE9') + "\r\n";
    const QString cjk = QStringLiteral("[Main]\r\nbutton_Go=Los\r\nmemo_Pad=") +
                        QString(maxlangfilebytes * 11 / 32, QChar(0x6F22)) + QStringLiteral("\r\n");
    const struct {
        const char *name;
        QByteArray bytes;
        QString go; // the new text of button_Go
        bool saved;
    } rows[] = {
        {"Windows-1252 that grows past the bound as UTF-8", ansi, QStringLiteral("Aller"), true},
        {"Windows-1252 changed to a text 8-bit text cannot hold", ansi, QString::fromUtf8("\u03a0\u03ac\u03bc\u03b5"),
         false},
        {"UTF-16 that grows past the bound as UTF-8", utf16(cjk, true), QStringLiteral("Aller"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_LE(row.bytes.size(), maxlangfilebytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("fr_Main.lang"));
        writebytes(file, row.bytes);
        tlangeditor editor;
        ASSERT_TRUE(editor.load(file)) << editor.error.toStdString();
        QStringList expected = editor.lines;
        const tlangrow go = editor.rows(QStringLiteral("Los")).value(0);
        ASSERT_GE(go.index, 0);
        expected[go.index] = QStringLiteral("button_Go=") + row.go;
        EXPECT_EQ(editor.update(go, row.go, QString()), row.saved) << editor.error.toStdString();
        EXPECT_LE(QFileInfo(file).size(), maxlangfilebytes);
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".8bit")));
        tlangeditor again;
        EXPECT_TRUE(again.load(file)) << again.error.toStdString();
        if (row.saved) {
            EXPECT_EQ(again.lines, expected);
        } else {
            EXPECT_TRUE(editor.error.contains(QStringLiteral("never read again"))) << editor.error.toStdString();
            EXPECT_TRUE(readbytes(file) == row.bytes);
        }
    }
}

// A file larger than any language file is neither read whole nor written over: the editor holds no
// line of it, says why, and no change reaches the file.
TEST(LangEditorEncodings, AFileLargerThanAnyLanguageFileIsNeitherReadNorReplaced)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fr_Main.lang"));
    QByteArray bytes = "button_Go=Los\r\n";
    bytes += QByteArray(4 * 1024 * 1024, 'x');
    writebytes(file, bytes);
    tlangeditor editor;
    EXPECT_FALSE(editor.load(file));
    EXPECT_TRUE(editor.lines.isEmpty());
    EXPECT_TRUE(editor.error.contains(QStringLiteral("not read"))) << editor.error.toStdString();
    editor.lines << QStringLiteral("button_Go=Aller");
    EXPECT_FALSE(editor.save());
    EXPECT_FALSE(editor.bulktranslate([](const QString &text) { return text; }));
    EXPECT_TRUE(readbytes(file) == bytes);

    // A file not there yet is made by the first save.
    const QString fresh = dir.filePath(QStringLiteral("fr_Shared.lang"));
    EXPECT_FALSE(editor.load(fresh));
    EXPECT_TRUE(editor.error.isEmpty());
    editor.lines << QStringLiteral("button_Go=Aller");
    EXPECT_TRUE(editor.save()) << editor.error.toStdString();
    EXPECT_EQ(readbytes(fresh), QByteArray("button_Go=Aller\r\n"));
}

} // namespace

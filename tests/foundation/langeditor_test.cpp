#include "foundation/langeditor.h"

#include "common/testsupport.h"
#include "httptestserver.h"
#include "platform/qtprint.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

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

} // namespace

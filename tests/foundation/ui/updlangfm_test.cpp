#include "foundation/ui/updlangfm.h"

#include "common/testsupport.h"
#include "platform/qtprint.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{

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
    form.controlname = QStringLiteral("Help");
    form.loaddata(QString());
    EXPECT_EQ(form.Languageed->text(), QStringLiteral("de"));
    ASSERT_EQ(form.Langlv->topLevelItemCount(), 3);
    EXPECT_EQ(form.Langlv->currentItem(), form.Langlv->topLevelItem(2))
        << "the control under the mouse is found";

    form.LanglvClick();
    EXPECT_TRUE(form.langcontentmemo->isVisibleTo(&form));
    EXPECT_EQ(form.langcontentmemo->toPlainText(), QStringLiteral("One\nTwo"));
    form.langcontentmemo->setPlainText(QStringLiteral("Eins\nZwei"));
    form.Langupdbtn->click();
    EXPECT_TRUE(readtext(file).contains(QStringLiteral("memo_Help=Eins|Zwei\r\n")));

    form.FilterEd->setText(QStringLiteral("btn"));
    form.FilterBtn->click();
    ASSERT_EQ(form.Langlv->topLevelItemCount(), 1);
    form.Langlv->setCurrentItem(form.Langlv->topLevelItem(0));
    form.LanglvClick();
    form.Langcontented->setText(QStringLiteral("Hochladen"));
    form.Langupdbtn->click();
    EXPECT_EQ(readtext(file),
              QStringLiteral("[Tracer]\r\nbutton_Uploadbtn=Hochladen\r\nlabel_Uploadlbl=Hochladen:\r\n"
                             "memo_Help=Eins|Zwei\r\n"));
    form.Langlv->setCurrentItem(form.Langlv->topLevelItem(0));
    form.Deletebtn->click();
    EXPECT_FALSE(readtext(file).contains(QStringLiteral("Uploadbtn")));
    EXPECT_TRUE(readtext(file).contains(QStringLiteral("label_Uploadlbl")));
}

TEST(LanguageEditorWindow, ANewLanguageStartsFromTheDefaultScreensAndKeepsItsOwn)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("Default_Main.lang"), "[Main]\r\nbutton_Okbtn=OK\r\n");
    write(QStringLiteral("Default_Shared.lang"), "[Shared]\r\nlabel_Titlelbl=Title\r\n");
    write(QStringLiteral("fr_Shared.lang"), "[Shared]\r\nlabel_Titlelbl=Titre\r\n");
    TUpdLangfm form;
    form.langfolder = folder;
    form.callingform = QStringLiteral("Tracer");
    form.callingscreen = QStringLiteral("Orbilex");
    form.langfile = folder + QStringLiteral("fr_Tracer.lang");
    form.loaddata(QString());

    EXPECT_EQ(form.Languageed->text(), QStringLiteral("fr"));
    // The missing screen is made from its default; the translated one is left as it is.
    EXPECT_EQ(readtext(folder + QStringLiteral("fr_Main.lang")),
              QStringLiteral("[Main]\r\nbutton_Okbtn=OK\r\n"));
    EXPECT_TRUE(readtext(folder + QStringLiteral("fr_Shared.lang")).contains(QStringLiteral("Titre")));
    ASSERT_EQ(form.LangfileCB->count(), 3);
    EXPECT_EQ(form.LangfileCB->itemText(0), QStringLiteral("Orbilex"));
    EXPECT_EQ(form.Langlv->topLevelItemCount(), 0) << "the window's own file does not exist yet";

    // Choosing a screen opens its file; the first entry goes back to the window's file.
    form.LangfileCB->setCurrentIndex(2);
    emit form.LangfileCB->activated(2);
    ASSERT_EQ(form.Langlv->topLevelItemCount(), 1);
    EXPECT_EQ(form.Langlv->topLevelItem(0)->text(2), QStringLiteral("Titre"));
    EXPECT_FALSE(form.Addnewbtn->isVisibleTo(&form));
}

} // namespace

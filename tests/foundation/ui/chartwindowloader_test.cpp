// The loader of the chart window module: a module that cannot be loaded is reported to the user and
// logged, and nothing is shown (the window itself is tested in chartwindow_test.cpp, and loaded from
// the real module in tests/app/chartwindowmodule_test.cpp).

#include "common/testsupport.h"
#include "foundation/ui/chartwindowloader.h"
#include "foundation/ui/scripteddialogs.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

TEST(ChartWindowLoader, AModuleThatCannotBeLoadedIsReportedAndNothingShown)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A file of that name that is no library at all.
    const QString notalibrary = folder.filePath(QStringLiteral("orbilex_chartwindow.so"));
    QFile text(notalibrary);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a module\n");
    text.close();

    const QString missing = folder.filePath(QStringLiteral("missing/orbilex_chartwindow.so"));
    for (const QString &path : {missing, notalibrary}) {
        SCOPED_TRACE(path.toStdString());
        QTreeWidget view;
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        testsupport::ExpectLog logged(QStringLiteral("The chart window could not be loaded"));
        EXPECT_FALSE(showchartwindowfrom(path, &view, QStringLiteral("Jobs")));
        EXPECT_TRUE(logged.seen());
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.lastquestion().dlgtype, tmsgdlgtype::warning);
        EXPECT_TRUE(
            dialogs.lastquestion().message.startsWith(QStringLiteral("The chart window could not be loaded")))
            << dialogs.lastquestion().message.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace

// The chart window loaded from its module as the program loads it: the module finds what it calls of
// the program's libraries in the program (here the test program, which exports its functions as the
// program does) and shows the window modally.

#include "common/testsupport.h"
#include "foundation/ui/chartwindowloader.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

TEST(ChartWindowModule, LoadsAndShowsTheWindowModally)
{
    QTreeWidget view;
    view.setHeaderLabels({QStringLiteral("Lab"), QStringLiteral("Value")});
    view.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("A"), QStringLiteral("1")}));

    QString shownclass;
    QString shownparentof;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        closer.stop();
        shownclass = QString::fromLatin1(dialog->metaObject()->className());
        shownparentof = dialog->parentWidget() == view.window() ? QStringLiteral("view") : QString();
        dialog->reject();
    });
    closer.start();
    EXPECT_TRUE(
        showchartwindowfrom(QStringLiteral(ORBILEX_CHARTWINDOW_MODULE_FILE), &view, QStringLiteral("Jobs")));
    EXPECT_EQ(shownclass, "Tzychartfm");
    EXPECT_EQ(shownparentof, "view");
}

} // namespace

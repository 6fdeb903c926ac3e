// The anchor of the start-up benchmark: a trivial widgets program that shows one main window and
// reports its first appearance the way the program does.

#include "app/firstwindowstamp.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()
        ->addMenu(QStringLiteral("File"))
        ->addAction(QStringLiteral("Exit"), &app, &QApplication::quit);
    window.setCentralWidget(new QLabel(QStringLiteral("Anchor"), &window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(800, 600);
    reportfirstwindow(&window);
    window.show();
    return app.exec();
}

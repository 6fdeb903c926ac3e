// Program entry.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbilex"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orbilex"));
    auto *label = new QLabel(QStringLiteral("Orbilex"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 600);
    window.show();
    return app.exec();
}

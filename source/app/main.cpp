// Program entry: the application, the main window and the message loop.

#include "app/programservices.h"
#include "app/tracerfm.h"
#include "foundation/conversions.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "platform/serialports.h"

#include <QApplication>

namespace
{
// For running without a tracer: ORBILEX_PORTS="5=/path/to/pty[,6=/dev/ttyUSB3]" points port numbers
// at devices, such as the pseudo-terminal of the tracer simulator.
void mapportsfromenvironment()
{
    const QString mapping = qEnvironmentVariable("ORBILEX_PORTS");
    for (const QString &entry : mapping.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        bool ok = false;
        const int port = entry.left(eq).trimmed().toInt(&ok);
        if (eq > 0 && ok && port >= 1)
            platform::setPortDevice(port, entry.mid(eq + 1).trimmed());
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbilex"));
    QStringList params = QApplication::arguments();
    if (!params.isEmpty())
        params.removeFirst();
    setcommandlineparams(params);
    initformatsettings();
    mapportsfromenvironment();
    installprogramservices();

    TTracerfm tracerfm;
    setmainform(&tracerfm);
    tracerfm.show();
    const int result = app.exec();
    setmainform(nullptr);
    return result;
}

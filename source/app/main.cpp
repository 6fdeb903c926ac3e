// Program entry: the application, the main window and the message loop.

#include "app/editors/editorwindows.h"
#include "app/firstwindowstamp.h"
#include "app/orderlibrarystartup.h"
#include "app/programservices.h"
#include "app/services/webviewloader.h"
#include "app/tracerfm.h"
#include "foundation/conversions.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "platform/serialports.h"

#include <QApplication>

#include <malloc.h>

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
    // Every job read and written frees its buffers again; handing the heap top back to the system
    // after each one (and asking for it again for the next) costs more than the job itself.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#ifdef ORBILEX_WEBVIEW_MODULE
    preparewebview();
#endif
    QApplication app(argc, argv);
#ifdef ORBILEX_WEBVIEW_MODULE
    // The web view module beside the program, loaded when the first web window opens.
    installwebviewloader(QCoreApplication::applicationDirPath() + QStringLiteral("/" ORBILEX_WEBVIEW_MODULE));
#endif
    QApplication::setApplicationName(QStringLiteral("Orbilex"));
    QStringList params = QApplication::arguments();
    if (!params.isEmpty())
        params.removeFirst();
    setcommandlineparams(params);
    initformatsettings();
    mapportsfromenvironment();
    installprogramservices();
    // The order library's units, after the application object (the layout unit reads the printer).
    torderlibraryunits orderlibrary;

    TTracerfm tracerfm;
    teditorwindows editors(&tracerfm);
    tracerfm.Editorwindows = &editors;
    setmainform(&tracerfm);
    reportfirstwindow(&tracerfm);
    tracerfm.show();
    const int result = app.exec();
    setmainform(nullptr);
    return result != 0 ? result : tracerfm.exitstatus();
}

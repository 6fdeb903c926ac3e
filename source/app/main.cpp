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
#include "platform/leakcheck.h"
#include "platform/serialports.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>
#include <utility>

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
// Runs a start once the window is on screen (queued behind its first paint), and at the latest when
// the window's start timer fires, before the start routine runs.
class afterfirstwindow : public QObject
{
public:
    afterfirstwindow(TTracerfm &window, std::function<void()> start) : m_start(std::move(start))
    {
        window.Starttimer->installEventFilter(this);
        if (QWindow *handle = window.windowHandle())
            handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            run();
        else if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    void run()
    {
        if (m_start)
            std::exchange(m_start, nullptr)();
    }

    std::function<void()> m_start;
};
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
    // The order library's units, after the application object (the layout unit reads the printer,
    // which loads the print system): nothing in the first window needs them, so they start once it is
    // on screen. They stop after the window has gone.
    std::optional<torderlibraryunits> orderlibrary;

    TTracerfm tracerfm;
    teditorwindows editors(&tracerfm);
    tracerfm.Editorwindows = &editors;
    setmainform(&tracerfm);
    reportfirstwindow(&tracerfm, true);
    tracerfm.show();
    afterfirstwindow orderlibrarystart(tracerfm, [&orderlibrary] { orderlibrary.emplace(); });
    const int result = app.exec();
    setmainform(nullptr);
    const int status = result != 0 ? result : tracerfm.exitstatus();
    // The message loop has ended and every thread is idle: check for leaks now, not during shut-down.
    platform::checkleaksnow();
    return status;
}

// Test main for the program's own web view: a home of its own, a virtual X server on a display it
// finds free itself (Xvfb -displayfd), the web view module installed as the program installs it, then
// every GoogleTest case.

#include "app/services/webviewloader.h"
#include "common/testsupport.h"
#include "common/virtualdisplay.h"
#include "webenginestart.h"

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace webenginestart
{
loadstate atstart;

loadstate now()
{
    loadstate s;
    QFile maps(QStringLiteral("/proc/self/maps"));
    s.engine = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    s.sharedgl = QOpenGLContext::globalShareContext() && QOpenGLContext::globalShareContext()->isValid();
    return s;
}
} // namespace webenginestart

int main(int argc, char **argv)
{
    const testsupport::PrivateHome home;
    if (!home.valid())
        return 1;
    const virtualdisplay display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "The virtual X server (Xvfb) did not start.\n");
        return 1;
    }
    qputenv("DISPLAY", display.name());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Drawn in software: the virtual display has no graphics card, and the GL driver the view would
    // load is unloaded before the leak check, which then reports what it allocated without a name.
    qputenv("QT_QUICK_BACKEND", "software");
    // The X server's software GL driver is still loaded for the window's context and unloaded before
    // the leak check; kept loaded, what it keeps until the end carries its name (and its allowance).
    ::dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    // The engine's sandbox needs kernel features a container may not offer; the pages served here are
    // the test's own. As root the program's own loader must turn it off (the test shows it does).
    if (::geteuid() != 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    preparewebview();
    QApplication app(argc, argv);
    installwebviewloader(QStringLiteral(ORBILEX_WEBVIEW_MODULE_FILE));
    webenginestart::atstart = webenginestart::now();
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installErrorHook();
    return RUN_ALL_TESTS();
}

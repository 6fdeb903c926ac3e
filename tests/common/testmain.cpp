// Test main: a home of its own, a QApplication on the offscreen platform, then every GoogleTest case.

#include "platform/leakcheck.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>


int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Whatever a test forgets to redirect lands in this run's own folders, never in the user's.
    const testsupport::PrivateHome home;
    if (!home.valid())
        return 1;
    QApplication app(argc, argv);
    // A process a test started to run one of its children, not the tests.
    int childexit = 0;
    if (testsupport::runChild(childexit)) {
        platform::checkleaksnow();
        return childexit;
    }
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installErrorHook();
    const int result = RUN_ALL_TESTS();
    // The leak check runs here, while every thread the tests left is idle, rather than at exit, where
    // threads that the application's shut-down is ending can vanish under the checker and crash it.
    platform::checkleaksnow();
    return result;
}

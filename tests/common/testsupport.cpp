#include "testsupport.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace testsupport
{

namespace
{
ExpectLog *g_expected = nullptr;

void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg) {
        return;
    }
    for (ExpectLog *e = g_expected; e != nullptr; e = e->m_outer) {
        if (text.contains(e->m_fragment)) {
            e->m_seen = true;
            return;
        }
    }
    // Chatter of Qt's own platform plugins is not the program's.
    if (text.startsWith(QLatin1String("QStandardPaths")) ||
        text.contains(QLatin1String("propagateSizeHints"))) {
        return;
    }
    ADD_FAILURE() << "unexpected logged error: " << text.toStdString();
}
} // namespace

ExpectLog::ExpectLog(const QString &fragment) : m_fragment(fragment), m_outer(g_expected)
{
    g_expected = this;
}

ExpectLog::~ExpectLog()
{
    g_expected = m_outer;
    EXPECT_TRUE(m_seen) << "expected a logged message containing: " << m_fragment.toStdString();
}

void installErrorHook()
{
    qInstallMessageHandler(handler);
}

QString dataPath(const QString &relative)
{
    return qEnvironmentVariable("ORBILEX_TEST_DATA") + QLatin1Char('/') + relative;
}

} // namespace testsupport

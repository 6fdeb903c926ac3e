#include "testsupport.h"

#include <QDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport
{

PrivateHome::PrivateHome()
{
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray pattern = base + "/orbilex-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    m_root = QString::fromLocal8Bit(pattern);
    const QString folders[][2] = {{"HOME", ""},
                                  {"XDG_CONFIG_HOME", "/.config"},
                                  {"XDG_DATA_HOME", "/.local/share"},
                                  {"XDG_CACHE_HOME", "/.cache"},
                                  {"XDG_STATE_HOME", "/.local/state"},
                                  {"XDG_RUNTIME_DIR", "/run"},
                                  {"TMPDIR", "/tmp"}};
    for (const auto &[name, sub] : folders) {
        const QString path = m_root + sub;
        QDir().mkpath(path);
        qputenv(name.toLatin1().constData(), QFile::encodeName(path));
    }
    QFile::setPermissions(m_root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

PrivateHome::~PrivateHome()
{
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}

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

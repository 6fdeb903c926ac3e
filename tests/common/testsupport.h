#pragma once
// Shared test helpers: the error hook and temporary folders.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport
{

// Any qWarning/qCritical that a test does not expect fails that test. A test that expects
// one creates an ExpectLog naming a piece of the text; it fails if nothing matching came.
class ExpectLog
{
public:
    explicit ExpectLog(const QString &fragment);
    ~ExpectLog();
    ExpectLog(const ExpectLog &) = delete;
    ExpectLog &operator=(const ExpectLog &) = delete;
    bool seen() const { return m_seen; }

public:
    QString m_fragment;
    bool m_seen = false;
    ExpectLog *m_outer = nullptr;
};

// Installs the message handler and the listener; called by the test main.
void installErrorHook();

// A path inside the tests' data folder (tests/data).
QString dataPath(const QString &relative);

} // namespace testsupport

/*
 * Redirects the local data folder to a temporary one and holds the clock at a fixed time for each
 * test. SetUp has to run before the file helpers are used, because they build their paths from
 * m_local. TearDown lifts the redirection while the temporary folder still exists.
 */
#pragma once
// A local data folder of the test's own; getlocalfolder() answers it while the fixture lives.

#include "foundation/folders.h"
#include "platform/clock.h"
#include "platform/specialfolders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// Failure messages stream texts.
inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << text.toStdString();
}

class LocalFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::setLocalFolderOverride(m_dir.path() + QLatin1Char('/'));
        m_local = getlocalfolder();
    }
    void TearDown() override { platform::setLocalFolderOverride(QString()); }

    QByteArray readfile(const QString &name) const
    {
        QFile f(m_local + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writefile(const QString &name, const QByteArray &data) const
    {
        QFile f(m_local + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    bool exists(const QString &name) const { return QFile::exists(m_local + name); }

    QTemporaryDir m_dir;
    QString m_local;
    // Must stay declared before m_clockguard, which refers to it: members are destroyed in reverse
    // order, so the guard goes first.
    platform::FakeClock m_clock{QDateTime(QDate(2025, 6, 1), QTime(12, 0))};
    platform::ClockOverride m_clockguard{m_clock};
};

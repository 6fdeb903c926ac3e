#pragma once
// Fixtures for the configuration tests: a program folder of the test's own (so the files folder lies in
// a temporary folder) and known number formats.

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "platform/formatsettings.h"
#include "platform/specialfolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace configtest
{

inline platform::FormatSettings formats(QChar decimal)
{
    platform::FormatSettings f;
    f.decimalSeparator = decimal;
    f.thousandSeparator = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    f.listSeparator = decimal == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    return f;
}

// Puts the given decimal mark in force as both the user's and the system's.
class ScopedFormats
{
public:
    explicit ScopedFormats(QChar decimal) : m_user(formats(decimal))
    {
        initformatsettingsfrom(formats(decimal));
    }

private:
    FormatGlobalsScope m_globals;
    platform::ScopedUserFormatSettings m_user;
};

class FilesFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::setFolderOverride(platform::SpecialFolder::ProgramFolder, path("prog"));
        ASSERT_TRUE(QDir().mkpath(path("prog/files")));
        resetfilesfolder();
    }
    void TearDown() override
    {
        platform::clearFolderOverrides();
        resetfilesfolder();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString filespath(const QString &name) const { return path(QStringLiteral("prog/files/") + name); }
    static void writefile(const QString &name, const QByteArray &bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readfile(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    ScopedFormats m_formats{QLatin1Char('.')};
};

} // namespace configtest

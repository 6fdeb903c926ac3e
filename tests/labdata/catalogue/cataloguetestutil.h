#pragma once
// Number formats for the catalogue tests: every test runs with a known decimal mark and list separator.

#include "foundation/conversions.h"
#include "platform/formatsettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cataloguetest
{

inline platform::FormatSettings formats(QChar decimal, QChar list)
{
    platform::FormatSettings f;
    f.decimalSeparator = decimal;
    f.thousandSeparator = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    f.listSeparator = list;
    return f;
}

// Puts the given marks in force as both the user's and the system's settings.
class ScopedFormats
{
public:
    ScopedFormats(QChar decimal, QChar list) : m_user(formats(decimal, list))
    {
        initformatsettingsfrom(formats(decimal, list));
    }

private:
    FormatGlobalsScope m_globals;
    platform::ScopedUserFormatSettings m_user;
};

class CatalogueTest : public ::testing::Test
{
protected:
    ScopedFormats dotformats{QLatin1Char('.'), QLatin1Char(',')};
};

} // namespace cataloguetest

/*
 * Checks looking up a setting through the shared table: with none set the caller's default comes
 * back, and with one set the stored value does, whatever the letter case of the id.
 */
#include "foundation/settingstable.h"

#include <QHash>
#include <gtest/gtest.h>

namespace
{

// A table as the laboratory data layer keeps it: ids stored upper-cased.
class fakesettings : public settingstablesource
{
public:
    QHash<QString, QString> values;
    std::optional<QString> findvalue(const QString &settingid) const override
    {
        // The asked id is upper-cased to match the stored keys, so smtpserver and SmtpServer both
        // find SMTPSERVER.
        const auto it = values.constFind(settingid.toUpper());
        if (it == values.constEnd()) {
            return std::nullopt;
        }
        return *it;
    }
};

} // namespace

TEST(settingstable, lookupswithandwithoutatable)
{
    ASSERT_EQ(sharedsettingstable(), nullptr);
    EXPECT_EQ(findsettingvalue(sharedsettingstable(), QStringLiteral("smtpserver"), QStringLiteral("def")),
              QStringLiteral("def"));

    fakesettings table;
    table.values.insert(QStringLiteral("SMTPSERVER"), QStringLiteral("mail.example.test"));
    // A stored empty value must come back as empty, while absent, which has no entry, gives def.
    table.values.insert(QStringLiteral("EMPTY"), QString());
    setsharedsettingstable([&table]() -> settingstablesource * { return &table; });
    EXPECT_EQ(sharedsettingstable(), &table);

    struct lookup {
        const char *id;
        const char *expected;
    } const cases[] = {{"smtpserver", "mail.example.test"},
                       {"SmtpServer", "mail.example.test"},
                       {"empty", ""},
                       {"absent", "def"}};
    for (const lookup &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(findsettingvalue(sharedsettingstable(), QLatin1String(c.id), QStringLiteral("def")),
                  QLatin1String(c.expected));
    }
    EXPECT_EQ(table.values.size(), 2);

    // The getter refers to the local table, so it is cleared before table goes out of scope.
    setsharedsettingstable({});
    EXPECT_EQ(sharedsettingstable(), nullptr);
}

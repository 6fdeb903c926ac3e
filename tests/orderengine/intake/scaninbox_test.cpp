// The scan inbox's split touches only the program's own files, and a list it cannot name whole is
// refused whole, the sweep of stale temporaries going on.

#include "orderengine/intake/scaninbox.h"

#include "foundation/fileroutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

struct tinboxcase {
    const char *name;
    QString listbase;   // the list "<listbase>.filesurl"; empty for none
    int orders;         // how many orders the list holds
    QByteArray foreign; // a file of someone else's named like a journal, with these bytes
    bool split;         // the list is split into its orders
    bool refusedlogged; // a log line says the list's orders cannot be named
};

void age(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * staletempage),
                                 QFileDevice::FileModificationTime));
}

// Two scans an hour apart: what each leaves in the inbox is checked after the second.
TEST(ScanInbox, OnlyOwnJournalsAreTouchedAndAListThatCannotBeNamedIsRefusedWhole)
{
    const QString longbase(246, QLatin1Char('c')); // "<base>.filesurl" is 255 bytes
    const tinboxcase cases[] = {
        {"foreign journal alone", {}, 0, "my notes\r\n", false, false},
        {"foreign journal beside a list", QStringLiteral("b"), 3, "abc", true, false},
        {"255-byte list of 10000 orders", longbase, 10000, {}, false, true},
        {"255-byte list of 10000 orders beside a foreign journal", longbase, 10000, "x", false, true},
    };
    for (const tinboxcase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString inbox = tmp.path() + QStringLiteral("/");
        const QString foreign = inbox + QStringLiteral("abcd1234.split");
        if (!c.foreign.isEmpty()) {
            ASSERT_TRUE(writebytestofile(c.foreign, foreign));
        }
        QByteArray list;
        for (int n = 1; n <= c.orders; ++n)
            list += "user=O" + QByteArray::number(n) + "\r\n";
        const QString listpath = inbox + c.listbase + QStringLiteral(".filesurl");
        if (!c.listbase.isEmpty()) {
            ASSERT_TRUE(writebytestofile(list, listpath));
        }
        // A temporary another write left an hour ago: the sweep takes it.
        const QString stale = inbox + QStringLiteral("x.oma.k2k2k2k2.$$$");
        ASSERT_TRUE(writebytestofile("left", stale));
        age(stale);
        // A user's own names as old, a little short of the program's temporaries or a little past them.
        const QStringList users{QStringLiteral("notes.backup.$$$"), QStringLiteral("x.oma.k2k2k2k.$$$"),
                                QStringLiteral("x.oma.k2k2k2k2k.$$$")};
        for (const QString &name : users) {
            ASSERT_TRUE(writebytestofile("the user's", inbox + name));
            age(inbox + name);
        }

        QStringList log;
        splitscanlists(inbox, [&log](const QString &line) { log << line; });
        ASSERT_TRUE(writebytestofile("left", stale));
        age(stale);
        splitscanlists(inbox, [&log](const QString &line) { log << line; });

        EXPECT_FALSE(QFile::exists(stale)) << "the sweep goes on";
        if (!c.foreign.isEmpty()) {
            EXPECT_EQ(loadfilebytes(foreign), c.foreign) << "someone else's file is left alone";
        }
        QStringList left = QDir(inbox).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("abcd1234.split"));
        for (const QString &name : users) {
            EXPECT_EQ(loadfilebytes(inbox + name), "the user's") << name.toStdString();
            left.removeAll(name);
        }
        if (c.split) {
            EXPECT_EQ(left.size(), c.orders);
            EXPECT_EQ(loadfilebytes(inbox + c.listbase + QStringLiteral("-%1.url").arg(c.orders)),
                      "user=O" + QByteArray::number(c.orders) + "\r\n");
        } else if (!c.listbase.isEmpty()) {
            EXPECT_EQ(left.size(), 1) << "refused whole, nothing else left";
            EXPECT_TRUE(left.contains(QFileInfo(listpath).fileName()));
            EXPECT_EQ(loadfilebytes(listpath), list);
        }
        const bool logged =
            log.filter(QStringLiteral("Cannot name the 10000 orders of ") + listpath).size() == 2;
        EXPECT_EQ(logged, c.refusedlogged) << log.join(QLatin1Char('\n')).left(2000).toStdString();
    }
}

} // namespace

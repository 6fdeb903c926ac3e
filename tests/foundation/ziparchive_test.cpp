#include "foundation/ziparchive.h"

#include "common/testsupport.h"
#include "platform/qtprint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

QString writefile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
}

TEST(ZipArchive, AddsExistingFilesAndReplacesEntriesOfTheSameName)
{
    QTemporaryDir dir;
    QByteArray big;
    for (int i = 0; i < 100000; ++i)
        big += static_cast<char>(i % 251);
    const QString a = writefile(dir, QStringLiteral("a.bmp"), big);
    const QString b = writefile(dir, QStringLiteral("b.log"), "log\r\n");
    const QString empty = writefile(dir, QStringLiteral("empty.ini"), QByteArray());
    const QString archive = dir.filePath(QStringLiteral("out.zip"));

    ASSERT_TRUE(addfilestozip(archive, {a, dir.filePath(QStringLiteral("missing.txt")), b, empty}));
    bool ok = false;
    auto entries = readzipentries(archive, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], qMakePair(QStringLiteral("a.bmp"), big));
    EXPECT_EQ(entries[1], qMakePair(QStringLiteral("b.log"), QByteArray("log\r\n")));
    EXPECT_EQ(entries[2], qMakePair(QStringLiteral("empty.ini"), QByteArray()));

    // Adding again: the changed file replaces its entry, a new one is appended.
    writefile(dir, QStringLiteral("b.log"), "second");
    const QString c = writefile(dir, QString::fromUtf8("c \xc3\xa9.txt"), "c");
    ASSERT_TRUE(addfilestozip(archive, {b, c}));
    entries = readzipentries(archive, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[1].second, QByteArray("second"));
    EXPECT_EQ(entries[3].first, QString::fromUtf8("c \xc3\xa9.txt"));
}

TEST(ZipArchive, ABrokenArchiveIsLeftAsItWas)
{
    QTemporaryDir dir;
    const QString archive = writefile(dir, QStringLiteral("bad.zip"), "not a zip");
    const QString a = writefile(dir, QStringLiteral("a.txt"), "a");
    QString error;
    EXPECT_FALSE(addfilestozip(archive, {a}, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "not a zip");
    bool ok = true;
    readzipentries(archive, &ok);
    EXPECT_FALSE(ok);
}

} // namespace

#include "foundation/ziparchive.h"

#include "common/testsupport.h"
#include "platform/qtprint.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

TEST(ZipArchive, MakesTheArchiveOfTheGivenFilesAloneAndNamesThoseLeftOut)
{
    QTemporaryDir dir;
    QByteArray big;
    for (int i = 0; i < 100000; ++i)
        big += static_cast<char>(i % 251);
    const QString a = writefile(dir, QStringLiteral("a.bmp"), big);
    const QString b = writefile(dir, QStringLiteral("b.log"), "log\r\n");
    const QString empty = writefile(dir, QStringLiteral("empty.ini"), QByteArray());
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    const QString archive = dir.filePath(QStringLiteral("out.zip"));

    QStringList leftout;
    ASSERT_TRUE(makezip(archive, {a, missing, b, empty}, nullptr, -1, &leftout));
    EXPECT_EQ(leftout, QStringList{missing});
    bool ok = false;
    auto entries = readzipentries(archive, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], qMakePair(QStringLiteral("a.bmp"), big));
    EXPECT_EQ(entries[1], qMakePair(QStringLiteral("b.log"), QByteArray("log\r\n")));
    EXPECT_EQ(entries[2], qMakePair(QStringLiteral("empty.ini"), QByteArray()));

    // Made again of other files: the archive holds those alone, none of its earlier entries (a file
    // missing now is never stood in for by the earlier archive's), the later of two of one name.
    writefile(dir, QStringLiteral("b.log"), "second");
    const QString c = writefile(dir, QString::fromUtf8("c \xc3\xa9.txt"), "c");
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    const QString otherc = writefile(dir, QString::fromUtf8("sub/c \xc3\xa9.txt"), "other c");
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(makezip(archive, {a, b, c, otherc}, nullptr, -1, &leftout));
    EXPECT_EQ(leftout, QStringList{a});
    entries = readzipentries(archive, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], qMakePair(QStringLiteral("b.log"), QByteArray("second")));
    EXPECT_EQ(entries[1], qMakePair(QString::fromUtf8("c \xc3\xa9.txt"), QByteArray("other c")));
}

// An archive given a file in a process of its own: "<archive>|<file>".
int zipadder(const QString &argument)
{
    const QStringList parts = argument.split(QLatin1Char('|'));
    return makezip(parts.value(0), {parts.value(1)}) ? 0 : 2;
}
const bool zipadderregistered = testsupport::registerChild("zipadder", zipadder);

// Killed as it puts the new archive in place, the writer leaves the old archive whole under its own
// name: the new one takes its place in one step or not at all.
TEST(ZipArchive, AWriteKilledAsTheNewArchiveTakesItsPlaceLeavesTheOldOne)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("logs.zip"));
    const QString a = writefile(dir, QStringLiteral("a.log"), "first");
    ASSERT_TRUE(makezip(archive, {a}));
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QString b = writefile(dir, QStringLiteral("b.log"), "second");
    QProcess child;
    testsupport::startChild(child, "zipadder", archive + QLatin1Char('|') + b,
                            {QStringLiteral("/usr/bin/env"), QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
                             QStringLiteral("/usr/bin/strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                             QStringLiteral("trace=rename,renameat,renameat2"), QStringLiteral("-e"),
                             QStringLiteral("inject=rename,renameat,renameat2:signal=KILL:when=1")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the write was not killed at a rename";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the archive is gone";
    EXPECT_EQ(file.readAll(), before);
}

// Nothing of an archive at the name is read: a broken one is replaced as a whole one is. An archive that
// cannot be written is said.
TEST(ZipArchive, ABrokenArchiveIsReplacedAndAnArchiveThatCannotBeWrittenIsSaid)
{
    QTemporaryDir dir;
    const QString archive = writefile(dir, QStringLiteral("bad.zip"), "not a zip");
    const QString a = writefile(dir, QStringLiteral("a.txt"), "a");
    ASSERT_TRUE(makezip(archive, {a}));
    bool ok = false;
    EXPECT_EQ(readzipentries(archive, &ok),
              (QList<QPair<QString, QByteArray>>{{QStringLiteral("a.txt"), "a"}}));
    EXPECT_TRUE(ok);

    QString error;
    EXPECT_FALSE(makezip(dir.filePath(QStringLiteral("nofolder/x.zip")), {a}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nofolder"))));
}

} // namespace

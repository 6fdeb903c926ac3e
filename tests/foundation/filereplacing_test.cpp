// Every routine that writes, copies, moves, renames or deletes a file, against the four things a
// folder may hold for it: a file whose name differs only in letter case, a file of the same name, a
// full disk and a read-only folder. Every file of the folders is compared before and after.

#include "foundation/fileroutines.h"

#include "common/smalldisk.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace
{

using testsupport::changedfiles;
using testsupport::filesunder;

enum class tcondition { twin, samename, fulldisk, readonly };

const char *conditionname(tcondition c)
{
    switch (c) {
    case tcondition::twin:
        return "a file differing only in letter case";
    case tcondition::samename:
        return "a file of the same name";
    case tcondition::fulldisk:
        return "a full disk";
    case tcondition::readonly:
        return "a read-only folder";
    }
    return "";
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A routine's road: it writes (or moves, renames) `newbytes` to `target`, the source (when it needs
// one) lying at `source`; true when it says it succeeded.
struct troutine {
    const char *name;
    // What the routine does to the target: writes the new bytes, or deletes it.
    bool deletes;
    // A rename refuses a name that is taken.
    bool refusestaken;
    // The source lies in the target's folder (a rename), else in a folder of its own.
    bool sourcebeside;
    std::function<bool(const QString &source, const QString &target, const QByteArray &newbytes)> run;
};

const QByteArray newbytes = QByteArray("REQ=FIL\r\nJOB=new\r\n") + QByteArray(6000, 'n') + "\r\n";
const QByteArray oldbytes = QByteArray("REQ=FIL\r\nJOB=old\r\n") + QByteArray(9000, 'o');
const QByteArray twinbytes = QByteArray("REQ=FIL\r\nJOB=Twin\r\n") + QByteArray(3000, 't');

const troutine routines[] = {
    {"writebytestofile", false, false, false,
     [](const QString &, const QString &target, const QByteArray &bytes) {
         return writebytestofile(bytes, target);
     }},
    {"savetextasbytes", false, false, false,
     [](const QString &, const QString &target, const QByteArray &bytes) {
         return savetextasbytes(QString::fromLatin1(bytes), target);
     }},
    {"savelisttofile", false, false, false,
     [](const QString &, const QString &target, const QByteArray &bytes) {
         QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
         lines.removeLast();
         savelisttofile(lines, target);
         return lastfileerror == 0;
     }},
    {"copyfileblocks", false, false, false,
     [](const QString &source, const QString &target, const QByteArray &) {
         return copyfileblocks(source, target) == 0;
     }},
    {"copyfilereplacing", false, false, false,
     [](const QString &source, const QString &target, const QByteArray &) {
         return copyfilereplacing(source, target) == 0;
     }},
    {"movefilebycopy", false, false, false,
     [](const QString &source, const QString &target, const QByteArray &) {
         return movefilebycopy(source, target) == 0;
     }},
    {"renamediskfile", false, true, true,
     [](const QString &source, const QString &target, const QByteArray &) {
         return renamediskfile(source, target) == 0;
     }},
    {"renamenoreplace", false, true, true,
     [](const QString &source, const QString &target, const QByteArray &) {
         return renamenoreplace(source, target) == 0;
     }},
    {"erasediskfile", true, false, false,
     [](const QString &, const QString &target, const QByteArray &) { return erasediskfile(target) == 0; }},
};

} // namespace

TEST(FileReplacing, EveryRoutineTakesExactlyTheNameAskedForAndAFailureChangesNothing)
{
    const tcondition conditions[] = {tcondition::twin, tcondition::samename, tcondition::fulldisk,
                                     tcondition::readonly};
    for (const troutine &routine : routines) {
        for (const tcondition condition : conditions) {
            SCOPED_TRACE(std::string(routine.name) + " meets " + conditionname(condition));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString folder = dir.path() + QStringLiteral("/Data/");
            const QString elsewhere = dir.path() + QStringLiteral("/elsewhere/");
            QDir().mkpath(folder);
            QDir().mkpath(elsewhere);
            const bool small = condition == tcondition::fulldisk || condition == tcondition::readonly;
            std::unique_ptr<testsupport::smalldisk> disk;
            if (small) {
                disk = std::make_unique<testsupport::smalldisk>(dir.path() + QStringLiteral("/Data"), 64);
                ASSERT_TRUE(disk->mounted()) << "cannot mount a small disk: " << disk->error().toStdString();
            }
            // The target "case.oma"; its twin "Case.oma" is another job.
            const QString target = folder + QStringLiteral("case.oma");
            const QString twin = folder + QStringLiteral("Case.oma");
            const QString source = (routine.sourcebeside ? folder : elsewhere) + QStringLiteral("src.oma");
            ASSERT_TRUE(put(source, newbytes));
            if (condition == tcondition::twin) {
                ASSERT_TRUE(put(twin, twinbytes));
            } else {
                ASSERT_TRUE(put(target, oldbytes));
            }
            if (condition == tcondition::fulldisk) {
                ASSERT_TRUE(disk->fill()) << "the small disk could not be filled";
            }
            if (condition == tcondition::readonly) {
                ASSERT_TRUE(disk->makereadonly()) << "the small disk could not be made read-only";
            }
            // The folders as stored paths may spell them: "\" and another letter case.
            const QString askedtarget = dir.path() + QStringLiteral("\\DATA\\case.oma");
            const auto before = filesunder(dir.path());

            const bool ok = routine.run(source, askedtarget, newbytes);
            const auto after = filesunder(dir.path());
            const QStringList changed = changedfiles(before, after);

            switch (condition) {
            case tcondition::twin:
                // The twin stays whole; the routine acts on exactly "case.oma".
                EXPECT_EQ(after.value(QStringLiteral("Data/Case.oma")), twinbytes)
                    << changed.join(' ').toStdString();
                if (routine.deletes) {
                    EXPECT_FALSE(ok);
                    EXPECT_TRUE(changed.isEmpty()) << changed.join(' ').toStdString();
                } else {
                    EXPECT_TRUE(ok);
                    EXPECT_EQ(after.value(QStringLiteral("Data/case.oma")), newbytes);
                }
                break;
            case tcondition::samename:
                if (routine.deletes) {
                    EXPECT_TRUE(ok);
                    EXPECT_FALSE(after.contains(QStringLiteral("Data/case.oma")));
                } else if (routine.refusestaken) {
                    EXPECT_FALSE(ok);
                    EXPECT_TRUE(changed.isEmpty()) << changed.join(' ').toStdString();
                } else {
                    EXPECT_TRUE(ok);
                    EXPECT_EQ(after.value(QStringLiteral("Data/case.oma")), newbytes);
                }
                break;
            case tcondition::fulldisk:
            case tcondition::readonly: {
                // A rename and a delete need no room; every write fails and leaves the old file whole.
                const bool needsroom = !routine.deletes && !routine.sourcebeside;
                if (condition == tcondition::readonly || needsroom) {
                    EXPECT_FALSE(ok);
                    EXPECT_TRUE(changed.isEmpty()) << changed.join(' ').toStdString();
                    EXPECT_EQ(after.value(QStringLiteral("Data/case.oma")), oldbytes);
                } else if (routine.deletes) {
                    EXPECT_TRUE(ok);
                } else {
                    EXPECT_FALSE(ok) << "a rename over a taken name";
                    EXPECT_TRUE(changed.isEmpty()) << changed.join(' ').toStdString();
                }
                break;
            }
            }
            // No temporary file is left behind in any case.
            for (const QString &name : after.keys())
                EXPECT_FALSE(name.endsWith(tempfilesuffix)) << name.toStdString();
        }
    }
}

// A copy onto itself is refused; a copy onto a file that differs only in letter case is a copy.
TEST(FileReplacing, ACopyOntoItselfIsRefusedButNotOntoItsTwin)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("Case.oma"));
    ASSERT_TRUE(put(a, twinbytes));
    EXPECT_EQ(copyfileblocks(a, a), -1);
    EXPECT_EQ(copyfileblocks(a, dir.filePath(QStringLiteral("case.oma"))), 0);
    EXPECT_EQ(filesunder(dir.path()).value(QStringLiteral("case.oma")), twinbytes);
    EXPECT_EQ(filesunder(dir.path()).value(QStringLiteral("Case.oma")), twinbytes);
    // A file read under another spelling is found when no file has the exact one.
    bool ok = false;
    EXPECT_EQ(readfilebytes(dir.filePath(QStringLiteral("CASE.OMA")), &ok), twinbytes);
    EXPECT_TRUE(ok);
}

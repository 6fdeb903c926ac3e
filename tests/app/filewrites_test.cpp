// The writers of jobs outside the main window's own roads (the digitizer, the shape editor's copy, the
// measurement captures and stamps, the bad-trace mark), against the four things the folder may hold: a
// job whose name differs only in letter case, a job of the same name, a full disk and a read-only
// folder. Every file of the folder is compared before and after.

#include "app/editors/digitize.h"
#include "app/editors/shapeedit.h"
#include "app/pages/measurements.h"
#include "app/tracecheck.h"

#include "capturejobs.h"
#include "common/smalldisk.h"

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
        return "a job differing only in letter case";
    case tcondition::samename:
        return "a job of the same name";
    case tcondition::fulldisk:
        return "a full disk";
    case tcondition::readonly:
        return "a read-only folder";
    }
    return "";
}

QByteArray joined(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray oldjob()
{
    return joined(QStringList{"REQ=FIL", "JOB=old"} +
                  capturejobs::jobrecords(QString(), QStringLiteral("18.00")));
}
QByteArray twinjob()
{
    return joined(QStringList{"REQ=FIL", "JOB=Twin"} +
                  capturejobs::jobrecords(QString(), QStringLiteral("17.00")));
}
QStringList newrecords()
{
    return QStringList{"REQ=FIL", "JOB=case"} + capturejobs::jobrecords(QString(), QStringLiteral("19.00"));
}

struct twriter {
    const char *name;   // the caller
    const char *target; // the file it writes
    const char *twin;   // a file differing from it only in letter case
    // It acts on a job that is there (a stamp, a mark): that job is there in every case.
    bool actsonjob;
    // A file of the same name is kept (the writer refuses a taken name), else it is replaced.
    bool keepssame;
    const char *written; // a line the written file holds
    std::function<bool(const QString &folder, const QString &elsewhere)> run;
};

const twriter writers[] = {
    {"digitizer: tdigitizer::writejob", "case.oma", "Case.oma", false, false, "JOB=case",
     [](const QString &folder, const QString &) {
         return tdigitizer::writejob(folder + QStringLiteral("case.oma"), newrecords(), true) == 0;
     }},
    {"shape editor's copy: tshapeedit::writecopy", "case(Copy).oma", "Case(Copy).oma", false, false,
     "JOB=case",
     [](const QString &folder, const QString &) {
         tshapeedit editor;
         editor.filename = folder + QStringLiteral("case.oma");
         return editor.writecopy(newrecords(), false);
     }},
    {"measurement capture: capturemeasurement", "case.oma", "Case.oma", false, false, "JOB=case",
     [](const QString &folder, const QString &elsewhere) {
         if (!put(elsewhere + QStringLiteral("export1.oma"), joined(newrecords())))
             return false;
         // Replacing, as after the page's question.
         return capturemeasurement(elsewhere, {QStringLiteral("export1.oma"), QStringLiteral("case"), {}},
                                   QStringLiteral("oma"), folder, true) == tcaptureresult::written;
     }},
    {"typed measurement: savemanualmeasurement", "case.oma", "Case.oma", false, true, "JOB=case",
     [](const QString &folder, const QString &) {
         tmeasurementfields fields;
         fields.panto = QStringLiteral("8");
         QString filename;
         return savemanualmeasurement(folder, QStringLiteral("case"), fields, QDateTime::currentDateTime(),
                                      filename) == tmeasurementsave::saved;
     }},
    {"measurement stamp: stampmeasurement", "case.oma", "Case.oma", true, false, "_Uploaded=",
     [](const QString &folder, const QString &) {
         return stampmeasurement(folder + QStringLiteral("case.oma"), QDateTime::currentDateTime());
     }},
    {"bad-trace mark: writebadmark", "case.oma", "Case.oma", true, false, "BAD=retrace",
     [](const QString &folder, const QString &) {
         return writebadmark(folder + QStringLiteral("case.oma"), QStringLiteral("retrace"));
     }},
};

} // namespace

TEST(FileWriters, EachWritesExactlyItsFileAndAFailureChangesNothing)
{
    for (const twriter &writer : writers) {
        for (const tcondition condition :
             {tcondition::twin, tcondition::samename, tcondition::fulldisk, tcondition::readonly}) {
            SCOPED_TRACE(std::string(writer.name) + " meets " + conditionname(condition));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString folder = dir.path() + QStringLiteral("/out/");
            const QString elsewhere = dir.path() + QStringLiteral("/in/");
            QDir().mkpath(folder);
            QDir().mkpath(elsewhere);
            std::unique_ptr<testsupport::smalldisk> disk;
            if (condition == tcondition::fulldisk || condition == tcondition::readonly) {
                disk = std::make_unique<testsupport::smalldisk>(dir.path() + QStringLiteral("/out"), 128);
                ASSERT_TRUE(disk->mounted()) << "cannot mount a small disk: " << disk->error().toStdString();
            }
            const QString target = QLatin1String(writer.target);
            const QString twin = QLatin1String(writer.twin);
            if (condition == tcondition::twin) {
                ASSERT_TRUE(put(folder + twin, twinjob()));
            }
            if (condition != tcondition::twin || writer.actsonjob) {
                ASSERT_TRUE(put(folder + target, oldjob()));
            }
            if (condition == tcondition::fulldisk) {
                ASSERT_TRUE(disk->fill()) << "the small disk could not be filled";
            }
            if (condition == tcondition::readonly) {
                ASSERT_TRUE(disk->makereadonly()) << "the small disk could not be made read-only";
            }
            auto before = filesunder(folder);
            const bool ok = writer.run(folder, elsewhere);
            auto after = filesunder(folder);
            const QString changed = changedfiles(before, after).join(QLatin1Char(' '));
            switch (condition) {
            case tcondition::twin:
                EXPECT_EQ(after.value(twin), twinjob()) << changed.toStdString();
                EXPECT_TRUE(ok);
                EXPECT_TRUE(after.value(target).contains(writer.written)) << changed.toStdString();
                break;
            case tcondition::samename:
                if (writer.keepssame) {
                    EXPECT_FALSE(ok);
                    EXPECT_EQ(after, before) << changed.toStdString();
                } else {
                    EXPECT_TRUE(ok);
                    EXPECT_TRUE(after.value(target).contains(writer.written)) << changed.toStdString();
                }
                break;
            case tcondition::fulldisk:
            case tcondition::readonly:
                EXPECT_FALSE(ok);
                EXPECT_EQ(after, before) << changed.toStdString();
                break;
            }
        }
    }
}

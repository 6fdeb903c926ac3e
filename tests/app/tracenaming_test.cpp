// Names and records of a job saved from the tracer.

#include "app/tracenaming.h"

#include "platform/qtprint.h"
#include "tracedata/omafile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Passed to the naming functions in place of the current time, so the names they build can be
// compared with literals. Month, day, hour, minute and second are all below ten, so a lost leading
// zero would show in the result.
const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 1));
// Two digits each for year, month, day, hour, minute and second: 2024-03-07 09:05:01 gives
// 240307090501 after the underscore.
const QString datetimename = QStringLiteral("_240307090501");

struct namecase {
    const char *jobvalue;
    // Pads a shorter job value with zeros on the left: "6" turns 123 into 000123. Empty asks for
    // no padding.
    const char *minlength;
    // When not empty, the name comes from this instead of the job value, while the JOB value stays
    // as it was: 12345 with "AB 12" is named AB%2012.
    const char *singletrace;
    const char *name;
    const char *jobrecord; // the JOB value written back
};

TEST(TraceNaming, NameAndJobValue)
{
    // In a name, characters other than letters and digits become % and two hex digits, or %u and
    // four above 255: é gives %E9, € gives %u20AC. Dots and slashes are encoded too, so "../x.oma"
    // yields no path. Surrounding quotes are dropped from the name but kept in the JOB value.
    // Where the name falls back to the date and time, the JOB value is left alone, blanks
    // included.
    const namecase cases[] = {
        {"123", "6", "", "000123", "000123"},
        {"123", "", "", "_240307090501", "123"},
        {" 1234567 ", "6", "", "1234567", "1234567"},
        {"AB/12 X", "6", "", "AB%2F12%20X", "AB/12 X"},
        {"12?45", "", "", "_240307090501", "12?45"},
        {"\"A 12\"", "", "", "A%2012", "\"A 12\""},
        {"../x.oma", "", "", "%2E%2E%2Fx%2Eoma", "../x.oma"},
        {"     ", "", "", "_240307090501", "     "},
        {"\"\"  ", "", "", "_240307090501", "\"\"  "},
        {"", "6", "", "_240307090501", ""},
        {"12345", "", "AB 12", "AB%2012", "12345"},
        {"Jos\u00e9\u20ac1", "", "", "Jos%E9%u20AC1", "Jos\u00e9\u20ac1"},
    };
    for (const namecase &c : cases) {
        SCOPED_TRACE(c.jobvalue);
        const tracenamechoice choice =
            choosetracename(QString::fromUtf8(c.jobvalue), QString::fromUtf8(c.minlength),
                            QString::fromUtf8(c.singletrace), when);
        EXPECT_EQ(choice.name, QString::fromUtf8(c.name));
        EXPECT_EQ(choice.jobvalue, QString::fromUtf8(c.jobrecord));
    }
    EXPECT_EQ(datetimetracename(when), datetimename);
}

TEST(TraceNaming, LongJobNumbersAreCutWithinTheNameLimitAndStayApart)
{
    // 100 characters that each encode to three: 300 bytes, and a second value that differs at its end.
    const QString slashes = QString(99, QLatin1Char('/'));
    // The 99 slashes encode to 297 bytes and the last letter stays one, 298 in all, so both names
    // have to be cut.
    const tracenamechoice a = choosetracename(slashes + QLatin1Char('A'), QString(), QString(), when);
    const tracenamechoice b = choosetracename(slashes + QLatin1Char('B'), QString(), QString(), when);
    for (const tracenamechoice &c : {a, b}) {
        EXPECT_LE(c.name.toUtf8().size(), maxtracenamebytes);
        // Name, ".oma" and the temporary suffix of a write fit the file system's 255 bytes.
        EXPECT_LE(c.name.toUtf8().size() + 4 + 13, 255);
        // Cut between codes, never inside one.
        const QString head = c.name.left(c.name.lastIndexOf(QLatin1Char('~')));
        // Each slash is three characters, so a remainder would mean a split code. Without a '~' in
        // the name, left(-1) returns all of it, and an uncut 298 characters would fail here as
        // well.
        EXPECT_EQ(head.size() % 3, 0) << head.toStdString();
        EXPECT_TRUE(head.endsWith(QLatin1String("%2F")));
    }
    // The values differ only in the last character, which the cut drops, so what follows the '~'
    // has to depend on the whole value.
    EXPECT_NE(a.name, b.name);
    // The same job gets the same name again; the JOB record keeps the whole number.
    EXPECT_EQ(choosetracename(slashes + QLatin1Char('A'), QString(), QString(), when).name, a.name);
    EXPECT_EQ(a.jobvalue, slashes + QLatin1Char('A'));
    // Names within the limit are not touched.
    const QString exact(maxtracenamebytes, QLatin1Char('7'));
    EXPECT_EQ(fittracename(exact), exact);
    // One-character codes let a cut name fill the limit exactly; with %2F it may end shorter,
    // hence the "at most" above.
    EXPECT_EQ(fittracename(exact + QLatin1Char('7')).size(), maxtracenamebytes);
}

TEST(TraceNaming, DateTimeNamesNeverReplaceAnotherJob)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(uniquedatetimename(dir.path(), datetimename), datetimename);
    for (const QString &taken : {datetimename, datetimename + QStringLiteral("_2")}) {
        // The extension is in upper case, so a check for ".oma" alone would miss these files on a
        // file system that tells case apart.
        QFile file(dir.filePath(taken + QStringLiteral(".OMA")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Numbering starts at _2 for the second job of the same second; with the plain name and _2
    // taken, _3 is next.
    EXPECT_EQ(uniquedatetimename(dir.path(), datetimename), datetimename + QStringLiteral("_3"));

    // Writing takes the next free name and leaves the jobs there alone.
    tomafileobj job;
    job.omastr = QStringLiteral("JOB=7\r\nTRCFMT=1;4;E;R;F\r\n");
    QString name = datetimename;
    QString path;
    // The name goes in as the wanted one and comes back as the one used, with the path of the file
    // written.
    ASSERT_TRUE(writejobundernewname(job, dir.path(), name, path));
    EXPECT_EQ(name, datetimename + QStringLiteral("_3"));
    EXPECT_EQ(path, dir.filePath(name + QStringLiteral(".oma")));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("JOB=7\r\nTRCFMT=1;4;E;R;F\r\n"));
    // The two files made above and the new job: no temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(TraceNaming, RecordsPreparedForSaving)
{
    // VEN is there twice, in different case: the first one counts and keeps its spelling. REQ=INI
    // must not replace the job's own REQ.
    const QStringList config{QStringLiteral("REQ=INI"),    QStringLiteral("ven=SIM"),
                             QStringLiteral("MODEL=TS-1"), QStringLiteral("SN=0001"),
                             QStringLiteral("DEV=TRC"),    QStringLiteral("MNAME=Tracer"),
                             QStringLiteral("MID=SIM1"),   QStringLiteral("VEN=second")};
    QStringList job{QStringLiteral("REQ=TRC"), QStringLiteral("JOB=77"), QStringLiteral("DBL=18.00"),
                    QStringLiteral("TRCFMT=1;400;E;R;F"), QStringLiteral("_OrbilexVer=1.0")};
    // The records are changed in place. The minimum length 4 makes 77 into 0077, both in the name
    // and in the JOB record.
    const tracenamechoice choice =
        preparejobrecords(job, config, QStringLiteral("4"), {}, QStringLiteral("2.37"), when);
    EXPECT_EQ(choice.name, QStringLiteral("0077"));
    // The device's records follow JOB in a fixed order, not in that of the configuration, and the
    // old version stamp is replaced rather than joined by a second one.
    const QStringList expected{QStringLiteral("REQ=TRC"),         QStringLiteral("JOB=0077"),
                               QStringLiteral("ven=SIM"),         QStringLiteral("MNAME=Tracer"),
                               QStringLiteral("SN=0001"),         QStringLiteral("DEV=TRC"),
                               QStringLiteral("MODEL=TS-1"),      QStringLiteral("MID=SIM1"),
                               QStringLiteral("DBL=18.00"),       QStringLiteral("TRCFMT=1;400;E;R;F"),
                               QStringLiteral("_OrbilexVer=2.37")};
    EXPECT_EQ(job, expected);

    // Only what the device sent, in front of the version stamp when nothing else follows the JOB. An
    // empty JOB record disappears.
    QStringList bare{QStringLiteral("ANS=TRC"), QStringLiteral("JOB=")};
    preparejobrecords(bare, {QStringLiteral("SN=9")}, {}, {}, QStringLiteral("2.37"), when);
    EXPECT_EQ(bare, (QStringList{QStringLiteral("ANS=TRC"), QStringLiteral("SN=9"),
                                 QStringLiteral("_OrbilexVer=2.37")}));
}

TEST(TraceNaming, IdentityGivenAtInitialisationFillsWhatTheConfigurationLacks)
{
    QStringList job{QStringLiteral("JOB=1"), QStringLiteral("TRCFMT=1;400;E;R;F")};
    // The configuration wins over the given identity for SN; VEN and MID, which it lacks, are
    // filled in. The order after JOB is the same whichever source a record came from.
    adddeviceidentity(job, {QStringLiteral("SN=from config")},
                      {QStringLiteral("VEN=SIM"), QStringLiteral("SN=given"), QStringLiteral("MID=M1")});
    EXPECT_EQ(job, (QStringList{QStringLiteral("JOB=1"), QStringLiteral("VEN=SIM"),
                                QStringLiteral("SN=from config"), QStringLiteral("MID=M1"),
                                QStringLiteral("TRCFMT=1;400;E;R;F")}));
}

TEST(TraceNaming, RecordHelpers)
{
    // A key in lower case, a value with its own '=' and a key present twice, for the lookups and
    // changes below.
    QStringList records{QStringLiteral("job=1"), QStringLiteral("DBL=18=x"), QStringLiteral("JOB=2")};
    EXPECT_EQ(recordvalue(records, QStringLiteral("JOB")), QStringLiteral("1"));
    // Only the first '=' separates key from value.
    EXPECT_EQ(recordvalue(records, QStringLiteral("dbl")), QStringLiteral("18=x"));
    EXPECT_TRUE(recordvalue(records, QStringLiteral("BAD")).isNull());
    // Replaces the first match only, writing the key as given here: job=1 becomes JOB=3 and the
    // later JOB=2 stays.
    setrecord(records, QStringLiteral("JOB"), QStringLiteral("3"));
    // A key not there yet is added at the end.
    setrecord(records, QStringLiteral("BAD"), QStringLiteral("x"));
    // A null value removes the record.
    setrecord(records, QStringLiteral("DBL"), QString());
    EXPECT_EQ(records,
              (QStringList{QStringLiteral("JOB=3"), QStringLiteral("JOB=2"), QStringLiteral("BAD=x")}));
}

} // namespace

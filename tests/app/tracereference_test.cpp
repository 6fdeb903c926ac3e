// References of job files and where a job may be renamed or copied to.

#include "app/tracereference.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("JOB=1\r\n");
}

TEST(TraceReference, FromFileNames)
{
    struct tcase {
        const char *filename;
        const char *reference;
        const char *edit;
    };
    const tcase cases[] = {
        {"_240115101010.oma", "No Reference", ""},
        {"/traces/_240115101010.oma", "No Reference", ""},
        {"000123.oma", "000123", "000123"},
        {"AB%2F12%20X.oma", "AB/12 X", "AB/12 X"},
        {"C:\\traces\\7-Smith.OMA", "7-Smith", "7-Smith"},
        {"%2E%2E%2Fx.oma", "../x", "../x"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.filename);
        EXPECT_EQ(tracereference(QString::fromUtf8(c.filename)), QString::fromUtf8(c.reference));
        EXPECT_EQ(editreference(QString::fromUtf8(c.filename)), QString::fromUtf8(c.edit));
    }
}

// A name decodes to the reference it was made from, a character above 255 included; names written
// before ("%XX" per byte, also of a wide character's two bytes) read as they always did.
TEST(TraceReference, NamesDecodeToTheirReferenceAndOldNamesReadAsBefore)
{
    const struct {
        const char *reference;
        const char *name;
    } made[] = {{"6001", "6001"},       {"50%", "50%25"},
                {"a b/c", "a%20b%2Fc"}, {"\u00DCn\u00EF\u20AC", "%DCn%EF%u20AC"},
                {"a\nb", "a%0Ab"},      {"%u20AC", "%25u20AC"}};
    for (const auto &c : made) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodejobname(QString::fromUtf8(c.reference)), QString::fromLatin1(c.name));
        EXPECT_EQ(decodejobname(QString::fromLatin1(c.name)), QString::fromUtf8(c.reference));
        EXPECT_TRUE(isencodedjobname(QString::fromLatin1(c.name)));
    }
    EXPECT_EQ(tracereference(QStringLiteral("/t/%DCn%EF%20%AC.oma")),
              QString::fromUtf8("\u00DCn\u00EF \u00AC"));
    for (const char *foreign : {"50%", "a b", "%41BC", "x%u20"})
        EXPECT_FALSE(isencodedjobname(QString::fromLatin1(foreign))) << foreign;
}

TEST(TraceReference, CustomerNumberSplitsAtTheFirstDash)
{
    struct tcase {
        const char *refer, *cusno, *reference;
    };
    const tcase cases[] = {
        {"7-Smith", "7", "Smith"},
        {"7-Smith-Jones", "7", "Smith-Jones"},
        {"Smith", "", "Smith"},
        {"-Smith", "", "Smith"},
        {"", "", ""},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.refer);
        QString cusno = QStringLiteral("old");
        QString reference;
        splitrefer(QString::fromUtf8(c.refer), cusno, reference);
        EXPECT_EQ(cusno, QString::fromUtf8(c.cusno));
        EXPECT_EQ(reference, QString::fromUtf8(c.reference));
    }
    EXPECT_EQ(makerefer(QStringLiteral("7"), QStringLiteral("Smith")), QStringLiteral("7-Smith"));
    EXPECT_EQ(makerefer(QString(), QStringLiteral("Smith")), QStringLiteral("Smith"));
}

TEST(TraceReference, FilterMatchesAnywhereInAnyLetterCase)
{
    EXPECT_TRUE(tracefiltermatch(QStringLiteral("A1234"), QStringLiteral("12")));
    EXPECT_TRUE(tracefiltermatch(QStringLiteral("Smith"), QStringLiteral("MIT")));
    EXPECT_TRUE(tracefiltermatch(QStringLiteral("Smith"), QString()));
    EXPECT_FALSE(tracefiltermatch(QStringLiteral("A1324"), QStringLiteral("12")));
    EXPECT_FALSE(tracefiltermatch(QStringLiteral("No Reference"), QStringLiteral("12")));
}

TEST(TraceReference, TargetsAreEncodedAndNeverTakeAnExistingName)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.path() + QStringLiteral("/traces/");
    ASSERT_TRUE(QDir().mkpath(folder));
    touch(folder + QStringLiteral("_240115101010.oma"));
    touch(folder + QStringLiteral("AB%2F12.oma"));
    touch(folder + QStringLiteral("Plain.oma"));
    touch(folder + QStringLiteral("odd name.oma")); // made outside the program, not encoded
    touch(folder + QStringLiteral("%E9.oma"));      // "\u00e9", composed
    touch(folder + QStringLiteral("o%u0308.oma"));  // "o" and a combining diaeresis

    using st = tracetarget::tstatus;
    struct tcase {
        const char *reference; // UTF-8
        const char *current;
        st status;
        const char *filename;
        const char *other = ""; // the job that holds the name
    };
    const tcase cases[] = {
        {"X 1", "_240115101010.oma", st::ok, "X%201.oma"},
        {"../../etc/x", "", st::ok, "%2E%2E%2F%2E%2E%2Fetc%2Fx.oma"},
        {"\"Q7\"", "", st::ok, "Q7.oma"},
        {"AB/12", "_240115101010.oma", st::inuse, "AB%2F12.oma", "AB%2F12.oma"},
        {"plain", "_240115101010.oma", st::inuse, "plain.oma", "Plain.oma"}, // letter case ignored
        {"odd name", "", st::inuse, "odd%20name.oma", "odd name.oma"},       // the typed name exists
        {"AB/12", "AB%2F12.oma", st::same, "AB%2F12.oma"},
        {"PLAIN", "Plain.oma", st::ok, "PLAIN.oma"}, // only the case of its own name
        {"", "Plain.oma", st::empty, ""},
        {"  ", "", st::empty, ""},
        // The same letters in the other Unicode form, or in the other case as well: one name to the user.
        {"e\xcc\x81", "", st::inuse, "e%u0301.oma", "%E9.oma"},
        {"E\xcc\x81", "_240115101010.oma", st::inuse, "E%u0301.oma", "%E9.oma"},
        {"\xc3\xb6", "", st::inuse, "%F6.oma", "o%u0308.oma"},
        {"\xc3\x96", "", st::inuse, "%D6.oma", "o%u0308.oma"},
        {"e\xcc\x81", "%E9.oma", st::ok, "e%u0301.oma"}, // only the form of its own name
        {"\xc3\xa8", "", st::ok, "%E8.oma"},             // another letter
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.reference);
        const tracetarget target =
            jobtarget(folder, QString::fromUtf8(c.reference), QString::fromUtf8(c.current));
        EXPECT_EQ(int(target.status), int(c.status));
        if (c.status != st::empty) {
            EXPECT_EQ(target.filename, QString::fromUtf8(c.filename));
            EXPECT_EQ(target.path, QDir::cleanPath(folder) + QLatin1Char('/') + target.filename);
        }
        if (c.status == st::inuse) {
            EXPECT_EQ(target.other, QString::fromUtf8(c.other));
            // The refusal names the job that holds the name by its reference, as the list shows it,
            // and the reference wanted; never their encoded file names.
            const QString said = referenceinusetext(QStringLiteral("Reference already in use"), target);
            const QString other = QString::fromUtf8(c.other);
            EXPECT_TRUE(
                said.contains(QStringLiteral(" the job ") + decodejobname(other.chopped(4)) +
                              (decodejobname(other.chopped(4)) == QString::fromUtf8(c.reference).trimmed()
                                   ? QStringLiteral(" holds")
                                   : QStringLiteral(","))))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QLatin1Char('%')) || said.contains(QLatin1String(".oma")))
                << said.toStdString();
        }
    }
}

} // namespace

// The session, its database registry and error object, and the base table's typed field access.

#include "labdata/jar/jarsession.h"
#include "labdata/jar/jartable.h"
#include "labdata/jar/mysqljardatabase.h"

#include "foundation/folders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

TEST(JarError, KeepsTheFirstErrorAndTheLastMessage)
{
    tjarsession session;
    tjarerror &e = *session.jarerror;
    e.seterror(8, QStringLiteral("first"));
    e.seterror(12, QStringLiteral("second"));
    // The second seterror changes neither code nor text: 8 and "first" stay until clearerror,
    // while lasterror() moves on to "second".
    EXPECT_EQ(e.errorcode, 8);
    EXPECT_EQ(e.errormess, QStringLiteral("first"));
    EXPECT_EQ(e.lasterror(), QStringLiteral("second"));
    EXPECT_FALSE(e.pp());
    // The log line of the second error shows the first code.
    EXPECT_EQ(session.loglist.last(), QStringLiteral("8 second"));
    e.clearerror();
    EXPECT_TRUE(e.pp());
    EXPECT_EQ(e.lasterror(), QStringLiteral("second"));
    // A statement without rows says this: it sets the first error but never hides the last message.
    e.seterror(17, QStringLiteral("cursor not returned from Query"));
    EXPECT_EQ(e.errorcode, 17);
    EXPECT_EQ(e.errormess, QStringLiteral("cursor not returned from Query"));
    EXPECT_EQ(e.lasterror(), QStringLiteral("second"));
}

TEST(JarSession, RegistryFindsTheLastOfANameAndRemovesOnlyItsOwn)
{
    ASSERT_NE(jarsession, nullptr);
    // The constructor registers the object in the global session, so both entries carry the same
    // name and the newer one is found. The lookup is case-sensitive.
    auto first = std::make_unique<tMysqlJardatabase>(QStringLiteral("labdb"));
    auto second = std::make_unique<tMysqlJardatabase>(QStringLiteral("labdb"));
    EXPECT_EQ(jarsession->finddatabase(QStringLiteral("labdb")), second.get());
    EXPECT_EQ(jarsession->finddatabase(QStringLiteral("LABDB")), nullptr);
    // Counted before stranger registers itself: its constructor adds one entry and removedatabase
    // takes that one away, which brings the size back to this number.
    const size_t before = jarsession->jardatabaselist->size();
    tMysqlJardatabase stranger(QStringLiteral("other"));
    jarsession->removedatabase(&stranger);
    EXPECT_EQ(jarsession->jardatabaselist->size(), before);
    // Destroying the newer object takes out its own entry, which uncovers the older one of the
    // same name.
    second.reset();
    EXPECT_EQ(jarsession->finddatabase(QStringLiteral("labdb")), first.get());
    // A plain database is never removed by the MySQL rule.
    tjardatabase plain;
    jarsession->adddatabase(&plain, QLatin1Char('P'));
    jarsession->removedatabase(&plain);
    EXPECT_EQ(jarsession->jardatabaselist->back().second, &plain);
    // Taken out by hand, since plain lives on the stack and the registry would otherwise keep a
    // dangling pointer to it.
    jarsession->jardatabaselist->pop_back();
}

TEST(JarSession, ClosingEveryDatabaseLeavesNoListAndShutsDownCleanly)
{
    auto *session = new tjarsession;
    tjarsession *kept = jarsession;
    // Databases register in whichever session is global, so the new one has to be in place before
    // db is built. The checks below are EXPECTs, which go on after a failure, so the old session
    // is put back in any case.
    jarsession = session;
    {
        // Databases that are not open stay with their owners.
        tMysqlJardatabase db(QStringLiteral("x"));
        session->closeactivedatabases();
        EXPECT_EQ(session->jardatabaselist, nullptr);
        // A second call has to cope with the list being gone already, and so does the destructor
        // of db, which runs at the end of this block while the session still exists.
        session->closeactivedatabases();
    }
    delete session;
    jarsession = kept;
    EXPECT_EQ(jarerror, kept->jarerror);
}

TEST(JarSession, LogKeepsLinesAndWritesOnlyWhenAsked)
{
    QTemporaryDir dir;
    tjarsession session;
    const QString file = dir.filePath(QStringLiteral("session.log"));
    // Logged before a file is open: the line goes to loglist only and is not written later, when
    // the file opens.
    session.log(QStringLiteral("kept only"));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(session.openlogfileat(file));
    session.log(QStringLiteral("written"));
    // Closed before reading, so that the text is in the file. There a space precedes the message,
    // while loglist holds the bare text.
    session.closelogfile();
    EXPECT_EQ(session.loglist, (QStringList{"kept only", "written"}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(" written")));
    EXPECT_FALSE(text.contains(QStringLiteral("kept only")));
}

TEST(JarSession, LegacySessionReadsTheNetworkDirectory)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("netstate.on")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The second line is the lock path, which gets a closing slash ("/locks" becomes "/locks/"),
    // and the third is the user name; the CR LF endings must not end up in either value.
    f.write("x\r\n/locks\r\nAnne\r\n");
    f.close();
    setenvvar(QString::fromLatin1(jarnetdirvariable), dir.path());
    tjarsession session;
    session.createbdesession();
    EXPECT_TRUE(session.bdeactive);
    EXPECT_EQ(session.pdoxlockpath, QStringLiteral("/locks/"));
    EXPECT_EQ(session.pdoxusername, QStringLiteral("Anne"));
    EXPECT_EQ(session.loglist.last(), QStringLiteral("bde active ") + dir.path());
    session.closebdesession();
    EXPECT_FALSE(session.bdeactive);
    // The variable belongs to the whole process, so it is emptied before the temporary directory
    // goes away.
    setenvvar(QString::fromLatin1(jarnetdirvariable), QString());
}

// A table open in memory only: the base class holds the record.
class OpenTable : public tjartable
{
public:
    OpenTable()
    {
        // Marks the table open without any database; the getters refuse a table that is not in
        // use. The seven values below take indexes 0 to 6.
        inuse = true;
        *fieldvalues = QStringList{"", "0", "abc", "42", "-7", "3.5", "70000"};
    }
};

TEST(JarTable, TypedGettersAndPutfield)
{
    jarerror->clearerror();
    OpenTable t;
    // An empty field counts as true here but as false in getfieldassetbool. "0" is false, and
    // other text such as "abc" is true.
    EXPECT_TRUE(t.getfieldasbool(0));
    EXPECT_FALSE(t.getfieldassetbool(0));
    EXPECT_FALSE(t.getfieldasbool(1));
    EXPECT_TRUE(t.getfieldasbool(2));
    // An empty field gives the smallest short, which keeps it apart from a stored 0.
    EXPECT_EQ(t.getfieldasshort(0), -32768);
    EXPECT_EQ(t.getfieldasshort(1), 0);
    EXPECT_EQ(t.getfieldasintnull(0, -1), -1);
    // The default stands in for an empty field only: "abc" is not empty, so it converts to 0 and
    // not to -1.
    EXPECT_EQ(t.getfieldasintnull(2, -1), 0);
    EXPECT_EQ(t.getfieldasint(3), 42);
    EXPECT_EQ(t.getfieldasint64(4), -7);
    EXPECT_DOUBLE_EQ(t.getfieldasreal(5), 3.5);
    EXPECT_EQ(t.getfieldaschar(0), QChar(0));
    EXPECT_EQ(t.getfieldaschar(2), QLatin1Char('a'));
    // Reading past the last field gives an empty string and raises no error, as the jarok() check
    // after it shows.
    EXPECT_EQ(t.getfield(99), QString());
    EXPECT_TRUE(jarok());

    // The record has seven fields, so index 7 is the next free place and the value is appended.
    // Index 9 would then leave a gap at 8 and is refused, as is a negative index.
    EXPECT_TRUE(t.putfield(7, QStringLiteral("appended")));
    EXPECT_EQ(t.getfield(7), QStringLiteral("appended"));
    EXPECT_FALSE(t.putfield(9, QStringLiteral("v")));
    EXPECT_EQ(jarerror->errorcode, 9);
    EXPECT_EQ(jarerror->errormess, QStringLiteral("Error in Put field 9 v"));
    // Needed between the failures, because the error object keeps the first error until it is
    // cleared.
    jarerror->clearerror();
    EXPECT_FALSE(t.putfield(-1, QStringLiteral("v")));
    jarerror->clearerror();
    t.putfieldasbool(1, true);
    EXPECT_EQ(t.getfield(1), QStringLiteral("1"));
    EXPECT_TRUE(t.getfieldasbool(1));
    t.putfieldasbool(1, false);
    EXPECT_FALSE(t.getfieldasbool(1));
    t.putfieldasreal(5, 2.25);
    EXPECT_DOUBLE_EQ(t.getfieldasreal(5), 2.25);
    // 9000000000 does not fit in 32 bits, so a detour through int would show here.
    t.putfieldasint64(4, Q_INT64_C(9000000000));
    EXPECT_EQ(t.getfieldasint64(4), Q_INT64_C(9000000000));
    // The byte E9 lies outside ASCII, so the round trip shows that single-byte text comes back
    // unchanged.
    t.putfieldasansi(2, QByteArray("\xe9t\xe9"));
    EXPECT_EQ(t.getfieldasansi(2), QByteArray("\xe9t\xe9"));

    t.close();
    // Field 3 held "42", but a closed table reads as empty, so the short getter falls back to
    // -32768 as well. Unlike a bad index, this raises error 7.
    EXPECT_EQ(t.getfield(3), QString());
    EXPECT_EQ(t.getfieldasshort(3), -32768);
    EXPECT_EQ(jarerror->errorcode, 7);
    EXPECT_EQ(jarerror->errormess, QStringLiteral("Table is not active"));
    jarerror->clearerror();
}

TEST(JarTable, LegacyTableOnlyChecksTheOpenState)
{
    jarerror->clearerror();
    tdrsjartable t;
    EXPECT_FALSE(t.open(QStringLiteral("db"), QStringLiteral("t"), 0));
    EXPECT_FALSE(t.gotofirst());
    EXPECT_EQ(jarerror->errorcode, 7);
    // Set by hand, since open returned false and left the table unusable.
    t.inuse = true;
    EXPECT_TRUE(t.gotofirst());
    // No clearerror ran since the error 7 above, so the successful gotofirst is what reset it.
    EXPECT_TRUE(jarok());
    EXPECT_FALSE(t.gotonext());
    // Reports success although no record is stored: the count below stays 0.
    EXPECT_TRUE(t.addrecord());
    EXPECT_FALSE(t.refresh());
    EXPECT_EQ(t.numberofrecords(), 0);
}

} // namespace

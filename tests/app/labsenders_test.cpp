#include "app/labsenders.h"

#include "uploadtestservers.h"

#include "common/testsupport.h"
#include "labconnect/ftpserver.h"
#include "labconnect/qvlftp.h"
#include "foundation/cipher.h"
#include "foundation/qvlpost.h"
#include "foundation/textroutines.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const tmakerweb maker{QStringLiteral("www.quarendel.com"), QStringLiteral("quarendel.com")};

QByteArray jobbytes(const QByteArray &job)
{
    return "REQ=FIL\r\nJOB=" + job + "\r\nTRCFMT=1;4;E;R;F\r\nR=2500;2500;2500;2500\r\n_NOTE=caf\xe9\r\n";
}

} // namespace

TEST(LabSenders, ScriptAddress)
{
    struct tcase {
        const char *site;
        const char *address;
    } cases[] = {
        {"new.quarendel.com", "https://new.quarendel.com/cgi-bin/fw.php"},
        {"www.quarendel.com", "https://www.quarendel.com/cgi-bin/fw.php"},
        {"ftp.quarendel.com", "https://www.quarendel.com/cgi-bin/fw.php"},
        {"ftp.acmelab.com", "https://ftp.acmelab.com/cgi-bin/fw.php"},
        {"127.0.0.1:8080", "https://127.0.0.1:8080/cgi-bin/fw.php"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(scriptaddress(QStringLiteral("https://"), QString::fromLatin1(c.site), maker),
                  QString::fromLatin1(c.address));
    }
}

TEST(LabSenders, FoldersOfScriptAndService)
{
    EXPECT_EQ(scriptfolder(QStringLiteral("private/folder/acme/traces"), false),
              QStringLiteral("acme\\traces"));
    EXPECT_EQ(scriptfolder(QStringLiteral("private/folder/acme/traces"), true), QStringLiteral("orbilex"));
    EXPECT_EQ(scriptfolder(QStringLiteral("traces/in"), false), QStringLiteral("traces\\in"));
    EXPECT_EQ(scriptcustomer(QStringLiteral("acme\\traces"), QStringLiteral("1234")),
              QStringLiteral("acme\\traces\\1234"));
    EXPECT_EQ(scriptcustomer(QString(), QStringLiteral("1234")), QStringLiteral("1234"));

    EXPECT_EQ(servicefolderword(QStringLiteral("private/folder/acme/traces")), QStringLiteral("acme"));
    EXPECT_EQ(servicefolderword(QStringLiteral("Folder/a/FOLDER/b")), QStringLiteral("b"));
    EXPECT_EQ(servicefolderword(QStringLiteral("traces")), QString());
    EXPECT_EQ(servicefolderword(QStringLiteral("private/folder")), QString());
}

TEST(LabSenders, ServiceAddress)
{
    const QString https = QStringLiteral("https://");
    EXPECT_EQ(serviceaddress(QStringLiteral("HTTP://lab.example/ws/soap"), https, QString(), QString(), maker,
                             false, QString()),
              QStringLiteral("https://lab.example/ws/soap"));
    EXPECT_EQ(serviceaddress(QString(), https, QStringLiteral("new.quarendel.com"), QStringLiteral("acme"),
                             maker, false, QString()),
              QStringLiteral("https://new.quarendel.com/cgi-bin/acme/qvlwscgi.exe/soap"));
    EXPECT_EQ(serviceaddress(QString(), QStringLiteral("http://"), QString(), QStringLiteral("acme"), maker,
                             false, QString()),
              QStringLiteral("http://www.quarendel.com/cgi-bin/acme/qvlwscgi.exe/soap"));
    // WS= with a value replaces everything; a bare WS does not.
    EXPECT_EQ(serviceaddress(QStringLiteral("lab.example/soap"), https, QString(), QString(), maker, true,
                             QStringLiteral("http://test.example:81/soap")),
              QStringLiteral("http://test.example:81/soap"));
    EXPECT_EQ(serviceaddress(QStringLiteral("lab.example/soap"), https, QString(), QString(), maker, true,
                             QString()),
              QStringLiteral("https://lab.example/soap"));
}

TEST(LabSenders, ServiceReplies)
{
    struct tcase {
        const char *reply;
        const char *cleaned;
        bool saved;
    } cases[] = {
        {"15/01/2024 10:00:00Saved: 1001", "Saved: 1001", true},
        {"15/01/2024 10:00:00\r\n", "", true},
        {"", "", true},
        {"\r\n", "", true},
        {"saved: 1001", "saved: 1001", true},
        {"15/01/2024 10:00:00Error: no such account", "Error: no such account", false},
        {"Error: no such account", "Error: no such account", false},
        // A refusal that holds the word is no success.
        {"15/01/2024 10:00:00Not saved: disk full", "Not saved: disk full", false},
        {"Job 1001 could not be Saved: no such account", "Job 1001 could not be Saved: no such account", false},
        {"15/01/2024 10:00:00 Saved: 1001", " Saved: 1001", true},
        // Too short to carry a date and time.
        {"15/01/2024 10:00:0", "15/01/2024 10:00:0", false},
        // The service's machine writes its date and time in its own form.
        {"15.12.2026 10:00:00Saved: 1001", "Saved: 1001", true},
        {"2024-01-15 10:00:00Saved: 1001", "Saved: 1001", true},
        {"2024-01-15T10:00:00Z Saved: 1001", " Saved: 1001", true},
        {"1/15/2024 10:00:00 AMSaved: 1001", "Saved: 1001", true},
        {"15.12.2026 10:00Saved: 1001", "Saved: 1001", true},
        {"15 Dec 2026 10:00:00Saved: 1001", "Saved: 1001", true},
        {"2024-01-15 10:00:00.123+01:00Saved: 1001", "Saved: 1001", true},
        {"15.12.2026 10:00:00Not saved: disk full", "Not saved: disk full", false},
        {"2024-01-15 10:00:00Job 1001 could not be Saved: no such account",
         "Job 1001 could not be Saved: no such account", false},
        {"15.12.2026 10:00:00Error: no such account", "Error: no such account", false},
        // A time written with dots, a mark of the morning or afternoon before or after the time, a
        // weekday first, a month's name first, a zone after the time.
        {"15.12.2026 10.00.00Saved: 1001", "Saved: 1001", true},
        {"12/15/2026 02:30:00 PMSaved: A1", "Saved: A1", true},
        {"12/15/2026 2:30 p.m.Saved: A1", "Saved: A1", true},
        {"2026-12-15 \xec\x98\xa4\xec\xa0\x84 10:00:00Saved: 1001", "Saved: 1001", true},
        {"2026/12/15 \xe4\xb8\x8b\xe5\x8d\x88 02:30:00Saved: 1001", "Saved: 1001", true},
        {"2026. 12. 15. PM 2:30:00Saved: 1001", "Saved: 1001", true},
        // A mark beyond Latin-1 escaped by the service as UTF-8, as this program escapes it, or in a
        // Korean code page: each escape gives one character.
        {"2026-12-15 %EC%98%A4%EC%A0%84 10:00:00Saved: 1001", "Saved: 1001", true},
        {"2026-12-15 %C6%24%C8%04 10:00:00Saved: 1001", "Saved: 1001", true},
        {"2026-12-15 %BF%C0%C0%FC 10:00:00Saved: 1001", "Saved: 1001", true},
        {"15 d%C3%A9c. 2026 14:30:00Saved: 1001", "Saved: 1001", true},
        {"Dec 15, 2026 2:30:00 PMSaved: 1001", "Saved: 1001", true},
        {"Tuesday, December 15, 2026 2:30:00 PMSaved: 1001", "Saved: 1001", true},
        {"Tue, 15 Dec 2026 14:30:00 GMTSaved: 1001", "Saved: 1001", true},
        {"15.12.2026 14:30:00 CETSaved: 1001", "Saved: 1001", true},
        {"2024-01-15 10:00:00 +01:00Saved: 1001", "Saved: 1001", true},
        {"2024-01-15 10:00:00 UTC+1Saved: 1001", "Saved: 1001", true},
        // Year, month and day marks as they come: unescaped, escaped by the service as UTF-8, or in
        // this program's own escape (two bytes a character).
        {"2026\xe5\xb9\xb4"
         "12\xe6\x9c\x88"
         "15\xe6\x97\xa5 14:30:00Saved: W10",
         "Saved: W10", true},
        {"2026%E5%B9%B412%E6%9C%8815%E6%97%A5 14:30:00Saved: W10", "Saved: W10", true},
        {"2026%5E%7412%67%0815%65%E5 14:30:00Saved: W10", "Saved: W10", true},
        {"2026%E5%B9%B412%E6%9C%8815%E6%97%A5 14:30:00Not saved: disk full", "Not saved: disk full", false},
        {"2026%5E%7412%67%0815%65%E5 14:30:00Not saved: disk full", "Not saved: disk full", false},
        // ... or in an East Asian code page: Shift-JIS, GBK, Big5.
        {"2026%94%4E12%8C%8E15%93%FA 14:30:00Saved: W10", "Saved: W10", true},
        {"2026%C4%EA12%D4%C215%C8%D5 14:30:00Saved: W10", "Saved: W10", true},
        {"2026%A6%7E12%A4%EB15%A4%E9 14:30:00Not saved: disk full", "Not saved: disk full", false},
        // Digits and letters where the marks go are no date.
        {"2026xy12ab15cd 14:30:00Saved: W10", "2026xy12ab15cd 14:30:00Saved: W10", false},
        // A zone without its colon; a day written as an ordinal.
        {"2024-01-15 10:00:00 +0100Saved: 1001", "Saved: 1001", true},
        {"2024-01-15 10:00:00 -0530Error: no such account", "Error: no such account", false},
        {"December 15th, 2026 2:30:00 PMSaved: 1001", "Saved: 1001", true},
        {"Tuesday, December 1st, 2026 2:30:00 PMSaved: 1001", "Saved: 1001", true},
        // A comma between date and time; a fraction of a second after a comma.
        {"12/15/2026, 2:30:00 PMSaved: 1001", "Saved: 1001", true},
        {"2026-12-15 14:30:00,123Saved: 1001", "Saved: 1001", true},
        {"12/15/2026 02:30:00 PMNot saved: disk full", "Not saved: disk full", false},
        {"Tue, 15 Dec 2026 14:30:00 GMTNot saved: disk full", "Not saved: disk full", false},
        {"Dec 15, 2026 2:30:00 PMJob 1001 could not be Saved: locked", "Job 1001 could not be Saved: locked",
         false},
        {"2024-01-15 10:00:00 +01:00Error: no such account", "Error: no such account", false},
        // A date alone, or a time cut short, is no date and time: the reply stays as it came.
        {"15.12.2026 Saved: 1001", "15.12.2026 Saved: 1001", false},
        {"2024-01-15 10:0Saved: 1001", "2024-01-15 10:0Saved: 1001", false},
        {"Tue, 15 Dec 2026 Saved: 1001", "Tue, 15 Dec 2026 Saved: 1001", false},
        {"Not saved 15.12.2026 10:00:00", "Not saved 15.12.2026 10:00:00", false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.reply);
        // As the web service's road reads it: the reply's escapes undone first.
        const QString cleaned = cleanservicereply(urldecodestr(QString::fromUtf8(c.reply)));
        EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned));
        EXPECT_EQ(servicereplysaved(cleaned), c.saved);
    }
    EXPECT_EQ(controldaysfromreply(QStringLiteral("Name=Acme\r\ncontroldays= 14 \r\n")),
              QStringLiteral("14"));
    EXPECT_EQ(controldaysfromreply(QStringLiteral("Name=Acme")), QString());
}

class LabSendersRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setLocalFolderOverride(dir.path() + QStringLiteral("/local/"));
        // The copies that go are made in the program's temporary folder.
        platform::setFolderOverride(platform::SpecialFolder::Temp, dir.path() + QStringLiteral("/temp"));
        folder = dir.path() + QStringLiteral("/jobs/");
        QDir().mkpath(folder);
        senders.settings.scheme = QStringLiteral("http://");
        // The correction is offered on a copy named as the job, never on the job itself.
        senders.checkforcorrection = [this](const QString &file) {
            corrected << QFileInfo(file).fileName();
            EXPECT_FALSE(file.startsWith(folder)) << file.toStdString();
            return true;
        };
        senders.showstatus = [this](const QString &text) { statuses << text; };
    }
    void TearDown() override
    {
        platform::setLocalFolderOverride(QString());
        platform::clearFolderOverrides();
    }

    QString writejob(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return folder + name;
    }

    QTemporaryDir dir;
    QString folder;
    tlabsenders senders;
    QStringList corrected, statuses, uploaded, log;
};

TEST_F(LabSendersRun, ScriptPostsEveryFileWithTheCustomerAndCountsOnlyAccepted)
{
    httptest::server server([](const httptest::request &req) {
        for (const httptest::formpart &part : httptest::parseform(req)) {
            if (part.name == "file" && part.filename.startsWith("B2"))
                return httptest::response::text(500, "Internal Server Error");
        }
        return httptest::response::text(200, "OK", "stored");
    });
    ASSERT_TRUE(server.listening());
    senders.settings.hostftpsite = QStringLiteral("127.0.0.1:") + QString::number(server.port());

    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    // A twin left beside the job by an earlier road is never sent: the laboratory's twin is made of
    // the job as it goes.
    writejob(QStringLiteral("A1.NIDEK"), "stale nidek data");
    const QString b = writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
    QStringList twinnedfrom;
    senders.maketwin = [&twinnedfrom](const QString &sent, const QString &twin, QStringList &) {
        twinnedfrom << sent;
        QFile in(sent);
        QFile out(twin);
        return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
                       out.write("twin of " + in.readAll()) > 0
                   ? QString()
                   : twin + QStringLiteral(": not written");
    };
    senders.uploadviaphp(QStringLiteral("private/folder/acme/traces"), QStringLiteral("1234"),
                         QStringLiteral("secret-pw"), uploaded, log, {a, b});

    EXPECT_EQ(uploaded, QStringList{a});
    EXPECT_EQ(corrected, (QStringList{QStringLiteral("A1.oma"), QStringLiteral("B2.oma")}));
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Upload A1"), QStringLiteral("Upload B2")}));
    // Each twin is made of the corrected copy that goes, never of the job in its folder.
    ASSERT_EQ(twinnedfrom.size(), 2);
    for (const QString &sent : std::as_const(twinnedfrom))
        EXPECT_FALSE(sent.startsWith(folder)) << sent.toStdString();

    const QList<httptest::request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3); // the job, its twin, the second job (refused: its twin stays)
    const QByteArray expectedfiles[] = {"A1.oma", "A1.nidek", "B2.oma"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].path(), "/cgi-bin/fw.php");
        QByteArray customer, filename, data;
        for (const httptest::formpart &part : httptest::parseform(requests[i])) {
            if (part.name == "customer")
                customer = part.data;
            if (part.name == "file") {
                filename = part.filename;
                data = part.data;
            }
        }
        EXPECT_EQ(customer, "acme\\traces\\1234");
        EXPECT_EQ(filename, expectedfiles[i]);
        EXPECT_FALSE(requests[i].body.contains("secret-pw"));
    }
    EXPECT_EQ(httptest::parseform(requests[0]).last().data, jobbytes("A1"));
    EXPECT_EQ(httptest::parseform(requests[1]).last().data, "twin of " + jobbytes("A1"));

    EXPECT_EQ(log.first(), QStringLiteral("Upload via PHP private/folder/acme/traces 1234  2 files"));
    EXPECT_EQ(log.mid(1, 3), (QStringList{QStringLiteral("PHP upload ") + a, QStringLiteral("Success"),
                                          QStringLiteral("HTTP/1.1 200 OK")}));
    EXPECT_TRUE(log.at(4).startsWith(QStringLiteral("PHP upload "))) << log.at(4).toStdString();
    EXPECT_TRUE(log.at(4).endsWith(QStringLiteral("/A1.nidek"))) << log.at(4).toStdString();
    EXPECT_EQ(log.mid(5, 2), (QStringList{QStringLiteral("Success"), QStringLiteral("HTTP/1.1 200 OK")}));
    EXPECT_EQ(log.at(7), QStringLiteral("PHP upload ") + b);
    EXPECT_EQ(log.at(8), QStringLiteral("Failed"));
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("secret-pw")));

    // A laboratory that wants no twin gets the jobs alone, whatever lies beside them.
    server.clearrequests();
    uploaded.clear();
    senders.maketwin = nullptr;
    senders.uploadviaphp(QStringLiteral("private/folder/acme/traces"), QStringLiteral("1234"),
                         QStringLiteral("secret-pw"), uploaded, log, {a});
    EXPECT_EQ(uploaded, QStringList{a});
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(httptest::parseform(server.requests()[0]).last().data, jobbytes("A1"));
}

TEST_F(LabSendersRun, AScriptThatNeverAnswersFailsAfterTheStallTimeAndTheRunGoesOn)
{
    // The script takes the first job and never answers; the second is answered at once.
    httptest::server server([](const httptest::request &req) {
        for (const httptest::formpart &part : httptest::parseform(req)) {
            if (part.name == "file" && part.filename == "A1.oma") {
                httptest::response r;
                r.silent = true;
                return r;
            }
        }
        return httptest::response::text(200, "OK", "stored");
    });
    ASSERT_TRUE(server.listening());
    senders.settings.hostftpsite = QStringLiteral("127.0.0.1:") + QString::number(server.port());
    platform::FakeClock clock;
    const platform::ClockOverride useclock(clock);
    // A post gives up after 120 s without a byte, as the web service's calls do. Once the script
    // holds the whole first job, every progress event moves the clock on by 50 s: the time passes
    // without waiting for it.
    EXPECT_EQ(senders.settings.stalltimeout, 120000);
    QList<QStringList> seen;
    settransferpump([&] {
        if (seen.isEmpty() && server.requests().size() == 1)
            clock.advance(50000);
    });
    // What each file did is in the log list when the caller is told the file is done.
    senders.filedone = [this, &seen] { seen << log; };

    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    const QString b = writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
    senders.uploadviaphp(QStringLiteral("traces"), QStringLiteral("1234"), QString(), uploaded, log, {a, b});
    settransferpump({});

    EXPECT_EQ(uploaded, QStringList{b}) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(clock.msecsSinceStart(), 120000);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].contains(QStringLiteral("PHP upload ") + a));
    EXPECT_TRUE(seen[0].contains(QStringLiteral("Failed")));
    EXPECT_FALSE(seen[0].join(QLatin1Char('\n')).contains(b));
    EXPECT_TRUE(seen[1].contains(QStringLiteral("Success")));
}

TEST_F(LabSendersRun, ScriptWithNoFilesOnlyLogs)
{
    senders.uploadviaphp(QStringLiteral("traces"), QStringLiteral("1234"), QString(), uploaded, log, {});
    EXPECT_EQ(log, QStringList{QStringLiteral("Upload via PHP traces 1234  0 files")});
    EXPECT_TRUE(uploaded.isEmpty());
}

TEST_F(LabSendersRun, WebServiceSendsEachJobBase64AndReadsTheReply)
{
    // The service's machine may write its date and time in another form than day/month/year.
    const QMap<QString, QString> replies{
        {QStringLiteral("B 2"), QStringLiteral("15/01/2024 10:00:00Not saved: job refused")},
        {QStringLiteral("C3"), QStringLiteral("15.12.2026 10:00:00Saved: C3")},
        {QStringLiteral("D4"), QStringLiteral("2024-01-15 10:00:00Saved: D4")},
        {QStringLiteral("E5"), QStringLiteral("15.12.2026 10:00:00Not saved: disk full")},
        {QStringLiteral("F6"), QStringLiteral("2024-01-15 10:00:00Job F6 could not be Saved: locked")},
        // Marks beyond Latin-1 reach the program in its own escape.
        {QStringLiteral("G7"), QStringLiteral("2026\u5E7412\u670815\u65E5 14:30:00Saved: G7")}};
    httptest::server server(uploadtest::soapservice([&replies](const QString &job) {
        // A refusal holding the service's word for a kept job is still a refusal.
        return replies.value(job, QStringLiteral("15/01/2024 10:00:00Saved: ") + job);
    }));
    ASSERT_TRUE(server.listening());
    senders.settings.labwebservice = server.url(QStringLiteral("/ws/soap"));

    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    const QString b = writejob(QStringLiteral("B%202.oma"), jobbytes("B 2"));
    const QString c = writejob(QStringLiteral("C3.oma"), jobbytes("C3"));
    const QString d = writejob(QStringLiteral("D4.oma"), jobbytes("D4"));
    const QString e = writejob(QStringLiteral("E5.oma"), jobbytes("E5"));
    const QString f = writejob(QStringLiteral("F6.oma"), jobbytes("F6"));
    const QString g = writejob(QStringLiteral("G7.oma"), jobbytes("G7"));
    const QString missing = folder + QStringLiteral("gone.oma");
    senders.uploadviawebservice(QStringLiteral("private/folder/acme/traces"), QStringLiteral("1234"),
                                QStringLiteral("secret-pw"), uploaded, log, {a, b, missing, c, d, e, f, g});

    EXPECT_EQ(uploaded, (QStringList{a, c, d, g}));
    EXPECT_EQ(corrected,
              (QStringList{QStringLiteral("A1.oma"), QStringLiteral("B%202.oma"), QStringLiteral("C3.oma"),
                           QStringLiteral("D4.oma"), QStringLiteral("E5.oma"), QStringLiteral("F6.oma"),
                           QStringLiteral("G7.oma")}));
    EXPECT_EQ(statuses.at(1), QStringLiteral("Upload B 2"));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed Not saved: disk full")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed Job F6 could not be Saved: locked")));

    const QList<httptest::request> requests = server.requests();
    ASSERT_EQ(requests.size(), 7);
    const uploadtest::soapcall call = uploadtest::readsoapcall(requests[0].body);
    EXPECT_EQ(call.operation, QStringLiteral("doUploadtracefile"));
    EXPECT_EQ(uploadtest::requestvalue(call, QStringLiteral("User")), QStringLiteral("1234"));
    EXPECT_EQ(uploadtest::requestvalue(call, QStringLiteral("Password")), QStringLiteral("secret-pw"));
    EXPECT_EQ(uploadtest::requestvalue(call, QStringLiteral("Job")), QStringLiteral("A1"));
    EXPECT_EQ(QByteArray::fromBase64(uploadtest::requestvalue(call, QStringLiteral("Tracedata")).toLatin1()),
              jobbytes("A1"));

    EXPECT_EQ(log.first(), QStringLiteral("Upload via WS private/folder/acme/traces 1234  8 files"));
    EXPECT_TRUE(log.contains(QStringLiteral("Success ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed Not saved: job refused")));
    EXPECT_TRUE(log.contains(QStringLiteral("WS upload ") + missing));
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("secret-pw")));
}

// The service reads its request as lines of "key=value": a job whose name holds a line break (a file
// put in the trace folder by another program) would give the request another line, such as another
// account's "User=". It is not sent, and is named; the next job goes.
TEST_F(LabSendersRun, AJobNameHoldingALineBreakNeverReachesTheWebService)
{
    httptest::server server(uploadtest::soapservice(
        [](const QString &job) { return QStringLiteral("15/01/2024 10:00:00Saved: ") + job; }));
    ASSERT_TRUE(server.listening());
    senders.settings.labwebservice = server.url(QStringLiteral("/ws/soap"));
    const QString a = writejob(QStringLiteral("A%0D%0AUser%3D9999.oma"), jobbytes("A"));
    const QString b = writejob(QStringLiteral("B%0A.oma"), jobbytes("B"));
    const QString c = writejob(QStringLiteral("C1.oma"), jobbytes("C1"));
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QStringLiteral("pw"),
                                uploaded, log, {a, b, c});
    EXPECT_EQ(uploaded, QStringList{c});
    // No size correction is offered for a job that does not go.
    EXPECT_EQ(corrected, QStringList{QStringLiteral("C1.oma")});
    const QList<httptest::request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    const uploadtest::soapcall call = uploadtest::readsoapcall(requests[0].body);
    EXPECT_EQ(uploadtest::requestvalue(call, QStringLiteral("User")), QStringLiteral("1234"));
    EXPECT_EQ(uploadtest::requestvalue(call, QStringLiteral("Job")), QStringLiteral("C1"));
    ASSERT_EQ(senders.failures.size(), 2) << senders.failures.join(QLatin1Char('\n')).toStdString();
    for (const QString &failure : std::as_const(senders.failures))
        EXPECT_TRUE(failure.contains(QLatin1String("line break"))) << failure.toStdString();
}

TEST_F(LabSendersRun, WebServiceFailureOfTheCallIsLoggedAndTheRunGoesOn)
{
    httptest::server server(
        [](const httptest::request &) { return httptest::response::text(503, "Service Unavailable"); });
    ASSERT_TRUE(server.listening());
    senders.settings.labwebservice = server.url(QStringLiteral("/ws/soap"));
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    const QString b = writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QStringLiteral("pw"),
                                uploaded, log, {a, b});
    EXPECT_TRUE(uploaded.isEmpty());
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(log.filter(QStringLiteral("Failed")).size(), 2);
}

// A web service that floods its answers: the upload's answer stops at the reply bound and its reason is
// logged as the job's failure; the daily user data's call stops there too, and the run ends.
TEST_F(LabSendersRun, AWebServiceThatFloodsItsAnswerIsStoppedAtTheReplyBound)
{
    constexpr qint64 bound = 8 * 1024 * 1024; // the reply bound, written out
    constexpr qint64 flood = 64 * 1024 * 1024;
    platform::FakeClock clock(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    const platform::ClockOverride useclock(clock);
    httptest::server server([](const httptest::request &) {
        httptest::response r =
            httptest::response::text(200, "OK", "<?xml version=\"1.0\"?><Envelope><return>");
        r.nolength = true;
        r.flood = flood;
        return r;
    });
    ASSERT_TRUE(server.listening());
    senders.settings.labwebservice = server.url(QStringLiteral("/ws/soap"));
    senders.account.Useraccountnumber = QStringLiteral("1234");
    senders.account.Useraccountpassword = QStringLiteral("pw");
    senders.account.LiveIniname = dir.path() + QStringLiteral("/acmeupload.ini");
    senders.account.Controldays = QStringLiteral("7");
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QStringLiteral("pw"),
                                uploaded, log, {a});
    EXPECT_TRUE(uploaded.isEmpty());
    EXPECT_EQ(log.filter(QStringLiteral("Reply larger than %1 bytes").arg(bound)).size(), 1)
        << log.join(QLatin1Char('\n')).toStdString();
    QStringList operations;
    for (const httptest::request &req : server.requests())
        operations << uploadtest::readsoapcall(req.body).operation;
    EXPECT_EQ(operations, (QStringList{QStringLiteral("doUploadtracefile"), QStringLiteral("doGetUser")}));
    EXPECT_LT(server.floodsent(), 2 * (bound + 16 * 1024 * 1024));
}

// What the service answers goes to the log and the box as one line of at most a line's worth (1000
// characters, written out), saying how much was left out: a refusal, a SOAP fault's text and the
// daily user data alike; the word "Failed" stands apart from the reason.
TEST_F(LabSendersRun, AServiceAnswerReachesTheLogAndTheBoxAsOneBoundedLine)
{
    constexpr qsizetype line = 1000;
    const QString huge = QString(6000000, QLatin1Char('a'));
    platform::FakeClock clock(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    const platform::ClockOverride useclock(clock);
    const auto answer = uploadtest::soapservice(
        [&](const QString &job) {
            return job == QLatin1String("A1") ? QStringLiteral("15/01/2024 10:00:00Error: ") + huge
                                              : QStringLiteral("Saved");
        },
        QStringLiteral("Password=hidden\r\nName=") + huge);
    httptest::server server([&](const httptest::request &req) {
        const uploadtest::soapcall call = uploadtest::readsoapcall(req.body);
        if (uploadtest::requestvalue(call, QStringLiteral("Job")) != QLatin1String("C3"))
            return answer(req);
        httptest::response fault = httptest::response::text(
            500, "Internal Server Error",
            "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Fault " +
                huge.toLatin1() + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
        fault.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/xml")));
        return fault;
    });
    ASSERT_TRUE(server.listening());
    senders.settings.labwebservice = server.url(QStringLiteral("/ws/soap"));
    senders.account.Useraccountnumber = QStringLiteral("1234");
    senders.account.Useraccountpassword = QStringLiteral("pw");
    senders.account.LiveIniname = dir.path() + QStringLiteral("/acmeupload.ini");
    senders.account.Controldays = QStringLiteral("7");
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    const QString b = writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
    const QString c = writejob(QStringLiteral("C3.oma"), jobbytes("C3"));
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QStringLiteral("pw"),
                                uploaded, log, {a, b, c});
    EXPECT_TRUE(uploaded.isEmpty());
    for (const QString &text : std::as_const(log))
        EXPECT_LT(text.size(), line + 100) << text.left(200).toStdString();
    const QString dropped = QStringLiteral(" ... (%1 more characters not shown)");
    EXPECT_TRUE(log.contains(QStringLiteral("Failed Error: ") + QString(line - 7, QLatin1Char('a')) +
                             dropped.arg(huge.size() + 7 - line)))
        << log.join(QLatin1Char('\n')).left(3000).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Failed Saved")));
    EXPECT_EQ(log.filter(QStringLiteral("Failed Fault aaa")).size(), 1);
    const QStringList user = log.filter(QStringLiteral("WS get user data "));
    ASSERT_EQ(user.size(), 1);
    EXPECT_TRUE(user.first().startsWith(QStringLiteral("WS get user data Password=****; Name=aaa")));
    EXPECT_TRUE(user.first().endsWith(QStringLiteral(" more characters not shown)"))) << user.first().toStdString();
    // The boxes say what the log says.
    ASSERT_EQ(senders.failures.size(), 3);
    for (const QString &failure : std::as_const(senders.failures))
        EXPECT_LT(failure.size(), line + 200) << failure.left(200).toStdString();
}

TEST_F(LabSendersRun, APasswordTheCipherCannotHoldIsRefusedAndTheOldOneKept)
{
    httptest::server server(uploadtest::soapservice({}, QStringLiteral("ControlDays=5")));
    ASSERT_TRUE(server.listening());
    senders.settings.labwebservice = server.url(QStringLiteral("/ws/soap"));
    const QString ini = dir.path() + QStringLiteral("/acmeupload.ini");
    platform::IniFile(ini).writeString(QStringLiteral("1234"), QStringLiteral("password"),
                                       encrypttohex(QStringLiteral("old")));
    senders.account.Useraccountnumber = QStringLiteral("1234");
    senders.account.LiveIniname = ini;
    senders.account.Controldays = QStringLiteral("7");
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));

    scripteddialogs dialogs;
    dialogs.answer(mrok, QStringLiteral("pw\u20ac")); // the euro sign is above 255
    dialogs.answer(mrok);                             // the refusal
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QString(), uploaded, log,
                                {a});
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_TRUE(dialogs.questions()[1].message.startsWith(QStringLiteral("Password not stored")));
    EXPECT_FALSE(testsupport::withoutfolders(dialogs.questions()[1].message).contains(QStringLiteral("pw")));
    EXPECT_EQ(decryptfromhex(platform::IniFile(ini).readString(QStringLiteral("1234"),
                                                               QStringLiteral("password"), QString())),
              QStringLiteral("old"));
    EXPECT_TRUE(senders.account.Useraccountpassword.isEmpty());

    // A password that is stored leaves the file readable by its owner alone.
    dialogs.answer(mrok, QStringLiteral("pw9"));
    senders.account.Userlastchecked.clear();
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QString(), uploaded, log,
                                {a});
    EXPECT_EQ(senders.account.Useraccountpassword, QStringLiteral("pw9"));
    EXPECT_EQ(QFile::permissions(ini) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                         QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(LabSendersRun, DailyUserDataAsksForAMissingPasswordAndKeepsControlDays)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    const platform::ClockOverride useclock(clock);
    httptest::server server(
        uploadtest::soapservice({}, QStringLiteral("Name=Acme\r\nPassword=pw9\r\nControlDays=5")));
    ASSERT_TRUE(server.listening());
    senders.settings.labwebservice = server.url(QStringLiteral("/ws/soap"));

    const QString ini = dir.path() + QStringLiteral("/acmeupload.ini");
    platform::IniFile(ini).writeString(QStringLiteral("Lab"), QStringLiteral("Name"),
                                       QStringLiteral(" Acme Lab "));
    senders.account.Useraccountnumber = QStringLiteral("1234");
    senders.account.LiveIniname = ini;
    senders.account.Controldays = QStringLiteral("7");
    senders.account.labtext = QStringLiteral("Acme Lab");
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));

    scripteddialogs dialogs;
    dialogs.answer(mrok, QStringLiteral("pw9"));
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QString(), uploaded, log,
                                {a});

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.questions()[0].title, QStringLiteral("Missing Lab Account password for Acme Lab"));
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Your account password at Acme Lab"));
    EXPECT_EQ(senders.account.Useraccountpassword, QStringLiteral("pw9"));
    const platform::IniFile written(ini);
    EXPECT_EQ(written.readString(QStringLiteral("1234"), QStringLiteral("password"), QString()),
              encrypttohex("pw9"));
    EXPECT_EQ(written.readString(QStringLiteral("Control"), QStringLiteral("LocalDays"), QString()),
              QStringLiteral("5"));
    EXPECT_EQ(senders.account.Controldays, QStringLiteral("5"));
    EXPECT_EQ(senders.account.Userlastchecked, QStringLiteral("240115"));

    auto usercalls = [&server] {
        int n = 0;
        for (const httptest::request &req : server.requests())
            n += uploadtest::readsoapcall(req.body).operation == QLatin1String("doGetUser") ? 1 : 0;
        return n;
    };
    ASSERT_EQ(usercalls(), 1);
    const uploadtest::soapcall call = uploadtest::readsoapcall(server.requests().last().body);
    EXPECT_EQ(uploadtest::requestlines(call),
              (QStringList{QStringLiteral("User=1234"), QStringLiteral("Password=pw9"),
                           QStringLiteral("UserofInterest=1234")}));
    // The reply is logged without the password it carries.
    EXPECT_FALSE(testsupport::withoutfolders(log.join(QLatin1Char('\n'))).contains(QLatin1String("pw9")));

    // Once a day; again the next day; every time under the debugger.
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QStringLiteral("pw9"),
                                uploaded, log, {a});
    EXPECT_EQ(usercalls(), 1);
    clock.advance(24 * 3600 * 1000LL);
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QStringLiteral("pw9"),
                                uploaded, log, {a});
    EXPECT_EQ(usercalls(), 2);
    senders.settings.indebugger = true;
    senders.uploadviawebservice(QStringLiteral("traces"), QStringLiteral("1234"), QStringLiteral("pw9"),
                                uploaded, log, {a});
    EXPECT_EQ(usercalls(), 3);
}

// An FTP link keeps to the site of the run that holds it: a second run through the same link (a button
// pressed while the first one sends) sends nothing and says why, and the host cannot be changed under
// the first one. Once the run ends the link takes the next site.
TEST_F(LabSendersRun, AnFtpLinkKeepsToTheSiteOfTheRunThatHoldsIt)
{
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("pw"))}};
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    tlabsenders::tftpsite site;
    site.site = server.site();
    site.user = QStringLiteral("lab");
    site.password = QStringLiteral("pw");
    site.folders = {QStringLiteral("traces")};
    TQVLFtp ftp;
    ftp.savelogallowed = false;
    ASSERT_TRUE(ftp.beginrun(QStringLiteral("127.0.0.1:1"), QStringLiteral("other"), QStringLiteral("x"), true));
    EXPECT_FALSE(ftp.SetHost(server.site(), QStringLiteral("lab"), QStringLiteral("pw"), true));
    EXPECT_FALSE(ftp.beginrun(server.site(), QStringLiteral("lab"), QStringLiteral("pw"), true));
    senders.uploadviaftp(ftp, site, uploaded, log, {a});
    EXPECT_TRUE(uploaded.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("traces/A1.oma"))));
    ASSERT_EQ(senders.failures.size(), 1);
    EXPECT_TRUE(senders.failures[0].contains(QLatin1String("still running"))) << senders.failures[0].toStdString();

    ftp.endrun();
    senders.failures.clear();
    senders.uploadviaftp(ftp, site, uploaded, log, {a});
    EXPECT_EQ(uploaded, QStringList{a}) << senders.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("traces/A1.oma"))));
    // The sender's own run ended with it.
    EXPECT_FALSE(ftp.inrun());
    EXPECT_TRUE(ftp.SetHost(server.site(), QStringLiteral("lab"), QStringLiteral("pw"), true));
}

// Every routine of the program that talks to a laboratory's FTP server through the shared client holds
// it for the whole exchange (beginrun, released by endrun), so another upload started meanwhile is
// refused and no window turns the client to another site under it. SetHost, which holds nothing, is
// left to the laboratory's read alone (it sends nothing).
TEST(FtpLinkUsers, EveryRoutineThatTalksToTheServerHoldsTheLink)
{
    static const QRegularExpression talks(QStringLiteral(
        "(?:\\.|->)(makeconnection|uploadfile|downloadfile|ftpcd|deletefile|deleteoldfiles|findoldfiles|"
        "Rename|sendnoop|getlisting|scandirectory|ScanDirectoryForFiles|"
        "scandirectoryformatchfilename|findsubfolders|fileexists|folderexists|"
        "getcurrentworkingdirectory|readcurrentworkingdirectory|RunExternalScript)\\s*\\("));
    struct tuse {
        QString where;
        bool talks = false;
        bool begins = false;
        bool ends = false;
    };
    QMap<QString, tuse> routines;
    QStringList sethost;
    const int files =
        testsupport::scansources({}, {QStringLiteral("*.cpp")}, [&](const testsupport::tsourceline &s) {
            if (s.file == QLatin1String("labconnect/qvlftp.cpp") ||
                !s.text.contains(QLatin1String("labconnect/qvlftp.h")))
                return;
            const QString code = s.line.section(QStringLiteral("//"), 0, 0);
            tuse &use = routines[s.file + QLatin1Char(' ') + s.function];
            if (use.where.isEmpty())
                use.where =
                    s.file + QLatin1Char(':') + QString::number(s.number) + QLatin1Char(' ') + s.function;
            use.talks = use.talks || talks.match(code).hasMatch();
            use.begins = use.begins || code.contains(QLatin1String("beginrun("));
            use.ends = use.ends || code.contains(QLatin1String("endrun("));
            if (code.contains(QLatin1String("SetHost(")) &&
                s.function != QLatin1String("TTracerfm::GetLabinfo"))
                sethost << s.file + QLatin1Char(':') + QString::number(s.number) + QLatin1Char(' ') +
                               code.trimmed();
        });
    EXPECT_GT(files, 100);
    QStringList around;
    int holding = 0;
    for (const tuse &use : std::as_const(routines)) {
        if (use.talks && !(use.begins && use.ends))
            around << use.where;
        holding += use.talks && use.begins && use.ends;
    }
    // The trace and measurement uploads' sender and Send Log.
    EXPECT_GE(holding, 2);
    EXPECT_TRUE(around.isEmpty()) << "talk to the server without holding the link:\n"
                                  << around.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sethost.isEmpty()) << "set the site without holding the link:\n"
                                   << sethost.join(QLatin1Char('\n')).toStdString();
}

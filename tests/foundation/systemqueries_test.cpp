/*
 * Checks what the program asks of its surroundings: serial ports, web address parts, the local
 * address, the handler for its own URL scheme and an attached debugger. The tests replace those
 * surroundings through overrides for device folders, special folders, the host look-up and the
 * debugger state, with a temporary folder standing in for the real ones. The overrides outlive a
 * test's own object, so the fixture takes them back after each test.
 */
#include "foundation/systemqueries.h"

#include "common/testsupport.h"
#include "platform/debugger.h"
#include "platform/qtprint.h"
#include "platform/serialports.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

class SystemQueries : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Runs after a failed assertion as well, so one broken test does not leave its fake ports,
    // folders or look-up to the next.
    void TearDown() override
    {
        platform::clearPortDevices();
        platform::setSerialDeviceRoot(QStringLiteral("/dev"), QStringLiteral("/sys/class/tty"));
        platform::clearFolderOverrides();
        platform::setDebuggerAttachedOverride(std::nullopt);
        sethostlookup({});
        resetlocalip();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString read(const QString &name) const
    {
        QFile f(path(name));
        // The marker tells a file that cannot be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SystemQueries, SerialPortsByNameOrNumber)
{
    // Both roots point to an empty folder, so the ports of the machine running the test stay out
    // of the list.
    platform::setSerialDeviceRoot(m_dir.path(), m_dir.path());
    // 12 is set before 3 on purpose: the list must come out in order of number, and sorted as text
    // COM12 would precede COM3. The ports are added after what the list already holds.
    platform::setPortDevice(12, QStringLiteral("/dev/null"));
    platform::setPortDevice(3, QStringLiteral("/dev/null"));
    QStringList names{"kept"};
    getserialports(names, false);
    EXPECT_EQ(names, QStringList({"kept", "COM3", "COM12"}));
    QStringList numbers;
    getserialports(numbers, true);
    EXPECT_EQ(numbers, QStringList({"3", "12"}));
}

TEST_F(SystemQueries, WebPrefixAndServerWord)
{
    EXPECT_EQ(gethttpprefix(QString(), false), QStringLiteral("https://"));
    EXPECT_EQ(gethttpprefix(m_dir.path(), true), QStringLiteral("http://"));

    // The word must be a whole part before a dot, so "ftpx." does not count. It keeps the spelling
    // of the address, and "www" is the answer when none is found. The last case comes back whole.
    const struct {
        QString site;
        QString word;
    } cases[] = {
        {"ftp://ftp.lab.example/upload", "ftp"},
        {"www.lab.example", "www"},
        {"New.lab.example/x", "New"},
        {"https://WLC.lab.example", "WLC"},
        {"lab.example", "www"},
        {"", "www"},
        {"ftp.a.example/www.b.example", "www"}, // the last such part wins
        {"ftpx.lab.example", "www"},
        {"http://lab.example/\"./cgi-bin/x", "http://lab.example/\"./cgi-bin/x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.site.toStdString());
        EXPECT_EQ(getlocationtype(c.site), c.word);
    }
}

TEST_F(SystemQueries, LocalAddressIsCachedOnlyWhenResolved)
{
    QString answer;
    int lookups = 0;
    sethostlookup([&] {
        ++lookups;
        return answer;
    });
    // An empty answer gives this marker address, which is not kept, so the next call asks again.
    EXPECT_EQ(getlocalip(), QStringLiteral("1.0.0.7"));
    answer = QStringLiteral("10.1.2.3");
    EXPECT_EQ(getlocalip(), QStringLiteral("10.1.2.3")); // looked up again
    answer = QStringLiteral("10.9.9.9");
    EXPECT_EQ(getlocalip(), QStringLiteral("10.1.2.3")); // kept
    // The third call was answered from the kept address without a look-up.
    EXPECT_EQ(lookups, 2);

    // The real look-up gives a dotted address or the marker.
    sethostlookup({});
    resetlocalip();
    const QStringList parts = getlocalip().split('.');
    ASSERT_EQ(parts.size(), 4);
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        EXPECT_TRUE(ok && n >= 0 && n <= 255);
    }
}

TEST_F(SystemQueries, UrlProtocolIsADesktopEntry)
{
    platform::setFolderOverride(platform::SpecialFolder::AppDataLocal, path("share"));
    platform::setFolderOverride(platform::SpecialFolder::AppDataRoaming, path("config"));
    QDir().mkpath(path("config"));
    QFile existing(path("config/mimeapps.list"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(
        "[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\nx=y.desktop\n");
    // Closed before registering, so that the text is on disk when the file is read and extended.
    existing.close();

    EXPECT_FALSE(urlprotocolexists("orbilex"));
    EXPECT_TRUE(registerurlprotocol("orbilex", "/opt/My Apps/orbilex"));
    EXPECT_TRUE(urlprotocolexists("orbilex"));
    EXPECT_TRUE(urlprotocolexists("ORBILEX"));
    EXPECT_FALSE(urlprotocolexists("other"));

    const QString entry = read("share/applications/orbilex-orbilex.desktop");
    // The blank in "My Apps" makes the quotes necessary.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/My Apps/orbilex\" %u\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/orbilex;\n"));

    // Registering again changes nothing; other associations stay.
    EXPECT_TRUE(registerurlprotocol("orbilex", "/opt/My Apps/orbilex"));
    // Two registrations leave a single line for the scheme, at the end of its section and before
    // the blank line.
    EXPECT_EQ(read("config/mimeapps.list"),
              QStringLiteral("[Default Applications]\n"
                             "text/plain=editor.desktop\n"
                             "x-scheme-handler/orbilex=orbilex-orbilex.desktop;\n"
                             "\n"
                             "[Added Associations]\n"
                             "x=y.desktop\n"));

    // A path that needs no quotes is written bare: the generic xdg-open takes Exec's first word, quotes
    // and all, as the program to run.
    EXPECT_TRUE(registerurlprotocol("orbilex", "/opt/orbilex/bin/orbilex"));
    EXPECT_TRUE(
        read("share/applications/orbilex-orbilex.desktop").contains("\nExec=/opt/orbilex/bin/orbilex %u\n"));

    // An empty name or one with a slash is refused; the name follows the slash in
    // x-scheme-handler/orbilex.
    EXPECT_FALSE(registerurlprotocol("", "/opt/orbilex"));
    EXPECT_FALSE(registerurlprotocol("a/b", "/opt/orbilex"));
}

TEST_F(SystemQueries, Debugger)
{
    // A tracer really attached, as a debugger is.
    EXPECT_FALSE(indebugger());
    {
        // The inner block ends the tracer's life, so the check after it sees the process untraced
        // again.
        testsupport::realtracer tracer;
        ASSERT_TRUE(tracer.attached()) << tracer.error().toStdString();
        EXPECT_TRUE(indebugger());
    }
    EXPECT_FALSE(indebugger());
    // The override decides in both directions; TearDown sets it back to no value.
    platform::setDebuggerAttachedOverride(true);
    EXPECT_TRUE(indebugger());
    platform::setDebuggerAttachedOverride(false);
    EXPECT_FALSE(indebugger());
}

/*
 * Builds a small copy of the device and sysfs trees in a temporary folder and points the serial
 * port code at it, so the results don't depend on the machine's own ports. The tests follow the
 * way from device files to an ordered list, from there to COM numbers, and back from a number or
 * an adapter's identity to the device to open. The folder roots and the port assignments are
 * shared by the whole process, so the fixture restores them after each test.
 */
#include "platform/serialports.h"

#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace
{

class SerialPorts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath("dev/serial/by-id"));
        ASSERT_TRUE(root.mkpath("sys/ttyS1"));
        // The lock file and tty0 are decoys that must not be listed. ttyS10 is there to tell
        // sorting by number from sorting by text.
        for (const char *name : {"ttyS0", "ttyS1", "ttyS2", "ttyS10", "ttyS1.lock", "ttyUSB1", "ttyUSB0",
                                 "ttyACM0", "ttyXRUSB0", "tty0"}) {
            touch(dev(name));
        }
        touch(m_dir.filePath("sys/ttyS1/type"), "0\n"); // no UART behind ttyS1
        // Link targets are relative to the link's own folder: two steps up from dev/serial/by-id
        // is dev.
        ASSERT_TRUE(QFile::link("../../ttyUSB0", dev("serial/by-id/usb-FTDI_A1-if00-port0")));
        ASSERT_TRUE(QFile::link("../../ttyXRUSB0", dev("serial/by-id/usb-Exar_B2-if00")));
        // The target does not exist, so this link must not be listed.
        ASSERT_TRUE(QFile::link("../../gone", dev("serial/by-id/usb-Gone")));
        setSerialDeviceRoot(m_dir.filePath("dev"), m_dir.filePath("sys"));
    }
    void TearDown() override
    {
        // Without this, later tests would look into a folder that has been deleted and would still
        // find the ports assigned here.
        setSerialDeviceRoot("/dev", "/sys/class/tty");
        clearPortDevices();
    }
    QString dev(const QString &name) const { return m_dir.filePath("dev/" + name); }
    static void touch(const QString &path, const QByteArray &bytes = {})
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SerialPorts, ListsDevicesInPortOrder)
{
    // ttyS1 is missing because its type is 0. The FTDI link is left out since its target ttyUSB0
    // is already listed, while the Exar link stands for ttyXRUSB0, which is not listed by its own
    // name.
    EXPECT_EQ(serialDevices(),
              (QStringList{dev("ttyS0"), dev("ttyS2"), dev("ttyS10"), dev("ttyUSB0"), dev("ttyUSB1"),
                           dev("ttyACM0"), dev("serial/by-id/usb-Exar_B2-if00")}));
    EXPECT_EQ(serialPortNames(), (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7"}));
}

TEST_F(SerialPorts, PortNumbersMapToDevices)
{
    // An assignment goes before the order of the list: port 2 would otherwise be ttyS2, the second
    // device found. Port 4 is still ttyUSB0, the fourth. Port 20 lies past the seven devices and
    // falls back to ttyS19, one less than its number. Zero and negative numbers give no device.
    setPortDevice(2, "/dev/pts/7");
    setPortDevice(12, "/dev/pts/8");
    const struct {
        int port;
        QString device;
    } cases[] = {
        {1, dev("ttyS0")},   {2, "/dev/pts/7"}, {4, dev("ttyUSB0")}, {12, "/dev/pts/8"},
        {20, dev("ttyS19")}, {0, QString()},    {-1, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(portDevice(c.port), c.device);
    }
    // Seven devices give COM1 to COM7. The assignment to port 2 adds no name, the one to port 12
    // adds COM12, which makes eight.
    EXPECT_EQ(serialPortNames().size(), 8);
    EXPECT_EQ(serialPortNames().last(), "COM12");

    // An empty device takes the assignment away, and the port follows the list again.
    setPortDevice(2, QString());
    EXPECT_EQ(portDevice(2), dev("ttyS2"));
}

TEST(SerialPortNames, PortNumberOfAName)
{
    // Case, outer blanks and the Windows device prefix are ignored. Zero means that the name is no
    // COM port, which fits because ports count from 1.
    const struct {
        const char *name;
        int number;
    } cases[] = {{"COM3", 3}, {"com12", 12}, {" COM1 ", 1}, {"\\\\.\\COM15", 15},
                 {"COM", 0},  {"COMX", 0},   {"LPT1", 0},   {"", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(portNumber(QString::fromLatin1(c.name)), c.number);
    }
}

namespace
{

// The system's view of a USB adapter behind a tty: <sys>/<tty>/device names the USB interface, whose
// device folder holds the maker, model and serial numbers.
void describeadapter(const QDir &root, const QString &tty, const QString &usbname, const QByteArray &serial)
{
    const QString usb = root.filePath(QStringLiteral("sys/usb/") + usbname);
    ASSERT_TRUE(QDir().mkpath(usb + QLatin1Char('/') + usbname + QStringLiteral(":1.0")));
    // The texts end in a line feed, as sysfs files do; the identities expected below don't contain
    // it.
    for (const auto &[file, text] : {std::pair{"idVendor", QByteArray("0403\n")},
                                     std::pair{"idProduct", QByteArray("6001\n")}, std::pair{"serial", serial + '\n'}}) {
        QFile out(usb + QLatin1Char('/') + QLatin1String(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(text), text.size());
    }
    const QString folder = root.filePath(QStringLiteral("sys/") + tty);
    ASSERT_TRUE(QDir().mkpath(folder));
    // QFile::link() does not replace an existing link, so the old one goes first. This lets a test
    // describe the same tty a second time.
    QFile::remove(folder + QStringLiteral("/device"));
    ASSERT_TRUE(QFile::link(usb + QLatin1Char('/') + usbname + QStringLiteral(":1.0"), folder + QStringLiteral("/device")));
}

} // namespace

// A device known by its path and its adapter (maker, model, serial number) is opened where the adapter
// is: at its path while it is there, under another name when it moved there alone, and at its path
// (where nothing of it is opened) when it is away, has no serial number, or has a twin.
TEST_F(SerialPorts, AnAdapterIsFollowedToItsNewNameOnlyWhenItIsTheOneThere)
{
    const QDir root(m_dir.path());
    touch(dev("ttyUSB2"));
    // The helper's ASSERTs leave only the helper, so this wrapper is needed to stop the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(describeadapter(root, QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), "OTHER"));
    ASSERT_NO_FATAL_FAILURE(describeadapter(root, QStringLiteral("ttyUSB1"), QStringLiteral("1-2"), "TRACER"));
    ASSERT_NO_FATAL_FAILURE(describeadapter(root, QStringLiteral("ttyUSB2"), QStringLiteral("1-3"), ""));
    EXPECT_EQ(adapterIdentity(dev("ttyUSB1")), QStringLiteral("0403:6001:TRACER"));
    EXPECT_EQ(adapterIdentity(dev("ttyUSB2")), QStringLiteral("0403:6001:"));
    EXPECT_EQ(adapterIdentity(dev("ttyS0")), QString()); // a built-in port: nothing described
    // In the third row another adapter sits at the known path and the wanted one is found only at
    // ttyUSB1, so that is opened. In the last row the identity ends in an empty serial number,
    // which can't tell one adapter from another of its model, so the path stays.
    const struct {
        const char *name;
        QString path;
        QString adapter;
        QString opened;
    } rows[] = {
        {"no adapter known", dev("ttyUSB0"), QString(), dev("ttyUSB0")},
        {"the adapter at its path", dev("ttyUSB1"), QStringLiteral("0403:6001:TRACER"), dev("ttyUSB1")},
        {"the adapter moved to another name", dev("ttyUSB0"), QStringLiteral("0403:6001:TRACER"), dev("ttyUSB1")},
        {"the adapter away", dev("ttyUSB0"), QStringLiteral("0403:6001:GONE"), dev("ttyUSB0")},
        {"an adapter without a serial number", dev("ttyUSB0"), QStringLiteral("0403:6001:"), dev("ttyUSB0")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(adapterDevice(r.path, r.adapter), r.opened);
    }
    // A twin of the adapter plugged in: neither is taken for it.
    ASSERT_NO_FATAL_FAILURE(describeadapter(root, QStringLiteral("ttyUSB2"), QStringLiteral("1-3"), "TRACER"));
    // Now ttyUSB1 and ttyUSB2 carry the same identity. The match is no longer unique, so the
    // answer falls back to the path that was asked for.
    EXPECT_EQ(adapterDevice(dev("ttyUSB0"), QStringLiteral("0403:6001:TRACER")), dev("ttyUSB0"));
}

// The USB finder and transport over a fake bus, and whole sessions through the USB transport with the
// simulated tracers behind the fake device.

#include "tracerlink/findusb.h"
#include "tracerlink/usbtransport.h"
#include "tracerlink/vcaobj.h"

#include "fakeusb.h"
#include "nativesim.h"
#include "tracersim.h"

#include "foundation/fileroutines.h"
#include "common/testsupport.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "tracedata/radiilist.h"
#include "tracerlink/vcadata.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Runs the USB finder and the dual-pipe link against an in-memory bus, then whole tracer sessions
// over that link. No test hands the backend to the code under test: constructing a fakeusbbackend
// is enough to make the finder and the link see its bus. The bus holds plain pointers to fake
// devices, so a device must stay alive while a link uses it. Each test starts with a new temporary
// folder and an empty bus, and the log files go into that folder.
class UsbTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString file(const QString &name) const { return folder.filePath(name); }
    QTemporaryDir folder;
    fakeusbbackend backend;
};

TEST_F(UsbTest, FinderListsTheKnownTracersAndDescribesTheBus)
{
    // The arguments are bus, address, vendor and product; the bus and address come back in the
    // path, so 1 and 4 give usb:1:4. The middle device has an unknown id and must be missing from
    // the found lists while still appearing in USBdevices.txt.
    fakeusbdevice hoya{fakeinfo(1, 4, 0x11D0, 0x5202)};
    fakeusbdevice other{fakeinfo(1, 5, 0x1234, 0x5678)};
    fakeusbdevice topcon{fakeinfo(2, 7, 0x11d0, 0x5201, true)};
    backend.bus = {&hoya, &other, &topcon};
    const TQVLFindUSB finder(folder.path());
    // Each entry is name=path, and FoundOpenid turns the name back into the path that Open takes.
    // An unknown name gives an empty string.
    EXPECT_EQ(finder.pFoundDevices, (QStringList{"HOYA GT-5000=usb:1:4", "TOPCON FR-5000=usb:2:7"}));
    EXPECT_EQ(finder.pFullDevices, (QStringList{"usb:1:4", "usb:2:7"}));
    EXPECT_EQ(finder.FoundOpenid(QStringLiteral("HOYA GT-5000")), QStringLiteral("usb:1:4"));
    EXPECT_TRUE(finder.FoundOpenid(QStringLiteral("nothing")).isEmpty());

    QStringList lines;
    // The listing covers the whole bus, known or not, with numbers padded to three digits and ids
    // in lower-case hex, unlike the unpadded numbers in the device paths.
    loadlistfromfile(lines, file(QStringLiteral("USBdevices.txt")));
    EXPECT_EQ(lines, (QStringList{"Bus 001 Device 004: ID 11d0:5202", "Bus 001 Device 005: ID 1234:5678",
                                  "Bus 002 Device 007: ID 11d0:5201"}));
    loadlistfromfile(lines, file(QStringLiteral("DeviceClasses.txt")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Endpoint=0x81 IN bulk")));
    for (const char *name : {"Services.txt", "EnumerateLog.txt"})
        EXPECT_TRUE(QFile::exists(file(QLatin1String(name)))) << name;

    // A bus that cannot be listed leaves the finder constructed but empty, with the backend's
    // reason passed on unchanged in errortext.
    backend.buserror = QStringLiteral("LIBUSB_ERROR_ACCESS");
    const TQVLFindUSB failed(folder.path());
    EXPECT_TRUE(failed.pFoundDevices.isEmpty());
    EXPECT_EQ(failed.errortext, QStringLiteral("LIBUSB_ERROR_ACCESS"));
}

TEST(UsbFinder, MashDeviceinterfaceReplacesTheGuidPart)
{
    EXPECT_EQ(TQVLFindUSB::MashDeviceinterface(QStringLiteral("\\\\?\\usb#vid_11d0#{aaa}"),
                                               QStringLiteral("{bbb}")),
              QStringLiteral("\\\\?\\usb#vid_11d0#{bbb}"));
    // Without a brace there is nothing to replace, so the path comes back as it was and the GUID
    // is not appended.
    EXPECT_EQ(TQVLFindUSB::MashDeviceinterface(QStringLiteral("usb:1:4"), QStringLiteral("{bbb}")),
              QStringLiteral("usb:1:4"));
    EXPECT_EQ(TQVLFindUSB::MashDeviceinterface(QStringLiteral("{x}"), QStringLiteral("{x}")),
              QStringLiteral("{x}"));
}

TEST_F(UsbTest, TransportTakesEndpointsByDirectionWritesInPiecesAndReadsEveryByte)
{
    // With the IN endpoint first, a link that picked its pipes by position would swap them. The
    // direction is in the top bit of the address: 0x81 is IN, 0x02 is OUT.
    fakeusbdevice device{fakeinfo(3, 9, 0x11d0, 0x5202, true)}; // IN listed first
    backend.bus = {&device};
    TQVLDualUSB link;
    link.logfilename = file(QStringLiteral("usb.log"));
    link.Open(QStringLiteral("usb:3:9"));
    link.setforread();
    ASSERT_TRUE(link.USBInOpen) << link.errortext().toStdString();
    EXPECT_EQ(link.USBIn.pWritePipe, 0x02);
    EXPECT_EQ(link.USBIn.pReadPipe, 0x81);

    // 600 bytes run through every byte value, zero included, so a conversion to text or a stop at
    // a null byte would show. The size is also no multiple of the 256-byte piece: 256 + 256 + 88.
    QByteArray out(600, '\0');
    for (int i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(i % 256);
    EXPECT_EQ(link.writebytes(out), 600);
    EXPECT_EQ(device.transfers, (QList<int>{256, 256, 88}));
    EXPECT_EQ(device.written, out);
    // Writing closed the reader: one side at a time.
    EXPECT_TRUE(link.USBOutOpen);
    EXPECT_FALSE(link.USBInOpen);

    // All 600 bytes wait as one chunk, more than two write pieces long, and a single readbytes
    // must deliver them whole. The read also switches the link back from writing to reading.
    device.pending << usbchunk{out};
    QByteArray in;
    EXPECT_EQ(link.readbytes(in), 0);
    EXPECT_EQ(in, out);
    EXPECT_TRUE(link.USBInOpen);
    EXPECT_FALSE(link.USBOutOpen);
    // The result is 0 when data came, 1 when the time-out passed without any, and -1 on failure.
    // The buffer still holds the previous 600 bytes here, so it must be emptied when nothing
    // arrives.
    EXPECT_EQ(link.readbytes(in), 1); // nothing within the time-out
    EXPECT_TRUE(in.isEmpty());
    // One open for setforread, one for the switch to writing and one for the switch back. Open
    // itself only notes the path, and the second read reuses the reader that is already open.
    EXPECT_EQ(device.opens, 3);
}

TEST_F(UsbTest, FailedOpensAndWritesAreReported)
{
    fakeusbdevice device{fakeinfo(1, 2, 0x11d0, 0x5201)};
    backend.bus = {&device};
    TQVLDualUSB link;
    link.logfilename = file(QStringLiteral("usb.log"));
    link.Open(QStringLiteral("usb:1:2"));

    // Set after Open on purpose: the device is first touched by setforread, so that is where the
    // failure appears.
    device.openfails = true;
    link.setforread();
    EXPECT_FALSE(link.USBInOpen);
    EXPECT_TRUE(link.errortext().startsWith(QLatin1String("Could not open handle.")))
        << link.errortext().toStdString();
    QByteArray in;
    // Neither call needs an open side beforehand. Each tries to open its own and returns -1 when
    // that fails, which differs from the 1 of a quiet device.
    EXPECT_EQ(link.readbytes(in), -1);
    EXPECT_EQ(link.writebytes("abc"), -1);

    device.openfails = false;
    // The handle now opens but the claim fails, a later step with its own message. The side must
    // not be left marked as open.
    device.claimfails = true;
    link.setforwrite();
    EXPECT_FALSE(link.USBOutOpen);
    EXPECT_TRUE(link.errortext().startsWith(QLatin1String("Init failed."))) << link.errortext().toStdString();

    // A write that fails part-way reports how far it got and why.
    device.claimfails = false;
    // The limit falls inside the second piece: 256 bytes go through, then 44 of the next 256. The
    // count returned has to include that partial piece.
    device.acceptbytes = 300;
    EXPECT_EQ(link.writebytes(QByteArray(600, 'x')), 300);
    EXPECT_TRUE(link.errortext().contains(QLatin1String("after 300 of 600 bytes")))
        << link.errortext().toStdString();
}

// A device that sends without end: the link's log keeps its latest lines, a bounded amount of them in
// memory and in the file at the close, and says how many earlier lines it dropped. A write as long as
// a whole job is logged by its start.
TEST_F(UsbTest, TheLinksLogOfAFloodIsBoundedInMemoryAndInItsFile)
{
    // These limits are literals rather than values taken from the log's code, so a change to the
    // limits there shows up as a failure here.
    constexpr qsizetype memorybound = 1024 * 1024; // characters the log holds at most, written out
    constexpr qsizetype linebound = 8192;          // the longest line it keeps, written out
    fakeusbdevice device{fakeinfo(3, 9, 0x11d0, 0x5202)};
    backend.bus = {&device};
    const QString logfile = file(QStringLiteral("usbflood.log"));
    const QByteArray piece(4096, 'F');
    // 4000 pieces of 4096 bytes are 16,384,000 bytes, over fifteen times what the log may hold, so
    // lines have to be dropped.
    const int pieces = 4000; // 16 MB
    qsizetype most = 0;
    {
        // The link lives in its own block because the log file is examined only after the link has
        // closed.
        TQVLDualUSB link;
        link.logfilename = logfile;
        link.Open(QStringLiteral("usb:3:9"));
        // Only the logged line is shortened; the device still gets all 100000 bytes and the full
        // count comes back.
        EXPECT_EQ(link.writebytes(QByteArray(100000, 'w')), 100000);
        QByteArray in;
        for (int i = 0; i < pieces; ++i) {
            // One chunk is queued for each read, so the fake's queue stays short and every read
            // must return exactly this piece, whatever the log drops.
            device.pending << usbchunk{piece};
            ASSERT_EQ(link.readbytes(in), 0);
            ASSERT_EQ(in, piece);
            // The size is added up after every read, so a passing peak is caught and not just the
            // size at the end.
            qsizetype chars = 0;
            for (const QString &line : link.loglist.lines())
                chars += line.size();
            most = std::max(most, chars);
        }
        // A marker after the flood tells a log that keeps its newest lines from one that keeps its
        // oldest; it is looked for in the file below.
        device.pending << usbchunk{QByteArray("LAST")};
        ASSERT_EQ(link.readbytes(in), 0);
        EXPECT_GT(link.loglist.dropped(), 0);
        for (const QString &line : link.loglist.lines())
            EXPECT_LE(line.size(), linebound + 64);
    }
    // The total may pass the bound by one line of the longest kind, plus a little slack, before
    // older lines go.
    EXPECT_LE(most, memorybound + linebound + 64);
    // A file that cannot be opened gives an empty array. That passes the size check but splits
    // into a single line, so the line count below fails.
    const QByteArray bytes = [&] {
        QFile f(logfile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_LE(bytes.size(), memorybound + 2 * linebound);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GT(lines.size(), 2);
    EXPECT_TRUE(lines.first().endsWith("earlier lines of the link's log dropped\r") ||
                lines.first().endsWith("earlier lines of the link's log dropped"))
        << lines.first().left(200).toStdString();
    EXPECT_TRUE(bytes.contains(" Read:LAST")) << bytes.right(200).toStdString();
}

// In a run with a language, what the USB link says of a device it cannot open or claim, a device without
// the endpoints of a tracer, and a write or read that fails is said in that language, the reasons of the
// device layer under it included.
TEST(UsbTexts, WhatTheLinkSaysIsInTheProgramsLanguage)
{
    // xx gives a text as this language has it. It is applied to the template with its placeholders
    // still in it, and the values are filled in afterwards.
    const testsupport::bracketedlanguage language;
    const auto xx = &testsupport::bracketedlanguage::of;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString logfile = folder.filePath(QStringLiteral("usb.log"));

    // Through the system's USB layer: a path that names no USB device.
    {
        // This part must come before the fake backend is constructed, because it needs the path to
        // be refused by the system's own layer.
        TQVLDualUSB link;
        link.logfilename = logfile;
        link.Open(QStringLiteral("nonsense"));
        link.setforread();
        EXPECT_EQ(link.errortext().toStdString(),
                  xx("Could not open handle. %1")
                      .arg(xx("Not a USB device path: %1").arg(QStringLiteral("nonsense")))
                      .toStdString());
    }

    fakeusbbackend backend;
    // Each row breaks the device with setup, takes one road through the link and names the
    // expected text. LIBUSB reasons stand as the backend gave them, while the program's own
    // reasons go through xx as well, nested in the outer message.
    const struct {
        const char *name;
        std::function<void(fakeusbdevice &)> setup;
        std::function<void(TQVLDualUSB &)> road;
        QString said;
    } rows[] = {
        {"a device that cannot be opened", [](fakeusbdevice &d) { d.openfails = true; },
         [](TQVLDualUSB &l) { l.setforread(); },
         xx("Could not open handle. %1").arg(QStringLiteral("LIBUSB_ERROR_ACCESS: access denied"))},
        {"a device that cannot be claimed", [](fakeusbdevice &d) { d.claimfails = true; },
         [](TQVLDualUSB &l) { l.setforwrite(); },
         xx("Init failed. %1").arg(QStringLiteral("LIBUSB_ERROR_BUSY: resource busy"))},
        {"a device without a bulk endpoint each way", [](fakeusbdevice &d) { d.info.endpoints.removeLast(); },
         [](TQVLDualUSB &l) { l.setforread(); },
         xx("Init failed. %1").arg(xx("no bulk endpoint in each direction"))},
        {"a write that fails part-way", [](fakeusbdevice &d) { d.acceptbytes = 300; },
         [](TQVLDualUSB &l) { l.writebytes(QByteArray(600, 'x')); },
         xx("Write failed after %1 of %2 bytes: %3")
             .arg(QStringLiteral("300"), QStringLiteral("600"),
                  QStringLiteral("LIBUSB_ERROR_PIPE: pipe error"))},
        {"a read that fails", [](fakeusbdevice &d) { d.readfails = QStringLiteral("LIBUSB_ERROR_IO: gone"); },
         [](TQVLDualUSB &l) {
             QByteArray in;
             l.readbytes(in);
         },
         xx("Read failed: %1").arg(QStringLiteral("LIBUSB_ERROR_IO: gone"))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Device and link are new for each row, so neither a fault nor an error text carries over
        // to the next.
        fakeusbdevice device{fakeinfo(1, 2, 0x11d0, 0x5201)};
        row.setup(device);
        backend.bus = {&device};
        TQVLDualUSB link;
        link.logfilename = logfile;
        link.Open(QStringLiteral("usb:1:2"));
        row.road(link);
        EXPECT_EQ(link.errortext().toStdString(), row.said.toStdString());
    }
}

// Polls a session; the device's job pacing is left to jobdue.
QList<QStringList> pollsession(tvcaobj &session, platform::FakeClock &clock,
                               const std::function<void()> &tick, const std::function<bool()> &done,
                               qsizetype jobs)
{
    // Ends when done() holds and enough jobs were found, or after 5000 passes of 20 ms, 100
    // seconds on the fake clock. Giving up is not reported here: the callers check the number of
    // jobs returned. The tick runs before process so that what it queues can be read in the same
    // pass.
    QList<QStringList> found;
    for (int i = 0; i < 5000 && !(done() && found.size() >= jobs); ++i) {
        clock.advance(20);
        tick();
        session.process();
        if (session.tracefound) {
            found << session.dataobj->jobdatalist;
            // The flag is reset here once the job list is copied; otherwise the next pass would
            // collect the same job again.
            session.tracefound = false;
        }
    }
    return found;
}

TEST_F(UsbTest, VcaAndHoyaSessionsRunOverTheUsbTransport)
{
    // VCA: the VCA tracer simulator behind the device.
    {
        tracersimoptions options;
        options.jobs = QStringList{"2001", "2002"};
        tracersim vca(options);
        fakeusbdevice device{fakeinfo(1, 3, 0x11d0, 0x5201)};
        // Whatever the host writes goes straight to the simulator, and each message of its reply
        // becomes a chunk of its own. The simulator is captured by reference and so is declared
        // before the device.
        device.answer = [&vca](const QByteArray &bytes) {
            QList<usbchunk> chunks;
            for (const QByteArray &b : vca.receive(bytes))
                chunks << usbchunk{b};
            return chunks;
        };
        // The VCA tracer speaks first, so its opening has to be waiting before the session starts
        // to read.
        for (const QByteArray &b : vca.start())
            device.pending << usbchunk{b};
        backend.bus = {&device};

        platform::FakeClock clock;
        tvcaobj session(&clock);
        session.dataobj->sendcrc = true;
        session.SetUSB(true);
        auto usb = std::make_unique<TQVLDualUSB>();
        usb->logfilename = file(QStringLiteral("usbvca.log"));
        usb->Open(QStringLiteral("usb:1:3"));
        usb->setforread();
        ASSERT_TRUE(usb->USBInOpen);
        // The session owns the link from here on; the local pointer is empty afterwards.
        session.vcaUSB = std::move(usb);
        const QList<QStringList> jobs = pollsession(
            session, clock,
            [&] {
                // Jobs never come out of receive by themselves, so each pass asks whether one is
                // due and queues its request.
                if (vca.jobdue())
                    for (const QByteArray &b : vca.sendnextjob())
                        device.pending << usbchunk{b};
            },
            [&] { return vca.finished(); }, 2);
        ASSERT_EQ(jobs.size(), 2) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(jobs.at(1).contains(QStringLiteral("JOB=2002")));
        // A USB session's configuration carries no TIMEOUT record.
        EXPECT_FALSE(device.written.contains("TIMEOUT="));
    }
    // Hoya-USB: the Hoya tracer behind the device; a failing write is logged.
    {
        nativesimoptions options;
        options.protocol = QStringLiteral("hoya");
        options.jobs = 2;
        nativesim hoya(options);
        fakeusbdevice device{fakeinfo(1, 4, 0x11d0, 0x5202)};
        device.answer = [&hoya](const QByteArray &bytes) {
            QList<usbchunk> chunks;
            // The simulator's delay travels with each chunk, so the fake device has the reply's
            // timing as well as its bytes.
            for (const simchunk &c : hoya.receive(bytes))
                chunks << usbchunk{c.bytes, c.delaymsecs};
            return chunks;
        };
        backend.bus = {&device};

        platform::FakeClock clock;
        tvcaobj session(&clock);
        session.SetUSB(true);
        session.SetHoya(true);
        session.Hoya->logfolder = folder.path();
        auto usb = std::make_unique<TQVLDualUSB>();
        usb->logfilename = file(QStringLiteral("usbhoya.log"));
        usb->Open(QStringLiteral("usb:1:4"));
        usb->setforread();
        session.vcaUSB = std::move(usb);
        // The tick is empty and nothing was queued beforehand: here the device speaks only in
        // answer to what the session writes.
        const QList<QStringList> jobs = pollsession(
            session, clock, [] {}, [&] { return hoya.finished(); }, 2);
        ASSERT_EQ(jobs.size(), 2) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
        for (const QStringList &job : jobs) {
            EXPECT_TRUE(job.contains(QStringLiteral("TRCFMT=1;1500;E;R;F")));
            EXPECT_FALSE(job.join(QLatin1Char('\n')).contains(QLatin1String("BAD=")));
        }

        // acceptbytes counts from the device's first byte, not per write. Setting it to what was
        // already written makes the next write fail at once, hence 0 of the 2 bytes of TS.
        device.acceptbytes = device.written.size();
        session.writeout(QStringLiteral("TS"));
        session.writetoport();
        EXPECT_TRUE(session.loggingtext.last().contains(
            QLatin1String("Write output Write failed after 0 of 2 bytes")))
            << session.loggingtext.last().toStdString();
    }
    // Checked after the block, when the session and the link it owned are gone.
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("usbhoya.log"))));
}

} // namespace

// Byte level of the VCA session: CRC, log rendering and its decoding, queuing, reading until a stop
// character, splitting into records, and replay of a logged session.

#include "tracerlink/crccalc.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcaobj.h"

#include "scriptedstream.h"

#include "platform/clock.h"
#include "platform/qtprint.h"

#include <algorithm>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// The session's bounds written out, so that a bound raised in the program does not move the test with it.
constexpr qsizetype pollbytes = 65536;           // the most one poll reads
// 524288 bytes. The endless line in the last test is 3 MiB long, well past this.
constexpr qsizetype replaylinebytes = 8 * 65536; // the longest line of a replayed log

// 12739 (0x31C3) is the usual check value of the CRC-16 with polynomial 0x1021 and start value 0.
// The 0 for empty input goes with that start value. Both overloads must agree, as the text and
// byte forms are used side by side.
TEST(VcaCrc, CheckValueAndInitialisationAnswer)
{
    EXPECT_EQ(calccrc(QByteArray("123456789")), 12739);
    EXPECT_EQ(calccrc(QStringLiteral("123456789")), 12739);
    EXPECT_EQ(calccrc(QByteArray()), 0);
    // The 19 bytes from "A" to RS of the host's acknowledgement of an initialisation.
    EXPECT_EQ(calccrc(QByteArray("ANS=INI\r\nSTATUS=0\r\n\x1e")), 57654);
    // Only the low 8 bits of a character count.
    EXPECT_EQ(calccrc(QString(QChar(0x141))), calccrc(QByteArray("\x41")));
}

// Some control codes have names and the others appear as "<#n>". From 123 on the form is "<n>"
// without the "#". Bytes count as unsigned, so 0xff gives 255 and not a negative number.
TEST(VcaLogRendering, ControlAndHighCodes)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    };
    // The first row needs its length given, since a plain C string would end at the leading NUL.
    const Case cases[] = {
        {QByteArray("\x00\x02\x03\x04\x05\x06", 6), "<NUL><stx><etx><eot><enq><ack>"},
        {"\n\r\x15\x1c\x1d\x1e", "<lf><cr><nak><fs><gs><rs>"},
        {"\x01\x07\x1b\x1f", "<#1><#7><#27><#31>"},
        {"xyz{|}~\x7f", "xyz<123><124><125><126><127>"},
        {"\xff\x80 A=1;2", "<255><128> A=1;2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(showcontrolchars(c.bytes), c.shown);
    }
}

TEST(VcaLogDecoding, LinesBackToBytes)
{
    struct Case {
        QString line;
        QByteArray bytes;
        char letter;
    };
    // In the M row the words around "<gs>" are dropped and the GS alone remains. Codes out of
    // range, such as "<#0>" or "<256>", and names in another case, such as "<GS>", are no codes
    // and stay as the text they are.
    const Case cases[] = {
        {"10:15:30 D <fs>JOB=12<cr><lf>", "\x1cJOB=12\r\n", 'D'},
        {"10:15:30 AM D <fs>JOB=12<cr><lf>", "\x1cJOB=12\r\n", 'D'},
        {"10:15:30 PM I R=1;2<cr><lf>", "R=1;2\r\n", 'I'},
        {"D <rs><gs>", "\x1e\x1d", 'D'},
        {"10:15:30 M Complete", "", 'M'},
        {"10:15:30 M ack <gs> seen", "\x1d", 'M'},
        {"10:15:30 O <fs>ANS=INI<cr><lf>", "", 'O'},
        {"10:15:30 J <fs>", "", 'J'},
        {"10:15:30 D <123><#121><122><NUL><#5><#31>", QByteArray("{yz\x00\x05\x1f", 6), 'D'},
        {"10:15:30 D <#0><#32><120><256>", "<#0><#32><120><256>", 'D'},
        {"10:15:30 D <GS><Fs>", "<GS><Fs>", 'D'},
        {"", "", '\0'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QChar letter;
        EXPECT_EQ(decodelogline(c.line, &letter), c.bytes);
        EXPECT_EQ(letter, QLatin1Char(c.letter));
    }
}

// Replay depends on this round trip. A lone blank must survive at the end of a line, so nothing
// may trim the text.
TEST(VcaLogDecoding, EveryByteSurvivesRenderingAndDecoding)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
        const QByteArray one(1, static_cast<char>(b));
        EXPECT_EQ(decodelogline(QStringLiteral("23:59:59 D ") + showcontrolchars(one)), one) << b;
    }
    // The joined bytes add what single ones can't show, neighbours that look like a code: 0x3C to
    // 0x3E read "<=>" and must come back as three characters.
    EXPECT_EQ(decodelogline(QStringLiteral("23:59:59 D ") + showcontrolchars(all)), all);
}

// Gives each test a session on a scripted stream and a clock that stands still, so that log lines
// start with a known "09:05:07".
class VcaFraming : public ::testing::Test
{
protected:
    VcaFraming() : session(&clock)
    {
        auto s = std::make_unique<scriptedstream>();
        stream = s.get();
        session.setstream(std::move(s));
    }

    // Declared before the session, which holds its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the session.
    platform::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))};
    tvcaobj session;
    // Borrowed: the session owns the stream after setstream, and this pointer is for scripting
    // input and looking at output.
    scriptedstream *stream = nullptr;
};

// A text of one character is sent bare in every mode, whether it is a separator or the letter "A".
// Longer texts end in CR LF in the plain VCA and Legacy1 modes only.
TEST_F(VcaFraming, WriteoutAddsLineEndsOnlyWhereTheModeWantsThem)
{
    struct Case {
        const char *mode;
        bool tvcaobj::*flag;
        bool crlf;
    };
    const Case cases[] = {
        {"VCA", nullptr, true},
        {"Nidek", &tvcaobj::Nidekmode, false},
        {"Hoya", &tvcaobj::Hoyamode, false},
        {"Loh", &tvcaobj::Lohmode, false},
        {"Legacy2", &tvcaobj::Legacy2mode, false},
        {"Barcode", &tvcaobj::Barcodeonlymode, false},
        {"Legacy1", &tvcaobj::Legacy1mode, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // A session of its own for each mode, without a stream: the bytes are looked at in
        // outputbuf before anything is sent.
        tvcaobj s(&clock);
        if (c.flag != nullptr) {
            s.*(c.flag) = true;
        }
        s.writeout(QString(QChar(vcafs)));
        s.writeout(QStringLiteral("A"));
        s.writeout(QStringLiteral("JOB=1"));
        // The literal is split after "\x1c" because "A" is a hex digit and would otherwise be read
        // as part of the escape.
        EXPECT_EQ(s.outputbuf, QByteArray("\x1c"
                                          "A"
                                          "JOB=1") +
                                   (c.crlf ? "\r\n" : ""));
    }
}

TEST_F(VcaFraming, MessageBytesWithAndWithoutCrc)
{
    // The order matters: addcrc works on what is already in the buffer, so it comes after RS,
    // which the sum includes, and before GS, which it does not. The leading FS is not counted
    // either.
    auto build = [this] {
        session.writeout(QString(QChar(vcafs)));
        session.writeout(QStringLiteral("ANS=INI"));
        session.writeout(QStringLiteral("STATUS=0"));
        session.writeout(QString(QChar(vcars)));
        session.addcrc();
        session.writeout(QString(QChar(vcags)));
        session.writetoport();
        return stream->take();
    };
    session.dataobj->sendcrc = true;
    // 57654 is the value the CRC test above gets for the same bytes without the FS.
    EXPECT_EQ(build(), QByteArray("\x1c"
                                  "ANS=INI\r\nSTATUS=0\r\n\x1e"
                                  "CRC=57654\r\n\x1d"));
    // writetoport has to empty the buffer, or the second build would send the first message again.
    EXPECT_TRUE(session.outputbuf.isEmpty());

    session.dataobj->sendcrc = false;
    session.loggingtext.clear();
    EXPECT_EQ(build(), QByteArray("\x1c"
                                  "ANS=INI\r\nSTATUS=0\r\n\x1e\x1d"));
    // Leaving out the CRC is noted in the log, and the message is otherwise unchanged.
    EXPECT_TRUE(session.loggingtext.contains(QStringLiteral("09:05:07 M CRC dropped")));
}

TEST_F(VcaFraming, LogLinesAndTheirFilter)
{
    // Two characters, so this is a record and gets its line end even though it starts with FS. The
    // accented letter is logged by its Latin-1 code, 233.
    session.writeout(QString(QChar(vcafs)) + QStringLiteral("é"));
    session.addtologging(QLatin1Char('M'), QStringLiteral("Complete"));
    EXPECT_EQ(session.loggingtext, QStringList({"09:05:07 O <fs><233><cr><lf>", "09:05:07 M Complete"}));

    session.loggingtext.clear();
    // With full logging off the data lines (O and D here) are left out, while messages under M are
    // still written.
    session.fulllogging = false;
    session.writeout(QStringLiteral("JOB=1"));
    session.addtologging(QLatin1Char('D'), QStringLiteral("x"));
    session.addtologging(QLatin1Char('M'), QStringLiteral("kept"));
    EXPECT_EQ(session.loggingtext, QStringList({"09:05:07 M kept"}));
}

TEST_F(VcaFraming, WriteFailureReachesTheLog)
{
    stream->failwrites = true;
    // The bytes are dropped after the failed write, so a stale acknowledgement does not go out in
    // front of the next message.
    session.sendack();
    EXPECT_TRUE(session.loggingtext.contains(QStringLiteral("09:05:07 M Write output link down")));
    EXPECT_TRUE(session.outputbuf.isEmpty());
}

TEST_F(VcaFraming, SplitMessageIsCompleteOnlyOnTheReadThatEndsIt)
{
    QStringList shown;
    session.monitorlab = [&shown](const QString &s) { shown << s; };
    // JOB=12 is cut in the middle. One call reads both chunks, and the message stays open because
    // no stop character has come yet.
    stream->chunks = {"\x1cJOB=1", "2\r\nR=1;2\r\n"};
    session.readfromport();
    EXPECT_TRUE(session.datareceived);
    EXPECT_FALSE(session.inputcomplete);
    EXPECT_EQ(shown, QStringList({"<fs>JOB=1", "2<cr><lf>R=1;2<cr><lf>"}));

    stream->chunks = {"\x1e", "\x1d"};
    session.readfromport();
    EXPECT_TRUE(session.inputcomplete);
    EXPECT_EQ(session.inputbuf, QByteArray("\x1cJOB=12\r\nR=1;2\r\n\x1e\x1d"));
    EXPECT_EQ(session.loggingtext,
              QStringList({"09:05:07 D <fs>JOB=1", "09:05:07 D 2<cr><lf>R=1;2<cr><lf>",
                           "09:05:07 I <fs>JOB=12<cr><lf>", "09:05:07 I R=1;2<cr><lf>", "09:05:07 D <rs>",
                           "09:05:07 D <gs>", "09:05:07 I <rs><gs>", "09:05:07 M Complete"}));
    // The monitor gets each chunk too, and at the end what is left of the message, marked with
    // ">>".
    EXPECT_EQ(shown.mid(2), QStringList({"<rs>", "<gs>", ">> <rs><gs>"}));

    // A GS inside a read does not complete it; the read goes on to the end of what came.
    session.readinput();
    stream->chunks = {QByteArray("\x1d\x1cREQ=INI")};
    session.readfromport();
    EXPECT_FALSE(session.inputcomplete);
}

// Each mode is tried with each candidate as the last byte of a chunk. ACK (0x06) is among them
// although it ends a read in none of these modes.
TEST_F(VcaFraming, StopCharactersFollowTheMode)
{
    struct Case {
        const char *mode;
        bool tvcaobj::*flag;
        QByteArray stops;
    };
    const Case cases[] = {
        {"VCA", nullptr, QByteArray("\x15\x1d")},
        {"Nidek", &tvcaobj::Nidekmode, QByteArray("\x15\x1d")},
        {"Legacy2", &tvcaobj::Legacy2mode, QByteArray("\x03")},
        {"Loh", &tvcaobj::Lohmode, QByteArray("\n\r")},
        {"Legacy1", &tvcaobj::Legacy1mode, QByteArray("\n\r")},
        {"Barcode", &tvcaobj::Barcodeonlymode, QByteArray("\n\r")},
    };
    const QByteArray candidates("\x03\x06\n\r\x15\x1d");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        for (char last : candidates) {
            // A new session each time, because inputcomplete and the buffer would carry over from
            // the previous candidate.
            tvcaobj s(&clock);
            if (c.flag != nullptr) {
                s.*(c.flag) = true;
            }
            auto st = std::make_unique<scriptedstream>();
            // If the first chunk ends the read, "CD" stays in the stream and one chunk is left. If
            // not, the same poll takes it as well and none is left.
            st->chunks = {QByteArray("AB") + last, "CD"};
            scriptedstream *raw = st.get();
            s.setstream(std::move(st));
            s.readfromport();
            const bool stop = c.stops.contains(last);
            EXPECT_EQ(s.inputcomplete, stop) << int(last);
            // A read stops at a stop character; the next chunk waits for the next poll.
            EXPECT_EQ(raw->chunks.size(), stop ? 1 : 0) << int(last);
        }
    }
}

// One poll reads a bounded amount from a babbling device, whatever link it is on: the rest waits for
// the next poll.
TEST(VcaPollBound, OnePollReadsABoundedAmountFromABabblingDeviceOnEveryLink)
{
    const struct {
        const char *link;
        bool tvcaobj::*mode; // nullptr: the serial line
    } rows[] = {
        {"serial", nullptr},
        {"network", &tvcaobj::NetMode},
        {"network server", &tvcaobj::IPSvrMode},
        {"USB", &tvcaobj::USBMode},
    };
    // 200 chunks of 1000 bytes are about three times the bound. The bound is checked between
    // chunks, so the last one may pass it: 65 chunks make 65000, which is still below 65536, and
    // the 66th ends the poll at 66000.
    const QByteArray noise(1000, 'x');
    for (const auto &r : rows) {
        SCOPED_TRACE(r.link);
        platform::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))};
        tvcaobj session(&clock);
        if (r.mode)
            session.*(r.mode) = true;
        auto s = std::make_unique<scriptedstream>();
        scriptedstream *stream = s.get();
        session.setstream(std::move(s));
        for (int i = 0; i < 200; ++i)
            stream->chunks << noise;
        // Keeps the log free of a D line for each chunk of noise.
        session.fulllogging = false;
        session.readfromport();
        EXPECT_FALSE(session.inputcomplete);
        EXPECT_GE(session.inputbuf.size(), pollbytes);
        EXPECT_LT(session.inputbuf.size(), pollbytes + noise.size());
        EXPECT_FALSE(stream->chunks.isEmpty());
    }
}

TEST_F(VcaFraming, RecordsSplitTheSameWithOrWithoutAnAckInFront)
{
    const QByteArray message = vcamessage({"REQ=INI", " DEV = TRC ", "MNAME=a=b"}, 1234);
    // The device's acknowledgements and a bare line end may still sit in front of the next
    // message. They must neither become records of their own nor stick to the first one. Blanks
    // and a second "=" in a record are kept.
    for (const QByteArray &prefix : {QByteArray(), QByteArray(1, vcaack), QByteArray("\x06\x06\r\n")}) {
        session.inputbuf = prefix + message;
        session.inputbuftolist();
        EXPECT_EQ(session.inputlist, QStringList({"REQ=INI", " DEV = TRC ", "MNAME=a=b", "CRC=1234"}));
    }
}

TEST(VcaUnescape, EscapeClearsTheTopBitOfTheNextCharacter)
{
    // ESC and 0x9D give 0x1D, a GS that could not be sent as data without ending the message. In
    // the trailing run the second ESC is the escaped character and stays 27, its top bit being
    // clear already. The third has nothing after it and vanishes.
    QString text = QStringLiteral("a") + QChar(27) + QChar(0x9D) + QStringLiteral("b") + QChar(27) +
                   QChar(27) + QChar(27);
    tvcaobj::unescapestr(text);
    EXPECT_EQ(text, QStringLiteral("a") + QChar(0x1D) + QStringLiteral("b") + QChar(27));
}

TEST_F(VcaFraming, ReplayAppendsDataLinesUpToAStopCharacter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("10:00:00 O <ack>\r\n"
               "10:00:01 D <fs>JOB=12<cr><lf>\r\n"
               "10:00:01 I <fs>JOB=12<cr><lf>\r\n"
               "10:00:02 PM D R=<123>;<#27><cr><lf><rs><gs>\r\n"
               "10:00:02 M Complete\r\n"
               "10:00:03 M <gs>\r\n"
               "\r\n"
               "10:00:04 D <nak>\r\n");
    file.close();

    // A log that can't be opened must leave the session in normal operation.
    EXPECT_FALSE(session.setsimulationmode(dir.filePath(QStringLiteral("missing.log"))));
    EXPECT_FALSE(session.simulationmode);
    ASSERT_TRUE(session.setsimulationmode(path));

    session.readfromport();
    EXPECT_TRUE(session.inputcomplete);
    // The first D line ends in a line feed, which does not stop a read in this mode, so the second
    // is appended. Its "<123>" turns into "{", "<#27>" into ESC, and the closing GS ends the read.
    EXPECT_EQ(session.readinput(), QByteArray("\x1cJOB=12\r\nR={;\x1b\r\n\x1e\x1d"));
    EXPECT_TRUE(session.loggingtext.contains(QStringLiteral("09:05:07 J <fs>JOB=12<cr><lf>")));

    session.readfromport(); // "Complete" gives nothing; the "M" line with <gs> a lone GS
    EXPECT_EQ(session.readinput(), QByteArray(1, vcags));
    session.readfromport();
    EXPECT_EQ(session.readinput(), QByteArray(1, vcanak));
    session.readfromport(); // end of the file: nothing more arrives
    EXPECT_FALSE(session.datareceived);

    // Output is dropped while replaying.
    session.sendack();
    // The stream is still attached, so a written acknowledgement would show up here.
    EXPECT_TRUE(stream->take().isEmpty());
}

// A replayed log with no end byte is read as a port is: at most the poll's bound (and the line that
// passes it) each poll. A line longer than any the session log writes is dropped and said; what
// follows still arrives.
TEST_F(VcaFraming, ReplayReadsUpToThePollsBoundAndDropsAnEndlessLine)
{
    constexpr qsizetype bound = 65536; // the serial side's bytes per poll, written out
    const QByteArray message = "10:00:09 D <fs>JOB=77<cr><lf><gs>\r\n";
    const QByteArray expectedmessage = "\x1cJOB=77\r\n\x1d";
    // 11 bytes of time and letter, 1000 of data and the line end. Only the 1000 count as arrived.
    const QByteArray line = "10:00:01 D " + QByteArray(1000, 'R') + "\r\n";
    // In the second row the count of dropped bytes takes in the 11 bytes in front but not the line
    // end: 11 + 3145728 = 3145739.
    const struct {
        const char *name;
        QByteArray flood;
        qsizetype floodbytes; // of the flood that arrives
        qsizetype dropped;    // said as dropped
    } rows[] = {
        {"lines without an end byte", line.repeated(3000), 3000 * 1000, 0},
        {"one line without end", "10:00:01 D " + QByteArray(3 * 1024 * 1024, 'R') + "\r\n", 0,
         11 + 3 * 1024 * 1024},
        // What the link logged besides the device's data: read and passed over, as boundedly.
        {"lines that are not data", ("10:00:01 I " + QByteArray(1000, 'R') + "\r\n").repeated(3000), 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.log"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.flood + message);
        file.close();
        // Replay takes its input from the file, so this session has no stream.
        tvcaobj replay(&clock);
        ASSERT_TRUE(replay.setsimulationmode(path));
        QByteArray arrived;
        qsizetype largest = 0;
        qsizetype mostread = 0; // of the log, in one poll
        // The limit on the polls ends the loop if a poll makes no progress, and the atEnd check
        // after it then fails instead of the test hanging.
        for (int poll = 0; poll < 1000 && !replay.simulf->atEnd(); ++poll) {
            const qint64 before = replay.simulf->pos();
            replay.readfromport();
            mostread = std::max(mostread, qsizetype(replay.simulf->pos() - before));
            largest = std::max(largest, replay.inputbuf.size());
            // Emptying the buffer after each poll makes its size the amount of one poll and not of
            // the whole replay.
            arrived += replay.readinput();
        }
        EXPECT_TRUE(replay.simulf->atEnd());
        // A poll stops after the line that passes the bound, so it can hold at most that line's
        // 1000 bytes more.
        EXPECT_LE(largest, bound + 1000);
        // This counts bytes of the file, not of data. It also holds for lines that add nothing to
        // the buffer, which would otherwise let a single poll run through the whole log.
        EXPECT_LE(mostread, bound + replaylinebytes + 2);
        EXPECT_EQ(arrived.size(), r.floodbytes + expectedmessage.size());
        EXPECT_TRUE(arrived.endsWith(expectedmessage));
        const QString said = QStringLiteral("Replay line over its bound: %1 bytes dropped").arg(r.dropped);
        // The long line needs at least six polls at the most one may read, yet it is reported
        // once, with the total. Rows that drop nothing must not report a line of 0 bytes.
        EXPECT_EQ(std::count_if(replay.lostlog.cbegin(), replay.lostlog.cend(),
                                [&](const QString &l) { return l.endsWith(said); }),
                  r.dropped > 0 ? 1 : 0)
            << replay.lostlog.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace

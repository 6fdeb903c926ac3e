// A program killed in the middle of its writes leaves no torn file under a final name. This test
// program starts itself again as a writer that saves job files, ini files and LAN copies without a
// pause, kills it at random moments and reads every file the writer left.

#include "app/uploadroutes.h"

#include "foundation/fileroutines.h"
#include "platform/inifile.h"
#include "tracedata/omafile.h"

#include "common/testsupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace
{

QString sumof(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Version n of a job: large enough that a write takes a while, closed by the sum of what precedes it.
QByteArray jobversion(int n)
{
    QByteArray body = "REQ=FIL\r\nJOB=" + QByteArray::number(n) + "\r\nTRCFMT=1;400;E;R;F\r\n";
    for (int line = 0; line < 4000; ++line)
        body += "R=" + QByteArray::number(2000 + (n + line) % 500) + ";2500;2500;2500;2500;2500;2500\r\n";
    return body + "SUM=" + sumof(body).toLatin1() + "\r\n";
}

bool wholejob(const QByteArray &bytes)
{
    const qsizetype at = bytes.lastIndexOf("SUM=");
    return at > 0 && bytes.endsWith("\r\n") && bytes.mid(at + 4, 32) == sumof(bytes.left(at)).toLatin1();
}

// A value of the ini file: a long text and its sum.
QString inivalue(int n)
{
    const QString text = QString(20000, QLatin1Char('a' + n % 26));
    return text + QLatin1Char('|') + sumof(text.toLatin1());
}

bool wholeinivalue(const QString &value)
{
    const qsizetype bar = value.lastIndexOf(QLatin1Char('|'));
    return bar > 0 && value.mid(bar + 1) == sumof(value.left(bar).toLatin1());
}

// The writer, in a process of its own: writes until it is killed. Its output is the round numbers.
int killedwriter(const QString &root)
{
    const QString traces = root + QStringLiteral("/traces/");
    const QString lan = root + QStringLiteral("/lan/");
    const QString ini = root + QStringLiteral("/config/labupload.ini");
    setvbuf(stdout, nullptr, _IONBF, 0);
    auto failed = [](const char *what) {
        std::fprintf(stderr, "the writer could not %s\n", what);
        return 1;
    };
    for (int n = 0;; ++n) {
        // Names with "-" land in a sub-folder of the laboratory's folder.
        const QString plain = traces + QStringLiteral("A%1.oma").arg(n % 3);
        const QString account = traces + QStringLiteral("ACC1-B%1.oma").arg(n % 3);
        tomafileobj job;
        job.omastr = QString::fromLatin1(jobversion(n));
        if (!job.writeomafile(plain) || !job.writeomafile(account))
            return failed("write a job");
        platform::IniFile(ini).writeString(QStringLiteral("Lab"), QStringLiteral("Value"), inivalue(n));
        for (int copy = 0; copy < 4; ++copy) {
            if (!copytolanfolder(plain, lan).copied || !copytolanfolder(account, lan).copied)
                return failed("copy a job");
            // A measurement's copy: no sub-folders, every file under its own name.
            if (!copytolanfolder(account, lan + QStringLiteral("measurements"), false).copied)
                return failed("copy a measurement");
        }
        std::printf("%d\n", n);
    }
}

const bool writerregistered = testsupport::registerChild("killedwriter", killedwriter);

} // namespace

TEST(KilledWrites, LeaveNoTornFileUnderAFinalName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *folder : {"traces", "lan", "lan/measurements", "config"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(folder)));

    QRandomGenerator random(20261212);
    int checked = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        testsupport::startChild(writer, "killedwriter", dir.path());
        ASSERT_TRUE(writer.waitForStarted(10000));
        // Some rounds of writes done, then a random moment of the next one.
        const int rounds = int(random.bounded(2, 5));
        int seen = 0;
        QElapsedTimer timer;
        qint64 firstround = 0;
        // Each line is awaited for as long as a busy machine may take to start the writer and write a
        // round; a writer that stops early ends the wait at once.
        while (seen < rounds && writer.waitForReadyRead(120000)) {
            while (writer.canReadLine()) {
                // The writer's own lines are its round numbers.
                bool number = false;
                writer.readLine().trimmed().toInt(&number);
                seen += number ? 1 : 0;
                if (number && seen == 1)
                    timer.start();
                if (number && seen == 2)
                    firstround = timer.nsecsElapsed() / 1000;
            }
        }
        ASSERT_GE(seen, rounds) << "the writer did not write";
        std::this_thread::sleep_for(
            std::chrono::microseconds(random.bounded(qint64(0), qMax<qint64>(firstround, 1))));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));

        // Every file under its final name is whole; temporary files may stay behind.
        const QStringList folders{dir.path() + QStringLiteral("/traces"), dir.path() + QStringLiteral("/lan"),
                                  dir.path() + QStringLiteral("/lan/ACC1"),
                                  dir.path() + QStringLiteral("/lan/measurements"),
                                  dir.path() + QStringLiteral("/config")};
        for (const QString &folder : folders) {
            for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
                if (info.fileName().endsWith(tempfilesuffix) ||
                    info.fileName().contains(QLatin1String(".ini.")))
                    continue;
                SCOPED_TRACE(info.filePath().toStdString());
                QFile file(info.filePath());
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                if (info.suffix() == QLatin1String("ini")) {
                    const platform::IniFile read(info.filePath());
                    EXPECT_TRUE(wholeinivalue(
                        read.readString(QStringLiteral("Lab"), QStringLiteral("Value"), QString())));
                } else {
                    EXPECT_TRUE(wholejob(bytes)) << bytes.size() << " bytes";
                }
                ++checked;
            }
        }
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(checked, 25);
    // A start removes what the killed writes left once they are old; none of them is a job.
    removestaletempfiles(dir.path() + QStringLiteral("/traces"), -1);
    removestaletempfiles(dir.path() + QStringLiteral("/lan"), -1);
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/traces"))
                    .entryList({QStringLiteral("*.$$$")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

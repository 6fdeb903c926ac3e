// Glazing corrections saved by a program that is killed at random moments: the file under its own
// name is always whole, and the next run never saves less than the last whole save held. This test
// program starts itself again as a writer that loads, adds corrections and saves without a pause.

#include "foundation/fileroutines.h"
#include "labdata/catalogue/glazingcorrection.h"

#include "common/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace
{

constexpr int keptkeys = 400;  // corrections every save changes
constexpr int newperround = 5; // corrections every save adds
const QString header = QStringLiteral("Key:Plastic:Metal:Rimless:Supra round ");

// The round of the last whole save the file holds: its header names the round, every kept key holds
// that round's values and every round so far added its lines. -1 for a torn or foreign file.
int wholeround(const QString &name)
{
    QStringList lines;
    loadlistfromfile(lines, name);
    bool ok = false;
    const int round = lines.value(0).startsWith(header) ? lines.value(0).mid(header.size()).toInt(&ok) : -1;
    if (!ok || lines.size() != 1 + keptkeys + newperround * (round + 1))
        return -1;
    for (int i = 0; i < keptkeys; ++i) {
        if (lines.at(1 + i) !=
            QStringLiteral("K%1:%2:0.25:-0.10:1.00").arg(i).arg(round % 100 * 0.01, 0, 'f', 2))
            return -1;
    }
    return round;
}

// The writer, in a process of its own: one round of a program's run after another until it is
// killed. Its output is the round numbers.
int glazingwriter(const QString &file)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    for (;;) {
        // Every round is a run of the program: load, change and add corrections, save.
        tGlazingcorrection g;
        if (!g.load(file)) {
            std::fprintf(stderr, "the writer could not load the file\n");
            return 1;
        }
        const int previous = g.gdatalist.isEmpty() ? -1 : wholeround(file);
        if (!g.gdatalist.isEmpty() && previous < 0) {
            std::fprintf(stderr, "the file was torn\n");
            return 1;
        }
        const int round = previous + 1;
        if (g.gdatalist.isEmpty())
            g.gdatalist.append(QString());
        g.gdatalist[0] = header + QString::number(round);
        for (int key = 0; key < keptkeys; ++key)
            g.update({QStringLiteral("K"), QString::number(key), round % 100, 25, -10, 100});
        for (int line = 0; line < newperround; ++line)
            g.update({QStringLiteral("N"), QStringLiteral("%1_%2").arg(round).arg(line), 0, 0, 0, 0});
        if (!g.save(file)) {
            std::fprintf(stderr, "the writer could not save the file\n");
            return 1;
        }
        std::printf("%d\n", round);
    }
}

const bool writerregistered = testsupport::registerChild("glazingwriter", glazingwriter);

} // namespace

TEST(GlazingKill, FileStaysWholeAndNeverShrinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Glazing_corrections.txt"));

    QRandomGenerator random(20261212);
    int last = 0;
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE(kill);
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        testsupport::startChild(writer, "glazingwriter", file);
        ASSERT_TRUE(writer.waitForStarted(10000));
        // One or two saves done, then a random moment of the next one.
        const int saves = int(random.bounded(1, 3));
        int seen = 0;
        QElapsedTimer timer;
        qint64 oneround = 0;
        while (seen < saves + 1 && writer.waitForReadyRead(30000)) {
            while (writer.canReadLine()) {
                bool number = false;
                writer.readLine().trimmed().toInt(&number);
                if (!number)
                    continue;
                if (++seen == 1)
                    timer.start();
                else if (oneround == 0)
                    oneround = timer.nsecsElapsed() / 1000;
            }
        }
        ASSERT_GE(seen, saves + 1) << "the writer did not save";
        std::this_thread::sleep_for(
            std::chrono::microseconds(random.bounded(qint64(0), qMax<qint64>(oneround, 1))));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));

        const int rounds = wholeround(file);
        EXPECT_GE(rounds, last) << "the file is torn or lost saved corrections";
        for (int n = 1; n <= tGlazingcorrection::backupcount; ++n) {
            const QString copy = file + QLatin1Char('.') + QString::number(n);
            if (QFile::exists(copy)) {
                EXPECT_GE(wholeround(copy), 0) << "copy " << n << " is torn";
            }
        }
        if (::testing::Test::HasFailure())
            break;
        last = rounds;
    }
    EXPECT_GT(last, 30);
}

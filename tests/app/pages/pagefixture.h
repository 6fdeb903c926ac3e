#pragma once
// The program started in temporary folders for the page tests: no tracer, laboratories written into
// its config_files, jobs into its trace folder; the laboratories are never fetched from the maker's
// site.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "../windowfixture.h"

#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "labconnect/qvlftp.h"
#include "platform/serialports.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <ostream>

[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pagetest
{

inline QByteArray readbytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList readlines(const QString &path)
{
    return QString::fromLatin1(readbytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

inline bool writebytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size();
}

// Writes a file under a name given as bytes (one that is no valid text, as a FAT stick may give it),
// in a folder that exists.
inline bool writerawname(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

// Such a file, removed again when it goes: Qt's listings cannot see it, so a temporary folder holding
// it could not be removed.
struct rawnamedfile {
    QByteArray path;
    bool made = false;
    rawnamedfile(const QByteArray &at, const QByteArray &bytes) : path(at), made(writerawname(at, bytes)) {}
    ~rawnamedfile() { ::unlink(path.constData()); }
    rawnamedfile(const rawnamedfile &) = delete;
    rawnamedfile &operator=(const rawnamedfile &) = delete;
};

// A job of more than 10 records with both eyes round.
inline QByteArray jobbytes(const QByteArray &job, int radius = 2500)
{
    QByteArray r = "R=";
    for (int i = 0; i < 8; ++i)
        r += (i ? ";" : "") + QByteArray::number(radius);
    return "REQ=FIL\r\nJOB=" + job +
           "\r\nVEN=SIM\r\nFTYP=2\r\nDBL=18.00\r\n"
           "TRCFMT=1;8;E;R;F\r\n" +
           r + "\r\nTRCFMT=1;8;E;L;F\r\n" + r + "\r\n_NOTE=x\r\n_A=1\r\n_B=2\r\n";
}

// Records every box and answers it: No where it may, else OK; for roads whose boxes a test reads
// rather than scripts.
class boxrecorder : public dialogprovider
{
public:
    QStringList messages;
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        return request.buttons.contains(tmsgdlgbtn::no) ? mrno : mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }
    QString said() const { return messages.join(QStringLiteral(" / ")); }

private:
    dialogprovideroverride m_install{this};
};

class programfixture : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        traces = local + QStringLiteral("Quarendeltraces/");
        labs = local + QStringLiteral("config_files/");
        QDir().mkpath(traces);
        QDir().mkpath(labs);
    }

    void TearDown() override { w.reset(); }

    void writelab(const QString &labid, const QStringList &lines)
    {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += line.toLatin1() + "\r\n";
        ASSERT_TRUE(writebytes(labs + labid + QStringLiteral("upload.ini"), bytes));
    }

    // Configured, no tracer (or the one the ini text names); SUPER shows the set-up pages.
    void startprogram(const QStringList &switches = {QStringLiteral("SUPER")},
                      const QByteArray &extraini = {}, int format = -1)
    {
        ASSERT_TRUE(writebytes(local + tracerininame,
                               "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=" + QByteArray::number(format) +
                                   "\r\n[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n" + extraini));
        setcommandlineparams(switches);
        w = std::make_unique<TTracerfm>();
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
    }

    void choose(const QString &lab, const QStringList &files)
    {
        const int index = w->Labcb->findText(lab);
        ASSERT_GE(index, 0) << lab.toStdString();
        w->Labcb->setCurrentIndex(index);
        w->LabcbClick();
        w->RefreshbtnClick();
        w->ListView1->clearSelection();
        for (const QString &file : files) {
            QTreeWidgetItem *row = w->findtracerow(file);
            ASSERT_TRUE(row) << file.toStdString();
            row->setSelected(true);
        }
    }

    QStringList uploadlog() const { return readlines(local + QStringLiteral("logs/Quarendeltracerftp.log")); }

    QString traces, labs;
    std::unique_ptr<TTracerfm> w;
};

// The program with its tracer on a pseudo-terminal played by the tracer simulator.
class tracerfixture : public programfixture
{
protected:
    static constexpr int simport = 19;

    void TearDown() override
    {
        programfixture::TearDown();
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(5000);
        }
        platform::setPortDevice(simport, QString());
    }

    void startsimulator(const QStringList &arguments)
    {
        const QString program = windowfixture::tracersimpath();
        ASSERT_TRUE(QFileInfo(program).isExecutable())
            << "build the tracersim tool: " << program.toStdString();
        sim.start(program, arguments + QStringList{QStringLiteral("--quiet"), QStringLiteral("--timeout"),
                                                   QStringLiteral("120"), QStringLiteral("--job-interval"),
                                                   QStringLiteral("100")});
        ASSERT_TRUE(sim.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return sim.canReadLine(); }, 10000));
        const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
        ASSERT_TRUE(first.startsWith(QStringLiteral("PTY "))) << first.toStdString();
        platform::setPortDevice(simport, first.mid(4));
    }

    // The program with its tracer on the simulator's port.
    void startwithtracer(const QStringList &switches)
    {
        const QByteArray port = QByteArray::number(simport);
        ASSERT_NO_FATAL_FAILURE(startprogram(
            switches, "[orbilex]\r\ndefaultport=" + port + "\r\n[vcastr" + port + "]\r\nCRC=1\r\n", 0));
        ASSERT_TRUE(w->MainTimer->isActive()) << w->Logmemo->toPlainText().toStdString();
    }

    bool waitfor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 30000); }

    QProcess sim;
};

} // namespace pagetest

#pragma once
// Start and stop of the Python test servers (SMTP, FTP): each runs under Debian's interpreter, writes
// its log to a file, and prints "READY" on its standard output once its ports are open.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport
{

// The file's text, or empty when it cannot be read.
inline QString readtextfile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Ends the process (its own process only): politely first, then by force.
inline void stopserverprocess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Runs /usr/bin/python3 with the arguments (another python3 earlier on PATH may lack the server
// modules), its standard error into the log file, and waits for "READY". Gives the lines printed up to
// then; on failure sets the error, stops the process and gives nothing.
inline QList<QByteArray> startserverprocess(QProcess &process, const QStringList &arguments,
                                            const QString &logfile, QString &error)
{
    process.setStandardErrorFile(logfile);
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process.waitForStarted(10000)) {
        error = QStringLiteral("cannot start /usr/bin/python3: ") + process.errorString();
        return {};
    }
    QByteArray out;
    while (!out.contains("READY\n")) {
        if (!process.waitForReadyRead(20000)) {
            error = QStringLiteral("the server did not start: ") + readtextfile(logfile);
            stopserverprocess(process);
            return {};
        }
        out += process.readAllStandardOutput();
    }
    return out.split('\n');
}

} // namespace testsupport

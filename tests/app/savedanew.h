#pragma once
// A job saved anew under its name while a road of the program waits (a window or a question is open):
// by the program itself (a retrace: new bytes written through a temporary name), or by another program
// writing into the file in place, bytes of the same size, with the file's time put back, so that only
// the bytes tell it from the job the road showed. The job's bytes hold "VEN=SIM".

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <gtest/gtest.h>

enum class tsavedanew { retrace, otherprogram };

inline const char *savedanewname(tsavedanew how)
{
    return how == tsavedanew::retrace ? "a retrace saved" : "another program saving it";
}

// Gives the bytes the file then holds.
inline QByteArray saveanew(const QString &path, tsavedanew how)
{
    QFile in(path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    QByteArray bytes = in.readAll();
    in.close();
    EXPECT_TRUE(bytes.contains("VEN=SIM")) << path.toStdString();
    if (how == tsavedanew::retrace) {
        bytes.replace("VEN=SIM", "VEN=RETRACE");
        QSaveFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        EXPECT_TRUE(file.commit());
        return bytes;
    }
    bytes.replace("VEN=SIM", "VEN=OTH");
    const QDateTime time = QFileInfo(path).lastModified();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(bytes);
    EXPECT_TRUE(file.flush());
    EXPECT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(QFileInfo(path).lastModified(), time);
    return bytes;
}

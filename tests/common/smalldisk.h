#pragma once
// A folder on a small file system of its own (tmpfs) that a test fills up or makes read-only: a full
// disk and a read-only folder as the program meets them, also when the tests run as root, whom
// permission bits do not stop. Mounting needs the right to mount; a test that cannot mount fails.
// A folder bind-mounted on a second path. And the files under a folder, to compare every file before and
// after a road.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport
{

class smalldisk
{
public:
    // Mounts a tmpfs of the size on the folder (made when missing).
    explicit smalldisk(const QString &folder, int kilobytes = 64) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~smalldisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    smalldisk(const smalldisk &) = delete;
    smalldisk &operator=(const smalldisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString folder() const { return m_folder; }

    // Fills the disk until no further byte can be written.
    bool fill()
    {
        QFile filler(m_folder + QStringLiteral("/.filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        // A last byte must now fail.
        QFile probe(m_folder + QStringLiteral("/.probe"));
        const bool room = probe.open(QIODevice::WriteOnly) && probe.write("x", 1) == 1 && probe.flush();
        probe.close();
        probe.remove();
        return !room;
    }
    // Makes the whole file system read-only.
    bool makereadonly()
    {
        return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

// A folder mounted on a second path (a bind mount, made when missing) while it lives: one folder
// reached two ways with no link to follow, as a share or a second mount of it reaches it. Mounting
// needs the right to mount; a test that cannot mount fails.
class bindmount
{
public:
    bindmount(const QString &folder, const QString &mountpoint) : m_mountpoint(mountpoint)
    {
        QDir().mkpath(mountpoint);
        if (::mount(QFile::encodeName(folder).constData(), QFile::encodeName(mountpoint).constData(), nullptr,
                    MS_BIND, nullptr) == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~bindmount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountpoint).constData(), MNT_DETACH);
    }
    bindmount(const bindmount &) = delete;
    bindmount &operator=(const bindmount &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_mountpoint;
    QString m_error;
    bool m_mounted = false;
};

// Every file under the folder (hidden ones too), by its path below the folder, with its bytes.
inline QMap<QString, QByteArray> filesunder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(root.relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return files;
}

// The names whose files differ between two such maps (added, removed or changed), for a message.
inline QStringList changedfiles(const QMap<QString, QByteArray> &before,
                                const QMap<QString, QByteArray> &after)
{
    QStringList changed;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            changed << QStringLiteral("-") + it.key();
        else if (after.value(it.key()) != it.value())
            changed << QStringLiteral("~") + it.key();
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            changed << QStringLiteral("+") + it.key();
    }
    return changed;
}

} // namespace testsupport

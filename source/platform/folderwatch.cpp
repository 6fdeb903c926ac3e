#include "folderwatch.h"

#include <QFile>

#include <array>
#include <cerrno>

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform
{

namespace
{

// File systems whose every change the kernel tells of, whoever makes it. Network file systems (and
// FUSE) are left out: there another machine changes files without a notice here.
bool localfilesystem(const QByteArray &folder)
{
    struct statfs fs = {};
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // f2fs
    case 0x794C7630UL: // overlay
        return true;
    default:
        return false;
    }
}

constexpr uint32_t watched = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// After one of these the watch tells nothing more.
constexpr uint32_t ended = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT | IN_Q_OVERFLOW;

} // namespace

FolderWatch::FolderWatch(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!localfilesystem(path))
        return;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    if (::inotify_add_watch(m_fd, path.constData(), watched | IN_ONLYDIR) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderWatch::changed()
{
    if (m_fd < 0)
        return true;
    bool any = false;
    bool over = false;
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // EAGAIN: nothing (more) waiting; anything else: the watch can no longer be trusted.
            if (got < 0 && errno != EAGAIN)
                over = true;
            break;
        }
        any = true;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            if (event->mask & ended)
                over = true;
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
    }
    if (over) {
        ::close(m_fd);
        m_fd = -1;
        return true;
    }
    return any;
}

} // namespace platform

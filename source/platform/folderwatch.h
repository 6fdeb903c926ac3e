#pragma once
// Whether anything in a folder changed: a file made, written, renamed or removed, its times or rights
// changed. Answered from the kernel's notices, so asking costs no look at the files themselves.

#include <QString>

namespace platform
{

class FolderWatch
{
public:
    // Starts watching; changes from this moment on are noticed.
    explicit FolderWatch(const QString &folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    // True when the kernel tells of every change in the folder: the watch is set and the folder lies on
    // a local file system (a network share's changes made by other machines are never told).
    bool watching() const { return m_fd >= 0; }
    // True when something in the folder may have changed since the watch began or since the last call;
    // always true when the watch is not watching, or once the folder itself went or the kernel dropped
    // notices.
    bool changed();

private:
    int m_fd = -1;
};

} // namespace platform

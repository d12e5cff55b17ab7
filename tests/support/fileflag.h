#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Sets an attribute of a file or folder (FS_APPEND_FL, FS_IMMUTABLE_FL: what chattr sets) for as
// long as it lives. Only root may, and not every file system keeps them: IsSet tells.
class FileFlag {
public:
    FileFlag(const QString& path, int flag) : flag(flag)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        set = fd >= 0 && Change(true);
    }
    ~FileFlag()
    {
        if (set)
            Change(false);
        if (fd >= 0)
            ::close(fd);
    }
    FileFlag(const FileFlag&) = delete;
    FileFlag& operator=(const FileFlag&) = delete;

    bool IsSet() const { return set; }

private:
    bool Change(bool on)
    {
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? flags | flag : flags & ~flag;
        return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    const int flag;
    int fd = -1;
    bool set = false;
};

#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

ReadStatus Read(const QString& path, qint64 maxSize, QByteArray& bytes)
{
    // Anything but a regular file is turned away before it is opened, since opening a device
    // can act on it. It is looked at again once open, non-blocking, should a pipe have taken
    // its place in between.
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
    if (!S_ISREG(status.st_mode))
        return ReadStatus::Unreadable;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maxSize) {
        ::close(fd);
        return ReadStatus::Unreadable;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ReadStatus::Unreadable;
    }
    // One byte more than measured shows a file that grew while it was read.
    bytes = file.read(qint64(status.st_size) + 1);
    if (bytes.size() != status.st_size || file.error() != QFileDevice::NoError) {
        bytes.clear();
        return ReadStatus::Unreadable;
    }
    return ReadStatus::Read;
}

QString LinkTarget(const QString& path)
{
    // As many links as the system itself follows before it reports a loop.
    constexpr int MaxLinks = 40;
    QFileInfo info(path);
    for (int links = 0; info.isSymLink(); ++links) {
        if (links == MaxLinks)
            return QString();
        info.setFile(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}

bool WriteInPlace(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return false;
    if (text.isEmpty() || ::posix_fallocate(file.handle(), 0, off_t(text.size())) != 0)
        return false;
    return file.write(text) == text.size() && file.resize(text.size()) && ::fsync(file.handle()) == 0;
}

bool IsRegularOrMissing(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

} // namespace RegularFile

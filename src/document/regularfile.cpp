#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

ReadStatus Failure(int systemError, int* error)
{
    if (systemError == ENOENT)
        return ReadStatus::Missing;
    if (error)
        *error = systemError;
    return ReadStatus::Failed;
}

} // namespace

ReadStatus Read(const QString& path, qint64 maxSize, QByteArray& bytes, int* error)
{
    if (error)
        *error = 0;
    // Anything but a regular file is turned away before it is opened, since opening a device
    // can act on it. It is looked at again once open, non-blocking, should a pipe have taken
    // its place in between.
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return Failure(errno, error);
    if (!S_ISREG(status.st_mode))
        return ReadStatus::NotRegular;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Failure(errno, error);
    ReadStatus result = ReadStatus::Read;
    if (::fstat(fd, &status) != 0)
        result = Failure(errno, error);
    else if (!S_ISREG(status.st_mode))
        result = ReadStatus::NotRegular;
    else if (status.st_size > maxSize)
        result = ReadStatus::TooLarge;
    else {
        // One byte more than measured shows a file that grew while it was read.
        bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype length = 0;
        while (length < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + length, size_t(bytes.size() - length));
            if (n == 0)
                break;
            if (n > 0)
                length += n;
            else if (errno != EINTR) {
                result = Failure(errno, error);
                break;
            }
        }
        if (result == ReadStatus::Read && length != status.st_size)
            result = ReadStatus::Changed;
        bytes.resize(length);
    }
    ::close(fd);
    if (result != ReadStatus::Read)
        bytes.clear();
    return result;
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

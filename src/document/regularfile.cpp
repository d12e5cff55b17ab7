#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

// What a refusal by the system means for a read: nothing there, or a failure whose number
// the caller may want.
ReadStatus Failure(int systemError, int* error)
{
    if (systemError == ENOENT)
        return ReadStatus::Missing;
    if (error)
        *error = systemError;
    return ReadStatus::Failed;
}

// 0 when length bytes from the start of the file will fit: the file-size limit allows them and
// the disk's room for them is taken. The file's bytes stay as they were, and so does its size,
// except where the room could only be taken by growing the file and was taken.
int MakeRoom(int fd, qint64 length)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(length) > limit.rlim_cur)
        return EFBIG;
    if (length == 0)
        return 0;
    int result;
    do
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(length));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return 0;
    if (errno != EOPNOTSUPP)
        return errno;
    // Room that only a longer file can hold; it shows as NUL bytes after the old text until
    // the new text has been written over them. The C library grows the file a block at a time,
    // so a disk that fills up on the way leaves it longer: it is cut back to the old text.
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    result = ::posix_fallocate(fd, 0, off_t(length));
    // Should the cut fail too, the file is no longer as it was, which matters more than the room.
    if (result != 0 && ::ftruncate(fd, status.st_size) != 0)
        return errno;
    return result;
}

// Writes what is left of in to out, and gives out in's permissions. Returns 0, or the system's
// error number.
int CopyBytes(int in, int out)
{
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n == 0)
            break;
        if (n < 0 && errno != EINTR)
            return errno;
        if (n > 0) {
            if (const int error = WriteAll(out, QByteArray::fromRawData(block.constData(), n)))
                return error;
        }
    }
    struct stat status {};
    if (::fstat(in, &status) != 0 || ::fchmod(out, status.st_mode & 0777) != 0)
        return errno;
    return 0;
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

int WriteAll(int fd, const QByteArray& text)
{
    for (qsizetype written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n > 0)
            written += n;
        else if (n == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

int WriteInPlace(const QString& path, const QByteArray& text)
{
    // Open for reading as well: where the system cannot reserve room, the C library does it by
    // looking for blocks not yet taken.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    int error = MakeRoom(fd, text.size());
    if (error == 0)
        error = WriteAll(fd, text);
    // Cut to the new length only once the new text is whole: cut first, a write that failed
    // would leave less than either text.
    if (error == 0 && ::ftruncate(fd, off_t(text.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

bool IsRegularOrMissing(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

int WriteAccess(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool FolderTakesNewFiles(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QString CopyName(const QString& path, int number)
{
    const QString name = path + QLatin1String(".bak");
    return number == 0 ? name : name + u'.' + QString::number(number);
}

QString FreeCopyName(const QString& path)
{
    struct stat status {};
    for (int number = 0; number < MaxCopies; ++number) {
        const QString name = CopyName(path, number);
        if (::lstat(QFile::encodeName(name).constData(), &status) != 0 && errno == ENOENT)
            return name;
    }
    return QString();
}

int KeepCopy(const QString& source, const QString& path, QString& name)
{
    int out = -1;
    for (int number = 0; out < 0; ++number) {
        if (number == MaxCopies)
            return EEXIST;
        name = CopyName(path, number);
        out = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (out < 0 && errno != EEXIST)
            return errno;
    }
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    int error = in < 0 ? errno : CopyBytes(in, out);
    if (in >= 0)
        ::close(in);
    // On the disk before the file it was taken from is replaced.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(QFile::encodeName(name).constData());
    return error;
}

} // namespace RegularFile

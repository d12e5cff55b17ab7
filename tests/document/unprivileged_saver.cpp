// Child process for saves where the user may not write everything: opens the library at the
// given path, adds a preset and saves once, as the user "nobody" when started by root (root
// may write into any folder and any file, so the test would prove nothing). Prints what the
// document says of the open and the save, one a line: the open's error, where the save is to
// keep a copy of the file, the save's error and the save's advice; then the library's bytes as
// this process sees them after the save, in hexadecimal. Exits with 0 when the save succeeded,
// 3 when no small disk could be made.
//
// Options after the path:
//   --file-size-limit=N   no file may grow beyond N bytes, as on a full disk
//   --killed-when-writing the process is killed the moment the save starts writing its text
//   --presets-added=N     N presets are added instead of one
//   --no-fallocate        the system has no fallocate, as on many network file systems
//   --small-disk=N        the library's folder is, for this process alone, a file system of
//                         its own with N bytes free (as root only); the folder takes no new
//                         file there either, and the test sees only the bytes printed
//   --no-inode-left       with --small-disk, the folder there lets anyone add a file, but the
//                         file system has no inode left for one

#include "presetfile.h"
#include "wbeldocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool DropRootPrivileges()
{
    if (::getuid() != 0)
        return true;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0
        || ::setuid(nobody->pw_uid) != 0)
        return false;
    // Changing the user makes the process undumpable, which keeps the leak checker of a
    // sanitizer build from inspecting its own threads at exit.
    ::prctl(PR_SET_DUMPABLE, 1);
    return ::getuid() != 0;
}

void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

bool Install(sock_filter* program, std::size_t length)
{
    const sock_fprog filter {static_cast<unsigned short>(length), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// From now on, the first write of exactly count bytes by this thread kills the whole process
// before anything is written, as a crash at that moment would.
bool KillAtWriteOf(std::size_t count)
{
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
        // The count's low half; a library's text is far below 4 GB.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(count), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return Install(program, std::size(program));
}

// From now on, fallocate fails for this process as on a file system that has none.
bool WithoutFallocate()
{
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return Install(program, std::size(program));
}

// Puts the library's folder on a small file system of this process's own, with the library's
// bytes and mode, and fills it up to the given number of free bytes. Nobody but root may add a
// file to it, or, without inodes left, anyone may but none can. Done while the process has one
// thread, which leaving the shared mounts needs.
bool PutOnSmallDisk(const char* library, long freeBytes, bool noInodeLeft)
{
    QFile file(QString::fromLocal8Bit(library));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const auto permissions = file.permissions();
    file.close();
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        // Inodes for the folder, the library and the filler below.
        || ::mount("tmpfs", folder.constData(), "tmpfs", 0,
                   noInodeLeft ? "size=1m,nr_inodes=3,mode=0777" : "size=1m,mode=0555") != 0)
        return false;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.setPermissions(permissions))
        return false;
    file.close();
    // Fill the disk to the last block, then give back what is to stay free.
    const QByteArray filler = folder + "/filler";
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.constData(), size_t(block.size()))) > 0;)
        size += n;
    const bool full = errno == ENOSPC && size > freeBytes && ::ftruncate(fd, size - freeBytes) == 0;
    return ::close(fd) == 0 && full;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "unprivileged_saver: no path\n");
        return 2;
    }
    rlim_t fileSizeLimit = 0;
    bool killedWhenWriting = false;
    int presetsAdded = 1;
    bool noFallocate = false;
    long smallDisk = -1;
    bool noInodeLeft = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file-size-limit=", 18) == 0)
            fileSizeLimit = rlim_t(std::strtoull(argv[i] + 18, nullptr, 10));
        else if (std::strcmp(argv[i], "--killed-when-writing") == 0)
            killedWhenWriting = true;
        else if (std::strncmp(argv[i], "--presets-added=", 16) == 0)
            presetsAdded = std::atoi(argv[i] + 16);
        else if (std::strcmp(argv[i], "--no-fallocate") == 0)
            noFallocate = true;
        else if (std::strncmp(argv[i], "--small-disk=", 13) == 0)
            smallDisk = std::atol(argv[i] + 13);
        else if (std::strcmp(argv[i], "--no-inode-left") == 0)
            noInodeLeft = true;
    }
    if (smallDisk >= 0 && !PutOnSmallDisk(argv[1], smallDisk, noInodeLeft)) {
        std::fprintf(stderr, "unprivileged_saver: no small disk: %s\n", std::strerror(errno));
        return 3;
    }
    if (!DropRootPrivileges()) {
        std::fprintf(stderr, "unprivileged_saver: privileges not dropped\n");
        return 2;
    }
    if (fileSizeLimit > 0)
        LimitFileSize(fileSizeLimit);
    if (noFallocate && !WithoutFallocate()) {
        std::fprintf(stderr, "unprivileged_saver: no filter for fallocate\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    qputenv("YBEL_USB_BACKEND", "emulator");
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(QString::fromLocal8Bit(argv[1]));
    doc.Open(file);
    const QString backupPath = doc.GetBackupPath();
    for (int i = 0; i < presetsAdded; ++i)
        doc.AddNewGroupSetting();
    if (killedWhenWriting && !KillAtWriteOf(std::size_t(PresetFile::Write(doc.GetGroupList()).size()))) {
        std::fprintf(stderr, "unprivileged_saver: no filter for the write\n");
        return 2;
    }
    const bool saved = doc.Save(file);
    QFile after(file.fileName());
    const QByteArray bytes = after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray();
    std::printf("%s\n%s\n%s\n%s\n%s\n", qPrintable(doc.GetOpenError()), qPrintable(backupPath),
                qPrintable(doc.GetSaveError()), qPrintable(doc.GetSaveAdvice()), bytes.toHex().constData());
    return saved ? 0 : 1;
}

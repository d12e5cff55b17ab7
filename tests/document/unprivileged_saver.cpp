// Child process for the save in a folder the user may not write: opens the library at the
// given path, adds a preset and saves once, as the user "nobody" when started by root (root
// may write into any folder, so the test would prove nothing). Prints what the document says
// of the open and the save: the open's error, the save's error and the save's advice, one a
// line. Exits with 0 when the save succeeded.
//
// Options after the path:
//   --file-size-limit=N   no file may grow beyond N bytes, as on a full disk
//   --killed-when-writing the process is killed the moment the save starts writing its text

#include "presetfile.h"
#include "wbeldocument.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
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
    const sock_fprog filter {static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !DropRootPrivileges()) {
        std::fprintf(stderr, "unprivileged_saver: no path, or privileges not dropped\n");
        return 2;
    }
    bool killedWhenWriting = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file-size-limit=", 18) == 0)
            LimitFileSize(rlim_t(std::strtoull(argv[i] + 18, nullptr, 10)));
        else if (std::strcmp(argv[i], "--killed-when-writing") == 0)
            killedWhenWriting = true;
    }
    QCoreApplication app(argc, argv);
    qputenv("YBEL_USB_BACKEND", "emulator");
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(QString::fromLocal8Bit(argv[1]));
    doc.Open(file);
    doc.AddNewGroupSetting();
    if (killedWhenWriting && !KillAtWriteOf(std::size_t(PresetFile::Write(doc.GetGroupList()).size()))) {
        std::fprintf(stderr, "unprivileged_saver: no filter for the write\n");
        return 2;
    }
    const bool saved = doc.Save(file);
    std::printf("%s\n%s\n%s\n", qPrintable(doc.GetOpenError()), qPrintable(doc.GetSaveError()),
                qPrintable(doc.GetSaveAdvice()));
    return saved ? 0 : 1;
}

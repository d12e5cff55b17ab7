// Child process for the save in a folder the user may not write: opens the library at the
// given path, adds a preset and saves once, as the user "nobody" when started by root (root
// may write into any folder, so the test would prove nothing). With a second argument, no
// file may grow beyond that many bytes, as on a full disk. Exits with 0 when the save
// succeeded.

#include "wbeldocument.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !DropRootPrivileges()) {
        std::fprintf(stderr, "unprivileged_saver: no path, or privileges not dropped\n");
        return 2;
    }
    if (argc > 2) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(std::strtoull(argv[2], nullptr, 10));
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    QCoreApplication app(argc, argv);
    qputenv("YBEL_USB_BACKEND", "emulator");
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(QString::fromLocal8Bit(argv[1]));
    doc.Open(file);
    doc.AddNewGroupSetting();
    return doc.Save(file) ? 0 : 1;
}

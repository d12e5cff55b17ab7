// Child process for the interrupted-save test: saves a large library to the given path over
// and over, one preset larger each time, and reports each completed save, until it is killed.

#include "wbeldocument.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qputenv("YBEL_USB_BACKEND", "emulator");
    KXWBELDocument doc(nullptr, nullptr, 1);
    for (int i = 0; i < 500; ++i)
        doc.AddNewGroupSetting();
    QFile file(QString::fromLocal8Bit(argv[1]));
    for (;;) {
        if (!doc.Save(file))
            return 1;
        std::printf("%d\n", int(doc.GetGroupList().size()));
        std::fflush(stdout);
        doc.AddNewGroupSetting();
    }
}

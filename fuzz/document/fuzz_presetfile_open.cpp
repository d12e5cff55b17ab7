// Feeds arbitrary bytes to the preset document's Open through a file, as a damaged or
// hostile "./MyPresets.xml" would reach it.

#include "wbeldocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_presetfile_open";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const bool emulated = qputenv("YBEL_USB_BACKEND", "emulator");
    static KXWBELDocument doc(nullptr, nullptr, 1);
    static QTemporaryDir dir;
    Q_UNUSED(emulated);

    const QString path = dir.filePath(QStringLiteral("MyPresets.xml"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QFile file(path);
    doc.Open(file);

    QList<KXObject*>& presets = doc.GetGroupList();
    qDeleteAll(presets);
    presets.clear();
    return 0;
}

// Reads arbitrary bytes as a preset file, writes the presets read and reads that text again:
// whatever a damaged file gave, the text the writer makes of it must read back to as many
// presets, which write the same bytes again.

#include "kxobject.h"
#include "presetfile.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Owns the presets a read appends.
struct Presets {
    ~Presets() { qDeleteAll(list); }
    QList<KXObject*> list;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The fitting search reports every full search on the debug output.
    static const QtMessageHandler quiet = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                    const QString& message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    Q_UNUSED(quiet);

    Presets first;
    if (!PresetFile::Read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), first.list))
        return 0;
    // Whatever the reader takes, the writer gives back within the reader's own size limit.
    const QByteArray written = PresetFile::Write(first.list);
    if (written.size() > PresetFile::MaxFileSize)
        Fail("the written text is longer than the reader takes");
    Presets second;
    if (!PresetFile::Read(written, second.list))
        Fail("the written text does not read");
    if (second.list.size() != first.list.size())
        Fail("a different number of presets");
    if (PresetFile::Write(second.list) != written)
        Fail("different bytes the second time");
    return 0;
}

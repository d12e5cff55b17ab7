// ybel-draw-pictures <folder>          draws every picture of the editor into the folder
// ybel-draw-pictures --check <folder>  fails when a picture there differs from what is drawn

#include "pictures.h"

#include <QDir>
#include <QImage>

#include <cstdio>

namespace {

QImage Comparable(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

int Write(const QDir& folder)
{
    int failures = 0;
    for (const Pictures::Picture& picture : Pictures::DrawAll()) {
        const QString path = folder.filePath(picture.fileName);
        if (!Comparable(picture.image).save(path, "PNG")) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

int Check(const QDir& folder)
{
    int failures = 0;
    for (const Pictures::Picture& picture : Pictures::DrawAll()) {
        const QString path = folder.filePath(picture.fileName);
        const QImage stored(path);
        if (stored.isNull() || Comparable(stored) != Comparable(picture.image)) {
            std::fprintf(stderr, "%s is not what the program draws: redraw the pictures\n", qPrintable(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
        return Write(QDir(QString::fromLocal8Bit(argv[1])));
    if (argc == 3 && QByteArray(argv[1]) == "--check")
        return Check(QDir(QString::fromLocal8Bit(argv[2])));
    std::fprintf(stderr, "usage: %s [--check] <folder>\n", argv[0]);
    return 2;
}

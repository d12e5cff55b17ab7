// ybel-draw-pictures <folder>          draws every picture of the editor into the folder
// ybel-draw-pictures --check <folder>  fails when a picture there is not what the program draws

#include "pictures.h"

#include <QDir>
#include <QImage>

#include <cstdio>

namespace {

// Every picture is stored as 8-bit RGBA, which the PNG reader gives back in this format. A file
// in another format (without alpha, indexed, 16-bit) was not written by the program, even when
// it shows the same pixels: it is redrawn rather than kept.
constexpr QImage::Format kStoredFormat = QImage::Format_ARGB32;

// How many levels any channel of a stored pixel, alpha included, may be from the drawn one.
// Antialiased edges do not round alike on every processor: the same program draws pictures that
// differ by a level here and there. Pixels are compared premultiplied, where that rounding stays
// within a level or two; in straight colours a pixel of alpha a magnifies it up to 255 / a times,
// so a faint edge pixel may swing by a hundred levels. Three levels leave room for a pixel that
// several shapes blend into. A real change is far larger: a shape a pixel wide or more that moves
// by one pixel changes some edge pixel by at least a third of its contrast with what lies under
// it, and a changed colour changes each pixel that the shape covers fully by the whole change.
constexpr int kTolerance = 3;

int ChannelDistance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qAlpha(a) - qAlpha(b)), qAbs(qRed(a) - qRed(b))),
                qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

QString Describe(QRgb premultiplied)
{
    return QString("(%1, %2, %3, %4)")
        .arg(qAlpha(premultiplied))
        .arg(qRed(premultiplied))
        .arg(qGreen(premultiplied))
        .arg(qBlue(premultiplied));
}

// Why the stored picture is not the drawn one; empty when it is, within the tolerance.
QString Difference(const QImage& stored, const QImage& drawn)
{
    if (stored.isNull())
        return "is missing or cannot be read";
    if (stored.format() != kStoredFormat)
        return "is not stored as 8-bit RGBA, as the program writes it";
    if (stored.size() != drawn.size()) {
        return QString("is %1 x %2 pixels, the program draws %3 x %4")
            .arg(stored.width())
            .arg(stored.height())
            .arg(drawn.width())
            .arg(drawn.height());
    }
    const QImage storedPixels = stored.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawnPixels = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int beyond = 0;
    QString first;
    for (int y = 0; y < drawnPixels.height(); ++y) {
        for (int x = 0; x < drawnPixels.width(); ++x) {
            const int distance = ChannelDistance(storedPixels.pixel(x, y), drawnPixels.pixel(x, y));
            if (distance <= kTolerance)
                continue;
            if (beyond++ == 0) {
                first = QString("(%1, %2) by %3 levels: premultiplied ARGB %4, the program draws %5")
                            .arg(x)
                            .arg(y)
                            .arg(distance)
                            .arg(Describe(storedPixels.pixel(x, y)), Describe(drawnPixels.pixel(x, y)));
            }
        }
    }
    if (beyond == 0)
        return QString();
    return QString("is off by more than the %1 levels that antialiasing rounds differently from one processor "
                   "to another in %2 of %3 pixels, first at %4")
        .arg(kTolerance)
        .arg(beyond)
        .arg(drawnPixels.width() * drawnPixels.height())
        .arg(first);
}

int Write(const QDir& folder)
{
    int failures = 0;
    for (const Pictures::Picture& picture : Pictures::DrawAll()) {
        const QString path = folder.filePath(picture.fileName);
        if (!picture.image.convertToFormat(kStoredFormat).save(path, "PNG")) {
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
        const QString difference = Difference(QImage(path), picture.image);
        if (!difference.isEmpty()) {
            std::fprintf(stderr, "%s %s: redraw the pictures\n", qPrintable(path), qPrintable(difference));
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

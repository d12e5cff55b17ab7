#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The real `ybel-draw-pictures --check` on a folder of pictures that each row alters: what
// another processor's rounding gives passes, a real change fails and names the picture. The
// committed pictures, drawn on one machine, are the start only of the rows about them; every
// other row starts from pictures drawn here and now, which the check sees exactly, so that a
// row altering a pixel by just the tolerance, or by just beyond it, means the same on every
// machine.
namespace {

// Alters the pictures in the folder; false when it could not.
using Alteration = std::function<bool(const QDir&)>;

QImage Load(const QDir& folder, const QString& name)
{
    return QImage(folder.filePath(name));
}

bool Store(const QImage& image, const QDir& folder, const QString& name)
{
    return !image.isNull() && image.save(folder.filePath(name), "PNG");
}

// Each channel of the pixel a few levels towards the middle, so that none runs out of range.
QRgb Nudged(QRgb pixel, int levels)
{
    const auto nudge = [levels](int v) { return v < 128 ? v + levels : v - levels; };
    return qRgba(nudge(qRed(pixel)), nudge(qGreen(pixel)), nudge(qBlue(pixel)), nudge(qAlpha(pixel)));
}

Alteration EveryPixelNudged(const QString& name, int levels)
{
    return [=](const QDir& folder) {
        QImage image = Load(folder, name);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, Nudged(image.pixel(x, y), levels));
        }
        return Store(image, folder, name);
    };
}

// A level more or less in each colour channel of the logo's faint edge pixels, premultiplied,
// as another processor may round them: many levels in straight colours.
bool LogoFaintPixelsOneLevelOff(const QDir& folder)
{
    QImage image = Load(folder, "logo.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            const auto nudge = [alpha](int v) { return v < alpha ? v + 1 : v - 1; };
            if (alpha > 0 && alpha < 32)
                image.setPixel(x, y, qRgba(nudge(qRed(pixel)), nudge(qGreen(pixel)), nudge(qBlue(pixel)), alpha));
        }
    }
    return Store(image.convertToFormat(QImage::Format_ARGB32), folder, "logo.png");
}

// The splash is opaque throughout, so its straight channels are its premultiplied ones.
Alteration OneSplashPixelGreenOff(int levels)
{
    return [=](const QDir& folder) {
        QImage image = Load(folder, "splash.png");
        const QRgb pixel = image.pixel(240, 150);
        image.setPixel(240, 150, qRgba(qRed(pixel), qGreen(pixel) - levels, qBlue(pixel), qAlpha(pixel)));
        return Store(image, folder, "splash.png");
    };
}

Alteration CopiedFrom(const QString& source, const QStringList& names)
{
    return [=](const QDir& folder) {
        for (const QString& name : names) {
            const QString path = folder.filePath(name);
            if (!QFile::remove(path) || !QFile::copy(QDir(source).filePath(name), path))
                return false;
        }
        return true;
    };
}

// The lower triangle of the gain icon, alone in rows 14 to 23, one row lower.
bool GainTriangleMovedDown(const QDir& folder)
{
    QImage image = Load(folder, "gainIcon.png");
    for (int y = image.height() - 1; y >= 14; --y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, y == 14 ? qRgba(0, 0, 0, 0) : image.pixel(x, y - 1));
    }
    return Store(image, folder, "gainIcon.png");
}

// The width icon's orange (250, 157, 51) made 8 levels less green.
bool WidthOrangeChanged(const QDir& folder)
{
    QImage image = Load(folder, "bandwidthIcon.png");
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 0 && qRed(pixel) > 240 && qBlue(pixel) < 60)
                image.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel) - 8, qBlue(pixel), qAlpha(pixel)));
        }
    }
    return Store(image, folder, "bandwidthIcon.png");
}

bool IconOneColumnWider(const QDir& folder)
{
    const QImage image = Load(folder, "lp2Icon.png");
    return Store(image.copy(0, 0, image.width() + 1, image.height()), folder, "lp2Icon.png");
}

// The same pixels without an alpha channel.
bool SplashWithoutAlpha(const QDir& folder)
{
    return Store(Load(folder, "splash.png").convertToFormat(QImage::Format_RGB32), folder, "splash.png");
}

// The same pixels through a palette of the icon's own colours.
bool GainIconIndexed(const QDir& folder)
{
    const QImage image = Load(folder, "gainIcon.png");
    QList<QRgb> palette;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!palette.contains(image.pixel(x, y)))
                palette.append(image.pixel(x, y));
        }
    }
    if (palette.size() > 256)
        return false;
    QImage indexed(image.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            indexed.setPixel(x, y, palette.indexOf(image.pixel(x, y)));
    }
    return indexed.convertToFormat(QImage::Format_ARGB32) == image && Store(indexed, folder, "gainIcon.png");
}

bool UploadIconRemoved(const QDir& folder)
{
    return QFile::remove(folder.filePath("uploadIcon.png"));
}

} // namespace

Q_DECLARE_METATYPE(Alteration)

class TestPicturesCheck : public QObject {
    Q_OBJECT

private slots:
    void check_data();
    void check();
};

void TestPicturesCheck::check_data()
{
    QTest::addColumn<bool>("committed"); // starting from the committed pictures, not from new ones
    QTest::addColumn<Alteration>("alteration");
    QTest::addColumn<QString>("failing"); // the picture the check names, empty when it passes

    const Alteration none = [](const QDir&) { return true; };
    QTest::newRow("as committed") << true << none << QString();
    QTest::newRow("logo and width icon drawn on another processor")
        << true << CopiedFrom(YBEL_DRAWN_ELSEWHERE_DIR, {"logo.png", "bandwidthIcon.png"}) << QString();
    QTest::newRow("as drawn here") << false << none << QString();
    QTest::newRow("every channel of the logo one level off") << false << EveryPixelNudged("logo.png", 1) << QString();
    QTest::newRow("faint logo pixels one level off") << false << Alteration(LogoFaintPixelsOneLevelOff) << QString();
    QTest::newRow("a splash pixel three levels off") << false << OneSplashPixelGreenOff(3) << QString();

    QTest::newRow("a splash pixel four levels off") << false << OneSplashPixelGreenOff(4) << QString("splash.png");
    QTest::newRow("every channel of the logo four levels off")
        << false << EveryPixelNudged("logo.png", 4) << QString("logo.png");
    QTest::newRow("gain triangle a pixel lower")
        << false << Alteration(GainTriangleMovedDown) << QString("gainIcon.png");
    QTest::newRow("width icon orange changed")
        << false << Alteration(WidthOrangeChanged) << QString("bandwidthIcon.png");
    QTest::newRow("slope icon a column wider") << false << Alteration(IconOneColumnWider) << QString("lp2Icon.png");
    QTest::newRow("splash without alpha") << false << Alteration(SplashWithoutAlpha) << QString("splash.png");
    QTest::newRow("gain icon indexed") << false << Alteration(GainIconIndexed) << QString("gainIcon.png");
    QTest::newRow("upload icon missing") << false << Alteration(UploadIconRemoved) << QString("uploadIcon.png");
}

void TestPicturesCheck::check()
{
    QFETCH(bool, committed);
    QFETCH(Alteration, alteration);
    QFETCH(QString, failing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    if (committed) {
        const QDir resources(YBEL_RESOURCES_DIR);
        for (const QString& name : resources.entryList({"*.png"}, QDir::Files))
            QVERIFY(QFile::copy(resources.filePath(name), folder.filePath(name)));
    } else {
        QVERIFY(QProcess::execute(YBEL_DRAW_PICTURES, {folder.path()}) == 0);
    }
    QVERIFY(alteration(folder));

    QProcess check;
    check.start(YBEL_DRAW_PICTURES, {"--check", folder.path()});
    QVERIFY(check.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(check.readAllStandardError());
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    if (failing.isEmpty()) {
        QVERIFY2(check.exitCode() == 0, qPrintable(errors));
    } else {
        QCOMPARE(check.exitCode(), 1);
        const QStringList lines = errors.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(folder.filePath(failing) + " "), qPrintable(errors));
    }
}

QTEST_GUILESS_MAIN(TestPicturesCheck)
#include "tst_picturescheck.moc"

/*
 * Draws the pictures the editor loads, one function per picture, and DrawAll hands them out as
 * file name and image pairs. Every function starts from Blank, turns antialiasing on through
 * Smooth and paints with the Palette colours in pixel coordinates fixed for its own size.
 * Lettering comes from StrokeLettering paths rather than fonts, and curves are polylines sampled
 * at n + 1 points. The functions share no state, so each call to DrawAll draws every picture anew.
 */
#include "pictures.h"

#include "palette.h"
#include "strokelettering.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

using namespace Palette;

constexpr double kPi = 3.14159265358979323846;

QImage Blank(int width, int height, const QColor& fill = Qt::transparent)
{
    // QPainter paints into this premultiplied format; the writer converts to straight ARGB32
    // before saving.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so without this fill a transparent picture would
    // hold leftover memory and differ from run to run.
    image.fill(fill);
    return image;
}

void Smooth(QPainter& p)
{
    // Antialiased edges are what round differently between processors, which the check's tolerance
    // allows for.
    p.setRenderHint(QPainter::Antialiasing);
}

QPen RoundPen(const QColor& colour, double width)
{
    // Round caps and joins give the stroke letters and curves rounded ends and corners.
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Text of stroke letters with its top-left corner at `at`.
void Letters(QPainter& p, const QString& text, QPointF at, double height, const QPen& pen)
{
    // Saving and restoring keeps the pen and the translation from leaking into the caller's later
    // drawing.
    p.save();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.translate(at);
    p.drawPath(StrokeLettering::Path(text, height));
    p.restore();
}

// The polyline through pointAt(0), pointAt(1), ..., pointAt(n).
template <typename PointAt>
QPainterPath Polyline(int n, PointAt pointAt)
{
    QPainterPath path(pointAt(0));
    for (int i = 1; i <= n; ++i)
        path.lineTo(pointAt(i));
    return path;
}

// A low-pass response seen on a log frequency axis: flat, then falling at `order` x 6 dB
// per octave past the corner. x and the result run from 0 to 1, 1 being the top.
double LowPassLevel(double x, double corner, int order)
{
    // The axis spans two decades, so the ratio is 1 at the corner and 10 half an axis past it.
    const double ratio = std::pow(10.0, 2 * (x - corner));
    // At the corner the level is 1 / sqrt(2); half an axis past it, at order 2, it is 1 / sqrt(1 +
    // 10^4), about 0.01.
    return 1.0 / std::sqrt(1.0 + std::pow(ratio, 2 * order));
}

// The curve of a small bass boost and a low-pass, across `area`, as the editor plots one.
QPainterPath ResponseCurve(const QRectF& area)
{
    const int n = 64;
    // At x = 0 the level is about 0.67, at the bump's centre x = 0.28 about 0.85, at x = 1 about
    // 0.14, so the curve stays inside the area.
    return Polyline(n, [&area](int i) {
        const double x = double(i) / n;
        const double bump = 0.18 * std::exp(-std::pow((x - 0.28) / 0.12, 2));
        const double level = 0.55 * LowPassLevel(x, 0.62, 2) + bump + 0.12;
        // Image y grows downward, so a higher level is subtracted from the bottom.
        return QPointF(area.left() + x * area.width(), area.bottom() - level * area.height());
    });
}

QImage Splash()
{
    const int w = 480, h = 300;
    QImage image = Blank(w, h, Dark);
    QPainter p(&image);
    Smooth(p);

    // The plot the editor is about, pale blue like its response graph.
    const QRectF plot(28, 116, w - 56, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(PaleBlue);
    p.drawRoundedRect(plot, 8, 8);
    p.setPen(QPen(Light, 1));
    for (int i = 1; i < 6; ++i) {
        // Five lines split the plot into six bands, each kept 6 pixels from the plot's sides.
        const double y = plot.top() + i * plot.height() / 6;
        p.drawLine(QPointF(plot.left() + 6, y), QPointF(plot.right() - 6, y));
    }
    for (int i = 1; i < 8; ++i) {
        // log10(1 + i * 9 / 8) places 1 to 10 on a log axis: i = 4 gives 0.74, x about 342; i = 8
        // would land on the right edge, so the loop stops at 7.
        const double x = plot.left() + plot.width() * std::log10(1 + i * 9.0 / 8);
        p.drawLine(QPointF(x, plot.top() + 6), QPointF(x, plot.bottom() - 6));
    }
    const QRectF inner = plot.adjusted(10, 10, -10, -10);
    QPainterPath curve = ResponseCurve(inner);
    QPainterPath area = curve;
    // The fill reaches down to the plot's own bottom, not the inner one, and the clip below trims
    // it to the rounded corners.
    area.lineTo(inner.right(), plot.bottom());
    area.lineTo(inner.left(), plot.bottom());
    area.closeSubpath();
    p.save();
    p.setClipPath([&] {
        QPainterPath clip;
        clip.addRoundedRect(plot, 8, 8);
        return clip;
    }());
    QColor fill = Steel;
    // Partly transparent so the grid lines show through the fill.
    fill.setAlpha(150);
    p.fillPath(area, fill);
    // Restoring drops the clip before the letters and bars above the plot are drawn, which it
    // would otherwise cut away.
    p.restore();
    p.strokePath(curve, RoundPen(Orange, 3));

    Letters(p, "Y-BEL", QPointF(30, 28), 48, RoundPen(White, 7));
    Letters(p, "PRESET EDITOR", QPointF(32, 90), 12, RoundPen(Light, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    // The three bars share their right end at x = 450, 30 pixels from the edge.
    p.drawRoundedRect(QRectF(w - 150, 36, 120, 8), 4, 4);
    p.drawRoundedRect(QRectF(w - 110, 56, 80, 8), 4, 4);
    p.setBrush(Steel);
    p.drawRoundedRect(QRectF(w - 70, 76, 40, 8), 4, 4);
    p.setPen(QPen(Slate, 2));
    p.setBrush(Qt::NoBrush);
    // A 2-pixel pen centred one pixel in covers pixels 0 to 2, wholly inside the image.
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    return image;
}

QImage TaskbarIcon()
{
    QImage image = Blank(48, 48);
    QPainter p(&image);
    Smooth(p);
    p.setPen(QPen(Orange, 2));
    p.setBrush(Dark);
    // The 2-pixel pen centred on 2 and 46 spans 1 to 47, inside the 48 pixels.
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    Letters(p, "Y", QPointF(15, 9), 21, RoundPen(White, 4.5));
    QPainterPath wave;
    wave.moveTo(9, 37);
    wave.cubicTo(16, 30, 20, 44, 27, 37);
    wave.cubicTo(32, 32, 35, 36, 39, 37);
    p.strokePath(wave, RoundPen(Orange, 2.5));
    return image;
}

QImage Logo()
{
    const int w = 200, h = 60;
    QImage image = Blank(w, h);
    QPainter p(&image);
    Smooth(p);
    const double height = 34;
    // Width("Y-BEL", 34) is 25 grid units, about 141.7 pixels, so x is about 29.2 and the text is
    // centred.
    const double x = (w - StrokeLettering::Width("Y-BEL", height)) / 2;
    Letters(p, "Y-BEL", QPointF(x, 8), height, RoundPen(White, 5.5));
    QPainterPath swoosh;
    swoosh.moveTo(x, 52);
    // The swoosh runs from x to w - x, the text's own extent, with mirrored control points.
    swoosh.cubicTo(x + 60, 46, w - x - 60, 58, w - x, 50);
    p.strokePath(swoosh, RoundPen(Orange, 3));
    return image;
}

QImage UploadIcon()
{
    QImage image = Blank(68, 68);
    QPainter p(&image);
    Smooth(p);
    // The box, seen from the front, with its status light.
    p.setPen(QPen(White, 2));
    p.setBrush(Dark);
    p.drawRoundedRect(QRectF(12, 40, 44, 18), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    p.drawEllipse(QPointF(48, 49), 3, 3);
    p.setBrush(Light);
    p.drawRoundedRect(QRectF(18, 47.5, 20, 3), 1.5, 1.5);
    // The arrow carrying the preset into it.
    QPainterPath arrow;
    // The shaft runs 29 to 39 down to y = 22, where the head widens to 22 to 46 and narrows to its
    // tip at (34, 35), above the box's top at 40.
    arrow.moveTo(29, 8);
    arrow.lineTo(39, 8);
    arrow.lineTo(39, 22);
    arrow.lineTo(46, 22);
    arrow.lineTo(34, 35);
    arrow.lineTo(22, 22);
    arrow.lineTo(29, 22);
    arrow.closeSubpath();
    p.setPen(QPen(White, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Orange);
    p.drawPath(arrow);
    return image;
}

// The slope button's face: a low-pass of the given order on a dB scale (0 to -36 dB), the
// 4th order falling twice as steeply as the 2nd.
QImage LowPassIcon(int order)
{
    const auto level = [order](double x) {
        const double ratio = std::pow(10.0, 1.2 * (x - 0.35));
        // dB is 20 log10 of the low-pass magnitude. At x = 1 the 2nd order reaches about -31 dB, a
        // level near 0.13; the 4th about -62 dB, clamped to 0.
        const double dB = -10 * std::log10(1 + std::pow(ratio, 2 * order));
        return qMax(0.0, 1 + dB / 36);
    };
    QImage image = Blank(24, 24);
    QPainter p(&image);
    Smooth(p);
    const QRectF area(3, 5, 18, 14);
    const int n = 32;
    const QPainterPath curve = Polyline(n, [&](int i) {
        const double x = double(i) / n;
        return QPointF(area.left() + x * area.width(), area.bottom() - level(x) * area.height());
    });
    p.strokePath(curve, RoundPen(Dark, 2));
    p.setPen(QPen(Dark, 1));
    // A 1-pixel line on the half-pixel covers row 20 exactly instead of blurring over two rows.
    p.drawLine(QPointF(3, 20.5), QPointF(21, 20.5));
    return image;
}

// Knob centre icons: light marks on the knob's blue centre disc.
QImage GainIcon()
{
    QImage image = Blank(24, 24);
    QPainter p(&image);
    Smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    // Triangles point up and down, apexes at y = 2 and y = 22, leaving rows 9 to 15 for the orange
    // bar.
    p.drawPolygon(QPolygonF({{12, 2}, {18, 9}, {6, 9}}));
    p.drawPolygon(QPolygonF({{12, 22}, {18, 15}, {6, 15}}));
    p.setPen(RoundPen(Orange, 2));
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
    return image;
}

QImage FrequencyIcon()
{
    QImage image = Blank(24, 24);
    QPainter p(&image);
    Smooth(p);
    const int n = 48;
    const QPainterPath wave = Polyline(n, [](int i) {
        const double x = 2 + 20.0 * i / n;
        // One and a half periods across x = 2 to 22, swinging 7 pixels about y = 12.
        return QPointF(x, 12 - 7 * std::sin(2 * kPi * 1.5 * i / n));
    });
    p.strokePath(wave, RoundPen(White, 2.2));
    return image;
}

QImage BandwidthIcon()
{
    QImage image = Blank(24, 24);
    QPainter p(&image);
    Smooth(p);
    const int n = 40;
    const QPainterPath bell = Polyline(n, [](int i) {
        const double x = 2 + 20.0 * i / n;
        // A bell centred at x = 12 with its peak at y = 3; at x = 2 its level is about 0.002, so
        // its ends sit near y = 15.
        const double level = std::exp(-std::pow((x - 12) / 4.0, 2));
        return QPointF(x, 15 - 12 * level);
    });
    p.strokePath(bell, RoundPen(White, 2));
    p.setPen(RoundPen(Orange, 1.6));
    p.drawLine(QPointF(7, 20), QPointF(17, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    // Arrowheads at both ends of the line, pointing outwards.
    p.drawPolygon(QPolygonF({{4, 20}, {8, 17}, {8, 23}}));
    p.drawPolygon(QPolygonF({{20, 20}, {16, 17}, {16, 23}}));
    return image;
}

} // namespace

namespace Pictures {

QList<Picture> DrawAll()
{
    // The file names are the ones the writer saves under and the check reads back.
    return {
        {"splash.png", Splash()},
        {"taskbarIcon.png", TaskbarIcon()},
        {"logo.png", Logo()},
        {"uploadIcon.png", UploadIcon()},
        {"lp2Icon.png", LowPassIcon(2)},
        {"lp4Icon.png", LowPassIcon(4)},
        {"gainIcon.png", GainIcon()},
        {"frequencyIcon.png", FrequencyIcon()},
        {"bandwidthIcon.png", BandwidthIcon()},
    };
}

} // namespace Pictures

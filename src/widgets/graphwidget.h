#pragma once

#include "gdipluspainter.h"
#include "types.h"

#include <QColor>
#include <QPen>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class KXAxis;
class KXDataSet;
class TBuffer;

// The plot widget: background colour, an x and a y axis with grid and labels, a frame, an
// optional logo in the top-right corner, and any number of named plots drawn over them.
//
// Painting is double-buffered. The background with axes, frame and logo is cached and redrawn
// only after SetXAxis or SetYAxis or when the size changes; every paint copies the cache, draws
// the plots on the copy oldest first and puts the finished image on the screen in one piece.
// Whatever else changes the background (logo, colour, an axis's own settings) therefore shows
// from the next rebuild on. Until both axes exist the graph paints its background colour only.
//
// A mouse press with any button takes a snapshot (see graphsnapshot.h). GUI thread only.
class KXGraphWidget : public QWidget {
    Q_OBJECT

public:
    // The margin shapes the plot rectangle only until the first paint, which takes the widget's.
    KXGraphWidget(QWidget* parent, const char* name, int width, int height, int margin);
    ~KXGraphWidget() override;

    // Owned; replaced by SetXAxis and SetYAxis.
    KXAxis* mXAxis = nullptr;
    KXAxis* mYAxis = nullptr;

public slots:
    // Adds another child label on every call; the paint does not draw the title.
    void SetTitle(const QString& title);
    void SetLogo(const QPixmap& logo);
    // Replace the axis by one holding copies of the buffers, which may be the current axis's own.
    void SetXAxis(tfloat xMin, tfloat xMax, TBuffer* ticks = nullptr, TBuffer* labels = nullptr,
                  QPen pen = QPen(Qt::black, 0), const QString& xunits = QString(), bool log = false);
    void SetYAxis(tfloat yMin, tfloat yMax, TBuffer* ticks = nullptr, TBuffer* labels = nullptr,
                  QPen pen = QPen(Qt::black, 0), const QString& yunits = QString(), bool log = false);
    void SetBackgroundColor(const QColor& color);
    // The oldest plot of that exact name, or null.
    KXDataSet* GetPlot(QString name);
    // The y values come before the x values. Several plots may bear the same name.
    void AddPlot(TBuffer* y, TBuffer* x, QPen& pen, const QString& name, float tension = 0);
    void AddPlot(TBuffer* y, TBuffer* x, QPen& pen, const QString& name, QColor& fill, float tension = 0);
    // Removes and deletes the oldest plot of that name.
    void RemovePlot(QString name);
    void RemoveAllPlots();
    void ShowPlot(QString name);
    void HidePlot(QString name);

public:
    // A bare Qt::GlobalColor would otherwise convert to the tension of the unfilled form.
    void AddPlot(TBuffer* y, TBuffer* x, QPen& pen, const QString& name, Qt::GlobalColor fill) = delete;

signals:
    // Part of the interface; nothing emits it.
    void GraphUpdated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ReplaceAxis(KXAxis*& axis, tfloat min, tfloat max, TBuffer* ticks, TBuffer* labels, const QPen& pen,
                     const QString& units, bool log, int orientation);
    void AppendPlot(std::unique_ptr<KXDataSet> plot);
    // The oldest plot of that name, or the end of the list.
    std::vector<std::unique_ptr<KXDataSet>>::iterator FindPlot(const QString& name);
    void RebuildBackground();
    void DrawLogo(QPainter* painter);

    QString mTitle;
    std::vector<std::unique_ptr<KXDataSet>> mPlots; // drawing order, oldest first
    KXGdiPlusPainter mPainter;
    QRect mDrawRect;
    QPixmap mBackground;
    QPixmap mCompose;
    QPixmap mLogo;
    bool mBackgroundValid = false;
};

/*
 * Keeps two owned axes, a list of owned plots and two pixmaps. RebuildBackground paints the
 * palette colour, both axes, the frame and the logo into mBackground. paintEvent copies that cache
 * into mCompose, draws every plot over it and blits the result. ReplaceAxis clears
 * mBackgroundValid so the next paint rebuilds, and a resize is caught by comparing rect() with
 * mDrawRect. Name lookups all go through FindPlot, and every change to the plot list or a plot's
 * visibility schedules a repaint.
 */
#include "graphwidget.h"

#include "axis.h"
#include "dataset.h"
#include "graphsnapshot.h"

#include <QBrush>
#include <QLabel>
#include <QPainter>

#include <algorithm>

// The corners are inclusive: width 200, height 100 and margin 10 give (10,10)-(189,89). Both
// pixmaps start at the full width and height.
KXGraphWidget::KXGraphWidget(QWidget* parent, const char* name, int width, int height, int margin)
    : QWidget(parent)
    , mDrawRect(QPoint(margin, margin), QPoint(width - 1 - margin, height - 1 - margin))
    , mBackground(width, height)
    , mCompose(width, height)
{
    setObjectName(QString::fromLatin1(name));
    // Every pixel comes from the composed image, so the toolkit never needs to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

KXGraphWidget::~KXGraphWidget()
{
    mPlots.clear();
    // Either axis may never have been set; deleting a null pointer does nothing.
    delete mXAxis;
    delete mYAxis;
}

void KXGraphWidget::SetTitle(const QString& title)
{
    mTitle = title;
    // The label is a child of the graph, so Qt deletes it with the widget and places it at the
    // top-left unless moved.
    auto* label = new QLabel(title, this);
    label->show();
    update();
}

void KXGraphWidget::SetLogo(const QPixmap& logo)
{
    mLogo = logo;
    update();
}

void KXGraphWidget::SetXAxis(tfloat xMin, tfloat xMax, TBuffer* ticks, TBuffer* labels, QPen pen,
                             const QString& xunits, bool log)
{
    ReplaceAxis(mXAxis, xMin, xMax, ticks, labels, pen, xunits, log, KXAxis::Horizontal);
}

void KXGraphWidget::SetYAxis(tfloat yMin, tfloat yMax, TBuffer* ticks, TBuffer* labels, QPen pen,
                             const QString& yunits, bool log)
{
    ReplaceAxis(mYAxis, yMin, yMax, ticks, labels, pen, yunits, log, KXAxis::Vertical);
}

void KXGraphWidget::ReplaceAxis(KXAxis*& axis, tfloat min, tfloat max, TBuffer* ticks, TBuffer* labels,
                                const QPen& pen, const QString& units, bool log, int orientation)
{
    // The new axis copies the buffers before the old one goes: they may be the old axis's own,
    // handed back to change only the range.
    auto* replacement = new KXAxis(min, max, ticks, labels, pen, units, log);
    replacement->mOrientation = orientation;
    replacement->mGraph = this;
    delete axis;
    axis = replacement;
    // Forces RebuildBackground at the next paint even when the size has not changed.
    mBackgroundValid = false;
    update();
}

void KXGraphWidget::SetBackgroundColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(backgroundRole(), color);
    setPalette(colors);
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

std::vector<std::unique_ptr<KXDataSet>>::iterator KXGraphWidget::FindPlot(const QString& name)
{
    // Linear search with exact, case-sensitive comparison.
    return std::find_if(mPlots.begin(), mPlots.end(),
                        [&](const std::unique_ptr<KXDataSet>& plot) { return plot->GetName() == name; });
}

KXDataSet* KXGraphWidget::GetPlot(QString name)
{
    const auto found = FindPlot(name);
    return found == mPlots.end() ? nullptr : found->get();
}

void KXGraphWidget::AddPlot(TBuffer* y, TBuffer* x, QPen& pen, const QString& name, float tension)
{
    // The unique_ptr keeps the plot owned from creation until AppendPlot moves it into mPlots.
    auto plot = std::make_unique<KXDataSet>(this, y, x, pen, name);
    plot->SetTension(tension);
    AppendPlot(std::move(plot));
}

void KXGraphWidget::AddPlot(TBuffer* y, TBuffer* x, QPen& pen, const QString& name, QColor& fill, float tension)
{
    auto plot = std::make_unique<KXDataSet>(this, y, x, pen, name);
    plot->SetFillColor(fill);
    plot->SetTension(tension);
    AppendPlot(std::move(plot));
}

void KXGraphWidget::AppendPlot(std::unique_ptr<KXDataSet> plot)
{
    mPlots.push_back(std::move(plot));
    update();
}

void KXGraphWidget::RemovePlot(QString name)
{
    const auto found = FindPlot(name);
    // With duplicate names only the first match goes. A name that is not found still triggers a
    // repaint.
    if (found != mPlots.end())
        mPlots.erase(found);
    update();
}

void KXGraphWidget::RemoveAllPlots()
{
    mPlots.clear();
    update();
}

void KXGraphWidget::ShowPlot(QString name)
{
    if (KXDataSet* plot = GetPlot(name))
        plot->Show();
    update();
}

void KXGraphWidget::HidePlot(QString name)
{
    if (KXDataSet* plot = GetPlot(name))
        plot->Hide();
    update();
}

void KXGraphWidget::mousePressEvent(QMouseEvent*)
{
    TakeGraphSnapshot(this);
}

void KXGraphWidget::paintEvent(QPaintEvent*)
{
    // WA_OpaquePaintEvent stops Qt from erasing, so without both axes the widget must fill itself
    // or stale pixels would show.
    if (!mXAxis || !mYAxis) {
        QPainter screen(this);
        screen.fillRect(rect(), palette().color(backgroundRole()));
        return;
    }
    // mBackgroundValid starts false, so the first paint always rebuilds. Afterwards mDrawRect
    // equals rect() at origin (0,0) until a resize.
    if (rect() != mDrawRect || !mBackgroundValid)
        RebuildBackground();

    mCompose = mBackground; // the first painter on it detaches a copy of the cache
    {
        // The block ends this painter before mCompose is drawn to the screen.
        QPainter compose(&mCompose);
        // Each plot gets the whole drawing rect; later plots paint over earlier ones.
        for (const std::unique_ptr<KXDataSet>& plot : mPlots)
            plot->Draw(&compose, mDrawRect);
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, mCompose);
}

void KXGraphWidget::RebuildBackground()
{
    mDrawRect = rect();
    // On the same size the old pixmap is reused; the opaque fill below covers all of its old
    // pixels.
    if (mBackground.size() != mDrawRect.size())
        mBackground = QPixmap(mDrawRect.size());
    QPainter painter(&mBackground);
    mPainter.FillRect(&painter, QBrush(palette().color(backgroundRole())), mDrawRect, 255);
    mXAxis->Draw(&painter, mDrawRect);
    mYAxis->Draw(&painter, mDrawRect);
    // Drawn after the axes so the frame lies on top of them.
    mPainter.DrawRect(&painter, QPen(palette().color(foregroundRole()), 0), mDrawRect);
    if (mLogo.width() != 0)
        DrawLogo(&painter);
    mBackgroundValid = true;
}

void KXGraphWidget::DrawLogo(QPainter* painter)
{
    // Logo box at the top-right: with right 399 and a 64x32 logo, left is 334. The cleared area
    // spans x 334..398 and y 0..32, and the logo lands at (334,1), ending at x 397.
    const int right = mDrawRect.right();
    const int left = right - mLogo.width() - 1;
    mPainter.FillRect(painter, QBrush(palette().color(backgroundRole())),
                      QRect(QPoint(left, 0), QPoint(right - 1, mLogo.height())), 255);
    painter->drawPixmap(left, 1, mLogo);
}

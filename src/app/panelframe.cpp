/*
 * Paints the style's group-box primitive on the frame rectangle, with the state initFrom copied
 * cleared so no enabled or focus flag reaches the style.
 */
#include "panelframe.h"

#include <QFrame>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

void PaintPanelFrame(QFrame* panel)
{
    QPainter painter(panel);
    QStyleOptionFrame option;
    option.initFrom(panel);
    option.rect = panel->frameRect();
    option.state = QStyle::State_None;
    option.lineWidth = panel->lineWidth();
    option.midLineWidth = panel->midLineWidth();
    panel->style()->drawPrimitive(QStyle::PE_FrameGroupBox, &option, &painter, panel);
}

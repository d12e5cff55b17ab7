#include "flatstyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

// A style can be made before the application object exists (it only needs the application
// once it is installed), so it is ready before main as the rest of the program expects.
KXFlatStyle* gFlatStyle = new KXFlatStyle;

namespace {

constexpr int kButtonRadius = 4;
constexpr int kLineEditRadius = 4;
constexpr int kVeilRadius = 6;
constexpr int kVeilAlpha = 210;
constexpr int kTabRadius = 6;
constexpr int kGroupRadius = 10;

} // namespace

KXFlatStyle::KXFlatStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows")))
{
}

KXFlatStyle::~KXFlatStyle() = default;

void KXFlatStyle::polish(QApplication* application)
{
    Q_UNUSED(application);
    QFont font(QStringLiteral("arial"), QApplication::font().pointSize());
    font.setStyleHint(QFont::AnyStyle, QFont::PreferAntialias);
    QApplication::setFont(font);

    // Every role of every group starts as the active group's, so disabled and inactive
    // widgets look like active ones.
    const QPalette current = QApplication::palette();
    QPalette palette;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role != QPalette::NoRole) {
            const auto colorRole = QPalette::ColorRole(role);
            palette.setBrush(colorRole, current.brush(QPalette::Active, colorRole));
        }
    }
    palette.setColor(QPalette::WindowText, mColorWhite);
    palette.setColor(QPalette::Button, mColorDark);
    palette.setColor(QPalette::Light, mColorLight);
    palette.setColor(QPalette::Midlight, mColorLight);
    palette.setColor(QPalette::Dark, mColorLight);
    palette.setColor(QPalette::Mid, mColorLight);
    palette.setColor(QPalette::Text, mColorDark);
    palette.setColor(QPalette::BrightText, mColorOrange);
    palette.setColor(QPalette::ButtonText, mColorWhite);
    palette.setColor(QPalette::Base, mColorWhite);
    palette.setColor(QPalette::Window, mColorDark);
    palette.setColor(QPalette::Highlight, mColorOrange);
    palette.setColor(QPalette::HighlightedText, mColorDark);
    QApplication::setPalette(palette);
}

void KXFlatStyle::polish(QWidget* widget)
{
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // Never erased: around the rounded corners the parent shows through.
        button->setAutoFillBackground(false);
    } else if (auto* groupBox = qobject_cast<QGroupBox*>(widget)) {
        groupBox->setAlignment(Qt::AlignHCenter);
    }
    // Line edits need nothing here: their panel is always PE_PanelLineEdit, drawn below.
}

void KXFlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
    case PE_PanelButtonTool:
    case PE_IndicatorButtonDropDown:
        DrawButtonFace(option, painter);
        return;
    case PE_FrameDefaultButton:
    case PE_FrameStatusBarItem:
        return;
    case PE_IndicatorRadioButton:
        DrawRadioIndicator(option, painter);
        return;
    case PE_FrameGroupBox:
        // One element stands for two looks: a group box's own frame lies on the group box,
        // while a panel that draws this frame for itself wants its rectangle backed first.
        DrawGroupBoxFrame(option, painter, !qobject_cast<const QGroupBox*>(widget));
        return;
    case PE_PanelLineEdit:
        // Qt asks for the panel also behind a line edit without a frame, such as an item
        // view's in-place editor. The dark rounded panel would hide the dark text there, so
        // such an editor gets the plain base colour, as in Qt's own styles.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth == 0) {
            painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
            return;
        }
        // Drawn whole here; the base would add its own line-edit frame on top.
        DrawLineEditPanel(option, painter);
        return;
    case PE_FrameTabWidget:
        mPainter.DrawRect(painter, QPen(mColorWhite, 2), option->rect);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

void KXFlatStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    switch (element) {
    case CE_TabBarTabShape:
        DrawTabShape(option, painter);
        return;
    case CE_PushButtonLabel:
        DrawPushButtonLabel(option, painter, widget);
        return;
    case CE_HeaderSection:
        // Flat, without a bevel.
        painter->fillRect(option->rect, option->palette.color(QPalette::Window));
        return;
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
}

QRect KXFlatStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_PushButtonContents && widget)
        return widget->rect();
    return QProxyStyle::subElementRect(element, option, widget);
}

int KXFlatStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    // A group box's title stands on what lies behind the group box, in the foreground colour;
    // Qt would take the text colour, which is as dark as that background.
    if (hint == SH_GroupBox_TextLabelColor && option)
        return int(option->palette.color(QPalette::WindowText).rgba());
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void KXFlatStyle::DrawButtonFace(const QStyleOption* option, QPainter* painter) const
{
    const bool pushed = option->state & (State_On | State_Sunken);
    mPainter.FillRoundRect(painter, pushed ? mColorOrange : mColorSteel, option->rect, kButtonRadius, 255);
    mPainter.DrawRoundRect(painter, QPen(mColorWhite, 1), option->rect, kButtonRadius);
}

void KXFlatStyle::DrawRadioIndicator(const QStyleOption* option, QPainter* painter) const
{
    QRect ring = option->rect.adjusted(1, 1, -1, -1);
    mPainter.DrawEllipse(painter, QPen(mColorDark, 2), ring);
    if (option->state & (State_On | State_Sunken))
        mPainter.FillEllipse(painter, ring.adjusted(1, 1, -1, -1), mColorOrange);
}

void KXFlatStyle::DrawGroupBoxFrame(const QStyleOption* option, QPainter* painter, bool fillBackground) const
{
    const QColor foreground = option->palette.color(QPalette::WindowText);
    if (fillBackground)
        painter->fillRect(option->rect, option->palette.color(QPalette::Window));
    mPainter.FillRoundRect(painter, foreground, option->rect, kGroupRadius, 255);
    const QColor outline = (option->state & State_Sunken) ? mColorSteel : foreground;
    mPainter.DrawRoundRect(painter, QPen(outline, 1), option->rect, kGroupRadius);
}

void KXFlatStyle::DrawLineEditPanel(const QStyleOption* option, QPainter* painter) const
{
    painter->fillRect(option->rect, mColorDark);
    mPainter.FillRoundRect(painter, option->palette.color(QPalette::WindowText), option->rect, kLineEditRadius, 255);
    mPainter.DrawRoundRect(painter, QPen(mColorSteel, 1), option->rect, kLineEditRadius);
}

void KXFlatStyle::DrawTabShape(const QStyleOption* option, QPainter* painter) const
{
    // The lower corners hang 7 pixels below the tab, so the tab looks open at the bottom; an
    // unselected tab also sits 2 pixels lower and ends 2 pixels short of its neighbour.
    if (option->state & State_Selected) {
        const QRect shape = option->rect.adjusted(0, 0, 0, 7);
        mPainter.FillRoundRect(painter, mColorSteel, shape, kTabRadius, 255);
        mPainter.DrawRoundRect(painter, QPen(mColorWhite, 2), shape, kTabRadius);
    } else {
        const QRect shape = option->rect.adjusted(0, 2, -2, 7);
        mPainter.FillRoundRect(painter, mColorDark, shape, kTabRadius, 255);
        mPainter.DrawRoundRect(painter, QPen(mColorLight, 2), shape, kTabRadius);
    }
}

void KXFlatStyle::DrawPushButtonLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button) {
        QProxyStyle::drawControl(CE_PushButtonLabel, option, painter, widget);
        return;
    }
    // The label owns the whole button, not the inset rectangle Qt hands it, and it does not
    // move while the button is down.
    const QRect whole = qobject_cast<const QAbstractButton*>(widget) ? widget->rect() : option->rect;
    QRect textRect = whole;

    // The bevel underneath has drawn the menu arrow already; the text keeps clear of it.
    if (button->features & QStyleOptionButton::HasMenu)
        textRect.setWidth(textRect.width() - proxy()->pixelMetric(PM_MenuButtonIndicator, option, widget));

    int textFlags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, option, widget))
        textFlags |= Qt::TextHideMnemonic;

    if (!button->icon.isNull()) {
        const QIcon::Mode mode = !(option->state & State_Enabled) ? QIcon::Disabled
                                 : (option->state & State_HasFocus) ? QIcon::Active
                                                                     : QIcon::Normal;
        const QIcon::State state = (option->state & State_On) ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = button->icon.pixmap(button->iconSize, mode, state);
        const QSize size = pixmap.deviceIndependentSize().toSize();
        const int top = textRect.y() + textRect.height() / 2 - size.height() / 2;
        const int left = button->text.isEmpty() ? textRect.x() + textRect.width() / 2 - size.width() / 2
                                                : textRect.x() + 2;
        painter->drawPixmap(left, top, pixmap);
        textRect.setLeft(textRect.left() + size.width() + 4);
        if (!button->text.isEmpty())
            textFlags |= Qt::AlignLeft;
    } else {
        textFlags |= Qt::AlignHCenter;
    }

    // Always the enabled look: a disabled button is told apart by the veil below instead.
    proxy()->drawItemText(painter, textRect, textFlags, button->palette, true, button->text,
                          QPalette::ButtonText);

    if (!(option->state & State_Enabled)) {
        mPainter.FillRoundRect(painter, mColorDark, whole, kVeilRadius, kVeilAlpha);
        mPainter.DrawRoundRect(painter, QPen(mColorWhite, 1), whole, kVeilRadius);
    }
    // The focus frame follows from the push button's own drawing, after this label.
}

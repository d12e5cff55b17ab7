#pragma once

#include "gdipluspainter.h"

#include <QColor>
#include <QProxyStyle>

// The application's flat, dark look over Qt's "Windows" style: an Arial font and a palette of
// seven fixed colours (the same for active, inactive and disabled widgets), and rounded,
// antialiased push buttons, tabs, group boxes, line-edit panels, tab-widget frames, header
// sections and radio indicators. Everything else is the Windows style's.
//
// One instance, gFlatStyle, is made before main; main installs it with QApplication::setStyle,
// which hands it to the application, and the application deletes it at the end. Other widgets
// read its public colours, which never change.
class KXFlatStyle : public QProxyStyle {
    Q_OBJECT

public:
    KXFlatStyle();
    ~KXFlatStyle() override;

    void polish(QApplication* application) override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    const QColor mColorDark{68, 76, 95};
    const QColor mColorSlate{89, 101, 125};
    const QColor mColorSteel{121, 136, 169};
    const QColor mColorPaleBlue{174, 184, 209};
    const QColor mColorLight{197, 205, 220};
    const QColor mColorOrange{250, 157, 51};
    const QColor mColorWhite{250, 250, 255};

private:
    void DrawButtonFace(const QStyleOption* option, QPainter* painter) const;
    void DrawRadioIndicator(const QStyleOption* option, QPainter* painter) const;
    void DrawGroupBoxFrame(const QStyleOption* option, QPainter* painter, bool fillBackground) const;
    void DrawLineEditPanel(const QStyleOption* option, QPainter* painter) const;
    void DrawTabShape(const QStyleOption* option, QPainter* painter) const;
    void DrawPushButtonLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    KXGdiPlusPainter mPainter;
};

extern KXFlatStyle* gFlatStyle;

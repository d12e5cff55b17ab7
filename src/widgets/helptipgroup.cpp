/*
 * Maps each widget to its text and installs itself as the widget's event filter. It turns Enter
 * and Leave on registered widgets into showTip and removeTip.
 */
#include "helptipgroup.h"

#include <QEvent>
#include <QWidget>

KXHelpTipGroup::KXHelpTipGroup(QObject* parent)
    : QObject(parent)
{
}

KXHelpTipGroup::~KXHelpTipGroup() = default;

void KXHelpTipGroup::AddTip(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    // Filter and connection are set up only on first registration, so repeated calls emit no
    // duplicates.
    if (!mTexts.contains(widget)) {
        widget->installEventFilter(this);
        // A later widget at the same address must not inherit this one's text.
        connect(widget, &QObject::destroyed, this, [this](QObject* gone) { mTexts.remove(gone); });
    }
    mTexts.insert(widget, text);
}

bool KXHelpTipGroup::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = mTexts.constFind(watched);
    if (found != mTexts.constEnd()) {
        if (event->type() == QEvent::Enter)
            emit showTip(found.value());
        else if (event->type() == QEvent::Leave)
            emit removeTip();
    }
    // Always false, so every event still reaches the widget.
    return false;
}

#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QEvent;
class QWidget;

// Long help texts for the status line. Each registered widget has one text; the group emits
// showTip with it when the pointer enters the widget and removeTip when the pointer leaves.
// Whoever owns the status line shows and clears the text; widgets keep no status tip of their
// own, which the main window would show in place of it.
class KXHelpTipGroup : public QObject {
    Q_OBJECT

public:
    explicit KXHelpTipGroup(QObject* parent = nullptr);
    ~KXHelpTipGroup() override;

    // Replaces the widget's earlier text, if any. The widget is forgotten when it is destroyed.
    void AddTip(QWidget* widget, const QString& text);

signals:
    void showTip(const QString& text);
    void removeTip();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<const QObject*, QString> mTexts;
};

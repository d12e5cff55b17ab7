#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers the modal information boxes a test provokes: records each box's caption, text and
// when it came up, keeps it open for keepOpenMs and presses OK. It polls from a timer, which
// also fires inside the box's own event loop.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(int keepOpenMs = 0) : keepOpenMs(keepOpenMs)
    {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] { Look(); });
        timer.start(5);
    }

    int Count() const { return int(captions.size()); }
    QStringList Captions() const { return captions; }
    QStringList Texts() const { return texts; }
    QString Caption() const { return captions.value(0); }
    QString Text() const { return texts.value(0); }
    qint64 FirstShownAtMs() const { return shownAtMs.value(0, -1); }
    qint64 ElapsedMs() const { return clock.elapsed(); }

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            seenBox = nullptr;
            return;
        }
        if (box != seenBox) {
            seenBox = box;
            captions.append(box->windowTitle());
            texts.append(box->text());
            shownAtMs.append(clock.elapsed());
        }
        if (clock.elapsed() - shownAtMs.last() >= keepOpenMs)
            box->button(QMessageBox::Ok)->click();
    }

    const int keepOpenMs;
    QElapsedTimer clock;
    QTimer timer;
    QMessageBox* seenBox = nullptr;
    QStringList captions;
    QStringList texts;
    QList<qint64> shownAtMs;
};

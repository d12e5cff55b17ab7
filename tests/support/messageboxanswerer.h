#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <initializer_list>

// Answers the modal message boxes a test provokes: records each box's caption, text, text
// format, default button and when it came up, keeps it open for keepOpenMs and presses the next
// of the given answers (OK once they are used up; NoButton presses Escape, as a person
// dismissing the box would). It polls from a timer, which also fires inside the box's own event
// loop.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(int keepOpenMs = 0) : MessageBoxAnswerer({}, keepOpenMs) {}

    // An initializer list, so that a single answer is not taken for keepOpenMs.
    explicit MessageBoxAnswerer(std::initializer_list<QMessageBox::StandardButton> answers, int keepOpenMs = 0)
        : keepOpenMs(keepOpenMs), answers(answers)
    {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] { Look(); });
        timer.start(5);
    }

    int Count() const { return int(captions.size()); }
    QStringList Captions() const { return captions; }
    QStringList Texts() const { return texts; }
    QList<Qt::TextFormat> TextFormats() const { return formats; }
    QString Caption() const { return captions.value(0); }
    QString Text() const { return texts.value(0); }
    QList<QMessageBox::StandardButton> DefaultButtons() const { return defaults; }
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
            formats.append(box->textFormat());
            defaults.append(box->defaultButton() ? box->standardButton(box->defaultButton())
                                                 : QMessageBox::NoButton);
            shownAtMs.append(clock.elapsed());
        }
        if (clock.elapsed() - shownAtMs.last() >= keepOpenMs) {
            const QMessageBox::StandardButton answer = answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
            if (answer == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (QAbstractButton* button = box->button(answer))
                button->click();
        }
    }

    const int keepOpenMs;
    QElapsedTimer clock;
    QTimer timer;
    QMessageBox* seenBox = nullptr;
    QStringList captions;
    QStringList texts;
    QList<Qt::TextFormat> formats;
    QList<QMessageBox::StandardButton> defaults;
    QList<qint64> shownAtMs;
    QList<QMessageBox::StandardButton> answers;
};

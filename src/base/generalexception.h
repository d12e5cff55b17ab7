#pragma once

#include <QString>

// The system's one exception type: a message and two further texts, raised by value.
class KXGeneralException {
public:
    KXGeneralException(const QString& message, const QString& text2, const QString& text3);
    KXGeneralException(const KXGeneralException&) = default;
    ~KXGeneralException() = default;

    QString message;
    QString text2;
    QString text3;
};

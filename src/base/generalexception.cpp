/*
 * Constructor of the system's exception type; it only stores its three texts.
 */
#include "generalexception.h"

KXGeneralException::KXGeneralException(const QString& message, const QString& text2, const QString& text3)
    : message(message), text2(text2), text3(text3)
{
}

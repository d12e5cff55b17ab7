/*
 * Builds the text from every second byte starting at offset 2, stopping at the smaller of the two
 * limits.
 */
#include "devicestring.h"

#include <QtGlobal>

QString DecodeDeviceString(const char* descriptor, int bufferSize, int byteCount)
{
    QString text;
    const int end = qMin(bufferSize, byteCount);
    for (int i = 2; i < end; i += 2) {
        const char low = descriptor[i];
        if (low != 0)
            text.append(QChar::fromLatin1(low));
    }
    return text;
}

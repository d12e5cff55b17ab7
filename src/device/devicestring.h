#pragma once

#include <QString>

// Text of a USB string descriptor as the device link reads it: the low byte of every
// UTF-16 unit after the 2-byte header, as a Latin-1 character, skipping zero bytes.
// Only the first byteCount bytes count (the driver's figure, not the length byte the device
// claims), and never more than bufferSize.
QString DecodeDeviceString(const char* descriptor, int bufferSize, int byteCount);

#pragma once

#include "eqband.h"

#include <QByteArray>

// The section's 15-byte coefficient block, as the hardware image carries it.
inline QByteArray Block(const KXEQBand& band)
{
    QByteArray block(15, '\0');
    band.PackCoefficients(reinterpret_cast<unsigned char*>(block.data()));
    return block;
}

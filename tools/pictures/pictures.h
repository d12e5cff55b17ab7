#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The pictures the editor loads from "./resources/", each drawn from scratch.
namespace Pictures {

struct Picture {
    QString fileName;
    QImage image;
};

QList<Picture> DrawAll();

} // namespace Pictures

/*
 * Grabs the widget's rendering once and reuses the one image three times, in order: clipboard, PNG
 * file, then drag thumbnail. The drag is built only after the save succeeds and carries the file's
 * URL, not the image. exec returns once the drag has ended.
 */
#include "graphsnapshot.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

void TakeGraphSnapshot(QWidget* graph)
{
    const QPixmap picture = graph->grab();
    const QImage image = picture.toImage();
    // First, so the user gets the picture whatever happens to the file.
    QApplication::clipboard()->setImage(image);

    QDir folder = QDir::current();
    folder.cd(QStringLiteral("TempFiles"));
    const QString path = folder.absoluteFilePath(QStringLiteral("FrequencyResponse.png"));
    if (!image.save(path, "PNG"))
        return;

    // Width and height are each divided by six on their own, so a 600x300 grab gives a 100x50
    // thumbnail. Integer division can bend the ratio a little.
    const QImage thumbnail = image.scaled(picture.width() / 6, picture.height() / 6, Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(path)});
    // The toolkit deletes the drag once it is over.
    auto* drag = new QDrag(graph);
    drag->setObjectName(QStringLiteral("Graph"));
    drag->setMimeData(files);
    drag->setPixmap(QPixmap::fromImage(thumbnail));
    drag->setHotSpot(QPoint(20, 20));
    drag->exec(Qt::CopyAction);
}

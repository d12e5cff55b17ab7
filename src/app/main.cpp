// ybel-editor: the Y-BEL preset editor. It finds its pictures under "./resources/" and the
// preset library "./MyPresets.xml" in the working directory.

#include "flatstyle.h"
#include "meridanewindow.h"

#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QSplashScreen>
#include <QThread>

#include <csignal>
#include <memory>

int main(int argc, char** argv)
{
    // Past a file-size limit a write is to fail with EFBIG, so that the save reports it and the
    // window stays open with the edits; the signal's default action would end the editor.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setStyle(gFlatStyle);

    QPixmap splashPicture("./resources/splash.png");
    auto splash = std::make_unique<QSplashScreen>(splashPicture);
    splash->show();
    // The wait below blocks the event loop: the splash must be on screen before it.
    splash->repaint();
    QApplication::processEvents();
    QThread::msleep(2000);

    MeridaneWindow window(nullptr, nullptr, Qt::Window);
    QPalette palette = window.palette();
    palette.setColor(window.backgroundRole(), gFlatStyle->mColorSlate);
    window.setPalette(palette);
    window.showMaximized();
    splash->finish(&window);
    splash.reset();
    // Over the window, not behind the splash screen, which stays on top while it lasts.
    window.ReportUnreadLibrary();

    return application.exec();
}

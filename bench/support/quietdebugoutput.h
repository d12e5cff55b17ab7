#pragma once

// The fitting search reports every full search on the debug output. A benchmark measures the
// work, not the terminal's speed: debug lines are dropped, warnings still reach stderr.

#include <QString>
#include <QtGlobal>

#include <cstdio>

inline void DropDebugOutput()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

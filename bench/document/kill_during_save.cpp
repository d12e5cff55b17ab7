// How the preset file fares when the editor dies while saving. In each trial a child process
// opens a library of 1000 presets, adds one and saves, and is killed (SIGKILL) at a random
// moment of that save; the file left behind is then the old library, the new one, or neither.
// The trials run for both ways of saving: through a new file beside the library, and in place,
// in a folder that takes no new file.
//
//   kill_during_save [trials per way, 200 by default] [earliest kill] [latest kill]
//
// The kill comes at a moment drawn evenly between the earliest and the latest, in per cent of
// the save's time from its start: by default 0 and 110, the whole save and a tenth more, so
// that a few saves finish first. The file is written in the last per cent or so of the save,
// after the text has been built; a window such as 97 to 101 puts more kills there.
//
// Run it as a user other than root: root may add files to any folder, so the save in place
// would never be taken. As root, for example:
//   setpriv --reuid=nobody --regid=nogroup --clear-groups kill_during_save
// A measuring program, not a test: the counts depend on the machine's speed and load.

#include "presetfile.h"
#include "wbeldocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <unistd.h>

namespace {

constexpr int LibrarySize = 1000;

// The child: opens the library at path, adds a preset, and says when it starts and ends the save.
int OpenAddAndSave(const QString& path)
{
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(path);
    doc.Open(file);
    doc.AddNewGroupSetting();
    std::printf("saving\n");
    std::fflush(stdout);
    if (!doc.Save(file)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(doc.GetSaveError()));
        return 1;
    }
    std::printf("saved\n");
    std::fflush(stdout);
    return 0;
}

QByteArray LibraryOf(int count)
{
    KXWBELDocument doc(nullptr, nullptr, 1);
    for (int i = 0; i < count; ++i)
        doc.AddNewGroupSetting();
    return PresetFile::Write(doc.GetGroupList());
}

struct Tally {
    int oldLibrary = 0;
    int newLibrary = 0;
    int neither = 0;
    int neitherWithNulBytes = 0;
};

class KillTrials {
public:
    explicit KillTrials(QString program) : program(std::move(program)) {}

    static const char* Name(bool inPlace) { return inPlace ? "in place" : "through a new file"; }

    // The save's own time, between the child's words that it starts and ends it, or 0 when the
    // save did not give the new library.
    qint64 SaveMs(bool inPlace)
    {
        Folder folder(inPlace, oldText);
        QProcess child;
        child.start(program, {"--save", folder.library});
        if (!child.waitForReadyRead(60000))
            return 0;
        QElapsedTimer clock;
        clock.start();
        QByteArray said = child.readAllStandardOutput();
        while (!said.contains("saved") && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        const qint64 ms = clock.elapsed();
        child.waitForFinished(60000);
        return said.contains("saved") && folder.Contents() == newText ? ms : 0;
    }

    // One trial: the child is killed delayUs after it said it starts to save.
    void Trial(bool inPlace, qint64 delayUs, Tally& tally)
    {
        Folder folder(inPlace, oldText);
        QProcess child;
        child.start(program, {"--save", folder.library});
        if (child.waitForReadyRead(60000)) {
            QThread::usleep(static_cast<unsigned long>(delayUs));
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        child.waitForFinished(60000);
        const QByteArray left = folder.Contents();
        if (left == oldText)
            ++tally.oldLibrary;
        else if (left == newText)
            ++tally.newLibrary;
        else {
            ++tally.neither;
            if (left.contains('\0'))
                ++tally.neitherWithNulBytes;
        }
    }

private:
    // A folder for one trial holding the old library; closed to new files for the save in place.
    struct Folder {
        QTemporaryDir dir;
        QString library;

        Folder(bool inPlace, const QByteArray& text) : library(dir.filePath("MyPresets.xml"))
        {
            QFile file(library);
            if (file.open(QIODevice::WriteOnly))
                file.write(text);
            if (inPlace)
                QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        ~Folder()
        {
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QByteArray Contents() const
        {
            QFile file(library);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
    };

    QString program;
    const QByteArray oldText = LibraryOf(LibrarySize);
    const QByteArray newText = LibraryOf(LibrarySize + 1);
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("YBEL_USB_BACKEND", "emulator");
    if (argc == 3 && qstrcmp(argv[1], "--save") == 0)
        return OpenAddAndSave(QString::fromLocal8Bit(argv[2]));
    if (::geteuid() == 0) {
        std::fprintf(stderr, "kill_during_save: run it as a user other than root, or no save is made in place\n");
        return 2;
    }
    const int trials = argc > 1 ? std::atoi(argv[1]) : 200;
    const int earliestPercent = argc > 2 ? std::atoi(argv[2]) : 0;
    const int latestPercent = argc > 3 ? std::atoi(argv[3]) : 110;
    KillTrials run(QCoreApplication::applicationFilePath());
    std::mt19937_64 random(20261214);
    for (const bool inPlace : {false, true}) {
        // The median of three whole saves sets the scale of the kill moments.
        qint64 saveMs[3];
        for (qint64& ms : saveMs) {
            ms = run.SaveMs(inPlace);
            if (ms == 0) {
                std::fprintf(stderr, "kill_during_save: a save %s did not give the new library\n",
                             KillTrials::Name(inPlace));
                return 1;
            }
        }
        std::sort(std::begin(saveMs), std::end(saveMs));
        std::uniform_int_distribution<qint64> delayUs(saveMs[1] * 10 * earliestPercent, saveMs[1] * 10 * latestPercent);
        Tally tally;
        for (int trial = 0; trial < trials; ++trial)
            run.Trial(inPlace, delayUs(random), tally);
        std::printf("%s (a save takes %lld ms, killed at %d to %d %%): %d trials: old library %d, new library %d, "
                    "neither %d (%d of them with NUL bytes)\n",
                    KillTrials::Name(inPlace), saveMs[1], earliestPercent, latestPercent, trials, tally.oldLibrary,
                    tally.newLibrary, tally.neither, tally.neitherWithNulBytes);
        std::fflush(stdout);
    }
    return 0;
}

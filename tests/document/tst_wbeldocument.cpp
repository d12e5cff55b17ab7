#include "emulatedbox.h"
#include "eqband.h"
#include "fileflag.h"
#include "hostilelibraries.h"
#include "messageboxanswerer.h"
#include "presetfile.h"
#include "regularfile.h"
#include "wbeldocument.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Saves while no file of this process may grow beyond limit bytes, as on a full disk.
bool SaveWithFileSizeLimit(KXWBELDocument& doc, QFile& file, rlim_t limit)
{
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = limit;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    const bool saved = doc.Save(file);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    return saved;
}

QStringList NamesOf(const QList<KXObject*>& presets)
{
    QStringList names;
    for (KXObject* preset : presets)
        names.append(preset->GetName());
    return names;
}

QStringList CurveNamesOf(KXObject* preset)
{
    QStringList names;
    for (KXWBELSetting* curve : preset->findChildren<KXWBELSetting*>(QString(), Qt::FindDirectChildrenOnly))
        names.append(curve->GetName());
    return names;
}

// What lstat sees at path: its kind and, for a link, where it leads.
QString NodeAt(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("pipe");
    if (S_ISCHR(status.st_mode))
        return QStringLiteral("character device");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("folder");
    return S_ISREG(status.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

enum class Node { Pipe, Device, LinkToDevice, LinkLoop, Folder };

const auto ReadAndEnter = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                          | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
const auto ReadAndWriteForAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

// Makes the folder "shared" in dir, holding the library file with the given bytes and
// permissions: anyone may reach the folder; anyone may add files to it when it takes new files,
// otherwise nobody but root. Returns the library's path, or an empty string when the folder
// could not be made.
QString LibraryInSharedFolder(const QTemporaryDir& dir, const QByteArray& bytes, QFileDevice::Permissions permissions,
                              bool takesNewFiles = false)
{
    const QString folder = dir.filePath("shared");
    const QString library = folder + "/MyPresets.xml";
    QFile out(library);
    if (!QDir().mkpath(folder) || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    out.close();
    const auto folderPermissions =
        takesNewFiles ? ReadAndEnter | QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther
                      : ReadAndEnter;
    if (!QFile::setPermissions(dir.path(), ReadAndEnter | QFileDevice::WriteOwner)
        || !QFile::setPermissions(folder, folderPermissions) || !QFile::setPermissions(library, permissions))
        return QString();
    return library;
}

// The text of a library of count new presets. Made without a document, whose device poller is
// a thread: the tests that start other processes use it.
QByteArray LibraryOf(int count)
{
    QList<KXObject*> presets;
    for (int i = 0; i < count; ++i)
        presets.append(new KXWBELGroupSetting(nullptr, "New Preset", 0));
    const QByteArray text = PresetFile::Write(presets);
    qDeleteAll(presets);
    return text;
}

// The list signals in the order they came.
class ListSignalLog {
public:
    explicit ListSignalLog(KXWBELDocument& doc)
    {
        QObject::connect(&doc, &KXWBELDocument::GroupListGoingToChange, [this] { log.append("going"); });
        QObject::connect(&doc, &KXWBELDocument::GroupListChanged, [this, &doc](QList<KXObject*>& list) {
            log.append(&list == &doc.GetGroupList() ? "changed" : "changed(other list)");
        });
    }
    QStringList log;
};

} // namespace

Q_DECLARE_METATYPE(Node)

class TestWBELDocument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void openFallsBackToNewPreset_data();
    void openFallsBackToNewPreset();
    void openReadsEveryElementChildOfAnyRoot();
    void openTwiceAppends();
    void duplicateAppendsCopyAtTheEnd();
    void deleteClearsSelectionIntoThePreset();
    void saveOfEmptyListWritesRootOnly();
    void saveIsStableAndRoundTrips();
    void saveFailureIsReported();
    void damagedLibrariesInTurnAreAllKept();
    void copyTakesANameNothingIsAt_data();
    void copyTakesANameNothingIsAt();
    void copyKeptByASaveThatFailsIsNamedAndKeptOnce();
    void saveOnFullDiskLeavesTheOldFile();
    void saveThroughLinkWritesItsTarget();
    void onlyRegularFilesAreReadOrReplaced_data();
    void onlyRegularFilesAreReadOrReplaced();
    void fullLibraryTakesNoMorePresetsAndReadsBackWhole();
    // These start other processes, after which a ThreadSanitizer build can start no
    // further thread in this one: they come last.
    void saveInFolderNotWritableWritesInPlace();
    void unprivilegedSaveThatFailsKeepsTheFile_data();
    void unprivilegedSaveThatFailsKeepsTheFile();
    void killDuringSaveLeavesOldOrNewFile();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString presetPath;
};

void TestWBELDocument::initTestCase()
{
    qputenv("YBEL_USB_BACKEND", "emulator");
}

void TestWBELDocument::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    presetPath = dir->filePath("MyPresets.xml");
}

void TestWBELDocument::openFallsBackToNewPreset_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QString notALibrary = "it is not a preset library";
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("empty file") << QByteArray("") << notALibrary;
    QTest::newRow("ill-formed") << QByteArray("<YBEL-Settings><preset name=\"a\"></YBEL-Settings>")
                                << "it is damaged at line 1, column 49";
    QTest::newRow("ill-formed, not named a library") << QByteArray("<a><b></a>") << notALibrary;
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01", 4) << notALibrary;
    QTest::newRow("cut short") << LibraryOf(1).chopped(qstrlen("</YBEL-Settings>\n"))
                               << "it is damaged and breaks off at line 49, column 1";
    QTest::newRow("more presets than any library holds")
        << "<YBEL-Settings>" + QByteArray("<preset/>").repeated(PresetFile::MaxPresets + 1) + "</YBEL-Settings>"
        << notALibrary;
    QTest::newRow("entity declared") << QByteArray("<!DOCTYPE YBEL-Settings [<!ENTITY e \"x\">]><YBEL-Settings/>")
                                     << notALibrary;
    QTest::newRow("longer than any library")
        << "<YBEL-Settings>" + QByteArray(PresetFile::MaxFileSize, ' ') + "</YBEL-Settings>"
        << "it is larger than a preset library can be";
}

void TestWBELDocument::openFallsBackToNewPreset()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    if (!content.isNull())
        WriteAll(presetPath, content);
    KXWBELDocument doc(nullptr, nullptr, 1);
    ListSignalLog signalLog(doc);
    QFile file(presetPath);
    doc.Open(file);
    QCOMPARE(signalLog.log, (QStringList{"going", "changed", "changed"}));
    QCOMPARE(NamesOf(doc.GetGroupList()), QStringList{"New Preset"});
    QCOMPARE(CurveNamesOf(doc.GetGroupList().first()), QStringList(4, "Default"));
    QCOMPARE(doc.GetOpenError(), reason);
    QCOMPARE(doc.GetBackupPath(), content.isNull() ? QString() : presetPath + ".bak");
    // The file stays as it was until the next save.
    QCOMPARE(QFile::exists(presetPath), !content.isNull());
    QCOMPARE(ReadAll(presetPath), content);
}

void TestWBELDocument::openReadsEveryElementChildOfAnyRoot()
{
    WriteAll(presetPath, "<other><!-- note --><preset name=\"A\"/>text<preset name=\"B\"/><misc/></other>");
    KXWBELDocument doc(nullptr, nullptr, 1);
    ListSignalLog signalLog(doc);
    QFile file(presetPath);
    doc.Open(file);
    QCOMPARE(signalLog.log, QStringList{"changed"});
    QCOMPARE(NamesOf(doc.GetGroupList()), (QStringList{"A", "B", "New Setting"}));

    WriteAll(presetPath, "<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\"/>\n");
    KXWBELDocument empty(nullptr, nullptr, 1);
    ListSignalLog emptyLog(empty);
    empty.Open(file);
    QVERIFY(empty.GetGroupList().isEmpty());
    QCOMPARE(emptyLog.log, QStringList{"changed"});
}

void TestWBELDocument::openTwiceAppends()
{
    WriteAll(presetPath, "<YBEL-Settings><preset name=\"A\"/><preset name=\"B\"/></YBEL-Settings>");
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(presetPath);
    doc.Open(file);
    doc.Open(file);
    QCOMPARE(NamesOf(doc.GetGroupList()), (QStringList{"A", "B", "A", "B"}));
}

void TestWBELDocument::duplicateAppendsCopyAtTheEnd()
{
    KXWBELDocument doc(nullptr, nullptr, 1);
    for (int i = 0; i < 3; ++i)
        doc.AddNewGroupSetting();
    doc.GetGroupList().at(0)->SetName("First");
    auto* first = static_cast<KXWBELGroupSetting*>(doc.GetGroupList().at(0));

    ListSignalLog signalLog(doc);
    doc.DuplicateGroupSetting(first);
    QCOMPARE(signalLog.log, (QStringList{"going", "changed"}));
    QCOMPARE(NamesOf(doc.GetGroupList()), (QStringList{"First", "New Preset", "New Preset", "First"}));
    QVERIFY(doc.GetGroupList().at(3) != first);
}

// Deleting the selected preset leaves nothing of it selected: an upload right after packs no
// preset, and with another preset selected the deleted one's curve is not sent to the box.
void TestWBELDocument::deleteClearsSelectionIntoThePreset()
{
    EmulatedBox& box = EmulatedBox::Instance();
    box.Reset();
    KXWBELDocument doc(nullptr, nullptr, 1);
    doc.AddNewGroupSetting();
    doc.AddNewGroupSetting();
    auto* kept = static_cast<KXWBELGroupSetting*>(doc.GetGroupList().at(0));
    auto* preset = static_cast<KXWBELGroupSetting*>(doc.GetGroupList().at(1));
    QPointer<KXWBELSetting> curve = preset->findChild<KXWBELSetting*>();
    doc.SetSelectedCurve(curve);
    doc.SetSelectedPreset(preset);

    ListSignalLog signalLog(doc);
    int presetsWhileGoing = 0;
    connect(&doc, &KXWBELDocument::GroupListGoingToChange, this,
            [&] { presetsWhileGoing = int(doc.GetGroupList().size()); });
    doc.DeleteGroupSetting(preset);
    QCOMPARE(signalLog.log, (QStringList{"going", "changed"}));
    QCOMPARE(presetsWhileGoing, 2);
    QCOMPARE(doc.GetGroupList().size(), 1);
    QVERIFY(curve.isNull());

    QVERIFY(QTest::qWaitFor([&] { return doc.GetUSBThread().IsDeviceValid(); }, 5000));
    {
        MessageBoxAnswerer answerer;
        doc.UploadCurrentPreset();
        QCOMPARE(answerer.Captions(), QStringList{"Y-BEL Write Problem"});
    }
    doc.SetSelectedPreset(kept);
    MessageBoxAnswerer answerer;
    doc.UploadCurrentPreset();
    QCOMPARE(answerer.Count(), 0);
    QCOMPARE(box.HeldImage().left(900), QByteArray(kept->PackPresetForYBEL(), 900));
    QCOMPARE(box.SelectedCurve(), 0);
}

void TestWBELDocument::saveOfEmptyListWritesRootOnly()
{
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(presetPath);
    QVERIFY(doc.Save(file));
    QCOMPARE(ReadAll(presetPath), QByteArray("<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\"/>\n"));
}

void TestWBELDocument::saveIsStableAndRoundTrips()
{
    KXWBELDocument doc(nullptr, nullptr, 1);
    doc.AddNewGroupSetting();
    doc.AddNewGroupSetting();
    doc.GetGroupList().at(1)->SetName("Kino & Bass \xc3\xbc");
    QFile file(presetPath);
    QVERIFY(doc.Save(file));
    const QByteArray first = ReadAll(presetPath);
    QVERIFY(doc.Save(file));
    QCOMPARE(ReadAll(presetPath), first);

    KXWBELDocument reread(nullptr, nullptr, 1);
    reread.Open(file);
    QCOMPARE(NamesOf(reread.GetGroupList()), NamesOf(doc.GetGroupList()));
    QCOMPARE(PresetFile::Write(reread.GetGroupList()), first);
}

void TestWBELDocument::saveFailureIsReported()
{
    KXWBELDocument doc(nullptr, nullptr, 1);
    doc.AddNewGroupSetting();
    QFile inMissingFolder(dir->filePath("missing/MyPresets.xml"));
    QVERIFY(!doc.Save(inMissingFolder));
    QVERIFY(!doc.GetSaveError().isEmpty());
    QCOMPARE(doc.GetSaveAdvice(), "Make sure its folder exists and takes new files");
    QVERIFY(QDir().mkpath(dir->filePath("folder.xml")));
    QFile onFolder(dir->filePath("folder.xml"));
    QVERIFY(!doc.Save(onFolder));
    QVERIFY(!doc.GetSaveError().isEmpty());
    QFile file(presetPath);
    QVERIFY(!SaveWithFileSizeLimit(doc, file, 512));
    QCOMPARE(doc.GetSaveError(), qt_error_string(EFBIG));
    QCOMPARE(doc.GetSaveAdvice(), "Remove presets or raise the file-size limit");

    QVERIFY(doc.Save(file));
    QCOMPARE(doc.GetSaveError(), QString());
    QCOMPARE(doc.GetSaveAdvice(), QString());
}

// Each damaged library is kept under a name of its own, byte for byte, and only by the first
// save after the open that found it.
void TestWBELDocument::damagedLibrariesInTurnAreAllKept()
{
    const QList<QByteArray> damaged{"<YBEL-Settings><preset name=\"Mine\"></YBEL-Setting>", QByteArray("\x00\xff", 2)};
    const QStringList copies{presetPath + ".bak", presetPath + ".bak.1"};
    for (int i = 0; i < damaged.size(); ++i) {
        WriteAll(presetPath, damaged[i]);
        KXWBELDocument doc(nullptr, nullptr, 1);
        QFile file(presetPath);
        doc.Open(file);
        QCOMPARE(doc.GetBackupPath(), copies[i]);
        QVERIFY(doc.Save(file));
        QCOMPARE(doc.GetKeptCopyPath(), copies[i]);
        QCOMPARE(doc.GetBackupPath(), QString());
        QVERIFY(ReadAll(presetPath).contains("New Preset"));
        QVERIFY(doc.Save(file));
    }
    QCOMPARE(ReadAll(copies[0]), damaged[0]);
    QCOMPARE(ReadAll(copies[1]), damaged[1]);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"MyPresets.xml", "MyPresets.xml.bak", "MyPresets.xml.bak.1"}));
}

void TestWBELDocument::copyTakesANameNothingIsAt_data()
{
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("asLinks");
    QTest::newRow("first name taken after the open") << 1 << false;
    QTest::newRow("a link to nowhere at the first name") << 1 << true;
    QTest::newRow("every name taken") << RegularFile::MaxCopies << false;
}

// The names that something takes between the open and the save are passed over, whatever is
// there: nothing is replaced, nor is a link followed. When no name is left, the save fails.
void TestWBELDocument::copyTakesANameNothingIsAt()
{
    QFETCH(int, taken);
    QFETCH(bool, asLinks);
    const QByteArray damaged("<YBEL-Settings><preset name=\"Mine\"></YBEL-Setting>");
    WriteAll(presetPath, damaged);
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(presetPath);
    doc.Open(file);
    QCOMPARE(doc.GetBackupPath(), presetPath + ".bak");
    const QString nowhere = dir->filePath("nowhere");
    for (int i = 0; i < taken; ++i) {
        const QString name = RegularFile::CopyName(presetPath, i);
        if (asLinks)
            QVERIFY(QFile::link(nowhere, name));
        else
            WriteAll(name, "copy " + QByteArray::number(i));
    }

    const bool saved = doc.Save(file);
    for (int i = 0; i < taken; ++i) {
        const QString name = RegularFile::CopyName(presetPath, i);
        QCOMPARE(NodeAt(name), asLinks ? "link to " + nowhere : QStringLiteral("file"));
        if (!asLinks)
            QCOMPARE(ReadAll(name), "copy " + QByteArray::number(i));
    }
    QCOMPARE(NodeAt(nowhere), QStringLiteral("nothing"));
    if (taken < RegularFile::MaxCopies) {
        QVERIFY(saved);
        QCOMPARE(doc.GetKeptCopyPath(), RegularFile::CopyName(presetPath, taken));
        QCOMPARE(ReadAll(doc.GetKeptCopyPath()), damaged);
    } else {
        QVERIFY(!saved);
        QCOMPARE(doc.GetSaveError(),
                 QString("every name for a copy of the unreadable file is taken, from \"%1.bak\" to \"%1.bak.99\"")
                     .arg(presetPath));
        QCOMPARE(doc.GetSaveAdvice(), "Move old copies away");
        QCOMPARE(doc.GetKeptCopyPath(), QString());
        QCOMPARE(ReadAll(presetPath), damaged);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                 1 + RegularFile::MaxCopies);
    }
}

// A save that fails once the copy is kept (here: a folder where files may be added but none
// replaced) says where the copy is, and the next save keeps no second one.
void TestWBELDocument::copyKeptByASaveThatFailsIsNamedAndKeptOnce()
{
    const QByteArray damaged("<YBEL-Settings><preset name=\"Mine\"></YBEL-Setting>");
    WriteAll(presetPath, damaged);
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(presetPath);
    doc.Open(file);
    {
        const FileFlag appendOnly(dir->path(), FS_APPEND_FL);
        if (!appendOnly.IsSet())
            QSKIP("this file system or user cannot make a folder append-only");
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!doc.Save(file));
            QCOMPARE(doc.GetKeptCopyPath(), presetPath + ".bak");
            QCOMPARE(doc.GetBackupPath(), QString());
            QCOMPARE(ReadAll(presetPath), damaged);
        }
    }
    QVERIFY(doc.Save(file));
    QVERIFY(ReadAll(presetPath).contains("New Preset"));
    QCOMPARE(ReadAll(presetPath + ".bak"), damaged);
    QVERIFY(!QFile::exists(presetPath + ".bak.1"));
}

// The disk fills up while the save is written out: whatever file was there stays whole, and
// a damaged one is not moved aside until a save succeeds.
void TestWBELDocument::saveOnFullDiskLeavesTheOldFile()
{
    const QByteArray empty("<!DOCTYPE YBEL-Settings>\n<YBEL-Settings version=\"1.0\"/>\n");
    const QByteArray damaged("<YBEL-Settings><preset name=\"Mine\"></YBEL-Setting>");
    for (const QByteArray& old : {empty, damaged}) {
        WriteAll(presetPath, old);
        KXWBELDocument doc(nullptr, nullptr, 1);
        QFile file(presetPath);
        doc.Open(file);
        doc.AddNewGroupSetting();

        QVERIFY(!SaveWithFileSizeLimit(doc, file, 512));
        QCOMPARE(ReadAll(presetPath), old);
        QVERIFY(!QFile::exists(presetPath + ".bak"));

        QVERIFY(doc.Save(file));
        QVERIFY(ReadAll(presetPath).contains("New Preset"));
        QCOMPARE(QFile::exists(presetPath + ".bak"), old == damaged);
    }
}

// The damaged library behind a link: the link stays, its target gets the new text, and the
// backup beside the link is a copy of the target's old bytes.
void TestWBELDocument::saveThroughLinkWritesItsTarget()
{
    const QByteArray damaged("<YBEL-Settings><preset name=\"Mine\"></YBEL-Setting>");
    const QString target = dir->filePath("library/presets.xml");
    QVERIFY(QDir().mkpath(dir->filePath("library")));
    WriteAll(target, damaged);
    QVERIFY(QFile::link(target, presetPath));

    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(presetPath);
    doc.Open(file);
    QVERIFY(doc.Save(file));
    QCOMPARE(NodeAt(presetPath), "link to " + target);
    QVERIFY(ReadAll(target).contains("New Preset"));
    QCOMPARE(NodeAt(presetPath + ".bak"), QStringLiteral("file"));
    QCOMPARE(ReadAll(presetPath + ".bak"), damaged);

    doc.AddNewGroupSetting();
    QVERIFY(doc.Save(file));
    QCOMPARE(NodeAt(presetPath), "link to " + target);
    QCOMPARE(ReadAll(target), PresetFile::Write(doc.GetGroupList()));
    QCOMPARE(ReadAll(presetPath + ".bak"), damaged);
}

// A library the user may write, in a folder where the user may not make the temporary file of
// an atomic save: the save writes the file in place instead of losing the edits.
void TestWBELDocument::saveInFolderNotWritableWritesInPlace()
{
    const QString saver = QCoreApplication::applicationDirPath() + "/unprivileged_saver";
    QVERIFY(QFile::exists(saver));
    KXWBELDocument doc(nullptr, nullptr, 1);
    doc.AddNewGroupSetting();
    doc.GetGroupList().first()->SetName("Mine");
    const QString library = LibraryInSharedFolder(*dir, PresetFile::Write(doc.GetGroupList()), ReadAndWriteForAll);
    QVERIFY(!library.isEmpty());
    const QString folder = QFileInfo(library).path();

    // On a full disk the save in place fails, says so and leaves the file as it was.
    const QByteArray before = ReadAll(library);
    QProcess full;
    full.start(saver, {library, "--file-size-limit=512"});
    QVERIFY(full.waitForFinished(30000));
    QCOMPARE(full.exitCode(), 1);
    QCOMPARE(ReadAll(library), before);

    QProcess child;
    child.start(saver, {library});
    QVERIFY(child.waitForFinished(30000));
    QFile::setPermissions(folder, ReadAndEnter | QFileDevice::WriteOwner);
    QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
    doc.AddNewGroupSetting();
    QCOMPARE(ReadAll(library), PresetFile::Write(doc.GetGroupList()));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"MyPresets.xml"});
}

void TestWBELDocument::unprivilegedSaveThatFailsKeepsTheFile_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("folderTakesNewFiles");
    QTest::addColumn<QStringList>("options");
    // The four lines the saver prints first, with the library's path as "<library>": the open's
    // error, where the save is to keep a copy, the save's error and its advice.
    QTest::addColumn<QStringList>("report");

    const QByteArray library = LibraryOf(3);
    const QByteArray damaged("<YBEL-Settings><preset name=\"Mine\"></YBEL-Setting>");
    const QString damagedReason = "it is damaged at line 1, column 51";
    const QString noBackup = "the unreadable file cannot be kept as a backup in its folder";
    const QString backupAdvice = "Allow new files in its folder or move the unreadable file away";
    const QString notWritable = "the file's permissions do not allow writing it";
    const int readOnly = int(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const int writeOnly = int(QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    // Shorter than the new text, so that room taken by growing the file would show.
    QTest::newRow("killed as the text starts to go out")
        << library << int(ReadAndWriteForAll) << false << QStringList{"--killed-when-writing"} << QStringList();
    // Longer than the new text and different from its start, so that a write cut short would
    // show as new text followed by old.
    QTest::newRow("file-size limit below the text")
        << "<!--" + QByteArray(20000, ' ') + "-->\n" + library << int(ReadAndWriteForAll) << false
        << QStringList{"--file-size-limit=4096"}
        << QStringList{"", "", qt_error_string(EFBIG), "Remove presets or raise the file-size limit"};
    // Without fallocate, room is taken by growing the file a block at a time, until the disk is
    // full some ten blocks on. The advice names the whole new text, 23 presets.
    QTest::newRow("full disk without fallocate")
        << library << int(ReadAndWriteForAll) << false
        << QStringList{"--small-disk=40960", "--no-fallocate", "--presets-added=20"}
        << QStringList{"", "", qt_error_string(ENOSPC), "Make room for 52.3 KiB on the disk"};
    // The folder takes new files but the disk has no inode left for one: in place, the save
    // would give up the safety of the old file against a crash for no reason.
    QTest::newRow("no inode left in a folder that takes new files")
        << library << int(ReadAndWriteForAll) << false
        << QStringList{"--small-disk=409600", "--no-inode-left"}
        << QStringList{"", "", qt_error_string(ENOSPC), "Check the file and its folder"};
    QTest::newRow("file the user may not write")
        << library << readOnly << false << QStringList() << QStringList{"", "", notWritable, "Make the file writable"};
    QTest::newRow("damaged file, no room for its copy")
        << damaged << int(ReadAndWriteForAll) << false << QStringList()
        << QStringList{damagedReason, "", noBackup, backupAdvice};
    QTest::newRow("file the user may not read")
        << library << writeOnly << false << QStringList()
        << QStringList{qt_error_string(EACCES), "", noBackup, backupAdvice};
    // In a folder that takes new files, the copy is promised, and the save says what stops it.
    QTest::newRow("damaged file the user may not write, in a folder that takes new files")
        << damaged << readOnly << true << QStringList()
        << QStringList{damagedReason, "<library>.bak", notWritable, "Make the file writable"};
    QTest::newRow("file the user may not read, in a folder that takes new files")
        << library << writeOnly << true << QStringList()
        << QStringList{qt_error_string(EACCES), "<library>.bak",
                       "the unreadable file could not be kept as \"<library>.bak\": " + qt_error_string(EACCES),
                       "Move the unreadable file away"};
}

// A save by a user who may not do everything (see the saver) that cannot finish, or a crash as
// it starts to write, leaves the file exactly as it was and no other file beside it, and the
// reason given is the one that stopped it. Without a folder that takes new files, the save goes
// in place.
void TestWBELDocument::unprivilegedSaveThatFailsKeepsTheFile()
{
    QFETCH(QByteArray, old);
    QFETCH(int, permissions);
    QFETCH(bool, folderTakesNewFiles);
    QFETCH(QStringList, options);
    QFETCH(QStringList, report);
    const QString saver = QCoreApplication::applicationDirPath() + "/unprivileged_saver";
    const QString library =
        LibraryInSharedFolder(*dir, old, QFileDevice::Permissions(permissions), folderTakesNewFiles);
    QVERIFY(!library.isEmpty());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    child.setProcessEnvironment(environment);
    child.start(saver, QStringList{library} + options);
    QVERIFY(child.waitForFinished(30000));
    QFile::setPermissions(QFileInfo(library).path(), ReadAndEnter | QFileDevice::WriteOwner);
    if (child.exitCode() == 3)
        QSKIP(child.readAllStandardError().constData());
    if (report.isEmpty()) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    } else {
        QVERIFY2(child.exitCode() == 1, child.readAllStandardError().constData());
        const QStringList lines =
            QString::fromLocal8Bit(child.readAllStandardOutput()).replace(library, "<library>").split('\n');
        QCOMPARE(lines.mid(0, 4), report);
        // What the saver saw where it may read the file: a small disk of its own is hidden from
        // this process.
        if (permissions & QFileDevice::ReadOther) {
            const QByteArray seen = QByteArray::fromHex(lines.value(4).toLatin1());
            QVERIFY2(seen == old, qPrintable(QString("%1 bytes, %2 of them NUL, where there were %3")
                                                 .arg(seen.size())
                                                 .arg(seen.count('\0'))
                                                 .arg(old.size())));
        }
    }
    QCOMPARE(ReadAll(library), old);
    QCOMPARE(QDir(QFileInfo(library).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"MyPresets.xml"});
}

void TestWBELDocument::onlyRegularFilesAreReadOrReplaced_data()
{
    QTest::addColumn<Node>("node");
    QTest::addColumn<QString>("openError");
    QTest::addColumn<QString>("saveError");
    QTest::addColumn<QString>("saveAdvice");
    const QString notRegular = "it is not a regular file";
    const QString moveAway = "Move what is in its place away";
    QTest::newRow("named pipe") << Node::Pipe << notRegular << notRegular << moveAway;
    QTest::newRow("device") << Node::Device << notRegular << notRegular << moveAway;
    QTest::newRow("link to a device") << Node::LinkToDevice << notRegular << notRegular << moveAway;
    QTest::newRow("link to itself") << Node::LinkLoop << qt_error_string(ELOOP) << "its links lead round in a circle"
                                    << "Point its link at a file";
    QTest::newRow("folder") << Node::Folder << notRegular << notRegular << moveAway;
}

// Open takes anything but a regular file as unreadable at once, without waiting for a writer
// at a pipe, and Save refuses it, leaves it as it was and keeps no copy of it.
void TestWBELDocument::onlyRegularFilesAreReadOrReplaced()
{
    QFETCH(Node, node);
    QFETCH(QString, openError);
    QFETCH(QString, saveError);
    QFETCH(QString, saveAdvice);
    const QByteArray path = QFile::encodeName(presetPath);
    const QString device = dir->filePath("device");
    switch (node) {
    case Node::Pipe: QCOMPARE(::mkfifo(path.constData(), 0600), 0); break;
    case Node::Device:
    case Node::LinkToDevice: {
        const QString at = node == Node::Device ? presetPath : device;
        // The null device's numbers; only a privileged user may make a device node.
        if (::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs privileges");
        if (node == Node::LinkToDevice)
            QVERIFY(QFile::link(device, presetPath));
        break;
    }
    case Node::LinkLoop: QVERIFY(QFile::link(presetPath, presetPath)); break;
    case Node::Folder: QVERIFY(QDir().mkpath(presetPath)); break;
    }
    const QString before = NodeAt(presetPath);

    // Should Open wait at the pipe, a writer that comes after five seconds lets it go on.
    std::atomic<bool> opened{false};
    auto releaseReader = std::async(std::launch::async, [&] {
        if (node != Node::Pipe)
            return;
        for (int waited = 0; !opened && waited < 5000; waited += 10)
            QThread::msleep(10);
        if (opened)
            return;
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(presetPath);
    QElapsedTimer clock;
    clock.start();
    doc.Open(file);
    const qint64 openMs = clock.elapsed();
    opened = true;
    releaseReader.wait();
    QVERIFY2(openMs < 4000, qPrintable(QString("Open took %1 ms").arg(openMs)));
    QCOMPARE(NamesOf(doc.GetGroupList()), QStringList{"New Preset"});
    QCOMPARE(doc.GetOpenError(), openError);
    QCOMPARE(doc.GetBackupPath(), QString());

    QVERIFY(!doc.Save(file));
    QCOMPARE(doc.GetSaveError(), saveError);
    QCOMPARE(doc.GetSaveAdvice(), saveAdvice);
    QCOMPARE(NodeAt(presetPath), before);
    if (node == Node::LinkToDevice)
        QCOMPARE(NodeAt(device), QStringLiteral("character device"));
    QCOMPARE(NodeAt(presetPath + ".bak"), QStringLiteral("nothing"));
}

void TestWBELDocument::fullLibraryTakesNoMorePresetsAndReadsBackWhole()
{
    const QByteArray library = HostileLibraries::LongestLibrary();
    WriteAll(presetPath, library);
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(presetPath);
    doc.Open(file);
    QCOMPARE(doc.GetGroupList().size(), PresetFile::MaxPresets);

    // One answerer for each box: two boxes in a row may share an address.
    const auto boxesOf = [](const std::function<void()>& action) {
        MessageBoxAnswerer boxes;
        action();
        return boxes.Captions();
    };
    ListSignalLog signalLog(doc);
    auto* first = static_cast<KXWBELGroupSetting*>(doc.GetGroupList().first());
    QCOMPARE(boxesOf([&doc] { doc.AddNewGroupSetting(); }), QStringList{"Y-BEL Notification"});
    QCOMPARE(boxesOf([&doc, first] { doc.DuplicateGroupSetting(first); }), QStringList{"Y-BEL Notification"});
    QVERIFY(signalLog.log.isEmpty());
    QCOMPARE(doc.GetGroupList().size(), PresetFile::MaxPresets);

    // The saved file is the one just read whole, byte for byte; the bound on a file's size is
    // exactly what the writer gives at the limit.
    QVERIFY(doc.Save(file));
    const QByteArray saved = ReadAll(presetPath);
    QCOMPARE(saved.size(), PresetFile::MaxFileSize);
    QVERIFY(saved == library);
}

void TestWBELDocument::killDuringSaveLeavesOldOrNewFile()
{
    const QString saver = QCoreApplication::applicationDirPath() + "/preset_saver";
    QVERIFY(QFile::exists(saver));

    for (int round = 0; round < 5; ++round) {
        QProcess child;
        child.start(saver, {presetPath});
        QVERIFY(child.waitForStarted());
        // The child saves 500, 501, 502 ... presets and prints each count once it is saved.
        QVERIFY(child.waitForReadyRead(20000));
        QTest::qWait(3 + 17 * round % 50);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        const QList<QByteArray> reported = child.readAllStandardOutput().trimmed().split('\n');
        const int lastSaved = reported.last().toInt();

        const QByteArray now = ReadAll(presetPath);
        QDomDocument parsed;
        QVERIFY2(parsed.setContent(now), qPrintable(QString("round %1: partial file").arg(round)));
        const int count = parsed.documentElement().childNodes().size();
        QVERIFY2(count == lastSaved || count == lastSaved + 1,
                 qPrintable(QString("round %1: %2 presets, last reported %3").arg(round).arg(count).arg(lastSaved)));
    }
}

QTEST_MAIN(TestWBELDocument)
#include "tst_wbeldocument.moc"

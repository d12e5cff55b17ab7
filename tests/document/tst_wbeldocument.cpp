#include "presetfile.h"
#include "wbeldocument.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>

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
    void saveAfterUnreadableOpenKeepsBackup();
    void saveOnFullDiskLeavesTheOldFile();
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
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("ill-formed") << QByteArray("<YBEL-Settings><preset name=\"a\"></YBEL-Settings>");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01", 4);
    QTest::newRow("more presets than any library holds")
        << "<YBEL-Settings>" + QByteArray("<preset/>").repeated(10001) + "</YBEL-Settings>";
}

void TestWBELDocument::openFallsBackToNewPreset()
{
    QFETCH(QByteArray, content);
    if (!content.isNull())
        WriteAll(presetPath, content);
    KXWBELDocument doc(nullptr, nullptr, 1);
    ListSignalLog signalLog(doc);
    QFile file(presetPath);
    doc.Open(file);
    QCOMPARE(signalLog.log, (QStringList{"going", "changed", "changed"}));
    QCOMPARE(NamesOf(doc.GetGroupList()), QStringList{"New Preset"});
    QCOMPARE(CurveNamesOf(doc.GetGroupList().first()), QStringList(4, "Default"));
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

void TestWBELDocument::deleteClearsSelectionIntoThePreset()
{
    KXWBELDocument doc(nullptr, nullptr, 1);
    doc.AddNewGroupSetting();
    doc.AddNewGroupSetting();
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
    QVERIFY(QDir().mkpath(dir->filePath("folder.xml")));
    QFile onFolder(dir->filePath("folder.xml"));
    QVERIFY(!doc.Save(onFolder));
    QVERIFY(!doc.GetSaveError().isEmpty());
    QFile file(presetPath);
    QVERIFY(!SaveWithFileSizeLimit(doc, file, 512));
    QVERIFY2(doc.GetSaveError().contains("too large"), qPrintable(doc.GetSaveError()));

    QVERIFY(doc.Save(file));
    QCOMPARE(doc.GetSaveError(), QString());
}

void TestWBELDocument::saveAfterUnreadableOpenKeepsBackup()
{
    const QByteArray damaged("<YBEL-Settings><preset name=\"Mine\"></YBEL-Setting>");
    WriteAll(presetPath, damaged);
    WriteAll(presetPath + ".bak", "an older backup");
    KXWBELDocument doc(nullptr, nullptr, 1);
    QFile file(presetPath);
    doc.Open(file);
    QVERIFY(doc.Save(file));
    QCOMPARE(ReadAll(presetPath + ".bak"), damaged);
    QVERIFY(ReadAll(presetPath).contains("New Preset"));

    // Only the first save after such an open moves the file aside.
    QVERIFY(doc.Save(file));
    QCOMPARE(ReadAll(presetPath + ".bak"), damaged);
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

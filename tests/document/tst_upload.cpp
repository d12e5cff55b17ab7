/*
 * Tests the upload of the selected preset to the emulated box, with one data row for each fault
 * the box or the document can be given. Each row resets the shared box singleton, selects curve 3
 * of the document's first preset and applies its setup. It then uploads while a message box
 * answerer records every box shown, and compares the captions, the last box's text and a trace of
 * the requests the box saw. Rows that show no box also check that the box holds the packed preset
 * image and has curve 3 selected. One document serves every row, so rows that unplug the box plug
 * it back in and wait until the poller sees it again.
 */
#include "emulatedbox.h"
#include "hardwareimage.h"
#include "messageboxanswerer.h"
#include "wbeldocument.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Each value names one fault that upload() sets up before uploading, and upload_data pairs it with
// the captions and trace it expects.
enum class Setup {
    Nothing,
    NoDevice,
    VersionOffByOneLetter,
    ControlOneRefused,
    FifthWritePacketFails,
    ShortReadPacket,
    ReadBackDiffersAfterImage,
    ReadBackDiffersInLastImageByte,
    NoPresetSelected,
    SelectedPresetDeleted,
    ControlOneHangs,
    StringRequestHangs,
    DeviceRemovedAfterLastPoll,
    ThirdWritePacketHangs,
    ControlTwoRefused,
    ControlThreeRefused,
    CurveSelectRefused,
};

// What the box saw, in order: S for the string request, C<n> for control n, W and R for a
// write or read packet of 64 bytes.
QString Trace(const QList<EmulatedBoxRequest>& requests)
{
    QStringList steps;
    for (const EmulatedBoxRequest& r : requests) {
        switch (r.kind) {
        case EmulatedBoxRequest::Kind::String: steps << "S"; break;
        case EmulatedBoxRequest::Kind::Control: steps << QString("C%1").arg(quint8(r.data.at(0))); break;
        // A packet of any size other than 64 shows its size after the letter, so a 40-byte write
        // would read W40.
        case EmulatedBoxRequest::Kind::Write: steps << (r.size == 64 ? "W" : QString("W%1").arg(r.size)); break;
        case EmulatedBoxRequest::Kind::Read: steps << (r.size == 64 ? "R" : QString("R%1").arg(r.size)); break;
        default: steps << "?"; break;
        }
    }
    return steps.join(' ');
}

QString Repeat(const QString& step, int n)
{
    // Repeat("W", 3) gives "W W W", and a count of zero gives an empty string.
    return QStringList(n, step).join(' ');
}

// The text of the box with this caption, as the upload shows it against the emulated box
// that reports `hardware` as its version.
QString ExpectedLastText(const QString& caption, const QString& hardware)
{
    const QHash<QString, QString> texts{
        {"Y-BEL Notification", "There is no Y-BEL device attached to your computer."},
        {"Y-BEL Hardware Out of Date",
         "There is a version mismatch between your Interface Software and your Hardware Device. \n"
         "Please note the following version codes and contact tech support for further help. \n"
         "Interface=Y-BEL 1.1,  Hardware=" + hardware},
        {"Y-BEL Control Problem", "The Y-BEL device did not accept a control request.  Please try again."},
        {"Y-BEL Write Problem", "The Y-BEL device did not accept all of the preset data.  Please try again."},
        {"Y-BEL Read Problem", "The Y-BEL device did not give us enough data to verify.  Please try again."},
        {"Y-BEL Problem", "The Preset did not load properly.  Please try again."},
    };
    // A caption that is not in the table, such as "USB Problem" or an empty one, gives an empty
    // string.
    return texts.value(caption);
}

// A full transfer is 16 packets of 64 bytes each way, which is 1024 bytes.
const QString Written = Repeat("W", 16);
const QString ReadBack = Repeat("R", 16);

} // namespace

// Registering Setup as a metatype lets addColumn<Setup> and QFETCH carry it.
Q_DECLARE_METATYPE(Setup)

class TestUpload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void compareBytes();
    void upload_data();
    void upload();

private:
    void WaitForPresence(bool present);
    bool RemoveBoxRightAfterAPoll();

    // The document is shared by every row, and upload() reuses the first preset of its group list.
    std::unique_ptr<KXWBELDocument> doc;
};

void TestUpload::initTestCase()
{
    // This is set before the document is made, so anything the document reads while it is built
    // sees the emulator backend.
    qputenv("YBEL_USB_BACKEND", "emulator");
    EmulatedBox::Instance().Reset();
    doc = std::make_unique<KXWBELDocument>(nullptr, nullptr, 1);
    // Adding this preset means GetGroupList().first() in upload() always has a preset to return.
    doc->AddNewGroupSetting();
    WaitForPresence(true);
}

void TestUpload::cleanupTestCase()
{
    doc.reset();
}

void TestUpload::WaitForPresence(bool present)
{
    // qWaitFor keeps processing events while it checks, for up to 5000 ms. A failed QVERIFY here
    // only returns from this helper, but the failure is still recorded.
    QVERIFY(QTest::qWaitFor([&] { return doc->GetUSBThread().IsDeviceValid() == present; }, 5000));
}

// Unplugs the box on the poller thread just after a poll found it, so that the upload that
// follows still sees it present: the next poll is a second away. False when no poll came.
bool TestUpload::RemoveBoxRightAfterAPoll()
{
    // The slot captures nothing: the connection's storage reaches the poller thread inside Qt,
    // where ThreadSanitizer cannot see it, so the slot's state lives in atomics of its own.
    static std::atomic<bool> armed{false};
    static std::atomic<bool> removed{false};
    // Both atomics are reset before connecting. Armed lets only the first valid poll after this
    // call unplug the box, and clearing removed stops an earlier call's true from ending the wait
    // at once.
    armed = true;
    removed = false;
    KXUSBThread& usb = doc->GetUSBThread();
    const QMetaObject::Connection connection = connect(
        &usb, &KXUSBThread::ValidDevice, &usb,
        [](bool valid) {
            // The exchange makes the unplug happen once, even if ValidDevice fires again before
            // the disconnect.
            if (valid && armed.exchange(false)) {
                EmulatedBox::Instance().SetPresent(false);
                removed = true;
            }
        },
        Qt::DirectConnection);
    const bool done = QTest::qWaitFor([] { return removed.load(); }, 3000);
    disconnect(connection);
    // The result is true only if the box was unplugged and the document still counts the device as
    // valid.
    return done && usb.IsDeviceValid();
}

void TestUpload::compareBytes()
{
    // Only the first n bytes are compared: "abc" and "abd" agree in 2 bytes but not in 3. A count
    // of zero or less compares nothing and gives true.
    QVERIFY(CompareBytes("abc", "abd", 2));
    QVERIFY(!CompareBytes("abc", "abd", 3));
    QVERIFY(CompareBytes("a", "b", 0));
    QVERIFY(CompareBytes("a", "b", -5));
}

void TestUpload::upload_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("trace");

    // An empty caption list means no box is expected, and upload() then also checks the held image
    // and the selected curve.
    const QStringList none;
    QTest::newRow("verified, curve 3 selected")
        << Setup::Nothing << none << QString("S C1 %1 C2 %2 C3 C8").arg(Written, ReadBack);
    QTest::newRow("read-back differs only after the image")
        << Setup::ReadBackDiffersAfterImage << none << QString("S C1 %1 C2 %2 C3 C8").arg(Written, ReadBack);
    QTest::newRow("no device") << Setup::NoDevice << QStringList{"Y-BEL Notification"} << QString();
    QTest::newRow("version differs in its last letter")
        << Setup::VersionOffByOneLetter << QStringList{"Y-BEL Hardware Out of Date"} << QString("S");
    QTest::newRow("control 1 refused")
        << Setup::ControlOneRefused << QStringList{"Y-BEL Control Problem"} << QString("S C1");
    QTest::newRow("fifth write packet fails")
        << Setup::FifthWritePacketFails << QStringList{"Y-BEL Write Problem"} << QString("S C1 W W W W W");
    QTest::newRow("a read packet comes back short")
        << Setup::ShortReadPacket << QStringList{"Y-BEL Read Problem"}
        << QString("S C1 %1 C2 %2").arg(Written, Repeat("R", 7));
    QTest::newRow("read-back differs in byte 899")
        << Setup::ReadBackDiffersInLastImageByte << QStringList{"Y-BEL Problem"}
        << QString("S C1 %1 C2 %2 C4").arg(Written, ReadBack);
    QTest::newRow("no preset selected")
        << Setup::NoPresetSelected << QStringList{"Y-BEL Write Problem"} << QString("S C1");
    QTest::newRow("selected preset deleted")
        << Setup::SelectedPresetDeleted << QStringList{"Y-BEL Write Problem"} << QString("S C1");
    QTest::newRow("control 1 hangs")
        << Setup::ControlOneHangs << QStringList{"USB Problem", "Y-BEL Control Problem"} << QString("S C1");
    QTest::newRow("string request hangs")
        << Setup::StringRequestHangs << QStringList{"USB Problem", "Y-BEL Hardware Out of Date"} << QString("S");
    QTest::newRow("device removed after the last poll")
        << Setup::DeviceRemovedAfterLastPoll << QStringList{"Y-BEL Hardware Out of Date"} << QString();
    QTest::newRow("third write packet hangs")
        << Setup::ThirdWritePacketHangs << QStringList{"USB Problem", "Y-BEL Write Problem"}
        << QString("S C1 W W W");
    QTest::newRow("control 2 refused, the rest goes on")
        << Setup::ControlTwoRefused << none << QString("S C1 %1 C2 %2 C3 C8").arg(Written, ReadBack);
    QTest::newRow("control 3 refused")
        << Setup::ControlThreeRefused << QStringList{"Y-BEL Control Problem"}
        << QString("S C1 %1 C2 %2 C3").arg(Written, ReadBack);
    QTest::newRow("curve selection refused")
        << Setup::CurveSelectRefused << QStringList{"Y-BEL Control Problem"}
        << QString("S C1 %1 C2 %2 C3 C8").arg(Written, ReadBack);
}

void TestUpload::upload()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, captions);
    QFETCH(QString, trace);

    EmulatedBox& box = EmulatedBox::Instance();
    box.Reset();
    auto* preset = static_cast<KXWBELGroupSetting*>(doc->GetGroupList().first());
    KXWBELSetting* curve3 = nullptr;
    // If several curves are numbered 3, the last one found is selected.
    for (KXWBELSetting* curve : preset->findChildren<KXWBELSetting*>())
        if (curve->number == 3)
            curve3 = curve;
    QVERIFY(curve3);
    // Both selections are set again on every row because the NoPresetSelected and
    // SelectedPresetDeleted rows leave the shared document with no selection.
    doc->SetSelectedCurve(curve3);
    doc->SetSelectedPreset(preset);

    switch (setup) {
    case Setup::Nothing: break;
    // This waits for the poller to see the box gone, so the upload finds no device.
    case Setup::NoDevice: box.SetPresent(false); WaitForPresence(false); break;
    case Setup::VersionOffByOneLetter: box.SetVersionString("Y-BEL1-2"); break;
    case Setup::ControlOneRefused: box.RefuseControl(1); break;
    case Setup::FifthWritePacketFails: box.FailWritePacket(5); break;
    case Setup::ShortReadPacket: box.ShortReadPacket(7, 40); break;
    case Setup::ReadBackDiffersAfterImage: box.CorruptReadBackByte(900); break;
    case Setup::ReadBackDiffersInLastImageByte: box.CorruptReadBackByte(899, 0x01); break;
    case Setup::NoPresetSelected: doc->SetSelectedPreset(nullptr); doc->SetSelectedCurve(nullptr); break;
    case Setup::SelectedPresetDeleted: {
        doc->AddNewGroupSetting();
        // The new preset is last in the list, and its first curve is selected and then deleted
        // along with it.
        auto* doomed = static_cast<KXWBELGroupSetting*>(doc->GetGroupList().last());
        doc->SetSelectedCurve(doomed->findChild<KXWBELSetting*>());
        doc->SetSelectedPreset(doomed);
        doc->DeleteGroupSetting(doomed);
        break;
    }
    case Setup::ControlOneHangs: box.HangControl(1); break;
    case Setup::StringRequestHangs: box.HangStringRequest(); break;
    case Setup::DeviceRemovedAfterLastPoll: QVERIFY(RemoveBoxRightAfterAPoll()); break;
    case Setup::ThirdWritePacketHangs: box.HangWritePacket(3); break;
    case Setup::ControlTwoRefused: box.RefuseControl(2); break;
    case Setup::ControlThreeRefused: box.RefuseControl(3); break;
    case Setup::CurveSelectRefused: box.RefuseControl(8); break;
    }
    // Only the box's own version reaches the mismatch text; a failed string request leaves it empty.
    const QString hardware = setup == Setup::VersionOffByOneLetter ? QString("Y-BEL1-2") : QString();

    // The answerer records each box shown while it exists, which covers exactly this one upload.
    MessageBoxAnswerer answerer;
    doc->UploadCurrentPreset();

    QCOMPARE(answerer.Captions(), captions);
    // With no captions both sides use index -1, so value() gives an empty string on each side and
    // they match.
    QCOMPARE(answerer.Texts().value(captions.size() - 1),
             ExpectedLastText(captions.value(captions.size() - 1), hardware));
    QCOMPARE(Trace(box.Requests()), trace);
    if (captions.isEmpty()) {
        // Only PresetImageSize bytes are compared, so the row that corrupts the read-back at byte
        // 900 still passes.
        const QByteArray image(preset->PackPresetForYBEL(), HardwareImage::PresetImageSize);
        QCOMPARE(box.HeldImage().left(HardwareImage::PresetImageSize), image);
        QCOMPARE(box.SelectedCurve(), 3);
    }

    // Plugging the box back in lets the next row start with the device present.
    if (setup == Setup::NoDevice || setup == Setup::DeviceRemovedAfterLastPoll) {
        box.SetPresent(true);
        WaitForPresence(true);
    }
}

QTEST_MAIN(TestUpload)
#include "tst_upload.moc"

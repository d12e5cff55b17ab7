// The upload of the selected preset: version check, the image framed by one-byte control
// commands, read-back and comparison, and the curve selection once the image is verified.

#include "wbeldocument.h"

#include "hardwareimage.h"
#include "showinformation.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <array>

namespace {

// One-byte control commands, named by when they are sent.
enum UploadControl {
    BeforeWrite = 1,
    BeforeReadBack = 2,
    VerifyPassed = 3,
    VerifyFailed = 4,
    CurveSelectBase = 5
};

constexpr int PresetTransferSize = 1024;
// Every request names pipe 1; the device link fixes the real pipes itself.
constexpr int AnyPipe = 1;

const char* const ExpectedDeviceString = "Y-BEL1-1";
const char* const SoftwareVersion = "Y-BEL 1.1";

void ShowControlProblem()
{
    ShowInformation(QStringLiteral("Y-BEL Control Problem"),
                    QStringLiteral("The Y-BEL device did not accept a control request.  Please try again."));
}

} // namespace

bool CompareBytes(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

void KXWBELDocument::UploadCurrentPreset()
{
    char* image = selectedPreset ? selectedPreset->PackPresetForYBEL() : nullptr;
    KXUSBThread& usb = *usbThread;

    if (!usb.IsDeviceValid()) {
        ShowInformation(QStringLiteral("Y-BEL Notification"),
                        QStringLiteral("There is no Y-BEL device attached to your computer."));
        return;
    }

    QString deviceString;
    usb.GetDeviceString(deviceString);
    if (deviceString != QLatin1String(ExpectedDeviceString)) {
        ShowInformation(QStringLiteral("Y-BEL Hardware Out of Date"),
                        QStringLiteral("There is a version mismatch between your Interface Software and your "
                                       "Hardware Device. \nPlease note the following version codes and contact "
                                       "tech support for further help. \nInterface=%1,  Hardware=%2")
                            .arg(QLatin1String(SoftwareVersion), deviceString));
        return;
    }

    if (usb.SendControl(AnyPipe, BeforeWrite) != 1) {
        ShowControlProblem();
        return;
    }

    if (!image || usb.WriteData(AnyPipe, image, PresetTransferSize) != PresetTransferSize) {
        ShowInformation(QStringLiteral("Y-BEL Write Problem"),
                        QStringLiteral("The Y-BEL device did not accept all of the preset data.  Please try again."));
        return;
    }

    usb.SendControl(AnyPipe, BeforeReadBack);

    std::array<char, PresetTransferSize> readBack{};
    if (usb.ReadData(AnyPipe, readBack.data(), PresetTransferSize) != PresetTransferSize) {
        ShowInformation(QStringLiteral("Y-BEL Read Problem"),
                        QStringLiteral("The Y-BEL device did not give us enough data to verify.  Please try again."));
        return;
    }

    if (!CompareBytes(image, readBack.data(), HardwareImage::PresetImageSize)) {
        usb.SendControl(AnyPipe, VerifyFailed);
        ShowInformation(QStringLiteral("Y-BEL Problem"),
                        QStringLiteral("The Preset did not load properly.  Please try again."));
        return;
    }

    // A box that refuses either command keeps running its old preset: the user must hear of it.
    if (usb.SendControl(AnyPipe, VerifyPassed) != 1) {
        ShowControlProblem();
        return;
    }
    if (selectedCurve && usb.SendControl(AnyPipe, (CurveSelectBase + selectedCurve->number) & 0xFF) != 1)
        ShowControlProblem();
}

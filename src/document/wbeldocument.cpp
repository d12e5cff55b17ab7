#include "wbeldocument.h"

#include "presetfile.h"
#include "regularfile.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

KXWBELDocument::KXWBELDocument(QObject* parent, const char* name, int version)
    : KXObject(parent, name, version), usbThread(std::make_unique<KXUSBThread>(QStringLiteral("Ezusb-0")))
{
    usbThread->start(QThread::LowestPriority);
}

KXWBELDocument::~KXWBELDocument()
{
    usbThread.reset();
    qDeleteAll(presets);
}

QList<KXObject*>& KXWBELDocument::GetGroupList()
{
    return presets;
}

KXUSBThread& KXWBELDocument::GetUSBThread()
{
    return *usbThread;
}

void KXWBELDocument::Open(QFile& file)
{
    QByteArray text;
    const RegularFile::ReadStatus status = RegularFile::Read(file.fileName(), PresetFile::MaxFileSize, text);
    const bool read = status == RegularFile::ReadStatus::Read && PresetFile::Read(text, presets);
    if (!read) {
        if (status != RegularFile::ReadStatus::Missing)
            unreadableFilePath = QFileInfo(file).absoluteFilePath();
        AddNewGroupSetting();
        static_cast<KXWBELGroupSetting*>(presets.first())->SetSamplingRate(32000);
    }
    emit GroupListChanged(presets);
}

bool KXWBELDocument::Save(QFile& file)
{
    // Through a link, the link's target is written and the link stays. Anything but a regular
    // file (a pipe, a device, a folder) is left alone.
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString target = RegularFile::LinkTarget(path);
    if (target.isEmpty() || !RegularFile::IsRegularOrMissing(target))
        return false;

    // The text is built whole before the file is touched and goes out in one write.
    // Unbuffered, so that a full disk shows in the count write() returns: QSaveFile::commit()
    // overlooks a flush of its own buffer that fell short and would put a truncated file in
    // place of the library. In a folder where no file can be made beside it, a file the user
    // may write is written in place rather than the edits lost; only there can a failed
    // write leave the file cut short.
    const QByteArray text = PresetFile::Write(presets);
    QSaveFile out(target);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (out.write(text) != text.size()) {
        out.cancelWriting();
        return false;
    }
    // A preset file that could not be read may still hold the user's presets (a hand edit
    // gone wrong, a save cut short by an older version): keep a copy of its bytes beside it
    // before it is replaced with the fallback preset. A copy, not the file itself moved aside,
    // so that a link to it, its permissions and its owner stay as they were.
    if (unreadableFilePath == path && QFile::exists(target)) {
        const QString backup = path + QLatin1String(".bak");
        QFile::remove(backup);
        if (!QFile::copy(target, backup)) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit())
        return false;
    if (unreadableFilePath == path)
        unreadableFilePath.clear();
    return true;
}

void KXWBELDocument::AddNewGroupSetting()
{
    emit GroupListGoingToChange();
    presets.append(new KXWBELGroupSetting(nullptr, "New Preset", 0));
    emit GroupListChanged(presets);
}

void KXWBELDocument::SetSelectedPreset(KXWBELGroupSetting* preset)
{
    selectedPreset = preset;
}

void KXWBELDocument::SetSelectedCurve(KXWBELSetting* curve)
{
    selectedCurve = curve;
}

void KXWBELDocument::DuplicateGroupSetting(KXWBELGroupSetting* preset)
{
    emit GroupListGoingToChange();
    presets.append(new KXWBELGroupSetting(nullptr, *preset));
    emit GroupListChanged(presets);
}

void KXWBELDocument::DeleteGroupSetting(KXWBELGroupSetting* preset)
{
    emit GroupListGoingToChange();
    presets.removeOne(preset);
    if (selectedPreset == preset)
        selectedPreset = nullptr;
    if (selectedCurve && selectedCurve->GetGroupSetting() == preset)
        selectedCurve = nullptr;
    delete preset;
    emit GroupListChanged(presets);
}

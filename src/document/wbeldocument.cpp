#include "wbeldocument.h"

#include "presetfile.h"
#include "regularfile.h"
#include "showinformation.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A copy of file's bytes at backup, in place of an older backup.
bool CopyAside(const QString& file, const QString& backup)
{
    QFile::remove(backup);
    return QFile::copy(file, backup);
}

// Writes all of text. A write that falls short is tried again for the rest, which then fails
// with the system's reason (a full disk, a file-size limit) instead of a bare short count.
bool WriteAll(QSaveFile& out, const QByteArray& text)
{
    for (qint64 written = 0; written < text.size();) {
        const qint64 n = out.write(text.constData() + written, text.size() - written);
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// True when the list can take one more preset; otherwise tells the user why none is added.
bool HasRoomForAnotherPreset(const QList<KXObject*>& presets)
{
    if (presets.size() < PresetFile::MaxPresets)
        return true;
    ShowInformation(QStringLiteral("Y-BEL Notification"),
                    QStringLiteral("The library holds as many presets as it can keep (%1). Delete a preset to "
                                   "make room for another.")
                        .arg(PresetFile::MaxPresets));
    return false;
}

} // namespace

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

QString KXWBELDocument::GetSaveError() const
{
    return saveError;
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
    if (target.isEmpty()) {
        saveError = tr("its links lead round in a circle");
        return false;
    }
    if (!RegularFile::IsRegularOrMissing(target)) {
        saveError = tr("it is not a regular file");
        return false;
    }

    // The text is built whole before the file is touched.
    const QByteArray text = PresetFile::Write(presets);
    // A preset file that could not be read may still hold the user's presets (a hand edit
    // gone wrong, a save cut short by an older version): a copy of its bytes is kept beside it
    // before it is replaced with the fallback preset. A copy, not the file itself moved aside,
    // so that a link to it, its permissions and its owner stay as they were.
    const bool keepOldFile = unreadableFilePath == path && QFile::exists(target);
    bool saved = false;
    // Unbuffered, so that a full disk shows in the count write() returns: QSaveFile::commit()
    // overlooks a flush of its own buffer that fell short and would put a truncated file in
    // place of the library. Without commit, the new text is discarded.
    QSaveFile out(target);
    if (out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (!WriteAll(out, text))
            saveError = out.errorString();
        else if (keepOldFile && !CopyAside(target, path + QLatin1String(".bak")))
            saveError = tr("the unreadable file could not be kept as a backup");
        else if (!out.commit())
            saveError = out.errorString();
        else
            saved = true;
    } else {
        // No file can be made beside it (a shared folder where the user may write the library
        // but add no file): rather than lose the edits, the file is written in place. Nor is
        // there room for the copy of an unreadable file, which therefore stays as it is.
        saved = !keepOldFile && RegularFile::WriteInPlace(target, text);
        if (!saved)
            saveError = out.errorString();
    }
    if (saved) {
        saveError.clear();
        if (unreadableFilePath == path)
            unreadableFilePath.clear();
    }
    return saved;
}

void KXWBELDocument::AddNewGroupSetting()
{
    if (!HasRoomForAnotherPreset(presets))
        return;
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
    if (!HasRoomForAnotherPreset(presets))
        return;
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

#include "wbeldocument.h"

#include "presetfile.h"
#include "regularfile.h"
#include "showinformation.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cerrno>

namespace {

// Why a preset file that is there was not read, in a few words; empty when it is missing.
QString WhyNotRead(RegularFile::ReadStatus status, int systemError, const PresetFile::Refusal& refusal)
{
    switch (status) {
    case RegularFile::ReadStatus::Missing: return QString();
    case RegularFile::ReadStatus::Read:
        switch (refusal.kind) {
        case PresetFile::Refusal::Kind::CutShort:
            return KXWBELDocument::tr("it is damaged and breaks off at line %1, column %2")
                .arg(refusal.line)
                .arg(refusal.column);
        case PresetFile::Refusal::Kind::Damaged:
            return KXWBELDocument::tr("it is damaged at line %1, column %2").arg(refusal.line).arg(refusal.column);
        case PresetFile::Refusal::Kind::NotALibrary: break;
        }
        return KXWBELDocument::tr("it is not a preset library");
    case RegularFile::ReadStatus::NotRegular: return KXWBELDocument::tr("it is not a regular file");
    case RegularFile::ReadStatus::TooLarge: return KXWBELDocument::tr("it is larger than a preset library can be");
    case RegularFile::ReadStatus::Changed: return KXWBELDocument::tr("it changed while it was read");
    case RegularFile::ReadStatus::Failed: break;
    }
    return qt_error_string(systemError);
}

// What the user can do about a save that the system refused with systemError; room is what
// the whole save needs on the disk.
QString AdviceFor(int systemError, qint64 room)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        // The room is named: the old text stays until the new one is whole, so making room for
        // what the new text adds is not enough.
        return KXWBELDocument::tr("Make room for %1 on the disk").arg(QLocale().formattedDataSize(room, 1));
    // The limit was set for the editor before it started: a smaller library may still fit.
    case EFBIG: return KXWBELDocument::tr("Remove presets or raise the file-size limit");
    case EACCES:
    case EPERM:
    case EROFS: return KXWBELDocument::tr("Make the file writable");
    default: return KXWBELDocument::tr("Check the file and its folder");
    }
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

QString KXWBELDocument::GetSaveAdvice() const
{
    return saveAdvice;
}

QString KXWBELDocument::GetOpenError() const
{
    return openError;
}

QString KXWBELDocument::GetBackupPath() const
{
    if (unreadableFilePath.isEmpty() || !RegularFile::FolderTakesNewFiles(unreadableFilePath))
        return QString();
    return RegularFile::FreeCopyName(unreadableFilePath);
}

QString KXWBELDocument::GetKeptCopyPath() const
{
    return keptCopyPath;
}

KXUSBThread& KXWBELDocument::GetUSBThread()
{
    return *usbThread;
}

void KXWBELDocument::Open(QFile& file)
{
    QByteArray text;
    int error = 0;
    const RegularFile::ReadStatus status =
        RegularFile::Read(file.fileName(), PresetFile::MaxFileSize, text, &error);
    PresetFile::Refusal refusal;
    const bool read = status == RegularFile::ReadStatus::Read && PresetFile::Read(text, presets, &refusal);
    openError = read ? QString() : WhyNotRead(status, error, refusal);
    if (!read) {
        // Only a regular file can be copied aside; Save leaves anything else alone.
        const QFileInfo info(file);
        if (info.isFile())
            unreadableFilePath = info.absoluteFilePath();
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
    if (target.isEmpty())
        return SaveFailed(tr("its links lead round in a circle"), tr("Point its link at a file"));
    if (!RegularFile::IsRegularOrMissing(target))
        return SaveFailed(tr("it is not a regular file"), tr("Move what is in its place away"));

    // The text is built whole before the file is touched.
    const QByteArray text = PresetFile::Write(presets);
    // A preset file that could not be read may still hold the user's presets (a hand edit
    // gone wrong, a save cut short by an older version): a copy of its bytes is kept beside it
    // before it is replaced with the fallback preset. A copy, not the file itself moved aside,
    // so that a link to it, its permissions and its owner stay as they were.
    const bool keepOldFile = unreadableFilePath == path && QFile::exists(target);
    const qint64 room = text.size() + (keepOldFile ? QFileInfo(target).size() : 0);
    // The text goes straight to the new file's descriptor, unbuffered: a full disk then fails
    // with the system's own reason, and no buffer is left for commit() to flush, which would
    // overlook a flush that fell short and put a truncated file in place of the library.
    // Without commit, the new text is discarded.
    QSaveFile out(target);
    if (out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (const int error = RegularFile::WriteAll(out.handle(), text))
            return SaveFailed(qt_error_string(error), AdviceFor(error, room));
        if (keepOldFile && !KeepUnreadableFile(target, room))
            return false;
        if (!out.commit())
            return SaveFailed(out.errorString(), tr("Check the file and its folder"));
    } else if (!QFile::exists(target)) {
        return SaveFailed(out.errorString(), tr("Make sure its folder exists and takes new files"));
    } else if (const int error = RegularFile::WriteAccess(target)) {
        // A file this process may not write is refused before its folder is tried: its mode is
        // the reason then, whatever the folder takes.
        const QString reason =
            error == EACCES ? tr("the file's permissions do not allow writing it") : qt_error_string(error);
        return SaveFailed(reason, AdviceFor(error, room));
    } else if (RegularFile::FolderTakesNewFiles(target)) {
        // The folder takes new files, yet this one could not be made (no inode left, too many
        // files open): the save in place is only for a folder that takes none, as it gives up
        // the old file's safety against a crash.
        return SaveFailed(out.errorString(), tr("Check the file and its folder"));
    } else {
        // No file can be made beside it (a shared folder where the user may write the library
        // but add no file): rather than lose the edits, the file is written in place. Nor is
        // there room for the copy of an unreadable file, which therefore stays as it is.
        if (keepOldFile)
            return SaveFailed(tr("the unreadable file cannot be kept as a backup in its folder"),
                              tr("Allow new files in its folder or move the unreadable file away"));
        if (const int error = RegularFile::WriteInPlace(target, text))
            return SaveFailed(qt_error_string(error), AdviceFor(error, room));
    }
    saveError.clear();
    saveAdvice.clear();
    if (unreadableFilePath == path)
        unreadableFilePath.clear();
    return true;
}

bool KXWBELDocument::SaveFailed(const QString& reason, const QString& advice)
{
    saveError = reason;
    saveAdvice = advice;
    return false;
}

bool KXWBELDocument::KeepUnreadableFile(const QString& target, qint64 room)
{
    QString copy;
    const int error = RegularFile::KeepCopy(target, unreadableFilePath, copy);
    if (error == EEXIST) {
        return SaveFailed(tr("every name for a copy of the unreadable file is taken, from \"%1\" to \"%2\"")
                              .arg(RegularFile::CopyName(unreadableFilePath, 0),
                                   RegularFile::CopyName(unreadableFilePath, RegularFile::MaxCopies - 1)),
                          tr("Move old copies away"));
    }
    if (error != 0) {
        return SaveFailed(tr("the unreadable file could not be kept as \"%1\": %2").arg(copy, qt_error_string(error)),
                          error == ENOSPC || error == EDQUOT ? AdviceFor(error, room)
                                                             : tr("Move the unreadable file away"));
    }
    // Kept once: should the save fail after all, the next one keeps no second copy.
    keptCopyPath = copy;
    unreadableFilePath.clear();
    return true;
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

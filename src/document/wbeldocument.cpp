#include "wbeldocument.h"

#include "presetfile.h"
#include "regularfile.h"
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

// Why a preset file that is there was not read, in a few words; empty when it is missing.
QString WhyNotRead(RegularFile::ReadStatus status, int systemError)
{
    switch (status) {
    case RegularFile::ReadStatus::Missing: return QString();
    case RegularFile::ReadStatus::Read: return KXWBELDocument::tr("it is not a preset library");
    case RegularFile::ReadStatus::NotRegular: return KXWBELDocument::tr("it is not a regular file");
    case RegularFile::ReadStatus::TooLarge: return KXWBELDocument::tr("it is larger than a preset library can be");
    case RegularFile::ReadStatus::Changed: return KXWBELDocument::tr("it changed while it was read");
    case RegularFile::ReadStatus::Failed: break;
    }
    return qt_error_string(systemError);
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

QString KXWBELDocument::GetOpenError() const
{
    return openError;
}

QString KXWBELDocument::GetBackupPath() const
{
    return unreadableFilePath.isEmpty() ? QString() : unreadableFilePath + QLatin1String(".bak");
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
    const bool read = status == RegularFile::ReadStatus::Read && PresetFile::Read(text, presets);
    openError = read ? QString() : WhyNotRead(status, error);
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
        else if (keepOldFile && !CopyAside(target, GetBackupPath()))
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

#include "wbeldocument.h"

#include "presetfile.h"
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
    bool read = false;
    if (file.open(QIODevice::ReadOnly)) {
        read = PresetFile::Read(file.readAll(), presets);
        file.close();
    }
    if (!read) {
        if (file.exists())
            unreadableFilePath = QFileInfo(file).absoluteFilePath();
        AddNewGroupSetting();
        static_cast<KXWBELGroupSetting*>(presets.first())->SetSamplingRate(32000);
    }
    emit GroupListChanged(presets);
}

bool KXWBELDocument::Save(QFile& file)
{
    // Unbuffered, so that a full disk shows in the count write() returns: QSaveFile::commit()
    // overlooks a flush of its own buffer that fell short and would put a truncated file in
    // place of the library.
    QSaveFile out(file.fileName());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        saveError = out.errorString();
        return false;
    }
    const QByteArray text = PresetFile::Write(presets);
    // A write that falls short is tried again for the rest, which then fails with the
    // system's reason (a full disk, a file-size limit) instead of a bare short count.
    for (qint64 written = 0; written < text.size();) {
        const qint64 n = out.write(text.constData() + written, text.size() - written);
        if (n <= 0) {
            saveError = out.errorString();
            out.cancelWriting();
            return false;
        }
        written += n;
    }
    // A preset file that could not be read may still hold the user's presets (a hand edit
    // gone wrong, a save cut short by an older version): keep it beside the new one instead of
    // replacing it with the fallback preset.
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString backup = path + QLatin1String(".bak");
    const bool keepOldFile = unreadableFilePath == path && QFile::exists(path);
    if (keepOldFile) {
        QFile::remove(backup);
        QFile oldFile(path);
        if (!oldFile.rename(backup)) {
            saveError = oldFile.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        saveError = out.errorString();
        if (keepOldFile)
            QFile::rename(backup, path);
        return false;
    }
    if (unreadableFilePath == path)
        unreadableFilePath.clear();
    saveError.clear();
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

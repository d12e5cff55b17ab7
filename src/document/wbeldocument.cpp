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
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray text = PresetFile::Write(presets);
    if (out.write(text) != text.size()) {
        out.cancelWriting();
        return false;
    }
    // A preset file that could not be read may still hold the user's presets (a hand edit
    // gone wrong, a save cut short by an older version): keep it beside the new one instead of
    // replacing it with the fallback preset.
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString backup = path + QLatin1String(".bak");
    const bool keepOldFile = unreadableFilePath == path && QFile::exists(path);
    if (keepOldFile) {
        QFile::remove(backup);
        if (!QFile::rename(path, backup)) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        if (keepOldFile)
            QFile::rename(backup, path);
        return false;
    }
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

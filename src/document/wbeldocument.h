#pragma once

#include "kxobject.h"
#include "usbthread.h"

#include <QList>
#include <QString>

#include <memory>

class KXWBELGroupSetting;
class KXWBELSetting;
class QFile;

// The editor's one model object: the ordered preset list with the user's selection, the
// preset file, the embedded device link and the upload of the selected preset.
//
// Every change of the list by AddNewGroupSetting, DuplicateGroupSetting and DeleteGroupSetting
// comes between GroupListGoingToChange (every preset still alive) and GroupListChanged; Open
// emits only GroupListChanged. The document owns its presets. GUI thread only; the device
// poller runs on its own thread from construction on and touches only the device link.
class KXWBELDocument : public KXObject {
    Q_OBJECT

public:
    KXWBELDocument(QObject* parent, const char* name, int version);
    // Stops the device poller first, then destroys the presets.
    ~KXWBELDocument() override;

    QList<KXObject*>& GetGroupList();
    KXUSBThread& GetUSBThread();
    // Why the last Save failed, in a few words or as the system put it; empty after a save
    // that worked.
    QString GetSaveError() const;
    // What the user can do about that failure before saving again, as a short imperative
    // clause without a full stop ("Make the file writable"); empty after a save that worked.
    QString GetSaveAdvice() const;
    // Why the preset file that the last Open found could not be read, in a few words or as the
    // system put it; empty when it was read or was missing.
    QString GetOpenError() const;
    // Where the next Save would keep a copy of the unreadable regular file that Open found,
    // before it replaces it: the first of the copy's names free now (RegularFile::CopyName).
    // Empty when there is no such file, when its folder takes no new file or every name is
    // taken, and once a save has kept the copy.
    QString GetBackupPath() const;
    // Where a save kept the copy of the unreadable file, even when that save failed afterwards;
    // empty while none is kept.
    QString GetKeptCopyPath() const;

public slots:
    // Appends the presets of the preset file, or one new preset when the file is missing,
    // unreadable, not a regular file or not a library (PresetFile::Read). A copy of such a
    // regular file is kept by the next Save that can replace it (GetBackupPath), under a name
    // of its own: no copy kept before is ever replaced.
    void Open(QFile& file);
    // Replaces the file only once the whole text is written, so a failure or a crash during
    // the save leaves the old file intact. In a folder that takes no new file, the file is
    // written in place once the whole text is known to fit, so a full disk or a file-size limit
    // still leaves it intact, but a crash while the text goes out leaves it damaged. Through
    // a link it writes the link's target. False when the file could not be written or is not
    // a regular file, which is then left alone.
    bool Save(QFile& file);
    // Appends a new preset, and DuplicateGroupSetting a copy of the preset, while the list
    // holds fewer than PresetFile::MaxPresets presets, so that every library saved reads back
    // whole. A full list stays as it is, without list signals, and one box tells the user why.
    void AddNewGroupSetting();
    void SetSelectedPreset(KXWBELGroupSetting* preset);
    void SetSelectedCurve(KXWBELSetting* curve);
    // Packs the selected preset, uploads it to the box and verifies it by reading it back.
    // Blocks the GUI thread while the device answers; every failure ends in one box.
    void UploadCurrentPreset();
    void DuplicateGroupSetting(KXWBELGroupSetting* preset);
    void DeleteGroupSetting(KXWBELGroupSetting* preset);

signals:
    void GroupListGoingToChange();
    void GroupListChanged(QList<KXObject*>& presets);

private:
    // Keeps why the save failed and what to do about it; returns false for Save to return.
    bool SaveFailed(const QString& reason, const QString& advice);
    // Copies the unreadable file at target aside, once. room is what the whole save needs on
    // the disk, for the advice should the disk be full. False, after SaveFailed, when it failed.
    bool KeepUnreadableFile(const QString& target, qint64 room);

    QList<KXObject*> presets;
    KXWBELGroupSetting* selectedPreset = nullptr;
    KXWBELSetting* selectedCurve = nullptr;
    std::unique_ptr<KXUSBThread> usbThread;
    // A preset file that existed but could not be read; copied aside before it is replaced.
    QString unreadableFilePath;
    QString keptCopyPath;
    QString openError;
    QString saveError;
    QString saveAdvice;
};

// True when the first n bytes of a and b are equal; true for n of 0 or less.
bool CompareBytes(const char* a, const char* b, int n);

#include "meridanewindow.h"

#include "helptipgroup.h"
#include "listview.h"
#include "listviewitem.h"
#include "settingsmanagerview.h"
#include "settingview.h"
#include "usbthread.h"
#include "wbeldocument.h"
#include "wbelgroupsetting.h"
#include "wbelsetting.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>

namespace {

const char* const kPresetFile = "./MyPresets.xml";

enum PresetMenuId { RenamePreset = 1, DeletePreset = 2, DuplicatePreset = 3 };
enum CurveMenuId { RenameCurve = 1 };

void AddItem(QMenu* menu, const QString& text, int id)
{
    menu->addAction(text)->setData(id);
}

// The id of the chosen item, or 0 when the menu was dismissed.
int Run(QMenu* menu, const QPoint& point)
{
    const QAction* chosen = menu->exec(point);
    return chosen ? chosen->data().toInt() : 0;
}

// A parentless warning with one OK button. Its text carries paths and the system's words, so
// it is shown as it stands, never as markup.
void Warn(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The question asked when the window closes. Yes and No decide; a person who presses Escape or
// closes the box has decided nothing, so the box then answers neither, where a plain message
// box would take No for them and the edits would be lost.
class SaveQuestion : public QMessageBox {
public:
    SaveQuestion()
        : QMessageBox(QMessageBox::NoIcon, MeridaneWindow::tr("Save Y-BEL Presets?"),
                      MeridaneWindow::tr("Would you like to save your changes?"), QMessageBox::Yes | QMessageBox::No)
    {
        setDefaultButton(QMessageBox::Yes);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->matches(QKeySequence::Cancel))
            reject();
        else
            QMessageBox::keyPressEvent(e);
    }

    void closeEvent(QCloseEvent* e) override
    {
        reject();
        e->accept();
    }
};

} // namespace

MeridaneWindow::MeridaneWindow(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : MeridaneWindowBase(parent, name, fl)
{
    setWindowIcon(QIcon(QPixmap("./resources/taskbarIcon.png")));
    mLogo->setPixmap(QPixmap("./resources/logo.png"));
    // The picture takes the place of the text, which stays the button's name for
    // accessibility; a missing picture leaves the face empty.
    const QPixmap uploadPicture("./resources/uploadIcon.png");
    mUploadButton->setIcon(QIcon(uploadPicture));
    mUploadButton->setIconSize(uploadPicture.isNull() ? QSize(68, 68) : uploadPicture.size());
    mUploadButton->setAccessibleName(mUploadButton->text());
    mUploadButton->setText(QString());

    mDocument = new KXWBELDocument(nullptr, nullptr, 1);
    QFile presetFile(kPresetFile);
    mDocument->Open(presetFile);

    KXListView* tree = Tree();
    mPresetMenu = new QMenu(tree);
    AddItem(mPresetMenu, tr("Rename Preset"), RenamePreset);
    AddItem(mPresetMenu, tr("Delete Preset"), DeletePreset);
    AddItem(mPresetMenu, tr("Duplicate Preset"), DuplicatePreset);
    mCurveMenu = new QMenu(tree);
    AddItem(mCurveMenu, tr("Rename Curve"), RenameCurve);

    connect(mDocument, &KXWBELDocument::GroupListGoingToChange, mSettingView, &KXSettingView::DisconnectViews);
    connect(mDocument, &KXWBELDocument::GroupListChanged, tree, &KXListView::AttachObjectList);
    connect(mPresetView->mNewButton, &QPushButton::clicked, mDocument, &KXWBELDocument::AddNewGroupSetting);
    connect(tree, &KXListView::SelectionChanged, this, &MeridaneWindow::SetSelectedListItem);
    connect(tree, &KXListView::ShowContextMenu, this, &MeridaneWindow::ShowListMenu);
    // The poller reports from its own thread; the button is changed on the GUI thread only.
    connect(&mDocument->GetUSBThread(), &KXUSBThread::ValidDevice, mUploadButton, &QWidget::setEnabled,
            Qt::QueuedConnection);
    connect(mUploadButton, &QPushButton::clicked, mDocument, &KXWBELDocument::UploadCurrentPreset);

    tree->AttachObjectList(mDocument->GetGroupList());

    auto* helpLine = new QLabel(this);
    statusBar()->setFixedHeight(20);
    statusBar()->addWidget(helpLine, 0);
    auto* help = new KXHelpTipGroup(this);
    connect(help, &KXHelpTipGroup::showTip, helpLine, &QLabel::setText);
    connect(help, &KXHelpTipGroup::removeTip, helpLine, &QLabel::clear);
    // The status line shows the long text instead of the form's pop-up tip.
    mUploadButton->setToolTip(QString());
    help->AddTip(mUploadButton,
              tr("<nobr>Upload Button:  <i>Uploads the currently selected preset to your hardware.</i></nobr>"));
    mPresetView->SetToolTips(help);
    mSettingView->SetToolTips(help);

    if (QTreeWidgetItem* top = tree->topLevelItem(0)) {
        top->setExpanded(true);
        if (QTreeWidgetItem* firstCurve = top->child(0))
            tree->setCurrentItem(firstCurve);
    }
}

MeridaneWindow::~MeridaneWindow()
{
    delete mDocument;
}

void MeridaneWindow::ReportUnreadLibrary()
{
    const QString reason = mDocument->GetOpenError();
    if (reason.isEmpty())
        return;
    QString text = tr("The presets in \"%1\" could not be read: %2.\n\nThe editor starts with a new preset.")
                       .arg(QFileInfo(kPresetFile).absoluteFilePath(), reason);
    const QString backup = mDocument->GetBackupPath();
    if (!backup.isEmpty())
        text += tr(" When the presets are next saved, the file is kept as \"%1\".").arg(backup);
    Warn(tr("Y-BEL Presets Not Read"), text);
}

KXListView* MeridaneWindow::Tree() const
{
    return mPresetView->mListView;
}

void MeridaneWindow::SetSelectedListItem(KXListViewItem* item)
{
    mSettingView->SetNewListItem(item);
    if (auto* curve = qobject_cast<KXWBELSetting*>(item->GetObject())) {
        mDocument->SetSelectedCurve(curve);
        if (auto* preset = qobject_cast<KXWBELGroupSetting*>(curve->parent()))
            mDocument->SetSelectedPreset(preset);
    }
}

void MeridaneWindow::ShowListMenu(KXListViewItem* currentItem, const QPoint& point)
{
    KXObject* object = currentItem->GetObject();
    if (auto* preset = qobject_cast<KXWBELGroupSetting*>(object)) {
        switch (Run(mPresetMenu, point)) {
        case RenamePreset:
            currentItem->startRename(0);
            break;
        case DeletePreset:
            if (ConfirmDelete(preset->GetName()))
                mDocument->DeleteGroupSetting(preset);
            break;
        case DuplicatePreset:
            mDocument->DuplicateGroupSetting(preset);
            break;
        default:
            break;
        }
    } else if (qobject_cast<KXWBELSetting*>(object)) {
        if (Run(mCurveMenu, point) == RenameCurve)
            currentItem->startRename(0);
    }
}

bool MeridaneWindow::ConfirmDelete(const QString& presetName)
{
    QMessageBox box(QMessageBox::NoIcon, tr("Delete %1?").arg(presetName),
                    tr("Would you like to permanently remove '%1' from your presets?").arg(presetName),
                    QMessageBox::No | QMessageBox::Yes);
    // A name is the user's text, or a preset file's: shown as it stands, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MeridaneWindow::closeEvent(QCloseEvent* e)
{
    SaveQuestion ask;
    const int answer = ask.exec();
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
        e->ignore();
        return;
    }
    if (answer == QMessageBox::Yes) {
        QFile presetFile(kPresetFile);
        if (!mDocument->Save(presetFile)) {
            // A save can fail after it has kept the copy of an unreadable library.
            const QString copy = mDocument->GetKeptCopyPath();
            const QString kept =
                copy.isEmpty() ? QString() : tr(" A copy of the unreadable file is kept as \"%1\".").arg(copy);
            Warn(tr("Y-BEL Presets Not Saved"),
                 tr("Your presets were not saved to \"%1\": %2.%4\n\n"
                    "%3, then close again; or answer No to close without saving.")
                     .arg(QFileInfo(presetFile).absoluteFilePath(), mDocument->GetSaveError(),
                          mDocument->GetSaveAdvice(), kept));
            e->ignore();
            return;
        }
    }
    e->accept();
}

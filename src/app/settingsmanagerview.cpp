#include "settingsmanagerview.h"

#include "flatstyle.h"
#include "helptipgroup.h"
#include "listview.h"
#include "panelframe.h"
#include "palettecolors.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

KXSettingsManagerView::KXSettingsManagerView(QWidget* parent, const char* name)
    : QFrame(parent)
{
    setObjectName(QString::fromLatin1(name));
    // A plain panel keeps the frame one line wide; paintEvent draws it.
    setFrameStyle(QFrame::Panel | QFrame::Plain);
    SetPaletteColors(this, gFlatStyle->mColorSlate, gFlatStyle->mColorDark);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    mTitle = new QLabel(QStringLiteral("Presets"), this);
    SetPaletteColors(mTitle, mColorDark, mColorWhite);
    mTitle->setAutoFillBackground(true);
    mTitle->setFont(QFont(QStringLiteral("arial"), 10, QFont::Bold));
    layout->addWidget(mTitle, 0);

    mListView = new KXListView(this, "ListView");
    // An item view paints its rows and the space below them in the item roles, not in the
    // frame's Window and WindowText.
    QPalette treeColors = mListView->palette();
    treeColors.setColor(QPalette::Base, mColorWhite);
    treeColors.setColor(QPalette::Text, mColorDark);
    mListView->setPalette(treeColors);
    // Spare height goes to the tree.
    layout->addWidget(mListView, 10);

    mNewButton = new QPushButton(QStringLiteral("New"), this);
    SetPaletteBackground(mNewButton, mColorDark);
    mNewButton->setFixedSize(60, 20);
    layout->addWidget(mNewButton, 0);
}

KXSettingsManagerView::~KXSettingsManagerView() = default;

void KXSettingsManagerView::SetToolTips(KXHelpTipGroup* group)
{
    group->AddTip(this, QStringLiteral("<nobr>Preset List:  <i>Manages all of your Presets. Click one of the Presets "
                                    "to open it. Select a Curve to edit.  Right click either for options.</i></nobr>"));
    group->AddTip(mNewButton, QStringLiteral("<nobr>Add Preset Button:  <i>Creates a new default preset.</i></nobr>"));
}

void KXSettingsManagerView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    PaintPanelFrame(this);
}

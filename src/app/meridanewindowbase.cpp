/*
 * Builds the main window's form: a status bar, then a central widget whose vertical layout stacks
 * a top row (logo, Upload button, expanding spacer) over a row holding the preset panel and the
 * curve editor. Each widget gets its size policy and limits as it is made. The texts are set last
 * through languageChange. The window is then resized to 900 by 723, or to its minimum size hint
 * where that is larger.
 */
#include "meridanewindowbase.h"

#include "settingsmanagerview.h"
#include "settingview.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStatusBar>

namespace {

// Replaces the widget's whole size policy but carries over its height-for-width flag, which a
// freshly built QSizePolicy would otherwise clear.
void SetSizePolicy(QWidget* widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical,
                   int horizontalStretch, int verticalStretch)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHorizontalStretch(horizontalStretch);
    policy.setVerticalStretch(verticalStretch);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

} // namespace

MeridaneWindowBase::MeridaneWindowBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QMainWindow(parent, fl)
{
    // statusBar creates the bar on its first call, so the window has one from the start.
    statusBar();
    setObjectName(QString::fromLatin1(name ? name : "MeridaneWindowBase"));
    // Ignored in both directions lets the window take any size, so setMinimumSize below is the
    // only floor.
    SetSizePolicy(this, QSizePolicy::Ignored, QSizePolicy::Ignored, 0, 0);
    setMinimumSize(811, 705);

    auto* central = new QWidget(this);
    central->setObjectName("qt_central_widget");
    setCentralWidget(central);

    MeridaneWindowBaseLayout = new QVBoxLayout(central);
    MeridaneWindowBaseLayout->setObjectName("MeridaneWindowBaseLayout");
    MeridaneWindowBaseLayout->setContentsMargins(3, 3, 3, 3);
    MeridaneWindowBaseLayout->setSpacing(0);

    layout4 = new QHBoxLayout;
    layout4->setObjectName("layout4");
    layout4->setContentsMargins(4, 4, 4, 4);
    layout4->setSpacing(6);

    mLogo = new QLabel(central);
    mLogo->setObjectName("mLogo");
    mLogo->setMinimumSize(200, 0);
    mLogo->setScaledContents(false);
    mLogo->setAlignment(Qt::AlignCenter);
    layout4->addWidget(mLogo);

    mUploadButton = new QPushButton(central);
    mUploadButton->setObjectName("mUploadButton");
    SetSizePolicy(mUploadButton, QSizePolicy::Fixed, QSizePolicy::Fixed, 0, 0);
    mUploadButton->setMinimumSize(68, 68);
    mUploadButton->setMaximumSize(68, 68);
    QPalette palette = mUploadButton->palette();
    palette.setColor(mUploadButton->foregroundRole(), QColor(0, 0, 127));
    palette.setColor(mUploadButton->backgroundRole(), QColor(89, 101, 125));
    mUploadButton->setPalette(palette);
    QFont font = mUploadButton->font();
    font.setFamily("Angsana New");
    font.setPointSize(28);
    mUploadButton->setFont(font);
    // With no focus policy, clicking Upload leaves keyboard focus where it was.
    mUploadButton->setFocusPolicy(Qt::NoFocus);
    mUploadButton->setFlat(true);
    layout4->addWidget(mUploadButton);

    // The expanding spacer takes the row's spare width, which keeps the logo and the button at the
    // left edge.
    spacer = new QSpacerItem(520, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout4->addItem(spacer);
    MeridaneWindowBaseLayout->addLayout(layout4);

    layout3 = new QHBoxLayout;
    layout3->setObjectName("layout3");
    layout3->setContentsMargins(0, 0, 0, 0);
    layout3->setSpacing(3);

    mPresetView = new KXSettingsManagerView(central, "mPresetView");
    // Fixed horizontally, so the preset panel keeps its hinted width; the editor's horizontal
    // stretch of 10 takes any extra width.
    SetSizePolicy(mPresetView, QSizePolicy::Fixed, QSizePolicy::Preferred, 0, 10);
    mPresetView->setMinimumSize(200, 600);
    layout3->addWidget(mPresetView);

    mSettingView = new KXSettingView(central, "mSettingView");
    SetSizePolicy(mSettingView, QSizePolicy::Preferred, QSizePolicy::Preferred, 10, 10);
    mSettingView->setMinimumSize(600, 400);
    layout3->addWidget(mSettingView);
    MeridaneWindowBaseLayout->addLayout(layout3);

    // This must follow the creation of mUploadButton, which languageChange dereferences.
    languageChange();
    // Each dimension is enlarged on its own: a hint of 950 by 700 gives 950 by 723.
    resize(QSize(900, 723).expandedTo(minimumSizeHint()));
}

MeridaneWindowBase::~MeridaneWindowBase() = default;

// Called from the constructor, where C++ binds the call to this class's version even if a subclass
// overrides it.
void MeridaneWindowBase::languageChange()
{
    setWindowTitle(tr("ULVA  Y-BEL"));
    mUploadButton->setText(tr("Up"));
    mUploadButton->setToolTip(tr("Uploads the current setting to the subwoofer"));
    mUploadButton->setWhatsThis(tr("Uploads the current setting to the subwoofer"));
}

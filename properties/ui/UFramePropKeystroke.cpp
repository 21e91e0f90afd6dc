#include "properties/ui/UFramePropKeystroke.h"

#include "core/UREditorServices.h"
#include "core/URUtils.h"
#include "core/URVirtualKeys.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropKeystroke.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace {

const TREditorRow VolumeRow = {"lsoundVolume",
                               "Volume",
                               0,
                               200,
                               "%",
                               100,
                               5,
                               {0, 20, 50, 70, 90, 100, 125, 150, 175, 200},
                               1,
                               FieldOf<TRPropKeystroke, &TRPropKeystroke::FSoundVolume>};

} // namespace

TFramePropKeystroke::TFramePropKeystroke(QWidget* parent)
    : TFramePropRows(undoKeystroke, "TFramePropKeystroke", "panelKeystroke", "Keystroke", parent),
      FKeys(new QLineEdit), FStyle(new QComboBox), FSound(new QCheckBox) {
    Panel()->SetUseCheckBox(false);
    FKeys->setObjectName("edKeys");
    FKeys->setReadOnly(true);
    FKeys->setMinimumWidth(Scaled(200, this));
    FKeys->installEventFilter(this);
    FStyle->setObjectName("cbStyle");
    FStyle->addItems({"Classic", "Dark", "Outline", "Transparent"});
    FStyle->setMinimumWidth(Scaled(140, this));
    FSound->setObjectName("edSoundEffect");
    AddRow("Keys", {FKeys});
    AddRow("Style", {FStyle});
    AddRow("Sound Effect", {FSound});
    AddEditor(VolumeRow);
    connect(FStyle, &QComboBox::currentIndexChanged, this, &TFramePropKeystroke::PropertyChanged);
    connect(FSound, &QCheckBox::clicked, this, &TFramePropKeystroke::PropertyChanged);
}

TRPropKeystroke& TFramePropKeystroke::Group() const {
    return static_cast<TRPropKeystroke&>(*FProperty);
}

void TFramePropKeystroke::LoadOthers() {
    FHotkey = Group().FKeys;
    FKeys->setText(HotkeyToText(FHotkey));
    FStyle->setCurrentIndex(std::max(0, FStyle->findText(Group().FStyle)));
    FSound->setChecked(Group().FSoundEffect);
    EnableVolume();
}

void TFramePropKeystroke::SaveOthers() {
    Group().FKeys = FHotkey;
    if (FStyle->currentIndex() >= 0)
        Group().FStyle = FStyle->currentText();
    Group().FSoundEffect = FSound->isChecked();
    EnableVolume();
    EditorServices().RepaintTimeline();
}

void TFramePropKeystroke::EnableVolume() {
    Editor("lsoundVolume")->setEnabled(FSound->isChecked());
}

void TFramePropKeystroke::KeysKeyDown(const QKeyEvent& event) {
    const std::uint32_t key = VirtualKeyFromQtKey(event.key(), event.modifiers());
    if (!IsValidHotkeyKey(key))
        return;
    FHotkey.vk = key;
    FHotkey.fsModifiers = HotkeyModifiersFromQt(event.modifiers());
    FKeys->setText(HotkeyToText(FHotkey));
    PropertyChanged();
}

bool TFramePropKeystroke::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FKeys)
        return TFramePropRows::eventFilter(watched, event);
    // Every key belongs to the field: shortcuts of the window and the edit's own copy and
    // select-all never run while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        KeysKeyDown(static_cast<const QKeyEvent&>(*event));
        return true;
    }
    return TFramePropRows::eventFilter(watched, event);
}

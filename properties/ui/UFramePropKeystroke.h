#pragma once
// The inspector frame of a keystroke badge ("Keystroke"): the keys, entered by pressing them
// while the read-only keys field has the focus (the editor hands it every shortcut), the badge
// style and the key sound with its volume.

#include "core/URSettings.h"
#include "properties/ui/UFramePropRows.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class TRPropKeystroke;

class TFramePropKeystroke : public TFramePropRows {
    Q_OBJECT
public:
    explicit TFramePropKeystroke(QWidget* parent = nullptr);

    QLineEdit* KeysEdit() const { return FKeys; }
    QComboBox* StyleCombo() const { return FStyle; }
    QCheckBox* SoundBox() const { return FSound; }
    // Takes a pressed key as the badge's keys when it may be one.
    void KeysKeyDown(const QKeyEvent& event);

protected:
    void LoadOthers() override;
    void SaveOthers() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TRPropKeystroke& Group() const;
    void EnableVolume();

    TRHotkey FHotkey{};
    QLineEdit* FKeys;
    QComboBox* FStyle;
    QCheckBox* FSound;
};

#pragma once
// A read-only edit that takes a hot key by being pressed: a key the hot key table accepts,
// with the modifiers held, becomes its virtual-key code and modifier bits (Alt 1, Ctrl 2,
// Shift 4); other keys change nothing. The key's Enable flag belongs to its check box.

#include "core/URSettings.h"

#include <QLineEdit>

class TRHotkeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRHotkeyEdit(QWidget* parent = nullptr);

    const TRHotkey& Hotkey() const { return FKey; }
    void SetHotkey(const TRHotkey& key);
    void SetEnable(bool on) { FKey.Enable = on ? 1 : 0; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TRHotkey FKey{};
};

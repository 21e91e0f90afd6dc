/*
 * Turns a key press into a hot key: the key is translated, checked, stored and shown as text,
 * while a key that fails the check is passed on.
 */
#include "recorder/ui/URHotkeyEdit.h"

#include "core/URUtils.h"
#include "core/URVirtualKeys.h"

#include <QKeyEvent>

TRHotkeyEdit::TRHotkeyEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TRHotkeyEdit::SetHotkey(const TRHotkey& key) {
    FKey = key;
    setText(HotkeyToText(FKey));
}

void TRHotkeyEdit::keyPressEvent(QKeyEvent* event) {
    const std::uint32_t vk = VirtualKeyFromQtKey(event->key(), event->modifiers());
    if (!IsValidHotkeyKey(vk)) {
        event->ignore(); // Escape still closes the dialog
        return;
    }
    // Enable is left as it was.
    FKey.vk = vk;
    FKey.fsModifiers = HotkeyModifiersFromQt(event->modifiers());
    setText(HotkeyToText(FKey));
}

#pragma once
// The stored form of keys: a key press as Qt reports it, turned into the virtual-key code and the
// modifier bits (Alt 1, Ctrl 2, Shift 4) that hot key settings keep.

#include <QtCore/qnamespace.h>
#include <cstdint>

// 0 when the key has no virtual-key code. Digits and the arithmetic keys of the keypad have codes
// of their own (96..111), told apart by Qt::KeypadModifier.
std::uint32_t VirtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers);
std::uint32_t HotkeyModifiersFromQt(Qt::KeyboardModifiers modifiers);

/*
 * Translates Qt key presses into the numbers that stored hot keys use. Digits, letters and
 * function keys are converted by arithmetic on their ranges, and the remaining keys go through two
 * small tables, the keypad one first. The modifier bits are worked out separately.
 */
#include "core/URVirtualKeys.h"

#include <iterator>

namespace {

struct QtKeyPair {
    int key;
    std::uint32_t vk;
};

constexpr std::uint32_t VkF1 = 112, VkNumpad0 = 96;
constexpr int FunctionKeyCount = 24;

constexpr QtKeyPair MainKeys[] = {
    {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},      {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},       {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},    {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},  {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},    {Qt::Key_End, 35},     {Qt::Key_Home, 36},   {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},          {Qt::Key_Right, 39},   {Qt::Key_Down, 40},   {Qt::Key_Select, 41},
    {Qt::Key_Print, 44},       {Qt::Key_Insert, 45},  {Qt::Key_Delete, 46}, {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
};

// Keys whose code differs on the keypad.
constexpr QtKeyPair KeypadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},   {Qt::Key_Comma, 108},
    {Qt::Key_Minus, 109},    {Qt::Key_Period, 110}, {Qt::Key_Slash, 111},
};

// 0 can stand for "not found" because neither table holds it as a code.
std::uint32_t lookUp(const QtKeyPair* begin, const QtKeyPair* end, int key) {
    for (const QtKeyPair* pair = begin; pair != end; ++pair)
        if (pair->key == key)
            return pair->vk;
    return 0;
}

} // namespace

// A nonzero result need not be an acceptable hot key: Escape gives 27, which IsValidHotkeyKey
// rejects.
std::uint32_t VirtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Qt numbers digits and letters by their character codes, so they pass unchanged; keypad 7
    // becomes 96 + 7 = 103.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? VkNumpad0 + std::uint32_t(key - Qt::Key_0) : std::uint32_t(key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return std::uint32_t(key);
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + FunctionKeyCount)
        return VkF1 + std::uint32_t(key - Qt::Key_F1);
    // A keypad key missing from this table, such as Enter, falls through to the main one.
    if (keypad)
        if (const std::uint32_t vk = lookUp(std::begin(KeypadKeys), std::end(KeypadKeys), key))
            return vk;
    return lookUp(std::begin(MainKeys), std::end(MainKeys), key);
}

// Other modifiers, such as Meta, are dropped; Ctrl with Alt gives 3.
std::uint32_t HotkeyModifiersFromQt(Qt::KeyboardModifiers modifiers) {
    std::uint32_t bits = 0;
    if (modifiers.testFlag(Qt::AltModifier))
        bits |= 1;
    if (modifiers.testFlag(Qt::ControlModifier))
        bits |= 2;
    if (modifiers.testFlag(Qt::ShiftModifier))
        bits |= 4;
    return bits;
}

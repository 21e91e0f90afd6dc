// Keys as the hot key settings store them: Qt's key presses to virtual-key codes, and the X
// keysyms the platform grabs for each key the key caption table can show.

#include "core/URUtils.h"
#include "core/URVirtualKeys.h"
#include "platform/system/HotKeys.h"

#include <gtest/gtest.h>

namespace {

using platform::system::KeysymForVirtualKey;
using platform::system::VirtualKeyForKeysym;

TEST(VirtualKeysTest, QtKeysBecomeTheCodesTheSettingsKeep) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t vk;
    };
    const Case cases[] = {
        {Qt::Key_A, {}, 'A'},
        {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_0, {}, '0'},
        {Qt::Key_9, Qt::KeypadModifier, 105},
        {Qt::Key_F1, {}, 112},
        {Qt::Key_F24, {}, 135},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Minus, {}, 0}, // the main row's minus is not a hot key
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_PageUp, {}, 33},
        {Qt::Key_Print, {}, 44},
        {Qt::Key_Delete, {}, 46},
        {Qt::Key_Pause, {}, 19},
        {Qt::Key_Escape, {}, 27},
        {Qt::Key_Control, Qt::ControlModifier, 17},
        {Qt::Key_Semicolon, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.modifiers), c.vk) << std::hex << c.key;

    EXPECT_EQ(HotkeyModifiersFromQt(Qt::ControlModifier | Qt::AltModifier), 3u);
    EXPECT_EQ(HotkeyModifiersFromQt(Qt::ControlModifier | Qt::ShiftModifier), 6u);
    EXPECT_EQ(HotkeyModifiersFromQt(Qt::KeypadModifier | Qt::MetaModifier), 0u);
}

TEST(VirtualKeysTest, EveryCaptionedKeyLetterAndDigitHasAKeysymAndComesBack) {
    std::vector<std::uint32_t> keys;
    for (const TRKeyCaption& row : KeyCaptions)
        keys.push_back(std::uint32_t(row.VirtualKey));
    for (std::uint32_t c = '0'; c <= '9'; ++c)
        keys.push_back(c);
    for (std::uint32_t c = 'A'; c <= 'Z'; ++c)
        keys.push_back(c);
    for (std::uint32_t vk : keys) {
        const std::uint32_t keysym = KeysymForVirtualKey(vk);
        EXPECT_NE(keysym, 0u) << vk;
        EXPECT_EQ(VirtualKeyForKeysym(keysym), vk) << vk;
    }
    // Keysyms of X's own table.
    EXPECT_EQ(KeysymForVirtualKey(112), 0xFFBEu);             // F1
    EXPECT_EQ(KeysymForVirtualKey(135), 0xFFD5u);             // F24
    EXPECT_EQ(KeysymForVirtualKey(33), 0xFF55u);              // Prior
    EXPECT_EQ(KeysymForVirtualKey(109), 0xFFADu);             // KP_Subtract
    EXPECT_EQ(KeysymForVirtualKey(46), 0xFFFFu);              // Delete
    EXPECT_EQ(KeysymForVirtualKey('C'), 0x63u);               // c
    EXPECT_EQ(VirtualKeyForKeysym(0x43), std::uint32_t('C')); // C, as with Shift
    // Keys outside the tables have no keysym, so their hot key is "not available".
    EXPECT_EQ(KeysymForVirtualKey(186), 0u);
    EXPECT_EQ(KeysymForVirtualKey(0), 0u);
    EXPECT_EQ(VirtualKeyForKeysym(0xFFE3), 0u); // Control_L
}

} // namespace

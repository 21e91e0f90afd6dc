// Global hot keys on the real X server: presses typed by XTest with and without Num Lock reach
// the registered identifier, keys another client holds are refused whole, and released keys are
// free for others again. The keys used here are ones no other test of the suite grabs.

#include "platform/system/HotKeys.h"

#include <QSignalSpy>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using namespace platform::system;

constexpr std::uint32_t VkF9 = 120, VkF10 = 121, VkF11 = 122;
constexpr std::uint32_t KeysymF9 = 0xFFC6, KeysymF10 = 0xFFC7, KeysymF11 = 0xFFC8;
constexpr std::uint32_t KeysymControl = 0xFFE3, KeysymShift = 0xFFE1, KeysymNumLock = 0xFF7F;

// Another X client: types keys through XTest and grabs keys of its own.
class OtherClient {
public:
    OtherClient() : c(xcb_connect(nullptr, nullptr)), symbols(xcb_key_symbols_alloc(c)) {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
    }
    xcb_keycode_t code(std::uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }
    void type(std::initializer_list<std::uint32_t> keysyms) {
        for (std::uint32_t keysym : keysyms)
            xcb_test_fake_input(c, XCB_KEY_PRESS, code(keysym), XCB_CURRENT_TIME, root, 0, 0, 0);
        for (auto k = std::rbegin(keysyms); k != std::rend(keysyms); ++k)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, code(*k), XCB_CURRENT_TIME, root, 0, 0, 0);
        sync();
    }
    bool grab(std::uint32_t keysym, std::uint16_t modifiers) {
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, modifiers, code(keysym),
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrab(std::uint32_t keysym, std::uint16_t modifiers) {
        xcb_ungrab_key(c, code(keysym), root, modifiers);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

private:
    xcb_connection_t* c;
    xcb_key_symbols_t* symbols;
    xcb_window_t root = 0;
};

constexpr std::uint16_t XControl = XCB_MOD_MASK_CONTROL, XShift = XCB_MOD_MASK_SHIFT;

TEST(HotKeysTest, PressesReachTheirIdentifierWithAndWithoutNumLock) {
    HotKeys keys;
    QSignalSpy spy(&keys, &HotKeys::Activated);
    ASSERT_EQ(keys.Register(7, ModControl, VkF11), HotKeyResult::Registered);
    ASSERT_EQ(keys.Register(8, ModControl | ModShift, VkF11), HotKeyResult::Registered);
    OtherClient other;
    other.type({KeysymControl, KeysymF11});
    ASSERT_TRUE(spy.wait(2000));
    other.type({KeysymNumLock});
    other.type({KeysymControl, KeysymShift, KeysymF11});
    other.type({KeysymNumLock});
    while (spy.size() < 2 && spy.wait(2000)) {
    }
    other.type({KeysymF11}); // without Ctrl: not a hot key
    spy.wait(200);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 7);
    EXPECT_EQ(spy[1][0].toInt(), 8);
}

TEST(HotKeysTest, KeysOfOtherClientsAreRefusedAndReleasedKeysAreFreeAgain) {
    OtherClient other;
    ASSERT_TRUE(other.grab(KeysymF9, XControl | XShift));
    {
        HotKeys keys;
        EXPECT_EQ(keys.Register(1, ModControl | ModShift, VkF9), HotKeyResult::Taken);
        EXPECT_EQ(keys.Register(2, ModControl, 186), HotKeyResult::NoKey);
        // Caps Lock variant held elsewhere: the whole key is refused and none of it kept.
        ASSERT_TRUE(other.grab(KeysymF10, XControl | XCB_MOD_MASK_LOCK));
        EXPECT_EQ(keys.Register(3, ModControl, VkF10), HotKeyResult::Taken);
        other.ungrab(KeysymF10, XControl | XCB_MOD_MASK_LOCK);
        EXPECT_TRUE(other.grab(KeysymF10, XControl));
        other.ungrab(KeysymF10, XControl);

        EXPECT_EQ(keys.Register(4, ModControl, VkF10), HotKeyResult::Registered);
        EXPECT_FALSE(other.grab(KeysymF10, XControl));
        keys.Unregister(4);
        EXPECT_TRUE(other.grab(KeysymF10, XControl));
        other.ungrab(KeysymF10, XControl);
        EXPECT_EQ(keys.Register(5, ModControl, VkF10), HotKeyResult::Registered);
    }
    // Destroying the set released its keys.
    EXPECT_TRUE(other.grab(KeysymF10, XControl));
    other.ungrab(KeysymF10, XControl);
    other.ungrab(KeysymF9, XControl | XShift);
}

} // namespace

// The tool bar's hot keys on a real X server: the hints name the grabbed keys, keys another
// client holds are reported in one message, and released keys are free for others again.

#include "core/URSettings.h"
#include "recorder/ui/URRecorder.h"

#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

constexpr std::uint32_t Ctrl = 2, Shift = 4, VkF5 = 116, VkF6 = 117, VkF7 = 118;
constexpr std::uint16_t XCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

// Another X client that holds keys on the root window.
class KeyHolder {
public:
    KeyHolder() : c(xcb_connect(nullptr, nullptr)), symbols(xcb_key_symbols_alloc(c)) {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~KeyHolder() {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
    }
    // Grabs Ctrl+Shift+F<n> (X keysym F1 = 0xFFBE); true when the server granted it.
    bool grab(int fn) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0xFFBE + fn - 1);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, XCtrlShift, code,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* c;
    xcb_key_symbols_t* symbols;
    xcb_window_t root = 0;
};

class RecorderHotkeysTest : public ::testing::Test {
protected:
    RecorderHotkeysTest() {
        SetDefaultSettings(SettingsRecord);
        TRHotkey* keys = SettingsRecord.RecorderHotkeys;
        keys[0] = {Ctrl | Shift, VkF5, 1, {}};
        keys[1] = {Ctrl | Shift, VkF6, 1, {}};
        keys[4] = {Ctrl | Shift, VkF7, 1, {}};
        for (int other :
             {2, 3, 5, 6}) // the camera, screenshot and drawing keys are not looked at here
            keys[other].Enable = 0;
        recorder.AskUser = [this](const QString& text, int, int) {
            messages << text;
            return 1;
        };
    }
    ~RecorderHotkeysTest() override { SettingsRecord = saved; }

    TSettingsRecord saved = SettingsRecord;
    TRRecorder recorder;
    QStringList messages;
};

TEST_F(RecorderHotkeysTest, GrabbedKeysAreNamedInTheHintsAndReleasedAfterwards) {
    EXPECT_TRUE(recorder.RegisterHotkeys());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(recorder.RecButton()->toolTip(), "Click to start the recording (Ctrl + Shift + F5)");
    EXPECT_EQ(recorder.StopButton()->toolTip(), "Click to stop the recording (Ctrl + Shift + F5)");
    EXPECT_EQ(recorder.PauseButton()->toolTip(),
              "Click to pause/resume the recording (Ctrl + Shift + F6)");
    KeyHolder other;
    EXPECT_FALSE(other.grab(5));
    recorder.UnregisterHotkeys();
    EXPECT_TRUE(other.grab(5));
    EXPECT_TRUE(other.grab(7));

    // Registering again: the held keys fail, one line each, and their hints stay bare.
    SettingsRecord.RecorderHotkeys[1].Enable = 0;
    EXPECT_FALSE(recorder.RegisterHotkeys());
    EXPECT_EQ(messages, QStringList{"The hotkey [Ctrl + Shift + F5] is not available.\n"
                                    "The hotkey [Ctrl + Shift + F7] is not available.\n"
                                    "You can either try another hotkey or close the application "
                                    "which is using it."});
    EXPECT_EQ(recorder.RecButton()->toolTip(), "Click to start the recording");
    EXPECT_EQ(recorder.PauseButton()->toolTip(), "Click to pause/resume the recording");
    recorder.UnregisterHotkeys();
}

} // namespace

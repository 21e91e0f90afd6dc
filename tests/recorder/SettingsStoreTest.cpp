// Storing what the recorder's settings dialogs hold: the table fallbacks, the exact bytes the
// quick setup may change, and what a blank name or an unticked logo leaves alone.

#include "recorder/URSettingsStore.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<std::size_t, std::size_t>; // first byte, one past the last

// Holds two copies of the settings record: the tests pass `after` to a store function and keep
// `before` as the reference for what had to stay.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings(before);
        // Slot 1 of both folder tables gets a known path, so a test can tell a kept folder from a
        // replaced one.
        before.ImagesFolders.Slots[1].setText(folder.path());
        before.RecordingsFolders.Slots[1].setText(folder.path());
        // Copied last, so that both records start equal, folder paths included; otherwise the byte
        // comparison would report the set-up itself.
        after = before;
    }
    // Every byte outside `allowed` is as it was.
    void expectOnlyChanged(const std::vector<Range>& allowed) const {
        // Looking at the records as raw bytes also catches a write to a field that no test names.
        const auto* a = reinterpret_cast<const unsigned char*>(&before);
        const auto* b = reinterpret_cast<const unsigned char*>(&after);
        for (std::size_t i = 0; i < sizeof(TSettingsRecord); ++i) {
            bool inside = false;
            for (const Range& r : allowed)
                inside = inside || (i >= r.first && i < r.second);
            if (!inside) {
                // Stops at the first stray byte, whose offset in the message leads to the field
                // that was written.
                ASSERT_EQ(a[i], b[i]) << "byte " << i;
            }
        }
    }
    QTemporaryDir folder;
    TSettingsRecord before{}, after{};
};

TEST(SettingsStoreFallbacks, TablesAndTheirFallbacks) {
    struct Case {
        int (*lookUp)(int);
        int index, expected;
    };
    // Index -1 stands for nothing selected. The pairs around the end of a table pin its last
    // entry: ScreenCaptureRate gives 60 at 9 but falls back to 30 at 10.
    const Case cases[] = {
        {ScreenCaptureRate, -1, 30}, {ScreenCaptureRate, 10, 30}, {ScreenCaptureRate, 9, 60},
        {VideoFrameRate, -1, 25},    {VideoFrameRate, 0, 1},      {GifFrameRate, -1, 10},
        {GifFrameRate, 9, 10},       {GifFrameRate, 8, 30},       {CaptureQualityOf, -1, 60},
        {CaptureQualityOf, 6, 60},   {CaptureQualityOf, 5, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lookUp(c.index), c.expected) << c.index;
}

TRScreenDialogValues everythingOn(const QString& folder) {
    TRScreenDialogValues v;
    // Filled by position, so the values must follow the order in which the struct declares its
    // members.
    v.Sources = {true,  true,   true, true, true, 1, 0, "Cam", TWebCamFormat{},
                 "Mic", "Sink", true, true};
    v.CaptureHA = false;
    v.CameraPreview = false;
    v.Shot = {2, "Shot", folder, false, true, false};
    // Every dialog hotkey gets the same modifiers 6 and key 113, so any entry of the record that
    // takes one is easy to recognise.
    for (TRHotkey& key : v.Hotkeys)
        key = TRHotkey{6, 113, 0, {0, 0, 0}};
    v.DoNotShowAgain = true;
    return v;
}

TEST_F(SettingsStoreTest, QuickSetupOfTheScreenRecorderWritesOnlyItsFields) {
    const TRScreenDialogValues v = everythingOn(folder.path() + "/sub");
    StoreScreenDialog(after, v, true, true);
    const std::size_t images = offsetof(TSettingsRecord, ImagesFolders);
    // Each pair is half open: {1, 2} allows byte 1 alone. The offsets are literal, so a change to
    // the record's layout means working them out again.
    expectOnlyChanged({{1, 2},
                       {10376, 10412},
                       {10424, 10617},
                       {10620, 10630},
                       {10632, 10637 + 256},
                       {10896, 10950},
                       {10968, 11482},
                       {11676, 11680},
                       {15504, 15767},
                       {images, images + 11 * 256}});
    EXPECT_EQ(after.CaptureRate, 30);    // nothing selected
    EXPECT_EQ(after.CaptureQuality, 60); // nothing selected
    EXPECT_EQ(after.CameraQuality, 60);
    EXPECT_EQ(after.ShowRecorderWizard, 0);
    EXPECT_EQ(after.RecorderHotkeys[1].fsModifiers, 6u);
    EXPECT_EQ(after.RecorderHotkeys[1].vk, 113u);
    // Entry 3 must not take a dialog hotkey; memcmp covers all its fields at once.
    EXPECT_EQ(std::memcmp(&after.RecorderHotkeys[3], &before.RecorderHotkeys[3], sizeof(TRHotkey)),
              0);
    EXPECT_EQ(after.ImagesFolders.Slots[1].text(), folder.path() + "/sub");
}

TEST_F(SettingsStoreTest, TheToolBarsCopyLeavesSwitchesAndTheWizardFlagAlone) {
    TRScreenDialogValues v = everythingOn(folder.path());
    v.Sources.Screen = false;
    v.Sources.Mic = false;
    StoreScreenDialog(after, v, false, false);
    EXPECT_EQ(after.RecordScreen, before.RecordScreen);
    EXPECT_EQ(after.RecordMic, before.RecordMic);
    // DoNotShowAgain is set here too, but with the third argument false the flag stays 1; the
    // quick setup turns the same values into 0.
    EXPECT_EQ(after.ShowRecorderWizard, 1);
    // An unticked screen keeps its capture settings; an unticked microphone its device; no
    // hardware encoder keeps the hardware switches.
    EXPECT_EQ(after.FullScreen, before.FullScreen);
    EXPECT_EQ(after.CaptureRate, before.CaptureRate);
    EXPECT_EQ(after.MicDevice.text(), before.MicDevice.text());
    EXPECT_EQ(after.CameraHA, before.CameraHA);
    // The camera is still ticked, so its name is stored: sources are skipped one by one.
    EXPECT_EQ(after.CameraName.text(), "Cam");
}

TEST_F(SettingsStoreTest, ABlankOrDirtyScreenshotName) {
    TRScreenDialogValues v = everythingOn(folder.path() + "/other");
    v.Shot.Name = "   ";
    StoreScreenDialog(after, v, true, false);
    EXPECT_EQ(after.ScreenshotName.text(), "Screenshot");
    // A blank name holds back the folder as well: "/other" does not reach slot 1.
    EXPECT_EQ(after.ImagesFolders.Slots[1].text(), folder.path());
    v.Shot.Name = " a:b?c|d, ";
    StoreScreenDialog(after, v, true, false);
    // The outer spaces, colon, question mark, bar and comma all go, leaving the four letters.
    EXPECT_EQ(after.ScreenshotName.text(), "abcd");
}

TRVideoDialogValues videoValues(const QString& folder) {
    TRVideoDialogValues v;
    v.Sources.Screen = true;
    v.Sources.Camera = true;
    v.Cursor.ScaleCursor = 149.6;
    v.Cursor.CEZoom = 250;
    v.Camera.Opacity = 77.9;
    v.Output.Folder = folder;
    v.Output.FileName = "clip.mp4";
    // Position 4 differs from the stored 1, so a value leaking from the unticked logo would show.
    v.Logo = {false, "ignored.png", 4, 1, 1, 1, 1};
    v.LogoSS = {true, "/logo.png", 3, -7, 8, 5, 14};
    return v;
}

TEST_F(SettingsStoreTest, VideoRecorderStoreWithItsFallbacksAndRounding) {
    const TRVideoDialogValues v = videoValues(folder.path() + "/rec");
    StoreVideoDialog(after, v, true);
    EXPECT_EQ(after.OutputFramePS, 25);
    EXPECT_EQ(after.OutputFrameGIF, 10);
    EXPECT_EQ(after.OutputVideoQuality, 60);
    EXPECT_EQ(after.OutputFormat, 1); // nothing selected keeps the stored format
    // The cursor scale is rounded, 149.6 to 150, while the camera's opacity below is cut, 77.9 to
    // 77.
    EXPECT_EQ(after.ScaleCursor, 150);
    // The dialog holds a percentage and the record a factor: 250 becomes 2.5.
    EXPECT_FLOAT_EQ(after.CEZoom, 2.5f);
    EXPECT_EQ(after.CameraOpacity, 77);
    EXPECT_EQ(after.RecordingsFolders.Slots[1].text(), folder.path() + "/rec");
    // An unticked video logo keeps its file and placement; the ticked screenshot logo is stored.
    EXPECT_EQ(after.Logo, 0);
    EXPECT_EQ(after.LogoFileName.text(), QString());
    EXPECT_EQ(after.LogoPosition, 1);
    EXPECT_EQ(after.LogoFileNameSS.text(), "/logo.png");
    EXPECT_EQ(after.LogoPositionSS, 3);
    EXPECT_EQ(after.LogoMarginsXSS, -7);
    EXPECT_EQ(after.LogoScaleSS, 14);
}

TEST_F(SettingsStoreTest, ABlankOutputNameKeepsTheRecordingsFolders) {
    TRVideoDialogValues v = videoValues(folder.path() + "/rec");
    // Not blank as typed, but nothing is left once the spaces and forbidden characters are
    // removed.
    v.Output.FileName = " ?* ";
    StoreVideoDialog(after, v, true);
    EXPECT_EQ(after.RecordingsFolders.Slots[1].text(), folder.path());
    // The extension goes along with the spaces, colon and question mark.
    EXPECT_EQ(RecordingBaseName(" my:clip?.mp4 "), "myclip");
}

} // namespace

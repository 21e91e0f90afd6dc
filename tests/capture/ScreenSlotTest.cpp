// The live recorder's slot of the newest screen picture: what the reader takes and when a
// replaced picture goes back to the grabber that lent it.
#include "capture/URScreenSlot.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A lent picture whose return is counted in `returned`.
std::shared_ptr<const uint8_t> Lent(uint8_t value, int& returned) {
    auto* bytes = new uint8_t[4]{value, value, value, value};
    return std::shared_ptr<const uint8_t>(bytes, [&returned](const uint8_t* p) {
        delete[] p;
        ++returned;
    });
}

TEST(ScreenSlot, TheReaderTakesEachNewPictureOnceAndReplacedOnesGoBack) {
    int returned = 0;
    TRScreenSlot slot;
    uint64_t seen = 0;
    EXPECT_FALSE(slot.HasData());
    EXPECT_FALSE(slot.TakeNewer(seen));
    slot.Post(nullptr);
    EXPECT_FALSE(slot.HasData());

    slot.Post(Lent(1, returned));
    EXPECT_TRUE(slot.HasData());
    std::shared_ptr<const uint8_t> held = slot.TakeNewer(seen);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get()[0], 1);
    EXPECT_FALSE(slot.TakeNewer(seen)); // nothing newer
    // Two pictures before the reader looks again: it gets the newest; the one between goes
    // back at once, the one it holds when it lets it go.
    slot.Post(Lent(2, returned));
    slot.Post(Lent(3, returned));
    EXPECT_EQ(returned, 1);
    held = slot.TakeNewer(seen);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get()[0], 3);
    EXPECT_EQ(returned, 2);
    // The slot keeps the newest while the reader holds it too.
    held.reset();
    EXPECT_EQ(returned, 2);
    uint64_t other = 0;
    EXPECT_EQ(slot.TakeNewer(other).get()[0], 3);
}

// The compositor comes to its first frame after the worker posted three pictures (an encoder
// left unscheduled on a busy machine): that frame, the recording's start, takes the first
// picture, the next one the newest, and the picture between went back at once.
TEST(ScreenSlot, TheFirstTakeIsTheFirstPictureHoweverLateItComes) {
    int returned = 0;
    TRScreenSlot slot;
    slot.Post(Lent(1, returned));
    slot.Post(Lent(2, returned));
    slot.Post(Lent(3, returned));
    EXPECT_EQ(returned, 1);
    uint64_t seen = 0;
    std::shared_ptr<const uint8_t> held = slot.TakeNewer(seen);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get()[0], 1) << "the recording starts on a later picture";
    held = slot.TakeNewer(seen);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get()[0], 3);
    EXPECT_EQ(returned, 2) << "the first picture is held after its take";
    EXPECT_FALSE(slot.TakeNewer(seen));
}

} // namespace

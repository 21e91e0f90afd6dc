#pragma once
// The rhythm in which a sound source hands its sound over: about 10 ms for most devices, whole
// seconds for a source of fixed latency (a server's sine source, a null sink's monitor just
// opened, a loaded machine). Sound is merely late while the source has been quiet for no longer
// than its rhythm allows; beyond that the source stalled or went away and silence may stand in
// for it.

#include <algorithm>
#include <cstdint>

class TSourceRhythm {
public:
    // Silence stands in only once the source has been quiet this long beyond its rhythm.
    static constexpr int64_t StallMs = 300;
    // The rhythm is counted up to this.
    static constexpr int64_t LongestMs = 3000;

    // The source opened (or the watch began) at `nowMs`: the time to its first hand-over counts.
    void Start(int64_t nowMs) { FLastMs = nowMs; }
    // The source handed over `soundMs` of sound at `nowMs`. A source that hands over seconds at
    // once hands over that seldom: its rhythm is known from its first hand-over, not only after
    // its second, and the wait for that is no stall.
    void HandedOver(int64_t nowMs, int64_t soundMs = 0) {
        FRhythmMs = std::max(FRhythmMs, std::min(std::max(nowMs - FLastMs, soundMs), LongestMs));
        FLastMs = nowMs;
    }
    // The longest time the source took between two hand-overs.
    int64_t Ms() const { return FRhythmMs; }
    // How long sound may be merely late.
    int64_t PatienceMs() const { return FRhythmMs + StallMs; }
    // Whether the source has handed over nothing for longer than it may be merely late.
    bool Stalled(int64_t nowMs) const { return nowMs - FLastMs > PatienceMs(); }

private:
    int64_t FRhythmMs = 10;
    int64_t FLastMs = 0;
};

#pragma once
// The weighted sums of a symmetric one-dimensional filter over 8-bit channels, worked out in
// vectors: what a pass of a separable blur writes for a run of its output.

#include <cstdint>

// Where a run of output channels reads: the channels under it at Centre and, for tap
// i = 1..Taps, the channels i taps ahead at Ahead[i - 1] and i taps behind at Behind[i - 1].
// Scaled[i] is weight i divided by 255, the weight of a byte value, for i = 0..Taps.
struct TIKSymmetricTaps {
    const std::uint8_t* Centre = nullptr;
    const std::uint8_t* const* Ahead = nullptr;
    const std::uint8_t* const* Behind = nullptr;
    const float* Scaled = nullptr;
    int Taps = 0;
};

// Writes `channels` bytes at `dst`: channel c is Scaled[0] x Centre[c], plus
// Scaled[i] x (Ahead[i - 1][c] + Behind[i - 1][c]) for i = 1..Taps in that order, in single
// precision, rounded to 8 bits and clamped as the device stores a colour.
void IKSumSymmetricTaps(const TIKSymmetricTaps& taps, int channels, std::uint8_t* dst);

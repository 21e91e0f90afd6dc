#pragma once
// The weighted sums of a symmetric one-dimensional filter over 8-bit channels, worked out in
// vectors: what a pass of a separable blur writes for a run of its output.

#include <cstdint>

// Where a run of output channels reads: the channels under it at Centre and, for tap
// i = 1..Taps, the channels i taps ahead at Ahead[i - 1] and i taps behind at Behind[i - 1].
// The channels are bytes, or byte values held as floats (IKChannelValues) where a pass reads
// each of them many times. Scaled[i] is weight i divided by 255, the weight of a byte value,
// for i = 0..Taps.
template <class T> struct TIKSymmetricTaps {
    const T* Centre = nullptr;
    const T* const* Ahead = nullptr;
    const T* const* Behind = nullptr;
    const float* Scaled = nullptr;
    int Taps = 0;
};

// Writes `channels` bytes at `dst`: channel c is Scaled[0] x Centre[c], plus
// Scaled[i] x (Ahead[i - 1][c] + Behind[i - 1][c]) for i = 1..Taps in that order, in single
// precision, rounded to 8 bits and clamped as the device stores a colour. Bytes and their
// values as floats give the same sums: the sum of two byte values is exact either way.
void IKSumSymmetricTaps(const TIKSymmetricTaps<std::uint8_t>& taps, int channels,
                        std::uint8_t* dst);
void IKSumSymmetricTaps(const TIKSymmetricTaps<float>& taps, int channels, std::uint8_t* dst);

// The `count` bytes as floats of the same values, converted once for the many taps that read
// them.
void IKChannelValues(const std::uint8_t* bytes, int count, float* out);

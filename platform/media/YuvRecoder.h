// Moves 4:2:0 pictures from one colour encoding to another without a trip through RGB: a
// decoded clip whose matrix or range differs from the encoder's is re-encoded in one pass, with
// the colours its decoding to RGB shows (clipping aside).
#pragma once

#include "platform/media/EncoderSettings.h"
#include "platform/media/VideoConverter.h"

#include <cstdint>

namespace platform::media {

class YuvRecoder {
public:
    YuvRecoder(ColourEncoding from, ColourEncoding to);

    // Writes the I420 picture `source`, read with the encoding `from`, into the planes `planes`
    // (Y, U, V; rows `pitches` bytes apart) of a picture of the same size in the encoding `to`.
    // Each luma sample takes the chroma sample of its 2 × 2 block.
    void recode(const PictureView& source, uint8_t* const planes[3], const int pitches[3]) const;

private:
    // Fixed-point (14 fraction bits) rows: output = offset + Σ weight × (input − input offset).
    struct Row {
        int32_t Y = 0, U = 0, V = 0;
        int32_t Offset = 0;
    };
    Row FY, FU, FV;
    int32_t FLumaOffset = 0; // the source's black level
};

} // namespace platform::media

#pragma once
// The range of every settings field whose value the program computes with: a record read from
// disk is damaged or hostile until checked.

#include "core/URSettings.h"

#include <QByteArray>

// The farthest the recorder's webcam and logos may sit from their corner, in pixels, either way:
// what its dialog offers and what a stored record may hold.
inline constexpr std::int32_t MaxOverlayMarginX = 3840;
inline constexpr std::int32_t MaxOverlayMarginY = 2160;

// Puts back the default of each field outside its range (durations, sizes, counts, choices,
// flags, rectangles, the temporary folder), so that nothing computed from the record
// overflows or divides by zero and no object ends before it starts.
void ValidateSettings(TSettingsRecord& settings);

// The record of stored bytes with every field brought into its range; false, with the
// defaults applied, unless the bytes are one whole record.
bool ReadSettingsRecord(const QByteArray& data, TSettingsRecord& settings);

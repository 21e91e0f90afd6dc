// The system's speech synthesiser: its installed voices and synthesis of a text into memory.
// The synthesiser is one per process; every call is serialised, so any thread may call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::speech {

// One installed voice. The description is unique among the voices and stays the same between
// runs: it is what the program shows and stores to select the voice again.
struct Voice {
    std::string description; // "<name> (<language>)"
    std::string language;    // e.g. "en-us"
};

// Sound as the synthesiser makes it: mono signed 16-bit PCM.
struct Speech {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;
    std::string voice; // the description of the voice that spoke
};

struct SynthesisOptions {
    std::string voice;        // a description from `voices()`; blank or unknown: the default voice
    int wordsPerMinute = 175; // held within 80..450
    int volume = 100;         // percent of the normal loudness, 0..200
    bool ssml = false;        // the text is SSML; otherwise every character is spoken
};

// The installed voices in the synthesiser's order; empty when the synthesiser cannot start.
std::vector<Voice> voices();

// Synthesises UTF-8 `text`. Throws std::runtime_error when the synthesiser cannot start or
// fails on the text.
Speech synthesize(const std::string& text, const SynthesisOptions& options);

} // namespace platform::speech

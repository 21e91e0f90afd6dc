// The speech layer against the real synthesiser: its voice list and synthesis into memory.

#include "platform/speech/Speech.h"

#include <gtest/gtest.h>
#include <set>

using namespace platform::speech;

namespace {

TEST(SpeechLayerTest, EveryVoiceHasAUniqueDescriptionNamingItsLanguage) {
    const std::vector<Voice> list = voices();
    ASSERT_FALSE(list.empty());
    std::set<std::string> seen;
    for (const Voice& voice : list) {
        EXPECT_TRUE(seen.insert(voice.description).second) << voice.description;
        EXPECT_NE(voice.description.find("(" + voice.language + ")"), std::string::npos)
            << voice.description;
    }
    EXPECT_EQ(list.size(), voices().size()); // the same list each time
}

// The synthesiser varies its timing slightly from call to call, so the voice is told by the
// description the layer reports, and the sound by its length.
TEST(SpeechLayerTest, SynthesisMakesSoundAndABlankOrUnknownVoiceIsTheDefault) {
    const Speech plain = synthesize("Hello there", {});
    EXPECT_GT(plain.sampleRate, 0);
    EXPECT_GT(plain.samples.size(), std::size_t(plain.sampleRate) / 4);
    EXPECT_EQ(plain.voice, "English (Great Britain) (en-gb)");

    std::string german;
    for (const Voice& v : voices())
        if (v.language == "de")
            german = v.description;
    ASSERT_FALSE(german.empty());
    EXPECT_EQ(synthesize("Hello there", {german}).voice, german);
    // After another voice, a blank or unknown one brings the default back.
    for (const char* name : {"", "no such voice", "   "}) {
        const Speech fallback = synthesize("Hello there", {name});
        EXPECT_EQ(fallback.voice, plain.voice) << name;
        EXPECT_NEAR(double(fallback.samples.size()), double(plain.samples.size()),
                    0.05 * double(plain.samples.size()))
            << name;
        synthesize("Hello there", {german});
    }
}

TEST(SpeechLayerTest, SsmlIsReadAsMarkupOnlyWhenAsked) {
    const std::string text = "<speak>One<break time=\"1000ms\"/>two</speak>";
    SynthesisOptions ssml;
    ssml.ssml = true;
    const Speech marked = synthesize(text, ssml);
    const Speech plain = synthesize("<speak>One two</speak>", ssml);
    const double extra = double(marked.samples.size() - plain.samples.size()) / marked.sampleRate;
    EXPECT_NEAR(extra, 1.0, 0.3);
    // Read as plain text the tags are spoken: far longer than the words alone.
    EXPECT_GT(synthesize(text, {}).samples.size(), marked.samples.size());
}

} // namespace

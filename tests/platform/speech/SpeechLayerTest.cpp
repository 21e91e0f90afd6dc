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

TEST(SpeechLayerTest, SynthesisMakesSoundAndABlankOrUnknownVoiceIsTheDefault) {
    const Speech plain = synthesize("Hello there", {});
    EXPECT_GT(plain.sampleRate, 0);
    EXPECT_GT(plain.samples.size(), std::size_t(plain.sampleRate) / 4);
    EXPECT_EQ(synthesize("Hello there", {"no such voice"}).samples, plain.samples);

    // Another voice, then a blank one: the default comes back.
    std::string german;
    for (const Voice& v : voices())
        if (v.language == "de")
            german = v.description;
    ASSERT_FALSE(german.empty());
    EXPECT_NE(synthesize("Hello there", {german}).samples, plain.samples);
    EXPECT_EQ(synthesize("Hello there", {""}).samples, plain.samples);
}

TEST(SpeechLayerTest, SsmlIsReadAsMarkupOnlyWhenAsked) {
    const std::string text = "<speak>One<break time=\"1000ms\"/>two</speak>";
    SynthesisOptions ssml;
    ssml.ssml = true;
    const Speech marked = synthesize(text, ssml);
    const Speech plain = synthesize("One two", ssml);
    const double extra = double(marked.samples.size() - plain.samples.size()) / marked.sampleRate;
    EXPECT_NEAR(extra, 1.0, 0.3);
    // Read as plain text the tags are spoken: far longer than the words alone.
    EXPECT_GT(synthesize(text, {}).samples.size(), marked.samples.size());
}

} // namespace

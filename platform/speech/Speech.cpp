#include "platform/speech/Speech.h"

#include <algorithm>
#include <espeak-ng/speak_lib.h>
#include <map>
#include <mutex>
#include <stdexcept>

namespace platform::speech {

namespace {

// The voice espeak-ng itself starts with.
constexpr const char* DefaultVoice = "en";

std::mutex& engineMutex() {
    static std::mutex mutex;
    return mutex;
}

// The sample rate, or 0 when the synthesiser cannot start. Called under the engine's mutex.
int startEngine() {
    static const int rate = std::max(
        0, espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT));
    return rate;
}

int collect(short* wav, int count, espeak_EVENT* events) {
    auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
    if (wav && count > 0)
        out->insert(out->end(), wav, wav + count);
    return 0;
}

// A voice's languages are a list of (priority byte, name, NUL), ended by an empty name.
std::string firstLanguage(const espeak_VOICE& v) {
    return v.languages && v.languages[0] ? std::string(v.languages + 1) : std::string();
}

// Description → espeak-ng identifier of every installed voice, in the engine's order. A name
// that occurs twice is told apart by the voice's file identifier. Under the engine's mutex.
std::vector<std::pair<Voice, std::string>> listVoices() {
    std::vector<std::pair<Voice, std::string>> list;
    if (startEngine() == 0)
        return list;
    std::map<std::string, int> seen;
    for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
        Voice voice{std::string((*v)->name ? (*v)->name : "") + " (" + firstLanguage(**v) + ")",
                    firstLanguage(**v)};
        if (seen[voice.description]++ > 0)
            voice.description += std::string(" [") + (*v)->identifier + "]";
        list.emplace_back(voice, (*v)->identifier ? (*v)->identifier : "");
    }
    return list;
}

// Selects the voice of `description`, or the default one, and gives the description of the
// voice selected. Under the engine's mutex.
std::string selectVoice(const std::string& description) {
    const auto list = listVoices();
    const auto wanted = std::find_if(list.begin(), list.end(), [&](const auto& entry) {
        return entry.first.description == description;
    });
    if (wanted == list.end() || espeak_SetVoiceByName(wanted->second.c_str()) != EE_OK)
        espeak_SetVoiceByName(DefaultVoice);
    const espeak_VOICE* current = espeak_GetCurrentVoice();
    const auto selected = std::find_if(list.begin(), list.end(), [&](const auto& entry) {
        return current && current->identifier && entry.second == current->identifier;
    });
    return selected == list.end() ? std::string() : selected->first.description;
}

} // namespace

std::vector<Voice> voices() {
    const std::lock_guard lock(engineMutex());
    std::vector<Voice> result;
    for (auto& entry : listVoices())
        result.push_back(std::move(entry.first));
    return result;
}

Speech synthesize(const std::string& text, const SynthesisOptions& options) {
    const std::lock_guard lock(engineMutex());
    Speech speech{startEngine(), {}, {}};
    if (speech.sampleRate == 0)
        throw std::runtime_error("The speech synthesiser cannot start.");
    speech.voice = selectVoice(options.voice);
    espeak_SetParameter(
        espeakRATE, std::clamp(options.wordsPerMinute, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
    espeak_SetParameter(espeakVOLUME, std::clamp(options.volume, 0, 200), 0);
    espeak_SetSynthCallback(collect);
    const unsigned flags = espeakCHARS_UTF8 | (options.ssml ? espeakSSML : 0u);
    const espeak_ERROR error = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                            flags, nullptr, &speech.samples);
    if (error != EE_OK)
        throw std::runtime_error("The speech synthesiser failed on the text.");
    return speech;
}

} // namespace platform::speech

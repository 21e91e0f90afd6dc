#pragma once
// The cloud voices the speech editor offers: 53 languages and 384 voices, in the order the
// editor lists them, with the rows taken when a choice is out of range.

#include <QString>
#include <vector>

struct TRGoogleLanguage {
    const char* Code;        // "en-US"
    const char* DisplayName; // "English (US)"
};

struct TRGoogleVoice {
    QString LanguageCode; // "en-US"
    QString Name;         // "en-US-Standard-A", what the service is asked for
    QString Gender;       // "MALE" or "FEMALE"
    QString Label;        // "Standard-A   MALE", what the editor lists and stores
};

inline constexpr int GoogleLanguageCount = 53;
inline constexpr int GoogleLanguageFallback = 13; // "English (US)"
inline constexpr int GoogleVoiceCount = 384;      // rows 1..384
inline constexpr int GoogleVoiceFallback = 80;

// Row 0..52; any other row gives the fallback row.
const TRGoogleLanguage& GoogleLanguageAt(int row);
// The row whose display name equals `displayName`; the fallback row when none does.
int FindGoogleLanguage(const QString& displayName);
// Row 1..384; any other row gives the fallback row.
TRGoogleVoice GoogleVoiceAt(int row);
// The rows of a language's voices, in table order.
std::vector<int> GoogleVoiceRows(const QString& languageCode);

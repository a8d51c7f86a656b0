#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace quorvane::appkit
{
/** One language's texts: the English key and its translation, UTF-8. */
struct Translation
{
    const char* language;
    std::vector<std::pair<const char*, const char*>> pairs;
};

/** The built-in table: "en" (no pairs) first, then eleven languages with the same keys in the same order. */
const std::vector<Translation>& translationTable();

/** The language code for the user's settings: the first entry of LANGUAGE,
    else LC_ALL, LC_MESSAGES or LANG, cut at "-" and "_" and lower-cased;
    "en" when the table has no such language. */
juce::String chooseLanguage (const std::function<juce::String (const char* variable)>& environment);

/** The language of this process, chosen from the environment on first use and kept. */
juce::String currentLanguage();

/** The translation of an English text in the current language, or the text itself. */
juce::String tr (const char* text);
juce::String tr (const juce::String& text);
/** The translation in the given language (the lookup behind `tr`). */
juce::String translate (const juce::String& text, const juce::String& language);

/** The text with each "{key}" of a pair replaced by its value; unknown keys stay. */
juce::String substitute (const juce::String& text, const std::vector<std::pair<juce::String, juce::String>>& pairs);

/** For tests: makes `tr` use another language while it lives. */
class ScopedLanguage
{
public:
    explicit ScopedLanguage (const juce::String& language);
    ~ScopedLanguage();

private:
    juce::String previous;
};
} // namespace quorvane::appkit

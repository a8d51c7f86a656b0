/*
 * Picks a language code from an override or the environment and looks English texts up in the
 * built-in table. `tr` asks `currentLanguage`, which prefers the override set by a ScopedLanguage,
 * and hands text and code to `translate`; a text with no entry comes back unchanged. `substitute`
 * stands apart and fills "{key}" places. The override is one process-wide string, empty when
 * unset.
 */
#include "appkit/Translations.h"

namespace quorvane::appkit
{
namespace
{
juce::String& languageOverride()
{
    static juce::String language;
    return language;
}

juce::String systemEnvironment (const char* variable)
{
    return juce::SystemStats::getEnvironmentVariable (variable, {});
}

const Translation* rowOf (const juce::String& language)
{
    for (const auto& row : translationTable())
        if (language == row.language)
            return &row;

    return nullptr;
}
} // namespace

juce::String chooseLanguage (const std::function<juce::String (const char*)>& environment)
{
    // LANGUAGE is a list of preferences separated by ':'; the rest name one locale.
    auto wanted = environment ("LANGUAGE").upToFirstOccurrenceOf (":", false, false).trim();

    for (const auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (wanted.isEmpty())
            wanted = environment (variable).trim();

    // "de_DE.UTF-8" is cut to "de_DE.UTF", then to "de"; a text without a separator passes each
    // cut whole.
    const auto code = wanted.upToFirstOccurrenceOf ("-", false, false)
                          .upToFirstOccurrenceOf ("_", false, false)
                          .upToFirstOccurrenceOf (".", false, false)
                          .toLowerCase();

    return rowOf (code) != nullptr ? code : juce::String ("en");
}

juce::String currentLanguage()
{
    // Tested on every call, ahead of the cached choice, so an override takes effect at once and
    // its end brings the cached language back.
    if (languageOverride().isNotEmpty())
        return languageOverride();

    static const juce::String chosen = chooseLanguage (systemEnvironment);
    return chosen;
}

juce::String translate (const juce::String& text, const juce::String& language)
{
    // The "en" row has no pairs, so its texts fall through to the last return.
    if (const auto* row = rowOf (language))
        for (const auto& [english, translation] : row->pairs)
            if (text == juce::String (juce::CharPointer_UTF8 (english)))
                return translation != nullptr ? juce::String (juce::CharPointer_UTF8 (translation)) : juce::String();

    return text;
}

juce::String tr (const juce::String& text)
{
    return quorvane::appkit::translate (text, currentLanguage());
}

juce::String tr (const char* text)
{
    return tr (text == nullptr ? juce::String() : juce::String (juce::CharPointer_UTF8 (text)));
}

juce::String substitute (const juce::String& text, const std::vector<std::pair<juce::String, juce::String>>& pairs)
{
    juce::String result;

    // One pass: inserted values are not scanned again. In "{{a}" with a = 1, the key "{a" is
    // unknown, so one brace is copied and the scan goes on at the next, giving "{1".
    for (int at = 0; at < text.length();)
    {
        if (text[at] == '{')
        {
            const auto close = text.indexOfChar (at + 1, '}');

            if (close > at)
            {
                const auto key = text.substring (at + 1, close);
                const juce::String* value = nullptr;

                for (const auto& pair : pairs)
                    if (pair.first == key)
                        value = &pair.second; // the last pair of a key wins

                if (value != nullptr)
                {
                    result << *value;
                    at = close + 1;
                    continue;
                }
            }
        }

        result << juce::String::charToString (text[at]);
        ++at;
    }

    return result;
}

ScopedLanguage::ScopedLanguage (const juce::String& language) : previous (languageOverride())
{
    languageOverride() = language;
}

ScopedLanguage::~ScopedLanguage()
{
    languageOverride() = previous;
}
} // namespace quorvane::appkit

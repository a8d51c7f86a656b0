/*
 * Checks how a language is chosen, that the translation table is complete, how texts are looked up
 * and how placeholders are filled. The tests run over tables of cases, and the language choice
 * reads its variables through a function passed in, so the real environment plays no part. The
 * table test also fixes the row order and key order, so adding a language or a key means changing
 * it here as well.
 */
#include "appkit/Translations.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvane::appkit
{
namespace
{
TEST (Translations, LanguageComesFromTheLocaleVariablesInOrder)
{
    using Env = std::map<std::string, juce::String>;
    // LANGUAGE, LC_ALL and LC_MESSAGES each win over LANG, and an empty variable is passed over.
    // The first one set decides: LC_ALL "C" gives English although LANG names German. From "fr:de"
    // the first entry is taken, case and outer spaces don't matter, and a language without a
    // translation falls back to English.
    const struct
    {
        Env env;
        const char* language;
    } cases[] = {
        { { { "LANG", "de_DE.UTF-8" } }, "de" },
        { { { "LANG", "pt_BR.UTF-8" } }, "pt" },
        { { { "LANG", "zh_CN.UTF-8" } }, "en" },
        { { { "LANG", "en_US.UTF-8" } }, "en" },
        { { { "LANGUAGE", "de-DE" } }, "de" },
        { { { "LANGUAGE", "fr:de" }, { "LANG", "ru_RU.UTF-8" } }, "fr" },
        { { { "LANGUAGE", "" }, { "LC_ALL", "uk_UA.UTF-8" }, { "LANG", "de_DE" } }, "uk" },
        { { { "LC_MESSAGES", "CS_cz" }, { "LANG", "de_DE" } }, "cs" },
        { { { "LC_ALL", "C" }, { "LANG", "de_DE" } }, "en" },
        { { { "LANG", " tr_TR " } }, "tr" },
        { { { "LANG", "sr@latin" } }, "en" },
        { {}, "en" },
    };

    for (const auto& c : cases)
    {
        // A missing variable reads as empty text, so unset and empty are the same to the chooser.
        const auto chosen = chooseLanguage ([&c] (const char* name)
        {
            const auto found = c.env.find (name);
            return found != c.env.end() ? found->second : juce::String();
        });
        EXPECT_EQ (chosen, c.language);
    }
}

TEST (Translations, EveryLanguageTranslatesTheSameKeysInOrder)
{
    const auto& table = translationTable();
    const char* order[] = { "en", "de", "uk", "ru", "cs", "es", "fr", "it", "pl", "pt", "ro", "tr" };
    // Stops the test on a mismatch, since the loop below indexes both lists by the same row.
    ASSERT_EQ (table.size(), std::size (order));
    // The keys are the English texts themselves, so the English row needs no pairs.
    EXPECT_TRUE (table[0].pairs.empty());

    for (size_t row = 0; row < table.size(); ++row)
    {
        EXPECT_STREQ (table[row].language, order[row]);

        if (row == 0)
            continue;

        // Must stop the test as well, because the next loop reads 17 pairs without further checks.
        ASSERT_EQ (table[row].pairs.size(), 17u) << order[row];

        for (size_t key = 0; key < 17; ++key)
        {
            // The bytes are marked as UTF-8 because a JUCE string made from a plain char pointer
            // expects ASCII.
            const juce::String english (juce::CharPointer_UTF8 (table[row].pairs[key].first));
            const juce::String translated (juce::CharPointer_UTF8 (table[row].pairs[key].second));
            // Row 1 is German, the first row with pairs, and serves as the reference for the
            // others.
            EXPECT_STREQ (table[row].pairs[key].first, table[1].pairs[key].first);
            EXPECT_TRUE (translated.isNotEmpty());
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (table[row].pairs[key].second, -1));

            // The placeholders survive translation.
            for (const auto* placeholder : { "{product}", "{version}", "{format}", "{site}" })
                EXPECT_EQ (english.contains (placeholder), translated.contains (placeholder)) << order[row] << ": " << translated;
        }
    }
}

TEST (Translations, TrLooksUpExactKeys)
{
    // A text comes back unchanged when it has no exact match, so a trailing space or a small first
    // letter is enough to miss. The same happens for English and for the unknown language "xx".
    const struct
    {
        const char *language, *text, *result;
    } cases[] = {
        { "de", "Check for updates", "Nach Updates suchen" },
        { "fr", "Check for updates", "Rechercher des mises à jour" },
        { "uk", "Check for updates", "Перевірити оновлення" },
        { "de", "Up to date", "Aktuell" },
        { "fr", "Up to date", "À jour" },
        { "de", "Could not check (offline?)", "Prüfung fehlgeschlagen (offline?)" },
        { "de", "Update available: v{version}, download", "Update verfügbar: v{version}, herunterladen" },
        { "de", "{product} {version} ({format}). Click for updates", "{product} {version} ({format}). Klicken für Updates" },
        { "de", "Check for updates ", "Check for updates " },
        { "de", "check for updates", "check for updates" },
        { "en", "Check for updates", "Check for updates" },
        { "xx", "Up to date", "Up to date" },
        { "de", "Not a key", "Not a key" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (quorvane::appkit::translate (juce::String (juce::CharPointer_UTF8 (c.text)), c.language), juce::String (juce::CharPointer_UTF8 (c.result)));

    // tr takes no language argument; it follows the one this object sets while it is in scope. A
    // null text gives an empty string.
    const ScopedLanguage german ("de");
    EXPECT_EQ (tr ("Download"), "Herunterladen");
    EXPECT_EQ (tr (static_cast<const char*> (nullptr)), "");
}

TEST (Translations, SubstituteFillsKnownPlaceholdersOnce)
{
    using Pairs = std::vector<std::pair<juce::String, juce::String>>;
    // The text is filled in one pass, so a value of "{a}" is not expanded again. Of two pairs with
    // the same name the later wins, names are case-sensitive, and unknown or unclosed braces stay
    // as they are. In "{{a}}" just the inner pair is replaced, which gives "{1}".
    const struct
    {
        const char* text;
        Pairs pairs;
        const char* result;
    } cases[] = {
        { "v{version} {x} {", { { "version", "1.2" } }, "v1.2 {x} {" },
        { "{a}{b}", { { "a", "1" }, { "b", "2" } }, "12" },
        { "{a}", { { "a", "1" }, { "a", "2" } }, "2" },
        { "{a}", { { "a", "{a}" } }, "{a}" },
        { "{A}", { { "a", "1" } }, "{A}" },
        { "{{a}}", { { "a", "1" } }, "{1}" },
        { "}{", { { "a", "1" } }, "}{" },
        { "", { { "a", "1" } }, "" },
        { "{}", { { "", "empty" } }, "empty" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (substitute (c.text, c.pairs), c.result) << c.text;
}
} // namespace
} // namespace quorvane::appkit

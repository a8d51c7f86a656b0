/*
 * Parses model table text into sections of key and value strings, resolves what a section
 * inherits, and reads numbers, lists, pairs, triples and ranges out of the values. The usual path
 * is parseTable once, then resolveSection for a name, then the typed readers on the resulting map.
 * Bad input is skipped or read as 0 and not reported. Wherever keys are merged the later one wins,
 * so the order of sections, options and inherit lists is part of the result.
 */
#include "cabinet/cabir/synth/ModelTable.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace cabir::synth
{

namespace
{
    // Returns a view into the caller's text, empty when nothing but the given characters is left.
    // The default set includes the carriage return, so lines ending in CR LF parse like the
    // others.
    std::string_view trim (std::string_view s, const char* chars = " \t\r")
    {
        const auto first = s.find_first_not_of (chars);
        if (first == std::string_view::npos)
            return {};
        const auto last = s.find_last_not_of (chars);
        return s.substr (first, last - first + 1);
    }

    // Options are held back until the whole text is read, so one may stand before the section it
    // targets.
    struct Option
    {
        std::string name, target;
        KeyMap keys;
    };
}

Table parseTable (const std::string& text, const std::vector<std::string>& switchedOff)
{
    Table table;
    std::vector<Option> options;
    // Points into the last element of one of two vectors. A push_back may move the elements, so it
    // is set again straight after each one.
    KeyMap* current = nullptr;

    size_t start = 0;
    // The "<=" lets a last line without a newline through; after a final newline it yields one
    // empty line, which is skipped.
    while (start <= text.size())
    {
        auto end = text.find ('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line (text.data() + start, end - start);
        start = end + 1;

        // The cut is made before anything else is looked at, so a value cannot contain '#'.
        if (const auto hash = line.find ('#'); hash != std::string_view::npos)
            line = line.substr (0, hash);
        line = trim (line);
        if (line.empty())
            continue;

        if (line.front() == '[' && line.back() == ']')
        {
            const auto name = trim (line.substr (1, line.size() - 2));
            const auto colon = name.find (':');
            // "[option bright: room-a]" gives the name "bright" and the target "room-a". Without a
            // colon it is an ordinary section.
            if (name.substr (0, 7) == "option " && colon != std::string_view::npos)
            {
                options.push_back ({ std::string (trim (name.substr (7, colon - 7), " ")),
                                     std::string (trim (name.substr (colon + 1), " ")), {} });
                current = &options.back().keys;
            }
            else
            {
                table.sections.push_back ({ std::string (name), {} });
                current = &table.sections.back().keys;
            }
            continue;
        }

        // Splits at the first '=', so a value may contain more of them. Lines ahead of the first
        // header have no section and are dropped.
        const auto equals = line.find ('=');
        if (equals == std::string_view::npos || current == nullptr)
            continue;
        (*current)[std::string (trim (line.substr (0, equals)))] = std::string (trim (line.substr (equals + 1)));
    }

    // Options are applied in text order to every section with the target's name, so a later option
    // overrides an earlier one. The "label" key stays out of the section.
    for (auto& option : options)
    {
        if (std::find (switchedOff.begin(), switchedOff.end(), option.name) != switchedOff.end())
            continue;
        for (auto& section : table.sections)
            if (section.name == option.target)
                for (auto& [key, value] : option.keys)
                    if (key != "label")
                        section.keys[key] = value;
    }
    return table;
}

namespace
{
    /** Resolves sections, each name once per depth: a table whose sections
        inherit one another many times over costs no more than its size. */
    class SectionResolver
    {
    public:
        explicit SectionResolver (const Table& t) : table (t) {}

        // The reference points into a std::map, whose nodes stay put when the recursion adds more
        // entries, so it remains valid while the caller copies from it. An unknown name gives an
        // empty map.
        const KeyMap& resolve (std::string_view name, int depth)
        {
            // Depth belongs to the key because it changes the answer: at the limit a section
            // yields its own keys without its parents'.
            const auto key = std::make_pair (std::string (name), depth);

            if (const auto known = resolved.find (key); known != resolved.end())
                return known->second;

            KeyMap result;
            for (auto& section : table.sections)
            {
                if (section.name != name)
                    continue;

                // Parents go in first and the section's own keys after them, so its own win;
                // within the list a later parent beats an earlier one. With repeated names, a
                // later section's parents also override the earlier section's keys.
                const auto inherit = section.keys.find ("inherit");
                // The depth limit also ends cycles: a section that inherits itself stops at depth
                // 8.
                if (inherit != section.keys.end() && depth < maxInheritDepth)
                {
                    std::string_view list = inherit->second;
                    size_t from = 0;
                    while (from <= list.size())
                    {
                        auto comma = list.find (',', from);
                        if (comma == std::string_view::npos)
                            comma = list.size();
                        const auto piece = trim (list.substr (from, comma - from), " ");
                        from = comma + 1;
                        if (piece.empty())
                            continue;
                        for (auto& [k, value] : resolve (piece, depth + 1))
                            result[k] = value;
                    }
                }

                for (auto& [k, value] : section.keys)
                    result[k] = value;
            }

            return resolved.emplace (key, std::move (result)).first->second;
        }

    private:
        static constexpr int maxInheritDepth = 8;

        const Table& table;
        std::map<std::pair<std::string, int>, KeyMap> resolved;
    };
}

// Returns a copy, since the resolver and its cache end with this call.
KeyMap resolveSection (const Table& table, std::string_view name, int depth)
{
    return SectionResolver (table).resolve (name, depth);
}

double leadingNumber (std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
        ++i;

    bool negative = false;
    // The sign is taken by hand because std::from_chars does not accept a leading '+'. Just one is
    // taken, so "+-5" reads as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    // Only decimal forms: a leading "inf", "nan" or other word reads as 0.
    const auto digitAt = [&] (size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    if (! (digitAt (i) || (i < text.size() && text[i] == '.' && digitAt (i + 1))))
        return 0.0;

    double value = 0.0;
    // Parsing stops at the first character that does not fit, so "12 Hz" is 12. A number out of
    // range leaves value at 0.
    std::from_chars (text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    return negative ? -value : value;
}

double numberOf (const KeyMap& keys, std::string_view key, double fallback)
{
    const auto it = keys.find (key);
    // An empty value counts as missing here, but unreadable text does not: "abc" gives 0 and not
    // the fallback.
    if (it == keys.end() || it->second.empty())
        return fallback;
    return leadingNumber (it->second);
}

std::string textOf (const KeyMap& keys, std::string_view key, std::string_view fallback)
{
    // Unlike numberOf, a present but empty value is returned as it is.
    const auto it = keys.find (key);
    return it == keys.end() ? std::string (fallback) : it->second;
}

// Runs of separators count as one, so "1, 2" is two numbers. A word still takes a place as 0: "60
// l,2" gives 60, 0, 2.
std::vector<double> numbersIn (std::string_view value)
{
    std::vector<double> numbers;
    std::string token;
    const auto flush = [&]
    {
        if (! token.empty())
            numbers.push_back (leadingNumber (token));
        token.clear();
    };

    for (auto c : value)
    {
        if (c == ' ' || c == ',' || c == '/')
            flush();
        else
            token += c;
    }
    flush();
    return numbers;
}

std::vector<XY> pairsOf (const KeyMap& keys, std::string_view key)
{
    std::vector<XY> pairs;
    const auto it = keys.find (key);
    if (it == keys.end())
        return pairs;
    const auto n = numbersIn (it->second);
    // An odd number at the end is dropped.
    for (size_t i = 0; i + 1 < n.size(); i += 2)
        pairs.push_back ({ n[i], n[i + 1] });
    return pairs;
}

std::vector<Triple> triplesOf (const KeyMap& keys, std::string_view key)
{
    std::vector<Triple> triples;
    const auto it = keys.find (key);
    if (it == keys.end() || it->second == "none")
        return triples;
    const auto n = numbersIn (it->second);
    // Incomplete triples are dropped: seven numbers give two.
    for (size_t i = 0; i + 2 < n.size(); i += 3)
        triples.push_back ({ n[i], n[i + 1], n[i + 2] });
    return triples;
}

// "3..9" gives 3 to 9 and "5" gives 5 to 5. The bounds are not sorted, and a present but empty
// value gives 0 to 0, not the fallback.
Range rangeOf (const KeyMap& keys, std::string_view key, Range fallback)
{
    const auto it = keys.find (key);
    if (it == keys.end())
        return fallback;
    const std::string_view value = it->second;
    const auto dots = value.find ("..");
    if (value.size() >= 2 && dots != std::string_view::npos)
        return { leadingNumber (value.substr (0, dots)), leadingNumber (value.substr (dots + 2)) };
    const auto x = leadingNumber (value);
    return { x, x };
}

} // namespace cabir::synth

/*
 * Turns embedded cabinet descriptions into numbered lists, one for bass and one for guitar. For
 * each file stem, buildFactoryCabinets fetches the text, parses it into a cabinet state, and makes
 * the label from the name found in the raw text. factoryCabinets keeps the two finished lists for
 * the life of the process and hands out references to them.
 */
#include "cabinet/FactoryCabinets.h"

#include "cabinet/EmbeddedResources.h"
#include "cabinet/cabir/CabDescription.h"

namespace tamsvik::face
{

namespace
{
    std::string_view trimmed (std::string_view s)
    {
        const auto blank = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (! s.empty() && blank (s.front()))
            s.remove_prefix (1);
        while (! s.empty() && blank (s.back()))
            s.remove_suffix (1);
        return s;
    }

    // Gives an empty view both when the marker is missing and when only blanks follow it, so
    // callers treat the two cases alike.
    std::string_view after (std::string_view text, std::string_view marker)
    {
        const auto at = text.find (marker);
        return at == std::string_view::npos ? std::string_view() : trimmed (text.substr (at + marker.size()));
    }

    const std::vector<std::string> guitarStems {
        "top12-01-4x12-selfish-gene", "top12-02-4x12-ancestors-tale", "top12-03-4x12-green-mars",
        "top12-04-4x12-moonbow", "top12-05-4x12-neptunes-arcs", "top12-06-2x12-red-spot",
        "top12-07-1x12-tiktaalik", "top12-08-1x10-beagle-2", "top12-09-4x12-titan-lakes",
        "top12-10-4x12-kuiper-belt", "top12-11-4x12-quantum-leap", "top12-12-4x12-superstring"
    };

    const std::vector<std::string> bassStems {
        "rock-03-8x10-stack", "rock-09-6x10-wall", "rock-08-4x10-crunch", "modern-02-4x10-sheen",
        "metal-14-2x12-torque", "punk-07-2x10-gutter", "rock-14-1x15-thump", "modern-18-1x15-extended",
        "punk-17-1x12-squat", "rock-17-1x12-club", "punk-19-4x6-box", "modern-13-4x6-neo"
    };
}

std::string shortCabinetName (std::string_view fullName)
{
    // This marker is the UTF-8 middle dot plus a blank. An empty remainder falls through to the
    // next rule: "Rock: Club" gives "Club", while "Rock: " comes back whole.
    if (auto s = after (fullName, "\xC2\xB7 "); ! s.empty())
        return std::string (s);
    if (auto s = after (fullName, ": "); ! s.empty())
        return std::string (s);
    return std::string (fullName);
}

std::string fullCabinetName (std::string_view text)
{
    static constexpr std::string_view key = "name = \"";
    const auto start = text.find (key);
    if (start == std::string_view::npos)
        return {};
    const auto from = start + key.size();
    // Without a closing quote, the rest of the text is taken as the name.
    const auto end = text.find ('"', from);
    return std::string (text.substr (from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

juce::String factoryCabinetText (int kind, const juce::String& stem)
{
    const auto text = EmbeddedResources::fileText (kind, (stem + ".toml").toStdString());
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

std::vector<FactoryCabinet> buildFactoryCabinets (int kind, const std::vector<std::string>& stems)
{
    std::vector<FactoryCabinet> list;
    for (auto& stem : stems)
    {
        const auto text = factoryCabinetText (kind, stem).toStdString();
        auto cabinet = CabDescription::parse (text);
        if (! cabinet)
            continue;
        // The number comes from the entries kept so far, not from the stem's position: if the
        // second of three stems fails to parse, the labels start with "1: " and "2: ".
        const auto label = std::to_string (list.size() + 1) + ": " + shortCabinetName (fullCabinetName (text));
        list.push_back ({ juce::String::fromUTF8 (label.data(), (int) label.size()), std::move (*cabinet), {}, {} });
    }
    return list;
}

const std::vector<FactoryCabinet>& factoryCabinets (const int& kind)
{
    // The first call builds both lists, whichever kind it asks for. It reads the stem vectors
    // above, so it must not run before this file's static objects are initialized.
    static const auto bass = buildFactoryCabinets (1, bassStems);
    static const auto guitar = buildFactoryCabinets (2, guitarStems);
    return kind == 2 ? guitar : bass;
}

} // namespace tamsvik::face

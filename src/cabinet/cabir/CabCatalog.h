#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cabir::synth
{
struct Table;
}

namespace tamsvik
{

/** The built-in list of what the cabinet panel may offer for one product kind.
    Two catalogs, bass and guitar, each built once on first use and read only afterwards. */
struct CabCatalog
{
    struct Point
    {
        float x = 0.0f, y = 0.0f;
    };

    /** One box: its drawing geometry (metres, relative to the box centre) and defaults. */
    struct Box
    {
        std::string name;
        int32_t reserved = 0;
        float width = 0.0f, height = 0.0f;
        std::vector<Point> drivers;
        float driverRadius = 0.0f;
        bool hasPort = false;
        Point port;
        bool hasHorn = false;
        Point horn;
        std::string defaultMic;
        std::string defaultVoicing;   // empty in the bass catalog
    };

    std::vector<Box> cabinets;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> micIds;
    std::vector<std::string> micLabels;
    std::vector<std::string> firstBoxes, secondBoxes, thirdBoxes;
    std::vector<std::string> voicings;
    std::vector<std::string> voicingLabels;
    std::vector<int> panelOrder;
    bool panelFlag = false;
    std::string coneDefault;
    float panelValueA = 30.0f, panelValueB = 0.3f;
    std::vector<std::string> extraListA, extraListB;
    float panelValueC = 0.0f, panelValueD = 0.0f;
    std::string title;
    std::string helpText;
    int helpFlag = 0;

    bool hasBox (std::string_view name) const noexcept;

    static const CabCatalog& bass();
    static const CabCatalog& guitar();

    /** 1 for a bass box name, else 2 for a guitar box name, else 0. */
    static int kindOf (std::string_view boxName);

    /** The parsed cabinet model table: guitar for kind 2, bass for every other kind. */
    static const cabir::synth::Table& helpFor (int kind);

    /** The paragraphs of one section of a help text: the lines under "[key]" up
        to the next section line, a blank line starting a new paragraph and the
        lines of a paragraph joined by a blank; "#" lines are authors' notes and
        left out. Empty when the text has no such section. */
    static std::vector<std::string> helpParagraphs (std::string_view helpText, std::string_view key);

    /** True when value is empty or equals an entry of list. */
    static bool allowed (const std::vector<std::string>& list, std::string_view value);
};

} // namespace tamsvik

/*
 * Describes the bass and guitar cabinets as two constant catalogs holding box geometry, default
 * microphones, lists of choices and help text. bass() and guitar() each build their catalog on the
 * first call and return the same object afterwards; hasBox and kindOf search by box name. helpFor
 * parses a separate embedded table for each kind, while helpParagraphs cuts one section out of
 * whatever text it is given. Boxes are referred to by name strings, so the lists in a catalog have
 * to agree with the names in its cabinets.
 */
#include "cabinet/cabir/CabCatalog.h"

#include "cabinet/EmbeddedResources.h"
#include "cabinet/cabir/synth/ModelTable.h"

#include <algorithm>

namespace tamsvik
{

namespace
{
    // Builds one Box from a flat argument list, so that a cabinet fits on one table row. Port and
    // horn positions are stored even when their flag is false, so the flags, not the coordinates,
    // tell whether the part is there: "2x10-classic-tall" has a port position of (0.095, -0.26)
    // but no port.
    CabCatalog::Box box (const char* name, float width, float height, std::vector<CabCatalog::Point> drivers, float radius,
                         bool hasPort, float portX, float portY, bool hasHorn, float hornX, float hornY,
                         const char* mic, const char* voicing)
    {
        CabCatalog::Box b;
        b.name = name;
        b.width = width;
        b.height = height;
        b.drivers = std::move (drivers);
        b.driverRadius = radius;
        b.hasPort = hasPort;
        b.port = { portX, portY };
        b.hasHorn = hasHorn;
        b.horn = { hornX, hornY };
        b.defaultMic = mic;
        b.defaultVoicing = voicing;
        return b;
    }

    // Voicings, the second and third box lists, the panel order and the cone default are not set
    // here and keep the values a new CabCatalog has.
    CabCatalog makeBass()
    {
        CabCatalog c;
        // Positions are measured from the middle of the front, in the same unit as width and
        // height. In "4x10-classic" (0.61 by 0.66) the port sits at 0.305 - 0.07 = 0.235 and
        // -(0.33 - 0.045) = -0.285. A driver's centre offset plus its radius has to stay below
        // half the side: there 0.12 + 0.105 = 0.225, against 0.305 across. Two neighbours 0.24
        // apart also clear their combined radii of 0.21.
        c.cabinets = {
            box ("1x15-classic", 0.61f, 0.56f, { { 0.0f, 0.02f } }, 0.165f, true, 0.235f, -0.235f, true, 0.225f, 0.21f, "re20", ""),
            box ("2x10-classic-tall", 0.33f, 0.61f, { { 0.0f, 0.14f }, { 0.0f, -0.14f } }, 0.105f, false, 0.095f, -0.26f, false, 0.085f, 0.235f, "md421", ""),
            box ("2x10-classic", 0.61f, 0.46f, { { -0.14f, 0.0f }, { 0.14f, 0.0f } }, 0.105f, true, 0.235f, -0.185f, false, 0.225f, 0.16f, "md421", ""),
            box ("4x10-classic", 0.61f, 0.66f, { { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f } }, 0.105f, true, 0.235f, -0.285f, true, 0.225f, 0.26f, "md421", ""),
            box ("4x10-classic-tall", 0.61f, 0.76f, { { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f } }, 0.105f, true, 0.235f, -0.335f, false, 0.225f, 0.31f, "md421", ""),
            box ("6x10-classic", 0.61f, 1.02f, { { -0.12f, 0.24f }, { 0.12f, 0.24f }, { -0.12f, 0.0f }, { 0.12f, 0.0f }, { -0.12f, -0.24f }, { 0.12f, -0.24f } }, 0.105f, true, 0.235f, -0.465f, true, 0.225f, 0.44f, "md421", ""),
            box ("8x10-classic", 0.61f, 1.22f, { { -0.12f, 0.36f }, { 0.12f, 0.36f }, { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f }, { -0.12f, -0.36f }, { 0.12f, -0.36f } }, 0.105f, false, 0.235f, -0.565f, false, 0.225f, 0.54f, "re20", ""),
            box ("1x12-round", 0.52f, 0.4f, { { -0.09f, 0.0f } }, 0.13f, true, 0.17f, -0.12f, true, 0.17f, 0.08f, "md421", ""),
            box ("1x15-round", 0.56f, 0.62f, { { -0.06f, 0.03f } }, 0.165f, true, 0.21f, -0.265f, true, 0.2f, 0.24f, "d112", ""),
            box ("2x10-round", 0.56f, 0.46f, { { -0.12f, 0.0f }, { 0.12f, 0.0f } }, 0.105f, true, 0.21f, -0.185f, true, 0.2f, 0.16f, "md421", ""),
            box ("2x12-round", 0.66f, 0.5f, { { -0.145f, 0.0f }, { 0.145f, 0.0f } }, 0.13f, true, 0.26f, -0.205f, true, 0.25f, 0.18f, "md421", ""),
            box ("4x10-round", 0.6f, 0.64f, { { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f } }, 0.105f, true, 0.23f, -0.275f, true, 0.22f, 0.25f, "md421", ""),
            box ("8x8-round", 0.6f, 1.1f, { { -0.1f, 0.3f }, { 0.1f, 0.3f }, { -0.1f, 0.1f }, { 0.1f, 0.1f }, { -0.1f, -0.1f }, { 0.1f, -0.1f }, { -0.1f, -0.3f }, { 0.1f, -0.3f } }, 0.085f, true, 0.23f, -0.505f, true, 0.22f, 0.48f, "md421", ""),
            box ("1x15-plain", 0.56f, 0.6f, { { -0.06f, 0.03f } }, 0.165f, true, 0.21f, -0.255f, false, 0.2f, 0.23f, "d112", ""),
            box ("2x10-plain", 0.58f, 0.44f, { { -0.12f, 0.0f }, { 0.12f, 0.0f } }, 0.105f, true, 0.22f, -0.175f, false, 0.21f, 0.15f, "md421", ""),
            box ("4x10-plain", 0.6f, 0.64f, { { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f } }, 0.105f, true, 0.23f, -0.275f, false, 0.22f, 0.25f, "md421", ""),
            box ("8x10-plain", 0.61f, 1.22f, { { -0.12f, 0.36f }, { 0.12f, 0.36f }, { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f }, { -0.12f, -0.36f }, { 0.12f, -0.36f } }, 0.105f, true, 0.235f, -0.565f, true, 0.225f, 0.54f, "re20", ""),
            box ("4x10-neo", 0.58f, 0.62f, { { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f } }, 0.105f, true, 0.22f, -0.265f, true, 0.21f, 0.24f, "md421", ""),
            box ("2x10-neo", 0.56f, 0.42f, { { -0.12f, 0.0f }, { 0.12f, 0.0f } }, 0.105f, true, 0.21f, -0.165f, true, 0.2f, 0.14f, "md421", ""),
            box ("1x15-neo", 0.52f, 0.58f, { { -0.06f, 0.03f } }, 0.165f, true, 0.19f, -0.245f, true, 0.18f, 0.22f, "d112", ""),
            box ("4x6-neo", 0.36f, 0.36f, { { -0.085f, 0.085f }, { 0.085f, 0.085f }, { -0.085f, -0.085f }, { 0.085f, -0.085f } }, 0.07f, true, 0.11f, -0.135f, true, 0.1f, 0.11f, "md421", ""),
            box ("2x12-neo", 0.64f, 0.48f, { { -0.145f, 0.0f }, { 0.145f, 0.0f } }, 0.13f, true, 0.25f, -0.195f, true, 0.24f, 0.17f, "md421", ""),
            box ("1x12-light", 0.46f, 0.44f, { { 0.0f, 0.03f } }, 0.13f, true, 0.16f, -0.175f, true, 0.15f, 0.15f, "md421", ""),
            box ("1x15-light", 0.52f, 0.58f, { { -0.06f, 0.03f } }, 0.165f, true, 0.19f, -0.245f, true, 0.18f, 0.22f, "d112", ""),
            box ("2x10-light", 0.54f, 0.42f, { { -0.12f, 0.0f }, { 0.12f, 0.0f } }, 0.105f, true, 0.2f, -0.165f, true, 0.19f, 0.14f, "md421", ""),
            box ("2x12-light", 0.62f, 0.48f, { { -0.145f, 0.0f }, { 0.145f, 0.0f } }, 0.13f, true, 0.24f, -0.195f, true, 0.23f, 0.17f, "md421", ""),
            box ("4x10-light", 0.58f, 0.6f, { { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f } }, 0.105f, true, 0.22f, -0.255f, true, 0.21f, 0.23f, "md421", ""),
            box ("2x15-light", 0.58f, 1.0f, { { 0.0f, 0.18f }, { 0.0f, -0.18f } }, 0.165f, true, 0.22f, -0.455f, true, 0.21f, 0.43f, "d112", ""),
        };
        // The rows name only 10 of the 28 boxes above. Nothing here checks the spelling, so a
        // renamed box has to be changed in the rows and in firstBoxes as well.
        c.rows = { { "1x15-classic", "1x12-round" }, { "8x10-classic" }, { "4x10-classic", "2x10-round" },
                   { "6x10-classic", "2x12-round" }, { "2x15-light", "4x6-neo" }, { "8x8-round" } };
        // Ids and labels are parallel lists: same length, same order, with "ribbon" and "RIBB"
        // both last. Add or move entries in both together. Each box's default microphone is one of
        // these ids.
        c.micIds = { "md421", "sm57", "re20", "d112", "u87", "u47", "ribbon" };
        c.micLabels = { "MD421", "SM57", "RE20", "D112", "U87", "U47", "RIBB" };
        c.firstBoxes = { "2x10-classic-tall", "4x10-classic", "8x10-classic", "1x15-plain", "2x10-plain", "4x10-plain", "8x10-plain" };
        c.panelFlag = false;
        c.panelValueC = 3.0f;
        c.panelValueD = 3.0f;
        c.title = "BASS CAB";
        c.helpText = std::string (embedded::textOf (embedded::bassHelpTxtData, embedded::bassHelpTxtSize));
        c.helpFlag = 0;
        return c;
    }

    // Fills the fields that makeBass leaves alone as well: voicings, three box groups, panel order
    // and cone default.
    CabCatalog makeGuitar()
    {
        CabCatalog c;
        // No guitar box has a port or a horn, so their positions are plain zeros. The last
        // argument is the default voicing and has to be one of the ids in voicings below.
        c.cabinets = {
            box ("4x12-closed", 0.76f, 0.76f, { { -0.185f, 0.185f }, { 0.185f, 0.185f }, { -0.185f, -0.185f }, { 0.185f, -0.185f } }, 0.125f, false, 0.0f, 0.0f, false, 0.0f, 0.0f, "sm57", "mid"),
            box ("2x12-vertical", 0.5f, 0.9f, { { 0.0f, 0.14f }, { 0.0f, -0.14f } }, 0.125f, false, 0.0f, 0.0f, false, 0.0f, 0.0f, "sm57", "dark"),
            box ("2x12-open", 0.74f, 0.48f, { { -0.14f, 0.0f }, { 0.14f, 0.0f } }, 0.125f, false, 0.0f, 0.0f, false, 0.0f, 0.0f, "sm57", "bright"),
            box ("1x12-open", 0.46f, 0.42f, { { 0.0f, 0.03f } }, 0.125f, false, 0.0f, 0.0f, false, 0.0f, 0.0f, "sm57", "dark"),
            box ("4x10-open", 0.6f, 0.6f, { { -0.12f, 0.12f }, { 0.12f, 0.12f }, { -0.12f, -0.12f }, { 0.12f, -0.12f } }, 0.105f, false, 0.0f, 0.0f, false, 0.0f, 0.0f, "sm57", "snap"),
            box ("2x10-open", 0.6f, 0.4f, { { -0.12f, 0.0f }, { 0.12f, 0.0f } }, 0.105f, false, 0.0f, 0.0f, false, 0.0f, 0.0f, "sm57", "snap"),
            box ("1x10-open", 0.4f, 0.38f, { { 0.0f, 0.03f } }, 0.105f, false, 0.0f, 0.0f, false, 0.0f, 0.0f, "sm57", "snap"),
        };
        // Unlike the bass rows, these place each of the seven boxes exactly once.
        c.rows = { { "4x12-closed" }, { "2x12-vertical", "1x10-open" }, { "2x12-open", "2x10-open" }, { "4x10-open", "1x12-open" } };
        c.micIds = { "sm57", "e906", "md421", "re20", "u87", "ribbon" };
        c.micLabels = { "SM57", "E906", "MD421", "RE20", "U87", "RIBB" };
        // Parallel to voicingLabels, entry by entry, as with the microphone lists.
        c.voicings = { "mid", "bright", "dark", "scoop", "flat", "snap" };
        c.voicingLabels = { "MID", "BRIGHT", "DARK", "SCOOP", "FLAT", "SNAP" };
        // The three groups split the seven boxes without overlap, 1 + 5 + 1, so a new box needs a
        // place in one of them as well as in the rows.
        c.firstBoxes = { "4x12-closed" };
        c.secondBoxes = { "2x12-open", "1x12-open", "4x10-open", "2x10-open", "1x10-open" };
        c.thirdBoxes = { "2x12-vertical" };
        c.panelOrder = { 0, 3, 2, 1 };
        c.panelFlag = true;
        c.coneDefault = "paper";
        c.panelValueC = 7.0f;
        c.panelValueD = 6.0f;
        c.title = "GUITAR CAB";
        c.helpText = std::string (embedded::textOf (embedded::guitarHelpTxtData, embedded::guitarHelpTxtSize));
        c.helpFlag = 1;
        return c;
    }
}

// Compares whole names, case included, by walking the list.
bool CabCatalog::hasBox (std::string_view name) const noexcept
{
    return std::any_of (cabinets.begin(), cabinets.end(), [&] (const Box& b) { return b.name == name; });
}

const CabCatalog& CabCatalog::bass()
{
    static const CabCatalog catalog = makeBass();
    return catalog;
}

const CabCatalog& CabCatalog::guitar()
{
    static const CabCatalog catalog = makeGuitar();
    return catalog;
}

// Bass is searched first, so a name present in both catalogs would count as bass; the two sets of
// names are disjoint today. "2x12-neo" gives 1, "2x12-open" gives 2, and a name in neither gives
// 0.
int CabCatalog::kindOf (std::string_view boxName)
{
    if (bass().hasBox (boxName))
        return 1;
    return guitar().hasBox (boxName) ? 2 : 0;
}

// Any kind other than 2 gets the bass table, including the 0 that kindOf returns for an unknown
// box. Each branch has its own static, so a table is parsed only once its kind is asked for, and
// the returned reference stays valid afterwards.
const cabir::synth::Table& CabCatalog::helpFor (int kind)
{
    // Each table is copied into a text of exactly its size and parsed once.
    if (kind == 2)
    {
        static const auto table = cabir::synth::parseTable (
            std::string (embedded::textOf (embedded::guitarCabinetsTxtData, embedded::guitarCabinetsTxtSize)), {});
        return table;
    }

    static const auto table = cabir::synth::parseTable (
        std::string (embedded::textOf (embedded::cabinetsTxtData, embedded::cabinetsTxtSize)), {});
    return table;
}

// Walks the text line by line and collects the paragraphs under the heading "[key]". With key "a",
// the lines "[a]", "one", "two", "", "three", "[b]" give "one two" and "three". A key with no
// heading gives an empty list.
std::vector<std::string> CabCatalog::helpParagraphs (std::string_view text, std::string_view key)
{
    std::vector<std::string> paragraphs;
    bool inSection = false, paragraphOpen = false;
    size_t start = 0;
    while (start < text.size())
    {
        auto end = text.find ('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto line = text.substr (start, end - start);
        // Moved on before any of the continues below, which would otherwise read the same line
        // forever. For a last line without a newline this is size + 1, which ends the loop.
        start = end + 1;
        if (! line.empty() && line.back() == '\r')
            line.remove_suffix (1);

        // Skipped before the blank-line test, so a comment line in the middle of a paragraph does
        // not split it.
        if (! line.empty() && line.front() == '#')
            continue;

        // The brackets must be the first and last characters of the line; "[a] " with a trailing
        // blank is ordinary text. The length test also keeps front() and back() off an empty line.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        {
            // The next heading ends the search, so a second section with the same key is not read.
            if (inSection)
                break;
            inSection = line.substr (1, line.size() - 2) == key;
            continue;
        }

        if (! inSection)
            continue;

        // A blank line only closes the paragraph; the next text line opens a new one. Several
        // blank lines in a row therefore add no empty paragraphs.
        if (line.find_first_not_of (" \t") == std::string_view::npos)
        {
            paragraphOpen = false;
            continue;
        }

        // paragraphOpen is true only after a line has been added, so back() has an element to
        // extend.
        if (paragraphOpen)
            paragraphs.back() += " " + std::string (line);
        else
            paragraphs.emplace_back (line);
        paragraphOpen = true;
    }
    return paragraphs;
}

// An empty value passes for any list, meaning that no choice was made. Other values must match an
// entry exactly, case included: against the microphone ids, "ribbon" passes and "RIBB" does not.
bool CabCatalog::allowed (const std::vector<std::string>& list, std::string_view value)
{
    return value.empty() || std::find (list.begin(), list.end(), value) != list.end();
}

} // namespace tamsvik

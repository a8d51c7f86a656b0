/*
 * Turns the JSON text of a rig into a RigPackage. readRigJson checks size, nesting, format and
 * schema, then passes each chain element to readStage, which hands nam stages on to readModelStage
 * for controls, files, tones and blends. Faults have three strengths: a bad optional member takes
 * its default, a broken element is left out, and a broken document rule throws Rejected, which
 * discards the whole package. The tones of a stage depend on each other, so readTone collects a
 * ToneSurvey that checkDrivers judges once the last tone is read.
 */
#include "capture/model/TrovContainer.h"
#include "capture/rig/RigJson.h"
#include "capture/rig/RigPackage.h"
#include "files/FileKinds.h"

#include <cmath>
#include <set>

namespace quorvane::rigplayer
{
namespace
{
using Json = nlohmann::json;

/** Thrown inside the reader when a rule rejects the whole document; caught at the top. */
struct Rejected
{
};

// Taken from the limit of the file kind, so the two cannot drift apart.
constexpr size_t maxRigTextBytes = (size_t) tamsvik::files::maxBytesOf (tamsvik::files::FileKind::rigJson);
constexpr int maxRigNesting = 128;

bool has (const Json& v, const char* key) { return v.is_object() && v.contains (key); }

// Null stands for a missing member, a member that is no array and a v that is no object, so
// callers need a single test before looping.
const Json* arrayMember (const Json& v, const char* key)
{
    if (! v.is_object())
        return nullptr;

    const auto it = v.find (key);
    return it != v.end() && it->is_array() ? &*it : nullptr;
}

const Json* objectMember (const Json& v, const char* key)
{
    if (! v.is_object())
        return nullptr;

    const auto it = v.find (key);
    return it != v.end() && it->is_object() ? &*it : nullptr;
}

std::string httpsOnly (const std::string& url) { return url.rfind ("https://", 0) == 0 ? url : std::string(); }

// Numbers and booleans become text, so a setting of 5 is stored as "5". Nested objects and arrays
// are left out.
TextMap valueTexts (const Json& v, const char* key)
{
    TextMap map;

    if (const auto* object = objectMember (v, key))
    {
        for (auto it = object->begin(); it != object->end(); ++it)
        {
            std::string text;

            if (jsonValueText (it.value(), text))
                map[it.key()] = text;
        }
    }

    return map;
}

// An unknown kind is no error: readStage still keeps the stage, with its original text in
// kindText.
StageKind stageKindOf (const std::string& text)
{
    if (text == "nam") return StageKind::nam;
    if (text == "ir") return StageKind::ir;
    if (text == "eq") return StageKind::eq;
    return StageKind::other;
}

ControlRole roleOf (const std::string& text)
{
    if (text == "channel") return ControlRole::channel;
    if (text == "gain") return ControlRole::gain;
    if (text == "boost") return ControlRole::boost;
    if (text == "topology") return ControlRole::topology;
    return ControlRole::generic;
}

// Unlike an unknown stage kind or role, an unknown band type is a failure, and the callers then
// refuse the band.
bool bandTypeOf (const std::string& text, BandType& type)
{
    if (text == "low_shelf") type = BandType::lowShelf;
    else if (text == "bell") type = BandType::bell;
    else if (text == "high_shelf") type = BandType::highShelf;
    else if (text == "tilt") type = BandType::tilt;
    else return false;
    return true;
}

// The three fields are set together or not at all: a corner or slope that is missing, zero or
// negative leaves the default filter.
EdgeFilter readEdgeFilter (const Json& stage, const char* key)
{
    EdgeFilter filter;

    if (const auto* object = objectMember (stage, key))
    {
        const auto hz = jsonNumber (*object, "hz", 0.0);
        const auto slope = jsonInt (*object, "db_per_oct", 0);

        if (hz > 0.0 && std::isfinite (hz) && slope > 0)
        {
            filter.hz = hz;
            filter.dbPerOct = slope;
            filter.placement = jsonString (*object, "placement", "post");
        }
    }

    return filter;
}

TrustedSpan readTrusted (const Json& v)
{
    TrustedSpan trusted;

    if (const auto* object = objectMember (v, "trusted"))
    {
        trusted.loHz = jsonNumber (*object, "lo_hz", 0.0);
        trusted.hiHz = jsonNumber (*object, "hi_hz", 0.0);
        trusted.spanDb = jsonNumber (*object, "span_db", 0.0);
        trusted.loIndex = jsonInt (*object, "lo_index", 0);
        trusted.hiIndex = jsonInt (*object, "hi_index", 0);
        trusted.levels = jsonInt (*object, "levels", 0);
    }

    return trusted;
}

/** A grid outside its bounds (too many points, corners not positive, finite and ascending)
    counts as absent. */
CurveGrid readGrid (const Json& v)
{
    CurveGrid grid;

    if (const auto* object = objectMember (v, "grid"))
    {
        // Read into a separate object so that a refused grid leaves no single field behind.
        // Corners of 20000 and 20 are refused because they descend. A count of zero or less passes
        // here, but readTone asks for points > 0 before it reads curves.
        CurveGrid read;
        read.loHz = jsonNumber (*object, "f_lo", 20.0);
        read.hiHz = jsonNumber (*object, "f_hi", 20000.0);
        read.points = jsonInt (*object, "points", 0);

        const bool bounded = read.points <= maxGridPoints && std::isfinite (read.loHz) && std::isfinite (read.hiHz)
                             && read.loHz > 0.0 && read.loHz < read.hiHz;

        if (bounded)
            grid = read;
    }

    return grid;
}

// Values may be any scalar and are kept as text, while labels must be strings. Entries of other
// types are skipped, so the two lists may differ in length.
RigControl readControl (const Json& element)
{
    RigControl control;
    control.name = jsonString (element, "name", {});
    control.role = roleOf (jsonString (element, "role", "generic"));

    if (const auto* values = arrayMember (element, "values"))
        for (const auto& value : *values)
        {
            std::string text;

            if (jsonValueText (value, text))
                control.values.push_back (text);
        }

    if (const auto* labels = arrayMember (element, "labels"))
        for (const auto& label : *labels)
            if (label.is_string())
                control.labels.push_back (label.get<std::string>());

    control.sweep = jsonInt (element, "sweep", 0);
    return control;
}

// All or nothing: the result is set only at the end, so one bad member makes the whole match count
// as absent.
Optional<CleanMatch> readCleanMatch (const Json& file)
{
    Optional<CleanMatch> result;
    const auto* object = objectMember (file, "clean_match");

    if (object == nullptr)
        return result;

    CleanMatch match;
    int polarity = 0;

    // operator[] on a const object requires the key to exist, so has must come first; the same
    // holds for the lookups below.
    if (! has (*object, "lag_samples") || ! jsonIntInRange ((*object)["lag_samples"], 0, 48000, match.lagSamples))
        return result;

    // The range -1 to 1 lets 0 through, which is no polarity, hence the extra test.
    if (! has (*object, "polarity") || ! jsonIntInRange ((*object)["polarity"], -1, 1, polarity) || polarity == 0)
        return result;

    match.polarity = polarity;

    // The corners are optional: a missing member or an empty array gives a match without them. A
    // present member of the wrong shape, with more than two entries or with a corner below 1 Hz,
    // refuses the match.
    if (has (*object, "allpass_hz"))
    {
        const auto& corners = (*object)["allpass_hz"];

        if (! corners.is_array() || corners.size() > 2)
            return result;

        for (const auto& corner : corners)
        {
            if (! corner.is_number())
                return result;

            const auto hz = corner.get<double>();

            if (! std::isfinite (hz) || hz < 1.0)
                return result;

            match.allpassHz.push_back (hz);
        }
    }

    result.set (match);
    return result;
}

ModelFile readModelFile (const Json& element)
{
    ModelFile file;
    file.file = jsonString (element, "file", {});
    file.settings = valueTexts (element, "settings");
    file.inputDb = jsonNumber (element, "input_db", 0.0);
    file.outputDb = jsonNumber (element, "output_db", 0.0);

    // Scratch value for the optional members below. A value out of range leaves its member unset
    // instead of being clamped, so a lag of 50000 reads as no lag given, not as 48000.
    int value = 0;

    if (has (element, "lag_samples") && jsonIntInRange (element["lag_samples"], -48000, 48000, value))
        file.lagSamples.set (value);

    if (has (element, "input_lag_samples") && jsonIntInRange (element["input_lag_samples"], -48000, 48000, value))
        file.inputLagSamples.set (value);

    if (has (element, "polarity") && jsonIntInRange (element["polarity"], -1, 1, value) && value != 0)
        file.polarity.set (value);

    if (has (element, "epochs") && element["epochs"].is_number_unsigned()
        && jsonIntInRange (element["epochs"], 0, 2147483647, value))
        file.epochs.set (value);

    if (has (element, "esr") && element["esr"].is_number())
    {
        const auto esr = element["esr"].get<double>();

        if (std::isfinite (esr) && esr >= 0.0)
            file.esr.set (esr);
    }

    file.cleanMatch = readCleanMatch (element);
    return file;
}

// May fill part of band before it returns false; callers must then drop it.
bool readFixedBand (const Json& element, Band& band)
{
    if (! element.is_object() || ! bandTypeOf (jsonString (element, "type", {}), band.type))
        return false;

    band.hz = jsonNumber (element, "hz", 0.0);
    band.q = jsonNumber (element, "q", 0.0);
    band.gainDb = jsonNumber (element, "gain_db", 0.0);

    // Written as a negated condition so that a NaN, which fails every comparison, would be refused
    // too.
    if (! (band.hz > 0.0 && band.q > 0.0 && std::isfinite (band.gainDb)))
        return false;

    if (band.type == BandType::tilt)
    {
        // Clamped to 0 to 1: a pivot of 1.7 becomes 1.0 and -0.2 becomes 0.0. A missing one is
        // 0.5.
        const auto pivot = jsonNumber (element, "pivot", 0.5);
        band.pivot = pivot > 0.0 ? std::min (pivot, 1.0) : 0.0;
    }
    else
        band.pivot = 0.5;

    return true;
}

// In place of one gain, a swept band has a required pair of end gains in range_db. Its corner and
// Q may also have values of their own at both ends.
bool readSweptBand (const Json& element, SweptBand& band)
{
    if (! element.is_object() || ! bandTypeOf (jsonString (element, "type", {}), band.type))
        return false;

    band.hz = jsonNumber (element, "hz", 0.0);
    band.q = jsonNumber (element, "q", 0.0);

    if (! (band.hz > 0.0 && band.q > 0.0))
        return false;

    if (! jsonNumberPair (element, "range_db", band.rangeLoDb, band.rangeHiDb))
        return false;

    if (band.type == BandType::tilt && has (element, "pivot"))
    {
        if (! element["pivot"].is_number())
            return false;

        band.pivot = element["pivot"].get<double>();
    }

    // Reads an optional pair of end values. An absent key succeeds and leaves lo and hi as they
    // were; a present one must hold two positive numbers.
    const auto readEnds = [&element] (const char* key, double centre, double& lo, double& hi)
    {
        if (! has (element, key))
            return true;

        if (! jsonNumberPair (element, key, lo, hi) || ! (lo > 0.0) || ! (hi > 0.0))
            return false;

        // An end equal to the centre is stored as 0, which cannot be confused with a real end
        // because those must be positive. With hz 800 and hz_at [800, 1200], hzAtLo is 0 and
        // hzAtHi is 1200.
        if (lo == centre) lo = 0.0;
        if (hi == centre) hi = 0.0;
        return true;
    };

    if (! readEnds ("hz_at", band.hz, band.hzAtLo, band.hzAtHi) || ! readEnds ("q_at", band.q, band.qAtLo, band.qAtHi))
        return false;

    // readSweptSections has already rejected an hz_by that is empty or no string, so an empty
    // result means the key is missing.
    band.hzBy = jsonString (element, "hz_by", {});
    return true;
}

/** What the tones of one stage tell each other, for the checks made after all of them. */
struct ToneSurvey
{
    // One entry for each named tone, including tones that readTone then leaves out.
    struct Named
    {
        std::string name;
        bool hasFilterPositions = false;
        bool filterPositionsCarryQ = false;
    };

    // One entry for each section that names a driving tone through hz_by.
    struct Driven
    {
        std::string hzBy;
        bool hasQAt = false;
    };

    // A vector rather than a map, because checkDrivers has to notice two tones of the same name.
    std::vector<Named> names;
    std::vector<Driven> drivers;
};

enum class PositionSort { none, filter, band, curve };

/** The one kind that every position of a tone carries (mixed kinds are refused),
    and whether its filter positions carry a Q. */
PositionSort sortOfPositions (const Json* positions, bool& carriesQ)
{
    auto sort = PositionSort::none;
    carriesQ = false;

    if (positions == nullptr)
        return sort;

    for (const auto& position : *positions)
    {
        // Entries that are no objects, and those below without any of the three members, have no
        // say in the kind of the tone.
        if (! position.is_object())
            continue;

        // A single position may describe itself in one way only.
        const int sorts = (int) has (position, "sections") + (int) has (position, "db") + (int) has (position, "hz");

        if (sorts > 1)
            throw Rejected {};

        // Sections inside a position are fixed bands, so members that belong to swept bands reject
        // the document.
        if (const auto* sections = arrayMember (position, "sections"))
            for (const auto& section : *sections)
                if (section.is_object()
                    && (has (section, "range_db") || has (section, "hz_at") || has (section, "q_at") || has (section, "hz_by")))
                    throw Rejected {};

        // Goes by the presence of the key, not its type: a "sections" member that is no array
        // still makes a band position, which readBandPosition refuses later.
        const auto own = has (position, "hz") ? PositionSort::filter
                       : has (position, "sections") ? PositionSort::band
                       : has (position, "db") ? PositionSort::curve : PositionSort::none;

        if (own == PositionSort::none)
            continue;

        if (sort != PositionSort::none && sort != own)
            throw Rejected {};

        sort = own;
        // One filter position with a Q is enough to make Q required in all of them, as
        // readFilterPosition then demands it.
        carriesQ = carriesQ || (own == PositionSort::filter && has (position, "q"));
    }

    return sort;
}

/** A filter position's corner (and Q, when the tone carries them) and its place on the sweep. */
bool readFilterPosition (const Json& entry, const ToneControl& tone, bool carriesQ, bool anyKept, double previousNorm,
                         TonePosition& position)
{
    position.hz = jsonNumber (entry, "hz", 0.0);
    position.q = jsonNumber (entry, "q", 0.0);

    bool ok = std::isfinite (position.hz) && position.hz > 0.0;
    ok = ok && (! carriesQ || (std::isfinite (position.q) && position.q > 0.0));

    // position.norm was filled in by readPositions. Places on the sweep lie within 0 to 1 and rise
    // strictly from one kept position to the next: after 0 and 0.5, another 0.5 fails. anyKept
    // exempts the first.
    if (ok && tone.sweep > 0)
    {
        ok = has (entry, "norm") && entry["norm"].is_number() && std::isfinite (position.norm) && position.norm >= 0.0 && position.norm <= 1.0
             && (! anyKept || position.norm > previousNorm);
    }

    return ok;
}

/** A band position's fixed sections. */
bool readBandPosition (const Json& entry, TonePosition& position)
{
    const auto* sections = arrayMember (entry, "sections");

    // An empty array passes and gives a position without bands; a missing one, or one of another
    // type, fails.
    if (sections == nullptr)
        return false;

    for (const auto& section : *sections)
    {
        Band band;

        // One broken section fails the position, and with it the whole tone.
        if (! readFixedBand (section, band))
            return false;

        position.bands.push_back (band);
    }

    return true;
}

/** The positions of a tone of filters, bands or a grid; false when one is broken. */
bool readPositions (const Json& positions, ToneControl& tone, PositionSort sort, bool carriesQ)
{
    // Both describe the last kept position, so an entry that is skipped does not restrict the norm
    // of the next one.
    double previousNorm = -1.0;
    bool anyKept = false;

    for (const auto& entry : positions)
    {
        if (! entry.is_object())
            continue;

        TonePosition position;
        position.value = jsonString (entry, "value", {});
        position.label = jsonString (entry, "label", {});

        if (tone.sweep > 0)
            position.norm = jsonNumber (entry, "norm", 0.0);

        if (sort == PositionSort::filter)
        {
            if (! readFilterPosition (entry, tone, carriesQ, anyKept, previousNorm, position))
                return false;
        }
        else if (sort == PositionSort::band)
        {
            if (! readBandPosition (entry, position))
                return false;
        }
        else
        {
            position.levelDb = jsonNumber (entry, "level_db", 0.0);

            if (const auto* db = arrayMember (entry, "db"))
                for (const auto& value : *db)
                    if (value.is_number())
                        position.dbCurve.push_back (value.get<double>());

            // A curve must have one level per grid point. Non-numbers were dropped above, so 100
            // points with one null leave 99 values, and the position is skipped without failing
            // the tone.
            if ((int) position.dbCurve.size() != tone.grid.points)
                continue;
        }

        // Tested after the reading above, so a broken filter or band position fails the tone even
        // when it has no value.
        if (position.value.empty())
            continue;

        previousNorm = position.norm;
        anyKept = true;
        tone.positions.push_back (std::move (position));
    }

    return true;
}

/** The swept sections of a tone and the controls that drive them; false when one is broken. */
bool readSweptSections (const Json& sections, ToneControl& tone, ToneSurvey& survey)
{
    // A pass of its own before any band is read: the loop below stops at the first broken section,
    // yet checkDrivers must hear of every driver, even those of a tone that is left out.
    for (const auto& section : sections)
    {
        if (! section.is_object() || ! has (section, "hz_by"))
            continue;

        const auto& hzBy = section["hz_by"];

        // A corner follows either another tone or its own end values, so hz_by beside hz_at
        // rejects the document.
        if (! hzBy.is_string() || hzBy.get<std::string>().empty() || has (section, "hz_at"))
            throw Rejected {};

        survey.drivers.push_back ({ hzBy.get<std::string>(), has (section, "q_at") });
    }

    for (const auto& section : sections)
    {
        SweptBand band;

        if (! readSweptBand (section, band))
            return false;

        tone.sweptBands.push_back (band);
    }

    return true;
}

// Compares exact text, so "1" and "1.0" differ. Kept positions have a value, so an empty text
// matches none.
bool hasPositionValue (const ToneControl& tone, const std::string& value)
{
    bool found = false;

    for (const auto& position : tone.positions)
        found = found || position.value == value;

    return found;
}

/** Reads one tone; false when the tone is left out. Throws Rejected for the rules that
    reject the whole document. */
bool readTone (const Json& element, ToneControl& tone, ToneSurvey& survey)
{
    if (has (element, "positions") && has (element, "sections"))
        throw Rejected {};

    tone.name = jsonString (element, "name", {});
    tone.sweep = jsonInt (element, "sweep", 0);
    tone.placement = jsonString (element, "placement", "post");
    tone.reference = jsonString (element, "reference", {});
    tone.defaultValue = jsonString (element, "default", {});
    tone.operatingPoint = valueTexts (element, "operating_point");
    tone.trusted = readTrusted (element);
    tone.grid = readGrid (element);

    const auto* positions = arrayMember (element, "positions");
    bool carriesQ = false;
    const auto sort = sortOfPositions (positions, carriesQ);

    // Recorded before the tone is judged, so that a reference to a tone left out later is still
    // checked against the document rules.
    if (! tone.name.empty())
        survey.names.push_back ({ tone.name, sort == PositionSort::filter, carriesQ });

    // This kind is found only in an existing array, so positions is not null here.
    if (sort == PositionSort::filter)
    {
        // A named tone of filters names each position once.
        if (! tone.name.empty())
        {
            std::set<std::string> seen;

            for (const auto& position : *positions)
            {
                const auto value = position.is_object() ? jsonString (position, "value", {}) : std::string();

                if (! value.empty() && ! seen.insert (value).second)
                    throw Rejected {};
            }
        }

        // Whatever the document says of these three is overridden for filter positions.
        tone.placement = "post";
        tone.grid = {};
        tone.trusted = {};
    }

    if (positions != nullptr)
    {
        // A norm must be present exactly when the tone has a sweep; either mismatch rejects the
        // whole document, not just the tone.
        for (const auto& position : *positions)
            if (position.is_object() && has (position, "norm") != (tone.sweep > 0))
                throw Rejected {};

        if (sort == PositionSort::band && tone.sweep > 0)
            throw Rejected {};
    }

    bool valid = true;

    // Curves need a usable grid. Without one the positions are not read, the list stays empty and
    // the count check below leaves the tone out.
    if (positions != nullptr && (sort == PositionSort::filter || sort == PositionSort::band || tone.grid.points > 0))
        valid = readPositions (*positions, tone, sort, carriesQ);

    // The call stands left of && so that it runs whatever valid holds, because it also feeds the
    // survey and may throw.
    if (const auto* sections = arrayMember (element, "sections"))
        valid = readSweptSections (*sections, tone, survey) && valid;

    if (valid && ! tone.sweptBands.empty())
    {
        // For swept bands the reference is a place on the sweep: with a sweep of 10, both 0 and 10
        // pass and 11 fails.
        const auto reference = parseShortDecimal (tone.reference);
        valid = tone.sweep >= 1 && reference >= 0 && reference <= tone.sweep;
    }

    // For positions the reference must name one that was kept, since a skipped position cannot
    // serve.
    if (valid && ! tone.positions.empty())
        valid = hasPositionValue (tone, tone.reference);

    // A default that names no kept position is dropped without refusing the tone.
    if (tone.sweep < 1 && ! tone.defaultValue.empty() && ! tone.positions.empty() && ! hasPositionValue (tone, tone.defaultValue))
        tone.defaultValue.clear();

    // A single position leaves nothing to choose between, so tones without swept bands need at
    // least two.
    if (tone.sweptBands.empty() && tone.positions.size() < 2)
        valid = false;

    // Exactly one of the two lists must be filled.
    return valid && ! tone.name.empty() && (tone.positions.empty() != tone.sweptBands.empty());
}

// The first position can speak for all, because sortOfPositions refuses mixed kinds and
// readFilterPosition demands a positive corner.
bool isFilterPositionTone (const ToneControl& tone)
{
    return ! tone.positions.empty() && tone.sweptBands.empty() && tone.positions.front().hz > 0.0;
}

// Works in three steps: it checks the survey in both directions, resolves each link among the
// tones that were kept, and drops filter tones that drive nothing. The first step can reject the
// document; the last only shortens the list.
void checkDrivers (std::vector<ToneControl>& tones, const ToneSurvey& survey)
{
    for (const auto& driver : survey.drivers)
    {
        int count = 0;
        const ToneSurvey::Named* named = nullptr;

        for (const auto& n : survey.names)
            if (n.name == driver.hzBy)
            {
                ++count;
                named = &n;
            }

        // Testing count first guards the pointer, which is null when no name matched. The last
        // condition refuses a Q that would come from both the driver and the section's own q_at.
        if (count != 1 || ! named->hasFilterPositions || (driver.hasQAt && named->filterPositionsCarryQ))
            throw Rejected {};
    }

    // The other direction: a named tone of filters must drive exactly one section, so neither an
    // idle one nor one shared by two sections is accepted.
    for (const auto& named : survey.names)
    {
        if (! named.hasFilterPositions)
            continue;

        int count = 0;

        for (const auto& driver : survey.drivers)
            count += driver.hzBy == named.name ? 1 : 0;

        if (count != 1)
            throw Rejected {};
    }

    for (auto& tone : tones)
    {
        for (auto& band : tone.sweptBands)
        {
            if (band.hzBy.empty())
                continue;

            // Looks among the kept tones, so this stays null when the driver was in the document
            // but readTone left it out.
            const ToneControl* driver = nullptr;

            for (const auto& t : tones)
                if (t.name == band.hzBy)
                    driver = &t;

            const TonePosition* position = nullptr;

            if (driver != nullptr)
                for (const auto& p : driver->positions)
                    if (p.value == driver->reference)
                        position = &p;

            // The link holds only if the driver's reference position has the very corner of the
            // band. With a band at 800 Hz, a reference position at 800 keeps the link; one at 750
            // clears hzBy and the band stays without a driver. An agreeing corner with a different
            // Q rejects the document.
            if (driver != nullptr && position != nullptr && position->hz == band.hz)
            {
                if (position->q > 0.0 && position->q != band.q)
                    throw Rejected {};
            }
            else
                band.hzBy.clear();
        }
    }

    // Holds copies of the names, as the tones are moved out below.
    std::set<std::string> driving;

    for (const auto& tone : tones)
        for (const auto& band : tone.sweptBands)
            if (! band.hzBy.empty())
                driving.insert (band.hzBy);

    std::vector<ToneControl> kept;

    // The other kinds of tone stay in any case, and the order of the kept ones does not change.
    for (auto& tone : tones)
        if (! isFilterPositionTone (tone) || driving.count (tone.name) != 0)
            kept.push_back (std::move (tone));

    tones = std::move (kept);
}

bool readBlend (const Json& element, BlendControl& blend)
{
    blend.name = jsonString (element, "name", {});
    blend.sweep = jsonInt (element, "sweep", 0);
    blend.reference = jsonString (element, "reference", {});
    blend.dryEnd = jsonString (element, "dry_end", {});
    blend.defaultValue = jsonString (element, "default", {});
    blend.law = jsonString (element, "law", "linear");
    blend.gainsMeasured = jsonBool (element, "gains_measured", false);
    // Only the sign counts: -5 becomes -1, while 0 and a missing value become 1.
    blend.polarity = jsonInt (element, "polarity", 1) < 0 ? -1 : 1;
    blend.operatingPoint = valueTexts (element, "operating_point");
    blend.trusted = readTrusted (element);
    blend.grid = readGrid (element);
    blend.dryLevelDb = jsonNumber (element, "dry_level_db", 0.0);

    if (const auto* dry = arrayMember (element, "dry"))
        for (const auto& value : *dry)
            if (value.is_number())
                blend.dryCurve.push_back (value.get<double>());

    if (const auto* positions = arrayMember (element, "positions"))
    {
        // The same rule as for tones, checked over the whole array before any position is stored.
        for (const auto& position : *positions)
            if (position.is_object() && has (position, "norm") != (blend.sweep > 0))
                throw Rejected {};

        for (const auto& entry : *positions)
        {
            if (! entry.is_object())
                continue;

            // Without a sweep a position must state both gains. With one, a missing gain takes the
            // default below, -120 dB for dry and 0 dB for wet.
            if (blend.sweep < 1 && ! (has (entry, "dry_db") && has (entry, "wet_db")))
                continue;

            BlendPosition position;
            position.value = jsonString (entry, "value", {});
            position.label = jsonString (entry, "label", {});

            if (blend.sweep > 0)
                position.norm = jsonNumber (entry, "norm", 0.0);

            position.dryDb = jsonNumber (entry, "dry_db", -120.0);
            position.wetDb = jsonNumber (entry, "wet_db", 0.0);

            if (! position.value.empty())
                blend.positions.push_back (std::move (position));
        }
    }

    return ! blend.name.empty() && ! blend.positions.empty();
}

// Uses the slot and gear model of the stage and the name and id of the rig, so all of these must
// be read before the call.
void readModelStage (const Json& element, const RigPackage& rig, RigStage& stage)
{
    auto& models = stage.models;
    models.displayName = stage.gearModel.empty() ? rig.name : stage.gearModel;
    models.rigId = rig.rigId;
    models.slot = stage.slot;

    if (const auto* controls = arrayMember (element, "controls"))
        for (const auto& c : *controls)
            if (c.is_object())
            {
                auto control = readControl (c);

                // A control without a name or without any readable value is left out.
                if (! control.name.empty() && ! control.values.empty())
                    models.controls.push_back (std::move (control));
            }

    if (const auto* files = arrayMember (element, "files"))
        for (const auto& f : *files)
            if (f.is_object())
            {
                auto file = readModelFile (f);

                if (! file.file.empty())
                    models.modelFiles.push_back (std::move (file));
            }

    // Made anew for each stage, so hz_by can refer only to tones of the same stage.
    ToneSurvey survey;

    if (const auto* tones = arrayMember (element, "tone"))
        for (const auto& t : *tones)
            if (t.is_object())
            {
                ToneControl tone;

                // A tone that is refused here may still have added to the survey.
                if (readTone (t, tone, survey))
                    stage.tones.push_back (std::move (tone));
            }

    // Has to wait for the last tone, because a section may name a driver that comes after it in
    // the array.
    checkDrivers (stage.tones, survey);

    if (const auto* blends = arrayMember (element, "blend"))
        for (const auto& b : *blends)
            if (b.is_object())
            {
                BlendControl blend;

                if (readBlend (b, blend))
                    stage.blends.push_back (std::move (blend));
            }
}

// Reads the members common to all kinds first and then those of its own kind. A Rejected thrown
// further down passes through to readRigJson.
RigStage readStage (const Json& element, const RigPackage& rig)
{
    RigStage stage;
    stage.kindText = jsonString (element, "kind", {});
    stage.kind = stageKindOf (stage.kindText);
    stage.slot = jsonString (element, "slot", {});

    if (const auto* gear = objectMember (element, "gear"))
    {
        stage.gearMake = jsonString (*gear, "make", {});
        stage.gearModel = jsonString (*gear, "model", {});
        stage.gearType = jsonString (*gear, "type", {});
        stage.gearYear = jsonInt (*gear, "year", 0);
        stage.gearSerial = jsonString (*gear, "serial_number", {});
        stage.gearDesignedIn = jsonString (*gear, "designed_in", {});
        stage.gearMadeIn = jsonString (*gear, "made_in", {});
        stage.gearUrl = httpsOnly (jsonString (*gear, "url", {}));
    }

    stage.toneType = jsonString (element, "tone_type", {});
    stage.voicing = jsonString (element, "voicing", {});
    stage.circuit = jsonString (element, "circuit", {});
    stage.inputDb = jsonNumber (element, "input_db", 0.0);
    stage.outputDb = jsonNumber (element, "output_db", 0.0);
    stage.highPass = readEdgeFilter (element, "high_pass");
    stage.lowPass = readEdgeFilter (element, "low_pass");

    switch (stage.kind)
    {
        // Here "files" is a list of plain strings, whereas nam stages list objects under the same
        // key.
        case StageKind::ir:
            if (const auto* files = arrayMember (element, "files"))
                for (const auto& f : *files)
                    if (f.is_string())
                        stage.irFiles.push_back (f.get<std::string>());
            break;

        case StageKind::eq:
            stage.eqModel = jsonString (element, "model", {});
            stage.toneOnly = jsonBool (element, "tone_only", false);
            stage.showCurve = jsonBool (element, "show_curve", true);
            stage.eqDefaults = valueTexts (element, "defaults");

            if (const auto* hidden = arrayMember (element, "hidden"))
                for (const auto& h : *hidden)
                    if (h.is_string())
                        stage.eqHidden.push_back (h.get<std::string>());
            break;

        case StageKind::nam:
            readModelStage (element, rig, stage);
            break;

        // Unknown kinds keep their place in the chain with the common members only.
        case StageKind::other:
            break;
    }

    return stage;
}
} // namespace

// isRig may be null. It becomes true once the format matches and a chain array is found, even an
// empty one, and goes back to false when a rule rejects the document.
RigPackage readRigJson (const std::string& text, bool* isRig)
{
    if (isRig != nullptr)
        *isRig = false;

    RigPackage rig;

    // Both checks come before parsing, so text that is too large or too deep never becomes a tree.
    if (text.size() > maxRigTextBytes || ! quorvane::nam::jsonDepthWithin (text.data(), text.data() + text.size(), maxRigNesting))
        return rig;

    const auto document = Json::parse (text, nullptr, false);

    if (document.is_discarded() || ! document.is_object())
        return rig;

    if (jsonString (document, "format", {}) != "tamsvikrig")
        return rig;

    int schema = 0;

    // A missing schema is accepted; a present one must be an integer from 1 to 5.
    if (has (document, "schema") && ! jsonIntInRange (document["schema"], 1, 5, schema))
        return rig;

    rig.rigId = jsonString (document, "rig_id", {});
    rig.familyId = jsonString (document, "family_id", {});
    rig.name = jsonString (document, "name", {});
    rig.modeledBy = jsonString (document, "modeled_by", {});
    rig.picture = jsonString (document, "picture", {});
    rig.url = httpsOnly (jsonString (document, "url", {}));

    const auto* chain = arrayMember (document, "chain");

    // The package returned here already holds the name and ids, so isRig, still false, is what
    // tells the caller that there is no chain.
    if (chain == nullptr)
        return rig;

    if (isRig != nullptr)
        *isRig = true;

    try
    {
        // Each stage is read with the rig as it stands, so the name and id above must be set
        // before this loop.
        for (const auto& element : *chain)
            if (element.is_object())
                rig.chain.push_back (readStage (element, rig));
    }
    catch (const Rejected&)
    {
        if (isRig != nullptr)
            *isRig = false;

        // Returns a fresh package, so neither the stages read so far nor the name and ids survive
        // a rejection.
        return {};
    }

    return rig;
}

} // namespace quorvane::rigplayer

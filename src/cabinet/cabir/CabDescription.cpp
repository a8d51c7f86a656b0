/*
 * Turns a cabinet state into a small TOML text and back. write() clamps the state's numbers to the
 * ranges that read() tests, fills a document tree in a fixed order and renders it. read() parses
 * the text, starts from a default state and overwrites the values it finds, collecting findings on
 * the way instead of stopping at the first. An absent key therefore keeps its default. parse()
 * puts a catalog check on top of read(). Both directions share the name table for the back and the
 * Range constants.
 */
#include "cabinet/cabir/CabDescription.h"

#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/toml/Toml.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

namespace
{
    // The index is State::Back plus one, because own is -1: open = 2 sits at index 3. write() and
    // read() both rely on that shift, so the order here must follow the enum.
    constexpr const char* backNames[] = { "own", "closed", "ported", "open", "half" };

    // The ranges that read() accepts; write() clamps to them so that every
    // written text reads back.
    struct Range
    {
        double lo, hi;
        // NaN has to be let through by hand: std::max (lo, NaN) gives lo, so without the test a
        // NaN would be written as the lower bound. An infinity does become a bound.
        double clamp (double v) const { return std::isnan (v) ? v : std::min (hi, std::max (lo, v)); }
        // Both bounds are inside. A NaN fails both comparisons and so counts as out of range.
        bool contains (double v) const { return v >= lo && v <= hi; }
    };

    constexpr Range hornDbRange { -12.0, 0.0 }, blendRange { 0.0, 1.0 }, offsetRange { -1.5, 1.5 },
                    distanceRange { 0.001, 2.0 }, angleRange { 0.0, 90.0 }, shiftRange { -2.0, 2.0 },
                    highPassRange { 0.0, 2000.0 }, lowPassRange { 0.0, 24000.0 }, slopeRange { 6.0, 48.0 },
                    hzRange { 20.0, 20000.0 }, dbRange { -24.0, 24.0 }, qRange { 0.1, 20.0 };

    // Lies below 2^53, so an integer within this limit converts to double without rounding.
    constexpr double integerLimit = 900719925474099.0;

    /** A whole number, rounded half away from zero; none when not finite. */
    std::optional<TomlValue> wholeNumber (double v, Range range)
    {
        // Clamping first turns an infinity into a bound and keeps the later cast to int64_t in
        // range, which leaves NaN as the one value the finite test has to stop. With the horn
        // range, -3.5 becomes -4 and -40 becomes -12.
        v = range.clamp (v);
        if (! std::isfinite (v))
            return std::nullopt;
        return TomlValue::integer ((int64_t) std::round (v));
    }

    // Adds values to tables and remembers in ok that a whole number could not be formed. Adding
    // goes on after such a failure with that key left out; write() looks at ok once, after
    // everything has been added.
    struct DocumentBuilder
    {
        bool ok = true;

        void add (TomlTable& t, const char* key, TomlValue v) { t.insert (key, std::move (v)); }
        void decimal (TomlTable& t, const char* key, double v, int places, Range range)
        {
            add (t, key, TomlValue::decimal (range.clamp (v), places));
        }
        void whole (TomlTable& t, const char* key, double v, Range range)
        {
            if (auto value = wholeNumber (v, range))
                add (t, key, std::move (*value));
            else
                ok = false;
        }
    };

    // The shift between the takes is not part of a Mic, so write() adds it to take b's table after
    // this returns. For take a an empty model can be left out because its default is empty too.
    TomlTable micTable (DocumentBuilder& b, const cabir::State::Mic& mic, bool writeEmptyModel)
    {
        TomlTable t;
        b.add (t, "on", TomlValue::boolean (mic.on));
        // An empty model of take b is written, since a missing key reads as its default model.
        if (! mic.model.empty() || writeEmptyModel)
            b.add (t, "model", TomlValue::string (mic.model));
        b.decimal (t, "x", mic.x, 3, offsetRange);
        b.decimal (t, "y", mic.y, 3, offsetRange);
        b.decimal (t, "distance", mic.distance, 3, distanceRange);
        b.decimal (t, "angle", mic.angle, 1, angleRange);
        return t;
    }

    //==============================================================================
    /** Typed reading of one table, recording findings in the shared list. */
    struct TypedReader
    {
        // Held by reference, so the TomlReader must outlive this wrapper. Its finish() is left to
        // the code that created it and comes after the last lookup.
        TomlReader& reader;

        /** The number at key when present, of the right kind and in range. */
        std::optional<double> number (const char* key, Range range)
        {
            const auto* v = reader.find (key);
            if (v == nullptr)
                return std::nullopt;

            double value = 0.0;
            // An integer is accepted where a decimal is expected, so "x = 0" and "x = 0.0" read
            // alike.
            if (v->kind() == TomlValue::Kind::integer)
            {
                const auto n = v->asInteger();
                if (n > (int64_t) integerLimit || n < -(int64_t) integerLimit)
                    return reportRange (key, *v);
                value = (double) n;
            }
            else if (v->kind() == TomlValue::Kind::decimal)
                value = v->asDecimal().toDouble();
            else
            {
                reader.report (TomlError::wrongKind, key, *v);
                return std::nullopt;
            }

            if (! range.contains (value))
                return reportRange (key, *v);
            return value;
        }

        // Stricter than number(): a decimal such as -3.0 is a wrong kind here even though its
        // value is whole. write() fills the keys read this way through whole(), which makes
        // integers.
        std::optional<int64_t> integer (const char* key, Range range)
        {
            const auto* v = reader.find (key);
            if (v == nullptr)
                return std::nullopt;
            if (v->kind() != TomlValue::Kind::integer)
            {
                reader.report (TomlError::wrongKind, key, *v);
                return std::nullopt;
            }
            if (! range.contains ((double) v->asInteger()))
            {
                reportRange (key, *v);
                return std::nullopt;
            }
            return v->asInteger();
        }

        void boolean (const char* key, bool& target)
        {
            if (const auto* v = reader.find (key))
            {
                if (v->kind() == TomlValue::Kind::boolean)
                    target = v->asBoolean();
                else
                    reader.report (TomlError::wrongKind, key, *v);
            }
        }

        // Leaves target untouched when the key is absent or its value is refused, so the default
        // already in the state stands.
        void number (const char* key, Range range, double& target)
        {
            if (auto v = number (key, range))
                target = *v;
        }

        /** The sub-table at key, or none (a finding when present but no table). */
        const TomlValue* table (const char* key)
        {
            const auto* v = reader.find (key);
            if (v != nullptr && v->kind() != TomlValue::Kind::table)
            {
                reader.report (TomlError::wrongKind, key, *v);
                return nullptr;
            }
            return v;
        }

        // Returns an empty number so that number() can report and give up in one statement;
        // integer() returns another type and ignores the result.
        std::optional<double> reportRange (const char* key, const TomlValue& v)
        {
            reader.report (TomlError::outOfRange, key, v);
            return std::nullopt;
        }
    };

    // shift is non-null for take b alone: the delay sits in the [mic.b] table but belongs to the
    // whole state. Under take a the key is not looked up.
    void readMic (TomlReader& parent, const char* key, const TomlValue& value, cabir::State::Mic& mic, double* shift)
    {
        auto reader = parent.subReader (key, value);
        TypedReader r { reader };
        r.boolean ("on", mic.on);
        reader.readString ("model", mic.model);
        r.number ("x", offsetRange, mic.x);
        r.number ("y", offsetRange, mic.y);
        r.number ("distance", distanceRange, mic.distance);
        r.number ("angle", angleRange, mic.angle);
        if (shift != nullptr)
            r.number ("shift", shiftRange, *shift);
        reader.finish();
    }

    // Moves a slope to the nearest of 6, 12, 24 and 48. The limits are the midpoints and a tie
    // goes up: 17 gives 12, 18 gives 24.
    int snapSlope (int64_t slope)
    {
        if (slope < 9)  return 6;
        if (slope < 18) return 12;
        if (slope < 36) return 24;
        return 48;
    }
}

//==============================================================================
std::string CabDescription::write (const cabir::State& state)
{
    DocumentBuilder b;
    TomlDocument document;
    auto& root = document.root;

    b.add (root, "cabir", TomlValue::integer (1));
    b.add (root, "box", TomlValue::string (state.box));
    // The clamp keeps the index inside the five names whatever int the state holds: 2 gives index
    // 3, "open", and 7 is treated as 3, "half".
    b.add (root, "back", TomlValue::string (backNames[std::clamp (state.back, -1, 3) + 1]));
    // Empty names and a false wall are left out, because they equal the defaults that read()
    // starts from.
    if (! state.speaker.empty())
        b.add (root, "speaker", TomlValue::string (state.speaker));
    if (state.wall)
        b.add (root, "wall", TomlValue::boolean (true));
    if (! state.cone.empty())
        b.add (root, "cone", TomlValue::string (state.cone));
    if (! state.room.empty())
        b.add (root, "room", TomlValue::string (state.room));
    b.add (root, "horn", TomlValue::boolean (state.horn));
    b.whole (root, "horn_db", state.horn_db, hornDbRange);
    b.decimal (root, "blend", state.blend, 3, blendRange);
    b.add (root, "align", TomlValue::boolean (state.align));
    b.add (root, "invert", TomlValue::boolean (state.invert));

    // The root entries alone, so that the mic header is found where it is
    // written and never inside a text value.
    const auto rootText = TomlWriter::write (document);

    TomlTable mic;
    mic.insert ("a", TomlValue::table (micTable (b, state.mic_a, false)));
    auto micB = micTable (b, state.mic_b, true);
    b.decimal (micB, "shift", state.shift, 3, shiftRange);
    mic.insert ("b", TomlValue::table (std::move (micB)));
    b.add (root, "mic", TomlValue::table (std::move (mic)));

    // An untouched filter section is left out as a whole and read() then keeps the default Eq. One
    // changed field is enough to write the complete table.
    if (state.eq != cabir::State::Eq {})
    {
        TomlTable eq;
        b.add (eq, "on", TomlValue::boolean (state.eq.on));
        b.whole (eq, "high_pass", state.eq.high_pass, highPassRange);
        b.whole (eq, "low_pass", state.eq.low_pass, lowPassRange);
        b.whole (eq, "high_pass_slope", state.eq.high_pass_slope, slopeRange);
        b.whole (eq, "low_pass_slope", state.eq.low_pass_slope, slopeRange);

        const char* bellKeys[] = { "bell1", "bell2", "bell3" };
        for (size_t i = 0; i < 3; ++i)
        {
            TomlTable bell;
            b.whole (bell, "hz", state.eq.bells[i].hz, hzRange);
            b.decimal (bell, "db", state.eq.bells[i].db, 1, dbRange);
            b.decimal (bell, "q", state.eq.bells[i].q, 2, qRange);
            eq.insert (bellKeys[i], TomlValue::table (std::move (bell)));
        }
        b.add (root, "eq", TomlValue::table (std::move (eq)));
    }

    // A NaN in a whole number left its key out, and such a text would read back with the default
    // in its place, so no text is given at all.
    if (! b.ok)
        return {};

    auto text = TomlWriter::write (document);
    if (! text || ! rootText)
        return {};

    // The writer gives the intermediate table its own empty header; the text goes
    // straight from the root entries to [mic.a].
    static constexpr std::string_view emptyMicHeader = "\n[mic]\n\n[mic.a]";
    const auto at = rootText->size();
    // The text must begin with exactly the root entries and the two headers, or the cut below
    // would hit other characters. The first comparison also proves that the text is at least that
    // long, without which the second compare() could throw.
    if (text->compare (0, at, *rootText) != 0 || text->compare (at, emptyMicHeader.size(), emptyMicHeader) != 0)
        return {};
    // Keeps the line break at this position and removes the seven characters after it: "[mic]" and
    // two line breaks. The root entries are then followed by one line break and [mic.a].
    text->erase (at + 1, 7);

    return *text;
}

std::optional<cabir::State> CabDescription::read (std::string_view text)
{
    auto parsed = TomlParser::parse (text);
    if (! std::holds_alternative<TomlDocument> (parsed))
        return std::nullopt;

    const auto& document = std::get<TomlDocument> (parsed);
    cabir::State state;
    // This name and the three numbers below are held apart from the state because they are
    // converted at the end: a name to an enum value, an int64_t to a double or to one of four
    // slopes. Their defaults match those of State.
    std::string backName = "own";
    int64_t hornLevel = 0;
    int64_t highSlope = 12, lowSlope = 12;

    std::vector<TomlError> findings;
    TomlReader reader (document.root, findings, true);
    TypedReader r { reader };

    if (const auto* version = reader.find ("cabir", false))
    {
        if (version->kind() != TomlValue::Kind::integer)
            reader.report (TomlError::wrongKind, "cabir", *version);
        else if (version->asInteger() != 1)
            reader.report (TomlError::outOfRange, "cabir", *version);
    }
    reader.requireString ("box", state.box);
    reader.readString ("back", backName);
    reader.readString ("speaker", state.speaker);
    r.boolean ("wall", state.wall);
    reader.readString ("cone", state.cone);
    reader.readString ("room", state.room);
    r.boolean ("horn", state.horn);
    if (auto v = r.integer ("horn_db", hornDbRange))
        hornLevel = *v;
    r.number ("blend", blendRange, state.blend);
    r.boolean ("align", state.align);
    r.boolean ("invert", state.invert);

    if (const auto* mic = r.table ("mic"))
    {
        auto micReader = reader.subReader ("mic", *mic);
        TypedReader m { micReader };
        if (const auto* a = m.table ("a"))
            readMic (micReader, "a", *a, state.mic_a, nullptr);
        if (const auto* b = m.table ("b"))
            readMic (micReader, "b", *b, state.mic_b, &state.shift);
        micReader.finish();
    }

    if (const auto* eq = r.table ("eq"))
    {
        auto eqReader = reader.subReader ("eq", *eq);
        TypedReader e { eqReader };
        e.boolean ("on", state.eq.on);
        e.number ("high_pass", highPassRange, state.eq.high_pass);
        e.number ("low_pass", lowPassRange, state.eq.low_pass);
        if (auto v = e.integer ("high_pass_slope", slopeRange))
            highSlope = *v;
        if (auto v = e.integer ("low_pass_slope", slopeRange))
            lowSlope = *v;

        const char* bellKeys[] = { "bell1", "bell2", "bell3" };
        for (size_t i = 0; i < 3; ++i)
        {
            if (const auto* bell = e.table (bellKeys[i]))
            {
                auto bellReader = eqReader.subReader (bellKeys[i], *bell);
                TypedReader br { bellReader };
                br.number ("hz", hzRange, state.eq.bells[i].hz);
                br.number ("db", dbRange, state.eq.bells[i].db);
                br.number ("q", qRange, state.eq.bells[i].q);
                bellReader.finish();
            }
        }
        eqReader.finish();
    }
    reader.finish();

    // One finding that is not tolerated rejects the whole text; tolerated ones are ignored.
    for (auto& f : findings)
        if (f.tolerated == 0)
            return std::nullopt;
    if (state.box.empty())
        return std::nullopt;

    state.back = cabir::State::own;
    // "open" equals backNames[3] and so gives 2. A name that matches none of the four leaves the
    // back at own.
    for (int i = 0; i < 4; ++i)
        if (backName == backNames[i + 1])
            state.back = i;

    state.horn_db = (double) hornLevel;
    state.eq.high_pass_slope = snapSlope (highSlope);
    state.eq.low_pass_slope = snapSlope (lowSlope);
    return state;
}

std::optional<cabir::State> CabDescription::parse (const std::string& text)
{
    auto state = read (text);
    if (! state)
        return std::nullopt;

    const CabCatalog* catalog = nullptr;
    // Bass comes first, so a box name present in both catalogs counts as bass, and the microphones
    // are then tested against the bass list.
    for (auto* c : { &CabCatalog::bass(), &CabCatalog::guitar() })
        if (c->hasBox (state->box))
        {
            catalog = c;
            break;
        }

    // An empty model passes allowed(), so a take without a microphone name is accepted. Speaker,
    // cone and room names are not tested here.
    if (catalog == nullptr
        || ! CabCatalog::allowed (catalog->micIds, state->mic_a.model)
        || ! CabCatalog::allowed (catalog->micIds, state->mic_b.model))
        return std::nullopt;

    return state;
}

} // namespace tamsvik

/*
 * Turns the channel store, a channel's layout and the face's inks into nested var objects for the
 * web page. lineup() goes through the channels and has channelRow() write each one, which asks the
 * faceOf callback for that channel's "face"; channelFace() makes such an object from a layout and
 * its key roles. boostLevel() and look() stand apart from that path. The functions keep no state
 * between calls: what they give comes from their arguments and from fixed tables and colours.
 */
#include "panel/web/FaceDescription.h"

#include "core/Choices.h"
#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "core/cabinets/CabinetImport.h"
#include "core/channels/Channels.h"
#include "face/Palette.h"
#include "panel/FaceMenus.h"
#include "panel/web/WebShapes.h"

namespace tamsvik::face::web
{
namespace
{
// Rounds the stored value to the nearest index, so 1.6 gives entry 2. An index outside the list
// gives an empty string rather than a failed lookup.
juce::String entryOf (const juce::StringArray& names, float value)
{
    const auto index = (int) std::lround (value);
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

/** A switch of the product's fixed values: on when above 0.5, and on when the list does not name it. */
bool presentIn (const channels::ChannelSet& set, const char* id)
{
    // The first preset with the id decides; a value of exactly 0.5 counts as off.
    for (const auto& preset : set.parameterPresets)
        if (preset.id == id)
            return preset.value > 0.5f;

    return true;
}

// Writes one channel's row of the lineup. The index c must lie within the set's channels, as it is
// used unchecked. An effect that is not present gets a mix of 0, whatever the store holds for it,
// while the reverb's type is written either way.
juce::var channelRow (const channels::Channels& store, const juce::AudioProcessorValueTreeState* parameters, int c,
                      bool reverbPresent, bool delayPresent, const std::function<juce::var (int)>& faceOf)
{
    const auto& set = store.getChannelSet();
    const auto& row = set.channels[(size_t) c];
    Object entry;
    entry.set ("name", juce::String (row.name)).set ("pack", juce::String (row.captureId));

    // Stays an empty object when the row names no switch, so "held" is there for each channel.
    Object held;

    if (juce::String (row.switchName).isNotEmpty())
        held.set (row.switchName, juce::String (row.switchValue));

    // Twins are neighbours: c ^ 1 swaps 0 with 1 and 2 with 3. Channels that do not share values
    // get a void "pair", which keeps them apart from a pair with channel 0.
    entry.set ("held", held)
        .set ("pair", set.twinsShareValues ? juce::var (c ^ 1) : juce::var())
        .set ("hot", row.ampBlendOn)
        .set ("reverb", entryOf (choices::reverbTypes, store.channelValue (c, ids::reverbType)))
        .set ("reverbMix", reverbPresent ? (double) store.channelValue (c, ids::reverbMix) : 0.0)
        .set ("delayMix", delayPresent ? (double) store.channelValue (c, ids::delayMix) : 0.0)
        .set ("drive", range (parameters, ids::preampGain, store.channelValue (c, ids::preampGain)));

    juce::Array<juce::var> tones;
    const auto toneNames = store.toneStackNames (c);

    for (int l = 0; l < toneNames.size(); ++l)
    {
        const auto id = store.eqParamId (c, l);
        auto tone = range (parameters, id, store.channelValue (c, id));
        // A var refers to its object rather than copying it, so the name set here is part of the
        // tone added below. This needs range() to return an object.
        tone.getDynamicObject()->setProperty ("name", toneNames[l]);
        tones.add (tone);
    }

    entry.set ("tones", tones).set ("face", faceOf ? faceOf (c) : juce::var());

    juce::Array<juce::var> switches;

    // This "held" is a flag for each switch, unlike the channel's "held", which is an object of
    // switch name and value.
    for (const auto& control : store.channelControls (c))
        switches.add (Object()
                          .set ("name", control.name)
                          .set ("values", control.choices)
                          .set ("opening", control.selected)
                          .set ("held", control.setByRow));

    entry.set ("switches", switches);
    return entry;
}
} // namespace

// Builds the "face" from a layout that is already computed; boxes go through rect() and nothing is
// placed anew. Without an icon callback each knob's "icon" is void.
juce::var channelFace (int channel, const ChannelLayout& layout, const std::vector<KeyRole>& roles, const ToneIcon& icon)
{
    Object face;
    juce::Array<juce::var> tones;

    for (const auto& knob : layout.knobs)
        tones.add (Object()
                       .set ("box", rect (knob.box))
                       .set ("label", rect (knob.captionBox))
                       .set ("icon", icon ? icon (channel, knob) : juce::var())
                       .set ("text", knob.name)
                       .set ("tone", knob.toneIndex)
                       .set ("param", knob.parameterId));

    face.set ("tones", tones).set ("toneScale", (double) layout.rowScale);

    juce::Array<juce::var> keys;

    // Keys ahead of the first rig key are left out, and a negative firstRigKey counts as 0, so
    // that the cast to size_t cannot wrap to a huge index.
    for (size_t i = (size_t) juce::jmax (0, layout.firstRigKey); i < layout.keys.size(); ++i)
    {
        const auto& key = layout.keys[i];
        Object entry;
        entry.set ("box", rect (key.box)).set ("label", rect (key.captionBox)).set ("text", key.caption);

        // Roles are counted from the first rig key: with firstRigKey 2 and five keys, keys 2, 3
        // and 4 take roles 0, 1 and 2. A key beyond the end of roles gets a default KeyRole and is
        // written as "own".
        const auto roleIndex = i - (size_t) juce::jmax (0, layout.firstRigKey);
        const auto role = roleIndex < roles.size() ? roles[roleIndex] : KeyRole();

        switch (role.kind)
        {
            case KeyRole::Kind::dark:
                entry.set ("dark", true).set ("says", role.says);
                break;
            case KeyRole::Kind::own:
                entry.set ("own", true);
                break;
            case KeyRole::Kind::control:
                // A control role must carry a controlIndex of 0 or 1; the default of -1 is no
                // index into preampSelects.
                entry.set ("control", role.control)
                    .set ("param", juce::String (ids::preampSelects[(size_t) role.controlIndex]))
                    .set ("lit", role.lit);

                // Choice 0 is a real choice to go back to, so only a negative value means none,
                // and "off" is then omitted.
                if (role.off >= 0)
                    entry.set ("off", role.off);
                break;
        }

        keys.add (entry);
    }

    // A frame needs both a width and a height; otherwise the page gets a void var instead of an
    // empty rectangle.
    const auto frameShown = layout.frame.getWidth() > 0.0f && layout.frame.getHeight() > 0.0f;
    face.set ("keys", keys)
        .set ("keyScale", (double) layout.keyRowScale)
        .set ("frame", frameShown ? rect (layout.frame) : juce::var());
    return face;
}

juce::var lineup (const channels::Channels& store, const juce::AudioProcessorValueTreeState* parameters,
                  const std::function<juce::var (int channel)>& faceOf)
{
    const auto& set = store.getChannelSet();
    const auto reverbPresent = presentIn (set, ids::reverbPresent);
    const auto delayPresent = presentIn (set, ids::delayPresent);

    juce::Array<juce::var> channelRows;

    // The channel's place in this array is its index, which "pair" relies on.
    for (int c = 0; c < (int) set.channels.size(); ++c)
        channelRows.add (channelRow (store, parameters, c, reverbPresent, delayPresent, faceOf));

    juce::Array<juce::var> cabinets;
    // The fallback for both branches below; only a usable preset of the default channel's cabinet
    // replaces it.
    juce::String cabinet = set.defaultCabinetStem;

    // The cabinets come either from the set's own list or from the store's files, never from both.
    // A set that draws cabinets but lists none takes the files.
    if (set.drawnCabinets && ! set.cabinets.empty())
    {
        for (int l = 0; l < (int) set.cabinets.size(); ++l)
        {
            const auto* file = set.cabinets[(size_t) l].preset;
            cabinets.add (Object()
                              .set ("file", juce::String (file != nullptr ? file : ""))
                              .set ("name", store.cabinetTitle (l))
                              .set ("folder", juce::String()));
        }

        // The default cabinet follows the default channel's slot. With four cabinets, slot 2 picks
        // the third one's preset; a slot of -1 or 4, or a null or empty preset, keeps the stem
        // chosen above.
        if (const auto* row = set.defaultChannelSpec())
            if (juce::isPositiveAndBelow (row->cabinetSlot, (int) set.cabinets.size()))
                if (const auto* file = set.cabinets[(size_t) row->cabinetSlot].preset; file != nullptr && *file != 0)
                    cabinet = file;
    }
    else
    {
        const auto& files = store.cabFiles();

        for (int l = 0; l < files.size(); ++l)
        {
            // "file" keeps the stem as it is, while "name" is made readable: old_room-dark becomes
            // "old room dark".
            const auto stem = cabFileStem (files.getReference (l));
            cabinets.add (Object()
                              .set ("file", stem)
                              .set ("name", stem.replaceCharacter ('-', ' ').replaceCharacter ('_', ' ').trim())
                              .set ("folder", store.cabRelativePath (l)));
        }
    }

    Object result;
    // "cabSteps" is at least 2: no cabinet or a single one still gives 2, and five give 5. The
    // delay's division and tempo are read from channel 0 and written once for the whole lineup.
    result.set ("channels", channelRows)
        .set ("cabinet", cabinet)
        .set ("cabinets", cabinets)
        .set ("cabSteps", juce::jmax (2, cabinets.size()))
        .set ("delay", Object()
                           .set ("division", entryOf (choices::divisions, store.channelValue (0, ids::delayDiv)))
                           .set ("bpm", (double) store.channelValue (0, ids::delayBpm)));
    return result;
}

juce::var boostLevel (const juce::AudioProcessorValueTreeState* parameters)
{
    const auto* boost = parameters != nullptr ? parameters->getParameter (ids::outBoost) : nullptr;
    // The parameter's default is normalised to 0..1 and has to be converted to dB;
    // LayoutDefaults().boostDb is used as it stands.
    const auto opening = boost != nullptr ? boost->convertFrom0to1 (boost->getDefaultValue()) : LayoutDefaults().boostDb;
    juce::Array<juce::var> levels;

    for (auto level : boostLevels (boost))
        levels.add (level);

    return Object()
        .set ("param", juce::String (ids::outBoost))
        .set ("levels", levels)
        .set ("default", (double) opening);
}

// Gathers the drawing values in one object: the inks and knob art come from the caller, the rest
// from the palette and from constants here. A colour changed in LookInks therefore leaves the
// tuner's colours as they were.
juce::var look (const LookInks& inks)
{
    // The tuner's idle, quiet and number colours are this one colour at alpha shares of 0.35, 0.8
    // and 0.6, so a change here moves all three.
    const auto idle = accentSoft;

    auto pointerOf = [] (const std::array<float, 3>& art) { return pointer (art[0], art[1], art[2]); };

    return Object()
        .set ("drivePointer", pointerOf (inks.driveKnobArt))
        .set ("tonePointer", pointerOf (inks.toneKnobArt))
        .set ("pointerColour", colour (palette::pointerInk))
        .set ("pointerGlow", colour (accent))
        .set ("handLight", colour (inks.accent))
        .set ("ink", Object()
                         .set ("words", colour (inks.words))
                         .set ("values", colour (inks.values))
                         .set ("state", colour (inks.state))
                         .set ("edge", colour (inks.edge))
                         .set ("shade", colour (inks.shade))
                         .set ("weight", (double) inks.weight)
                         .set ("leastAlpha", (double) inks.leastAlpha)
                         .set ("edgeDrop", 1))
        .set ("labelLilac", colour (lilac))
        .set ("labelPx", Object()
                             .set ("px11", 17.9609375)
                             .set ("px13", 21.2265625)
                             .set ("px15", 24.4921875)
                             .set ("px16", (double) 26.125002f)) // the height the label font measures at 16
        .set ("keyTracking", (double) 0.04f)
        .set ("tuner", Object()
                           .set ("off", colour (accent))
                           .set ("on", colour (warm))
                           .set ("note", colour (tunerInk))
                           .set ("inTune", colour (good))
                           .set ("idle", colour (withAlphaShare (idle, 0.35f)))
                           .set ("quiet", colour (withAlphaShare (idle, 0.8f)))
                           .set ("numbers", colour (withAlphaShare (idle, 0.6f)))
                           .set ("tick", colour (accent))
                           .set ("centreTick", colour (warm))
                           .set ("majorTickAlpha", (double) 0.9f)
                           .set ("minorTickAlpha", (double) 0.4f)
                           .set ("needleWarmsToOrangeByCents", 25));
}

} // namespace tamsvik::face::web

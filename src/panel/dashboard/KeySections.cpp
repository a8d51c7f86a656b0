/*
 * Fits the dashboard's key painters, searchlight and wiper keys and knob rings onto the face, and
 * describes the dashboard for the web export. The sections set up their parts when constructed,
 * from the skin's face geometry and the current layout. A press on a searchlight or wiper key goes
 * first to the stored settings and then to the windscreen, and the constructors read the same
 * settings back. The picture and the tone knobs' rings follow the channel through layoutChanged.
 * The face's tone and drive sections must exist before the sections that look them up are built.
 */
#include "panel/dashboard/KeySections.h"

#include "core/FaceLayout.h"
#include "face/SkinArt.h"
#include "panel/Console.h"
#include "panel/Dashboard.h"
#include "panel/GearRules.h"
#include "panel/dashboard/DashboardKeys.h"
#include "panel/dashboard/GearLever.h"
#include "panel/sections/ToneSection.h"
#include "panel/web/JsonText.h"
#include "panel/web/ProductExtras.h"
#include "panel/web/WebShapes.h"
#include "panel/sections/DriveSection.h"

namespace tamsvik::lanternfell
{
// Changes only how the tone section's keys are painted and adds none of its own. The picture gets
// the current layout here; layoutChanged brings the later ones.
DashboardSection::DashboardSection (const face::SectionContext& c, ProductParts p, Dashboard& dashboard)
    : ProductSection (c, p), picture (dashboard)
{
    for (int i = 0; i < 6; ++i)
        parts.face.findSection<face::ToneSection>()->getRecallKey (i).setPainter (std::make_unique<ToggleKeyPainter> (skin));

    for (int i = 0; i < 8; ++i)
        parts.face.findSection<face::ToneSection>()->getSwitchKey (i).setPainter (std::make_unique<SwitchKeyPainter> (skin, i));

    picture.setFace (parts.face.findSection<face::ToneSection>()->currentLayout());
}

void DashboardSection::layoutChanged (const face::ChannelLayout& layout)
{
    picture.setFace (layout);
}

void DashboardSection::writeSprites (face::WebDescription& d) const
{
    // The dashboard's sprites; the emblem only where the skin shows its own.
    const auto& art = skinArt (skin);
    using S = Sprite;

    // The emblem is left out if the skin has alternativeExtraPlaces set or lastFlag off.
    for (auto sprite : { S::lever, S::leverGlow, S::faderCapLight, S::toggleUp, S::toggleDown, S::keyUp, S::keyDown,
                         S::turboUp, S::turboDown, S::emblem, S::socket, S::keyFrameLeft, S::keyFrameCell,
                         S::keyFrameRight })
        if (sprite != S::emblem || (! skin.alternativeExtraPlaces && skin.lastFlag))
            d.web.sprites.write (d.folder, spriteName (sprite), art[sprite]);
}

void DashboardSection::describeKeyRows (face::WebDescription& d) const
{
    namespace web = face::web;
    const auto& geometry = skin.faceGeometry();
    auto& face = parts.face;
    d.world.setProperty ("keys", web::Object()
                                     .set ("up", face.spriteFile ("key-up"))
                                     .set ("down", face.spriteFile ("key-down"))
                                     .set ("toggleUp", face.spriteFile ("toggle-up"))
                                     .set ("toggleDown", face.spriteFile ("toggle-down")));
    d.world.setProperty ("knobRing", web::knobRing (geometry, skin.ringColour));
    // The cell is the mean pitch of the first four switch keys: x from 100 to 340 gives 240 / 3 =
    // 80.
    d.world.setProperty ("rows", web::Object()
                                     .set ("socket", face.spriteFile ("socket"))
                                     .set ("socketSize", (double) geometry.socketSize)
                                     .set ("frameLeft", face.spriteFile ("key-frame-left"))
                                     .set ("frameCell", face.spriteFile ("key-frame-cell"))
                                     .set ("frameRight", face.spriteFile ("key-frame-right"))
                                     .set ("capLeft", (double) geometry.keyFrameLeft)
                                     .set ("cell", (double) ((geometry.switchKeys[3].x - geometry.switchKeys[0].x) / 3.0f))
                                     .set ("capRight", (double) geometry.keyFrameRight)
                                     .set ("frameHeight", (double) geometry.keyFrameHeight));
    // driveY is the drive knob's lower edge: a centre at y 200 and a size of 90 give 245.
    d.world.setProperty ("knobNames", web::Object()
                                          .set ("drive", juce::String (skin.gainLabel))
                                          .set ("driveY", (double) (geometry.driveKnob.centre.y
                                                                    + geometry.driveKnob.size / 2.0f))
                                          .set ("tonesY", (double) geometry.toneCaptionTop)
                                          .set ("px", (double) geometry.toneCaptionHeight)
                                          .set ("shadow", web::colour (skin.shadeColour)));
}

void DashboardSection::describeKeyNames (face::WebDescription& d) const
{
    namespace web = face::web;
    const auto& geometry = skin.faceGeometry();
    const auto& facePlaces = context.places;
    const auto onKeys = ! facePlaces.captionsBelowKeys;
    juce::Array<juce::var> over;

    for (int i = 0; i < 6; ++i)
        over.add (onKeys);

    web::Object keyNames;
    keyNames.set ("onKeys", onKeys)
        .set ("overY", (double) facePlaces.keyCaptionValues[0])
        .set ("underY", (double) facePlaces.keyCaptionValues[1])
        .set ("over", over)
        .set ("room", (double) facePlaces.keyCaptionValues[2])
        .set ("px", 17.9609375)
        .set ("capPx", 16.328125)
        .set ("filters", "signs");

    const auto signSide = geometry.keySize / 2.0f;
    d.world.setProperty ("filterSigns", web::filterSigns (d.web.sprites, d.folder, { 0.0f, 0.0f, signSide, signSide },
                                                          skinArt (skin)[Sprite::faderCapLight], skin.accentColour,
                                                          skin.faceColours[1]));
    keyNames.set ("capRoom", (double) 0.62f).set ("tracking", (double) 0.04f).set ("dimmed", (double) 0.3f);
    d.world.setProperty ("keyNames", keyNames);
}

// The order counts: the dashboard's places are copied into the world first, and the key entries
// set after them replace any property of the same name. The detent count comes from
// GearLever::detentsFor, as the lever's own does, so the export and the lever have the same
// number.
void DashboardSection::describe (face::WebDescription& d)
{
    namespace web = face::web;
    const auto& geometry = skin.faceGeometry();
    writeSprites (d);

    // "zurer.json", copied into the world.
    auto dashboard = web::dashboardPlaces (geometry, GearLever::detentsFor (gearPositionsOf (skin), (int) geometry.gearValues.size()));
    // Must be set before web::zurer reads the places. It equals leverDropOfArt in GearLever.cpp,
    // which can't be reached from here, so the two have to be kept equal by hand.
    dashboard.lever.collarSink = 4.0f;
    const auto zurer = web::zurer (dashboard);

    for (const auto& property : zurer.getDynamicObject()->getProperties())
        d.world.setProperty (property.name, property.value);

    face::writeJsonFile (d.folder.getChildFile ("zurer.json"), zurer);

    describeKeyRows (d);
    describeKeyNames (d);

    const auto claimedSlot = geometry.searchlightSlots[0];
    // Only the first searchlight's slot is passed: slot 3 gives 15, and a negative slot gives -1.
    d.world.setProperty ("claimedKeys", web::claimedKeys (claimedSlot >= 0 ? 12 + claimedSlot : -1));

    if (auto wiperEntry = web::wipers (geometry.wiperKeySize); ! wiperEntry.isVoid())
        d.world.setProperty ("wipers", wiperEntry);
}

//==============================================================================
SearchlightSection::SearchlightSection (const face::SectionContext& c, ProductParts p, WindscreenSection& screen)
    : ProductSection (c, p), windscreen (screen)
{
    // The searchlights take two of the key row's slots as keys of their own.
    const auto& geometry = skin.faceGeometry();
    // Bit 0 turns on the left key and bit 1 the right, so 2 is the right one alone.
    const auto bits = (int) readSetting ("searchlights", 0);
    const auto& switchRow = context.places.switchRow;
    const auto row = face::placeKeys (switchRow, 6);

    for (int j = 0; j < 2; ++j)
    {
        const auto slot = geometry.searchlightSlots[(size_t) j];

        // The row's centres start at slot 2, so slot 3 takes centres[1]. A slot below 2, or past
        // the end of the row, gets no key.
        if (slot < 2 || slot - 2 >= (int) row.centres.size())
            continue;

        auto key = std::make_unique<face::PushButton> (j == 0 ? "SEARCHLIGHT LEFT" : "SEARCHLIGHT RIGHT");
        key->latching = true;
        // Done before onChange is set, so restoring the key can't write the setting again.
        key->setOn ((bits >> j & 1) != 0, false);
        key->setPainter (std::make_unique<SearchlightKeyPainter> (skin, j == 0));
        key->onChange = [this] (bool) { storeLights(); };
        context.canvas.addAndMakeVisible (*key);
        const auto side = switchRow.keySize * row.scale;
        key->setBounds (face::centredRect (row.centres[(size_t) (slot - 2)], side, side));
        keys.push_back (std::move (key));
    }

    // Masking drops any higher bits in the setting: 6 becomes 2. Without keys the lamps are left
    // as they are.
    if (! keys.empty())
        windscreen.getWindscreen().setSearchlights (bits & 3);
}

void SearchlightSection::storeLights()
{
    // Runs only from a key's onChange, so keys[0] exists; the second key may not. Both on give 1 +
    // 2 = 3.
    const auto s = (keys[0]->isOn() ? 1 : 0) + (keys.size() > 1 && keys[1]->isOn() ? 2 : 0);
    storeSetting ("searchlights", s);
    windscreen.getWindscreen().setSearchlights (s);
}

//==============================================================================
WiperSection::WiperSection (const face::SectionContext& c, ProductParts p, WindscreenSection& screen)
    : ProductSection (c, p), windscreen (screen)
{
    const auto& geometry = skin.faceGeometry();
    const auto side = geometry.wiperKeySize;

    // A skin without a wiper key size gets no keys, and neither the setting nor the windscreen is
    // touched.
    if (side <= 0.0f)
        return;

    // With nothing stored the setting reads as 1, the number that INT passes to chooseWipers.
    wipers = screenSettings::wipersFor ((int) readSetting ("wipers", 1));
    static const char* const words[] = { "OFF", "INT", "LO", "HI" };

    for (int i = 0; i < 4; ++i)
    {
        auto key = std::make_unique<face::PushButton> (words[i]);
        key->latching = false;
        key->setPainter (std::make_unique<WiperKeyPainter> (skin, i, wipers));
        key->onClick = [this, i] { chooseWipers (i); };
        context.canvas.addAndMakeVisible (*key);
        key->setBounds (face::centredRect (geometry.wiperKeys[(size_t) i], side, side));
        keys.push_back (std::move (key));
    }

    windscreen.getWindscreen().setWipers (wipers);
}

// Stores the mode after wipersFor has mapped it, so the setting, the windscreen and getWipers
// agree. All the keys are repainted because the one that was lit changes along with the new one.
void WiperSection::chooseWipers (int mode)
{
    wipers = screenSettings::wipersFor (mode);
    storeSetting ("wipers", wipers);
    windscreen.getWindscreen().setWipers (wipers);

    for (auto& key : keys)
        key->repaint();
}

void WiperSection::describe (face::WebDescription& d)
{
    // Starts empty, so the first visible key sets it and the others widen it: keys 40 wide at x
    // 100 and 300 give 100 to 340. Without keys the patch is added with an empty area.
    juce::Rectangle<float> area;

    for (const auto& key : keys)
        if (key->isVisible() && ! key->getBounds().isEmpty())
            area = area.isEmpty() ? key->getBounds().toFloat() : area.getUnion (key->getBounds().toFloat());

    d.web.addPatch ("wipers", area);
}

//==============================================================================
KnobRingSection::KnobRingSection (const face::SectionContext& c, ProductParts p) : ProductSection (c, p)
{
    const auto& geometry = skin.faceGeometry();
    // The drive knob's ring has to be rings[0], with tone knob i at rings[i + 1]: layoutChanged
    // counts on it.
    auto ring = std::make_unique<face::KnobRing> (parts.face.findSection<face::DriveSection>()->getKnob(), skin.ringColour, geometry.driveKnob.ringRadius, geometry.driveKnob.ringWidth);
    ring->placeAround (geometry.driveKnob.centre, geometry.driveKnob.ringRadius, geometry.driveKnob.ringWidth);
    context.canvas.addAndMakeVisible (*ring);
    rings.push_back (std::move (ring));

    for (int i = 0; i < face::ToneSection::knobCount; ++i)
    {
        auto tone = std::make_unique<face::KnobRing> (parts.face.findSection<face::ToneSection>()->getToneKnob (i), skin.ringColour, geometry.toneKnobs[0].ringRadius, geometry.toneKnobs[0].ringWidth);
        // Added hidden; layoutChanged shows those that the channel uses.
        context.canvas.addChildComponent (*tone);
        rings.push_back (std::move (tone));
    }

    layoutChanged (parts.face.findSection<face::ToneSection>()->currentLayout());
}

void KnobRingSection::layoutChanged (const face::ChannelLayout& layout)
{
    const auto& geometry = skin.faceGeometry();

    // Starts at 1 because the drive knob's ring doesn't depend on the layout. A layout with three
    // knobs places rings 1 to 3 and hides the rest; a ring radius of 30 at a row scale of 0.8
    // becomes 24.
    for (size_t i = 1; i < rings.size(); ++i)
    {
        auto& ring = *rings[i];

        if (i - 1 < layout.knobs.size())
        {
            const auto scale = layout.rowScale;
            ring.placeAround (layout.knobs[i - 1].box.getCentre(), geometry.toneKnobs[0].ringRadius * scale, geometry.toneKnobs[0].ringWidth * scale);
            ring.setVisible (true);
        }
        else
        {
            ring.setVisible (false);
        }
    }
}
} // namespace tamsvik::lanternfell

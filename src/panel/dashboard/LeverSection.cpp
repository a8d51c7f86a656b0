/*
 * Keeps the gear lever, the turbo key and the windscreen in step with the active channel. The
 * lever, the turbo key and the keyboard ask for a channel through selectChannel, and channelShown
 * sets the lever, the key and the scene from the channel it is given. Channels come in pairs, a
 * plain one and a turbo one for each gear.
 */
#include "panel/dashboard/LeverSection.h"

#include "core/FaceLayout.h"
#include "core/channels/Channels.h"
#include "panel/Console.h"
#include "panel/GearRules.h"
#include "panel/dashboard/DashboardKeys.h"
#include "panel/web/ProductExtras.h"

namespace tamsvik::lanternfell
{
LeverSection::LeverSection (const face::SectionContext& c, ProductParts p, WindscreenSection& screen)
    : ProductSection (c, p), windscreen (screen), gearLever (skin, gearPositionsOf (skin))
{
    const auto& geometry = skin.faceGeometry();
    context.canvas.addAndMakeVisible (gearLever);
    face::place (gearLever, geometry.leverBounds);
    gearLever.onDetent = [this] (int gear)
    {
        // Without a channel list the lever still moves but selects nothing.
        if (context.channels != nullptr)
            selectChannel (context.channels->lastPlayedInPair (gears::channelFor (gear, false)));
    };
    // The lever calls this after its last onDetent, so the tone knobs are bound once the final
    // channel has been asked for.
    gearLever.onRelease = [this] { parts.face.bindToneKnobs(); };

    // The key doesn't latch; channelShown lights it, however the channel was chosen.
    turboKey.latching = false;
    turboKey.setPainter (std::make_unique<TurboKeyPainter> (skin));
    turboKey.onClick = [this] { selectChannel (gears::turboToggled (activeChannel())); };
    turboKey.onPopup = [this] (const juce::MouseEvent&)
    {
        juce::PopupMenu menu;
        parts.face.addBoostLevels (menu);
        context.frame.showMenuAt (std::move (menu), &turboKey);
    };
    context.canvas.addAndMakeVisible (turboKey);
    const auto side = geometry.turboKeySize;
    turboKey.setBounds (face::centredRect (geometry.turboKey, side, side));
}

void LeverSection::selectChannel (int channel)
{
    parts.face.selectChannel (channel);
}

void LeverSection::setTurbo (bool on)
{
    const auto active = activeChannel();

    if (on != gears::turboOf (active))
        selectChannel (gears::channelFor (gears::gearOf (active), on));
}

void LeverSection::channelShown (int channel)
{
    const auto gear = gears::gearOf (channel);

    // A held lever stays with the pointer; the turbo key and the windscreen still follow the
    // channel.
    if (! gearLever.isDragging())
        gearLever.setGear (gears::leverPositionFor (gear, positions()));

    turboKey.setOn (gears::turboOf (channel), false);

    auto& scene = windscreen.getWindscreen();
    scene.setGear (gears::driveGearFor (gear, scene.driveGearCount()));
    scene.setTurbo (gears::turboOf (channel));
}

bool LeverSection::keyPressed (const juce::KeyPress& key)
{
    const auto choice = gears::keyChoice (key.getTextCharacter(), positions());

    if (choice.kind == gears::KeyChoice::chooseGear)
    {
        if (gearLever.isDragging())
            return true;

        // A gear past the last position chooses the last: 5 with three positions gives 2.
        const auto wanted = juce::jmin (positions() - 1, choice.gear);
        // Compared before setGear, which overwrites the detent. setGear doesn't report the gear,
        // so onDetent is called by hand below.
        const bool changed = wanted != gearLever.getDetent();
        gearLever.setGear (wanted);

        if (changed && gearLever.onDetent != nullptr)
            gearLever.onDetent (wanted);

        return true;
    }

    if (choice.kind == gears::KeyChoice::toggleTurbo)
    {
        selectChannel (gears::turboToggled (activeChannel()));
        return true;
    }

    return false;
}

void LeverSection::describe (face::WebDescription& d)
{
    const auto gearCount = positions();
    const auto scene = windscreen.newDrive();
    d.world.setProperty ("speeds", face::web::speeds (scene.get(), gearCount, scene != nullptr ? scene->fadeSeconds() : 0.0));

    // The poster plan: one place a gear, shot at its plain channel.
    auto& plan = d.web.posterPlan;
    plan.placeCount = gearCount;
    // Two channels a gear: channel 5 opens at place 2, and posing place 2 selects channel 4, the
    // plain one.
    plan.openingPlace = juce::jlimit (0, juce::jmax (0, gearCount - 1), activeChannel() / 2);
    // Captures this, so the plan mustn't be posed after the section is gone.
    plan.pose = [this, gearCount] (int place)
    {
        const auto gear = juce::jlimit (0, juce::jmax (0, gearCount - 1), place);
        selectChannel (2 * gear);
        gearLever.setGear (gear);
    };
}
} // namespace tamsvik::lanternfell

#pragma once

#include "core/Skin.h"
#include "face/DetentLever.h"
#include "face/SkinArt.h"
#include "face/Spring.h"

#include <vector>

namespace tamsvik
{
struct FaceGeometry;
}

namespace tamsvik::lanternfell
{
/** Where the lever sits and travels, in design units of the dashboard. */
struct LeverGeometry
{
    float originX = 0.0f, originY = 0.0f; ///< the lever component's top-left corner
    float restX = 0.0f;                   ///< centre line between detents
    float detentX = 0.0f;                 ///< centre line when seated in a detent
    float width = 0.0f;                   ///< drawn width of the lever
    float drop = 0.0f;                    ///< from a detent's value down to the lever's bottom edge
    std::vector<float> gearValues;        ///< y of each detent, top to bottom
};

/** The lever geometry of a face's geometry. */
LeverGeometry leverGeometry (const FaceGeometry& face);

/** The dashboard's gear lever: one detent per gear. Dragging it near a detent
    snaps it there and reports the gear at once; a click moves it to the
    nearest detent; let go, it springs into the nearest one. Its timer runs
    only while the lever or its glow is moving. */
class GearLever final : public face::DetentLever
{
public:
    /** A lever on the skin's layout and art, with min (requested, gears of the layout) detents (at least one). */
    GearLever (const Skin& skin, int requested);
    GearLever (const Skin& skin, int requested, const SkinArt& art, LeverGeometry geometry);
    ~GearLever() override;

    std::function<void (int)> onDetent;
    std::function<void()> onRelease;
    std::function<void (float)> onMove;

    float valueAt (float position) const override;
    float positionOf (float y) const override;

    /** What the editor does on a channel change: seat the lever in the gear unless it is held. */
    void setGear (int gear);

    int getCount() const noexcept { return detents; }
    /** The detents of a lever asked for requested gears where the layout has available. */
    static int detentsFor (int requested, int available) noexcept
    {
        return requested > 0 ? juce::jmax (1, juce::jmin (requested, available)) : 1;
    }
    int getDetent() const noexcept { return index; }
    bool isDragging() const noexcept { return dragging; }
    float getPosition() const noexcept { return follower.position; }
    float getGlow() const noexcept { return glow.position; }
    /** The lever's grip in component units, at its present position. */
    juce::Rectangle<float> gripBounds() const;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    float leverHeight() const noexcept;
    void setTarget (float position);

    const Skin& skin;
    const SkinArt& art;
    LeverGeometry geometry;
    std::vector<float> values;
    bool dragging = false;
    float grabOffset = 0.0f;
    face::Spring follower { 0.0f, 0.0f, 0.0f, 260.0f, 22.0f };
    face::Spring glow { 0.0f, 0.0f, 0.0f, 40.0f, 13.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GearLever)
};
} // namespace tamsvik::lanternfell

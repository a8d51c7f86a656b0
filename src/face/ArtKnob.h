#pragma once

#include "face/Spring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::face
{

/** Where the pointer of a knob runs, in fractions of the knob's radius. */
struct KnobPointer
{
    float innerEnd = 0.0f;
    float outerEnd = 0.0f;
    float width = 0.0f;
};

/** The rotary control of the face: a cap sprite with a drawn pointer, turned
    by vertical dragging (280 px for the full range, 1,400 px with Shift), the
    wheel or a double click, which resets it. It holds a value 0..1 and reports
    through its callbacks; a parameter attachment sets it with setValue. */
class ArtKnob : public juce::Component
{
public:
    ArtKnob (juce::Image sprite, KnobPointer pointer);
    ~ArtKnob() override;

    /** Shows a value without calling back or snapping; the attachment's way in. */
    void setValue (float newValue);
    /** Repaints when what snap makes of the value is no longer what was painted. */
    void refreshFromSource();

    float getValue() const noexcept { return value; }
    float getRawValue() const noexcept { return rawValue; }
    bool isDragging() const noexcept { return dragging; }
    /** The value as drawn: snapped and clamped. */
    float shownValue() const;

    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;
    std::function<void (float)> onValueChange;
    std::function<void()> onPopup;
    /** Maps a raw value to the value shown and reported, for stepped knobs. */
    std::function<float (float)> snap;
    float defaultValue = 0.5f;
    std::function<void (bool)> onHover;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** Pixels of vertical travel for the full range. */
    static constexpr float travel = 280.0f;
    static constexpr float fineTravel = 1400.0f;

private:
    float snapped (float raw) const;
    /** Snaps, clamps and reports the raw value when it moved the knob. */
    void applyRaw();

    juce::Image sprite;
    KnobPointer pointer;

    float value = 0.5f;
    float dragStartValue = 0.0f;
    float rawValue = 0.5f;
    float paintedValue = -1.0f;
    int pressY = 0;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtKnob)
};

/** A value arc laid around a knob, with a hover halo that rises when the knob
    is hovered, holds for a second after the mouse leaves and then fades. It
    polls the knob at 30 Hz for the ring's life. */
class KnobRing : public juce::Component, private juce::Timer
{
public:
    /** The knob must outlive the ring. */
    KnobRing (ArtKnob& knob, juce::Colour colour, float radius, float thickness);
    ~KnobRing() override;

    /** Centres the ring on a point and sizes it for its radius and thickness. */
    void placeAround (juce::Point<float> centre, float radius, float thickness);

    float glowLevel() const noexcept { return glow.position; }
    float getShownValue() const noexcept { return shownValue; }

    void paint (juce::Graphics&) override;

    /** One poll of the knob and step of the halo, with whether the knob is
        hovered or dragged and the time; the timer calls it 30 times a second. */
    void tick (bool knobHovered, double nowMs);

private:
    void timerCallback() override;

    juce::Colour colour;
    ArtKnob& knob;
    float ringRadius = 0.0f;
    float ringThickness = 0.0f;
    float shownValue = -1.0f;
    Spring glow;
    double leftAtMs = 0.0;
    bool hoveredBefore = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobRing)
};

} // namespace tamsvik::face

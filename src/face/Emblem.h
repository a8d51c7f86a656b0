#pragma once

#include "face/Spring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::face
{

/** The maker's badge on the face: a clickable shape (in the parent's
    coordinates) whose light rises on a spring while it is hovered. The badge
    itself is part of the face art; the emblem draws only its light. */
class Emblem : public juce::Component, private juce::Timer
{
public:
    Emblem();
    ~Emblem() override;

    /** Seconds the glow needs to rise from 0 to 0.95. */
    float riseSeconds() const;
    /** The area the light covers, in the parent's coordinates. */
    juce::Rectangle<float> glowBounds() const;
    /** The lit badge for a pixel scale, cached for the last scale asked for;
        invalid when the style has no light or the logo cannot be drawn. */
    juce::Image renderBadge (float scale);
    /** Whether a badge image is cached now, and for which scale. */
    bool hasCachedBadge() const noexcept { return badge.isValid(); }
    float cachedBadgeScale() const noexcept { return badgeScale; }
    /** Forgets the cached badge; whoever changes the style calls it. */
    void styleChanged();

    float glowLevel() const noexcept { return glow.position; }
    /** One step of the glow's spring; the timer calls it 60 times a second until it settles. */
    void animate();
    bool isAnimating() const noexcept { return isTimerRunning(); }

    std::function<void()> onClick;
    juce::Path hitShape;
    juce::Rectangle<float> badgeRect;
    Spring glow;

    /** The badge style. */
    juce::Colour light;
    juce::Colour faceInner;
    juce::Colour faceOuter;
    juce::Colour innerHalo;
    float innerHaloRadius = 1.5f;
    juce::Colour outerHalo;
    float outerHaloRadius = 4.0f;
    juce::Colour backing;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void aimGlow (float target);
    juce::Image renderPlainBadge (const juce::Image& mask, float scale) const;
    juce::Image renderStyledBadge (const juce::Image& mask, float scale) const;

    juce::Image badge;
    float badgeScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Emblem)
};

} // namespace tamsvik::face

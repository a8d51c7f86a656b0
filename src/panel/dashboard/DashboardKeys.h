#pragma once

#include "core/Skin.h"
#include "face/PushButton.h"

namespace tamsvik::face
{
class Console;
}

namespace tamsvik::lanternfell
{
/** Draws the opaque part of a sprite fitted into a box; nothing for a missing sprite. */
void drawFittedSprite (juce::Graphics& g, const juce::Image& sprite, juce::Rectangle<float> box);

/** The glow ring of a key under the pointer: round, or the key's rounded box. */
void drawHoverRing (juce::Graphics& g, juce::Rectangle<float> box, bool round);

/** The searchlight sign: a lamp's body with four beams, pointing left or right. */
void drawSearchlight (juce::Graphics& g, const Skin& skin, juce::Rectangle<float> box, bool on, bool left);

/** A painter of the dashboard's keys, in the skin's art and inks. */
class DashboardKeyPainter : public face::KeyPainter
{
protected:
    explicit DashboardKeyPainter (const Skin& skinToUse) : skin (skinToUse) {}
    const Skin& skin;
};

/** The recall keys as the dashboard's toggle switches: up when on, a glow ring under the pointer. */
struct ToggleKeyPainter final : DashboardKeyPainter
{
    explicit ToggleKeyPainter (const Skin& skinToUse) : DashboardKeyPainter (skinToUse) {}
    void paintKey (juce::Graphics&, const face::PushButton&, juce::Rectangle<float>, bool down, float) override;
};

/** The round TURBO key's art, raised or pressed, ringed under the pointer. The
    LEARN GATE key wears the same art, pressed too while the gate learns. */
class TurboKeyPainter final : public DashboardKeyPainter
{
public:
    explicit TurboKeyPainter (const Skin& skinToUse, const face::Console* gateLearner = nullptr)
        : DashboardKeyPainter (skinToUse), learner (gateLearner) {}
    void paintKey (juce::Graphics&, const face::PushButton&, juce::Rectangle<float>, bool down, float) override;

private:
    const face::Console* learner;
};

/** A key of the switch row: the filter keys' sweeps, the searchlight signs in
    the slots they claim, else the key's word embossed when the skin prints it. */
class SwitchKeyPainter final : public DashboardKeyPainter
{
public:
    SwitchKeyPainter (const Skin& skinToUse, int slot) : DashboardKeyPainter (skinToUse), index (slot) {}
    void paintKey (juce::Graphics&, const face::PushButton&, juce::Rectangle<float>, bool down, float) override;

private:
    int index;
};

/** A searchlight key of its own: the key art with the left or right sign. */
class SearchlightKeyPainter final : public DashboardKeyPainter
{
public:
    SearchlightKeyPainter (const Skin& skinToUse, bool pointsLeft) : DashboardKeyPainter (skinToUse), left (pointsLeft) {}
    void paintKey (juce::Graphics&, const face::PushButton&, juce::Rectangle<float>, bool down, float) override;

private:
    bool left;
};

/** A wiper key: lit while down or while its mode is the wipers' chosen one. */
class WiperKeyPainter final : public DashboardKeyPainter
{
public:
    WiperKeyPainter (const Skin& skinToUse, int keyMode, const int& chosenMode)
        : DashboardKeyPainter (skinToUse), mode (keyMode), chosen (chosenMode) {}
    void paintKey (juce::Graphics&, const face::PushButton&, juce::Rectangle<float>, bool down, float) override;

private:
    int mode;
    const int& chosen;
};
} // namespace tamsvik::lanternfell

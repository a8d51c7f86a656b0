#pragma once

#include "core/Skin.h"
#include "face/ChannelLayout.h"
#include "face/EngravedCaptions.h"
#include "face/Picture.h"

#include <vector>

namespace tamsvik::lanternfell
{
/** The picture behind the product's face: the dashboard art with its emblem
    and engraved captions, the sockets, key frame and tone curves behind the
    controls (both cached per scale), and live the undo and redo arrows, the
    register letters (from the picture's history marks) and the key captions. */
class Dashboard : public face::Picture
{
public:
    explicit Dashboard (const Skin& skin);
    ~Dashboard() override;

    /** The Console's laid-out face: the tone knobs' sockets and curves, the
        key frame and the key captions are printed where it puts them (a key's
        first flag lights its caption, its second hides it). The cached art is
        drawn again when it changes. */
    void setFace (face::ChannelLayout newFace);
    const face::ChannelLayout& getFace() const noexcept { return laidOut; }

    juce::Colour accentColour() const override;
    void drawArtwork (juce::Graphics&, float scale) override;
    void drawAfterArtwork (juce::Graphics&, float scale) override;
    void paintLive (juce::Graphics&) override;
    bool cachesLiveLayer() const override { return true; }
    /** The band above the six recall keys, where the history marks are drawn. */
    juce::Rectangle<int> historyArea() const override;
    int generation() const override { return faceGeneration; }

    /** An engraved caption centred on a point: upper case, squeezed about the
        point when wider than maxWidth (0: never), its shadow 1.5 units lower. */
    static void drawCaption (juce::Graphics& g, const juce::String& text, juce::Point<float> point, float maxWidth,
                             float boxWidth, juce::Colour ink, juce::Colour shadow, float height = 21.2265625f);

    /** The horizontal squeeze of a text in the label font that keeps it within maxWidth; 1 when it fits. */
    static float squeezeFor (const juce::String& text, float height, float kerning, float maxWidth);

    /** The captions the picture prints from the skin (the drive knob's, TURBO,
        LEARN GATE, IN and OUT); the art engraves the others (face::engravedCaptions). */
    std::vector<face::EngravedCaption> skinCaptions() const;
    /** Each tone knob's caption under its socket: the name of the control it
        moves, which comes with the channel's rig, so it is printed live. */
    std::vector<face::EngravedCaption> toneCaptions() const;

private:
    juce::Colour idleInk (float atLeast) const;
    void drawArrow (juce::Graphics& g, int which) const;

    const Skin& skin;
    face::ChannelLayout laidOut;
    int faceGeneration = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dashboard)
};
} // namespace tamsvik::lanternfell

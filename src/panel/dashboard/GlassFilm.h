#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamsvik::lanternfell
{
/** The see-through layer of dust, smudges and scratches over the windscreen.
    Rendered once per pixel scale and cached; the same on every run. */
class GlassFilm final : public juce::Component
{
public:
    static constexpr juce::int64 seed = 0x51a55f11;

    GlassFilm();

    /** The film for the present size at a pixel scale, never smaller than 1 x 1. */
    juce::Image renderFilm (float scale) const;

    void paint (juce::Graphics&) override;
    void resized() override { film = {}; }

    const juce::Image& cachedFilm() const noexcept { return film; }

private:
    juce::Image film;
    float filmScale = 0.0f;
};
} // namespace tamsvik::lanternfell

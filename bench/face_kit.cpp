// Paint costs of the face kit's helpers, drawn at pixel scale 2 as on a
// high-density screen: brushed grain on a panel, the engraved logo, engraved
// captions and glow strokes, and the decoding of the factory dashboard.

#include "core/folders/ProductFolders.h"
#include "face/Drawing.h"
#include "face/Logo.h"
#include "face/Opaque.h"
#include "face/Palette.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tamsvik::face;

// Built before main and destroyed after it returns, so JUCE is initialised during each run.
const juce::ScopedJuceInitialiser_GUI juceForFonts;

// A software image in ordinary memory, so the figures are those of the CPU renderer. The context
// draws into the image and so must be declared after it.
struct Surface
{
    juce::Image image { juce::Image::ARGB, 800, 600, true, juce::SoftwareImageType() };
    juce::Graphics g { image };

    // Callers draw in units of two pixels, so the 800 by 600 image holds 400 by 300 units.
    Surface() { g.addTransform (juce::AffineTransform::scale (2.0f)); }
};

void grainOnAPanel (benchmark::State& state)
{
    Surface surface;
    juce::Path panel;
    panel.addRoundedRectangle (10.0f, 10.0f, 300.0f, 200.0f, 12.0f);

    // The surface and path are made once outside the loop, and each pass paints over the last. The
    // panel of 300 by 200 units covers 600 by 400 pixels.
    for (auto _ : state)
        drawGrain (surface.g, panel, { juce::Colour (0xff4d4b58), juce::Colour (0xff1d1c23), 1.0f });
}
BENCHMARK (grainOnAPanel)->Unit (benchmark::kMicrosecond);

void engravedLogo (benchmark::State& state)
{
    Surface surface;
    const EngraveColours colours { juce::Colours::white, juce::Colours::grey, 0.6f, 0.3f, juce::Colours::white };

    for (auto _ : state)
        drawLogoEngraved (surface.g, { 20.0f, 20.0f, 76.0f, 76.0f }, 2.0f, colours);
}
BENCHMARK (engravedLogo)->Unit (benchmark::kMicrosecond);

void engravedCaption (benchmark::State& state)
{
    Surface surface;
    EmbossStyle style;
    style.highlight = juce::Colours::white.withAlpha (0.3f);
    style.shadow = juce::Colours::black.withAlpha (0.8f);

    for (auto _ : state)
        style.drawIn (surface.g, "Presence", { 20.0f, 20.0f, 160.0f, 28.0f }, 17.9609375f, accent, 0.04f);
}
BENCHMARK (engravedCaption)->Unit (benchmark::kMicrosecond);

void glowStroke (benchmark::State& state)
{
    Surface surface;
    juce::Path key;
    key.addRoundedRectangle (20.0f, 20.0f, 50.0f, 50.0f, 4.0f);

    for (auto _ : state)
        drawGlowStroke (surface.g, key, warmVeil);
}
BENCHMARK (glowStroke)->Unit (benchmark::kMicrosecond);

void decodeFactoryDashboard (benchmark::State& state)
{
    // The build tree's factory folder, beside bench/.
    const auto root = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory()
                          .getChildFile ("factory-root");
    const auto file = tamsvik::ProductFolders ("SorrelwickAmp", root).factoryFolder().getChildFile ("Faces/SorrelwickAmp/dashboard.webp");
    juce::MemoryBlock bytes;

    // Read before the loop, so disk time stays out of the figure. Without the file the benchmark
    // reports an error and returns before its loop starts.
    if (! file.loadFileAsData (bytes))
    {
        state.SkipWithError ("the factory dashboard is not built");
        return;
    }

    // The decoded result is a temporary, so freeing it is timed as well.
    for (auto _ : state)
        benchmark::DoNotOptimize (tamsvik::decodeWebp (bytes.getData(), bytes.getSize()));
}
BENCHMARK (decodeFactoryDashboard)->Unit (benchmark::kMillisecond);

void cachedOpaqueBox (benchmark::State& state)
{
    juce::Image sprite (juce::Image::ARGB, 320, 320, true);
    sprite.clear ({ 20, 20, 280, 280 }, juce::Colours::white);
    // The result is dropped: the call is here so that a first look at this sprite falls outside
    // the timing. The white square leaves a clear margin of 20 pixels on each side.
    opaqueBounds (sprite);

    for (auto _ : state)
        benchmark::DoNotOptimize (fitToOpaque (sprite, { 0.0f, 0.0f, 160.0f, 160.0f }));
}
BENCHMARK (cachedOpaqueBox);
} // namespace

BENCHMARK_MAIN();

// The Console's costs: building it on the real processor with the factory's
// art, and painting one whole frame of it at the smallest common size and at
// its largest.

#include "core/AmpProcessor.h"
#include "core/SorrelwickProduct.h"
#include "core/folders/ProductFolders.h"
#include "face/SkinArt.h"
#include "panel/Console.h"
#include "panel/FaceLook.h"

#include "../tests/panel/TestPlaces.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tamsvik;

// Built before main, so JUCE is running by the time the function statics below are first made.
const juce::ScopedJuceInitialiser_GUI juceForTheFace;

juce::File factoryRoot()
{
    // The build tree's factory folder, beside bench/.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory()
        .getChildFile ("factory-root");
}

// Made at the first call and kept until the process ends, so the reference handed out stays valid
// for the product and the look built from it.
const lanternfell::Skin& skin()
{
    static const lanternfell::Skin s = sorrelwick::makeSkin (channels::sorrelwickChannels());
    return s;
}

const Product& product()
{
    static const Product p = []
    {
        // The descriptor is completed inside the lambda because the static is const: the factory
        // folder has to be set before the first processor is made from it.
        auto descriptor = sorrelwick::makeProduct (skin(), nullptr);
        descriptor.factoryRoot = factoryRoot();
        return descriptor;
    }();
    return p;
}

const face::Look& look()
{
    static const face::Look l = face::lookFromArt (
        lanternfell::loadSkinArt (skin(), ProductFolders (product().name, factoryRoot(), factoryRoot())));
    return l;
}

// The console is given the processor by reference, so the processor is declared, and so built,
// first.
struct Face
{
    std::unique_ptr<AmpProcessor> processor = std::make_unique<AmpProcessor> (product());
    std::unique_ptr<face::Console> console = std::make_unique<face::Console> (
        *processor, std::make_unique<face::BlankPicture>(), test::testPlaces(), look());

    ~Face()
    {
        // The console goes before the processor it was given, whatever order the members are
        // declared in.
        console.reset();
        processor.reset();
    }
};

void constructConsole (benchmark::State& state)
{
    auto processor = std::make_unique<AmpProcessor> (product());

    for (auto _ : state)
    {
        // The console dies at the end of each pass, so the figure covers building and tearing
        // down. The processor is made once, outside the timing.
        auto console = std::make_unique<face::Console> (*processor, std::make_unique<face::BlankPicture>(), test::testPlaces(),
                                                        look());
        benchmark::DoNotOptimize (console.get());
    }
}
BENCHMARK (constructConsole)->Unit (benchmark::kMillisecond);

void paintFrame (benchmark::State& state)
{
    Face face;
    const auto width = (int) state.range (0), height = (int) state.range (1);
    // Sized before the loop, so the layout that a resize brings is not timed as painting.
    face.console->setSize (width, height);
    juce::Image frame (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        // A fresh context each pass, so no clip or transform carries over. The frame is not
        // cleared between passes.
        juce::Graphics g (frame);
        face.console->paintEntireComponent (g, false);
    }
}
// The larger frame has about four times the pixels; a time that grows by less points to costs that
// do not depend on size.
BENCHMARK (paintFrame)->Args ({ 1024, 576 })->Args ({ 2048, 1153 })->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

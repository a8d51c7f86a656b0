// The cabinet sheet's costs: one paint of a full sheet (31 factory and 12
// user cabinets in three sections) at pixel scale 1 and 2, the 4 Hz refresh
// when nothing changed, and a refresh that rebuilds the sections.

#include "panel/CabPanel.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tamsvik::face;

const juce::ScopedJuceInitialiser_GUI juceForFonts;

// A fixed list in memory, so no disk access enters the figures. Factory cabinets come first:
// indices 0 to 30 are factory ones and 31 to 42 the user's.
struct Listed : CabinetListSource
{
    Listed()
    {
        for (int i = 0; i < 31; ++i)
        {
            // Every third name is longer, 11 of the 31, so that rows differ in text width.
            names.add ("factory-cabinet-" + juce::String (i + 1) + (i % 3 == 0 ? "-with-a-longer-name" : ""));
            // Ten cabinets go to the first section and 21 to the second. User cabinets get no
            // entry here, and for their indices JUCE's array returns an empty string.
            sections.add (i < 10 ? "Orange PPC212V" : "Other");
        }

        for (int i = 0; i < 12; ++i)
            names.add ("My Cabinet " + juce::String (i + 1));
    }

    int cabinetCount() override { return names.size(); }
    int factoryCount() override { return 31; }
    juce::String cabinetName (int i) override { return names[i]; }
    juce::String factorySection (int i) override { return sections[i]; }
    int currentCabinet() override { return current; }
    bool isCabinetOn() override { return true; }

    juce::StringArray names, sections;
    // Index 33 is the third user cabinet, "My Cabinet 3".
    int current = 33;
};

// The panel takes ownership of the list; the pointer handed back through the argument is valid
// only while the panel lives.
std::unique_ptr<CabPanel> makePanel (Listed*& list)
{
    auto owned = std::make_unique<Listed>();
    list = owned.get();
    return std::make_unique<CabPanel> (std::move (owned), juce::Point<int> (1600, 869));
}

void cabinetSheetPaint (benchmark::State& state)
{
    Listed* list = nullptr;
    auto panel = makePanel (list);
    const auto scale = (float) state.range (0);
    // The image is sized from the panel's own layout, so at scale 2 the whole sheet is still
    // painted, with four times the pixels.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) panel->getWidth() * scale),
                       juce::roundToInt ((float) panel->getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    for (auto _ : state)
        panel->paintEntireComponent (g, false);

    // Reported beside the time, so that a change in cost can be told from a change in the sheet's
    // size.
    state.counters["width"] = panel->getWidth();
    state.counters["height"] = panel->getHeight();
}
BENCHMARK (cabinetSheetPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void cabinetSheetIdleRefresh (benchmark::State& state)
{
    Listed* list = nullptr;
    auto panel = makePanel (list);

    // Nothing touches the list between passes.
    for (auto _ : state)
        panel->refresh();
}
BENCHMARK (cabinetSheetIdleRefresh)->Unit (benchmark::kMicrosecond);

void cabinetSheetRebuild (benchmark::State& state)
{
    Listed* list = nullptr;
    auto panel = makePanel (list);
    // Counts up so that each pass sets a name unlike the last; a repeated name would leave nothing
    // to rebuild. Index 40 starts as "My Cabinet 10", a user cabinet.
    int n = 0;

    for (auto _ : state)
    {
        // A renamed file: the names differ, so the sections and layout are built again.
        list->names.set (40, "Renamed " + juce::String (++n));
        panel->refresh();
    }
}
BENCHMARK (cabinetSheetRebuild)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

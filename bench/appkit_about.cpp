// The about panel and the version badge: building the panel, painting it and
// the badge into an image, and reading a service reply. Paints run on the
// message thread, so they count against the editor's frame time.

#include "appkit/VersionBadge.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorvane::appkit;

// The members are built in the order file, checker, badge, and destroyed in reverse, because the
// badge is made from the checker and the checker's settings callback returns the file. That
// callback captures this, so a Setup must stay where it was built and not be copied or moved.
struct Setup
{
    Setup()
    {
        // A temporary file of its own keeps the user's real settings out of the figures.
        file = std::make_unique<juce::PropertiesFile> (juce::File::createTempFile ("bench-update.settings"), juce::PropertiesFile::Options());
        UpdateChecker::Config c;
        c.productName = "sorrelwick-amp";
        c.runningVersion = "1.0.0";
        c.serviceId = "velmora-sorrelwick-amp";
        c.settings = [this] { return file.get(); };
        checker = std::make_unique<UpdateChecker> (c);

        VersionBadge::Config config;
        config.productRow = ProductRowView { "Velmora", "Sorrelwick Amp", "sorrelwick-amp", "https://velmora.example/amps/sorrelwick-amp",
                                             "velmora-sorrelwick-amp", "sorrelwick-amp", "", 0 };
        config.os = "Linux";
        config.arch = "x86_64";
        config.terms = "Freeware";
        config.buildTime = 20260101120000;
        config.buildCommit = "abc1234";

        // Nine entries, versions 1.0.0 to 1.0.8, give the panel a list of libraries to lay out and
        // paint.
        for (int i = 0; i < 9; ++i)
            config.libraries.push_back ({ "library " + juce::String (i), "1.0." + juce::String (i), {}, "g0123abc", "pin" });

        config.supportLink = "https://velmora.example/support";
        config.supportLabel = "Support Velmora";
        config.supportPrompt = "Like the app?";
        config.disclaimer = juce::String::repeatedString ("Names of other makers only identify the captured hardware. ", 4);
        badge = std::make_unique<VersionBadge> (*checker, config, "VST3");
        badge->setSize (90, 34);
        // Goes into the same file that the checker's callback returns, and names a version above
        // the running 1.0.0.
        file->setValue ("updateLastSeenLatest", "1.1.0");
    }

    std::unique_ptr<juce::PropertiesFile> file;
    std::unique_ptr<UpdateChecker> checker;
    std::unique_ptr<VersionBadge> badge;
};

// Builds the shared fixture at the first call, which comes from inside a benchmark and so after
// main has initialised JUCE. A namespace-scope object would be built before main, too early for
// components.
Setup& setup()
{
    static Setup s;
    return s;
}

void BM_PanelBuild (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (setup().badge->makePanel());
}
BENCHMARK (BM_PanelBuild)->Unit (benchmark::kMillisecond);

void BM_PanelPaint (benchmark::State& state)
{
    // Built once outside the loop, so only painting is timed. The canvas takes the panel's own
    // size, so nothing is clipped away.
    auto panel = setup().badge->makePanel();
    panel->setInOverlay (true);
    juce::Image canvas (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        panel->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_PanelPaint)->Unit (benchmark::kMillisecond);

void BM_BadgePaint (benchmark::State& state)
{
    // The same 90 by 34 as the setSize call in Setup; change both together, or the paint is
    // clipped or leaves part of the canvas empty.
    juce::Image canvas (juce::Image::ARGB, 90, 34, true);

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        setup().badge->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_BadgePaint)->Unit (benchmark::kMicrosecond);

void BM_ServiceReply (benchmark::State& state)
{
    const std::string body = R"({"schema":1,"latest":"1.2.3","outdated":true,"url":"https://velmora.example/d","notes":"Fixes the cabinet list \u00e9"})";

    for (auto _ : state)
        benchmark::DoNotOptimize (UpdateChecker::parseServiceReply (body));
}
BENCHMARK (BM_ServiceReply)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that JUCE's GUI side is up while the benchmarks run; BENCHMARK_MAIN has no
    // place for it.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The whole chain as a host runs it: the processor at its defaults, as the VST3
// plug-in builds it, with the factory content of the build tree (its default
// capture and cabinet), 48 kHz, host blocks of 16, 32, 64 and 512 samples. A
// plucked-string guitar either on both channels (a mono track on a stereo insert)
// or a different one on each. Then the same with each stage switched off in turn,
// with every stage off, and in Mono mode.
//
// Reports "core%": the processor time of one block (the thread's own clock) over
// its period, in percent.
//
//   bench_chain [--benchmark_filter=...]   (run it from the build tree it was built in)

#include "BenchSupport.h"
#include "../tests/support/PluckedString.h"

#include "core/AmpProcessor.h"
#include "core/ParameterIds.h"
#include "core/SorrelwickProduct.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{
using tamsvik::AmpProcessor;
using tamsvik::test::PluckedString;

constexpr double sampleRate = 48000.0;

/** The build tree's factory folder: bench programs live in <build>/bench. */
juce::File buildFactoryRoot()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile ("factory-root");
}

/** The calling thread's processor time: what the block cost, without the time
    that other programs on a busy machine took the core away. */
double threadSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** A home of the program's own, so that no user's settings reach the figures. */
const juce::File& benchHome()
{
    static const juce::File home = []
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bench-chain", "");
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    return home;
}

const tamsvik::Product& product()
{
    static const auto skin = tamsvik::sorrelwick::makeSkin (tamsvik::channels::sorrelwickChannels());
    static const auto descriptor = []
    {
        auto made = tamsvik::sorrelwick::makeProduct (skin, nullptr);
        made.factoryRoot = buildFactoryRoot();
        return made;
    }();
    return descriptor;
}

enum class Signal { same, different };

struct Setup
{
    std::vector<const char*> off;
    bool mono = false;
};

void setParameter (AmpProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A block of the two guitars; the right is the left for the same signal. */
void fill (juce::AudioBuffer<float>& buffer, PluckedString& left, PluckedString& right, Signal signal)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto l = left.next();
        buffer.setSample (0, i, l);
        buffer.setSample (1, i, signal == Signal::same ? l : right.next());
    }
}

/** Runs the message loop and the processor's heartbeat, playing blocks, until
    the capture plays in a slot and the cabinet's load has finished; then past
    the crossfades. False when that does not happen within half a minute. */
bool settle (AmpProcessor& processor, juce::AudioBuffer<float>& buffer, PluckedString& left, PluckedString& right,
             Signal signal)
{
    juce::MidiBuffer midi;
    auto& block = processor.getCapturedBlock();
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    const auto play = [&] (int samples)
    {
        for (int done = 0; done < samples; done += buffer.getNumSamples())
        {
            fill (buffer, left, right, signal);
            processor.processBlock (buffer, midi);
        }
    };

    while (block.slotKey (0).empty() && block.slotKey (1).empty())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        processor.tick();
        play (512);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    while (processor.getCabinetPool().getNumJobs() > 0 || processor.getModelPool().getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        processor.tick();
        play (512);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    for (int i = 0; i < 10; ++i)
    {
        processor.tick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    play (48000);
    return true;
}

void BM_Chain (benchmark::State& state, Setup setup, Signal signal)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    (void) benchHome();
    const auto blockSize = (int) state.range (0);

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<AmpProcessor> (product());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Plucked again every half second.
    const PluckedString::Touch touch { 0.996f, 0.5f, 0.0f, 24000 };
    juce::Random leftNoise (1), rightNoise (2);
    PluckedString left (sampleRate, 110.0, leftNoise, touch), right (sampleRate, 146.8, rightNoise, touch);
    const auto startedAt = juce::Time::getMillisecondCounter();

    if (! settle (*processor, buffer, left, right, signal))
    {
        state.SkipWithError ("the factory capture did not load");
        return;
    }

    if (std::getenv ("SHOW_SETTLE") != nullptr)
        std::fprintf (stderr, "settled in %u ms\n", juce::Time::getMillisecondCounter() - startedAt);

    // The stages go off once the factory content plays, and their fades run out.
    for (const auto* id : setup.off)
        setParameter (*processor, id, 0.0f);

    if (setup.mono)
        setParameter (*processor, tamsvik::ids::stereoMode, 0.0f);

    for (int done = 0; done < 48000; done += blockSize)
    {
        fill (buffer, left, right, signal);
        processor->processBlock (buffer, midi);
    }

    // Two seconds of the guitars, played in a loop: the copy into the block is
    // what a host does too.
    juce::AudioBuffer<float> riff (2, 96000 / blockSize * blockSize);
    fill (riff, left, right, signal);
    int position = 0;
    double seconds = 0.0;

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, riff, 0, position, blockSize);
        buffer.copyFrom (1, 0, riff, 1, position, blockSize);
        position = (position + blockSize) % riff.getNumSamples();
        const auto start = threadSeconds();
        processor->processBlock (buffer, midi);
        seconds += threadSeconds() - start;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // The share of a core: the processor time of one block over its period, in percent.
    if (state.iterations() > 0)
        state.counters["core%"] = seconds / (double) state.iterations() / (blockSize / sampleRate) * 100.0;
}

const std::vector<const char*> everyStage { "preamp_on", tamsvik::ids::cabOn, tamsvik::ids::reverbOn, tamsvik::ids::delayOn,
                                            tamsvik::ids::limiterOn, tamsvik::ids::gateOn, tamsvik::ids::tunerOn };

void registerAll()
{
    struct Named
    {
        std::string name;
        Setup setup;
    };

    std::vector<Named> setups { { "defaults", {} }, { "mono", { {}, true } } };

    for (const auto* id : everyStage)
        setups.push_back ({ std::string ("off:") + id, { { id }, false } });

    setups.push_back ({ "all_off", { everyStage, false } });

    for (const auto& named : setups)
        for (const auto signal : { Signal::same, Signal::different })
        {
            const auto name = "chain/" + named.name + (signal == Signal::same ? "/same" : "/different");
            benchmark::RegisterBenchmark (name.c_str(), BM_Chain, named.setup, signal)
                ->Arg (16)->Arg (32)->Arg (64)->Arg (512)
                ->Unit (benchmark::kMicrosecond);
        }
}
} // namespace

int main (int argc, char** argv)
{
    registerAll();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

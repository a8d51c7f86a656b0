// A project saved by a host and opened again plays what it played before, in
// whatever order the host hands the processor its state and its parameters.
#include "BuiltFactory.h"
#include "support/GuitarRiff.h"
#include "support/Levels.h"

#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace tamsvik;

using test::productOnBuiltFactory;

constexpr int hostBlock = 512;

/** What a host keeps of a plug-in in its project: the state bytes and its own
    copy of every parameter's normalised value. */
struct SavedProject
{
    juce::MemoryBlock state;
    std::vector<float> values;
};

/** The host side of one processor: it prepares, plays and saves on a thread of
    its own while this thread runs the message loop, as a host's audio and
    session threads do beside the plug-in's message thread. */
class HostThread
{
public:
    explicit HostThread (AmpProcessor& p) : processor (p) {}

    /** Runs the host's steps to the end, keeping the message loop turning meanwhile. */
    void run (const std::function<void()>& steps)
    {
        std::atomic<bool> done { false };
        std::thread host ([&]
        {
            steps();
            done = true;
        });

        while (! done.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        host.join();
    }

    /** The host's way of restoring its copy of the values: only those that differ reach the plug-in. */
    void restoreValues (const std::vector<float>& values)
    {
        const auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size() && i < (int) values.size(); ++i)
            if (parameters[i]->getValue() != values[(size_t) i])
                parameters[i]->setValueNotifyingHost (values[(size_t) i]);
    }

    /** Plays silence in real time for a while: the time a user waits before pressing play. */
    void idle (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, hostBlock);
        juce::MidiBuffer midi;
        const auto blockTime = std::chrono::duration<double> (hostBlock / 48000.0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

        while (std::chrono::steady_clock::now() < end)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (blockTime);
        }
    }

    /** The riff through the processor on its first input, channel 0 of the output. */
    std::vector<float> play (const std::vector<float>& riff) { return test::playRiff (processor, riff, hostBlock); }

    SavedProject save()
    {
        SavedProject project;
        processor.getStateInformation (project.state);

        for (auto* parameter : processor.getParameters())
            project.values.push_back (parameter->getValue());

        return project;
    }

private:
    AmpProcessor& processor;
};

/** The time a fresh processor is given to bring its capture in before the riff plays. */
constexpr double settleSeconds = 3.0;

void setGain (AmpProcessor& processor, float normalised)
{
    processor.getParameterState().getParameter (ids::preampGain)->setValueNotifyingHost (normalised);
}

enum class Restore
{
    stateThenValues, // the order a host that keeps its own copy of the values uses
    valuesThenState,
    stateOnMessageThread // then the values, on the host's thread
};

struct Case
{
    float gain;
    bool gainAtInsert; // set before the processor's first timer tick, else once it plays
    Restore restore;
    const char* name;
};

/** Names the case in test listings instead of dumping its bytes. */
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct Session
{
    std::vector<float> firstExport, reopenedExport;
};

/** A new instance with the gain set, played and saved; then a new instance
    restored as a host restores a project, prepared and played. */
Session saveAndReopen (const Case& c)
{
    const auto riff = test::guitarRiff();
    Session session;
    SavedProject project;

    {
        auto processor = test::makeProcessor (productOnBuiltFactory());
        HostThread host (*processor);
        host.run ([&]
        {
            if (c.gainAtInsert)
                setGain (*processor, c.gain);

            processor->prepareToPlay (48000.0, hostBlock);
            host.idle (settleSeconds);

            if (! c.gainAtInsert)
            {
                setGain (*processor, c.gain);
                host.idle (settleSeconds);
            }

            session.firstExport = host.play (riff);
            project = host.save();
        });
    }

    auto processor = test::makeProcessor (productOnBuiltFactory());
    const auto loadState = [&] { processor->setStateInformation (project.state.getData(), (int) project.state.getSize()); };

    if (c.restore == Restore::stateOnMessageThread)
        loadState();

    HostThread host (*processor);
    host.run ([&]
    {
        if (c.restore == Restore::stateThenValues)
            loadState();

        host.restoreValues (project.values);

        if (c.restore == Restore::valuesThenState)
            loadState();

        processor->prepareToPlay (48000.0, hostBlock);
        host.idle (settleSeconds);
        session.reopenedExport = host.play (riff);
    });

    return session;
}

class ReopenedProjectSlow : public ::testing::TestWithParam<Case>
{
};

TEST_P (ReopenedProjectSlow, PlaysAsItDidWhenSaved)
{
    const auto session = saveAndReopen (GetParam());
    const auto first = test::rmsDb (session.firstExport), reopened = test::rmsDb (session.reopenedExport);

    EXPECT_GT (first, -40.0) << "the first export is silent";
    EXPECT_NEAR (reopened, first, 0.1);

    std::vector<float> difference (session.firstExport.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = session.firstExport[i] - session.reopenedExport[i];
    EXPECT_LT (test::rmsDb (difference), first - 40.0) << "the reopened project plays another sound";
}

INSTANTIATE_TEST_SUITE_P (Hosts, ReopenedProjectSlow,
                          ::testing::Values (Case { 0.0f, false, Restore::stateThenValues, "gain_0" },
                                             Case { 0.3f, false, Restore::stateThenValues, "gain_3" },
                                             Case { 0.5f, false, Restore::stateThenValues, "gain_5" },
                                             Case { 0.8f, false, Restore::stateThenValues, "gain_8" },
                                             Case { 1.0f, false, Restore::stateThenValues, "gain_10" },
                                             Case { 0.8f, false, Restore::valuesThenState, "gain_8_values_first" },
                                             Case { 0.3f, false, Restore::stateOnMessageThread, "gain_3_state_on_message_thread" },
                                             Case { 0.3f, true, Restore::stateThenValues, "gain_3_at_insert" },
                                             Case { 0.8f, true, Restore::stateThenValues, "gain_8_at_insert" }),
                          [] (const ::testing::TestParamInfo<Case>& test) { return std::string (test.param.name); });
} // namespace

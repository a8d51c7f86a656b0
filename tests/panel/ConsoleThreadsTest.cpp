// The face's timers read what the audio thread publishes while it plays.
#include "TestFace.h"

#include "face/GateLearner.h"
#include "panel/sections/LevelsSection.h"
#include "panel/sections/StatusSection.h"
#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace tamsvik;

TEST (ConsoleThreads, TheFaceReadsTheMetersWhileAudioPlays)
{
    test::ConsoleRig rig;
    auto& processor = *rig.processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 128);
    processor.prepareToPlay (48000.0, 128);
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;

        for (int b = 0; b < 1500; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (c, i, 1.5f * std::sin (0.05f * (float) (b * 128 + i)));

            processor.processBlock (buffer, midi);
        }

        done = true;
    });

    // The Console's own timer, its MIDI pulse and the meters' and lamps' timers run meanwhile,
    // with the gate learner listening and the load panel drawn from the figures being written.
    rig.console->findSection<face::LevelsSection>()->learnGate();
    auto& loadLegend = rig.console->findSection<face::StatusSection>()->getLoadLegend();
    loadLegend.onClick (test::Mouse { loadLegend }.at ({}));
    ASSERT_NE (test::sheetOf (*rig.console), nullptr);
    auto& panel = test::sheetOf (*rig.console)->getContent();
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());

    while (! done)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        test::tick (*rig.console);
        rig.console->findSection<face::LevelsSection>()->getGateLearner()->tick();
        juce::Graphics g (image);
        panel.paint (g);
    }

    audio.join();
    processor.releaseResources();
    EXPECT_EQ (rig.console->findSection<face::StatusSection>()->getLoadLegend().getTitle(), "CPU");
    EXPECT_FALSE (rig.console->findSection<face::LevelsSection>()->getGateLearner()->readings().empty()) << "the learner read the level meanwhile";
}

} // namespace

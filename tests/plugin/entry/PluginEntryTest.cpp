// The processor as the deliverables create it, through the plug-in's entry,
// driven the way a host drives it.
#include "core/ProcessorDriving.h"
#include "core/SharedCaptures.h"
#include "support/FactoryFolder.h"
#include "support/TestFolders.h"

#include "cabinet/FactoryCabinets.h"
#include "core/devices/DeviceScan.h"
#include "core/state/StateIds.h"
#include "core/ui/MissingFileBanner.h"

#include <gtest/gtest.h>

// Checks the processor that the plug-in's entry function hands out, first for sound and then for
// its editor. One test picks captures and cabinets, compares the noise played after each choice,
// then saves the state into a second processor and expects the same output. The other loads a
// state naming an absent device and reads the banner in the editor. The helpers build on one
// another: a processor is created, given its devices, prepared and ticked before a test chooses
// anything. The tests drive ticks and the message loop themselves, so queued work has to be
// settled before its result is checked.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace tamsvik;

constexpr double rate = 48000.0;
constexpr int block = 256;

/** A processor made as the VST3 wrapper makes it. */
std::unique_ptr<AmpProcessor> createThroughEntry()
{
    // JUCE's base constructor reads this setting to fix the processor's wrapper type, so it must
    // be set before the entry is called. It is put back to undefined afterwards so that processors
    // made later on this thread don't take on the VST3 type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto* processor = dynamic_cast<AmpProcessor*> (created.get());

    if (processor == nullptr)
        return {};

    // Ownership moves only once the cast has succeeded; on the early return above, `created` still
    // holds the object and deletes it.
    created.release();
    return std::unique_ptr<AmpProcessor> (processor);
}

/** The factory rigs the build lays out, followed by two of the tests' NAM models. */
std::vector<device::DeviceLibrary::Pack> devices()
{
    // The order matters: callers look up an index in one result of this function and apply it to a
    // processor filled from another, so both calls must list the same packs in the same order.
    auto packs = device::scanDevices ("SorrelwickAmp", device::DeviceLibrary::keepAll, test::buildFactoryRoot()).packs();
    packs.push_back (test::sharedCapture ("A2.nam"));
    packs.push_back (test::sharedCapture ("lstm.nam"));
    return packs;
}

/** A prepared processor from the entry, its timer stopped so that the test owns the ticks. */
std::unique_ptr<AmpProcessor> preparedThroughEntry()
{
    auto processor = createThroughEntry();

    if (processor == nullptr)
        return {};

    processor->stopTimer();
    processor->getCapturedBlock().devices = devices();
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
    processor->tick();
    // The channel's own cabinet, drawn at start, lands before the test chooses one.
    test::settleCabinetJobs (*processor);
    return processor;
}

void chooseCabinet (AmpProcessor& processor, size_t index)
{
    // The index is checked by at(), which throws when the list is too short.
    processor.requestCabSynth (face::factoryCabinets (2).at (index).cabinet);
    test::settleCabinetJobs (processor);
    processor.tick();   // model synchronisation takes the response into the stage
}

// Gives the position of the first pack with exactly this name, or -1 if there is none.
int deviceIndexOf (const std::vector<device::DeviceLibrary::Pack>& packs, const juce::String& name)
{
    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i].name == name)
            return (int) i;

    return -1;
}

//==============================================================================
TEST (PluginEntry, CaptureAndCabinetChoicesShapeTheOutputAndSurviveSaveAndLoad)
{

    auto processor = preparedThroughEntry();
    ASSERT_NE (processor, nullptr);
    const auto packs = devices();
    // Two of the five are the tests' own models, so at least three must come from the build's
    // folder.
    ASSERT_GE (packs.size(), 5u) << "the build's factory folder holds no rigs";
    const auto a2 = deviceIndexOf (packs, "A2.nam"), lstm = deviceIndexOf (packs, "lstm.nam");

    test::chooseDevice (*processor, a2);
    test::tickUntilPlaying (*processor, "A2.nam");
    chooseCabinet (*processor, 0);
    const auto first = test::playNoise (*processor, 24000);
    // Measured against zeros, the difference shows that there is signal at all; without this, a
    // silent first take could still differ from the later ones and let those checks pass.
    ASSERT_GT (test::difference (first, std::vector<float> (first.size())), 1.0) << "silent";

    test::chooseDevice (*processor, lstm);
    test::tickUntilPlaying (*processor, "lstm.nam");
    const auto otherCapture = test::playNoise (*processor, 24000);
    EXPECT_GT (test::difference (first, otherCapture), 1.0) << "the output did not follow the capture";

    // The lstm.nam capture stays chosen, so the comparison below isolates the change of cabinet
    // from 0 to 5.
    chooseCabinet (*processor, 5);
    const auto otherCabinet = test::playNoise (*processor, 24000);
    EXPECT_GT (test::difference (otherCapture, otherCabinet), 1.0) << "the output did not follow the cabinet";

    // The state names both choices, and nothing is missing.
    const auto& tree = processor->getParameterState().state;
    EXPECT_EQ (tree.getProperty (stateIds::cabIrFrom).toString(),
               AmpProcessor::cabinetText (face::factoryCabinets (2).at (5).cabinet));
    EXPECT_EQ (processor->bannerText(), juce::String());

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    auto restored = preparedThroughEntry();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    // Lets messages posted during loading be delivered before the test starts ticking.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    test::tickUntilPlaying (*restored, "lstm.nam");
    restored->tick();
    EXPECT_EQ (restored->getParameterState().state.getProperty (stateIds::cabIrUser).toString(),
               tree.getProperty (stateIds::cabIrUser).toString());

    // Both from a fresh start of the same signal.
    for (auto* p : { processor.get(), restored.get() })
        p->prepareToPlay (rate, block);

    // Both processors have just been prepared again, so what was played earlier on the first one
    // should not colour the comparison.
    const auto again = test::playNoise (*processor, 48000);
    const auto loaded = test::playNoise (*restored, 48000);
    EXPECT_LT (test::difference (again, loaded), 1.0e-3) << "the loaded processor sounds different";
    // Two silent outputs would also pass the closeness check above, so the level is checked as
    // well.
    EXPECT_GT (test::difference (again, std::vector<float> (again.size())), 1.0) << "silent";
}

TEST (PluginEntry, TheEditorShowsAMissingCaptureOfALoadedProject)
{
    auto processor = createThroughEntry();
    ASSERT_NE (processor, nullptr);
    // Works on a copy, so the processor meets the absent name only through setStateInformation, as
    // it would when a project is opened.
    auto tree = processor->getParameterState().copyState();
    tree.setProperty ("preamp_device_dev", "v4-absent-0000", nullptr);
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), bytes);
    processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const ui::MissingFileBanner* banner = nullptr;

    // Only the editor's direct children are searched, so a banner nested deeper would not be
    // found.
    for (auto* child : editor->getChildren())
        if (auto* b = dynamic_cast<const ui::MissingFileBanner*> (child))
            banner = b;

    ASSERT_NE (banner, nullptr);
    EXPECT_TRUE (banner->isVisible());
    // The escaped bytes are curly quotation marks in UTF-8, which is why the text goes through
    // CharPointer_UTF8 rather than a plain literal.
    EXPECT_EQ (banner->getText(),
               juce::String (juce::CharPointer_UTF8 ("This project uses \xe2\x80\x9cv4-absent-0000\xe2\x80\x9d, which is "
                                                     "not on this computer. Ask whoever sent the project for it, or "
                                                     "choose another channel.")));
    // The processor keeps a pointer to its active editor and must be told before the unique_ptr
    // destroys it, which happens ahead of the processor because the editor was declared later.
    processor->editorBeingDeleted (editor.get());
}
} // namespace

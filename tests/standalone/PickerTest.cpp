/*
 * Runs the input picker against a full stand-alone holder on fake devices. A test starts the
 * holder, builds the picker on it, then clicks, switches devices or changes the stereo mode. It
 * reads the outcome from the settings, the routing word, the display levels or the sample that
 * reached the processor. The picker works on the holder, which works on the settings, so they must
 * be taken down in that order. After a change of device or mode the tests call `refresh`, since
 * nothing else here tells the picker.
 */
#include "FakeAudioDevice.h"

#include "core/TestProduct.h"
#include "standalone/InputPicker.h"
#include "support/AllocationGuard.h"
#include "support/MinimalProcessor.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace tamsvik::standaloneInputs
{
namespace
{
using test::FakeAudioDevice;
using test::FakeAudioDeviceType;

/** A processor with a chosen number of main inputs, to check the picked buffer's bounds. */
class PassThrough : public test::MinimalProcessor
{
public:
    using MinimalProcessor::processBlock;

    // With no inputs the input bus is left out altogether; the stereo output stays in both cases.
    explicit PassThrough (int inputs)
        : MinimalProcessor (inputs > 0 ? BusesProperties()
                                                 .withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (inputs))
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo())
                                           : BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "PassThrough"; }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    // Keeps the first sample, which is enough to tell which device input arrived, since the fake
    // device gives each its own constant. Channel 0 exists even without inputs, because the buffer
    // also carries the two outputs.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { lastInput = buffer.getSample (0, 0); }

    float lastInput = 0.0f;
};

class PickerFixture : public ::testing::Test
{
protected:
    // Offers cards with 8, 2 and 1 inputs and opens the named one. The input is unmuted so that
    // the played values can reach the processor.
    void start (StandaloneHolder::ProcessorFactory factory, const juce::String& device = "Card A")
    {
        StandaloneHolder::DeviceTypes types;
        types.push_back (std::make_unique<FakeAudioDeviceType> (
            std::vector<std::pair<juce::String, int>> { { "Card A", 8 }, { "Card B", 2 }, { "Card C", 1 } }));
        holder = std::make_unique<StandaloneHolder> (&settings, std::move (factory), device, std::move (types));
        holder->setMuteInput (false);
    }

    void startAmp (const juce::String& device = "Card A")
    {
        start ([] { return std::unique_ptr<juce::AudioProcessor> (test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_Standalone)); }, device);
    }

    // Looks the device up on each call, because switching cards makes the manager create another
    // object. A reference must not be kept across `useDevice`.
    FakeAudioDevice& device()
    {
        auto* d = dynamic_cast<FakeAudioDevice*> (holder->getDeviceManager().getCurrentAudioDevice());
        EXPECT_NE (d, nullptr);
        return *d;
    }

    void useDevice (const juce::String& name)
    {
        auto setup = holder->getDeviceManager().getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = name;
        // While the default flag is on, the manager ignores the channel set given below.
        setup.useDefaultInputChannels = false;
        // Asks for the highest number of inputs; the fake device drops those it does not have.
        setup.inputChannels.setRange (0, maxInputs, true);
        holder->getDeviceManager().setAudioDeviceSetup (setup, true);
    }

    // The picker was built on a reference to the holder, so it goes first.
    void TearDown() override
    {
        picker.reset();
        holder.reset();
    }

    // Members are destroyed in reverse order, so the folder and settings outlast the holder and
    // the picker.
    test::TemporaryFolder folder;
    juce::PropertiesFile settings { folder / "standalone.settings", {} };
    std::unique_ptr<StandaloneHolder> holder;
    std::unique_ptr<Picker> picker;
};

TEST_F (PickerFixture, FirstUseOfADeviceWritesBothKeysAndActivatesAllItsInputs)
{
    startAmp();
    // The holder alone opens two inputs. The rise to eight below is therefore the picker's doing.
    ASSERT_EQ (device().getActiveInputChannels().countNumberOfSetBits(), 2);

    picker = std::make_unique<Picker> (*holder);
    EXPECT_EQ (picker->getChannelCount(), 8);
    EXPECT_EQ (device().getActiveInputChannels().countNumberOfSetBits(), 8);
    // The amp's default input choice is both: the two lowest inputs summed.
    EXPECT_EQ (settings.getValue ("inputOf Card A"), "1+2");
    EXPECT_EQ (settings.getValue ("inputOf Card A (STEREO)"), "1/2");
    EXPECT_TRUE (picker->getCurrentPick().sameAs ({ Pick::summed, 0, 1 }));
    EXPECT_TRUE (settings.getValue ("audioSetup").isNotEmpty());

    // Another device gets its own keys; the first device's stay.
    settings.setValue ("inputOf Card A", "4");
    useDevice ("Card C");
    picker->refresh();
    // Card C has one input, so the summed pick shrinks to "1" and both amps share it as "1/1".
    EXPECT_EQ (settings.getValue ("inputOf Card C"), "1");
    EXPECT_EQ (settings.getValue ("inputOf Card C (STEREO)"), "1/1");
    EXPECT_EQ (settings.getValue ("inputOf Card A"), "4");

    // The key was changed to "4" while another card was in use, so coming back must read it
    // afresh: input 4 is index 3.
    useDevice ("Card A");
    picker->refresh();
    EXPECT_TRUE (picker->getCurrentPick().sameAs ({ Pick::single, 3, 0 }));
}

// Card B has two inputs, so input 7 cannot be played. The pick in use becomes input 0, but the
// stored text stays as the user left it.
TEST_F (PickerFixture, ASavedPickOnAMissingInputFallsBackWithoutRewritingIt)
{
    settings.setValue ("inputOf Card B", "7");
    settings.setValue ("inputOf Card B (STEREO)", "5/6");
    startAmp ("Card B");
    picker = std::make_unique<Picker> (*holder);

    EXPECT_EQ (picker->getChannelCount(), 2);
    EXPECT_TRUE (picker->getCurrentPick().sameAs ({ Pick::single, 0, 0 }));
    EXPECT_EQ (settings.getValue ("inputOf Card B"), "7");
    EXPECT_EQ (picker->getRouter().getRoutingWord(), 0);
}

TEST_F (PickerFixture, ClicksPickRouteAndAreRemembered)
{
    startAmp();
    picker = std::make_unique<Picker> (*holder);

    // Index 5 is written as "6". The shift-click on index 2 then gives "3+6", lower input first.
    picker->click (5, false);
    EXPECT_EQ (settings.getValue ("inputOf Card A"), "6");
    EXPECT_EQ (picker->getRouter().getRoutingWord(), (Pick { Pick::single, 5, 0 }).routingWord());

    picker->click (2, true);
    EXPECT_EQ (settings.getValue ("inputOf Card A"), "3+6");

    // Indices 0 to 7 exist on this card, so both clicks must leave the pick as it was.
    picker->click (8, false);  // outside the device
    picker->click (-1, true);
    EXPECT_EQ (settings.getValue ("inputOf Card A"), "3+6");

    // Input 6 (value 0.06) and 3 (0.03) summed at half each reach the processor; the meter sees each input.
    for (int i = 0; i < 20; ++i)
        device().playBlock (256);
    // The levels shown are read after a tick. Input 8 is not picked but still shows its 0.08, and
    // an index past the last possible input reads 0.
    picker->tick();
    EXPECT_NEAR (picker->displayLevel (5), 0.06f, 1e-6f);
    EXPECT_NEAR (picker->displayLevel (7), 0.08f, 1e-6f);
    EXPECT_EQ (picker->displayLevel (64), 0.0f);
}

TEST_F (PickerFixture, TwoAmpsOnlyWithAStereoGuitarOnTwoMainInputs)
{
    startAmp();
    picker = std::make_unique<Picker> (*holder);
    auto* amp = dynamic_cast<AmpProcessor*> (holder->getProcessor());
    ASSERT_NE (amp, nullptr);
    auto* stereo = amp->getParameterState().getParameter ("stereo_mode");
    ASSERT_NE (stereo, nullptr);

    // The parameter takes values from 0 to 1, so the plain mode number is converted first. Mode 1
    // brings two amps; mode 2 below does not.
    stereo->setValueNotifyingHost (stereo->convertTo0to1 (1.0f));
    picker->refresh();
    EXPECT_TRUE (picker->isDualAmp());
    EXPECT_TRUE (picker->getCurrentPick().sameAs ({ Pick::twoAmps, 0, 1 }));

    // In two-amp mode the shift-click sets the right side under the stereo key. The one-amp key is
    // untouched, which is why the summed pick returns at the end.
    picker->click (4, true);
    EXPECT_EQ (settings.getValue ("inputOf Card A (STEREO)"), "1/5");

    stereo->setValueNotifyingHost (stereo->convertTo0to1 (2.0f));
    picker->refresh();
    EXPECT_FALSE (picker->isDualAmp());
    EXPECT_TRUE (picker->getCurrentPick().sameAs ({ Pick::summed, 0, 1 }));
}

TEST_F (PickerFixture, TheInputMenuShowsTheListWithTheHintOfItsMode)
{
    juce::PopupMenu empty;
    // `addTo` is static and finds the picker by itself; with none alive it leaves the menu empty.
    Picker::addTo (empty);
    EXPECT_EQ (empty.getNumItems(), 0);

    startAmp();
    picker = std::make_unique<Picker> (*holder);
    EXPECT_EQ (picker->badgeOf (0), "+");
    EXPECT_EQ (picker->badgeOf (1), "+");
    EXPECT_EQ (picker->badgeOf (2), "");

    juce::PopupMenu menu;
    Picker::addTo (menu);
    ASSERT_EQ (menu.getNumItems(), 2);
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, Picker::listItemId);
    EXPECT_NE (items.getItem().customComponent, nullptr);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, Picker::hintItemId);
    // The hint is disabled, so it can be read but not chosen.
    EXPECT_FALSE (items.getItem().isEnabled);
    EXPECT_EQ (items.getItem().text, "Shift-click adds a second input: the two together, which combs a DI with a mic");

    auto* amp = dynamic_cast<AmpProcessor*> (holder->getProcessor());
    auto* stereo = amp->getParameterState().getParameter ("stereo_mode");
    stereo->setValueNotifyingHost (stereo->convertTo0to1 (1.0f));
    picker->refresh();
    // The shift-click gives input 3 to the right amp. The plain click after it moves the left amp
    // there too, hence "LR".
    picker->click (3, true);
    EXPECT_EQ (picker->badgeOf (0), "L");
    EXPECT_EQ (picker->badgeOf (3), "R");
    picker->click (3, false);
    EXPECT_EQ (picker->badgeOf (3), "LR");

    juce::PopupMenu dual;
    Picker::addTo (dual);
    juce::PopupMenu::MenuItemIterator dualItems (dual);
    // Steps past the list to the second item, the hint.
    ASSERT_TRUE (dualItems.next() && dualItems.next());
    EXPECT_EQ (dualItems.getItem().text, "Click: the left amp's input, Shift-click: the right one's");
}

// The fixture is already a GoogleTest `Test`, so only the parameter interface is added;
// `TestWithParam` would bring in a second `Test` base.
class PickedBufferBounds : public PickerFixture, public ::testing::WithParamInterface<int> {};

TEST_P (PickedBufferBounds, RoutingNeverWritesPastThePickedChannels)
{
    const int mainInputs = GetParam();
    // The holder owns the processor and the test only looks at it. The factory may run once at
    // most, as a second call would give the same object to two owners.
    auto* pass = new PassThrough (mainInputs);
    start ([pass] { return std::unique_ptr<juce::AudioProcessor> (pass); });
    picker = std::make_unique<Picker> (*holder);
    EXPECT_EQ (holder->getPickedChannelCount(), mainInputs);

    // Each text goes under both keys, so it applies whichever mode the processor gets. Going to
    // Card B and back makes the picker read the changed keys.
    for (const auto& pick : { "2", "1+3", "1/2" })
    {
        settings.setValue ("inputOf Card A", pick);
        settings.setValue ("inputOf Card A (STEREO)", pick);
        useDevice ("Card B");
        picker->refresh();
        useDevice ("Card A");
        picker->refresh();

        auto& d = device();
        // Counting starts after the device lookup, so it covers the block alone.
        const test::ScopedAllocationCount allocations;
        d.playBlock (256);
        EXPECT_EQ (allocations.count(), 0u);
    }

    // The meter works on the device's inputs, so it shows a level even for a processor that has
    // none.
    picker->tick();
    EXPECT_GT (picker->displayLevel (0), 0.0f);
    if (mainInputs > 0)
    {
        EXPECT_GT (pass->lastInput, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Channels, PickedBufferBounds, ::testing::Values (0, 1, 2));

TEST_F (PickerFixture, ABlockLongerThanThePreparedOneBypassesThePicker)
{
    auto* pass = new PassThrough (2);
    start ([pass] { return std::unique_ptr<juce::AudioProcessor> (pass); });
    picker = std::make_unique<Picker> (*holder);
    picker->click (3, false);

    // The device announced 256 samples, so 512 is more than was prepared for. The picked input
    // would give 0.04; 0.01 shows that the block went past the routing.
    device().playBlock (512);
    EXPECT_NEAR (pass->lastInput, 0.01f, 1e-6f);  // device input 1, not the picked input 4
    device().playBlock (256);
    EXPECT_GT (pass->lastInput, 0.0f);
}
} // namespace
} // namespace tamsvik::standaloneInputs

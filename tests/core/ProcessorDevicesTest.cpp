/*
 * Drives a processor by hand through rebuilt device lists, loaded projects and device choices,
 * then checks which row, key, banner text and saved name result. The timer is stopped in each
 * processor made here, so work that waits for a tick happens only where a test asks for it. Most
 * tests follow one path: set the list, choose a row, tick until that settles, make the change
 * under test, tick again and compare. A listening host is added in some of them to see whether
 * notices are sent while the set-up lock is held.
 */
#include "ProcessorDriving.h"
#include "StateTestSupport.h"
#include "TestProduct.h"

#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "core/devices/DeviceScan.h"
#include "support/FactoryFolder.h"
#include "support/Levels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

namespace
{
using namespace tamsvik;
using Pack = core::CapturedBlock::Pack;

// Builds rows that carry a name and nothing else, in the order given, so a row's index in the list
// is the device value the tests choose and expect.
std::vector<Pack> rowsNamed (const std::vector<const char*>& names)
{
    std::vector<Pack> rows;

    for (const auto* name : names)
    {
        Pack row;
        row.name = name;
        rows.push_back (row);
    }

    return rows;
}

int deviceIndex (AmpProcessor& processor)
{
    return juce::roundToInt (processor.getParameterState().getRawParameterValue (ids::preampDevice)->load());
}

// Takes the place of the stopped timer: the processor advances exactly this many steps, on the
// calling thread.
void ticks (AmpProcessor& processor, int count)
{
    for (int i = 0; i < count; ++i)
        processor.tick();
}

// Goes through the same binary form a host stores: the current state is copied, the device name is
// set in the copy alone, and the result is handed back as bytes. The copy keeps the current
// parameter values, so the row number in the loaded state is still the one chosen before, while
// the name may point to another row or to none.
void loadStateNamingDevice (AmpProcessor& processor, const char* key)
{
    auto tree = processor.getParameterState().copyState();
    tree.setProperty ("preamp_device_dev", key, nullptr);
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), bytes);
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
}

//==============================================================================
struct RebuildCase
{
    const char* description;
    std::vector<const char*> before;
    int device;
    const char* loadedKey;   // "preamp_device_dev" of a state loaded before the rebuild
    const char* treeKey;     // the same property written straight into the live tree
    std::vector<const char*> after;
    int expectedDevice;
    const char* expectedPlaying;
    const char* expectedMissing;
    const char* expectedSaved;   // the device a save names
};

class ProcessorDeviceList : public ::testing::TestWithParam<RebuildCase>
{
};

TEST_P (ProcessorDeviceList, ARebuiltListKeepsTheDeviceTheProjectUses)
{
    const auto& c = GetParam();
    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->stopTimer();
    auto& block = processor->getCapturedBlock();
    // This refers to the state member itself, not to a copy of the tree handle, so it still reads
    // the live tree if loading a state puts another tree in its place.
    auto& tree = processor->getParameterState().state;

    processor->setupDevices (rowsNamed (c.before));
    test::chooseDevice (*processor, c.device);
    ticks (*processor, 20);

    if (*c.loadedKey != 0)
        loadStateNamingDevice (*processor, c.loadedKey);

    // Written after any load and without touching the parameter, so the name and the chosen row
    // can disagree when the list is rebuilt.
    if (*c.treeKey != 0)
        tree.setProperty ("preamp_device_dev", c.treeKey, nullptr);

    ticks (*processor, 20);

    // Counted after the set-up has settled, so only steps added by the rebuild or the ticks after
    // it can make the final comparison fail.
    const auto undoSteps = processor->getSnapshots().getHistory (0).undo.size();
    processor->setupDevices (rowsNamed (c.after));
    ticks (*processor, 20);

    EXPECT_EQ (deviceIndex (*processor), c.expectedDevice);
    EXPECT_EQ (block.selectedIndex, c.expectedDevice);
    EXPECT_EQ (block.currentKey, c.expectedPlaying);
    EXPECT_EQ (block.missingKey, c.expectedMissing);
    EXPECT_EQ (processor->getSnapshots().getHistory (0).undo.size(), undoSteps) << "the rebuild made an undo step";

    EXPECT_EQ (tree.getProperty ("preamp_device_dev").toString(), c.expectedSaved);
}

// In the first case B plays on row 1 of A, B, C; in X, A, B it sits on row 2, so the device value
// must follow it from 1 to 2. In the second, C has no row to follow: the value stays 2 and D plays
// there, yet the saved name remains C. With K still absent from B, A, row 1 stays chosen but
// nothing plays.
INSTANTIATE_TEST_SUITE_P (
    Rebuilds, ProcessorDeviceList,
    ::testing::Values (
        RebuildCase { "the device in use moves to another row", { "A", "B", "C" }, 1, "", "", { "X", "A", "B" }, 2, "B", "", "B" },
        RebuildCase { "the device in use is gone", { "A", "B", "C" }, 2, "", "", { "A", "B", "D" }, 2, "D", "",
                      "C" },
        RebuildCase { "a missing device is installed", { "A", "B" }, 1, "K", "", { "A", "B", "K" }, 2, "K", "", "K" },
        RebuildCase { "a missing device is still absent", { "A", "B" }, 1, "K", "", { "B", "A" }, 1, "", "K", "K" },
        RebuildCase { "the project names a listed device that does not play", { "A", "B" }, 0, "", "B", { "A", "B" },
                      1, "B", "", "B" }),
    [] (const auto& each) { return test::caseName (each.param.description); });

// The plain tests can share this suite name with the parameterised one because the latter runs
// under the prefix "Rebuilds/", which makes it a separate suite to GoogleTest.
TEST (ProcessorDeviceList, MissingDeviceLeavesTheBannerOnceInstalled)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->stopTimer();
    processor->setupDevices (rowsNamed ({ "A" }));
    loadStateNamingDevice (*processor, "K");
    // The bytes around K are matched too, so a bare K elsewhere in the banner would not count. K
    // is no hex digit, so the escape before it ends where it should.
    ASSERT_TRUE (processor->bannerText().contains (juce::CharPointer_UTF8 ("\xe2\x80\x9cK\xe2\x80\x9d")));

    processor->setupDevices (rowsNamed ({ "A", "K" }));
    EXPECT_FALSE (processor->bannerText().contains (juce::CharPointer_UTF8 ("\xe2\x80\x9cK\xe2\x80\x9d")));
}

// One tick has to be enough: a project saved right after the choice would otherwise not name B.
TEST (ProcessorDeviceList, ANewProjectNamesItsDeviceOnTheFirstTick)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->stopTimer();
    processor->setupDevices (rowsNamed ({ "A", "B" }));
    test::chooseDevice (*processor, 1);
    processor->tick();

    EXPECT_EQ (processor->getParameterState().state.getProperty ("preamp_device_dev").toString(), "B");
}

//==============================================================================
/** A host that takes its own lock in its parameter callback and around its
    preparations: each notice checks that another thread could take the
    set-up lock, as the host's preparing thread would, without waiting. */
class LockTakingHost : public juce::AudioProcessorListener
{
public:
    explicit LockTakingHost (AmpProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~LockTakingHost() override
    {
        // Unregistering comes first so that no notice adds a taker during the wait. The takers use
        // this object and the processor, so they must finish before either goes; the thread
        // destroying the host must therefore not hold the set-up lock.
        processor.removeListener (this);

        for (auto& taker : takers)
            taker.wait();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (index == deviceParameterIndex())
            deviceNotices.push_back (value);

        // Checked for a notice from any parameter, not just the device's, since a host may take
        // its lock in each of them.
        if (! setUpLockIsFree())
            ++noticesUnderTheLock;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;

        ++latencyNotices;

        if (! setUpLockIsFree())
            ++latencyNoticesUnderTheLock;
    }

    int deviceParameterIndex() const
    {
        return processor.getParameterState().getParameter (ids::preampDevice)->getParameterIndex();
    }

    std::vector<float> deviceNotices;
    int noticesUnderTheLock = 0, latencyNotices = 0, latencyNoticesUnderTheLock = 0;

private:
    // Tries the lock from a second thread and gives it 250 ms. If the notifying thread holds the
    // lock, the taker cannot finish while this call blocks that thread, so the wait times out and
    // the answer is false.
    bool setUpLockIsFree()
    {
        auto taker = std::async (std::launch::async, [this] { const auto lock = processor.getCapturedBlock().holdSetUp(); });
        const auto free = taker.wait_for (std::chrono::milliseconds (250)) == std::future_status::ready;
        // The future must be kept: one made by std::async blocks in its destructor until the task
        // ends. Dropping it here would wait for a lock the caller may be holding, and the test
        // would hang instead of counting a failure.
        takers.push_back (std::move (taker));
        return free;
    }

    AmpProcessor& processor;
    std::vector<std::future<void>> takers;
};

struct NoticeCase
{
    const char* description;
    // Runs once the host is listening, with B chosen on row 1 of A, B, C.
    std::function<void (AmpProcessor&)> change;
    int expectedDevice;
};

class ProcessorHostNotices : public ::testing::TestWithParam<NoticeCase>
{
};

TEST_P (ProcessorHostNotices, ReachTheHostWithTheSetUpLockFree)
{
    const auto& c = GetParam();
    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->stopTimer();
    processor->setupDevices (rowsNamed ({ "A", "B", "C" }));
    test::chooseDevice (*processor, 1);
    ticks (*processor, 20);

    const auto undoSteps = processor->getSnapshots().getHistory (0).undo.size();
    // Added after the set-up has settled, so the first choice of row 1 is not among the recorded
    // notices. Declared after the processor, it is also destroyed before it.
    LockTakingHost host (*processor);
    c.change (*processor);
    ticks (*processor, 20);

    EXPECT_EQ (host.noticesUnderTheLock, 0);
    EXPECT_EQ (deviceIndex (*processor), c.expectedDevice);
    // This stops the test when nothing was recorded, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE (host.deviceNotices.empty()) << "the host never heard of the device change";
    auto* device = processor->getParameterState().getParameter (ids::preampDevice);
    // Hosts receive values scaled to 0 to 1, so the expected row is converted the same way. Only
    // the last notice is compared; earlier ones may carry other rows.
    EXPECT_EQ (host.deviceNotices.back(), device->convertTo0to1 ((float) c.expectedDevice));
    EXPECT_LE (processor->getSnapshots().getHistory (0).undo.size(), undoSteps + 1) << "the change took several undo steps";
}

INSTANTIATE_TEST_SUITE_P (
    Changes, ProcessorHostNotices,
    ::testing::Values (
        NoticeCase { "a rebuilt list moves the device to another row",
                     [] (AmpProcessor& p) { p.setupDevices (rowsNamed ({ "X", "A", "B" })); }, 2 },
        NoticeCase { "a loaded project names a device on another row",
                     [] (AmpProcessor& p) { loadStateNamingDevice (p, "C"); }, 2 }),
    [] (const auto& each) { return test::caseName (each.param.description); });

TEST (ProcessorLatencyNotice, ANewDevicesLatencyReachesTheHostWithTheSetUpLockFree)
{
    // At 44.1 kHz the factory's 48 kHz captures play through a resampler: choosing one
    // after a device without captures adds latency.
    auto product = test::productWithoutChannels();
    product.factoryRoot = test::buildFactoryRoot();
    auto processor = test::makeProcessor (product);
    processor->stopTimer();
    auto rows = rowsNamed ({ "No captures" });
    const auto library = device::scanDevices (product.name, product.gearClassMode, product.factoryRoot);
    // The factory's devices follow the one without captures, so row 0 has none and row 1 is the
    // first device of the scan.
    rows.insert (rows.end(), library.packs().begin(), library.packs().end());

    processor->setupDevices (std::move (rows));
    test::chooseDevice (*processor, 0);
    processor->prepareToPlay (44100.0, 256);
    ticks (*processor, 2);
    // Read while row 0 is chosen and after preparation, so the later comparison shows only what
    // the capture on row 1 adds.
    const auto before = processor->getLatencySamples();

    LockTakingHost host (*processor);
    test::chooseDevice (*processor, 1);
    ticks (*processor, 2);

    EXPECT_GT (processor->getLatencySamples(), before) << "the capture's latency never reached the host";
    EXPECT_GT (host.latencyNotices, 0);
    EXPECT_EQ (host.latencyNoticesUnderTheLock, 0);
}

//==============================================================================
/** A prepared processor, its timer stopped, on the build's factory folder and its three devices. */
std::unique_ptr<AmpProcessor> preparedOnFactory (bool withChannels)
{
    static const auto onFactory = [] (const Product& product)
    {
        auto copy = product;
        copy.factoryRoot = test::buildFactoryRoot();
        return copy;
    };
    // Both products are built on the first call, whichever is asked for, and then reused. Being
    // static, they outlive the processors made from them.
    static const Product plain = onFactory (test::productWithoutChannels()), channels = onFactory (test::sorrelwickProduct());

    auto processor = test::makeProcessor (withChannels ? channels : plain);
    processor->stopTimer();
    processor->prepareToPlay (48000.0, 256);
    return processor;
}

struct ChoiceCase
{
    const char* description;
    int ticksBeforeTheChoice;
};

class ProcessorMissingDevice : public ::testing::TestWithParam<ChoiceCase>
{
};

// A project naming a device that is not installed stays silent, with the banner, until
// another device is chosen through the parameter alone, as a host's automation does.
TEST_P (ProcessorMissingDevice, StaysSilentUntilAnotherDeviceIsChosen)
{
    const auto& c = GetParam();
    const juce::String absent ("v4-absent-0000");
    const std::string opening ("gain-5-boost-off.nam");
    auto processor = preparedOnFactory (false);
    auto& block = processor->getCapturedBlock();
    ASSERT_EQ (block.devices.size(), 3u) << "the build's factory folder holds no rigs";
    // Without delay and reverb the output falls silent as soon as the amp does.
    for (const auto* id : { ids::delayOn, ids::reverbOn })
        processor->getParameterState().getParameter (id)->setValueNotifyingHost (0.0f);
    // A device is made to play first, so the silence checked below comes from the load and not
    // from an amp that never started. The loaded state still holds row 1, whose device is
    // installed, so the absent name has to outrank the row.
    test::chooseDevice (*processor, 1);
    test::tickUntilPlaying (*processor, opening);

    loadStateNamingDevice (*processor, absent.toRawUTF8());

    // Ticks and audio alternate as they would in a running host. At 256 samples each, 5 rounds
    // make 1280 samples and 160 rounds make 40960, about 0.85 s at 48 kHz.
    for (int i = 0; i < c.ticksBeforeTheChoice; ++i)
    {
        processor->tick();
        test::playNoise (*processor, 256);
    }

    EXPECT_EQ (block.missingKey, absent);
    EXPECT_TRUE (processor->bannerText().contains (absent));
    test::playNoise (*processor, 24000); // the cabinet's response dies away
    // Measured over a tenth of a second, after the half second above has been played and
    // discarded.
    EXPECT_LT (test::rmsDb (test::playNoise (*processor, 4800)), -120.0) << "the missing device's row plays";

    test::chooseDevice (*processor, 2);
    test::tickUntilPlaying (*processor, opening);

    EXPECT_EQ (block.currentKey, "v4-kraken-ch1-f7fc");
    EXPECT_EQ (block.missingKey, juce::String());
    EXPECT_EQ (processor->bannerText(), juce::String());
    EXPECT_GT (test::rmsDb (test::playNoise (*processor, 4800)), -40.0) << "the chosen device is silent";

    // The tree is read after two more ticks, so that the name a save would use has had time to
    // follow the choice.
    ticks (*processor, 2);
    EXPECT_EQ (processor->getParameterState().state.getProperty ("preamp_device_dev").toString(), "v4-kraken-ch1-f7fc")
        << "a save would name the missing device again";
}

INSTANTIATE_TEST_SUITE_P (
    Choices, ProcessorMissingDevice,
    ::testing::Values (ChoiceCase { "while the restore polls", 5 }, ChoiceCase { "after the restore gave up", 160 }),
    [] (const auto& each) { return test::caseName (each.param.description); });

// The channel's device sits on the row that the missing one was remembered on.
TEST (ProcessorMissingDeviceChannel, AChannelOnTheMissingDevicesRowPlaysItsDevice)
{
    auto processor = preparedOnFactory (true);
    auto& block = processor->getCapturedBlock();
    ASSERT_EQ (block.devices.size(), 3u) << "the build's factory folder holds no rigs";
    // Row 2 is chosen before the load and is also the row of the channel picked below. Setting the
    // device to 2 again changes no value, so the channel's choice must end the missing state
    // without relying on a changed row.
    test::chooseDevice (*processor, 2);
    ticks (*processor, 2);

    loadStateNamingDevice (*processor, "v4-absent-0000");
    ticks (*processor, 2);
    ASSERT_EQ (block.missingKey, "v4-absent-0000");

    auto* channel = processor->getParameterState().getParameter ("zurer_channel");
    channel->setValueNotifyingHost (channel->convertTo0to1 (4.0f)); // "Hi-Gain", on row 2
    test::tickUntilPlaying (*processor, "gain-5-boost-off.nam");

    EXPECT_EQ (block.currentKey, "v4-kraken-ch1-f7fc");
    EXPECT_EQ (processor->bannerText(), juce::String());
    EXPECT_EQ (processor->getParameterState().state.getProperty ("preamp_device_dev").toString(), "v4-kraken-ch1-f7fc");
}

// The alias counts only while the row's name is empty: row 1 is found with an empty name and gives
// -1 once it is called "Other". Its name is then cleared again, so the processor must report row 1
// as its default.
TEST (ProcessorDeviceList, TheNamedDefaultDeviceIsFoundByEitherName)
{
    auto rows = rowsNamed ({ "A", "", "B" });
    rows[1].alias = namedDefaultDevice;
    EXPECT_EQ (AmpProcessor::indexOfDeviceName (rows, namedDefaultDevice), 1);

    // A first name hides the second.
    rows[1].name = "Other";
    EXPECT_EQ (AmpProcessor::indexOfDeviceName (rows, namedDefaultDevice), -1);

    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->stopTimer();
    rows[1].name = {};
    processor->setupDevices (rows);
    EXPECT_EQ (processor->getDefaultDevice(), 1);
}
} // namespace

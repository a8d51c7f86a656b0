#include "ProcessorDriving.h"
#include "StateTestSupport.h"
#include "TestProduct.h"

#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using Pack = core::CapturedBlock::Pack;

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

void ticks (AmpProcessor& processor, int count)
{
    for (int i = 0; i < count; ++i)
        processor.tick();
}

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
    auto& tree = processor->getParameterState().state;

    processor->setupDevices (rowsNamed (c.before));
    test::chooseDevice (*processor, c.device);
    ticks (*processor, 20);

    if (*c.loadedKey != 0)
        loadStateNamingDevice (*processor, c.loadedKey);

    if (*c.treeKey != 0)
        tree.setProperty ("preamp_device_dev", c.treeKey, nullptr);

    ticks (*processor, 20);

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

TEST (ProcessorDeviceList, MissingDeviceLeavesTheBannerOnceInstalled)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->stopTimer();
    processor->setupDevices (rowsNamed ({ "A" }));
    loadStateNamingDevice (*processor, "K");
    ASSERT_TRUE (processor->bannerText().contains (juce::CharPointer_UTF8 ("\xe2\x80\x9cK\xe2\x80\x9d")));

    processor->setupDevices (rowsNamed ({ "A", "K" }));
    EXPECT_FALSE (processor->bannerText().contains (juce::CharPointer_UTF8 ("\xe2\x80\x9cK\xe2\x80\x9d")));
}

TEST (ProcessorDeviceList, ANewProjectNamesItsDeviceOnTheFirstTick)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->stopTimer();
    processor->setupDevices (rowsNamed ({ "A", "B" }));
    test::chooseDevice (*processor, 1);
    processor->tick();

    EXPECT_EQ (processor->getParameterState().state.getProperty ("preamp_device_dev").toString(), "B");
}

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

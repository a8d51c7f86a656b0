#include "TestProduct.h"

#include "ProcessorDriving.h"

#include "core/devices/DeviceScan.h"
#include "support/FactoryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace tamsvik;

// Hosts prepare, play and release on a thread of their own while the message
// thread ticks: device changes, model loads arriving from the pool and
// clean-match fits all meet the host's preparation of the captured block.
TEST (ProcessorPreparationThreads, AHostPreparingOnItsThreadWhileDevicesLoadLeavesAPlayingRig)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->stopTimer();
    processor->setupDevices (
        device::scanDevices ("SorrelwickAmp", device::DeviceLibrary::keepAll, test::buildFactoryRoot()).packs());
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);

    auto& block = processor->getCapturedBlock();
    const auto count = (int) block.devices.size();
    ASSERT_GE (count, 2) << "the build's factory folder holds too few rigs";

    std::atomic<bool> stop { false };
    std::atomic<int> preparations { 0 };
    std::thread host ([&]
    {
        // The host's audio thread plays between its preparations: the
        // crossfade it runs is what asks for the models.
        while (! stop.load())
        {
            processor->prepareToPlay (48000.0, 256);
            test::playNoise (*processor, 256 * 8);
            processor->releaseResources();
            ++preparations;
        }
    });

    // Each device is chosen and ticked until one of its captures arrives; a
    // selection empties both slots, so a key there belongs to this device.
    auto loads = 0;
    for (int step = 0; step < 4; ++step)
    {
        const auto index = (step + 1) % count;
        test::chooseDevice (*processor, index);

        loads += test::runUntil ([&]
        {
            processor->tick();
            return block.indexOfKey (block.currentKey) == index && (! block.slotKey (0).empty() || ! block.slotKey (1).empty());
        });
    }

    // Preparation goes on until the host has met the ticks more than once.
    EXPECT_TRUE (test::runUntil ([&] { processor->tick(); return preparations.load() > 4; }));
    stop.store (true);
    host.join();
    EXPECT_EQ (loads, 4);

    // Prepared once more, the rig plays: the block's own tap shows a finite,
    // audible output that is not its input, whatever the cabinet after it does.
    processor->prepareToPlay (48000.0, 256);
    test::tickUntilPlaying (*processor, block.slotKey (0).empty() ? block.slotKey (1) : block.slotKey (0));
    test::playNoise (*processor, 4096);
    auto peak = 0.0f;

    for (const auto sample : block.wetRing)
    {
        ASSERT_TRUE (std::isfinite (sample));
        peak = std::max (peak, std::abs (sample));
    }

    EXPECT_GT (peak, 1.0e-3f);
    EXPECT_NE (block.wetRing, block.dryRing);
    EXPECT_TRUE (block.getLoader().isRigLoaded());
}

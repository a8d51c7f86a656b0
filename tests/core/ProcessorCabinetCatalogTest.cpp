/*
 * Checks that a processor's channel host offers the factory cabinets of each product kind and
 * accepts their descriptions as valid, while it refuses empty text and unknown boxes.
 */
#include "TestProduct.h"

#include "core/channels/ProcessorChannelHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

TEST (ProcessorChannelHost, OffersTheFactoryCabinetsOfEachKind)
{
    const auto processor = test::makeProcessor();
    channels::ProcessorChannelHost host (*processor);

    for (int kind : { 1, 2 })
    {
        const auto list = host.factoryCabinets (channels::catalogKey (kind));
        ASSERT_EQ (list.size(), 12u) << kind;
        for (const auto& entry : list)
            EXPECT_TRUE (host.isCabinetDescription (entry.description)) << entry.title;
    }
    EXPECT_EQ (host.factoryCabinets (channels::catalogKey (2)).front().title, "1: 4x12 SELFISH GENE");
    EXPECT_EQ (host.factoryCabinets (channels::catalogKey (0)).front().title, "1: 8x10 STACK");

    EXPECT_FALSE (host.isCabinetDescription (""));
    // The text has the form of a description, so it is the unknown box name that gets it refused.
    EXPECT_FALSE (host.isCabinetDescription ("cabir = 1\nbox = \"no such box\"\n"));
}
} // namespace

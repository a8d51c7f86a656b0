/*
 * Feeds cutoffs to the display in counted samples and checks which hops are published.
 */
#include "dsp/chain/EnvelopeDisplay.h"

#include <gtest/gtest.h>

using tamsvik::EnvelopeDisplay;

TEST (EnvelopeDisplay, AStableCutoffIsPublishedForAtMost48HopsUntilItMoves)
{
    EnvelopeDisplay display;
    display.prepare (48000.0);
    ASSERT_EQ (display.hopLength(), 240);

    // Each hop moves the cutoff by only a hundred-thousandth, too little to count as a change.
    for (int hop = 0; hop < 100; ++hop)
        display.advance (240, 1000.0 * (1.0 + 1.0e-5 * hop));

    // The first hop publishes as a change, then 48 stable hops follow.
    EXPECT_EQ (display.publishedCount(), 49);

    display.advance (240, 2000.0);
    EXPECT_EQ (display.publishedCount(), 50);
    const auto& slot = display.slot (49);
    EXPECT_EQ (slot.stamp.load(), 50);
    EXPECT_EQ (slot.value.load(), 2000.0f);
}

TEST (EnvelopeDisplay, HopsAreCountedAcrossSubBlocksAndSkipUnusableCutoffs)
{
    EnvelopeDisplay display;
    display.prepare (48000.0);
    display.advance (100, 500.0);
    EXPECT_EQ (display.remaining(), 140);
    // Unusable cutoffs must not use up the hop. Were these 200 samples counted, the final 140
    // would stop 40 short of the next hop's end and publish nothing.
    display.advance (100, std::nan (""));
    display.advance (100, 0.0);
    EXPECT_EQ (display.publishedCount(), 0);
    display.advance (140, 500.0);
    EXPECT_EQ (display.publishedCount(), 1);
}

// The preamp smoothing kept in step with the DRIVE knob, and the deferred
// channel refresh posted once.
#include "core/TestProduct.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "panel/ChannelRefresh.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

TEST (PreampSmoothing, FollowsTheWayTheDriveTurns)
{
    auto processor = test::makeProcessor();
    auto& state = processor->getParameterState();
    auto* smoothing = state.getParameter (ids::preampSmooth);

    struct Case { float value; bool steps, outOfStep; float after; };
    // A drive that turns in steps wants the smoothing at 0, and one that turns freely wants it at
    // 1. Each is tried from the wrong and from the right value, so a sync that changes nothing is
    // covered too.
    const Case cases[] = { { 1.0f, true, true, 0.0f }, { 0.0f, true, false, 0.0f },
                           { 0.0f, false, true, 1.0f }, { 1.0f, false, false, 1.0f } };

    for (const auto& c : cases)
    {
        smoothing->setValueNotifyingHost (c.value);
        EXPECT_EQ (face::smoothingOutOfStep (state, c.steps), c.outOfStep);
        face::syncSmoothing (state, c.steps);
        EXPECT_EQ (smoothing->getValue(), c.after);
        EXPECT_FALSE (face::smoothingOutOfStep (state, c.steps));
    }
}

TEST (DeferredChannelRefresh, TwoRequestsBeforeItRunsPostItOnce)
{
    bool settled = false;
    int runs = 0;
    // The first step tells whether the work is already settled, and the second does it. Both refer
    // to the locals above, which therefore have to outlive the refresh.
    face::DeferredChannelRefresh refresh ({ [&settled] { return settled; }, [&runs] { ++runs; } });

    refresh.request();
    refresh.request();
    EXPECT_TRUE (refresh.isPending());
    // The refresh is posted as a message, so nothing runs until the message loop gets its turn.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (refresh.isPending());

    settled = true;
    refresh.request();
    EXPECT_FALSE (refresh.isPending()) << "nothing left to do: nothing posted";

    // Settled by the time it runs: it does nothing.
    settled = false;
    // Not settled at the time of the request, so a message is posted. The state is asked again
    // when it runs, and runs stays at 1.
    refresh.request();
    settled = true;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (runs, 1);
}

TEST (DeferredChannelRefresh, AGoneOwnerIsNotTouched)
{
    int runs = 0;
    auto refresh = std::make_unique<face::DeferredChannelRefresh> (
        face::DeferredChannelRefresh::Steps { [] { return false; }, [&runs] { ++runs; } });
    refresh->request();
    // The owner goes while its message is still waiting, and the message must then find nothing to
    // call.
    refresh.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (runs, 0);
}

TEST (DeferredChannelRefresh, ReapplyingRebuildsAMissingNodeInOneBatchAndSyncsTheSmoothing)
{
    auto processor = test::makeProcessor();
    auto& surface = editorSurfaceOf (*processor);
    auto& state = surface.getParameterState();
    auto& channels = surface.getChannelEngine()->getChannels();

    // The channel's node is taken out without an undo manager, and the smoothing is set wrong for
    // a stepped drive, so reapplying has both to mend.
    state.state.removeChild (channels.setNode(), nullptr);
    ASSERT_FALSE (channels.setNode().isValid());
    state.getParameter (ids::preampSmooth)->setValueNotifyingHost (1.0f);

    // The steps are counted after the changes above have been committed, so any difference later
    // comes from reapplying alone.
    processor->getSnapshots().tick();
    processor->getSnapshots().commitLive();
    const auto steps = processor->getSnapshots().getHistory (0).undo.size();
    face::reapplyChannel (surface, true);

    EXPECT_TRUE (channels.setNode().isValid());
    EXPECT_FALSE (face::smoothingOutOfStep (state, true));
    EXPECT_EQ (processor->getSnapshots().getHistory (0).undo.size(), steps) << "a batch leaves no undo step";
}
} // namespace

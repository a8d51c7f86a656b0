// The Console's frame on the real processor: its size rules, the letterbox
// and the canvas origin.
#include "TestFace.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using face::Console;

TEST (ConsoleFrame, OpensAtItsSizeWithinItsLimitsAndRatio)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;

    EXPECT_EQ (console.getWidth(), 1024);
    EXPECT_EQ (console.getHeight(), 576);
    EXPECT_TRUE (console.isResizable());

    auto* limits = console.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 960);
    EXPECT_EQ (limits->getMinimumHeight(), 540);
    EXPECT_EQ (limits->getMaximumWidth(), 2048);
    EXPECT_EQ (limits->getMaximumHeight(), 1153);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1672.0 / 941.0);
    EXPECT_EQ (console.getCanvas().getWidth(), 1672);
    EXPECT_EQ (console.getCanvas().getHeight(), 941);
}

} // namespace

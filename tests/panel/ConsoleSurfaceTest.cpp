// The face built on an editor surface with no processor behind it: what it
// shows comes from the surface, what it changes reaches the surface's
// parameters, and what it lends the surface it takes back when it goes.
#include "FakeSurface.h"
#include "TestPlaces.h"

#include "core/ParameterIds.h"
#include "core/ui/MissingFileBanner.h"
#include "panel/Console.h"
#include "panel/sections/DriveSection.h"
#include "panel/sections/StatusSection.h"
#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

std::unique_ptr<face::Console> faceOn (test::FakeSurface& surface)
{
    return std::make_unique<face::Console> (surface, std::make_unique<face::BlankPicture>(), test::testPlaces(), face::Look {});
}

int bannersOn (const juce::Component& editor)
{
    int count = 0;

    for (auto* child : editor.getChildren())
        count += dynamic_cast<const ui::MissingFileBanner*> (child) != nullptr ? 1 : 0;

    return count;
}

TEST (ConsoleSurface, TheFaceRunsOnASurfaceAlone)
{
    test::FakeSurface surface;
    surface.version = "9.8.7";
    auto console = faceOn (surface);

    EXPECT_EQ (&console->getAudioProcessor()->getParameters(), &surface.audioProcessor().getParameters());
    EXPECT_EQ (console->findSection<face::StatusSection>()->getVersionLegend().getValue(), "v9.8.7");
    EXPECT_TRUE ((bool) surface.registerChangeSlot()) << "the face follows the surface's history";
    EXPECT_EQ (bannersOn (*console), 0) << "a product without channels has no missing-file banner";

    // Turning the drive knob writes the surface's parameter as one gesture.
    auto* gain = surface.getParameterState().getParameter (ids::preampGain);
    ASSERT_NE (gain, nullptr);
    auto& knob = console->findSection<face::DriveSection>()->getKnob();
    const auto target = gain->getValue() < 0.5f ? 0.75f : 0.25f;
    knob.onDragStart();
    knob.onValueChange (target);
    knob.onDragEnd();
    EXPECT_NEAR (gain->getValue(), target, 1.0e-3f);

    // The gate shortcut flips the surface's gate switch.
    auto* gate = surface.getParameterState().getParameter (ids::gateOn);
    ASSERT_NE (gate, nullptr);
    const auto wasOn = gate->getValue() > 0.5f;
    test::pressKey (*console, juce::KeyPress ('g'));
    EXPECT_NE (gate->getValue() > 0.5f, wasOn);

    console.reset();
    EXPECT_FALSE ((bool) surface.registerChangeSlot()) << "a closed face leaves no callback in the surface";
}
} // namespace

// The capture the drive menu saves, and its knob position as a clock reading.
#include "panel/NearestCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik::face;

// A ready store with three entries whose readBytes serves only the given files. The last entry has
// a path for a name and no controls.
CaptureStore storeOf (std::map<juce::String, juce::MemoryBlock> files)
{
    CaptureStore store;
    store.ready = true;
    store.captureCount = 2;
    store.knobSweep = 300;
    store.gainKey = "Gain";
    store.entries = { { "Clean amp.nam", 0.0, { { "Gain", "240" } } },
                      { "Hot amp.nam", 0.0, { { "Gain", "150" } } },
                      { "../../escape.nam", 0.0, {} } };
    // The map is captured by copy, because the store outlives the argument. A name that is not in
    // it reads as an empty block, which stands for a file that cannot be read.
    store.readBytes = [files] (const juce::String& name)
    {
        const auto found = files.find (name);
        return found != files.end() ? found->second : juce::MemoryBlock();
    };
    return store;
}

const juce::MemoryBlock namText ("{\"version\":\"0.5.4\"}", 20);

TEST (NearestCapture, KnobClockReadsTheGainItWasCapturedAt)
{
    auto store = storeOf ({});
    // The middle of the sweep is twelve o'clock and an hour is 30 degrees: 240 - 150 = 90 degrees
    // past the middle, so three hours.
    EXPECT_DOUBLE_EQ (knobClock (store, "Clean amp.nam"), 3.0);   // 240 degrees of 300: three o'clock
    EXPECT_DOUBLE_EQ (knobClock (store, "Hot amp.nam"), 12.0);    // straight up
    // 0.0 means "no reading"; the top of the knob is 12.0, so the two cannot be confused.
    EXPECT_DOUBLE_EQ (knobClock (store, "Missing.nam"), 0.0);

    store.entries[0].controls["Gain"] = "24O";
    EXPECT_DOUBLE_EQ (knobClock (store, "Clean amp.nam"), 0.0) << "a value with a letter";

    // Put in front so that a search by name meets it first. Were it used, its 60 degrees would
    // read nine o'clock.
    store.entries.insert (store.entries.begin(), { "Hot amp.nam", 0.25, { { "Gain", "60" } } });
    EXPECT_DOUBLE_EQ (knobClock (store, "Hot amp.nam"), 12.0) << "an entry off the captured point is skipped";

    store.knobSweep = 0;
    EXPECT_DOUBLE_EQ (knobClock (store, "Hot amp.nam"), 0.0);
    store.knobSweep = 300;
    store.ready = false;
    EXPECT_DOUBLE_EQ (knobClock (store, "Hot amp.nam"), 0.0);
}

TEST (NearestCapture, TakesTheActiveSidesDevice)
{
    auto store = storeOf ({ { "Clean amp.nam", namText }, { "Hot amp.nam", namText } });
    // One device index for each side; the side value chooses between them, 0 for the first and 1
    // for the second.
    store.deviceIndex = { 0, 1 };

    auto left = nearestCapture (store);
    EXPECT_EQ (left.name, "Clean amp");
    EXPECT_EQ (left.bytes, namText);
    EXPECT_DOUBLE_EQ (left.position, 3.0);
    EXPECT_FALSE (left.failed);

    store.side = 1.0f;
    EXPECT_EQ (nearestCapture (store).name, "Hot amp");
}

TEST (NearestCapture, NothingToSaveGivesTheEmptyResult)
{
    auto store = storeOf ({ { "Clean amp.nam", namText } });

    for (const auto& broken : std::vector<std::function<void (CaptureStore&)>> {
             [] (CaptureStore& s) { s.ready = false; },
             [] (CaptureStore& s) { s.captureCount = 0; },
             [] (CaptureStore& s) { s.deviceIndex[0] = 7; },
             [] (CaptureStore& s) { s.deviceIndex[0] = -1; },
             [] (CaptureStore& s) { s.deviceIndex[0] = 1; }, // its file cannot be read
             [] (CaptureStore& s) { s.readBytes = nullptr; } })
    {
        // Each case breaks a fresh copy, so one broken field cannot hide the effect of the next.
        auto copy = store;
        broken (copy);
        const auto result = nearestCapture (copy);
        EXPECT_TRUE (result.isEmpty());
        // Having nothing to save is not a failure: the flag is kept for a file that was read but
        // did not convert.
        EXPECT_FALSE (result.failed);
        EXPECT_EQ (result.position, 0.0);
    }
}

TEST (NearestCapture, AContainerThatDoesNotConvertFailsAndNamesStayFileNames)
{
    // The length is given because the block contains zero bytes, at which a C string would end.
    juce::MemoryBlock broken ("TROV\x02\0\0\0garbage", 15);
    auto store = storeOf ({ { "Clean amp.nam", broken }, { "../../escape.nam", namText } });

    const auto result = nearestCapture (store);
    EXPECT_TRUE (result.failed);
    EXPECT_TRUE (result.isEmpty());

    // Entry 2 is the one named with a path. Its bytes still come through, but the name must lose
    // every separator.
    store.deviceIndex[0] = 2;
    const auto escaped = nearestCapture (store);
    EXPECT_FALSE (escaped.name.containsAnyOf ("/\\"));
    EXPECT_FALSE (escaped.isEmpty());
}

} // namespace

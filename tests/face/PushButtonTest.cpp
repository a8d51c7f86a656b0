/*
 * Presses, switches, disables and paints push buttons and word keys, and checks what they report
 * and show. Push-button tests mostly work on a CountedKey, whose callbacks write into its own
 * records, so a test drives the key and then compares those records with the key's state. Mouse
 * input goes through test::Mouse, and animation advances only when a test steps it through
 * settle(). The word key tests use local click counters, and the last one measures drawn pixels
 * directly.
 */
#include "face/PushButton.h"

#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using face::PushButton;

namespace
{
// The callbacks capture this, so the object has to stay where it was built; a copy's callbacks
// would still write into the first one.
struct CountedKey
{
    PushButton key { "Boost" };
    std::vector<bool> changes;
    int clicks = 0;

    CountedKey()
    {
        key.setBounds (0, 0, 40, 40);
        key.onChange = [this] (bool on) { changes.push_back (on); };
        key.onClick = [this] { ++clicks; };
    }

    void settle()
    {
        // The limit of 600 steps ends the loop even if the springs never come to rest. A test then
        // fails on its isAnimating() check instead of hanging.
        for (int i = 0; i < 600 && key.isAnimating(); ++i)
            key.animate();
    }
};

// Each case is pressed at the middle of the key, so only the mode and the release point vary. The
// changes field counts onChange calls, and clicks counts onClick calls.
struct ReleaseCase
{
    const char* name;
    bool latching;
    juce::Point<float> releaseAt;
    bool on;
    size_t changes;
    int clicks;
};

// The key covers 0 to 40 both ways, so x = 60 lies off its right side and y = -5 above it. A
// latching key answers through onChange alone, a momentary one through onClick alone.
const ReleaseCase releaseCases[] = {
    { "latching, inside, toggles", true, { 20.0f, 20.0f }, true, 1, 0 },
    { "latching, outside, changes nothing", true, { 60.0f, 20.0f }, false, 0, 0 },
    { "momentary, inside, clicks", false, { 20.0f, 20.0f }, false, 0, 1 },
    { "momentary, outside, does nothing", false, { 20.0f, -5.0f }, false, 0, 0 },
};
} // namespace

TEST (PushButton, ReleaseRules)
{
    for (const auto& c : releaseCases)
    {
        SCOPED_TRACE (c.name);
        CountedKey counted;
        counted.key.latching = c.latching;
        test::Mouse mouse { counted.key };
        mouse.down ({ 20.0f, 20.0f });
        EXPECT_TRUE (counted.key.isPressed());
        // The target jumps to fully down at the press itself, before any animation step has run.
        EXPECT_FLOAT_EQ (counted.key.pressTarget(), 1.0f);
        mouse.up (c.releaseAt);

        EXPECT_FALSE (counted.key.isPressed());
        EXPECT_EQ (counted.key.isOn(), c.on);
        EXPECT_EQ (counted.changes.size(), c.changes);
        EXPECT_EQ (counted.clicks, c.clicks);
        counted.settle();
        // EXPECT_FLOAT_EQ allows only a few units of rounding, so the springs have to land on
        // their resting level. Coming merely close to 0.45 or 0 is not enough.
        EXPECT_FLOAT_EQ (counted.key.pressLevel(), c.on ? 0.45f : 0.0f) << "the cap springs back";
        EXPECT_FALSE (counted.key.isAnimating()) << "the springs stop when settled";
    }
}

TEST (PushButton, RightButtonWithPopupOnlyOpensIt)
{
    CountedKey counted;
    int popups = 0;
    counted.key.onPopup = [&] (const juce::MouseEvent&) { ++popups; };
    test::Mouse mouse { counted.key };
    mouse.down ({ 20.0f, 20.0f }, test::rightButton);
    mouse.up ({ 20.0f, 20.0f });
    EXPECT_EQ (popups, 1);
    EXPECT_FALSE (counted.key.isOn());
    EXPECT_TRUE (counted.changes.empty());
}

TEST (PushButton, RightButtonWithoutPopupNeitherSwitchesNorClicks)
{
    // Both modes are needed because a wrong reaction shows in different places: a latching key
    // would report a change, a momentary one a click.
    for (const bool latching : { true, false })
    {
        CountedKey counted;
        counted.key.latching = latching;
        test::Mouse mouse { counted.key };
        mouse.down ({ 20.0f, 20.0f }, test::rightButton);
        mouse.up ({ 20.0f, 20.0f });
        EXPECT_FALSE (counted.key.isOn()) << latching;
        EXPECT_TRUE (counted.changes.empty()) << latching;
        EXPECT_EQ (counted.clicks, 0) << latching;
    }

    face::WordKey word { "LEARN" };
    word.setBounds (0, 0, 80, 30);
    int clicks = 0;
    word.onClick = [&clicks] { ++clicks; };
    test::Mouse mouse { word };
    mouse.down ({ 20.0f, 10.0f }, test::rightButton);
    mouse.up ({ 20.0f, 10.0f });
    EXPECT_EQ (clicks, 0) << "a word key's right click starts nothing";
    // The same key is pressed again to show that the ignored right click left nothing behind that
    // blocks the next ordinary click.
    mouse.down ({ 20.0f, 10.0f });
    mouse.up ({ 20.0f, 10.0f });
    EXPECT_EQ (clicks, 1);
}

TEST (PushButton, DisabledIgnoresPressesButStillDrawsFaintly)
{
    CountedKey counted;
    // The reference pixel is taken while the key is still enabled. It has to be nearly opaque, or
    // the ratio checked below would say little.
    const auto lit = test::paintOf (counted.key).getPixelAt (20, 4);

    counted.key.setEnabled (false);
    test::Mouse mouse { counted.key };
    mouse.down ({ 20.0f, 20.0f });
    mouse.up ({ 20.0f, 20.0f });
    EXPECT_FALSE (counted.key.isOn());
    EXPECT_TRUE (counted.changes.empty());

    const auto faint = test::paintOf (counted.key).getPixelAt (20, 4);
    EXPECT_GT (lit.getAlpha(), 200);
    // A disabled key paints at three tenths of its opacity: from an alpha of 255 that is 76.5, so
    // 74 to 79 pass.
    EXPECT_NEAR (faint.getAlpha(), lit.getAlpha() * 0.3, 3.0);
}

TEST (PushButton, SetOnRules)
{
    CountedKey counted;
    // The key starts off, so this asks for the state it already has. Even with notification
    // requested, no callback comes.
    counted.key.setOn (false, true);
    EXPECT_TRUE (counted.changes.empty());
    EXPECT_FALSE (counted.key.isAnimating()) << "an unchanged state does nothing at all";

    counted.key.setOn (true, false);
    EXPECT_TRUE (counted.changes.empty()) << "no notification asked for";
    EXPECT_TRUE (counted.key.isAnimating());
    counted.settle();
    EXPECT_FLOAT_EQ (counted.key.pressLevel(), 0.45f) << "a latched key rests part of the way down";
    EXPECT_FLOAT_EQ (counted.key.lightLevel(), 1.0f);

    // During a press the cap stays fully down until the release.
    test::Mouse mouse { counted.key };
    mouse.down ({ 20.0f, 20.0f });
    // Switching during a press splits the two targets: the light heads for its new state at once,
    // while the cap stays with the finger. Only this call was notified, hence a single change
    // below.
    counted.key.setOn (false, true);
    EXPECT_FLOAT_EQ (counted.key.pressTarget(), 1.0f);
    EXPECT_FLOAT_EQ (counted.key.lightTarget(), 0.0f);
    // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
    ASSERT_EQ (counted.changes.size(), 1u);
    EXPECT_FALSE (counted.changes.back());
}

TEST (PushButton, APainterReplacesTheCap)
{
    // setPainter() takes the painter over, so the counters live in the test and are reached by
    // reference. They can still be read once the painter has been replaced.
    struct CountingPainter : face::KeyPainter
    {
        int& painted;
        bool& wasDown;
        CountingPainter (int& p, bool& d) : painted (p), wasDown (d) {}
        void paintKey (juce::Graphics&, const face::PushButton&, juce::Rectangle<float>, bool down, float) override
        {
            ++painted;
            wasDown = down;
        }
    };

    CountedKey counted;
    int painted = 0;
    bool wasDown = false;
    counted.key.setPainter (std::make_unique<CountingPainter> (painted, wasDown));
    // No mouse press is involved, so the painter's down flag must come from the latched state.
    counted.key.setOn (true, false);
    (void) test::paintOf (counted.key);
    EXPECT_EQ (painted, 1);
    EXPECT_TRUE (wasDown);

    // Without its painter the key draws the built-in cap again.
    counted.key.setPainter (nullptr);
    (void) test::paintOf (counted.key);
    EXPECT_EQ (painted, 1);
}

TEST (WordKey, ClicksOnlyWhenEnabledAndInside)
{
    face::WordKey key ("Save");
    key.setBounds (0, 0, 80, 24);
    int clicks = 0;
    key.onClick = [&] { ++clicks; };
    test::Mouse mouse { key };

    mouse.down ({ 10.0f, 10.0f });
    mouse.up ({ 10.0f, 10.0f });
    mouse.down ({ 10.0f, 10.0f });
    // x = 90 is beyond the 80 wide key, so of the two presses only the first counts as a click.
    mouse.up ({ 90.0f, 10.0f });
    EXPECT_EQ (clicks, 1);

    key.setEnabled (false);
    mouse.down ({ 10.0f, 10.0f });
    mouse.up ({ 10.0f, 10.0f });
    EXPECT_EQ (clicks, 1);
}

TEST (WordKey, FlashShowsUntilTheTimerFires)
{
    face::panel::WordKey key ("Copy");
    key.setBounds (0, 0, 80, 24);
    key.flash ("Copied", 1400);
    EXPECT_EQ (key.notice, "Copied") << "the panels' name for the same text";
    EXPECT_TRUE (key.isFlashing());
    // Ending the flash by hand keeps the test from having to wait for the timer.
    key.endFlash();
    EXPECT_TRUE (key.flashText.isEmpty());
    EXPECT_FALSE (key.isFlashing());

    // Text written under one name is read back under the other, the reverse of the check above.
    key.notice = "Saved";
    key.startTimer (1400);
    EXPECT_EQ (key.flashText, "Saved");
}

TEST (WordKey, LongWordsAreCutInsideTheirBoxAndEmptyOnesDrawNothing)
{
    const auto inkColumns = [] (const juce::String& word)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        {
            // The inner scope destroys the Graphics before any pixel is read, so all drawing has
            // reached the image.
            juce::Graphics g (image);
            face::drawKeyWord (g, word, { 40.0f, 0.0f, 80.0f, 30.0f }, 13.0f, juce::Colours::white,
                               juce::Justification::centred);
        }
        // The first inked column replaces the empty range instead of joining it, since a union
        // with the initial 0 to 0 would stretch every result back to column 0.
        juce::Range<int> columns;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.getUnionWith (x);
        return columns;
    };

    const auto cut = inkColumns ("An extraordinarily long key word");
    // The box runs from x = 40 to 120. The left limit is strict, while the right one leaves a
    // little room.
    EXPECT_GE (cut.getStart(), 40);
    EXPECT_LE (cut.getEnd(), 121);
    EXPECT_GT (cut.getLength(), 60) << "the cut word still fills the box";
    EXPECT_TRUE (inkColumns ("").isEmpty());
}

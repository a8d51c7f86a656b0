/*
 * Checks four parts of the face: a picture that caches its artwork, a hint tag, a sheet that can
 * be dismissed and the comparison of channel layouts. The picture is tested through a subclass
 * that counts its drawing calls over repeated snapshots. The tag and the sheet are given sizes,
 * and their bounds are read back; the sheet also gets keys and mouse presses, and a click that
 * needs the message loop. Layouts are compared with copies that differ in one field each.
 */
#include "face/ChannelLayout.h"
#include "face/Picture.h"

#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamsvik;

namespace
{
struct CountingPicture : face::Picture
{
    int artworks = 0;
    int afters = 0;
    int lives = 0;
    int gen = 0;
    bool cachingDuringArtwork = false;

    void drawArtwork (juce::Graphics& g, float) override
    {
        ++artworks;
        // Notes the state from inside the call, since the flag is raised only while the artwork
        // goes into the cache.
        cachingDuringArtwork = isRenderingCache();
        g.fillAll (juce::Colours::darkslateblue);
    }
    void drawAfterArtwork (juce::Graphics&, float) override
    {
        // Runs as often as the artwork, three times for the five snapshots below, but with the
        // cache flag already down again.
        ++afters;
        EXPECT_FALSE (isRenderingCache());
    }
    void paintLive (juce::Graphics&) override { ++lives; }
    int generation() const override { return gen; }
};
} // namespace

TEST (Picture, DrawsItsArtworkOncePerScaleAndGeneration)
{
    CountingPicture picture;
    picture.setBounds (0, 0, 167, 94);
    const juce::Rectangle<int> area (0, 0, 167, 94);

    (void) picture.createComponentSnapshot (area, false, 1.0f);
    (void) picture.createComponentSnapshot (area, false, 1.0f);
    (void) picture.createComponentSnapshot (area, false, 1.0005f);
    // A scale of 1.0005 is too close to 1.0 to count as new, so three snapshots share one drawing.
    EXPECT_EQ (picture.artworks, 1);
    EXPECT_TRUE (picture.cachingDuringArtwork);
    EXPECT_EQ (picture.lives, 3) << "the live layer is drawn every time";

    (void) picture.createComponentSnapshot (area, false, 2.0f);
    EXPECT_EQ (picture.artworks, 2);
    EXPECT_FLOAT_EQ (picture.cachedScale(), 2.0f);

    // The scale stays at 2.0, so only the generation can cause the third drawing. It jumps from 0
    // to 7, as a difference counts and not a step of one.
    picture.gen = 7;
    (void) picture.createComponentSnapshot (area, false, 2.0f);
    EXPECT_EQ (picture.artworks, 3);
    EXPECT_EQ (picture.afters, 3);
}

TEST (NameTag, StaysInsideItsParent)
{
    juce::Component parent;
    parent.setBounds (0, 0, 400, 300);
    face::NameTag tag;
    // The tag is added hidden; showAt is what makes it visible.
    parent.addChildComponent (tag);

    tag.showAt ({ 200.0f, 150.0f }, "Gain");
    EXPECT_TRUE (tag.isVisible());
    EXPECT_NEAR (tag.getBounds().getCentreX(), 200, 1);
    EXPECT_EQ (tag.getHeight(), 36);
    // The tag is centred on the point: 150 - 36 / 2 = 132.
    EXPECT_EQ (tag.getY(), 132);
    const auto middle = tag.getBounds();

    // Centred on y 295 the tag would reach from 277 to 313, so it is moved up by 13 with its size
    // unchanged.
    tag.showAt ({ 3.0f, 295.0f }, "Gain");
    EXPECT_EQ (tag.getX(), 0) << "pushed in from the left edge";
    EXPECT_EQ (tag.getBottom(), 300) << "and up from the bottom";
    EXPECT_EQ (tag.getWidth(), middle.getWidth());

    // The width is cut to the parent's 400, and the top, which would be 10 - 18 = -8, is held at
    // 0.
    tag.showAt ({ 200.0f, 10.0f }, "A hint far longer than the whole face is wide, which is cut to it");
    EXPECT_EQ (tag.getX(), 0);
    EXPECT_EQ (tag.getWidth(), 400);
    EXPECT_EQ (tag.getY(), 0);

    const auto before = tag.getBounds();
    tag.showAt ({ 50.0f, 50.0f }, {});
    EXPECT_FALSE (tag.isVisible());
    EXPECT_EQ (tag.getBounds(), before) << "an empty text keeps the old bounds";
}

TEST (Sheet, DismissRules)
{
    auto content = std::make_unique<juce::Component>();
    content->setSize (200, 100);
    face::Sheet sheet (std::move (content));
    // Odd sizes pin the rounding: (601 - 200) / 2 = 200.5 becomes 200, and (401 - 100) / 2 = 150.5
    // becomes 150. The panel adds a margin of 12 on each side.
    sheet.setBounds (0, 0, 601, 401);
    EXPECT_EQ (sheet.getContent().getBounds(), (juce::Rectangle<int> (200, 150, 200, 100)));
    EXPECT_EQ (sheet.panelBounds(), (juce::Rectangle<int> (188, 138, 224, 124)));
    int dismissed = 0;
    sheet.onDismiss = [&] { ++dismissed; };

    using K = juce::ModifierKeys;
    struct Case
    {
        int modifiers;
        bool dismisses;
    };
    for (const auto& c : { Case { 0, true }, { K::shiftModifier, false }, { K::ctrlModifier, false },
                           { K::altModifier, false } })
    {
        const auto before = dismissed;
        // Only a bare Escape dismisses. With a modifier the sheet must also return false, so that
        // JUCE can offer the key elsewhere.
        const auto consumed = sheet.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, c.modifiers, 0));
        EXPECT_EQ (consumed, c.dismisses);
        EXPECT_EQ (dismissed - before, c.dismisses ? 1 : 0) << c.modifiers;
    }
    EXPECT_FALSE (sheet.keyPressed (juce::KeyPress ('a')));

    test::Mouse mouse { sheet };
    const auto before = dismissed;
    // x 192 lies between the panel's edge at 188 and the content's at 200: outside the content,
    // yet still no press on the background.
    mouse.down ({ 192.0f, 142.0f }); // on the panel's margin
    EXPECT_EQ (dismissed, before);
    mouse.down ({ 20.0f, 20.0f });
    EXPECT_EQ (dismissed, before + 1);

    // The sheet has to notice its content's new size by itself: (601 - 300) / 2 gives 150 and (401
    // - 50) / 2 gives 175, both rounded down.
    sheet.getContent().setSize (300, 50);
    EXPECT_EQ (sheet.getContent().getPosition(), (juce::Point<int> (150, 175))) << "re-centred when it resizes";

    // The visible way out sits on the panel's corner and dismisses like Escape.
    auto& close = sheet.getCloseKey();
    EXPECT_TRUE (close.isVisible());
    EXPECT_TRUE (close.getBounds().contains (sheet.panelBounds().getTopRight() + juce::Point<int> (-6, 6)));
    // The key may overlap the content's edge by up to 4 px, but no further.
    EXPECT_FALSE (close.getBounds().intersects (sheet.getContent().getBounds().reduced (4)));
    EXPECT_FALSE (close.getWantsKeyboardFocus());
    const auto beforeClose = dismissed;
    // triggerClick only posts the click, so the message loop has to run before the count can
    // change.
    close.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (dismissed, beforeClose + 1);
}

TEST (ChannelLayout, SameLayoutComparesEveryField)
{
    face::ChannelLayout a;
    // Each list gets at least one entry and the first knob a curve, so that each case below has
    // something to alter.
    a.knobs.push_back ({ { 10, 20, 30, 30 }, { 6, 52, 38, 28 }, "Bass", 0, "eq_bass", { 0.5f, 0.6f } });
    a.knobs.push_back ({ { 50, 20, 30, 30 }, { 46, 52, 38, 28 }, "Treble", 1, "eq_treble", {} });
    a.keys.push_back ({ { 5, 300, 40, 40 }, { 5, 345, 40, 20 }, "HPF", false, true });
    a.groups.push_back ({ { 5, 280, 90, 16 }, "VOICE" });
    a.frame = { 0, 270, 200, 100 };
    a.firstRigKey = 2;

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void (face::ChannelLayout&)> change;
    };
    const Case cases[] = {
        { "a knob box", [] (auto& l) { l.knobs[1].box.setX (51.0f); } },
        { "a caption's case", [] (auto& l) { l.knobs[0].name = "BASS"; } },
        { "a curve value", [] (auto& l) { l.knobs[0].curve[1] = 0.61f; } },
        { "a curve's length", [] (auto& l) { l.knobs[0].curve.push_back (0.5f); } },
        { "a missing knob", [] (auto& l) { l.knobs.pop_back(); } },
        { "the knob size", [] (auto& l) { l.knobSize = 17.0f; } },
        { "a key flag", [] (auto& l) { l.keys[0].compact = false; } },
        { "the first rig key", [] (auto& l) { l.firstRigKey = 3; } },
        { "a group text", [] (auto& l) { l.groups[0].text = "VOICES"; } },
        { "the frame", [] (auto& l) { l.frame = {}; } },
        { "the key row scale", [] (auto& l) { l.keyRowScale = 0.9f; } },
        { "a NaN in a box", [=] (auto& l) { l.keys[0].captionBox.setY (nan); } },
        { "a NaN in the scale", [=] (auto& l) { l.rowScale = nan; } },
        { "a NaN in a curve", [=] (auto& l) { l.knobs[0].curve[0] = nan; } },
    };

    EXPECT_TRUE (face::sameLayout (a, a));
    EXPECT_TRUE (face::sameLayout (a, face::ChannelLayout (a)));

    for (const auto& c : cases)
    {
        auto b = a;
        c.change (b);
        // Compared both ways round: with a knob missing, a check that walks only the shorter list
        // would find no difference.
        EXPECT_FALSE (face::sameLayout (a, b)) << c.name;
        EXPECT_FALSE (face::sameLayout (b, a)) << c.name;
    }

    // The same object stands on both sides, so a shortcut that compares addresses first would fail
    // here.
    auto withNan = a;
    withNan.frame.setWidth (nan);
    EXPECT_FALSE (face::sameLayout (withNan, withNan)) << "a NaN never equals itself, so the layout is copied again";
}

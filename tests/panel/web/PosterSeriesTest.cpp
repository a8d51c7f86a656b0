/*
 * Drives the web export's poster series without a display or real waiting. A hand-moved clock
 * stands in for the export's timers and a queue of callbacks for its frame source, so a test
 * decides whether a frame comes before its fallback, after it or not at all. The export writes its
 * pictures into a temporary folder as it goes, and the description and done.txt when the series
 * ends. The tests read those files back, together with the export's own record of which posters
 * were live. The helpers must outlive the plan and scheduler that point to them, so each export is
 * declared after them.
 */
#include "panel/web/JsonText.h"
#include "panel/web/WebExport.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <deque>

using namespace tamsvik;

namespace
{
/** A clock the test moves by hand: callbacks run when their time has come. */
struct ManualClock
{
    struct Pending { int due; std::function<void()> callback; };
    std::vector<Pending> pending;
    int now = 0;

    face::WebExport::Scheduler scheduler()
    {
        // The due time counts from the clock's present time. Even a delay of 0 waits for the next
        // advance, so no callback runs inside the call that scheduled it.
        return [this] (int ms, std::function<void()> callback) { pending.push_back ({ now + ms, std::move (callback) }); };
    }

    void advance (int ms)
    {
        const auto until = now + ms;

        for (;;)
        {
            // Among callbacks due at the same time, min_element returns the first, so they run in
            // the order they were scheduled.
            auto next = std::min_element (pending.begin(), pending.end(),
                                          [] (const Pending& a, const Pending& b) { return a.due < b.due; });

            // A callback due exactly at the end of the step still runs; the 2499 + 1 ms check
            // below depends on that.
            if (next == pending.end() || next->due > until)
                break;

            // Time moves to the callback's own due time before it runs, so delays it schedules
            // count from there: in advance (5000), a callback due at 2500 that asks for 2500 more
            // has its follow-up run in the same call.
            now = next->due;
            // The callback is moved out and its entry erased before the call, because it may
            // schedule more and so invalidate the iterator.
            auto callback = std::move (next->callback);
            pending.erase (next);
            callback();
        }

        now = until;
    }
};

/** A face to snapshot: a plain coloured component at the design size. */
struct Face : juce::Component
{
    // Integer division makes this 418 x 235, a quarter of 1672 x 941.
    Face() { setSize (1672 / 4, 941 / 4); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslateblue.withAlpha (0.5f)); }
};

juce::Image solid (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 64, 32, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** A frame provider that keeps the callbacks, so the test says when each frame comes. */
struct Frames
{
    std::deque<std::function<void (juce::Image)>> waiting;

    void answer (juce::Image image)
    {
        // The queue must not be empty here. The entry is removed before the call, since answering
        // may lead straight to another request being queued.
        auto callback = std::move (waiting.front());
        waiting.pop_front();
        callback (image);
    }
};

face::PosterPlan planWithWindow (int places, Frames* frames)
{
    face::PosterPlan plan;
    plan.placeCount = places;
    plan.openingPlace = 1;
    plan.window = { 100, 0, 1472, 418 };
    plan.still = [] (int) { return solid (juce::Colours::green); };
    plan.liveText = "a frame";

    // Without a frame queue, firstFrame stays empty and the posters have to come from the still.
    // The place number is dropped, so requests are told apart by their order alone.
    if (frames != nullptr)
        plan.firstFrame = [frames] (int, std::function<void (juce::Image)> callback)
        { frames->waiting.push_back (std::move (callback)); };

    return plan;
}

juce::var readDescription (const juce::File& folder)
{
    // A file that does not exist parses to a void value, which is how a test sees that no
    // description has been written yet.
    return juce::JSON::parse (folder.getChildFile ("places.json"));
}

/** One export's folder, face, clock and frame provider. */
struct Series
{
    test::TemporaryFolder folder;
    Face face;
    ManualClock clock;
    Frames frames;

    /** Answers every waiting frame request and lets the clock run, a number of times. */
    void answerAndWait (int rounds, int msEach)
    {
        for (int round = 0; round < rounds; ++round)
        {
            // Requests are answered before time moves, so their fallbacks cannot win. The loop
            // also takes requests queued by the answers themselves.
            while (! frames.waiting.empty())
                frames.answer (solid (juce::Colours::red));

            clock.advance (msEach);
        }
    }
};

class WebPosterSeries : public ::testing::Test, protected Series
{
};
} // namespace

TEST_F (WebPosterSeries, WithoutAWindowNoPosterIsShotAndTheExportIsDone)
{
    face::WebExport web (face, clock.scheduler());

    web.start (folder.get(), new juce::DynamicObject());

    EXPECT_EQ ((folder / "done.txt").loadFileAsString(), "done");
    const auto description = readDescription (folder.get());
    EXPECT_FALSE (description.hasProperty ("poster"));
    EXPECT_FALSE (description.hasProperty ("posterWindow"));
    ASSERT_TRUE (description["posters"].isArray());
    EXPECT_EQ (description["posters"].size(), 0);
    EXPECT_TRUE (clock.pending.empty());
}

TEST_F (WebPosterSeries, ShootsTheTopPosterAndEachPlaceInTurn)
{
    face::WebExport web (face, clock.scheduler());
    web.posterPlan = planWithWindow (2, &frames);

    std::vector<int> posed;
    web.posterPlan.pose = [&posed] (int place) { posed.push_back (place); };
    juce::Component windscreen;
    windscreen.setVisible (true);
    web.posterPlan.hidden = { &windscreen, nullptr };
    std::vector<bool> posing;
    // Records true only if the windscreen is already hidden when posing begins, so the list checks
    // the order of the two steps; the end of posing records false.
    web.posterPlan.posing = [&posing, &windscreen] (bool on) { posing.push_back (on && ! windscreen.isVisible()); };

    web.start (folder.get(), new juce::DynamicObject());
    EXPECT_TRUE (readDescription (folder.get()).isVoid()); // nothing final before the series ends

    frames.answer (solid (juce::Colours::red)); // the top poster: live
    EXPECT_TRUE (windscreen.isVisible());
    EXPECT_EQ (posed, std::vector<int> ({ 0 }));

    // Place 0 is posed as soon as the top poster is done, but its frame is asked for only after
    // 2500 ms.
    clock.advance (2499);
    EXPECT_TRUE (frames.waiting.empty());
    clock.advance (1);
    ASSERT_EQ (frames.waiting.size(), 1u);
    frames.answer (solid (juce::Colours::red)); // place 0: live

    clock.advance (2500);
    // The request for place 1 went out at 5000 ms and the clock now reaches 15000 ms. The
    // fallbacks left by the two answered posters come due on the way and must not turn those into
    // stills.
    clock.advance (10000); // place 1: the fallback fires, the poster is a still
    EXPECT_EQ (posed, std::vector<int> ({ 0, 1 }));

    // The fallback does not withdraw the request, so its callback is still queued and can be
    // answered late.
    ASSERT_EQ (frames.waiting.size(), 1u);
    frames.answer (solid (juce::Colours::red)); // too late: ignored
    clock.advance (20000);

    EXPECT_EQ (web.posterShots, (std::map<juce::String, bool> { { "poster", true }, { "poster-0", true }, { "poster-1", false } }));
    // One on and off pair for each of the three posters, including the one made from the still.
    EXPECT_EQ (posing, std::vector<bool> ({ true, false, true, false, true, false }));
    EXPECT_EQ ((folder / "done.txt").loadFileAsString(), "done");

    for (auto* file : { "poster.webp", "poster@1x.webp", "poster@half.webp", "poster-still.webp", "poster-hole.webp",
                        "poster-0.webp", "poster-0-still@half.webp", "poster-1-still.webp", "poster-1-hole@1x.webp" })
        EXPECT_TRUE ((folder / file).existsAsFile()) << file;

    // A poster made from the still gets no live file; the description names its -still file as the
    // poster instead.
    EXPECT_FALSE ((folder / "poster-1.webp").exists());

    const auto description = readDescription (folder.get());
    EXPECT_EQ (description["poster"].toString(), "poster.webp");
    EXPECT_EQ (description["posterHalf"].toString(), "poster@half.webp");
    EXPECT_EQ (description["posterStill"]["poster"].toString(), "poster-still.webp");
    EXPECT_EQ (description["posterHole"]["poster1x"].toString(), "poster-hole@1x.webp");
    EXPECT_EQ (description["posterWindow"].toString(),
               "live: a frame; where a place's frame could not be had, the still (the still the app ships, as its STILL mode shows it)");
    ASSERT_EQ (description["posters"].size(), 2);
    EXPECT_EQ (description["posters"][0]["poster"].toString(), "poster-0.webp");
    EXPECT_EQ (description["posters"][1]["poster"].toString(), "poster-1-still.webp");
    EXPECT_EQ (description["posters"][1]["hole"]["posterHalf"].toString(), "poster-1-hole@half.webp");
}

TEST (WebPosterWindow, TheWindowTextSaysWhetherFramesCame)
{
    const struct { bool withFrames; const char* text; } cases[] = {
        { true, "live: a frame" },
        { false, "still: the still the app ships, as its STILL mode shows it" },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh folder, so files from the first cannot satisfy the checks of the
        // second.
        Series run;
        face::WebExport web (run.face, run.clock.scheduler());
        web.posterPlan = planWithWindow (1, c.withFrames ? &run.frames : nullptr);
        web.start (run.folder.get(), new juce::DynamicObject());
        // Six rounds of 2500 ms cover the top poster and the one place. Without frames the queue
        // stays empty and only the clock moves.
        run.answerAndWait (6, 2500);

        EXPECT_EQ ((run.folder / "done.txt").loadFileAsString(), "done");
        EXPECT_EQ (readDescription (run.folder.get())["posterWindow"].toString(), c.text);
        EXPECT_TRUE ((run.folder / "poster-still.webp").existsAsFile());
    }
}

TEST_F (WebPosterSeries, AClosedEditorLeavesNoDescriptionAndNoDone)
{
    {
        // The inner scope destroys the export while the clock still holds its callbacks. This
        // clock cancels nothing, so the callbacks themselves must notice that the export has gone.
        face::WebExport web (face, clock.scheduler());
        web.posterPlan = planWithWindow (2, &frames);
        web.start (folder.get(), new juce::DynamicObject());
        frames.answer (solid (juce::Colours::red));
    }

    // Every step still pending finds the export gone.
    answerAndWait (3, 15000);
    EXPECT_FALSE ((folder / "places.json").exists());
    EXPECT_FALSE ((folder / "done.txt").exists());
    EXPECT_TRUE ((folder / "poster.webp").existsAsFile());
}

TEST_F (WebPosterSeries, TheSeriesTimersAreTheExportsOwn)
{
    // On real timers: a frame that comes at once leaves its fallback and the
    // next place's wait pending. The export holds both, so they go with it
    // (a timer left behind would outlive the editor that closed).
    face::WebExport web (face);
    web.posterPlan = planWithWindow (2, nullptr);
    web.posterPlan.firstFrame = [] (int, std::function<void (juce::Image)> callback) { callback (solid (juce::Colours::red)); };

    web.start (folder.get(), new juce::DynamicObject());
    // The frame is answered inside the request, so the top poster is finished before start
    // returns. No message loop runs here, so neither timer can fire before the count is checked.
    EXPECT_EQ (web.posterShots, (std::map<juce::String, bool> { { "poster", true } }));
    EXPECT_EQ (web.pendingCalls(), 2);
}

TEST_F (WebPosterSeries, AFailedDescriptionWriteIsReportedInDone)
{
    face::WebExport web (face, clock.scheduler());
    // A directory with the description's name makes that write fail, while done.txt can still be
    // written to carry the failure.
    ASSERT_TRUE ((folder / "places.json").createDirectory().wasOk());

    web.start (folder.get(), new juce::DynamicObject());

    EXPECT_TRUE ((folder / "done.txt").loadFileAsString().startsWith ("failed: "));
    EXPECT_EQ (web.outcome(), (folder / "done.txt").loadFileAsString());
}

TEST_F (WebPosterSeries, AnEmptyStillOrFrameProviderStillShootsAPoster)
{
    face::WebExport web (face, clock.scheduler());
    web.posterPlan = planWithWindow (0, nullptr);
    // With no places, no still and no frame source, the top poster alone is shot, and the series
    // ends without the clock being moved.
    web.posterPlan.still = nullptr;

    web.start (folder.get(), new juce::DynamicObject());
    web.shootPoster (folder.get(), 0, "extra", nullptr); // an empty continuation is no call

    EXPECT_EQ ((folder / "done.txt").loadFileAsString(), "done");
    EXPECT_TRUE ((folder / "poster-still.webp").existsAsFile());
    EXPECT_TRUE ((folder / "extra-hole.webp").existsAsFile());
    EXPECT_EQ (web.posterShots.at ("poster"), false);
}

TEST_F (WebPosterSeries, TheCompositionLaysTheSourceInTheWindowUnderTheFace)
{
    face::WebExport web (face);
    web.posterPlan.window = { 100, 0, 1472, 418 };

    // The face is transparent except for a white strip at its foot, so the window shows through
    // it.
    juce::Image faceShot (juce::Image::ARGB, 1672, 941, true);
    faceShot.clear ({ 0, 800, 1672, 141 }, juce::Colours::white);

    const auto poster = web.compose (solid (juce::Colours::red), faceShot, 2);
    ASSERT_EQ (poster.getWidth(), 3344);
    ASSERT_EQ (poster.getHeight(), 1882);
    // At scale 2 the window spans x 200 to 3144 and y 0 to 836, so x = 1000 is inside and x = 50
    // outside. The white strip starts at y = 1600. The 64 x 32 source must be enlarged to reach
    // the first point.
    EXPECT_EQ (poster.getPixelAt (1000, 400).getRed(), 255);            // the source in the window
    EXPECT_EQ (poster.getPixelAt (50, 400), juce::Colour (0xff000000)); // black outside it
    EXPECT_EQ (poster.getPixelAt (1000, 1800), juce::Colours::white);   // the face over everything

    // A null source leaves the window opaque black instead of failing.
    const auto withoutSource = web.compose ({}, faceShot, 2);
    EXPECT_EQ (withoutSource.getPixelAt (1000, 400), juce::Colour (0xff000000));
}

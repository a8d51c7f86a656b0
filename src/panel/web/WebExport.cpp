/*
 * Shoots the posters of a running face and writes the finished description. start stores the
 * description and sets off a chain of callbacks: an opening poster when the plan's window has
 * area, then each place posed, awaited and shot in turn, until finish writes places.json and then
 * done.txt. Results gather in posterShots for finish to read; the plan and patches have to be set
 * after reset and before start. The chain reaches the export through weak references, so it ends
 * quietly when the export is destroyed.
 */
#include "panel/web/WebExport.h"
#include "core/Palette.h"

#include "face/WebpWriter.h"
#include "panel/web/JsonText.h"
#include "panel/web/WebShapes.h"

#include <algorithm>
#include <memory>

namespace tamsvik::face
{
namespace
{
constexpr int posterQuality = 70;
constexpr const char* stillText = "the still the app ships, as its STILL mode shows it";

juce::String placeName (int place)
{
    return "poster-" + juce::String (place);
}

bool hasArea (juce::Rectangle<float> r) noexcept
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}

void copyKey (juce::DynamicObject& to, const juce::Identifier& key, const juce::var& from, const juce::Identifier& fromKey)
{
    to.setProperty (key, from.getProperty (fromKey, {}));
}
} // namespace

// A one-shot timer owned by the export's delayed list, which is why a plain reference to the owner
// is enough: the call cannot outlive the list.
struct WebExport::DelayedCall : juce::Timer
{
    DelayedCall (WebExport& ownerToUse, std::function<void()> callbackToRun)
        : owner (ownerToUse), callback (std::move (callbackToRun))
    {
    }

    void timerCallback() override
    {
        stopTimer();
        // The callback is moved out first because the erase below destroys the member. It runs
        // last, from the local, and may itself add new calls to the list.
        auto run = std::move (callback);
        auto& calls = owner.delayed;
        // Removing the call deletes it: nothing of it may be touched after.
        calls.erase (std::find_if (calls.begin(), calls.end(), [this] (const auto& c) { return c.get() == this; }));
        run();
    }

    WebExport& owner;
    std::function<void()> callback;
};

WebExport::WebExport (juce::Component& faceToShoot, Scheduler schedulerToUse)
    : face (faceToShoot), scheduler (std::move (schedulerToUse))
{
}

WebExport::~WebExport()
{
    // Turns the weak references held by waiting callbacks null before the members go, including
    // those in callbacks an outside scheduler still keeps.
    masterReference.clear();
}

void WebExport::after (int milliseconds, std::function<void()> callback)
{
    if (scheduler)
    {
        scheduler (milliseconds, std::move (callback));
        return;
    }

    // A timer of the export's own: closing the editor stops what still waits,
    // such as the fallback of a frame that came in time.
    delayed.push_back (std::make_unique<DelayedCall> (*this, std::move (callback)));
    delayed.back()->startTimer (milliseconds);
}

void WebExport::reset()
{
    sprites.clear();
    posterShots.clear();
    posterPatches.clear();
    posterPlan = PosterPlan();
    finished.clear();
}

void WebExport::addPatch (const juce::String& name, const juce::Component* component, juce::Component& relativeTo)
{
    if (component == nullptr || ! component->isVisible())
        return;

    // getBounds is relative to the component's parent, so that parent, not the component, is the
    // space to convert from.
    addPatch (name, relativeTo.getLocalArea (component->getParentComponent(), component->getBounds()).toFloat());
}

void WebExport::addPatch (const juce::String& name, juce::Rectangle<float> bounds)
{
    if (hasArea (bounds))
        posterPatches.emplace_back (name, bounds);
}

void WebExport::start (const juce::File& folder, juce::DynamicObject::Ptr description)
{
    const auto windowShown = hasArea (posterPlan.window);

    // Set empty here so that these keys get their place in the object's order before "posters";
    // finish later replaces the values without moving them.
    if (windowShown)
        for (auto* key : { "poster", "poster1x", "posterHalf", "posterStill", "posterHole", "posterWindow" })
            description->setProperty (key, {});

    description->setProperty ("posters", juce::Array<juce::var>());

    juce::Array<juce::var> patches;

    for (const auto& [name, bounds] : posterPatches)
        patches.add (web::namedRect (bounds, name));

    description->setProperty ("posterPatches", patches);
    description->setProperty ("spriteBounds", sprites.describeBounds());
    // The var shares the object with the caller rather than copying it, so what finish sets lands
    // in this same description.
    faceDescription = juce::var (description.get());

    if (! windowShown)
    {
        poseNext (folder, 0);
        return;
    }

    juce::WeakReference<WebExport> self (this);
    shootPoster (folder, posterPlan.openingPlace, "poster", [self, folder]
    {
        if (auto* live = self.get())
        {
            if (live->posterPlan.placeCount <= 0)
                live->finish (folder);
            else
                live->poseNext (folder, 0);
        }
    });
}

// Gets one frame for the place and passes it on to shootPosterSet; an empty image stands for no
// frame. Without a firstFrame function this happens at once, inside the call.
void WebExport::shootPoster (const juce::File& folder, int place, const juce::String& name, std::function<void()> done)
{
    juce::WeakReference<WebExport> self (this);
    auto run = [self, folder, place, name, done] (const juce::Image& frame)
    {
        if (auto* live = self.get())
            live->shootPosterSet (folder, place, name, done, frame);
    };

    if (! posterPlan.firstFrame)
    {
        run ({});
        return;
    }

    // Whichever comes first, the frame or the fallback, shoots the poster;
    // the other then does nothing. Both arrive on the message thread.
    auto fired = std::make_shared<bool> (false);

    posterPlan.firstFrame (place, [fired, run] (juce::Image frame)
    {
        if (! std::exchange (*fired, true))
            run (frame);
    });

    after (frameFallbackMilliseconds, [fired, run]
    {
        if (! std::exchange (*fired, true))
            run ({});
    });
}

// Walks the places one at a time, as there is a single face to pose: the next pose starts only
// from the done callback of the last shot. With a placeCount of 3 it visits 0, 1 and 2, and the
// call with 3 finishes.
void WebExport::poseNext (const juce::File& folder, int place)
{
    if (place >= posterPlan.placeCount)
    {
        finish (folder);
        return;
    }

    if (posterPlan.pose)
        posterPlan.pose (place);

    juce::WeakReference<WebExport> self (this);
    after (poseMilliseconds, [self, folder, place]
    {
        if (auto* live = self.get())
            live->shootPoster (folder, place, placeName (place), [self, folder, place]
            {
                if (auto* stillLive = self.get())
                    stillLive->poseNext (folder, place + 1);
            });
    });
}

juce::Image WebExport::snapshotFace() const
{
    // The snapshot always covers the whole poster, whatever size the editor
    // has on screen: the face is drawn at the poster's scale of the canvas.
    const auto width = juce::jmax (1, face.getWidth());
    const auto scale = (float) (posterScale * canvasWidth) / (float) width;
    return face.createComponentSnapshot (face.getLocalBounds(), true, scale);
}

// Layers from the back: black, the picture stretched into the window (canvas units times scale),
// then the face over all of it. The picture shows only where the face shot lets it through; with
// no picture, black shows there.
juce::Image WebExport::compose (const juce::Image& source, const juce::Image& faceShot, int scale) const
{
    juce::Image poster (juce::Image::ARGB, canvasWidth * scale, canvasHeight * scale, true);
    juce::Graphics g (poster);
    g.fillAll (palette::black);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (source.isValid())
        g.drawImage (source, posterPlan.window * (float) scale, juce::RectanglePlacement::stretchToFit);

    if (faceShot.isValid())
        g.drawImage (faceShot, poster.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    return poster;
}

// Makes up to three sprites for one place: the live poster when a frame came, the still, and the
// face alone as "-hole". done is called last, after the components are back in their old state,
// since it may move on to the next pose.
void WebExport::shootPosterSet (const juce::File& folder, int place, const juce::String& name,
                                const std::function<void()>& done, const juce::Image& frame)
{
    const auto still = posterPlan.still ? posterPlan.still (place) : juce::Image();

    std::vector<std::pair<juce::Component*, bool>> shown;

    for (auto* component : posterPlan.hidden)
        if (component != nullptr)
        {
            // The old state is recorded, not assumed, so a component that was already hidden stays
            // hidden. Each must be listed once: a second entry would record it as hidden and be
            // restored last.
            shown.emplace_back (component, component->isVisible());
            component->setVisible (false);
        }

    const auto faceShot = snapshotFace();
    auto hole = faceShot;

    if (posterPlan.posing)
    {
        posterPlan.posing (true);
        hole = snapshotFace();
        posterPlan.posing (false);
    }

    for (auto& [component, visible] : shown)
        component->setVisible (visible);

    if (frame.isValid())
        writeSprite (folder, name, "poster", compose (frame, faceShot, posterScale), posterQuality);

    writeSprite (folder, name + "-still", "poster", compose (still, faceShot, posterScale), posterQuality);

    if (hole.isValid())
    {
        // Redrawn into a cleared ARGB image, so the writer gets that format with the transparency
        // kept, whatever format the snapshot has.
        juce::Image copy (juce::Image::ARGB, hole.getWidth(), hole.getHeight(), true);
        juce::Graphics (copy).drawImageAt (hole, 0, 0);
        writeSprite (folder, name + "-hole", "poster", copy, posterQuality);
    }

    posterShots[name] = frame.isValid();

    if (done)
        done();
}

juce::var WebExport::posterEntry (const juce::String& name, bool live)
{
    // Without a live frame the main entry is built from the still's name, so a reader finds a
    // picture under the same keys either way.
    auto entry = spriteEntry (live ? name : name + "-still", "poster");
    entry.getDynamicObject()->setProperty ("still", spriteEntry (name + "-still", "poster"));
    entry.getDynamicObject()->setProperty ("hole", spriteEntry (name + "-hole", "poster"));
    return entry;
}

void WebExport::finish (const juce::File& folder)
{
    auto* description = faceDescription.getDynamicObject();

    if (description != nullptr)
    {
        int live = 0;

        for (const auto& [name, hadFrame] : posterShots)
            live += hadFrame ? 1 : 0;

        if (const auto top = posterShots.find ("poster"); top != posterShots.end())
        {
            const auto entry = posterEntry ("poster", top->second);
            copyKey (*description, "poster", entry, "poster");
            copyKey (*description, "poster1x", entry, "poster1x");
            copyKey (*description, "posterHalf", entry, "posterHalf");
            copyKey (*description, "posterStill", entry, "still");
            copyKey (*description, "posterHole", entry, "hole");

            juce::String window;

            // With three shots, none live gives the "still" text, three give the plain "live"
            // text, and one or two give the text that names both.
            if (live == 0)
                window = juce::String ("still: ") + stillText;
            else if (live == (int) posterShots.size())
                window = "live: " + posterPlan.liveText;
            else
                window = "live: " + posterPlan.liveText + "; where a place's frame could not be had, the still ("
                         + stillText + ")";

            description->setProperty ("posterWindow", window);
        }

        juce::Array<juce::var> posters;

        for (int place = 0; place < posterPlan.placeCount; ++place)
        {
            const auto name = placeName (place);
            const auto shot = posterShots.find (name);
            posters.add (posterEntry (name, shot != posterShots.end() && shot->second));
        }

        description->setProperty ("posters", posters);
    }

    // "done" only once the description is really on disk: a waiting script
    // must not take a failed export for a finished one.
    if (description == nullptr)
        finished = "failed: there was no face description to write";
    else if (! writeJsonFile (folder.getChildFile ("places.json"), faceDescription))
        finished = "failed: places.json could not be written";
    else
        finished = "done";

    if (finished != "done")
        juce::Logger::writeToLog ("Web export " + finished);

    // Written last, and on failure too, so its arrival ends a script's wait and its text tells the
    // outcome.
    replaceFileBytes (folder.getChildFile ("done.txt"), finished.toRawUTF8(), finished.getNumBytesAsUTF8());
}

} // namespace tamsvik::face

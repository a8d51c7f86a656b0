#pragma once

#include "panel/web/FaceSprites.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tamsvik::face
{

/** What the product's editor gives the web export for its posters: the
    places to shoot, how to pose the face at one, and where its pictures
    come from. Empty by default: then no poster is shot. */
struct PosterPlan
{
    /** Place n is shot as "poster-" + n. */
    int placeCount = 0;
    /** The place the face opens at; the top poster "poster" is shot there. */
    int openingPlace = 0;
    /** Puts the face and the windscreen into a place before it is shot. */
    std::function<void (int)> pose;
    /** The still picture of a place (what the Still view shows). */
    std::function<juce::Image (int)> still;
    /** Asks for the windscreen's first frame at a place; the image comes back
        later, on the message thread, through the callback. */
    std::function<void (int, std::function<void (juce::Image)>)> firstFrame;
    /** What a live frame shows. */
    juce::String liveText;
    /** Where the windscreen lies on the face, in design units. */
    juce::Rectangle<float> window;
    /** Hidden while the face is snapshotted. */
    std::vector<juce::Component*> hidden;
    /** Called with true before and false after the snapshot of the face with
        its windscreen hole. */
    std::function<void (bool)> posing;
};

/** The web export's state and its poster series, for one editor.

    The export writes the description's own keys and sprites at once, then
    shoots the posters one place at a time: pose, a wait for the scene to
    settle, the windscreen's first frame (or a still when none comes in
    time), the face over it. The series ends by writing "places.json" and
    then "done.txt". Every deferred step holds a weak reference to this
    object and its timers are this object's own, so an editor closed
    mid-series writes neither and leaves no timer behind. Message thread only. */
class WebExport
{
public:
    /** Runs a function after a number of milliseconds on the message thread. */
    using Scheduler = std::function<void (int, std::function<void()>)>;

    /** The face is the component the posters snapshot (the whole editor). */
    explicit WebExport (juce::Component& face, Scheduler scheduler = {});
    ~WebExport();

    static constexpr int poseMilliseconds = 2500;
    static constexpr int frameFallbackMilliseconds = 10000;
    static constexpr int posterScale = 2;
    static constexpr int canvasWidth = 1672, canvasHeight = 941;

    /** Clears what an earlier export left: sprites, shots and patches, and
        resets the poster plan for the product to fill. */
    void reset();

    /** Adds a named rectangle of the face that a page lays a live widget
        over, when the component is visible and its bounds are not empty. */
    void addPatch (const juce::String& name, const juce::Component* component, juce::Component& relativeTo);
    void addPatch (const juce::String& name, juce::Rectangle<float> bounds);

    /** Adds the poster keys, the patches and the sprite boxes to the
        description, keeps it, and starts the poster series. */
    void start (const juce::File& folder, juce::DynamicObject::Ptr description);

    /** Shoots one poster set under a name at a place, then calls done. */
    void shootPoster (const juce::File& folder, int place, const juce::String& name, std::function<void()> done);
    /** Finishes when the place is past the last one, else poses it and shoots
        "poster-" + place once the face has settled. */
    void poseNext (const juce::File& folder, int place);

    /** The description entry of one poster name. */
    static juce::var posterEntry (const juce::String& name, bool live);

    /** The composition of a source picture in the window under a face
        snapshot, at a scale of the design canvas. */
    juce::Image compose (const juce::Image& source, const juce::Image& faceShot, int scale) const;

    FaceSprites sprites;
    PosterPlan posterPlan;
    std::map<juce::String, bool> posterShots;
    juce::var faceDescription;
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> posterPatches;

    /** What the last finish wrote to "done.txt"; empty while the series runs. */
    const juce::String& outcome() const noexcept { return finished; }

    /** Timer calls still waiting (without a scheduler of the caller's). */
    int pendingCalls() const noexcept { return (int) delayed.size(); }

private:
    /** One call after a delay on a timer this export owns. */
    struct DelayedCall;

    void shootPosterSet (const juce::File& folder, int place, const juce::String& name,
                         const std::function<void()>& done, const juce::Image& frame);
    juce::Image snapshotFace() const;
    void finish (const juce::File& folder);
    void after (int milliseconds, std::function<void()> callback);

    juce::Component& face;
    Scheduler scheduler;
    std::vector<std::unique_ptr<DelayedCall>> delayed;
    juce::String finished;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebExport)
    JUCE_DECLARE_NON_COPYABLE (WebExport)
};

} // namespace tamsvik::face

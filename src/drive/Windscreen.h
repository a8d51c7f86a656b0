#pragma once

#include "drive/AdaptiveScale.h"
#include "drive/Drive.h"
#include "drive/Ear.h"
#include "drive/VoxelLandscape.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace tamsvik::lanternfell
{
/** The dashboard's windscreen: shows its drive scene on the GPU (view 0), the
    software landscape (view 1) or a still picture (view 2).

    The message thread writes the control state and the GL thread reads it,
    both through atomics; the GL thread publishes what it measured the same
    way. A tick on every vertical blank paces the frames to the frame-rate cap
    and adapts the render scale to the measured frame time. When the GPU view
    cannot start, the windscreen falls back to the software landscape and
    reports the failure to the GPU log.

    The product editor hosts it on its own GL context and calls renderFrame
    from its renderer; without a host the windscreen attaches its own. On a
    host the scene's frames are drawn as work queued on the GL thread, which
    runs before the frame takes the message thread's lock; the host's frames
    then only show the latest of them. The host must detach its context
    before the windscreen goes.
*/
class Windscreen : public juce::Component, public juce::OpenGLRenderer
{
public:
    /** Seconds on a steady clock; tests hand in their own. */
    using Clock = std::function<double()>;

    enum View { gpuView = 0, softwareView = 1, stillView = 2 };

    static constexpr int ringSize = 256;
    static constexpr double maxStep = 0.05;

    /** Takes the scene; without one the windscreen has only its landscape and still views. */
    explicit Windscreen (std::unique_ptr<Drive> driveToShow, Clock clockToUse = {});
    ~Windscreen() override;

    // Control state (message thread).
    void setGear (int gear) noexcept { gearState.exchange (gear); }
    void setTurbo (bool turbo) noexcept { turboState.exchange (turbo); }
    void setWipers (int mode) noexcept { wiperState.exchange (juce::jlimit (0, 3, mode)); }
    void setSearchlights (int bits) noexcept { searchlightState.exchange (bits & 3); }
    int getGear() const noexcept { return gearState.load(); }
    bool getTurbo() const noexcept { return turboState.load(); }
    int getWipers() const noexcept { return wiperState.load(); }
    int getSearchlights() const noexcept { return searchlightState.load(); }
    /** A third steering input beside the mouse and the arrow keys, -1 .. 1. */
    void setSteering (float steer) noexcept { steerExternal.exchange (finiteOrZero (steer)); }
    void setFrameRateCap (int cap) noexcept { frameRateCap = cap < 60 ? 30 : 60; }
    int getFrameRateCap() const noexcept { return frameRateCap; }
    void setAdaptive (bool shouldAdapt) noexcept { adaptive = shouldAdapt; }
    void setLabel (const juce::String& newLabel);
    juce::String getLabel() const;

    void setHearingProvider (std::function<worlds::Ear::Heard()> provider);
    void setListeningProvider (std::function<bool()> provider);
    void setLevelProvider (std::function<double()> provider);
    /** The still picture source; in view 2 the still is taken at once. */
    void setStillProvider (std::function<juce::Image()> provider);
    void clearStill() { stillImage = {}; }

    /** Hosts the windscreen on another component's context: its own context is
        released and the host's frames cover it. */
    void hostOn (juce::OpenGLContext& host);

    /** Called by the host before it detaches its context: queues no more GL work
        and waits, briefly, for what is queued to have run. JUCE 7 polls the size
        of its work queue without its lock while it stops, so the GL thread must
        no longer be taking work off it then. */
    void finishHostWork();
    bool isHosted() const noexcept { return hostContext != nullptr; }

    Drive* getDrive() const noexcept { return drive.get(); }
    int driveGearCount() const noexcept { return drive != nullptr ? drive->gearCount() : 3; }

    /** The chosen view; the shown one may fall back from 0 to 1 when the GPU fails. */
    void setView (int newView) noexcept { chosenView = view = juce::jlimit (0, 2, newView); }
    int getView() const noexcept { return view; }
    int getChosenView() const noexcept { return chosenView; }

    void resetFrameStats();
    void applyView();
    void takeStill();
    /** Paces, measures and adapts; on every vertical blank. */
    void tick();

    /** Renders the first frame of a drive off-screen on the active context's GL
        thread and hands it to the callback on the message thread; a null image
        when it cannot. */
    void firstFrame (std::unique_ptr<Drive> driveToRender, int width, int height, std::function<void (juce::Image)> callback);

    /** The speed the dashboard shows, in km/h. */
    double speedKmh() const;

    struct FrameStats
    {
        int view = 0;
        float renderScale = 1.0f;
        int foot = 0;
        double framesPerSecond = 0.0;
        bool glFailed = false;
        juce::String status;
        double frameMs = -1.0;
        int frameWidth = 0, frameHeight = 0;
        int cpuFrames = 0;
    };
    FrameStats frameStats() const;

    // GL thread.
    void renderFrame (int x, int y, int width, int height, unsigned int targetFramebuffer);
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    /** Draws the software landscape's latest frame into the host's frame; GL thread. */
    void renderLandscape (int x, int y, int width, int height, unsigned int targetFramebuffer);
    /** Whether the host's frames draw the software landscape; safe on any thread. */
    bool drawsLandscapeOnHost() const noexcept { return landscapeOnHost.load(); }

    /** Whether the windscreen wants GL frames (GPU view or a still being taken); safe on any thread. */
    bool isGlActive() const noexcept { return glActive.load(); }
    bool hasGlFailed() const noexcept { return glFailed.load(); }
    float getRenderScale() const noexcept { return renderScale.load(); }
    int getFrameCounter() const noexcept { return frameCounter.load(); }
    const juce::Image& getLandscapeImage() const noexcept { return landscapeImage; }
    const juce::Image& getStillImage() const noexcept { return stillImage; }
    const AdaptiveScale& getController() const noexcept { return controller; }
    float getSteering() const noexcept;

    // Component.
    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    /** The arrow keys' steering: right minus left; true while either is down. */
    bool steerWithArrows (bool leftDown, bool rightDown) noexcept;

    /** The pace of each gear (1 .. 4) of the software landscape, in cells a second. */
    static constexpr std::array<double, 4> landscapePace { 2.0, 5.0, 10.0, 16.0 };
    /** The most landscape frames a second on a host's context, whatever the cap. */
    static constexpr int hostLandscapeRate = 30;

private:
    static float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

    juce::OpenGLContext& activeContext() noexcept { return hostContext != nullptr ? *hostContext : ownContext; }
    void activateGl();
    void releaseGl();
    /** Draws the next landscape frame; false when it drew none. */
    bool renderSoftwareFrame (bool advancing);
    void showLandscape();
    void uploadLandscape (juce::OpenGLContext& context);
    void releaseLandscapeGl();
    double ringMedianSinceLastRead();
    bool gpuFrameMayStart (double now);
    /** On a window that is minimised or hidden, where nothing needs drawing. */
    bool onAHiddenWindow() const;
    void requestSceneFrame();
    void renderSceneAhead (juce::OpenGLContext& context);
    void queueOnHost (std::function<void (juce::OpenGLContext&)> work);
    void drawScene (bool posing, int x, int y, int width, int height, unsigned int targetFramebuffer);
    void publishOutcome (AdaptiveScale::Outcome outcome, double measureMs, int footBefore);
    void buildStillFromPixels();
    void reportFailure (const juce::String& failure);
    int clampedGear() const noexcept;

    std::unique_ptr<Drive> drive;
    Clock clock;

    juce::OpenGLContext ownContext;
    juce::OpenGLContext* hostContext = nullptr;
    std::atomic<int> hostWorkQueued { 0 };
    std::atomic<bool> hostWorkFinished { false };
    std::atomic<bool> glActive { false }; // written on the message thread; the host's GL thread may read it
    std::atomic<bool> glFailed { false };
    std::atomic<double> contextCreatedAt { 0.0 };

    mutable juce::SpinLock labelLock;
    juce::String label { "a windscreen of no amp" };

    std::atomic<int> gearState { 1 }, wiperState { 1 }, searchlightState { 0 };
    std::atomic<bool> turboState { false }, parkedState { false };
    std::atomic<float> steerMouse { 0.0f }, steerKeys { 0.0f }, steerExternal { 0.0f };
    std::atomic<float> renderScale { 1.0f };
    std::atomic<int> footState { 0 };

    juce::SpinLock providerLock;
    std::function<worlds::Ear::Heard()> hearingProvider;
    std::function<bool()> listeningProvider;
    std::function<double()> levelProvider;
    std::function<juce::Image()> stillProvider;

    std::atomic<float> driveSpeed { 2.4f }, gpuMs { -1.0f };
    std::atomic<bool> glReady { false };
    std::atomic<int> frameWidth { 0 }, frameHeight { 0 }, frameCounter { 0 };
    std::atomic<int> framesDrawn { 0 }; // every frame since construction, for the GL pacing
    std::atomic<double> sceneSeconds { 0.0 }; // how long the scene's last frame took to draw, on the GL thread
    static constexpr double sceneRestFactor = 3.0;
    std::array<std::atomic<float>, ringSize> ring {};
    std::atomic<std::uint32_t> ringWrite { 0 };
    double previousFrameTime = 0.0; // GL thread
    juce::Rectangle<int> hostedTarget; // GL thread: where the last frame placed the scene

    std::atomic<std::uint8_t> stillPending { 0 }, stillReady { 0 };
    juce::CriticalSection stillLock;
    std::vector<std::uint8_t> stillPixels;
    int stillWidth = 0, stillHeight = 0;
    juce::Image stillImage;

    /** A landscape frame on its way to the host's GL thread. */
    struct LandscapePixels
    {
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        bool fresh = false;
    };
    std::atomic<bool> landscapeOnHost { false }, landscapeUploadQueued { false };
    juce::SpinLock landscapeLock;
    LandscapePixels landscapeShared; // under the lock
    LandscapePixels landscapeShown;  // GL thread
    unsigned int landscapeTexture = 0, landscapeFramebuffer = 0; // GL thread
    int landscapeTextureWidth = 0, landscapeTextureHeight = 0;

    VoxelLandscape landscape;
    juce::Image landscapeImage;
    double landscapeAspect = 0.0;
    double heading = 1000.0, position = 1000.0, landscapeSpeed = 2.0;
    std::pair<int, int> drawnCell { -1, -1 }; // the heading and position of the last landscape frame
    bool landscapeStarted = false;
    int cpuFrames = 0;
    double cpuMs = -1.0;
    double lastCpuFrame = 0.0;

    int view = 0, chosenView = 0;
    int frameRateCap = 60;
    bool adaptive = true;
    double lastTick = 0.0, windowStart = 0.0, framesPerSecond = 0.0;
    juce::String status;
    std::uint32_t ringRead = 0;
    AdaptiveScale controller;
    bool glShowing = false;
    double requestedAt = -1.0, finishedAt = -1.0;
    int framesAtRequest = 0;

    float mouseDownX = 0.0f;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Windscreen)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Windscreen)
};
} // namespace tamsvik::lanternfell

#pragma once

#include "drive/Drive.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tamsvik::lanternfell
{
/** What the amp heard since the last frame, as the windscreen's scene takes it. */
struct Heard
{
    float a = 0.0f;
    float b = 0.0f;
};

/** The windscreen until the drive scenes' own host is built: it keeps the
    control state the editor writes (gear, TURBO, wipers, searchlights, frame
    rate and views, every one atomic), answers the speed from its drive's
    pace, paints the still picture and, hosted on the editor's context, fills
    its rectangle with a night sky on the GL thread. Without a drive it shows
    its still view. */
class WindscreenStandIn : public juce::Component
{
public:
    enum View { gpuView = 0, softwareView = 1, stillView = 2 };

    explicit WindscreenStandIn (std::unique_ptr<Drive> driveToShow);
    ~WindscreenStandIn() override;

    void setGear (int gear) noexcept { gearState.exchange (gear); }
    int getGear() const noexcept { return gearState.load(); }
    void setTurbo (bool turbo) noexcept { turboState.exchange (turbo); }
    bool getTurbo() const noexcept { return turboState.load(); }
    void setWipers (int mode) noexcept { wiperState.exchange (juce::jlimit (0, 3, mode)); }
    int getWipers() const noexcept { return wiperState.load(); }
    void setSearchlights (int bits) noexcept { searchlightState.exchange (bits & 3); }
    int getSearchlights() const noexcept { return searchlightState.load(); }
    void setFrameRateCap (int cap) noexcept { frameRate.store (cap < 60 ? 30 : 60, std::memory_order_relaxed); }
    int getFrameRateCap() const noexcept { return frameRate.load (std::memory_order_relaxed); }

    void setView (int newView) noexcept;
    int getView() const noexcept { return view.load(); }
    int getChosenView() const noexcept { return chosenView.load(); }
    void resetFrameStats() noexcept { framesRendered.store (0); }
    /** Shows the chosen view: the still is taken when it is the still view. */
    void applyView();
    void takeStill();

    void setLabel (const juce::String& newLabel) { label = newLabel; }
    const juce::String& getLabel() const noexcept { return label; }
    void setHearingProvider (std::function<Heard()> provider) { hearing = std::move (provider); }
    void setListeningProvider (std::function<bool()> provider) { listening = std::move (provider); }
    void setStillProvider (std::function<juce::Image()> provider) { stillProvider = std::move (provider); }

    Drive* getDrive() const noexcept { return drive.get(); }
    int driveGearCount() const noexcept { return drive != nullptr ? drive->gearCount() : 3; }
    /** The speed shown in km/h: the drive's pace of the gear (with TURBO), eased in. */
    double speedKmh() const;

    /** Hosting on the editor's context: the windscreen then only renders when asked. */
    void hostOn (juce::OpenGLContext* context) noexcept { host = context; }
    bool isHosted() const noexcept { return host != nullptr; }
    bool isGlActive() const noexcept { return glReady.load() && view.load() == gpuView && drive != nullptr; }
    bool hasGlFailed() const noexcept { return drive == nullptr; }
    void clearGlReady() noexcept { glReady.exchange (false); }
    int framesRenderedSinceReset() const noexcept { return framesRendered.load(); }

    // GL thread.
    void newOpenGLContextCreated() noexcept { glReady.exchange (true); }
    void openGLContextClosing() noexcept { glReady.exchange (false); }
    void renderFrame (int x, int y, int width, int height, unsigned int frameBuffer);

    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<Drive> drive;
    juce::String label;
    std::function<Heard()> hearing;
    std::function<bool()> listening;
    std::function<juce::Image()> stillProvider;
    juce::Image still;
    juce::OpenGLContext* host = nullptr;

    std::atomic<int> gearState { 1 }, wiperState { 1 }, searchlightState { 0 }, frameRate { 60 };
    std::atomic<bool> turboState { false }, glReady { false };
    std::atomic<int> view { gpuView }, chosenView { gpuView }, framesRendered { 0 };
    double shownSince = juce::Time::getMillisecondCounterHiRes();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindscreenStandIn)
};

/** The gear lever until the dashboard's own is built: a knob that slides
    between the gears' detents, dragged or set, animated at 60 Hz. */
class GearLeverStandIn : public juce::Component, private juce::Timer
{
public:
    GearLeverStandIn (juce::Image leverSprite, int positionCount);
    ~GearLeverStandIn() override;

    int positions = 3;
    int position = 0;
    int target = 0;
    float shownPosition = 0.0f;
    bool dragging = false;
    /** A gear chosen on the lever itself. */
    std::function<void (int gear)> onGear;
    /** After a drag ends. */
    std::function<void()> onSettled;

    void animateTo (int newTarget);
    void startAnimating() { startTimerHz (60); }
    bool isAnimating() const noexcept { return isTimerRunning(); }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    int gearAt (float y) const noexcept;

    juce::Image sprite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GearLeverStandIn)
};

/** The header strip until the dashboard's own is built: the gear word, the
    channel name and the speed, refreshed at 10 Hz. */
class NavHeaderStandIn : public juce::Component, private juce::Timer
{
public:
    NavHeaderStandIn();
    ~NavHeaderStandIn() override;

    std::function<float()> speedSource;
    juce::String gearText, channelText;
    bool drawsSpeed = true;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    int shownSpeed = -1;
};

/** The large speed read-out until the dashboard's own is built (10 Hz). */
class SpeedHudStandIn : public juce::Component, private juce::Timer
{
public:
    SpeedHudStandIn();
    ~SpeedHudStandIn() override;

    std::function<float()> speedSource;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    int shownSpeed = -1;
};

/** The glass over the screens until the dashboard's own is built: a faint sheen. */
class GlassFilmStandIn : public juce::Component
{
public:
    GlassFilmStandIn() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;
};
} // namespace tamsvik::lanternfell

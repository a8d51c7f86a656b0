#pragma once

#include "face/ArtKnob.h"
#include "face/Monitor.h"
#include "face/PushButton.h"
#include "face/Sliders.h"
#include "panel/Console.h"
#include "drive/Windscreen.h"
#include "panel/dashboard/FaderSection.h"
#include "panel/dashboard/GearLever.h"
#include "panel/dashboard/GlassFilm.h"
#include "panel/dashboard/KeySections.h"
#include "panel/dashboard/LeverSection.h"
#include "panel/dashboard/ScreenSection.h"
#include "panel/dashboard/SpeedReadouts.h"
#include "panel/dashboard/WindscreenSection.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace tamsvik::lanternfell
{
struct Skin;
class Dashboard;

/** The product's editor: the Console's amp face on the dashboard picture,
    with the dashboard's own sections: the windscreen behind the glass
    (rendered on the editor's own OpenGL context), the searchlight keys, the
    knob rings, the gear lever and TURBO, the gate and limiter faders, the
    navigation screen, the LEARN GATE key and the wiper keys. The six
    channels are three gears, each with a TURBO twin. */
class LanternfellEditor : public face::Console, public juce::OpenGLRenderer
{
public:
    explicit LanternfellEditor (AmpProcessor& processor);
    ~LanternfellEditor() override;

    //==============================================================================
    // The Console's operations this product fills.
    void setTurbo (bool on) override;
    void addWindowSections (juce::PopupMenu& menu) override;
    /** The product's part of the web export, as its sections describe themselves
        in the export: the dashboard, "zurer.json", the still, the glass and the
        poster plan (one place a gear). */
    void webExtras (const juce::File& folder, juce::DynamicObject& description, juce::DynamicObject& world);

    /** The Console's layout, then the windscreen's rectangle for the GL thread. */
    void resized() override;

    // The sections' operations, kept on the editor.
    void showChannel (int channel);
    bool handleKey (const juce::KeyPress& key);
    bool clickElsewhere (juce::Point<int> canvasPoint);
    bool popupClick (juce::Point<int> canvasPoint);
    void layoutExtras();
    void layoutChanged (const face::ChannelLayout& newLayout);

    // juce::OpenGLRenderer, on the GL thread.
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    //==============================================================================
    /** The windscreen's rectangle in the editor, in logical pixels, as the GL thread reads it. */
    juce::Rectangle<int> screenRectangle() const noexcept;
    /** The windscreen rectangle for an editor size: the face's windscreen band scaled and letterboxed. */
    static juce::Rectangle<int> screenRectangleFor (int width, int height);

    /** The SCREEN menu (the monitor modes) and the LANDSCAPE items, for tests and the hooks. */
    juce::PopupMenu makeScreenMenu() { return screen.makeScreenMenu(); }
    juce::PopupMenu makeWindowMenu();

    /** The monitor's mode (1 .. 5) and its timer rate. */
    int getMonitorMode() const noexcept { return screen.getMonitorMode(); }
    int getMonitorHz() const noexcept { return screen.getMonitor().tickRate(); }
    void setMonitorMode (int mode) { screen.setMonitorMode (mode); }

    /** Chooses a landscape view and a frame rate as the LANDSCAPE items do, storing them. */
    void chooseView (int view) { windscreenSection.chooseView (view); }
    void chooseFrameRate (int framesPerSecond) { windscreenSection.chooseFrameRate (framesPerSecond); }
    void toggleLitByGuitar() { windscreenSection.toggleLitByGuitar(); }
    void chooseWipers (int mode) { wiperSection.chooseWipers (mode); }

    /** Frames the GL thread rendered since the editor opened, and its last frame time in ms. */
    int renderedFrames() const noexcept { return frameCount.load(); }
    double lastFrameMs() const noexcept { return frameMs.load(); }
    juce::OpenGLContext& getGlContext() noexcept { return glContext; }

    Windscreen& getWindscreen() noexcept { return windscreen; }
    GearLever& getGearLever() noexcept { return lever.getGearLever(); }
    face::PushButton& getTurboKey() noexcept { return lever.getTurboKey(); }
    face::PushButton& getLearnGateKey() noexcept { return learnGate.getLearnGateKey(); }
    face::ColumnFader& getGateFader() noexcept { return faders.getGateFader(); }
    face::ColumnFader& getLimiterFader() noexcept { return faders.getLimiterFader(); }
    NavHeader& getNavHeader() noexcept { return screen.getNavHeader(); }
    SpeedHud& getSpeedHud() noexcept { return screen.getSpeedHud(); }
    face::Monitor& getMonitor() noexcept { return screen.getMonitor(); }
    int wiperKeyCount() const noexcept { return wiperSection.keyCount(); }
    int searchlightKeyCount() const noexcept { return searchlights.keyCount(); }
    face::PushButton& getSearchlightKey (int i) noexcept { return searchlights.getKey (i); }
    face::PushButton& getWiperKey (int i) noexcept { return wiperSection.getKey (i); }
    int getWipers() const noexcept { return wiperSection.getWipers(); }
    const std::vector<std::unique_ptr<face::KnobRing>>& getKnobRings() const noexcept { return rings.getRings(); }

    /** The speed the header and the read-out show, in km/h. */
    float speedKmh() const { return screen.speedKmh(); }

    /** Forwards the windscreen's right clicks to one callback. */
    using GlassClicks = lanternfell::GlassClicks;

private:
    void publishScreenRect();
    void applyChannelVariable();
    void attachGl();

    // The sections belong to the Console's list, which outlives these references.
    const Skin* skin = nullptr;
    ProductParts parts;
    WindscreenSection& windscreenSection;
    Windscreen& windscreen;
    DashboardSection& dashboard;
    SearchlightSection& searchlights;
    KnobRingSection& rings;
    LeverSection& lever;
    FaderSection& faders;
    ScreenSection& screen;
    LearnGateSection& learnGate;
    WiperSection& wiperSection;

    juce::OpenGLContext glContext;
    std::array<std::atomic<int>, 4> screenRect {};
    std::atomic<int> frameCount { 0 };
    std::atomic<double> frameMs { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanternfellEditor)
};
} // namespace tamsvik::lanternfell

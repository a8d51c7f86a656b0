#pragma once

#include "face/ArtKnob.h"
#include "face/Monitor.h"
#include "face/PushButton.h"
#include "face/Sliders.h"
#include "panel/Console.h"
#include "drive/Windscreen.h"
#include "panel/dashboard/GearLever.h"
#include "panel/dashboard/GlassFilm.h"
#include "panel/dashboard/SpeedReadouts.h"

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
    with the gear lever and TURBO, the gate and limiter faders, the header
    strip, the speed read-out, the screen, the searchlight and wiper keys, and
    behind the glass the windscreen, rendered on the editor's own OpenGL
    context. The six channels are three gears, each with a TURBO twin. */
class LanternfellEditor : public face::Console, public juce::OpenGLRenderer
{
public:
    explicit LanternfellEditor (AmpProcessor& processor);
    ~LanternfellEditor() override;

    //==============================================================================
    // The Console's operations this product fills.
    void showChannel (int channel) override;
    bool handleKey (const juce::KeyPress& key) override;
    void setTurbo (bool on) override;
    void addWindowSections (juce::PopupMenu& menu) override;
    bool clickElsewhere (juce::Point<int> canvasPoint) override;
    bool popupClick (juce::Point<int> canvasPoint) override;
    void layoutExtras() override;
    void layoutChanged (const face::ChannelLayout& newLayout) override;
    /** The product's part of the web export: the dashboard, "zurer.json",
        the still, the glass and the poster plan (one place a gear). */
    void webExtras (const juce::File& folder, juce::DynamicObject& description, juce::DynamicObject& world) override;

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
    juce::PopupMenu makeScreenMenu();
    juce::PopupMenu makeWindowMenu();

    /** The monitor's mode (1 .. 5) and its timer rate. */
    int getMonitorMode() const noexcept { return monitorMode; }
    int getMonitorHz() const noexcept { return monitor.tickRate(); }
    void setMonitorMode (int mode);

    /** Chooses a landscape view and a frame rate as the LANDSCAPE items do, storing them. */
    void chooseView (int view);
    void chooseFrameRate (int framesPerSecond);
    void toggleLitByGuitar();
    void chooseWipers (int mode);

    /** Frames the GL thread rendered since the editor opened, and its last frame time in ms. */
    int renderedFrames() const noexcept { return frameCount.load(); }
    double lastFrameMs() const noexcept { return frameMs.load(); }
    juce::OpenGLContext& getGlContext() noexcept { return glContext; }

    Windscreen& getWindscreen() noexcept { return *windscreen; }
    GearLever& getGearLever() noexcept { return gearLever; }
    face::PushButton& getTurboKey() noexcept { return turboKey; }
    face::PushButton& getLearnGateKey() noexcept { return learnGateKey; }
    face::ColumnFader& getGateFader() noexcept { return gateFader; }
    face::ColumnFader& getLimiterFader() noexcept { return limiterFader; }
    NavHeader& getNavHeader() noexcept { return navHeader; }
    SpeedHud& getSpeedHud() noexcept { return speedHud; }
    face::Monitor& getMonitor() noexcept { return monitor; }
    int wiperKeyCount() const noexcept { return (int) wiperKeys.size(); }
    int searchlightKeyCount() const noexcept { return (int) searchlightKeys.size(); }
    face::PushButton& getSearchlightKey (int i) noexcept { return *searchlightKeys[(size_t) i]; }
    face::PushButton& getWiperKey (int i) noexcept { return *wiperKeys[(size_t) i]; }
    int getWipers() const noexcept { return wipers; }
    const std::vector<std::unique_ptr<face::KnobRing>>& getKnobRings() const noexcept { return knobRings; }

    /** The speed the header and the read-out show, in km/h. */
    float speedKmh() const;

private:
    /** Forwards the windscreen's right clicks to one callback. */
    struct GlassClicks : juce::MouseListener
    {
        std::function<void()> onRightClick;
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (e.mods.isPopupMenu() && onRightClick != nullptr)
                onRightClick();
        }
    };

    void publishScreenRect();
    void bindFader (face::ColumnFader& fader, juce::Rectangle<float> area, const char* id, const char* switchId,
                    float lo, float hi, std::function<void()> afterChange, const juce::String& caption);
    void buildRings();
    void buildKeys();
    void applyChannelVariable();
    void hostWindscreen();
    int positions() const noexcept { return gearLever.getCount(); }
    /** A fresh scene from the skin's factory; none when it has none or fails. */
    std::unique_ptr<Drive> newDrive() const;
    void storeSetting (const char* key, const juce::var& value);
    juce::var readSetting (const char* key, const juce::var& fallback) const;
    bool onScreen (juce::Point<int> canvasPoint) const;
    void showScreenMenu();

    const Skin* skin = nullptr;
    std::unique_ptr<Windscreen> windscreen;
    juce::OpenGLContext glContext;
    GlassClicks glassClicks;
    GearLever gearLever;
    face::PushButton turboKey { "TURBO" };
    face::ColumnFader gateFader, limiterFader;
    std::vector<std::unique_ptr<face::KnobRing>> knobRings;
    NavHeader navHeader;
    SpeedHud speedHud;
    face::Monitor monitor { &surface.monitorRecords() };
    GlassFilm glassFilm;
    face::PushButton learnGateKey { "LEARN GATE" };
    int wipers = 1;
    std::vector<std::unique_ptr<face::PushButton>> wiperKeys;
    /** The left and right searchlight keys, in the key row's slots the product takes. */
    std::vector<std::unique_ptr<face::PushButton>> searchlightKeys;
    std::array<std::atomic<int>, 4> screenRect {};

    int monitorMode = 1;
    bool gateLearningShown = false;
    std::atomic<int> frameCount { 0 };
    std::atomic<double> frameMs { 0.0 };
    std::vector<std::unique_ptr<juce::ParameterAttachment>> faderAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanternfellEditor)
};
} // namespace tamsvik::lanternfell

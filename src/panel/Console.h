#pragma once

#include "core/EditorSurface.h"
#include "core/Palette.h"
#include "face/ArtKnob.h"
#include "face/ChannelLayout.h"
#include "face/MinimisedWatch.h"
#include "face/Legend.h"
#include "face/Picture.h"
#include "face/PushButton.h"
#include "face/Sliders.h"
#include "panel/CabPanel.h"
#include "panel/CabinetActions.h"
#include "panel/CabinetDrops.h"
#include "panel/CanvasSize.h"
#include "panel/ConsoleReadouts.h"
#include "panel/ChannelRefresh.h"
#include "panel/FaceMenuLook.h"
#include "panel/FaceMenus.h"
#include "panel/FullScreen.h"
#include "panel/KeyAssignment.h"
#include "panel/MidiRemote.h"
#include "panel/PendingEditBatch.h"
#include "panel/Places.h"
#include "panel/PresetMenu.h"
#include "panel/Section.h"
#include "panel/sections/ToneSection.h"
#include "panel/web/WebExport.h"
#include "panel/web/WebExportRun.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tamsvik
{
class AmpProcessor;

namespace channels
{
class Engine;
class Channels;
class Presets;
}
}

namespace tamsvik::face
{
class DriveSection;
class EffectsSection;
class LevelsSection;
class StatusSection;
class TunerSection;

/** A picture without artwork, for a face whose art is missing and for tests. */
class BlankPicture : public Picture
{
public:
    void drawArtwork (juce::Graphics&, float) override {}
};

/** What the stand-alone program lends the face: its input picker's menu
    lines and description, and where it keeps the window's position. It
    fills them at start; in a plug-in they stay empty. */
struct StandaloneHooks
{
    std::function<bool (juce::PopupMenu&)> addInputLines;
    std::function<juce::String()> describeInputs;
    std::function<void (juce::Point<int>)> saveWindowPosition;
};

/** The one set of hooks, shared by every face the program opens. */
StandaloneHooks& standaloneHooks();

/** The amp face: the 1672 x 941 design canvas scaled into the editor with
    every control created, placed and bound to its parameter, the tone knobs
    and rig keys following the active channel, the face's shortcuts and its
    periodic legends. The product's editor derives from it, adds its own
    sections and fills the few operations below. Message thread only. */
class Console : public juce::AudioProcessorEditor,
                public juce::FileDragAndDropTarget,
                public juce::Timer,
                private SectionFrame,
                private RemoteTarget
{
public:
    Console (EditorSurface& surface, std::unique_ptr<Picture> picture, const Places& places, const Look& look);
    ~Console() override;

    //==============================================================================
    // The frame.
    void resized() override;

    /** Kiosk mode of the stand-alone window; nothing in a plug-in. */
    void setFullScreen (bool on);

    /** Shows a component modally over the face, replacing any sheet shown. */
    void showSheet (std::unique_ptr<juce::Component> content) override;

    /** The hint bubble at a point of the canvas for 1500 ms; a newer bubble is never cut short. */
    void sayForAMoment (juce::Point<float> at, const juce::String& text) override;


    //==============================================================================
    // Channels and history.
    /** Selects a channel on the channel store, follows it with the channel
        parameter and the tone knobs; the store's result. */
    bool selectChannel (int channel);
    /** After any change of the snapshot history: UNDO/REDO marks, register keys, tone knobs. */
    void refreshHistory();

    //==============================================================================
    // Bindings.
    /** Binds a key to a switch parameter; a missing id leaves it unbound. */
    void bindButton (PushButton& key, const char* parameterId);

    /** Binds a continuous control to a parameter; null when the layout has no such id. */
    template <typename Widget>
    std::unique_ptr<juce::ParameterAttachment> attach (Widget& widget, const juce::String& parameterId);


    /** The same with a value in dB. */
    void sayLever (ColumnFader& fader, const juce::String& label, std::function<float()> value);

    void bindToneKnobs();


    void addChoice (juce::PopupMenu& menu, const juce::String& text, bool ticked,
                    std::function<void (Console&)> action, bool enabled = true);

    //==============================================================================
    // Seams the menus fill.
    void showRegisterMenu (int from);
    void showReverbMenu();
    void showDelayMenu();
    void showGateMenu();
    void showOutputMenu();
    void showPresetMenu();
    void showSettingsMenu();
    void addBoostLevels (juce::PopupMenu& menu);
    /** The cabinet slider's steps and the CAB legend after the cabinet list changed. */
    void cabinetsChanged();

    // Seams the read-outs and MIDI remote fill.
    void applyMidiRemote();

    // Seams of the about panel and the web export.
    /** The whole web export into a folder that exists: sprites, pictures and
        the description now, then the poster series, which ends by writing
        "places.json" and "done.txt". */
    void exportForWeb (const juce::File& folder);
    using PosterPlan = face::PosterPlan;
    /** The web export's state and poster series; made on first use. */
    WebExport& webExport();
    /** "sprites/<name>.webp" when the export wrote that sprite, else a void var. */
    juce::var spriteFile (const juce::String& name) const;

    //==============================================================================
    // The own operations a product's editor overrides.

    //==============================================================================
    // The menus' and file actions' side of the face.
    /** The cabinet sheet (cabinet files), or the drawn-cabinet menu. */
    void showCabs();
    /** The face's cabinet listener: told the item under the pointer and the
        item chosen in the cabinet sheet, when set. */
    CabinetListener cabinetListener;
    /** Saves the playing capture as a .nam file through a chooser. */
    void saveCapture();
    /** Replaces the processor's export of the playing capture when set (tests). */
    std::function<CaptureExport()> captureExport;
    /** What the menus read and change through the face. */
    FaceMenuHost& menuHost() noexcept;
    /** Replaces the menu presenter, the file choosers, the trash and the boxes (tests). */
    void useServices (MenuPresenter& presenter, FileChoosers& choosers, Trash& trash, Dialogs& dialogs);

    //==============================================================================
    /** A hover area over a tone knob. */
    using HoverSpot = ToneSection::HoverSpot;

    /** A one-shot timer: stops, then calls back. */
    class After : public juce::Timer
    {
    public:
        ~After() override;
        std::function<void()> callback;
        void timerCallback() override;
    };

    /** A repeating timer that calls back on every tick. */
    class Pulse : public juce::Timer
    {
    public:
        std::function<void()> callback;
        void timerCallback() override;
    };

    //==============================================================================
    // For tests and the product's editor.
    juce::Component& getCanvas() noexcept { return canvas; }
    Picture& getPicture() noexcept { return *picture; }
    NameTag& getNameTag() noexcept { return nameTag; }
    /** The face's section of a kind (its widgets and read-outs), the first added; null when it has none. */
    template <typename Kind>
    Kind* findSection() const noexcept { return sectionList.find<Kind>(); }

protected:
    /** The canvas's letterboxed top-left in the component (CanvasSize::originFor its size). */
    juce::Point<float> canvasOrigin() const noexcept;

    // Overridden by a product's editor.
    /** MIDI controller 20: the TURBO twin of the active channel. */
    void setTurbo (bool on) override;
    /** The WINDOW section of the settings menu. */
    virtual void addWindowSections (juce::PopupMenu& menu);

    // The face's sections.
    /** Builds a section from the face's context (and any further arguments) and
        appends it to the list: its widgets go on the canvas above those added before. */
    template <typename Kind, typename... Args>
    Kind& addSection (Args&&... args)
    {
        return sectionList.add (std::make_unique<Kind> (sectionContext(), std::forward<Args> (args)...));
    }
    /** What every section is built from. */
    const SectionContext& sectionContext();

    bool isStandalone() const noexcept;
    /** Opens a menu of the face in the face's look: at its control, or at the
        pointer without one. A control that is not on screen has no menu. */
    void showMenuAt (juce::PopupMenu menu, juce::Component* control) override;
    int activeChannel() const;
    /** The channel node exists, no user cabinet waits to be loaded and the smoothing is in step. */
    bool channelIsSettled();
    /** The hint bubble at a point of the canvas; an empty text hides it. */
    void showTag (juce::Point<float> canvasPoint, const juce::String& text) override;
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    /** Sets a parameter's normalised value and tells the host. */
    void setParameter (const juce::String& id, float normalised);
    float parameterValue (const juce::String& id) const;
    /** Closes the face's pending edit batch. */
    void closePendingBatch() override;
    void undoOrRedo (bool redo);
    void selectRegisterKey (int register_);
    /** One poster set of the web export, and the next place of its series. */
    void shootPoster (const juce::File& folder, int place, const juce::String& name, std::function<void()> done);
    void poseNext (const juce::File& folder, int place);

    EditorSurface& surface;
    channels::Engine* engine = nullptr;
    channels::Channels* channels = nullptr;
    std::unique_ptr<channels::Presets> presets;
    Places places;
    std::vector<std::pair<juce::String, juce::Image>> faceSprites;

    /** The colours and knob art the web export writes. */
    struct WebLook
    {
        juce::Colour title = palette::lilac, value = palette::paperInk, base;
        std::array<float, 3> driveKnobArt {}, toneKnobArt {};
        juce::Colour accent;
    } webLook;

    juce::Component canvas;
    MinimisedWatch minimisedWatch { canvas };
    std::unique_ptr<Picture> picture;
    NameTag nameTag;
    juce::String faceName;
    Look look;

    DriveSection* drive = nullptr;
    ToneSection* tone = nullptr;
    EffectsSection* effects = nullptr;
    After after;
    Pulse pulse;
    std::unique_ptr<MidiRemote> midiRemote;
    /** The start-up step 300 ms after construction, and the hint bubble's hide. Owned,
        so that neither outlives the Console. */
    After startupStep, bubbleHide;
    bool driveStepsOn = false;
    TunerSection* tuner = nullptr;
    LevelsSection* levels = nullptr;
    StatusSection* status = nullptr;

    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;

    /** The run of quick edits that becomes one undo step; closed before every shortcut, menu and action. */
    PendingEditBatch editBatch;
    /** The channel's re-application after a history change, posted once. */
    DeferredChannelRefresh channelRefresh;

    std::unique_ptr<Sheet> sheet;
    FullScreen fullScreenMode { *this, { CanvasSize::minimumWidth, CanvasSize::minimumHeight, CanvasSize::maximumWidth, CanvasSize::maximumHeight, CanvasSize::aspectRatio } };
    int sayCounter = 0;

    // The menus, the cabinet sheet and the file actions, made last.
    FaceMenuLook menuLook;
    AsyncMenuPresenter asyncMenus { &menuLook };
    NativeFileChoosers nativeChoosers;
    DesktopTrash desktopTrash;
    FaceDialogs faceDialogs { this, &menuLook };
    MenuPresenter* menus = &asyncMenus;
    Dialogs* dialogs = &faceDialogs;
    class MenuSeam;
    std::unique_ptr<FaceMenuHost> menuSeam;
    std::unique_ptr<CabinetActions> cabinetActions;
    std::unique_ptr<PresetMenu> presetMenu;

private:
    /** Whether the window is in kiosk mode, for the F and Escape keys and the settings menu. */
    bool isFullScreen() const noexcept;
    /** A MIDI program change, from the remote. */
    void selectProgram (int program) override;

    // The face's own steps, called from its sections, menus and read-outs.
    /** The CPU legend's click: the load of each stage. */
    void showLoadBreakdown();
    /** The CAB slider's popup: the cabinet sheet, or the drawn-cabinet menu. */
    void showCabinetMenu();
    /** Starts the gate learner (the gate's double click, its menu and the LEARN GATE key). */
    void learnGate();
    /** How the DRIVE knob turns: in steps or smoothly, kept in the settings, the smoothing in step. */
    void setDriveSteps (bool stepped);
    void showDriveMenu();
    /** Ends a running learner with "cancelled": the gate keeps the values it had when the run began. */
    void stopLearningGate();
    bool smoothingOutOfStep() const;
    void syncSmoothing();
    /** A change watch on a parameter, owned by the Console; null when the layout has no such id. */
    juce::ParameterAttachment* watchParameter (const juce::String& parameterId, std::function<void (float)> onChange);
    /** The input lines of the settings menu; false when there are none to show. */
    bool addInputLines (juce::PopupMenu& menu, bool withHeader);
    juce::String describeInputs() const;
    void showTunerMenu();
    void applyPreampSmoothing();
    void refreshTunerFace();
    void refreshDelayLegends();
    void showAbout();
    void showDrawnCabs();

    // JUCE's calls: the face's own handlers, no one's interface.
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    /** The 4 Hz step: the legends, the drive knob and the sections, in that order. */
    void timerCallback() override;
    void parentHierarchyChanged() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    /** Shows a text above a fader while it is dragged. */
    void sayLeverAs (ColumnFader& fader, const juce::String& label, std::function<juce::String()> text);
    void showInputMenu();
    /** A menu item whose action reaches the Console only while it exists. */
    juce::PopupMenu::Item choiceItem (const juce::String& text, bool ticked, bool enabled,
                                      std::function<void (Console&)> action);
    void refreshCabinetLegend();
    void showReverbChoice (float value);
    void cabinetSwitched();
    void checkCabFolder();
    void openProductPage();
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** Ends a running tap sequence before another action. */
    void endTapSequence();
    void buildMenus();
    void startInStereoSpace();
    void sizeTheWindow();
    /** The sprites and colours the web export writes of this face. */
    void keepWebLook();
    void placeWidgets();
    /** Follows the history and the channel engine: from here on the tone knobs and keys track them. */
    void followHistory();
    void bindWidgets();
    void placeLegends();
    void startTimers();
    juce::var describeChannelFace (int channel, const juce::File& folder);

    /** The web export's state and its run at start. */
    WebExportRun webRun { *this };
    /** Whether the channel set plays drawn cabinets; no answer without a channel set. */
    std::optional<bool> playsDrawnCabinets() const;
    CabinetDrops cabinetDrops { *this, places, [this] { return playsDrawnCabinets(); },
                                [this] { return cabinetActions.get(); } };
    std::unique_ptr<SectionContext> contextOfSections;
    /** The history's and the channel engine's calls into the face. */
    std::unique_ptr<Subscriptions> followed;
    /** Made last, so that the sections go before the widgets and services they were lent. */
    SectionList sectionList;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Console)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Console)
};

//==============================================================================
/** Writes "sprites/<name>.webp" of a web export and records its opaque box;
    the relative path, or a void var when it could not be written. */
juce::var writeFaceSprite (Console& console, const juce::File& folder, const juce::String& name, const juce::Image& image);

/** Lays the missing-file banner over an editor: it shows the surface's banner
    text while there is one, and is deleted with the editor. */
void addMissingFileBanner (juce::Component& editor, EditorSurface& surface);

/** A lever's read-out: one decimal, "+" above 0 and " dB"; under 0.05 away from 0 it reads "0.0 dB". */
juce::String leverDecibels (float value);

/** True for "on", "off" or a text of digits and ".+-" (trimmed, any case). */
bool looksLikeSwitchOrNumber (const juce::String& text);

/** Makes a register the current one, keeping the live state in the one left
    (the same register stores and reloads); an index outside the slots does nothing. */
void selectRegister (SnapshotManager& snapshots, int index);

/** The "PRESET"-style spacing of an id: a blank before each capital after a lower-case letter. */
juce::String spacedCapitals (const juce::String& id);

} // namespace tamsvik::face

#pragma once

#include "core/EditorSurface.h"
#include "panel/MenuPresenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::channels
{
class Channels;
}

namespace tamsvik::face
{

/** What the face's menus read and change beyond the parameters: the editor
    that owns them (the Console) implements it. Item actions hold it weakly,
    so a choice made after the face closed does nothing. Message thread only. */
class FaceMenuHost
{
public:
    virtual ~FaceMenuHost();

    virtual EditorSurface& surface() = 0;
    virtual MenuPresenter& menuPresenter() = 0;
    /** Ends the face's pending edit batch; runs before every menu and action. */
    virtual void closePendingBatch() = 0;

    /** Where the menus open: the mouse position unless the host says otherwise. */
    virtual juce::PopupMenu::Options menuOptions() { return juce::PopupMenu::Options(); }

    virtual bool isGateLearning() const { return false; }
    virtual void setGateLearning (bool) {}

    /** The product's own entries at the top of the settings menu. */
    virtual void addWindowSections (juce::PopupMenu&) {}
    /** The input lines; false when there are none. */
    virtual bool addInputLines (juce::PopupMenu&) { return false; }
    virtual juce::String inputDescription() const { return {}; }

    /** 0 smooth, 1 in steps. */
    virtual int driveTurn() const { return 0; }
    virtual void setDriveTurn (int) {}

    /** The stand-alone program's MIDI panel; nothing in a plug-in. */
    virtual void openMidiPanel() {}

    /** The demo clips on offer: empty when none of the kind's files exists. */
    virtual juce::StringArray demoNames() const { return {}; }
    virtual bool isDemoPlaying() const { return false; }
    virtual int demoIndex() const { return 0; }
    virtual void setDemoPlaying (bool) {}
    virtual void selectDemo (int) {}

    /** The register key the register menu opens under; null for the mouse position. */
    virtual juce::Component* registerKey (int) { return nullptr; }

    /** The channel store, or null when the product has none. */
    virtual channels::Channels* channelStore();
    juce::AudioProcessorValueTreeState& parameters() { return surface().getParameterState(); }
    bool isStandalone() { return surface().getWrapperType() == juce::AudioProcessor::wrapperType_Standalone; }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (FaceMenuHost)
};

//==============================================================================
/** A parameter's real value; 0 when the layout has no such parameter. */
float realValueOf (juce::AudioProcessorValueTreeState& state, const juce::String& id);
/** Sets a parameter by its real value as one complete host gesture. */
void setRealValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value);
bool isSwitchOn (juce::AudioProcessorValueTreeState& state, const juce::String& id);
void toggleSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& id);
/** Whether a limiter ceiling item is the current value (within 0.05 dB, strictly). */
bool ceilingMatches (float current, float item);
/** Whether a threshold item is ticked: the rounded threshold is at most 3 dB from it. */
bool thresholdMatches (float current, int item);

/** Adds one checkable item whose action runs with the host while it exists. */
void addChoice (juce::PopupMenu& menu, const juce::String& text, bool ticked,
                std::function<void (FaceMenuHost&)> callback, FaceMenuHost& host, bool enabled = true);

//==============================================================================
// The menus, built fresh from the present values. The show functions close
// the pending batch first and open the menu through the host's presenter.
juce::PopupMenu outputMenu (FaceMenuHost&);
juce::PopupMenu gateMenu (FaceMenuHost&);
void addGateItems (juce::PopupMenu&, FaceMenuHost&);
/** The boost levels offered, in whole dB: every 3 dB over the boost's range
    (the layout's range without the parameter). */
juce::Array<int> boostLevels (const juce::RangedAudioParameter* boost);
void addBoostLevels (juce::PopupMenu&, FaceMenuHost&);
juce::PopupMenu boostMenu (FaceMenuHost&);
juce::PopupMenu tunerMenu (FaceMenuHost&);
juce::PopupMenu settingsMenu (FaceMenuHost&);
juce::PopupMenu registerMenu (FaceMenuHost&, int fromRegister);
juce::PopupMenu registerMenu (FaceMenuHost&, int fromRegister, int registerCount);
juce::PopupMenu drawnCabinetMenu (FaceMenuHost&);

void showOutputMenu (FaceMenuHost&);
void showGateMenu (FaceMenuHost&);
void showBoostMenu (FaceMenuHost&);
void showTunerMenu (FaceMenuHost&);
void showSettingsMenu (FaceMenuHost&);
void showRegisterMenu (FaceMenuHost&, int fromRegister);
void showDrawnCabs (FaceMenuHost&);

/** Copies one register's state into another as the register menu does: the
    live state when `from` is the active register, else its stored state. */
void copyRegister (SnapshotManager& snapshots, juce::AudioProcessorValueTreeState& state, int from, int to);

/** Applies drawn cabinet n (clamped to the list) and switches the cabinet on. */
void chooseDrawnCabinet (FaceMenuHost& host, int index);

/** The two ways the DRIVE knob turns. */
const juce::StringArray& driveTurnNames();
/** The tuner's display modes by stored number. */
const juce::StringArray& tunerDisplayNames();

} // namespace tamsvik::face

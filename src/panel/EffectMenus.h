#pragma once

#include "panel/FaceMenus.h"

namespace tamsvik::face
{
class Legend;

/** What the delay caption shows and where its three legends go, in face units. */
struct DelayCaption
{
    juce::String title { "DELAY" }, division, tempo;
    /** False in a plug-in whose host gives a tempo: the delay follows it. */
    bool tempoTakesPart = true;
    juce::Rectangle<int> titleBounds, divisionBounds, tempoBounds;
};

/** The caption's texts from the present values. */
DelayCaption delayCaptionTexts (juce::AudioProcessorValueTreeState& state, bool standalone, double hostBpm);

/** Centres the row in the area: title, 6 units, division, and 22 units and
    the tempo when it takes part; each legend as wide as its text + 8. */
void placeDelayCaption (DelayCaption& caption, juce::Rectangle<int> area, float titleWidth, float divisionWidth, float tempoWidth);

/** Refreshes the three legends: texts, places (area in face units, scaled
    to pixels) and whether the tempo shows (only while tempoShown). */
void refreshDelayCaption (Legend& title, Legend& division, Legend& tempo, juce::Rectangle<int> area, float scale,
                          juce::AudioProcessorValueTreeState& state, bool standalone, double hostBpm, bool tempoShown);

/** Result ids of the reverb menu's place items. */
constexpr int reverbPreId = 9001, reverbPostId = 9002;

/** The delay menu's last, disabled line in a plug-in: the host's tempo. */
juce::String hostTempoLine (double hostBpm);

juce::PopupMenu delayMenu (FaceMenuHost&);
juce::PopupMenu reverbMenu (FaceMenuHost&);
/** What a chosen result id does (0 or less: nothing). */
void applyDelayResult (juce::AudioProcessorValueTreeState& state, int result);
void applyReverbResult (juce::AudioProcessorValueTreeState& state, int result);

/** Open over the given target component (the Console, the reverb legend). */
void showDelayMenu (FaceMenuHost&, juce::Component* target);
void showReverbMenu (FaceMenuHost&, juce::Component* target);

/** The drive menu's last item: saves the playing capture as a .nam file. */
void addCaptureSaveItem (juce::PopupMenu& menu, bool nearestCapture, std::function<void()> saveCapture);

} // namespace tamsvik::face

/*
 * Builds and applies the delay and reverb popups and lays out the delay caption, all from the
 * present parameter values. A choice's result id is its index plus one, and the apply functions
 * turn it back, so both sides look the names up in the same way. Both menus open through one
 * helper that holds the host weakly, since the answer can come after the host is gone. The caption
 * goes from texts to measured widths, then to places in face units and last to pixel bounds.
 */
#include "panel/EffectMenus.h"

#include "core/Choices.h"
#include "core/ParameterIds.h"
#include "face/Legend.h"

namespace tamsvik::face
{
namespace
{
// The index is clamped into the list, so 7 in a list of 4 gives the last name. An empty list ends
// at index 0, for which StringArray returns an empty string.
juce::String nameAt (const juce::StringArray& names, int index)
{
    return names[juce::jlimit (0, juce::jmax (0, names.size() - 1), index)];
}

// Returns a reference into the parameter or to the fallback, so the fallback must outlive its use.
// An id that is missing or no choice parameter fails the cast and gets the fallback.
const juce::StringArray& choiceNames (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                      const juce::StringArray& fallback)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id)))
        return choice->choices;

    return fallback;
}

int rounded (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return juce::roundToInt (realValueOf (state, id));
}

/** One item per choice name, result id = index + 1, ticked at the rounded value. */
juce::PopupMenu choiceItems (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::StringArray& names)
{
    juce::PopupMenu menu;
    const auto current = rounded (state, id);

    // Ids start at 1 because JUCE reports 0 for a menu closed without a choice.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i], true, i == current);

    return menu;
}

template <typename Apply>
void showWithResult (FaceMenuHost& host, juce::PopupMenu menu, juce::Component* target, Apply apply)
{
    host.closePendingBatch();
    auto options = host.menuOptions();

    if (target != nullptr)
        options = options.withTargetComponent (target);

    host.menuPresenter().show ({ std::move (menu), options,
                                 [weak = juce::WeakReference<FaceMenuHost> (&host), apply] (int result)
                                 {
                                     // The parameters are fetched from the host once it is known
                                     // to be alive, not kept as a reference from when the menu
                                     // opened.
                                     if (auto* alive = weak.get(); alive != nullptr && result > 0)
                                         apply (alive->parameters(), result);
                                 } });
}
} // namespace

DelayCaption delayCaptionTexts (juce::AudioProcessorValueTreeState& state, bool standalone, double hostBpm)
{
    DelayCaption caption;
    caption.division = nameAt (choiceNames (state, ids::delayDiv, choices::divisions), rounded (state, ids::delayDiv));
    caption.tempo = juce::String (rounded (state, ids::delayBpm)) + " BPM";
    // A plug-in whose host reports 120 BPM drops the tempo; one whose host reports 0 keeps it, as
    // there is nothing to follow.
    caption.tempoTakesPart = standalone || hostBpm <= 0.0;
    return caption;
}

// In an area 200 wide from x = 0, texts 40, 30 and 50 wide take 48, 38 and 58; the row is 172 and
// its legends start at 14, 68 and 128. Without the tempo it is 92 and starts at 54. Nothing limits
// the row to the area: a wider one sticks out equally on both sides.
void placeDelayCaption (DelayCaption& caption, juce::Rectangle<int> area, float titleWidth, float divisionWidth, float tempoWidth)
{
    const auto titleW = titleWidth + 8.0f, divisionW = divisionWidth + 8.0f, tempoW = tempoWidth + 8.0f;
    auto total = titleW + 6.0f + divisionW;

    if (caption.tempoTakesPart)
        total += 22.0f + tempoW;

    const auto left = (float) area.getX() + (float) area.getWidth() / 2.0f - total / 2.0f;
    const auto place = [&area] (float x, float w)
    { return juce::Rectangle<float> (x, (float) area.getY(), w, (float) area.getHeight()).toNearestInt(); };

    caption.titleBounds = place (left, titleW);
    caption.divisionBounds = place (left + titleW + 6.0f, divisionW);
    caption.tempoBounds = caption.tempoTakesPart ? place (left + titleW + 6.0f + divisionW + 22.0f, tempoW) : juce::Rectangle<int>();
}

void refreshDelayCaption (Legend& title, Legend& division, Legend& tempo, juce::Rectangle<int> area, float scale,
                          juce::AudioProcessorValueTreeState& state, bool standalone, double hostBpm, bool tempoShown)
{
    auto caption = delayCaptionTexts (state, standalone, hostBpm);
    // The texts go in first because the widths measured below depend on them.
    title.setTexts (caption.title, {});
    division.setTexts (caption.division, {});
    tempo.setTexts (caption.tempo, {});

    // The legends measure in pixels; the row is laid out in face units.
    const auto units = [scale] (float pixels) { return scale > 0.0f ? pixels / scale : pixels; };
    placeDelayCaption (caption, area, units (title.layoutWidth()), units (division.layoutWidth()), units (tempo.layoutWidth()));

    // At scale 2 a title 80 pixels wide counts as 40 units, is given 48 and comes out 96 pixels
    // wide.
    const auto toPixels = [scale] (juce::Rectangle<int> r) { return r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).toNearestInt(); };
    title.setBounds (toPixels (caption.titleBounds));
    division.setBounds (toPixels (caption.divisionBounds));
    tempo.setBounds (toPixels (caption.tempoBounds));
    tempo.setVisible (caption.tempoTakesPart && tempoShown);
}

juce::String hostTempoLine (double hostBpm)
{
    return hostBpm > 0.0 ? "HOST  " + juce::String (hostBpm, 1) + " BPM" : juce::String ("HOST  (no tempo)");
}

juce::PopupMenu delayMenu (FaceMenuHost& host)
{
    auto& state = host.parameters();
    const auto& names = choiceNames (state, ids::delayDiv, choices::divisions);
    auto menu = choiceItems (state, ids::delayDiv, names);

    if (! host.isStandalone())
    {
        menu.addSeparator();
        // Takes the first id after the divisions, which applyDelayResult would ignore even if it
        // came back.
        menu.addItem (names.size() + 1, hostTempoLine (host.surface().readHostBpm()), false, false);
    }

    return menu;
}

void applyDelayResult (juce::AudioProcessorValueTreeState& state, int result)
{
    const auto& names = choiceNames (state, ids::delayDiv, choices::divisions);

    if (result >= 1 && result <= names.size())
        setRealValue (state, ids::delayDiv, (float) (result - 1));
}

juce::PopupMenu reverbMenu (FaceMenuHost& host)
{
    auto& state = host.parameters();
    auto menu = choiceItems (state, ids::reverbType, choiceNames (state, ids::reverbType, choices::reverbTypes));

    if (auto* place = state.getParameter (ids::reverbPlace))
    {
        const auto post = place->getValue() > 0.5f;
        menu.addSeparator();
        menu.addSectionHeader ("PLACE");
        menu.addItem (reverbPreId, "PRE, before the cabinet", true, ! post);
        menu.addItem (reverbPostId, "POST, after the cabinet", true, post);
    }

    return menu;
}

void applyReverbResult (juce::AudioProcessorValueTreeState& state, int result)
{
    if (result <= 0)
        return;

    // Place ids are tested before the types. Without a place parameter they fall through to the
    // type check, which ignores them as long as the list has fewer than 9001 names.
    if ((result == reverbPreId || result == reverbPostId) && state.getParameter (ids::reverbPlace) != nullptr)
    {
        setRealValue (state, ids::reverbPlace, result == reverbPostId ? 1.0f : 0.0f);
        return;
    }

    const auto& names = choiceNames (state, ids::reverbType, choices::reverbTypes);

    if (result <= names.size())
        setRealValue (state, ids::reverbType, (float) (result - 1));
}

void showDelayMenu (FaceMenuHost& host, juce::Component* target)
{
    showWithResult (host, delayMenu (host), target, applyDelayResult);
}

void showReverbMenu (FaceMenuHost& host, juce::Component* target)
{
    showWithResult (host, reverbMenu (host), target, applyReverbResult);
}

// The item carries its work as its own action, so the caller has no result id to handle.
void addCaptureSaveItem (juce::PopupMenu& menu, bool nearestCapture, std::function<void()> saveCapture)
{
    menu.addItem (nearestCapture ? "Save the nearest capture as .nam..." : "Save the current sound as .nam...", true, false,
                  std::move (saveCapture));
}

} // namespace tamsvik::face

#pragma once

#include "face/ArtKnob.h"
#include "face/ChannelLayout.h"
#include "face/PushButton.h"
#include "panel/KeyAssignment.h"
#include "panel/Section.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tamsvik::face
{

/** The tone row and the keys around it: the channel's tone knobs with a
    hover spot over each caption, the switch keys (the cabinet's filter
    keys and the rig keys the channel's switches are given), and the
    history's recall keys. It follows the active channel: which parameter
    each knob turns, which switch each key sets, and where the row's knobs
    and keys sit, the channel's layout. Message thread only. */
class ToneSection final : public Section
{
public:
    static constexpr int knobCount = 6, switchKeyCount = 8, recallKeyCount = 6;

    /** A hover area over a tone knob's caption. */
    class HoverSpot : public juce::Component
    {
    public:
        ~HoverSpot() override;
        std::function<void (bool)> onHover;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
    };

    explicit ToneSection (const SectionContext& context);

    /** Binds the filter keys and the rig keys to their switches; from here on
        a change of the rig's selectors rearranges the keys. */
    void bindKeys();
    /** Binds each tone knob to the channel's tone parameter (a knob without one
        is left unbound), then rearranges the keys and lays the channel out. */
    void bindKnobs (int channel);

    /** The rig keys the channel's switches are given. */
    std::vector<KeyAssignment> assignKeys (int channel) const;
    /** Where a channel's tone knobs, keys, key groups and key frame sit. */
    ChannelLayout computeLayout (int channel) const;

    /** Told each new layout of the active channel. */
    std::function<void (const ChannelLayout&)> onLayout;

    ArtKnob& getToneKnob (int i) noexcept { return *toneKnobs[(size_t) i]; }
    /** The parameter the knob turns now; empty while it is unbound. */
    const juce::String& toneKnobId (int i) const noexcept { return toneIds[(size_t) i]; }
    PushButton& getSwitchKey (int i) noexcept { return *switchKeys[(size_t) i]; }
    PushButton& getRecallKey (int i) noexcept { return *recallKeys[(size_t) i]; }
    const std::vector<KeyAssignment>& keyAssignments() const noexcept { return assignments; }
    const ChannelLayout& currentLayout() const noexcept { return layout; }

private:
    int activeChannel() const;
    void buildWidgets();
    void refreshKeys();
    void applyLayout();
    void layoutToneKnobs (ChannelLayout& result, int channel) const;
    /** The cabinet's filter keys, when the face shows them, with their captions. */
    void layoutFilterKeys (ChannelLayout& result) const;
    void toneKnobTip (int index, bool entered);
    void switchKeyTip (int index, bool entered);
    void pressPreampKey (int slot);

    std::array<std::unique_ptr<ArtKnob>, knobCount> toneKnobs;
    std::array<std::unique_ptr<HoverSpot>, knobCount> toneSpots;
    std::array<std::unique_ptr<PushButton>, switchKeyCount> switchKeys;
    std::array<std::unique_ptr<PushButton>, recallKeyCount> recallKeys;

    /** Declared after the knobs: a knob's binding goes before the knob. */
    std::array<std::unique_ptr<juce::ParameterAttachment>, knobCount> toneBindings;
    std::array<juce::String, knobCount> toneIds;
    std::array<juce::String, switchKeyCount> keyHints;
    std::vector<KeyAssignment> assignments;
    ChannelLayout layout;
    Subscriptions subscriptions { context };
};

} // namespace tamsvik::face

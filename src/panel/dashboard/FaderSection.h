#pragma once

#include "face/PushButton.h"
#include "face/Sliders.h"
#include "panel/dashboard/ProductSection.h"

namespace tamsvik::lanternfell
{
class ScreenSection;

/** The dashboard's GATE and LIMITER faders: each moves its threshold over the
    dashboard's range, dims while its switch is off and opens its menu on a
    right click. */
class FaderSection final : public ProductSection
{
public:
    FaderSection (const face::SectionContext& context, ProductParts parts);

    face::ColumnFader& getGateFader() noexcept { return gateFader; }
    face::ColumnFader& getLimiterFader() noexcept { return limiterFader; }

    void describe (face::WebDescription&) override;

private:
    /** A fader's travel: the part of its parameter's plain range it shows,
        or, when empty, the whole range. */
    struct Travel
    {
        const char* id;
        const char* switchId;
        juce::Range<float> shown;
    };

    void bindFader (face::ColumnFader& fader, juce::Rectangle<float> area, Travel travel, std::function<void()> menu,
                    const juce::String& caption);
    void placeFader (face::ColumnFader& fader, juce::Rectangle<float> area);

    face::ColumnFader gateFader, limiterFader;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> faderAttachments;
    face::Subscriptions subscriptions { context };
};

/** The LEARN GATE key: starts the gate learner; it shows pressed while the
    learner runs, and the learner's glass steps the screen aside. */
class LearnGateSection final : public ProductSection
{
public:
    LearnGateSection (const face::SectionContext& context, ProductParts parts, ScreenSection& screen);

    face::PushButton& getLearnGateKey() noexcept { return learnGateKey; }
    void describe (face::WebDescription&) override;

private:
    void gateLearningChanged();

    ScreenSection& screen;
    face::PushButton learnGateKey { "LEARN GATE" };
    bool glassWasShown = false;
    face::Subscriptions subscriptions { context };
};
} // namespace tamsvik::lanternfell

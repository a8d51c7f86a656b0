#pragma once

#include "core/InstrumentRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamsvik
{

/** The DSP load panel: per listed stage the mean and worst share of the
    block time, the history of the whole chunk's load, the overrun count, and
    RESET (clears worst values, overruns and history) and COPY (a plain-text
    report on the clipboard). It reads the load records without locks and
    repaints 15 times a second. */
class LoadBreakdown : public juce::Component, private juce::Timer
{
public:
    explicit LoadBreakdown (LoadRecords& records);
    ~LoadBreakdown() override;

    /** A stage's two labels: the report's (at most eight letters) and the panel's. */
    struct StageLabels
    {
        const char* report;
        const char* panel;
    };
    static const std::array<StageLabels, LoadRecords::slotCount>& stageLabels() noexcept;

    /** The row of the chain's stage table a load slot belongs to; -1 for none. */
    static int rowOfSlot (int slot) noexcept;
    /** The load slots listed for a product, in slot order. */
    static std::vector<int> listedSlots (const dsp::ProductStages& stages);

    /** The label of a slot, with the " x2" of the doubled stages or the stageName text. */
    juce::String labelFor (int slot, bool forReport) const;
    /** The plain-text report COPY puts on the clipboard. */
    juce::String reportText() const;

    void reset();
    void copy();
    /** One 15 Hz tick: counts the "COPIED" time down and repaints. */
    void tick();

    int copiedTicks() const noexcept { return copiedCountdown; }
    const std::vector<int>& slots() const noexcept { return listed; }

    /** The ink of a stage row: the title's for the whole chunk, dimmed when the stage's switch is off. */
    juce::Colour rowInk (int slot) const noexcept;
    /** The ink of a mean figure (warm above 50 %), of a worst figure (warm above 100 %) and of a history bar. */
    juce::Colour meanInk (float mean, juce::Colour ink) const noexcept;
    juce::Colour worstInk (float worst) const noexcept;
    static juce::Colour historyInk (float value) noexcept;
    /** The share of its track a mean load fills. */
    static float barFill (float mean) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Replaces a stage's label when it gives a non-empty text: (slot, for the report). */
    std::function<juce::String (int, bool)> stageName;
    /** Where COPY puts the report: the system clipboard, skipped without a display. */
    std::function<void (const juce::String&)> toClipboard;

    juce::Colour titleInk, activeInk, bypassedInk;

    static constexpr int rowHeight = 22;
    static constexpr int copiedTicksAfterCopy = 24;

private:
    void timerCallback() override;
    void paintHistory (juce::Graphics&, juce::Rectangle<float> well) const;
    void paintRow (juce::Graphics&, int slot, juce::Rectangle<float> row) const;
    void paintButton (juce::Graphics&, juce::Rectangle<float> box, const juce::String& label, juce::Colour outline, juce::Colour ink) const;

    LoadRecords& records;
    std::vector<int> listed;
    int copiedCountdown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadBreakdown)
};

} // namespace tamsvik

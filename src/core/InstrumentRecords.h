#pragma once

#include "core/StageTable.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace tamsvik
{

/** One analysis block of a monitored tap as the monitor reads it: the audio
    thread fills it and raises its fresh flag; the reader copies the samples
    and takes the flag, after which the writer may fill it again. */
struct AnalysisBlock
{
    bool fresh = false;
    /** The block holds 2^order samples. */
    int order = 0;
    int count = 0;
    const float* samples = nullptr;
};

/** Three seconds of the amp's input and output as minimum and maximum
    columns, each value one atomic word that the audio thread writes once its
    column is complete. */
struct ScopeColumns
{
    const std::atomic<float>* dryMin = nullptr;
    const std::atomic<float>* dryMax = nullptr;
    const std::atomic<float>* wetMin = nullptr;
    const std::atomic<float>* wetMax = nullptr;
    /** Columns in use; the newest complete one is the one before column, wrapping. */
    int columns = 0;
    int column = 0;
    /** How many columns were ever completed (the history is full from columns on). */
    int completed = 0;
};

/** What the face's monitor reads of the amp's two taps: the amp's input
    (tap 0, dry) and the model's output (tap 1, wet), message thread only. */
class MonitorRecords
{
public:
    static constexpr int tapSize = 2048;
    static constexpr int tapCount = 2;

    virtual ~MonitorRecords() = default;

    /** The rate the taps run at; 0 or less before preparation. */
    virtual double monitorRate() const noexcept = 0;
    virtual AnalysisBlock analysisBlock (int tap) const noexcept = 0;
    /** Clears the tap's fresh flag, so the audio thread may fill the block again. */
    virtual void takeAnalysisBlock (int tap) noexcept = 0;
    /** Copies the newest tapSize samples of dry and wet, oldest first. False,
        copying nothing, when nothing new was written since the last copy. */
    virtual bool copyTap (float* dry, float* wet) noexcept = 0;
    virtual ScopeColumns scope() const noexcept = 0;
};

/** What the load panel reads and clears of the audio thread's load figures,
    and the little it needs to name and label them. */
class LoadRecords
{
public:
    static constexpr int slotCount = dsp::numLoadSlots;
    static constexpr int historySize = 360;

    virtual ~LoadRecords() = default;

    /** Per load slot (0 is the whole chunk): smoothed mean and worst share of the block time, percent. */
    virtual float meanLoad (int slot) const noexcept = 0;
    virtual float worstLoad (int slot) const noexcept = 0;
    virtual int overrunCount() const noexcept = 0;
    /** The whole chunk's load history, percent, and the index written last. */
    virtual float historyAt (int index) const noexcept = 0;
    virtual int historyIndex() const noexcept = 0;
    /** Clears worst values, overruns and the history, one atomic word at a time. */
    virtual void resetLoad() noexcept = 0;

    virtual double loadRate() const noexcept = 0;
    virtual int loadBlockSize() const noexcept = 0;
    /** 2 when the wide stages run at twice the rate. */
    virtual int processingMode() const noexcept { return 1; }
    virtual dsp::ProductStages productStages() const noexcept = 0;
    virtual juce::String productName() const = 0;
    /** The current "stereo_mode" choice's name. */
    virtual juce::String stereoModeName() const = 0;
    /** A switch parameter's value; below 0 when the layout has no such parameter. */
    virtual float switchValue (const char* parameterId) const noexcept = 0;
};

} // namespace tamsvik

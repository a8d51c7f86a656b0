#pragma once

#include <array>
#include <atomic>

namespace tamsvik
{

/** Three seconds of a dry and a wet signal as min/max columns, the wet trace
    rescaled to the level of the dry one, for an oscilloscope drawing. The
    audio thread pushes; the monitor may re-prepare with a new column count
    from the message thread, so the counters are atomics and the arrays are
    sized for the largest count. A column is built in private and published,
    one atomic word per value, once it is complete, so a reader on another
    thread reads finished columns only. */
class ScopeHistory
{
public:
    static constexpr int maxColumns = 4096;

    void prepare (double sampleRate);
    void setColumns (int count) noexcept;
    void push (const float* dry, const float* wet, int count) noexcept;

    // Reader side.
    int getColumns() const noexcept            { return columns.load (std::memory_order_relaxed); }
    int getSamplesPerColumn() const noexcept   { return samplesPerColumn.load (std::memory_order_relaxed); }
    int getColumn() const noexcept             { return column.load (std::memory_order_relaxed); }
    int getFilled() const noexcept             { return filled.load (std::memory_order_relaxed); }
    int getCompleted() const noexcept          { return completed.load (std::memory_order_relaxed); }
    double getRate() const noexcept            { return rate.load (std::memory_order_relaxed); }
    float getRatio() const noexcept            { return ratio; }
    float getDryLevel() const noexcept         { return dryLevel; }
    float getWetLevel() const noexcept         { return wetLevel; }

    std::array<std::atomic<float>, maxColumns> dryMin {}, dryMax {}, wetMin {}, wetMax {};

private:
    /** The column being built. */
    float buildDryMin = 0.0f, buildDryMax = 0.0f, buildWetMin = 0.0f, buildWetMax = 0.0f;

    std::atomic<int> samplesPerColumn { 240 };
    std::atomic<int> columns { 640 };
    std::atomic<double> rate { 48000.0 };
    std::atomic<int> column { 0 };
    std::atomic<int> filled { 0 };
    double drySquares = 0.0, wetSquares = 0.0;
    float dryLevel = 0.0f, wetLevel = 0.0f;
    float ratio = 1.0f;
    float decay = 0.99f;
    std::atomic<int> completed { 0 };
};

} // namespace tamsvik

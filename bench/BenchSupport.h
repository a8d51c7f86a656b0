#pragma once

#include <benchmark/benchmark.h>

namespace tamsvik::bench
{

/** Adds the counter "rtf": processing time divided by the audio time that one
    iteration processes (below 1 is faster than real time). */
inline void reportRealTimeFactor (benchmark::State& state, double samplesPerIteration, double sampleRate = 48000.0)
{
    state.counters["rtf"] = benchmark::Counter (samplesPerIteration / sampleRate,
                                                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (samplesPerIteration));
}

/** Marks the benchmark as failed when its unit refused to prepare, so that no
    figure is taken from a unit that does not run; returns whether it prepared. */
inline bool prepared (benchmark::State& state, bool unitPrepared)
{
    if (! unitPrepared)
        state.SkipWithError ("the unit refused to prepare");

    return unitPrepared;
}

} // namespace tamsvik::bench

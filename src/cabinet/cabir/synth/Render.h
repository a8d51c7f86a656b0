#pragma once

#include "cabinet/cabir/synth/Cab.h"

#include <functional>
#include <vector>

namespace cabir::synth
{

/** The number of tasks that a render splits its bins over: the hardware thread
    count clamped to 1..4. */
int renderTaskCount();

/** Runs fn(k) for k = 1 .. count over tasks tasks: the calling thread takes the
    first chunk, each further chunk runs on an asynchronous task; returns when
    all have run and rethrows a task's exception. */
void forEachBin (size_t count, const std::function<void (size_t)>& fn, int tasks = renderTaskCount());

/** The impulse response of one take at the record's rate, for the requested
    length L (a power of two). Identical whatever the number of tasks. */
std::vector<double> render (const Cab& cab, size_t length, int tasks = renderTaskCount());

} // namespace cabir::synth

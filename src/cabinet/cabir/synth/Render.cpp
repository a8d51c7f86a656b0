/*
 * Builds an impulse response in the frequency domain: bins 1 to n/2 are computed in parallel,
 * mirrored into a full spectrum, transformed back and faded at the tail. Each bin index goes to
 * exactly one task, and the mirroring starts only after every task has finished.
 */
#include "cabinet/cabir/synth/Render.h"

#include "cabinet/cabir/synth/BinResponse.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

namespace cabir::synth
{

int renderTaskCount()
{
    return (int) std::clamp (std::thread::hardware_concurrency(), 1u, 4u);
}

void forEachBin (size_t count, const std::function<void (size_t)>& fn, int tasks)
{
    const auto t = (size_t) std::clamp (tasks, 1, 4);
    // Rounded up, so count 10 over 4 tasks gives chunks of 3: 1..3, 4..6, 7..9 and 10..10. With
    // count 2 the later ranges come out empty and start no task.
    const auto chunk = (count + t - 1) / t;
    const auto run = [&fn] (size_t first, size_t last)
    {
        for (size_t k = first; k <= last; ++k)
            fn (k);
    };

    std::vector<std::future<void>> started;
    for (size_t i = 1; i < t; ++i)
    {
        const auto first = chunk * i + 1;
        const auto last = std::min (chunk * (i + 1), count);
        if (first <= last)
            started.push_back (std::async (std::launch::async, run, first, last));
    }

    // If this throws, the futures' destructors still wait for their tasks, so fn outlives every
    // use.
    run (1, std::min (chunk, count));
    for (auto& task : started)
        task.get();
}

std::vector<double> render (const Cab& cab, size_t length, int tasks)
{
    constexpr size_t maxSpectrumLength = size_t (1) << 22;

    if (cab.driver_xy.empty())
        return std::vector<double> (length, 0.0);

    const double rate = cab.rate_hz;
    size_t n = length;
    // The inverse transform is circular, so a room response longer than n would wrap onto its own
    // start. Doubling keeps n a power of two.
    if (cab.room_width_m > 0.0 && length > 8192)
    {
        const double needed = cab.length_ms * 1.1 * rate / 1000.0;
        // The cap only guards against a table length that is not a sensible number.
        while ((double) n < needed && n < maxSpectrumLength)
            n *= 2;
    }

    BinContext context (cab, n);
    forEachBin (n / 2, [&context] (size_t k) { binResponse (context, k); }, tasks);

    // Conjugate symmetry makes the time signal real. Bin n/2 is its own mirror and is left alone.
    auto& x = context.spectrum;
    for (size_t i = 1; i < n / 2; ++i)
        x[n - i] = std::conj (x[i]);
    x[0] = 0.0;
    fft (x, true);

    // The output length follows length_ms, capped at n, and can differ from the requested length.
    const auto count = (size_t) std::min<long> (std::max (0L, std::lround (rate * cab.length_ms / 1000.0)), (long) n);
    const auto fade = std::max (0L, std::lround (rate * cab.tail_fade_ms / 1000.0));
    std::vector<double> out (count);
    for (size_t i = 0; i < count; ++i)
    {
        // With count 1000 and fade 100 the weight is 1 at sample 900 and nearly 0 at 999. A zero
        // fade keeps fromEnd negative, which avoids the division.
        const auto fromEnd = (long) i + fade - (long) count;
        const double w = fromEnd < 0 ? 1.0 : 0.5 + 0.5 * std::cos ((double) fromEnd * 3.14159265358979323846 / (double) fade);
        out[i] = x[i].real() * w;
    }
    return out;
}

} // namespace cabir::synth

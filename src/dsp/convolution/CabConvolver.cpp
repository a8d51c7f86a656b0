/*
 * Plays the cabinet response on the audio thread and keeps the convolver free of stale or
 * non-finite sound. While the stage is on, process() convolves in place; while it is off, idle()
 * feeds silence until the tail has drained, then costs almost nothing until a new response raises
 * irChanged. Two countdowns in samples drive this: one for the drain, one for muting after a bad
 * output. prepare() sizes the buffers that limit how large a block flush() can take.
 */
#include "dsp/convolution/CabConvolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsvik
{

bool CabIrSettings::operator== (const CabIrSettings& o) const noexcept
{
    // Each new setting must be added here, or a change to it alone would pass as no change.
    return trimOn == o.trimOn && trimLength == o.trimLength && hpfOn == o.hpfOn && hpfHz == o.hpfHz
           && hpfSlope == o.hpfSlope && lpfOn == o.lpfOn && lpfHz == o.lpfHz && lpfSlope == o.lpfSlope
           && invertIr == o.invertIr;
}

void CabConvolver::prepare (double sampleRate, int maxBlock, int numChannels)
{
    channels = std::clamp (numChannels, 1, 2);
    ready = convolver.prepare (sampleRate, maxBlock, channels, capacitySeconds);

    const auto length = (size_t) std::max (1, maxBlock);
    scratch.assign (length, 0.0f);
    silence.assign (length, 0.0f);
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    idleCountdown = muteCountdown = 0;
    settled = true;
    irChanged.store (false);
    rawIr.clear();
    resampledIr.clear();
}

void CabConvolver::playPreparedIr (const std::vector<float>& ir)
{
    constexpr float silenceLevel = 1.0e-4f;
    const auto audible = [] (float s) { return std::abs (s) >= silenceLevel; };
    const auto first = std::find_if (ir.begin(), ir.end(), audible);
    // base() of the reverse match points one past the last audible sample. {0, 0.5, 0, 0.2, 0}
    // keeps {0.5, 0, 0.2}; with nothing audible, first is the end and this is the beginning, so
    // the test below fails and one zero is used.
    const auto end = std::find_if (ir.rbegin(), ir.rend(), audible).base();

    const auto kept = first < end ? std::vector<float> (first, end) : std::vector<float> (1, 0.0f);
    const float* arrays[1] = { kept.data() };
    convolver.setImpulse (arrays, 1, (int) kept.size(), rate);

    if (! convolver.isWaiting())
        irChanged.store (true);
}

void CabConvolver::process (float* const* channelData, int numChannels, int numSamples, bool on) noexcept
{
    if (! on || numSamples <= 0 || channelData == nullptr)
        return;

    // Makes the next idle() start a full drain instead of resuming an old count.
    idleCountdown = 0;
    const auto n = std::min (numChannels, channels);

    auto silenceChannels = [&]
    {
        for (int c = 0; c < n; ++c)
            std::fill (channelData[c], channelData[c] + numSamples, 0.0f);
    };

    if (muteCountdown >= 1)
    {
        flush (numSamples);
        muteCountdown -= numSamples;
        silenceChannels();
        return;
    }

    // Cleaned before the convolver sees it, since one bad sample would stay in its history and
    // spoil the output for the whole response length.
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (channelData[c][i]))
                channelData[c][i] = 0.0f;

    settled = false;

    float* inputs[2] = { n >= 1 ? channelData[0] : nullptr, nullptr };
    auto haveInput = n >= 1;

    if (n == 2)
    {
        inputs[1] = channelData[1];
    }
    else if ((int) scratch.size() >= numSamples)
    {
        // The convolver is given every prepared channel, so a missing second input is replaced by
        // silence.
        std::fill (scratch.begin(), scratch.begin() + numSamples, 0.0f);
        inputs[1] = scratch.data();
    }
    else if (channels == 2)
    {
        haveInput = false;
    }

    if (ready && haveInput && convolver.process (inputs, channels, numSamples))
    {
        for (int c = 0; c < n; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                if (! std::isfinite (channelData[c][i]))
                {
                    const auto tail = std::lround ((double) irSeconds.load (std::memory_order_relaxed) * rate);
                    // Mutes until the bad sample has left the history: 512 buffer samples and a
                    // 0.5 s response at 48 kHz give 512 + 24000 + 1 = 24513 samples, or 48 blocks
                    // of 512.
                    muteCountdown = (int) std::min<long long> ((long long) scratch.size() + tail + 1, std::numeric_limits<int>::max());
                    silenceChannels();
                    return;
                }
            }
        }

        return;
    }

    // Reached when the convolver is not ready, lacks input or refuses the block; the output is
    // then silence, not the dry signal.
    silenceChannels();
}

void CabConvolver::idle (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto changed = irChanged.exchange (false);

    if (settled)
    {
        if (! changed)
            return;

        // A new response wakes a settled stage, because running the convolver is what lets it take
        // the response over.
        settled = false;
        idleCountdown = tailSamples();
    }
    else if (idleCountdown <= 0)
    {
        // First idle block after playing: drains for the full capacity, whatever the response
        // length. At 48 kHz that is 240000 + 4097 = 244097 samples.
        idleCountdown = (int) std::ceil (rate * capacitySeconds) + 4097;
    }
    else if (changed)
    {
        // Never shortens a drain that is under way; a longer new response can only extend it.
        idleCountdown = std::max (idleCountdown, tailSamples());
    }

    flush (numSamples);
    idleCountdown -= numSamples;

    if (idleCountdown <= 0)
        settled = true;
}

int CabConvolver::tailSamples() const noexcept
{
    const auto span = (long long) convolver.getEngine().getSpanSamples();
    // Summed as long long and capped, so a huge span cannot overflow the int countdown.
    return (int) std::min<long long> ((long long) scratch.size() + 1 + span, std::numeric_limits<int>::max());
}

void CabConvolver::flush (int numSamples) noexcept
{
    if (! ready || numSamples <= 0 || (int) scratch.size() < numSamples)
        return;

    // Both buffers are cleared each time, because the convolver works in place and leaves its
    // output in them.
    std::fill (scratch.begin(), scratch.begin() + numSamples, 0.0f);
    std::fill (silence.begin(), silence.begin() + numSamples, 0.0f);
    float* inputs[2] = { scratch.data(), silence.data() };
    // Only the tail matters here; the stage is ready, so the convolver takes the block.
    (void) convolver.process (inputs, channels, numSamples);
}

} // namespace tamsvik

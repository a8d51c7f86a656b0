// The amp blend: how much of the clean input the rig player mixes under
// the captured amp, and below which frequency.
#include "core/AmpProcessor.h"
#include "core/ProcessorReads.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{
namespace
{
constexpr float noCrossoverHz = 20000.0f;
} // namespace

void AmpProcessor::syncAmpBlend()
{
    const auto* wetParameter = parameters.getRawParameterValue ("amp_blend_wet");

    if (wetParameter == nullptr)
        return;

    // A host may prepare on its own thread while the timer syncs: the
    // remembered values are compared and stored under the block's set-up lock.
    const auto lock = capturedBlock.holdSetUp();

    // The channels live in the state tree, which only the message thread may
    // read; a preparation on another thread takes the channel blend last seen.
    const auto messageThread = onMessageThread();

    if (messageThread && engine != nullptr)
        channelBlend = engine->ampBlend();

    const auto wet = channelBlend.value_or (wetParameter->load());

    // A missing crossover parameter reads as NaN, which leaves the player's as it is.
    const auto crossover = product->blendFlag
                               ? noCrossoverHz
                               : rawOr (parameters.getRawParameterValue ("amp_blend_hz"),
                                        std::numeric_limits<float>::quiet_NaN());
    const auto dry = 1.0f - wet;

    // Fit planning belongs to the message thread; a preparation elsewhere
    // leaves the start to the next model sync.
    if (! capturedBlock.fitsStarted() && messageThread)
        capturedBlock.enableFits();

    auto& player = capturedBlock.getPlayer();

    // Exact comparisons: a NaN is always new and is never written.
    if (dry != blendDry)
    {
        blendDry = dry;

        if (std::isfinite (dry))
            player.setCleanAmount (std::clamp (dry, 0.0f, 1.0f));
    }

    if (crossover != blendCrossover)
    {
        blendCrossover = crossover;

        if (std::isfinite (crossover))
            player.setCrossover (crossover >= noCrossoverHz ? noCrossoverHz : std::clamp (crossover, 20.0f, 2000.0f));
    }

    if (auto& dirty = capturedBlock.blendDirty; dirty[0])
        dirty.fill (false);
}
} // namespace tamsvik

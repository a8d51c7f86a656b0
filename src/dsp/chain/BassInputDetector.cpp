/*
 * Follows the peak of one channel, turns it into a sounding flag with a short hold, and derives
 * the high-pass hold from that flag. prepare sets the coefficients, and process carries the
 * envelope, the hold count and the last switch state from chunk to chunk.
 */
#include "dsp/chain/BassInputDetector.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

void BassInputDetector::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    smoothing = std::exp (-1.0 / (0.02 * rate));
    holdLength = std::max (1, (int) std::lround (0.005 * rate));
    reset();
}

void BassInputDetector::reset() noexcept
{
    envelope = 0.0;
    holdLeft = 0;
    sounding = highPassHeld = highPassWasWanted = primed = false;
}

void BassInputDetector::setThresholdDb (float db) noexcept
{
    if (std::isfinite (db))
        threshold = std::pow (10.0, (double) db / 20.0);
}

void BassInputDetector::process (const float* x, int numSamples, bool highPassWanted) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double v = x != nullptr && std::isfinite (x[i]) ? std::abs ((double) x[i]) : 0.0;
        envelope = std::max (v, envelope * smoothing);

        if (envelope >= threshold)
        {
            sounding = true;
            // Re-armed on each sample at or over the threshold, so at 48000 Hz the flag drops on
            // the 240th sample in a row under it.
            holdLeft = holdLength;
        }
        else if (holdLeft > 0 && --holdLeft == 0)
        {
            sounding = false;
        }
    }

    if (envelope < 1.0e-15)
        envelope = 0.0;

    // The first chunk after a reset takes the switch as it finds it: playback that
    // starts with the high-pass on must not start without it.
    if (primed && highPassWanted && ! highPassWasWanted && sounding)
        highPassHeld = true;

    // Either condition ends the hold, and as it latches only on an off-to-on switch, a later note
    // cannot bring it back.
    if (! highPassWanted || ! sounding)
        highPassHeld = false;

    highPassWasWanted = highPassWanted;
    primed = true;
}

} // namespace tamsvik

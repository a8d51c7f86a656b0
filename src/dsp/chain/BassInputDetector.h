#pragma once

namespace tamsvik
{

/** Listens to a bass's input on channel 0 and says whether a note is sounding:
    a peak follower that falls with a 20 ms time constant, held open for 5 ms
    after it drops under the threshold.

    It raises two flags from that: the display flag (a note is sounding, so the
    chorus's phase record is worth keeping), and the high-pass hold. A bass
    high-pass that is switched on while a note rings would cut into the note's
    fundamental with an audible step; the hold keeps the filter taps' high-pass
    off until the input falls quiet, so the switch takes effect between notes.
    Audio thread only, after prepare. */
class BassInputDetector
{
public:
    /** Rate 48000 when not positive; clears the state. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Threshold of a sounding note, dB. Values that are not finite are ignored. */
    void setThresholdDb (float db) noexcept;

    /** Follows one chunk of channel 0. `highPassWanted` is the high-pass switch of
        this chunk's settings. A missing channel counts as silence. */
    void process (const float* samples, int numSamples, bool highPassWanted) noexcept;

    bool isSounding() const noexcept { return sounding; }
    bool showsDisplay() const noexcept { return sounding; }
    bool holdsHighPass() const noexcept { return highPassHeld; }

    double smoothingCoefficient() const noexcept { return smoothing; }
    int holdSamples() const noexcept { return holdLength; }
    float level() const noexcept { return (float) envelope; }

private:
    double rate = 48000.0, smoothing = 0.0, threshold = 0.0031622776601683794;
    int holdLength = 240, holdLeft = 0;
    double envelope = 0.0;
    bool sounding = false, highPassHeld = false, highPassWasWanted = false, primed = false;
};

} // namespace tamsvik

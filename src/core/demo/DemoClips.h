#pragma once

#include "core/Product.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tamsvik
{
namespace dsp
{
class AmpEngine;
}

/** The demo clips the editor offers: the product kind's loop list, of which
    only the files present in the factory folder count, the clip chosen and
    whether it plays. The engine loops the clip in place of the input. The
    choice lives here, beside the engine, so a reopened editor shows it.
    Message thread only. */
class DemoClips
{
public:
    DemoClips (dsp::AmpEngine& engine, const Product& product);

    /** The titles of the clips whose files exist, in the list's order. */
    juce::StringArray names() const;
    bool isPlaying() const noexcept { return playing; }
    /** The chosen clip, an index into names; -1 before the first choice. */
    int index() const noexcept { return chosen; }

    /** Plays the chosen clip (the first when none was chosen, loading it
        first), or stops it; stays off when no clip loads. */
    void setPlaying (bool on);
    /** Loads clip n of names and plays it; false (nothing changed) when its file does not read. */
    bool select (int n);

    /** The longest clip read, in samples per channel; a longer file is refused. */
    static constexpr juce::int64 longestClip = 16 * 1024 * 1024;

private:
    /** The clip files that exist, in the list's order, with their titles. */
    juce::Array<juce::File> files (juce::StringArray* titles = nullptr) const;
    bool load (const juce::File& file);

    dsp::AmpEngine& engine;
    const Product& product;
    juce::File loaded;
    int chosen = -1;
    bool playing = false;
};

} // namespace tamsvik

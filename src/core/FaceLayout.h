#pragma once

#include "core/FaceGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace tamsvik
{

/** The product's face table: every place of the face on the 1672 x 941
    design canvas, as one table of 32-bit values addressed by byte offset.

    The table is read once, when it is made, into its named geometry(); the
    editor's places, the dashboard, the web export and the art tool all read
    that, so the printed parts of the picture always lie under the controls
    the editor puts on them. */
class FaceLayout
{
public:
    /** Bytes the table covers: offsets 0 .. 1208. */
    static constexpr int byteSize = 1212;

    /** The raw value at a byte offset (a multiple of 4), 0 outside the table:
        for the table's own reader and its checks; everything else reads
        geometry(). */
    float at (int offset) const noexcept;

    /** The table's places under their names, read from it once when it is made. */
    const FaceGeometry& geometry() const noexcept { return named; }

    /** The product's table, filled once at first use. */
    static const FaceLayout& product();

    /** Fills the computed entries: the header, the screen and their union,
        which is the screen alone when the header is empty. */
    static FaceLayout make (juce::Rectangle<float> header, juce::Rectangle<float> screen);

private:
    FaceLayout() = default;

    std::array<float, byteSize / 4> values {};
    FaceGeometry named;
};

} // namespace tamsvik

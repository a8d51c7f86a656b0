#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamsvik::face
{
/** The face's 1672 x 941 design canvas, the editor's size limits, and how the
    canvas is scaled and letterboxed into a component of a given size. */
struct CanvasSize
{
    static constexpr int width = 1672;
    static constexpr int height = 941;
    static constexpr double aspectRatio = 1672.0 / 941.0;
    static constexpr int defaultWidth = 1024, defaultHeight = 576;
    static constexpr int minimumWidth = 960, minimumHeight = 540;
    static constexpr int maximumWidth = 2048, maximumHeight = 1153;

    /** The scale of the canvas in a component of this size, and its letterboxed top-left. */
    static float scale (int componentWidth, int componentHeight) noexcept;
    static juce::Point<float> originFor (int componentWidth, int componentHeight) noexcept;
};
}

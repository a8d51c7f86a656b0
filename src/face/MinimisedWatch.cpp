#include "face/MinimisedWatch.h"

namespace tamsvik::face
{
namespace
{
/** Stands in for a component and its children: repaints stop here, and a paint draws nothing. */
struct NothingDrawn final : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate (const juce::Rectangle<int>&) override { return false; }
    void releaseResources() override {}
};
} // namespace

MinimisedWatch::MinimisedWatch (juce::Component& canvasToWatch) : canvas (canvasToWatch) {}

// The canvas deletes its image cache itself; taking it away here would only repaint a face that goes.
MinimisedWatch::~MinimisedWatch() = default;

bool MinimisedWatch::poll()
{
    auto* peer = canvas.getPeer();
    const auto minimised = peer != nullptr && peer->isMinimised();

    if (minimised != asleep)
    {
        asleep = minimised;
        canvas.setCachedComponentImage (minimised ? new NothingDrawn() : nullptr);

        if (! minimised)
            canvas.repaint();
    }

    return asleep;
}
} // namespace tamsvik::face

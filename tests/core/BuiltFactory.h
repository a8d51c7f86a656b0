#pragma once

#include "TestProduct.h"
#include "support/FactoryFolder.h"

#include <algorithm>
#include <vector>

namespace tamsvik::test
{
/** This product's descriptor reading the factory folder that the build lays out. */
inline const Product& productOnBuiltFactory()
{
    static const Product product = []
    {
        auto copy = sorrelwickProduct();
        copy.factoryRoot = buildFactoryRoot();
        return copy;
    }();
    return product;
}

/** Runs a riff through the processor in blocks, a guitar on the first input as an
    interface delivers it (the second silent), and returns channel 0 of its output. */
inline std::vector<float> playRiff (juce::AudioProcessor& processor, const std::vector<float>& riff, int blockSize)
{
    std::vector<float> output (riff.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < riff.size(); start += (size_t) blockSize)
    {
        const auto count = (int) std::min<size_t> ((size_t) blockSize, riff.size() - start);
        buffer.clear();
        buffer.copyFrom (0, 0, riff.data() + start, count);
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), count, output.begin() + (std::ptrdiff_t) start);
    }

    return output;
}
} // namespace tamsvik::test

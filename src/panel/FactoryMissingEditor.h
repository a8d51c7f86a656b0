#pragma once

#include "core/Product.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamsvik::ui
{
/** The small editor shown when the product's factory content is not
    installed: it says so and names the folders where it belongs. */
class FactoryMissingEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int width = 720, height = 420;

    /** folderCandidates: the factory folders the product looks in, most preferred first. */
    FactoryMissingEditor (juce::AudioProcessor& owner, const Product& product, juce::StringArray folderCandidates);
    ~FactoryMissingEditor() override;

    /** The whole message: a first line, a blank line, then the explanation. */
    static juce::String messageFor (const juce::String& displayName, const juce::StringArray& folderCandidates);

    const juce::String& getMessage() const noexcept { return message; }

    void paint (juce::Graphics& g) override;

private:
    const Product& product;
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryMissingEditor)
};
} // namespace tamsvik::ui

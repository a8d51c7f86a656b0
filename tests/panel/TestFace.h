#pragma once

#include "core/TestProduct.h"
#include "panel/Console.h"
#include "TestPlaces.h"

namespace tamsvik::test
{

/** The processor and a Console on it, with a blank picture. */
struct ConsoleRig
{
    explicit ConsoleRig (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined,
                         face::Places places = testPlaces(), const Product& product = sorrelwickProduct())
        : processor (makeProcessor (product, wrapper)),
          console (std::make_unique<face::Console> (*processor, std::make_unique<face::BlankPicture>(), places, face::Look {}))
    {
    }

    ~ConsoleRig()
    {
        console.reset();
        processor.reset();
    }

    juce::RangedAudioParameter& parameter (const char* id) const { return *processor->getParameterState().getParameter (id); }

    std::unique_ptr<AmpProcessor> processor;
    std::unique_ptr<face::Console> console;
};

/** The sheet shown over a face, as its child; null when none is. */
inline face::Sheet* sheetOf (const juce::Component& face)
{
    for (auto* child : face.getChildren())
        if (auto* sheet = dynamic_cast<face::Sheet*> (child))
            return sheet;

    return nullptr;
}

} // namespace tamsvik::test

// The program's entry: JUCE's main asks for this application.
#include "standalone/StandaloneApp.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tamsvik::StandaloneApp ([]
    {
        // A processor picks up its wrapper type while it is being constructed, so the type must be
        // set before the factory call; resetting it afterwards keeps it from reaching processors
        // made later.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    });
}

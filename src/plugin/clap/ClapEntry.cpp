// The CLAP module's entry record, its plug-in factory and the one descriptor.
#include "plugin/clap/ClapCreation.h"
#include "plugin/clap/ClapWrapper.h"

#include <cstdio>
#include <cstring>

// Declared at global scope, ahead of the namespace, so that the call in createPlugin links to the
// plug-in's own global definition.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace tamsvik::clap
{
namespace
{
constexpr const char* pluginId = "com.velmora.sorrelwick-amp";
// The null entry ends the list, so new features go before it.
const char* const features[] = { "audio-effect", "guitar", "amplifier", nullptr };

// Each Wrapper's record and the host hold a pointer to this one object, hence its static lifetime.
const clap_plugin_descriptor_t descriptor {
    SORRELWICK_CLAP_VERSION, pluginId, "Sorrelwick Amp", "Velmora", "", "", "", "1.0.0", "Sorrelwick Amp", features
};

uint32_t pluginCount (const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* pluginDescriptor (const clap_plugin_factory_t*, uint32_t) { return &descriptor; }

const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    if (id == nullptr || std::strcmp (id, pluginId) != 0)
    {
        std::printf ("Warning: CLAP asked for plugin_id '%s' and JuceCLAPWrapper ID is '%s'\n",
                     id != nullptr ? id : "(null)", pluginId);
        std::fflush (stdout);
        return nullptr;
    }

    // The ABI requires a host; without one there is nobody to serve.
    if (host == nullptr)
        return nullptr;

    // JUCE has to run before a processor is constructed. Declared first, it is also destroyed last
    // if a return below drops the processor.
    auto juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    std::unique_ptr<juce::AudioProcessor> processor;

    {
        const CreationMark mark (host);
        // JUCE gives this type to the next processor constructed, so it has to be set before
        // createPluginFilter runs.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.reset (createPluginFilter());
    }

    if (processor == nullptr)
        return nullptr;

    auto* wrapper = new (std::nothrow) Wrapper (host, &descriptor, std::move (juce), std::move (processor));
    // From here the host holds the wrapper through its record and ends it with the record's
    // destroy.
    return wrapper != nullptr ? wrapper->plugin() : nullptr;
}

const clap_plugin_factory_t factory { pluginCount, pluginDescriptor, createPlugin };

// Nothing is started per module: createPlugin starts JUCE for each instance.
bool entryInit (const char*) { return true; }
void entryDeinit() {}

const void* entryFactory (const char* factoryId)
{
    return factoryId != nullptr && std::strcmp (factoryId, SORRELWICK_CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace
} // namespace tamsvik::clap

extern "C" __attribute__ ((visibility ("default"))) const clap_plugin_entry_t clap_entry {
    SORRELWICK_CLAP_VERSION, tamsvik::clap::entryInit, tamsvik::clap::entryDeinit, tamsvik::clap::entryFactory
};

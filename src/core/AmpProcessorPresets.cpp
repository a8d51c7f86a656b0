// What user presets need of the processor's saved state.
#include "core/AmpProcessor.h"

namespace tamsvik
{
juce::ValueTree AmpProcessor::presetStateTree()
{
    prepareStateWrite();
    auto tree = parameters.copyState();

    if (auto irs = embeddedIrs.writeTree (PluginState::namedIrKeys (tree)); irs.isValid())
        tree.appendChild (irs, nullptr);

    savedState.tagWithProduct (tree);
    return tree;
}

void AmpProcessor::prepareLoadedPreset (juce::ValueTree& tree)
{
    savedState.restoreEmbeddedIrs (tree);
    migrateLoadedTree (tree);
}
} // namespace tamsvik

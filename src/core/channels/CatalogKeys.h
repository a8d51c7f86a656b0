#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik::channels
{

/** Names one factory cabinet catalog: a product kind (1 bass, 2 guitar) and a folder. */
struct CatalogKey
{
    int kind = 0;
    juce::String folder;
};

/** The one key of a (kind, folder) pair, made on the first request and kept until the
    process ends, so its address stays valid everywhere. Safe from any thread: the lookup
    runs under a process-wide lock that is released before this returns. */
const CatalogKey& catalogKey (int kind, const juce::String& folder = {});

} // namespace tamsvik::channels

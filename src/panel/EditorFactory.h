#pragma once

#include "core/Product.h"
#include "core/folders/ProductFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamsvik::lanternfell
{
/** The product's folders as the editor looks for its art: the product's
    build name with its factory root (empty for the system's folders). */
ProductFolders artFoldersOf (const Product& product);

/** The dashboard picture that selects the full editor: "dashboard.webp" in the
    folder the skin's art variable names when it is there, else the one in the
    factory folder's "Faces/<build name>". The file may not exist. */
juce::File dashboardArtFile (const Product& product);

/** The product descriptor's editor factory: the full editor when the
    dashboard picture exists, else the editor that says the factory content
    is missing. */
juce::AudioProcessorEditor* editorFactory (AmpProcessor& processor);
} // namespace tamsvik::lanternfell

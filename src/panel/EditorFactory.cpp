/*
 * Picks a processor's editor by testing whether the dashboard picture exists on disk: with it the
 * full editor is made, without it an editor that is given the candidate factory folders.
 */
#include "panel/EditorFactory.h"

#include "core/EditorSurface.h"
#include "core/Skin.h"
#include "panel/FactoryMissingEditor.h"
#include "panel/LanternfellEditor.h"

namespace tamsvik::lanternfell
{
namespace
{
juce::AudioProcessorEditor* makeFullEditor (AmpProcessor& processor)
{
    return new LanternfellEditor (processor);
}
} // namespace

ProductFolders artFoldersOf (const Product& product)
{
    return ProductFolders (product.name, product.factoryRoot);
}

juce::File dashboardArtFile (const Product& product)
{
    const juce::String variable = product.skin != nullptr ? product.skin->artEnvironmentVariable : "";
    return findArtFile (artFoldersOf (product), "dashboard.webp", variable);
}

juce::AudioProcessorEditor* editorFactory (AmpProcessor& processor)
{
    const auto& product = editorSurfaceOf (processor).getProduct();

    // Tested on each call, so a picture installed later counts from the next editor made.
    if (dashboardArtFile (product).existsAsFile())
        return makeFullEditor (processor);

    auto* editor = new ui::FactoryMissingEditor (audioProcessorOf (processor), product,
                                                 artFoldersOf (product).factoryFolderCandidates());

    // Without a channel engine the fallback editor is returned with no banner.
    if (editorSurfaceOf (processor).getChannelEngine() != nullptr)
        face::addMissingFileBanner (*editor, editorSurfaceOf (processor));

    return editor;
}
} // namespace tamsvik::lanternfell

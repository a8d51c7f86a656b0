#pragma once

#include "core/Skin.h"
#include "core/TestProduct.h"
#include "panel/EditorFactory.h"
#include "core/SorrelwickProduct.h"
#include "core/ChannelSet.h"
#include "support/FactoryFolder.h"

#include <cstdlib>

namespace tamsvik::test
{
/** The art folder the build makes (the factory's "Faces/SorrelwickAmp"). */
inline juce::File buildArtFolder()
{
    return buildFactoryRoot().getChildFile ("Velmora/Amps/Sorrelwick Amp/Factory/Faces/SorrelwickAmp");
}

/** Points the art variable at the build's art set. The art set is loaded once
    per process, so every test of this program that draws art calls this first. */
inline void useBuildArt()
{
    ::setenv ("SORRELWICK_ART_DIR", buildArtFolder().getFullPathName().toRawUTF8(), 1);
}

/** This product's skin without a scene. */
inline const lanternfell::Skin& panelSkin()
{
    static const lanternfell::Skin skin = sorrelwick::makeSkin (channels::sorrelwickChannels(), emptyFactoryRoot());
    return skin;
}
/** A product descriptor with this product's skin and its editor. */
inline Product withProductEditor (Product p)
{
    p.skin = &panelSkin();
    p.makeEditor = lanternfell::editorFactory;
    return p;
}

/** This product with its skin and the product editor, finding no factory content but the art. */
inline const Product& editorProduct()
{
    static const Product product = withProductEditor (sorrelwickProduct());
    return product;
}
} // namespace tamsvik::test

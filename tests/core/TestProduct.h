#pragma once

#include "core/AmpProcessor.h"
#include "core/SorrelwickProduct.h"
#include "support/TestFolders.h"

namespace tamsvik::test
{
/** A factory root of the test program's own that holds no factory folder, so
    that what is installed on the machine never reaches a test. */
inline juce::File emptyFactoryRoot()
{
    static const TemporaryFolder folder;
    return folder.get();
}

/** This product's descriptor without an editor or scene, built once per test
    program; its processors find no factory content. Tests that need the
    factory content hand in the build's own (buildFactoryRoot). */
inline const Product& sorrelwickProduct()
{
    static const lanternfell::Skin skin = sorrelwick::makeSkin (channels::sorrelwickChannels(), emptyFactoryRoot());
    static const Product product = []
    {
        auto descriptor = sorrelwick::makeProduct (skin, nullptr);
        descriptor.factoryRoot = emptyFactoryRoot();
        return descriptor;
    }();
    return product;
}

/** This product over a factory folder that holds only two demo clip files,
    one of them not audio (tests/data/demo-factory). */
inline const Product& demoTestProduct()
{
    static const Product product = []
    {
        auto descriptor = sorrelwickProduct();
        descriptor.factoryRoot = testDataFolder().getChildFile ("demo-factory");
        return descriptor;
    }();
    return product;
}

/** A bass product: this product's descriptor of the bass kind, under a build name of its own. */
inline const Product& bassTestProduct()
{
    static const Product product = []
    {
        auto bass = sorrelwickProduct();
        bass.name = "SorrelwickBassTest";
        bass.kind = Product::bass;
        return bass;
    }();
    return product;
}

/** This product without its channel engine, which would pick devices, values and
    cabinets of its own. */
inline const Product& productWithoutChannels()
{
    static const Product product = []
    {
        auto plain = sorrelwickProduct();
        plain.makeEngine = nullptr;
        return plain;
    }();
    return product;
}

/** Creates processors as a given plug-in wrapper would, restoring the type afterwards. */
inline std::unique_ptr<AmpProcessor> makeProcessor (const Product& product = sorrelwickProduct(),
                                                    juce::AudioProcessor::WrapperType wrapper
                                                    = juce::AudioProcessor::wrapperType_Undefined)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<AmpProcessor> (product);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace tamsvik::test

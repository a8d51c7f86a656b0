// The one entry through which every deliverable creates the processor, and
// the product records it is built from.
#include "core/AmpProcessor.h"
#include "core/SorrelwickProduct.h"
#include "drive/TitanDrive.h"
#include "panel/EditorFactory.h"

#include <new>

namespace tamsvik::lanternfell
{
const Skin& titan()
{
    static const Skin skin = []
    {
        auto s = sorrelwick::makeSkin (channels::sorrelwickChannels());
        s.makeDrive = []() -> std::unique_ptr<Drive> { return std::make_unique<sorrelwick::TitanDrive>(); };
        return s;
    }();

    return skin;
}
} // namespace tamsvik::lanternfell

namespace
{
const tamsvik::Product& sorrelwickProduct()
{
    static const tamsvik::Product product =
        tamsvik::sorrelwick::makeProduct (tamsvik::lanternfell::titan(), tamsvik::lanternfell::editorFactory);

    return product;
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The class is 64-byte aligned, so this takes the aligned allocation;
    // a failed allocation gives null, and a throwing constructor frees it.
    return new (std::nothrow) tamsvik::AmpProcessor (sorrelwickProduct());
}

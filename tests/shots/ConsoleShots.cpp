// Draws the Console on a test face at two window sizes and writes PNG files,
// for judging the face by eye:
//     console_shots <output folder> <factory root>
// The factory root is the build's "factory-root" folder, whose art set gives
// the sprites. The picture under the controls is a plain plate with the
// channel's captions, since the product's dashboard art is drawn for the
// product's own places.

#include "core/AmpProcessor.h"
#include "core/SorrelwickProduct.h"
#include "core/folders/ProductFolders.h"
#include "face/Drawing.h"
#include "face/LabelFont.h"
#include "face/SkinArt.h"
#include "panel/Console.h"
#include "panel/sections/EffectsSection.h"
#include "panel/sections/LevelsSection.h"
#include "panel/FaceLook.h"

#include "../panel/TestPlaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace tamsvik;

/** A dark plate that prints the channel's knob and key captions. */
class PlatePicture : public face::Picture
{
public:
    void drawArtwork (juce::Graphics& g, float) override
    {
        g.setGradientFill ({ juce::Colour (0xff24222e), 0.0f, 0.0f, juce::Colour (0xff0d0c12), 0.0f, designHeight, false });
        g.fillAll();
        g.setColour (juce::Colour (0xff343142));
        g.fillRect (0.0f, 0.0f, designWidth, 418.0f);
        g.setColour (juce::Colour (0xff4a4660));
        g.drawHorizontalLine (418, 0.0f, designWidth);
    }

    void paintLive (juce::Graphics& g) override
    {
        const auto& layout = getChannelLayout();
        g.setColour (juce::Colour (0xffc9b8f5));
        g.setFont (face::labelFont (17.9609375f));

        for (const auto& knob : layout.knobs)
            g.drawText (knob.name.toUpperCase(), knob.captionBox, juce::Justification::centred);

        for (const auto& key : layout.keys)
            g.drawText (key.caption, key.captionBox, juce::Justification::centred);

        for (const auto& group : layout.groups)
            g.drawText (group.text, group.box, juce::Justification::centred);

        g.setFont (face::labelFont (26.125f));
        g.drawText (getMakerCaption() + "  " + getProductCaption(), juce::Rectangle<float> (40.0f, 360.0f, 900.0f, 40.0f),
                    juce::Justification::centredLeft);
    }
};

/** The Console with the captions its menus and read-outs fill, and the
    legends the product shows, so that every place of the face is seen. */
struct ShotConsole : face::Console
{
    using Console::Console;

    void showEveryPlace()
    {
        effects->getReverbLegend().setTexts ("REVERB", "ROOM");
        effects->getDelayLegends()[0]->setTexts ("TAP", {});
        effects->getDelayLegends()[1]->setTexts ("DELAY", "1/8");
        effects->getDelayLegends()[2]->setTexts ({}, "120 BPM");
        effects->getCabinetLegend().setTexts ("CAB", "4X12 CLOSED");
        levels->getGateLegend().setVisible (true);
        levels->getLimiterLegend().setVisible (true);
    }
};

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

int run (const juce::File& folder, const juce::File& factoryRoot)
{
    static const lanternfell::Skin skin = sorrelwick::makeSkin (channels::sorrelwickChannels());
    auto product = sorrelwick::makeProduct (skin, nullptr);
    product.factoryRoot = factoryRoot;

    const auto art = lanternfell::loadSkinArt (skin, ProductFolders (product.name, factoryRoot, factoryRoot));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<AmpProcessor> (product);
    auto console = std::make_unique<ShotConsole> (*processor, std::make_unique<PlatePicture>(), test::testPlaces(),
                                                  face::lookFromArt (art));
    console->showEveryPlace();
    folder.createDirectory();

    for (const auto& size : { juce::Point<int> (1024, 576), juce::Point<int> (2000, 941) })
    {
        console->setSize (size.x, size.y);
        const auto shot = console->createComponentSnapshot (console->getLocalBounds(), true, 1.0f);
        const auto name = "console-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png";
        writePng (shot, folder.getChildFile (name));
        std::printf ("%s\n", folder.getChildFile (name).getFullPathName().toRawUTF8());
    }

    console.reset();
    processor.reset();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: console_shots <output folder> <factory root>\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    return run (juce::File (argv[1]), juce::File (argv[2]));
}

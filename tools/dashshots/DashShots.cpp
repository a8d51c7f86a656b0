// Draws the dashboard's parts into PNG files for judging them by eye.
#include "drive/VoxelLandscape.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using tamsvik::lanternfell::VoxelLandscape;

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Image landscapeImage (const VoxelLandscape& landscape)
{
    juce::Image image (juce::Image::ARGB, landscape.getColumns(), landscape.getRows(), false);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);
    const auto& palette = landscape.getPalette();
    const auto& pixels = landscape.getPixels();
    for (int r = 0; r < landscape.getRows(); ++r)
        for (int c = 0; c < landscape.getColumns(); ++c)
            bits.setPixelColour (c, r, juce::Colour (palette[pixels[(size_t) (r * landscape.getColumns() + c)]]));
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File (argc > 1 ? juce::String (argv[1]) : juce::File::getCurrentWorkingDirectory().getFullPathName());
    folder.createDirectory();

    for (int mode = 0; mode < VoxelLandscape::modeCount; ++mode)
    {
        VoxelLandscape landscape;
        landscape.init (4321, mode);
        landscape.resize (210, 1672.0 / 418.0);
        landscape.frame (16000, 16000);
        writePng (landscapeImage (landscape).rescaled (1672, 418, juce::Graphics::lowResamplingQuality),
                  folder.getChildFile ("landscape-mode" + juce::String (mode) + ".png"));
    }
    return 0;
}

// Draws the product's face art set into a folder: the dashboard, the sprites,
// the lamps, the still picture, the brand mark and the MIDI reference.
//
//     draw_face_art <folder>
//
// Everything is drawn from fixed seeds, so every run writes the same files.

#include "Dashboard.h"
#include "Sprites.h"

#include "core/ChannelSet.h"
#include "core/FaceLayout.h"
#include "face/Logo.h"
#include "face/WebpWriter.h"

#include <iostream>

namespace
{
using namespace tamsvik;

constexpr int dashboardQuality = 90;
constexpr int spriteQuality = 95;

/** The MIDI reference in the panel's format: headings, paragraphs ending in
    ".", and rows of a key and its meaning separated by a tab. */
juce::String midiText()
{
    juce::StringArray lines;
    lines.add ("PROGRAM CHANGE");
    lines.add ("A program change selects a channel; the lever follows it.");

    const auto& channels = channels::sorrelwickChannels().channels;

    for (size_t i = 0; i < channels.size(); ++i)
        lines.add ("PC " + juce::String ((int) i) + "\t" + juce::String (channels[i].name));

    lines.add ({});
    // The key column is narrow: the controller rows carry their number alone.
    lines.add ("CONTROL CHANGE");
    lines.add ("Switches turn on at 64 and above and off below it.");
    lines.add ("20\tTURBO");
    lines.add ("21\tHigh-pass");
    lines.add ("22\tLow-pass");
    lines.add ("23\tGain");
    lines.add ("24\tBass");
    lines.add ("25\tMiddle");
    lines.add ("26\tTreble");
    lines.add ({});
    lines.add ("Gain and tone take the whole range 0 to 127; 64 sets a tone control to its middle.");
    lines.add ("The controllers of one moment make one step of the undo history.");
    return lines.joinIntoString ("\n") + "\n";
}

bool writeText (const juce::File& file, const juce::String& text)
{
    // Plain "\n" line ends, no byte-order mark.
    return file.replaceWithText (text, false, false, "\n");
}

bool writeJpeg (const juce::File& file, const juce::Image& image)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && jpeg.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: draw_face_art <folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! folder.createDirectory())
    {
        std::cerr << "draw_face_art: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = face::writeWebp (folder.getChildFile ("dashboard.webp"), art::drawDashboard (FaceLayout::product().geometry()), dashboardQuality);

    for (int i = 0; i < lanternfell::spriteCount; ++i)
    {
        const auto sprite = (lanternfell::Sprite) i;
        ok = face::writeWebp (folder.getChildFile (juce::String (lanternfell::spriteName (sprite)) + ".webp"), art::drawSprite (sprite),
                              spriteQuality)
             && ok;
    }

    for (int i = 0; i < lanternfell::lampCount; ++i)
        ok = face::writeWebp (folder.getChildFile (lanternfell::lampFileName (i)), art::drawLamp (i), spriteQuality) && ok;

    ok = writeJpeg (folder.getChildFile ("still.jpg"), art::drawStill()) && ok;
    ok = writeText (folder.getChildFile ("mark.svg"), juce::String::fromUTF8 (face::logoSvgText)) && ok;
    ok = writeText (folder.getChildFile ("midi.txt"), midiText()) && ok;

    if (! ok)
    {
        std::cerr << "draw_face_art: could not write every file into " << folder.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}

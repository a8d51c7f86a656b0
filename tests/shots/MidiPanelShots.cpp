// Draws the stand-alone program's MIDI sheet with two MIDI inputs (one on,
// one under the mouse) and the product's commands text, and writes it as
// PNG files for judging by eye:
//     midi_panel_shots <midi.txt> <output folder>

#include "face/Palette.h"
#include "standalone/MidiPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace tamsvik;

// A fixed list in place of the machine's real MIDI devices, so the picture does not depend on what
// is plugged in.
struct ShownInputs : face::MidiInputs
{
    juce::Array<juce::MidiDeviceInfo> available() const override
    {
        juce::Array<juce::MidiDeviceInfo> list;
        list.add ({ "Foot Controller MIDI 1", "seq-20-0" });
        list.add ({ "USB Keys MIDI 1", "seq-24-0" });
        return list;
    }
    // Compares against the identifier given to the first entry in available(), so the foot
    // controller shows as on and the USB keys as off. Change both strings together.
    bool isEnabled (const juce::String& id) const override { return id == "seq-20-0"; }
    void setEnabledAndSave (const juce::String&, bool) override {}
};

// Never calls the callback it is handed, so no save can follow from the panel.
struct NoChooser : face::SaveFileChooser
{
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (const juce::File&)>) override {}
};

/** The panel on a sheet as the face frames it. */
juce::Image onSheet (face::MidiPanel& panel)
{
    constexpr int margin = 24;
    juce::Image image (juce::Image::ARGB, panel.getWidth() + 2 * margin, panel.getHeight() + 2 * margin, true);
    juce::Graphics g (image);
    g.fillAll (face::backdrop);
    g.setColour (face::bannerPanel);
    g.fillRoundedRectangle (image.getBounds().toFloat().reduced (4.0f), 10.0f);
    g.setColour (face::accent.withAlpha (0.3f));
    // Half a pixel further in than the fill: a 1 px line centred at 4.5 covers 4 to 5, so it lies
    // just inside the fill's edge at 4.
    g.drawRoundedRectangle (image.getBounds().toFloat().reduced (4.5f), 10.0f, 1.0f);
    g.drawImageAt (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f), margin, margin);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream starts at the end of an existing file, so an old picture left in place
    // would stay in front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    // Declared before the panels so that JUCE is up before they are built and shuts down only
    // after they are destroyed.
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto commands = juce::File (argv[1]).loadFileAsString();
    const juce::File folder (argv[2]);
    folder.createDirectory();

    face::MidiPanel withDevices ("Sorrelwick Amp", commands, std::make_unique<ShownInputs>(), std::make_unique<NoChooser>());
    // Hands the panel a move event directly, at (100, 75) in its own coordinates with no button
    // down, so no real pointer is needed. It has to come before the snapshot below.
    withDevices.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 75.0f }, {}, 0.0f,
                                             0.0f, 0.0f, 0.0f, 0.0f, &withDevices, &withDevices, juce::Time::getCurrentTime(),
                                             { 100.0f, 75.0f }, juce::Time::getCurrentTime(), 0, false));
    withDevices.getCopyKey().flash ("Copied", 1400);

    // A null input list gives the sheet as it looks without device access.
    face::MidiPanel noDevices ("Sorrelwick Amp", commands, nullptr,
                               std::make_unique<NoChooser>());

    bool ok = writePng (onSheet (withDevices), folder.getChildFile ("midi-sheet.png"));
    // The write stands left of "&& ok", so the second picture is still written when the first one
    // failed.
    ok = writePng (onSheet (noDevices), folder.getChildFile ("midi-sheet-in-a-plugin.png")) && ok;
    return ok ? 0 : 1;
}

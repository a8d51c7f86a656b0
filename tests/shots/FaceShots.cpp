// Draws the product's face off screen on every channel at the default and
// the design size and writes PNG files, then runs the web export and keeps
// its "places.json": the still parts of the face, for comparing two builds
// pixel by pixel. The windscreen (whose scene moves) is hidden.
//     face_shots <output folder>
// Needs no display. Run it with its own HOME and XDG folders.

#include "core/TestProduct.h"
#include "panel/LanternfellEditor.h"

#include "../panel/PanelTestArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace tamsvik;

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

bool shootChannels (lanternfell::LanternfellEditor& editor, const juce::File& folder)
{
    editor.getWindscreen().setVisible (false);

    for (int channel = 0; channel < 4; ++channel)
    {
        if (! editor.selectChannel (channel))
            continue;

        for (const auto size : { juce::Point<int> (1024, 576), juce::Point<int> (1672, 941) })
        {
            editor.setBounds (0, 0, size.x, size.y);
            pump (900);
            const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            const auto name = "face-ch" + juce::String (channel + 1) + "-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png";

            if (! writePng (shot, folder.getChildFile (name)))
                return false;

            std::cout << name << "\n";
        }
    }

    return true;
}

bool exportPlaces (lanternfell::LanternfellEditor& editor, const juce::File& folder)
{
    const auto web = folder.getChildFile ("web");
    web.deleteRecursively();
    web.createDirectory();
    editor.exportForWeb (web);

    for (int waited = 0; waited < 60000 && ! web.getChildFile ("done.txt").existsAsFile(); waited += 50)
        pump (50);

    const auto places = web.getChildFile ("places.json");
    return places.existsAsFile() && places.copyFileTo (folder.getChildFile ("places.json"));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: face_shots OUTPUT_FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder { juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) };
    folder.createDirectory();

    test::useBuildArt();
    auto processor = test::makeProcessor (test::editorProduct());
    // Made as a host makes it, so that whatever the processor lays over the face is there too.
    std::unique_ptr<juce::AudioProcessorEditor> made (processor->createEditor());
    auto* editor = dynamic_cast<lanternfell::LanternfellEditor*> (made.get());

    if (editor == nullptr)
        return 1;

    editor->setResizeLimits (1, 1, 8192, 8192);
    pump (500);

    const bool ok = shootChannels (*editor, folder) && exportPlaces (*editor, folder);

    processor->editorBeingDeleted (made.get());
    made.reset();
    processor.reset();

    if (! ok)
        std::cerr << "face_shots: a shot or the export failed\n";

    return ok ? 0 : 1;
}

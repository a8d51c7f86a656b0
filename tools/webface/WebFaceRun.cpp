// Opens the product's editor with the web export pointed at a folder, waits
// for the export to finish and reports how long it took.
//
//     web_face_run EXPORT_FOLDER [LIVE_SHOT.png]
//
// It needs a display (run it under xvfb-run with a window manager) and reads
// the system's factory folders (run_export.sh lends it the build's). The
// export folder must be an absolute path; the live shot is the editor as it
// shows on screen once the export is done. Exits 0 when "done.txt" says "done".
#include "core/AmpProcessor.h"
#include "core/SorrelwickProduct.h"
#include "drive/TitanDrive.h"
#include "panel/Console.h"
#include "panel/EditorFactory.h"
#include "panel/web/ExportFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace
{
using namespace tamsvik;

const Product& product()
{
    static const lanternfell::Skin skin = []
    {
        auto s = sorrelwick::makeSkin (channels::sorrelwickChannels());
        s.makeDrive = []() -> std::unique_ptr<lanternfell::Drive> { return std::make_unique<sorrelwick::TitanDrive>(); };
        return s;
    }();
    static const Product descriptor = sorrelwick::makeProduct (skin, lanternfell::editorFactory);
    return descriptor;
}

int run (const juce::File& folder, const juce::File& liveShot)
{
    ::setenv (face::webExportVariable, folder.getFullPathName().toRawUTF8(), 1);
    const auto done = folder.getChildFile ("done.txt");
    done.deleteFile();

    AmpProcessor processor (product());
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (dynamic_cast<face::Console*> (editor.get()) == nullptr)
    {
        std::cerr << "The product's editor is no amp face (is the factory content built?)\n";
        processor.editorBeingDeleted (editor.get());
        return 1;
    }

    editor->setBounds (0, 0, face::CanvasSize::width, face::CanvasSize::height);
    editor->addToDesktop (0);
    editor->setVisible (true);

    const auto opened = juce::Time::getMillisecondCounterHiRes();

    while (! done.existsAsFile() && juce::Time::getMillisecondCounterHiRes() - started < 180000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto finished = juce::Time::getMillisecondCounterHiRes();

    if (liveShot != juce::File())
    {
        // The display as it shows the editor, windscreen and all; the editor's
        // own snapshot when the display cannot be read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
        juce::ChildProcess import;

        if (! (import.start (juce::StringArray { "import", "-window", "root", liveShot.getFullPathName() })
               && import.waitForProcessToFinish (30000) && import.getExitCode() == 0))
        {
            liveShot.deleteFile();
            juce::FileOutputStream out (liveShot);
            juce::PNGImageFormat().writeImageToStream (editor->createComponentSnapshot (editor->getLocalBounds()), out);
        }
    }

    std::cout << "editor opened in " << juce::roundToInt (opened - started) << " ms; export finished "
              << juce::roundToInt (finished - started) << " ms after the editor was asked for\n";

    processor.editorBeingDeleted (editor.get());
    editor.reset();

    const auto outcome = done.loadFileAsString();
    std::cout << "done.txt: " << (outcome.isEmpty() ? juce::String ("(none)") : outcome) << "\n";

    // A poster made from the still names its "-still" file: the windscreen's frame did not come in time.
    const auto description = juce::JSON::parse (folder.getChildFile ("places.json"));
    const auto isLive = [] (const juce::var& entry) { return ! entry.toString().endsWith ("-still.webp"); };
    int livePlaces = 0;

    if (const auto* posters = description["posters"].getArray())
        for (const auto& poster : *posters)
            livePlaces += isLive (poster["poster"]) ? 1 : 0;

    if (description.hasProperty ("poster"))
        std::cout << "posters from the windscreen's first frame: top " << (isLive (description["poster"]) ? "yes" : "no")
                  << ", places " << livePlaces << " of " << description["posters"].size() << "\n";
    return outcome == "done" ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || ! juce::File::isAbsolutePath (argv[1]))
    {
        std::cerr << "usage: web_face_run EXPORT_FOLDER [LIVE_SHOT.png]  (an absolute folder path)\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return run (juce::File (argv[1]), argc > 2 ? juce::File (argv[2]) : juce::File());
}

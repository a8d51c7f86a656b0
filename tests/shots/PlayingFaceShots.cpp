// Opens the product editor on a display while a plucked-string phrase plays
// through the processor in real time, so that its meters, lamps, tuner and
// monitor move, and writes what the face shows as PNG files. Not a test run by ctest.
// With a pose the face is 1672 x 941 and shows, besides: "learn" the gate
// learner's glass listening to a quiet hum (a run, then its result), "load"
// the DSP load panel that the load caption opens.
//
//   playing_face_shots FACTORY_ROOT OUTPUT_FOLDER [SECONDS [learn|load]]
#include "core/AmpProcessor.h"
#include "core/SorrelwickProduct.h"
#include "drive/TitanDrive.h"
#include "face/GateLearner.h"
#include "face/WidgetEvents.h"
#include "panel/EditorFactory.h"
#include "panel/LanternfellEditor.h"
#include "support/GuitarRiff.h"
#include "panel/sections/LevelsSection.h"
#include "panel/sections/StatusSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{
using namespace tamsvik;

const Product& shotProduct (const juce::File& factoryRoot)
{
    static const lanternfell::Skin skin = []
    {
        auto s = sorrelwick::makeSkin (channels::sorrelwickChannels());
        s.makeDrive = []() -> std::unique_ptr<lanternfell::Drive> { return std::make_unique<sorrelwick::TitanDrive>(); };
        return s;
    }();
    static const Product product = [&factoryRoot]
    {
        auto p = sorrelwick::makeProduct (skin, lanternfell::editorFactory);
        p.factoryRoot = factoryRoot;
        return p;
    }();
    return product;
}

/** Plays the phrase in a loop at the pace of a 48 kHz device with 256-sample blocks. */
class Player
{
public:
    explicit Player (juce::AudioProcessor& p) : processor (p) {}
    ~Player()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    void start()
    {
        thread = std::thread ([this]
        {
            const auto riff = test::guitarRiff();
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            size_t at = 0;
            auto next = std::chrono::steady_clock::now();

            while (running)
            {
                for (int i = 0; i < block; ++i, at = (at + 1) % riff.size())
                    buffer.setSample (0, i, 3.0f * riff[at]), buffer.setSample (1, i, 0.0f);

                processor.processBlock (buffer, midi);
                next += std::chrono::microseconds (block * 1000000 / 48000);
                std::this_thread::sleep_until (next);
            }
        });
    }

private:
    static constexpr int block = 256;
    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** What a quiet rig hums between notes, for the gate learner to hear: about -62 dB with a crackle now and then. */
class Hum : private juce::Timer
{
public:
    Hum() { startTimerHz (30); }
    ~Hum() override { stopTimer(); }

    std::atomic<float> levelDb { -62.0f };

private:
    void timerCallback() override
    {
        levelDb = -64.0f + 3.0f * random.nextFloat() + (random.nextInt (40) == 0 ? 5.0f : 0.0f);
    }

    juce::Random random { 7 };
};

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: playing_face_shots FACTORY_ROOT OUTPUT_FOLDER [SECONDS [learn|load]]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder { juce::String (argv[2]) };
    folder.createDirectory();
    const int seconds = argc > 3 ? std::atoi (argv[3]) : 8;
    const juce::String pose = argc > 4 ? juce::String (argv[4]) : juce::String();

    std::unique_ptr<AmpProcessor> processor (new AmpProcessor (shotProduct (juce::File (juce::String (argv[1])))));
    processor->setPlayConfigDetails (2, 2, 48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (lanternfell::editorFactory (*processor));
    editor->setTopLeftPosition (0, 0);

    if (pose.isNotEmpty())
        editor->setSize (1672, 941);

    editor->addToDesktop (0);
    editor->setVisible (true);

    auto player = std::make_unique<Player> (*processor);
    player->start();
    bool ok = true;
    Hum hum;
    auto* face = dynamic_cast<lanternfell::LanternfellEditor*> (editor.get());

    if (face != nullptr && pose == "learn" && face->findSection<face::LevelsSection>()->getGateLearner() != nullptr)
    {
        face->findSection<face::LevelsSection>()->getGateLearner()->listenTo (hum.levelDb);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 500);
        face->getLearnGateKey().onClick();
    }
    else if (face != nullptr && pose == "load")
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 500);
        auto& loadLegend = face->findSection<face::StatusSection>()->getLoadLegend();
        loadLegend.onClick (test::Mouse { loadLegend }.at ({}));
    }

    // A learning run takes three seconds: the first shot shows it listening, the second its result.
    const auto name = pose.isEmpty() ? juce::String ("face-playing-") : "face-" + pose + "-";
    const int waits[] = { pose == "learn" ? 2000 : seconds * 500, pose == "learn" ? 2000 : seconds * 500 };

    for (int shot = 0; shot < 2; ++shot)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (waits[shot]);
        ok = writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                       folder.getChildFile (name + juce::String (shot + 1) + ".png"))
             && ok;
        // The snapshot holds no GL frame; a screenshot of the display taken now shows the whole face.
        std::cout << "shot " << shot + 1 << std::endl;
    }

    std::cout << "ready for a screenshot" << std::endl;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4000);

    player.reset();
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor.reset();
    return ok ? 0 : 1;
}

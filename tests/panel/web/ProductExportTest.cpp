// The product editor's part of the web export, on the build's art: the
// dashboard's files and world entries, and the poster plan's places.
#include "../PanelTestArt.h"
#include "KeysOf.h"

#include "panel/LanternfellEditor.h"
#include "panel/web/JsonText.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace tamsvik;

struct ProductFace
{
    ProductFace()
    {
        test::useBuildArt();
        processor = test::makeProcessor (test::editorProduct());
        editor.reset (dynamic_cast<lanternfell::LanternfellEditor*> (lanternfell::editorFactory (*processor)));
    }

    ~ProductFace()
    {
        if (editor != nullptr)
            audioProcessorOf (*processor).editorBeingDeleted (editor.get());

        editor.reset();
        processor.reset();
    }

    std::unique_ptr<AmpProcessor> processor;
    std::unique_ptr<lanternfell::LanternfellEditor> editor;
};

TEST (ProductWebExport, WritesTheDashboardsFilesAndWorldAndPlansAPosterAGear)
{
    test::TemporaryFolder folder;
    {
        ProductFace face;
        ASSERT_NE (face.editor, nullptr);

        face.editor->exportForWeb (folder.get());

        // The top poster waits for the windscreen's first frame. Off screen the
        // editor's context is not attached (and this skin has no scene), so the
        // answer is a null image and the poster is made from the still.
        auto& exportState = face.editor->webExport();
        EXPECT_TRUE (exportState.posterShots.empty());
        const auto end = juce::Time::getMillisecondCounter() + 5000;

        while (exportState.posterShots.empty() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (exportState.posterShots, (std::map<juce::String, bool> { { "poster", false } }));
        EXPECT_FALSE ((folder / "poster.webp").exists());

        for (auto* file : { "zurer.json", "still.webp", "nav-glass.webp", "sprites/lever.webp", "sprites/key-up.webp",
                            "sprites/hpf-on.webp", "sprites/lpf-off.webp", "poster-still.webp", "poster-hole@half.webp" })
            EXPECT_TRUE ((folder / file).existsAsFile()) << file;

        const auto zurer = juce::JSON::parse (folder / "zurer.json");
        EXPECT_EQ ((int) zurer["gears"], 3);
        EXPECT_EQ (zurer["lever"]["names"][2].toString(), "HI-GAIN");

        // The description is kept until the series ends; its world holds zurer's keys and the product's own.
        const auto& description = face.editor->webExport().faceDescription;
        const auto world = description["world"];
        EXPECT_EQ (test::keysOf (world).joinIntoString (","),
                   "windscreen,windscreenCorners,lever,turbo,wiperKeys,wiperKeySize,gears,keys,knobRing,rows,knobNames,"
                   "filterSigns,keyNames,claimedKeys,wipers,speeds,nav");
        EXPECT_EQ (world["keys"]["up"].toString(), "sprites/key-up.webp");
        EXPECT_EQ (world["claimedKeys"].size(), 2);
        EXPECT_EQ (world["nav"]["lines"].size(), 6);
        EXPECT_EQ (world["nav"]["glass"]["sprite"].toString(), "nav-glass.webp");

        // The screen's entry is the face's monitor describing itself, its band the screen's size.
        const auto shape = world["nav"]["shape"];
        EXPECT_EQ (face::jsonText (shape), face::jsonText (face.editor->getMonitor().describeForWeb()));
        EXPECT_EQ ((double) shape["band"]["w"], (double) world["nav"]["screen"]["w"]);
        EXPECT_EQ ((double) shape["band"]["h"], (double) world["nav"]["screen"]["h"]);
        EXPECT_EQ ((int) shape["tapSamples"], 2048);
        EXPECT_EQ (description["stills"].size(), 1);
        EXPECT_EQ ((double) description["window"]["h"], 418.0);
        EXPECT_TRUE (description["posterWindow"].isVoid()); // filled when the series ends

        const auto& plan = face.editor->webExport().posterPlan;
        EXPECT_EQ (plan.placeCount, 3);
        EXPECT_EQ (plan.window, juce::Rectangle<float> (0.0f, 0.0f, 1672.0f, 418.0f));
        ASSERT_EQ (plan.hidden.size(), 1u);
        EXPECT_EQ (plan.hidden[0], &face.editor->getWindscreen());
        EXPECT_TRUE (plan.still (0).isValid());
        EXPECT_TRUE ((bool) plan.firstFrame);

        // Posing a place past the last gear takes the last gear.
        plan.pose (5);
        EXPECT_EQ (face.editor->getGearLever().getDetent(), 2);
        plan.pose (-1);
        EXPECT_EQ (face.editor->getGearLever().getDetent(), 0);
    }

    // The series' pending steps hold only weak references: once the editor is
    // closed they do nothing, and they are let run so that none outlives the test.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
}

TEST (ProductWebExport, AnEditorClosedMidSeriesWritesNoDescriptionAndNoDone)
{
    test::TemporaryFolder folder;

    {
        ProductFace face;
        ASSERT_NE (face.editor, nullptr);
        face.editor->exportForWeb (folder.get());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
    EXPECT_TRUE ((folder / "poster-still.webp").existsAsFile());
    EXPECT_FALSE ((folder / "poster-0-still.webp").exists());
    EXPECT_FALSE ((folder / "places.json").exists());
    EXPECT_FALSE ((folder / "done.txt").exists());
}
} // namespace

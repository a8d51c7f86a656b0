// The Console's frame on the real processor: its size rules, the letterbox,
// the shortcuts, the hint bubble, the sheet and the 4 Hz legends.
#include "TestFace.h"

#include "appkit/VersionBadge.h"
#include "core/ParameterIds.h"
#include "drive/GpuLog.h"
#include "panel/sections/StatusSection.h"
#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using face::Console;

// Timers and posted calls are delivered only while the message loop runs, so a test that waits for
// a bubble to go or a sheet to close has to pump it here.
void runFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The text character is 0, so a shortcut sent this way can be recognised only by its key code and
// modifiers.
juce::KeyPress ctrl (char letter, bool shift = false)
{
    return juce::KeyPress (letter, juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0), 0);
}

// Key code and text character are the same value here, as the letter keys are also tested with
// characters outside ASCII.
juce::KeyPress plain (juce::juce_wchar c)
{
    return juce::KeyPress ((int) c, juce::ModifierKeys(), c);
}

TEST (ConsoleFrame, OpensAtItsSizeWithinItsLimitsAndRatio)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;

    // The ratio 1672 / 941 is about 1.7768, so a width of 1024 asks for a height of 576.3, and
    // whole pixels make that 576. The limits below are rounded the same way: 960 gives 540.3 and
    // 2048 gives 1152.6, hence 540 and 1153.
    EXPECT_EQ (console.getWidth(), 1024);
    EXPECT_EQ (console.getHeight(), 576);
    EXPECT_TRUE (console.isResizable());

    auto* limits = console.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 960);
    EXPECT_EQ (limits->getMinimumHeight(), 540);
    EXPECT_EQ (limits->getMaximumWidth(), 2048);
    EXPECT_EQ (limits->getMaximumHeight(), 1153);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1672.0 / 941.0);
    EXPECT_EQ (console.getCanvas().getWidth(), 1672);
    EXPECT_EQ (console.getCanvas().getHeight(), 941);
    // The sink holds a function pointer, and with a Console up it must already point at
    // writeGpuLog.
    EXPECT_EQ (lanternfell::gpuLogSink().load(), &lanternfell::writeGpuLog);

    // A size request outside the limits lands inside them, at the ratio.
    console.setBoundsConstrained ({ 0, 0, 4000, 3000 });
    EXPECT_LE (console.getWidth(), 2048);
    EXPECT_LE (console.getHeight(), 1153);
    // Whole-pixel sizes cannot hit the ratio exactly, hence the tolerance: 2048 x 1153 gives
    // 1.7762 against 1.7768.
    EXPECT_NEAR ((double) console.getWidth() / console.getHeight(), 1672.0 / 941.0, 0.01);
}

TEST (ConsoleFrame, ScalesTheCanvasAndLetterboxesTheRest)
{
    struct Case
    {
        int w, h;
        float scale, x0, y0;
    };

    // The tighter side sets the scale and the spare room is split evenly: 2000 x 941 stays at 1.0
    // with (2000 - 1672) / 2 = 164 on the left. Origins are whole pixels, so (1200 - 941) / 2 =
    // 129.5 becomes 130. At 1024 x 576 the scaled canvas is 576.3 high, a fraction more than the
    // window, and the scale still follows the width with no offset.
    const Case cases[] = {
        { 1672, 941, 1.0f, 0.0f, 0.0f },
        { 2000, 941, 1.0f, 164.0f, 0.0f },
        { 1024, 576, 1024.0f / 1672.0f, 0.0f, 0.0f },
        { 1672, 1200, 1.0f, 0.0f, 130.0f },
        { 2048, 1153, 2048.0f / 1672.0f, 0.0f, 0.0f },
    };

    test::ConsoleRig rig;
    auto& console = *rig.console;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        // The arithmetic is checked by itself first, then through the transform the Console gives
        // its canvas, so a failure tells which of the two is wrong.
        EXPECT_FLOAT_EQ (face::CanvasSize::scale (c.w, c.h), c.scale);
        EXPECT_EQ (face::CanvasSize::originFor (c.w, c.h), juce::Point<float> (c.x0, c.y0));

        // setSize does not go through the constrainer, which is what lets the test reach sizes off
        // the ratio such as 1672 x 1200.
        console.setSize (c.w, c.h);
        const auto transform = console.getCanvas().getTransform();
        // mat00 is the horizontal scale; mat02 and mat12 are the x and y translation.
        EXPECT_FLOAT_EQ (transform.mat00, c.scale);
        EXPECT_FLOAT_EQ (transform.mat02, c.x0);
        EXPECT_FLOAT_EQ (transform.mat12, c.y0);
        EXPECT_EQ (face::CanvasSize::originFor (console.getWidth(), console.getHeight()), juce::Point<float> (c.x0, c.y0));
    }
}

/** The colour of a pixel of the Console painted on its own (the canvas left out). */
juce::Colour letterboxPixel (Console& console, int x, int y)
{
    // The image starts cleared to transparent, so a pixel that is still transparent afterwards is
    // one the Console did not paint.
    juce::Image image (juce::Image::ARGB, console.getWidth(), console.getHeight(), true);
    juce::Graphics g (image);
    test::paintOnly (console, g);
    return image.getPixelAt (x, y);
}

TEST (ConsoleFrame, PaintsTheLetterboxBlackAndNothingAtTheCanvasRatio)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;

    // The canvas spans x = 164 to 1835 at this size. Pixels 10 and 1990 lie in the two bars, while
    // 1000 lies under the canvas, where the Console must leave the pixel alone.
    console.setSize (2000, 941);
    EXPECT_EQ (letterboxPixel (console, 10, 400), juce::Colour (0xff000000));
    EXPECT_EQ (letterboxPixel (console, 1990, 400), juce::Colour (0xff000000));
    EXPECT_TRUE (letterboxPixel (console, 1000, 400).isTransparent());

    // 1672 x 942 has one row to spare and 1024 x 576 is a fraction too short for its canvas.
    // Neither rounding remainder may show up as a black line, so opposite corners are probed.
    for (const auto& size : { juce::Point<int> (1672, 941), juce::Point<int> (1672, 942), juce::Point<int> (1024, 576) })
    {
        console.setSize (size.x, size.y);
        EXPECT_TRUE (letterboxPixel (console, 0, 0).isTransparent()) << size.toString();
        EXPECT_TRUE (letterboxPixel (console, size.x - 1, size.y - 1).isTransparent()) << size.toString();
    }
}

TEST (ConsoleFrame, UndoAndRedoKeysStepTheHistory)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;
    auto& snapshots = rig.processor->getSnapshots();
    auto& gain = rig.parameter (ids::preampGain);
    const auto before = gain.getValue();

    // The new value is chosen on the far side of 0.5 from the old one, so the edit is a real
    // change whatever the parameter starts at.
    gain.setValueNotifyingHost (before > 0.5f ? 0.1f : 0.9f);
    const auto after = gain.getValue();
    // Committing by hand makes the edit a history step at once, without running the message loop.
    snapshots.commitLive();
    ASSERT_TRUE (snapshots.canUndo());

    EXPECT_TRUE (test::pressKey (console, ctrl ('z')));
    EXPECT_FLOAT_EQ (gain.getValue(), before);
    EXPECT_TRUE (snapshots.canRedo());

    EXPECT_TRUE (test::pressKey (console, ctrl ('y')));
    EXPECT_FLOAT_EQ (gain.getValue(), after);

    // This undo gives the Ctrl+Shift+Z below something to redo, since the Ctrl+Y above has already
    // used up the first step.
    EXPECT_TRUE (test::pressKey (console, ctrl ('z')));
    EXPECT_TRUE (test::pressKey (console, ctrl ('z', true)));
    EXPECT_FLOAT_EQ (gain.getValue(), after);

    // With nothing left to redo the key is still taken.
    EXPECT_TRUE (test::pressKey (console, ctrl ('y')));
    EXPECT_FLOAT_EQ (gain.getValue(), after);
}

TEST (ConsoleFrame, FullScreenKeysChangeNothingInAPlugIn)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;

    // A rig built without a wrapper type behaves as a plug-in. Both full-screen keys are still
    // reported as taken, though no component enters kiosk mode.
    EXPECT_TRUE (test::pressKey (console, ctrl ('f')));
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    EXPECT_TRUE (test::pressKey (console, juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    // With no sheet open Escape has nothing to close, so it is reported as not taken. The sheet
    // test below covers the opposite case.
    EXPECT_FALSE (test::pressKey (console, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (console.getConstrainer()->getMaximumWidth(), 2048);
}

TEST (ConsoleFrame, LetterKeysSwitchRegistersOnBothLayouts)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;
    auto& snapshots = rig.processor->getSnapshots();

    // The hex values are what a second keyboard layout sends for the same keys: 0x0418 selects
    // slot 1 just as 'b' does. The capital 'C' and the pair 0x0424 and 0x0444, both slot 0, show
    // that case does not matter. The list starts away from slot 0, so the first press has to move
    // something, and it ends on slot 0, which the checks after the loop rely on.
    const std::pair<juce::juce_wchar, int> keys[] = { { 'b', 1 }, { 'C', 2 }, { 'd', 3 }, { 'a', 0 },
                                                      { 0x0418, 1 }, { 0x0421, 2 }, { 0x0412, 3 }, { 0x0424, 0 },
                                                      { 0x0444, 0 } };

    for (const auto& [key, slot] : keys)
    {
        EXPECT_TRUE (test::pressKey (console, plain (key)));
        EXPECT_EQ (snapshots.getActiveSlot(), slot) << (int) key;
        // The register keys start at index 2 of the section's recall keys, so slot 1 lights key 3.
        EXPECT_TRUE (console.findSection<face::ToneSection>()->getRecallKey (2 + slot).isOn());
    }

    // With a modifier held the letters are not the face's.
    EXPECT_FALSE (test::pressKey (console, juce::KeyPress ('b', juce::ModifierKeys::altModifier, 'b')));
    // A capital letter alone is accepted above; here it is the held Shift that makes the Console
    // refuse it.
    EXPECT_FALSE (test::pressKey (console, juce::KeyPress ('b', juce::ModifierKeys::shiftModifier, 'B')));
    EXPECT_EQ (snapshots.getActiveSlot(), 0);
    EXPECT_FALSE (test::pressKey (console, plain ('q')));
}

/** A product's section that takes the Q and A keys. */
struct KeyedSection : face::Section
{
    using Section::Section;
    bool keyPressed (const juce::KeyPress& key) override
    {
        // The key is stored before the answer is worked out, so the list also holds keys the
        // section turns down.
        keys.add (key);
        return key.getTextCharacter() == 'q' || key.getTextCharacter() == 'a';
    }
    juce::Array<juce::KeyPress> keys;
};

/** A product's face: it adds its sections as the product's editor does. */
struct ProductConsole : Console
{
    using Console::Console;
    using Console::addSection;
};

TEST (ConsoleFrame, TheProductHearsKeysBeforeTheLetters)
{
    auto processor = test::makeProcessor();
    // The processor is declared first and so destroyed last, because the Console refers to it for
    // its whole life.
    ProductConsole console (*processor, std::make_unique<face::BlankPicture>(), test::testPlaces(), {});
    auto& product = console.addSection<KeyedSection>();

    EXPECT_TRUE (test::pressKey (console, plain ('q')));
    EXPECT_TRUE (test::pressKey (console, plain ('a')));
    EXPECT_EQ (processor->getSnapshots().getActiveSlot(), 0);
    // The section refuses 'b', so the key goes on to the Console's own letters and selects slot 1.
    EXPECT_TRUE (test::pressKey (console, plain ('b')));
    EXPECT_EQ (processor->getSnapshots().getActiveSlot(), 1);

    // Shortcuts with modifiers never reach it.
    test::pressKey (console, ctrl ('z'));
    test::pressKey (console, juce::KeyPress ('x', juce::ModifierKeys::altModifier, 'x'));
    // The three are 'q', 'a' and the refused 'b'; neither Ctrl+Z nor Alt+X was offered to the
    // section.
    EXPECT_EQ (product.keys.size(), 3);
}

TEST (ConsoleFrame, GTogglesTheGateAndSaysSoForAMoment)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;
    auto& gate = rig.parameter (ids::gateOn);
    // The gate is switched off first so that the first press must turn it on, whatever the default
    // is.
    gate.setValueNotifyingHost (0.0f);

    EXPECT_TRUE (test::pressKey (console, plain ('g')));
    EXPECT_GT (gate.getValue(), 0.5f);
    EXPECT_EQ (console.getNameTag().getText(), "GATE ON");
    EXPECT_TRUE (console.getNameTag().isVisible());

    runFor (1000);
    // This is the second layout's character for the same key, so it toggles the gate back off.
    EXPECT_TRUE (test::pressKey (console, plain (0x041f)));
    EXPECT_LT (gate.getValue(), 0.5f);
    EXPECT_EQ (console.getNameTag().getText(), "GATE OFF");

    // The first bubble's timer must not cut the second one short.
    runFor (800);
    EXPECT_TRUE (console.getNameTag().isVisible());
    EXPECT_EQ (console.getNameTag().getText(), "GATE OFF");
    runFor (1000);
    EXPECT_FALSE (console.getNameTag().isVisible());
}

TEST (ConsoleFrame, ASecondSheetReplacesTheFirstAndClosingAfterTheConsoleDoesNothing)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;

    auto first = std::make_unique<juce::Component>();
    first->setSize (200, 100);
    // A SafePointer turns null when its component is deleted, which lets the test see the
    // content's end after ownership has moved into the sheet.
    juce::Component::SafePointer<juce::Component> firstContent (first.get());
    console.showSheet (std::move (first));
    ASSERT_NE (test::sheetOf (console), nullptr);
    EXPECT_EQ (test::sheetOf (console)->getBounds(), console.getLocalBounds());

    auto second = std::make_unique<juce::Component>();
    second->setSize (200, 100);
    console.showSheet (std::move (second));
    // The message loop has not run since the second sheet was shown, so the first one must have
    // been destroyed within showSheet itself.
    EXPECT_EQ (firstContent.getComponent(), nullptr);

    console.setSize (1200, 675);
    EXPECT_EQ (test::sheetOf (console)->getBounds(), console.getLocalBounds());

    // Dismissing only posts the close: the sheet is still there straight afterwards and goes once
    // the loop runs. That way the sheet is not deleted while its own callback is executing.
    test::sheetOf (console)->onDismiss();
    EXPECT_NE (test::sheetOf (console), nullptr);
    runFor (50);
    EXPECT_EQ (test::sheetOf (console), nullptr);

    // Escape closes the sheet wherever the keyboard is on the face (a menu
    // that opened it hands the keyboard back to the face, not to the sheet).
    console.showSheet (std::make_unique<juce::Component>());
    EXPECT_TRUE (test::pressKey (console, juce::KeyPress (juce::KeyPress::escapeKey)));
    runFor (50);
    EXPECT_EQ (test::sheetOf (console), nullptr);

    // A dismissal posted just before the Console goes finds nothing to do.
    console.showSheet (std::make_unique<juce::Component>());
    test::sheetOf (console)->onDismiss();
    // The Console is destroyed before the loop runs, so the posted close arrives without its
    // target and must not touch it.
    rig.console.reset();
    runFor (50);
}

TEST (ConsoleFrame, TheBadgeNamesTheFormatAsHostsDo)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        const char* format;
    };

    // Our CLAP wrapper runs the processor as JUCE's "Undefined" type.
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Undefined, "CLAP" },
                           Case { juce::AudioProcessor::wrapperType_VST3, "VST3" },
                           Case { juce::AudioProcessor::wrapperType_Standalone, "Standalone" } })
    {
        test::ConsoleRig rig (c.wrapper);
        quorvane::appkit::VersionBadge* badge = nullptr;

        // The badge is looked for among the Console's direct children, so moving it into the
        // canvas would make this search come up empty.
        for (auto* child : rig.console->getChildren())
            if (auto* found = dynamic_cast<quorvane::appkit::VersionBadge*> (child))
                badge = found;

        ASSERT_NE (badge, nullptr) << c.format;
        EXPECT_EQ (badge->getFormatName(), c.format);
        EXPECT_TRUE (badge->getTooltip().contains (juce::String ("(") + c.format + ")")) << badge->getTooltip();
        // The caption is the processor's name, two spaces, then the format; whatever follows is
        // left open.
        EXPECT_TRUE (rig.processor->editorCaption().startsWith (rig.processor->getName() + "  " + c.format));
    }
}

TEST (ConsoleFrame, TheLegendsShowLoadAndNoMemoryInAPlugIn)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;
    auto& status = *console.findSection<face::StatusSection>();

    // Eight ticks stand for two seconds at 4 Hz, driven by hand so the test does not wait for a
    // timer.
    for (int tick = 0; tick < 8; ++tick)
        test::tick (console);

    EXPECT_EQ (status.getLoadLegend().getTitle(), "CPU");
    EXPECT_EQ (status.getLoadLegend().getValue(), "0%");
    EXPECT_EQ (status.memoryFigure(), 0.0);
    EXPECT_FALSE (status.getMemLegend().isVisible());
    EXPECT_EQ (status.getVersionLegend().getValue(), "v1.0.0");
}

TEST (ConsoleFrame, TheStandaloneProgramShowsItsResidentMemory)
{
    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_Standalone);
    auto& console = *rig.console;
    auto& status = *console.findSection<face::StatusSection>();

    const auto mem = status.memoryFigure();
    // The real figure depends on the process and the machine, so the bounds only rule out zero and
    // nonsense.
    EXPECT_GT (mem, 1.0);
    EXPECT_LT (mem, 100000.0);

    test::tick (console);
    EXPECT_TRUE (status.getMemLegend().isVisible());
    EXPECT_EQ (status.getMemLegend().getTitle(), "MEM");
    EXPECT_TRUE (status.getMemLegend().getValue().endsWith (" MB") || status.getMemLegend().getValue().endsWith (" GB"));

    // The widest figures stay on their plates: drawn with room around, no ink lands beside them.
    for (auto* legend : { &status.getMemLegend(), &status.getLoadLegend() })
    {
        legend->setTexts (legend->getTitle(), legend == &status.getLoadLegend() ? "100%" : "1023 MB");
        // The legend is drawn 60 pixels in from each side. For a legend of width w, columns 57 to
        // w + 62 are exempt, which forgives 3 pixels of overhang at either edge.
        constexpr int margin = 60, slack = 3;
        juce::Image image (juce::Image::ARGB, legend->getWidth() + 2 * margin, legend->getHeight(), true);
        {
            // The inner scope ends the Graphics before any pixel is read back.
            juce::Graphics g (image);
            g.setOrigin ({ margin, 0 });
            // Calling paint directly avoids the clipping to the component's bounds that normal
            // painting applies, which would hide the very overflow being counted.
            legend->paint (g);
        }

        int inkBeside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if ((x < margin - slack || x >= margin + legend->getWidth() + slack) && image.getPixelAt (x, y).getAlpha() > 0)
                    ++inkBeside;

        EXPECT_EQ (inkBeside, 0) << legend->getTitle();
    }
}

TEST (ConsoleFrame, TheStandaloneProgramSetsStereoSpaceOnceAndAPlugInNever)
{
    {
        // This rig lives in its own block so that the plug-in's Console and processor are gone
        // before the standalone ones are made.
        test::ConsoleRig rig;
        EXPECT_FALSE (rig.processor->getParameterState().state.hasProperty ("stereoSpaceSet"));
    }

    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_Standalone);
    auto& state = rig.processor->getParameterState();
    EXPECT_TRUE ((bool) state.state.getProperty ("stereoSpaceSet"));
    // The parameter stores a 0 to 1 value, so it is converted back to its own range before being
    // compared with 2.
    EXPECT_FLOAT_EQ (rig.parameter (ids::stereoMode).convertFrom0to1 (rig.parameter (ids::stereoMode).getValue()), 2.0f);

    // Once set, a later face leaves the user's choice alone.
    rig.parameter (ids::stereoMode).setValueNotifyingHost (0.0f);
    // Only the face is replaced. The processor keeps its state, including the property that marks
    // the choice as made, and the new Console has to respect it.
    rig.console.reset();
    rig.console = std::make_unique<Console> (*rig.processor, std::make_unique<face::BlankPicture>(), test::testPlaces(),
                                             face::Look {});
    EXPECT_FLOAT_EQ (rig.parameter (ids::stereoMode).getValue(), 0.0f);
}

} // namespace

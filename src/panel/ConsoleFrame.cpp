// The frame of the Console: scaling into the window, the letterbox, the
// shortcuts, full screen, the sheet, the hint bubble and the 4 Hz legends.
#include "panel/Console.h"

#include "panel/sections/DriveSection.h"
#include "panel/sections/EffectsSection.h"
#include "panel/sections/LevelsSection.h"
#include "panel/sections/StatusSection.h"
#include "panel/sections/TunerSection.h"
#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/identity/ProductIdentity.h"
#include "core/presets/Presets.h"

#include <cmath>

namespace tamsvik::face
{

// Fits the whole canvas into the component, by width unless the height falls more than a pixel
// short. For a canvas of 1000 by 500, a window of 800 by 399 still scales by 0.8, while 800 by 398
// scales by 398 / 500 = 0.796. The spare pixel keeps rounded window sizes from flipping the fit.
float CanvasSize::scale (int componentWidth, int componentHeight) noexcept
{
    const auto w = (float) componentWidth, h = (float) componentHeight;
    const auto byWidth = w / (float) width;
    return h + 1.0f >= byWidth * (float) height ? byWidth : h / (float) height;
}

juce::Point<float> CanvasSize::originFor (int componentWidth, int componentHeight) noexcept
{
    const auto s = scale (componentWidth, componentHeight);
    // The tolerance in scale can make the canvas up to a pixel taller than the window, and the
    // clamp keeps that from giving a negative origin. Rounding puts the canvas on whole pixels.
    return { (float) juce::roundToInt (juce::jmax (0.0f, ((float) componentWidth - (float) width * s) / 2.0f)),
             (float) juce::roundToInt (juce::jmax (0.0f, ((float) componentHeight - (float) height * s) / 2.0f)) };
}

juce::Point<float> Console::canvasOrigin() const noexcept
{
    return CanvasSize::originFor (getWidth(), getHeight());
}

void Console::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto s = CanvasSize::scale (getWidth(), getHeight());

    // With no bar wider than a pixel there is nothing to fill.
    if (w <= (float) CanvasSize::width * s + 1.0f && h <= (float) CanvasSize::height * s + 1.0f)
        return;

    const auto origin = canvasOrigin();
    g.saveState();
    // The area left out is a pixel smaller on each side than the canvas, so the black runs
    // slightly under its edge and no seam shows where the scaled size is fractional.
    g.excludeClipRegion (juce::Rectangle<float> (origin.x + 1.0f, origin.y + 1.0f,
                                                 juce::jmax (0.0f, (float) CanvasSize::width * s - 2.0f),
                                                 juce::jmax (0.0f, (float) CanvasSize::height * s - 2.0f))
                             .toNearestInt());
    g.fillAll (palette::black);
    g.restoreState();
}

void Console::resized()
{
    const auto s = CanvasSize::scale (getWidth(), getHeight());
    const auto origin = canvasOrigin();
    // Scaling comes first and the translation second, because the origin is already in window
    // pixels. paint uses the same scale and origin, which keeps the bars against the canvas.
    canvas.setTransform (juce::AffineTransform::scale (s).translated (origin));

    sectionList.canvasResized();

    // The sheet is a child of the Console, not of the canvas, so it covers the bars too and is not
    // scaled.
    if (sheet != nullptr)
        sheet->setBounds (getLocalBounds());
}

//==============================================================================
namespace
{
    juce::juce_wchar upperKey (const juce::KeyPress& key)
    {
        // The typed character is preferred because it carries the keyboard layout, and the key
        // code stands in when there is none. A lower-case 0x0444 becomes 0x0424 and so selects
        // register 0.
        const auto text = key.getTextCharacter();
        const auto code = text != 0 ? text : (juce::juce_wchar) key.getKeyCode();

        // The C library's case mapping knows no Cyrillic without a locale.
        if (code >= 0x0430 && code <= 0x044f)
            return code - 0x20;

        return juce::CharacterFunctions::toUpperCase (code);
    }

    int registerOfKey (juce::juce_wchar c)
    {
        // The Latin letters and the Cyrillic ones on the same keys of a Russian layout.
        switch (c)
        {
            case 'A': case 0x0424: return 0;
            case 'B': case 0x0418: return 1;
            case 'C': case 0x0421: return 2;
            case 'D': case 0x0412: return 3;
            default: return -1;
        }
    }
} // namespace

bool Console::keyPressed (const juce::KeyPress& key)
{
    // Wherever the keyboard is on the face, Escape closes an open sheet first.
    if (sheet != nullptr && sheet->keyPressed (key))
        return true;

    const auto mods = key.getModifiers();
    // The shortcuts go by key code, since with Ctrl held the text character may be a control
    // character instead of the letter.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const auto ctrl = mods.isCtrlDown() || mods.isCommandDown();

    // Redo has to be tested before undo, because Ctrl+Shift+Z would also pass the plain Ctrl+Z
    // test below.
    if (ctrl && ((letter == 'Z' && mods.isShiftDown()) || letter == 'Y'))
    {
        undoOrRedo (true);
        return true;
    }

    if (ctrl && letter == 'Z')
    {
        undoOrRedo (false);
        return true;
    }

    if ((ctrl && letter == 'F') || key.getKeyCode() == juce::KeyPress::F11Key)
    {
        setFullScreen (! isFullScreen());
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey && isFullScreen())
    {
        setFullScreen (false);
        return true;
    }

    // From here on only unmodified keys count. Returning false leaves other combinations to the
    // parent or the host.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    // The sections get a plain key before the register and gate letters do, so a section can claim
    // one of those letters for itself.
    if (sectionList.keyPressed (key))
        return true;

    const auto c = upperKey (key);

    if (const auto slot = registerOfKey (c); slot >= 0)
    {
        closePendingBatch();
        auto& snapshots = surface.getSnapshots();

        // The key counts as handled even when no switch happens, as when the manager is busy or
        // the register is already active.
        if (! snapshots.isBusy() && slot < snapshots.getSlotCount() && slot != snapshots.getActiveSlot())
            snapshots.switchTo (slot);

        return true;
    }

    if (c == 'G' || c == 0x041f)
    {
        const bool wasOn = parameterValue (ids::gateOn) > 0.5f;
        setParameter (ids::gateOn, wasOn ? 0.0f : 1.0f);
        const auto gate = levels->getGateLegend().getBounds().toFloat();
        // The message reads the parameter back after setting it, so it reports the state that
        // actually holds.
        sayForAMoment ({ gate.getCentreX(), gate.getY() - 22.0f },
                       parameterValue (ids::gateOn) > 0.5f ? "GATE ON" : "GATE OFF");
        return true;
    }

    return false;
}

void Console::closePendingBatch()
{
    editBatch.close();
}

void Console::undoOrRedo (bool redo)
{
    // The batch is closed before the history moves, so no edit is still being gathered across an
    // undo or redo.
    closePendingBatch();
    auto& snapshots = surface.getSnapshots();

    if (redo)
        snapshots.redo();
    else
        snapshots.undo();
}

//==============================================================================
void Console::sayForAMoment (juce::Point<float> at, const juce::String& text)
{
    showTag (at, text);
    ++sayCounter;

    // Restarting the one hide timer keeps an earlier message from cutting a newer one short.
    bubbleHide.callback = [this] { nameTag.showAt ({}, {}); };
    // The message stays for 1.5 seconds. After stops its own timer on the first tick, so the hide
    // runs once.
    bubbleHide.startTimer (1500);
}

void Console::showTag (juce::Point<float> canvasPoint, const juce::String& text)
{
    // Callers give canvas coordinates, but the tag lives in the Console's space. At scale 0.8 and
    // origin (0, 20), canvas point (100, 50) lands at (80, 60). An empty text is how callers hide
    // the tag.
    nameTag.showAt (canvasPoint.transformedBy (canvas.getTransform()), text);

    if (text.isNotEmpty())
        nameTag.toFront (false);
}

//==============================================================================
void Console::parentHierarchyChanged()
{
    // The window can be found only once the Console has been placed in it, hence the work here. In
    // a plugin the window belongs to the host and is left alone.
    if (! isStandalone())
        return;

    const auto* row = findProductRow (surface.getProduct().name);

    if (row == nullptr || juce::String::fromUTF8 (row->displayName).isEmpty())
        return;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (row->title());
}

void Console::setFullScreen (bool on)
{
    if (isStandalone())
        fullScreenMode.set (on, standaloneHooks().saveWindowPosition);
}

bool Console::isFullScreen() const noexcept
{
    return fullScreenMode.isOn();
}

StandaloneHooks& standaloneHooks()
{
    // One set of hooks serves the whole process. It is built on the first call and returned by
    // reference, so the standalone can fill it in and every Console sees the result.
    static StandaloneHooks hooks;
    return hooks;
}

//==============================================================================
void Console::showSheet (std::unique_ptr<juce::Component> content)
{
    // Only one sheet exists at a time, and the old one is destroyed before its successor is built.
    sheet.reset();
    sheet = std::make_unique<Sheet> (std::move (content));
    sheet->onDismiss = [weak = juce::WeakReference<Console> (this)]
    {
        // The dismissal is called from the sheet's own code, so deleting the sheet here would pull
        // the running callback from under itself. The reset is posted instead, and the weak
        // reference covers a Console that goes first.
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* console = weak.get())
            {
                console->sheet.reset();

                // Focus returns to the Console so that its keyboard shortcuts work again.
                if (console->isShowing())
                    console->grabKeyboardFocus();
            }
        });
    };

    addAndMakeVisible (*sheet);
    sheet->toFront (false);
    sheet->setBounds (getLocalBounds());
    sheet->setWantsKeyboardFocus (true);

    if (sheet->isShowing())
        sheet->grabKeyboardFocus();
}

void Console::learnGate()
{
    levels->learnGate();
}

void Console::stopLearningGate()
{
    levels->stopLearningGate();
}

//==============================================================================
void Console::timerCallback()
{
    // A minimised window draws nothing, and its legends wait for it.
    if (minimisedWatch.poll())
        return;

    // The preset menu's refresh also calls this method directly, so these steps must not assume
    // that a timer period has passed.
    status->refreshVersion();
    status->refreshPreset();
    drive->refresh();
    status->refreshLoad();
    sectionList.tick();
}

} // namespace tamsvik::face

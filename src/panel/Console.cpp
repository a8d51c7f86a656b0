/*
 * Builds the amp face and connects it to the processor. The constructor first brings the channel
 * into force, then places the sections on a canvas of fixed design size, binds them, and starts
 * the timers. From then on clicks reach the Console through callbacks set on the widgets, history
 * and engine changes arrive through the subscriptions, and two timers poll the rest. The section
 * pointers are borrowed from the section list and stay null until their section is added, so the
 * set-up steps depend on their order.
 */
#include "panel/Console.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/identity/ProductIdentity.h"
#include "core/presets/Presets.h"
#include "core/settings/SettingsStore.h"
#include "drive/GpuLog.h"
#include "panel/sections/DriveSection.h"
#include "panel/sections/EffectsSection.h"
#include "panel/sections/LevelsSection.h"
#include "panel/sections/StatusSection.h"
#include "panel/sections/TunerSection.h"
#include "face/UnitValue.h"

namespace tamsvik::face
{
namespace
{
    // The presets need the engine's host to be a PresetHost as well, which the cast finds out at
    // run time. Without an engine or such a host the result is null, and the status section is
    // handed that null.
    std::unique_ptr<channels::Presets> presetsOf (channels::Engine* engine)
    {
        if (engine == nullptr)
            return {};

        auto* presetHost = dynamic_cast<channels::PresetHost*> (&engine->getHost());

        if (presetHost == nullptr)
            return {};

        return std::make_unique<channels::Presets> (engine->getHost(), *presetHost, engine->channels);
    }

    /** The maker's and the product's caption of a build name. */
    std::pair<juce::String, juce::String> captionsOf (const Product& product)
    {
        if (const auto* row = findProductRow (product.name))
            return { juce::String::fromUTF8 (row->maker).toUpperCase(),
                     spacedCapitals (juce::String::fromUTF8 (row->displayName)).toUpperCase() };

        return { "VELMORA", spacedCapitals (product.name).toUpperCase() };
    }
} // namespace

// Members initialise in the order of their declaration: the engine comes from the surface, and the
// channels and presets from the engine, so these four must stay declared in that order.
Console::Console (EditorSurface& surfaceToUse, std::unique_ptr<Picture> pictureToUse, const Places& placesToUse,
                  const Look& lookToUse)
    : juce::AudioProcessorEditor (surfaceToUse.audioProcessor()),
      surface (surfaceToUse),
      engine (surface.getChannelEngine()),
      channels (engine != nullptr ? &engine->channels : nullptr),
      presets (presetsOf (engine)),
      places (placesToUse),
      picture (std::move (pictureToUse)),
      faceName (lookToUse.faceName),
      look (lookToUse),
      editBatch (surface.getSnapshots()),
      channelRefresh ({ [this] { return channelIsSettled(); },
                        [this]
                        {
                            // The setting is read when the refresh runs, not when it is posted, so
                            // a change of the DRIVE mode in between counts.
                            reapplyChannel (surface, driveStepsOn);
                            bindToneKnobs();
                        } })
{
    jassert (picture != nullptr);

    // The assertion stops only debug builds; the blank picture keeps the later dereferences valid
    // in release builds.
    if (picture == nullptr)
        picture = std::make_unique<BlankPicture>();

    webLook.base = look.accentColour;

    // The windscreen reports a GPU view that cannot start into the product's log.
    lanternfell::gpuLogSink().exchange (&lanternfell::writeGpuLog);

    // Everything the face sets up from here on is one programmatic change.
    const SnapshotManager::Batch batch (surface.getSnapshots());
    // Read before the smoothing is applied and the drive section is built, as the section takes
    // the value as an argument.
    driveStepsOn = (bool) quorvane::appkit::SettingsStore::forProduct (surface.getProduct()).read ("drive_steps", false);

    if (channels != nullptr)
    {
        channels->refreshCabFiles();
        // The device is matched first, its result goes to the switches, and the channel is applied
        // last. Unlike reapplyChannel, this matches even when a channel node already exists.
        engine->writeSwitches (channels->matchDeviceToChannel());
        channels->applyChannel();
    }

    applyPreampSmoothing();

    // A new stand-alone session starts in stereo space.
    if (isStandalone())
        startInStereoSpace();

    // The order matters: placeWidgets sets the section pointers that bindWidgets and placeLegends
    // dereference, and startTimers runs the first tick at once.
    buildMenus();
    placeWidgets();
    bindWidgets();
    placeLegends();
    startTimers();

    // The false leaves out nested children, so the Console hears only the mouse events of the
    // canvas itself here.
    canvas.addMouseListener (this, false);
    setWantsKeyboardFocus (true);
    startupStep.callback = [this]
    {
        // JUCE expects a component to be on screen when it grabs the focus, and a host may not
        // show the editor within 300 ms.
        if (isShowing())
            grabKeyboardFocus();

        checkCabFolder();
    };
    startupStep.startTimer (300);

    addChildComponent (nameTag);
    // Setting the size calls resized() synchronously, so this comes after the canvas and the
    // sections exist.
    sizeTheWindow();

    // Gathers the sprites and colours before an export can be posted below.
    keepWebLook();

    webRun.postFromEnvironment ([this] (const juce::File& folder) { exportForWeb (folder); });

    // A project that names a channel or cabinet this computer lacks says so over the face.
    if (engine != nullptr)
        addMissingFileBanner (*this, surface);
}

Console::~Console()
{
    // The history and the channel engine stop calling into the face before any of it goes.
    followed.reset();
    closePendingBatch();
    // The editor's look must be let go before the look object it may point to is destroyed.
    setLookAndFeel (nullptr);
    setFullScreen (false);
    canvas.removeMouseListener (this);
    stopTimer();
    pulse.stopTimer();
    after.stopTimer();
    startupStep.stopTimer();
    bubbleHide.stopTimer();

    // Members go in reverse order of declaration, so the section list would be destroyed before
    // the attachments and the sheet. Clearing both here ends them while the sections still exist.
    attachments.clear();
    sheet.reset();
}

void Console::startInStereoSpace()
{
    // A ValueTree copy refers to the same shared data, so the property set below lands in the
    // processor's state.
    auto state = surface.getParameterState().state;

    if (state.hasProperty ("stereoSpaceSet"))
        return;

    // The mark makes this a one-time step for a state: a later face on the same state returns
    // above and keeps the user's choice. The null undo manager keeps the mark out of any undo
    // history.
    state.setProperty ("stereoSpaceSet", true, nullptr);
    // Without the parameter the 0.0 is only a filler, as setParameter ignores an unknown id.
    setParameter (ids::stereoMode, parameter (ids::stereoMode) != nullptr
                                       ? parameter (ids::stereoMode)->convertTo0to1 (2.0f)
                                       : 0.0f);
}

void Console::sizeTheWindow()
{
    setResizable (true, true);
    setResizeLimits (CanvasSize::minimumWidth, CanvasSize::minimumHeight, CanvasSize::maximumWidth, CanvasSize::maximumHeight);

    // The limits are this ratio rounded to whole pixels: 1672 / 941 is about 1.7768, so a width of
    // 1024 gives 576.3, kept as 576, and 2048 gives 1152.6, kept as 1153.
    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio (CanvasSize::aspectRatio);

    setSize (CanvasSize::defaultWidth, CanvasSize::defaultHeight);
}

void Console::keepWebLook()
{
    faceSprites = { { "knob-drive", look.driveKnobSprite },
                    { "knob-tone", look.toneKnobSprite },
                    { "slider-cap", look.sliderCapSprite },
                    { "fader-cap", look.faderCapSprite } };

    // The lamps are named "lamp-0" to "lamp-3" by their index, so a lamp without an image leaves a
    // gap in the names and does not shift the others.
    for (int n = 0; n < 4; ++n)
        if (look.lampSprites[(size_t) n].isValid())
            faceSprites.emplace_back ("lamp-" + juce::String (n), look.lampSprites[(size_t) n]);

    webLook.driveKnobArt = look.driveKnobArt;
    webLook.toneKnobArt = look.toneKnobArt;
    webLook.accent = look.accentColour;
    webLook.title = look.secondColour;
    webLook.value = look.textColour;
}

//==============================================================================
void Console::placeWidgets()
{
    addAndMakeVisible (canvas);
    // The canvas keeps its design size whatever the editor's size, so its children are placed in
    // design coordinates.
    canvas.setBounds (0, 0, CanvasSize::width, CanvasSize::height);

    const auto [maker, product] = captionsOf (surface.getProduct());
    picture->setCaptions (maker, product);
    // The picture covers the whole canvas; clicks must pass through it to reach the canvas. It is
    // added first, so the sections lie above it.
    picture->setInterceptsMouseClicks (false, false);
    canvas.addAndMakeVisible (*picture);
    picture->setBounds (canvas.getLocalBounds());

    drive = &addSection<DriveSection> (driveStepsOn);
    drive->getKnob().onPopup = [this] { showDriveMenu(); };

    tone = &addSection<ToneSection>();
    tone->onLayout = [this] (const ChannelLayout& newLayout)
    {
        if (picture != nullptr)
            picture->setChannelLayout (newLayout);

        sectionList.layoutChanged (newLayout);
    };

    tone->getRecallKey (0).onClick = [this] { undoOrRedo (false); };
    tone->getRecallKey (1).onClick = [this] { undoOrRedo (true); };

    for (int r = 0; r < 4; ++r)
    {
        // Keys 0 and 1 are undo and redo, so register 0 sits on key 2 and register 3 on key 5. The
        // lambdas copy r, as the loop variable is gone when they run.
        auto& key = tone->getRecallKey (r + 2);
        key.onClick = [this, r] { selectRegisterKey (r); };
        key.onPopup = [this, r] (const juce::MouseEvent&) { showRegisterMenu (r); };
    }

    effects = &addSection<EffectsSection>();
    effects->getSlider (2).onPopup = [this] (const juce::MouseEvent&) { showCabinetMenu(); };
    effects->getReverbLegend().onClick = [this] (const juce::MouseEvent&) { showReverbMenu(); };
    effects->getDivisionLegend().onClick = [this] (const juce::MouseEvent&) { showDelayMenu(); };

    tuner = &addSection<TunerSection>();
    levels = &addSection<LevelsSection>();

    // Comes last because it refreshes the undo marks, register keys and tone knobs at once.
    followHistory();
}

void Console::followHistory()
{
    followed = std::make_unique<Subscriptions> (sectionContext());
    followed->occupy (surface.registerChangeSlot(), std::function<void()> ([this] { refreshHistory(); }));
    refreshHistory();

    if (engine != nullptr)
        followed->occupy (engine->onApplied, std::function<void()> ([this]
        {
            // The batch is opened only when the smoothing really has to change; the tone knobs are
            // bound again after every application either way.
            if (smoothingOutOfStep())
            {
                const SnapshotManager::Batch batch (surface.getSnapshots());
                syncSmoothing();
            }

            bindToneKnobs();
        }));
}

void Console::bindWidgets()
{
    after.callback = [this] { endTapSequence(); };
    cabinetsChanged();

    levels->getInputFader().onPopup = [this] (const juce::MouseEvent&) { showInputMenu(); };
    levels->getOutputFader().onPopup = [this] (const juce::MouseEvent&) { showOutputMenu(); };

    watchParameter (ids::cabOn, [this] (float) { cabinetSwitched(); });
    // The lever gets a function, not a number, so the text can follow the parameter during a drag.
    sayLever (levels->getInputFader(), "INPUT", [this] { return parameterValue (ids::inTrim); });
    sayLever (levels->getOutputFader(), "OUTPUT", [this] { return parameterValue (ids::outTrim); });
    tone->bindKeys();
    bindToneKnobs();
}

void Console::placeLegends()
{
    status = &addSection<StatusSection> (presets.get());
    status->getEmblem().onClick = [this] { openProductPage(); };
    // The badge becomes a child of the editor, not of the canvas, and stays hidden until something
    // shows it.
    addChildComponent (status->getBadge());
    status->getVersionLegend().onClick = [this] (const juce::MouseEvent&) { showAbout(); };
    status->getLoadLegend().onClick = [this] (const juce::MouseEvent&) { showLoadBreakdown(); };
    status->getPresetLegend().onClick = [this] (const juce::MouseEvent&) { showPresetMenu(); };

    auto& gateLegend = levels->getGateLegend();
    gateLegend.onClick = [this] (const juce::MouseEvent&) { showGateMenu(); };
    gateLegend.onDoubleClick = [this] (const juce::MouseEvent&) { learnGate(); };
    levels->getLimiterLegend().onClick = [this] (const juce::MouseEvent&) { showOutputMenu(); };
}

void Console::startTimers()
{
    // Called directly so that the read-outs are filled now and not 250 ms later, at the first 4 Hz
    // tick.
    timerCallback();
    startTimerHz (4);
    pulse.callback = [this] { applyMidiRemote(); };
    // MIDI remote changes are picked up on the message thread about every 10 ms, apart from the
    // slower read-outs.
    pulse.startTimerHz (100);
}

//==============================================================================
bool Console::isStandalone() const noexcept
{
    return surface.getWrapperType() == juce::AudioProcessor::wrapperType_Standalone;
}

juce::RangedAudioParameter* Console::parameter (const juce::String& id) const
{
    return id.isEmpty() ? nullptr : surface.getParameterState().getParameter (id);
}

void Console::setParameter (const juce::String& id, float normalised)
{
    // An unknown id does nothing, and a value outside the normalised range is clamped before the
    // host hears of it.
    if (auto* p = parameter (id))
        p->setValueNotifyingHost (unitClamp (normalised));
}

float Console::parameterValue (const juce::String& id) const
{
    if (auto* p = parameter (id))
        return p->convertFrom0to1 (p->getValue());

    // A missing parameter reads like a real value of 0; callers that must tell them apart check
    // parameter() first.
    return 0.0f;
}

} // namespace tamsvik::face

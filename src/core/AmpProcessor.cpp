/*
 * Wires the processor's parts together from a product descriptor, drives them from a 30 Hz timer
 * and answers the host and the editor. The parameter tree is the shared state: the snapshot,
 * cabinet and model parts are built around it. When a snapshot replaces it, syncFromState brings
 * those parts back in line. Later changes reach the capture player and cabinet stage through
 * syncModels, one step of each tick. Both paths take the captured block's set-up lock, and a
 * changed latency is reported to the host only after that lock is released.
 */
#include "core/AmpProcessor.h"

#include "core/Choices.h"
#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "core/ProcessorReads.h"
#include "core/channels/ChannelEngine.h"
#include "core/devices/DeviceScan.h"
#include "core/folders/ProductFolders.h"

namespace tamsvik
{
namespace
{
/** Guards of these ids keep the last finite value rather than the reset value. */
bool isSpecialGuard (const juce::String& id)
{
    for (const auto* special : { ids::octave, ids::filter, ids::chorus, ids::comp, ids::compThreshold, ids::compRatio })
        if (id == special)
            return true;

    return false;
}


SnapshotManager::Limits snapshotLimits()
{
    SnapshotManager::Limits limits;
    limits.slotCount = 4;
    limits.historyLimit = 64;
    // The manager is ticked once per 30 Hz timer tick, so 12 ticks last about 0.4 s.
    limits.settleTicks = 12;
    return limits;
}
} // namespace

juce::AudioProcessor::BusesProperties AmpProcessor::stereoBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// Members initialise in their declaration order in the header, so a part may only take references
// to parts declared above it, as cabinets does with parameters, snapshots, embeddedIrs and audio.
// The product is kept by pointer and must outlive the processor.
AmpProcessor::AmpProcessor (const Product& productToUse)
    : AudioProcessor (stereoBuses()),
      product (&productToUse),
      parameters (*this, nullptr, "state",
                  createLayout (productToUse, defaultStereoMode (productToUse, wrapperType, getTotalNumInputChannels()))),
      snapshots ([this] { return parameters.copyState(); },
                 [this] (const juce::ValueTree& tree)
                 {
                     // ValueTree handles share their data, so the copy keeps later parameter edits
                     // out of the tree that was handed in.
                     parameters.replaceState (tree.createCopy());
                     syncFromState();
                 },
                 snapshotLimits()),
      updateStore (prefs::UpdateStore::forProduct (productToUse.name)),
      updateChecker (makeUpdateConfig (productToUse, wrapperType == wrapperType_Standalone,
                                       [this] { return &updateStore->properties(); })),
      audio (stagesOf (productToUse)),
      tuner (*this, productToUse, audio.tunerRing(), parameters.getRawParameterValue (ids::tunerOn)),
      cabinets (*this, productToUse, parameters, snapshots, embeddedIrs, audio.cabinet()),
      models (*this, productToUse, parameters, snapshots)
{
    // Outside the tree, so the saved state never holds it.
    addParameter (bypass = new juce::AudioParameterBool (juce::ParameterID { ids::bypass, 1 }, "Bypass", false));

    levelCount.exchange (11);
    lastDerivedStereoMode = defaultStereoMode (productToUse, wrapperType, getTotalNumInputChannels());

    // Devices come before guards because buildGuards stores the default device once, as the reset
    // value of ids::preampDevice.
    setupDevices();
    buildGuards();
    bindAudioEngine();
    auto& block = models.getCapturedBlock();
    block.onLatencyChange = [this] { syncLatency(); };
    audio.setAmpModelStage (&block);

    // The factory receives this processor, so it runs after the devices, guards and audio bindings
    // are in place. A product may have no engine, which is why each use of the pointer tests it.
    if (product->makeEngine != nullptr)
        engine = product->makeEngine (*this);

    // From here on a change of device or measurement rewrites its labels.
    writeDeviceLabels (0, false);
    models.startLabels();

    // The factory impulse response that opens a new project.
    parameters.state.setProperty ("cab_opening", 29, nullptr);

    if (! restoreProductState (parameters.state))
        restoreUserCab (parameters.state);

    snapshots.reset();
    snapshots.onChanged = [this]
    {
        // Editor slots may be empty, and calling an empty std::function throws. The loop goes
        // through pointers to use the live members rather than copies.
        for (auto* slot : { &onRegisterChange, &onInputChange })
            if (*slot)
                (*slot)();
    };
    // Listening starts only after the constructor's own writes to the tree, so those do not mark
    // the cache as changed; the forced refresh on the next line builds it from the finished state.
    // The timer starts last, when everything it steps exists.
    parameters.state.addListener (this);
    refreshStateCache (true);
    startTimerHz (30);
}

AmpProcessor::~AmpProcessor()
{
    // Callbacks are cut off first, so that neither a tree change nor a tick can reach parts that
    // are being taken down.
    parameters.state.removeListener (this);
    stopTimer();

    // No job may outlive the members it can reach.
    cabinets.stopJobs();
    models.stopJobs();

    // The models member is declared after audio and so destroyed before it; clearing the stage
    // keeps the engine from holding a pointer to a dead block.
    audio.setAmpModelStage (nullptr);
    // Weak references to the processor turn null here, while its members are still alive.
    masterReference.clear();
    engine.reset();
}

juce::AudioProcessorValueTreeState::ParameterLayout AmpProcessor::createLayout (const Product& product, int stereoMode)
{
    LayoutDefaults defaults;

    if (product.fillDefaults != nullptr)
        product.fillDefaults (product, defaults);

    // Set after fillDefaults, so a product cannot override these two fields.
    defaults.stereoMode = stereoMode;
    defaults.isBass = product.isBass();

    auto layout = buildParameterLayout (product.name, defaults, product.factoryRoot);

    if (product.addParameters != nullptr)
        product.addParameters (product, layout);

    return layout;
}

int AmpProcessor::defaultStereoMode (const Product& product, WrapperType wrapper, int totalInputChannels) noexcept
{
    // Bass is tested first, so a bass product gets 0 even in the stand-alone program.
    if (product.isBass())
        return 0;

    if (wrapper == wrapperType_Standalone)
        return 2;

    return totalInputChannels >= 2 ? 1 : 0;
}

void AmpProcessor::setupDevices()
{
    setupDevices (device::scanDevices (product->name, product->gearClassMode, product->factoryRoot).packs());
}

void AmpProcessor::buildGuards()
{
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        // Bypass lives outside the tree, so its lookup gives null and it gets no guard.
        auto* value = parameters.getRawParameterValue (ranged->getParameterID());

        if (value == nullptr)
            continue;

        ParameterGuard guard;
        guard.value = value;
        // Raw values are in plain units while resetValueFor is normalised, so it is converted
        // back: a reverb mix of 30 is normalised there and becomes 30 again here.
        guard.resetValue = ranged->convertFrom0to1 (resetValueFor (*ranged));
        guard.special = isSpecialGuard (ranged->getParameterID());
        // Gives the guard a value to fall back on before it has seen a good one.
        guard.lastGood = guard.resetValue;
        guards.push_back (guard);
    }
}

float AmpProcessor::resetValueFor (const juce::RangedAudioParameter& parameter) const
{
    const auto id = parameter.getParameterID();

    if (id == ids::preampDevice)
        return parameter.convertTo0to1 ((float) juce::jmax (0, models.getDefaultDevice()));
    // Resets to 0 even where defaultStereoMode chose 1 or 2 for a new processor.
    if (id == ids::stereoMode)
        return parameter.convertTo0to1 (0.0f);
    // indexOf gives -1 for a name not in the list; jmax turns that into the first type.
    if (id == ids::reverbType)
        return parameter.convertTo0to1 ((float) juce::jmax (0, choices::reverbTypes.indexOf ("Plate")));
    if (id == ids::reverbMix)
        return parameter.convertTo0to1 (30.0f);
    if (id == ids::delayMix)
        return parameter.convertTo0to1 (0.0f);

    return parameter.getDefaultValue();
}

//==============================================================================
void AmpProcessor::timerCallback()
{
    for (const auto step : { TimerStep::channels, TimerStep::snapshots, TimerStep::deviceRestore, TimerStep::models,
                             TimerStep::tuner, TimerStep::labels, TimerStep::stateCache })
    {
        if (onTimerStep)
            onTimerStep (step);

        runTimerStep (step);
    }
}

void AmpProcessor::runTimerStep (TimerStep step)
{
    switch (step)
    {
        case TimerStep::channels:
            if (engine != nullptr)
                engine->sync();
            break;
        case TimerStep::snapshots:     snapshots.tick(); break;
        case TimerStep::deviceRestore: models.runDeviceRestore(); break;
        case TimerStep::models:        syncModels(); break;
        case TimerStep::tuner:         tuner.step(); break;
        case TimerStep::labels:        models.refreshLabels(); break;
        // At most one rebuild every ten ticks, and only after a change.
        case TimerStep::stateCache:    refreshStateCache (false); break;
    }
}

//==============================================================================
void AmpProcessor::syncModels()
{
    // The thread is asked for once, so the sync and the latency report follow the same answer.
    const auto messageThread = onMessageThread();
    syncModelsHeld (messageThread);

    // The host may answer a new latency by preparing again on its own thread,
    // which waits for the set-up lock: it hears of it with the lock free.
    if (messageThread)
        reportLatency();
}

void AmpProcessor::syncModelsHeld (bool messageThread)
{
    const auto lock = models.getCapturedBlock().holdSetUp();

    // The capture side belongs to the message thread; a host preparing on
    // another thread only reloads the cabinet.
    if (messageThread)
        models.syncCapture();

    cabinets.sync (messageThread);
}


//==============================================================================

void AmpProcessor::syncFromState()
{
    // Held to the end of the function, so a syncModels on another thread waits until each part has
    // taken the new state.
    const auto lock = models.getCapturedBlock().holdSetUp();
    models.applyState();
    cabinets.noteStateApplied();

    // The loaded channel choice is the applied one: its values came with the state.
    if (engine != nullptr)
        engine->markApplied();

    // Last, so that the restore reacts only to what differs from the applied state.
    models.armDeviceRestore();
}

//==============================================================================
const juce::String AmpProcessor::getName() const
{
    return productFolderName (product->name);
}

double AmpProcessor::tailSeconds (bool bass, double delayTail, double reverbTail, double cabinetSeconds) noexcept
{
    const auto delayPart = delayTail + (bass ? 0.17101265341043473 : 0.1);
    // With a delay tail of 6 s, a reverb tail of 5 s and a 0.5 s cabinet, a bass product gives
    // about 11.67 s. A sum of 2.8 s is raised to 8 s, and an endless delay tail is cut to 30 s.
    return juce::jlimit (8.0, 30.0, delayPart + reverbTail + cabinetSeconds);
}

double AmpProcessor::getTailLengthSeconds() const
{
    return tailSeconds (product->isBass(), audio.delay().tailSeconds(), audio.reverb().tailSeconds(),
                        audio.cabinet().getIrSeconds());
}

int AmpProcessor::captureStepCount() const noexcept
{
    const auto& loader = models.getCapturedBlock().getLoader();
    const auto& point = loader.operatingPoint();
    // Gives 0 when no rig is loaded, when the operating point has no name or when its maximum is
    // negative.
    return loader.isRigLoaded() && ! point.name.empty() ? juce::jmax (0, point.maximum) : 0;
}

double AmpProcessor::roundToCaptureStep (double value) const
{
    return models.getCapturedBlock().getLoader().nearestMeasured (value);
}

core::CaptureExport AmpProcessor::exportCapture()
{
    auto& block = getCapturedBlock();
    // The lambda is called on the spot, so its lock ends as soon as the store has been fetched.
    auto store = [&block]
    {
        const auto hold = block.holdSetUp();
        return core::captureStoreOf (block);
    }();

    // The file is read outside the set-up lock, through the store's own hold on the device.
    return core::nearestCapture (store);
}

juce::AudioProcessorEditor* AmpProcessor::createEditor()
{
    return product->makeEditor != nullptr ? product->makeEditor (*this) : nullptr;
}

juce::String AmpProcessor::bannerText() const
{
    auto sentence = [] (const juce::String& name, const char* what)
    {
        // The escaped bytes are curly quotes in UTF-8; a plain char literal given to juce::String
        // is expected to be ASCII, hence the explicit CharPointer_UTF8.
        return juce::String (juce::CharPointer_UTF8 ("This project uses \xe2\x80\x9c")) + name
               + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d, which is not on this computer. Ask whoever sent "
                                                       "the project for it, or choose another "))
               + what + ".";
    };

    // Only one sentence is shown: with both a device and a cabinet missing, the device is named
    // and the cabinet follows once the device is resolved.
    if (const auto& missingDevice = models.getCapturedBlock().missingKey; missingDevice.isNotEmpty())
        return sentence (missingDevice, "channel");

    if (const auto source = cabSource(); source.missing.isNotEmpty())
        return sentence (source.missing, "cabinet");

    return {};
}

channels::Engine* AmpProcessor::getChannelEngine() const noexcept
{
    // Null both when there is no engine and when the engine is of another kind.
    return dynamic_cast<channels::Engine*> (engine.get());
}

juce::StringArray AmpProcessor::deviceNames() const
{
    juce::StringArray names;

    // Keeps the order of the rows, so an index into the names is also an index into devices.
    for (const auto& row : models.getCapturedBlock().devices)
        names.add (row.displayName());

    return names;
}

juce::String AmpProcessor::recordedLatestVersion() const
{
    // An empty string when nothing has been recorded under the key.
    return updateStore->properties().getValue (updateChecker.getConfig().seenLatestKey);
}

MeterView AmpProcessor::meters() const noexcept
{
    const auto& m = audio.meters();
    // Input level and gate gain are separate atomics read one after the other, so the view may mix
    // values from neighbouring audio blocks. The order must match MeterView's fields.
    return { m.inputLevelDb, m.outputLevelDb, m.gateGainDb, m.limiterGainDb, m.engineLoad };
}

EditorSurface& editorSurfaceOf (AmpProcessor& processor) noexcept
{
    return processor;
}

juce::AudioProcessor& audioProcessorOf (AmpProcessor& processor) noexcept
{
    return processor;
}

juce::String AmpProcessor::editorCaption() const
{
    const auto caption = getName() + "  " + formatName();

    if (wrapperType == wrapperType_Standalone)
        return caption;

    const juce::PluginHostType host;

    if (host.type != juce::PluginHostType::UnknownHost)
        return caption + " in " + host.getHostDescription();

    // For a host JUCE does not recognise, its executable's file name stands in; if that is empty
    // too, the caption ends after the format.
    const auto hostName = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileNameWithoutExtension();
    return hostName.isNotEmpty() ? caption + " in " + hostName : caption;
}

} // namespace tamsvik

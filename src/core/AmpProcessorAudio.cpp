// The processor's audio-thread side: preparation, the block callback, the
// reported latency and the bus layouts. The work itself is the audio engine's.
#include "core/AmpProcessor.h"
#include "core/prefs/Preferences.h"

#include "core/ParameterIds.h"

namespace tamsvik
{
dsp::ProductStages AmpProcessor::stagesOf (const Product& product) noexcept
{
    dsp::ProductStages stages;
    stages.kind = product.isBass() ? 1 : 0;
    stages.hasTunerSwitch = product.tunerSwitch;
    stages.hasComp = product.hasComp;
    stages.hasOctave = product.hasOctave;
    stages.hasDrive = product.hasDrive;
    stages.hasPhaser = product.hasPhaser;
    return stages;
}

void AmpProcessor::bindAudioEngine()
{
    audio.parameters().bypass = bypass;
    audio.bindParameters ([this] (const char* id) { return parameters.getRawParameterValue (id); });

    std::vector<std::tuple<std::atomic<float>*, float, bool>> entries;
    entries.reserve (guards.size());

    for (const auto& guard : guards)
        entries.emplace_back (guard.value, guard.resetValue, guard.special);

    audio.parameters().setGuards (std::move (entries));
    audio.setSnapshotLevel (levelCount.load());
    audio.setLitByGuitar (prefs::litByGuitar (*product));
}

void AmpProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A host may prepare on its own thread while the timer changes the captured
    // block: the whole preparation keeps the block's set-up to itself.
    const auto lock = models.getCapturedBlock().holdSetUp();
    maxBlock = juce::jmax (1, samplesPerBlock);
    audio.setChannelCounts (getTotalNumInputChannels(), getTotalNumOutputChannels());
    audio.prepare (sampleRate, samplesPerBlock);

    // Preparing empties the cabinet stage: its response is loaded again.
    cabinets.markReloadDue();
    syncModels();
    syncAmpBlend();
    syncLatency();
    reportLatency();
}

void AmpProcessor::syncLatency()
{
    latencyToReport.store (audio.sizeBypassWire());
}

void AmpProcessor::reportLatency()
{
    if (const auto latency = latencyToReport.load(); latency != getLatencySamples())
        setLatencySamples (latency);
}

void AmpProcessor::releaseResources()
{
}

void AmpProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    double bpm = 0.0;

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto hostBpm = position->getBpm())
                if (*hostBpm > 0.0)
                    bpm = *hostBpm;

    audio.setHostBpm (bpm);
    audio.processBlock (buffer, midi);
}

bool AmpProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo()) && in == out;
}

void AmpProcessor::processorLayoutsChanged()
{
    // Keeps ids::stereoMode in line with the layout until the user or a loaded state owns it.
    if (wasStateReceived())
        return;

    auto* mode = parameters.getParameter (ids::stereoMode);

    if (mode == nullptr)
        return;

    const auto derived = defaultStereoMode (*product, wrapperType, getTotalNumInputChannels());
    const auto current = (int) std::lround (mode->convertFrom0to1 (mode->getValue()));

    if (current == lastDerivedStereoMode && derived != current)
    {
        mode->setValueNotifyingHost (mode->convertTo0to1 ((float) derived));
        lastDerivedStereoMode = derived;
    }
}
} // namespace tamsvik

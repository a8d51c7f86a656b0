/*
 * Runs a mono model on up to two channels in real time, resampling between host and model rate
 * where they differ. buildRunner loads the models and calls prepare, which sizes the buffers and
 * must succeed before process does anything. process splits its input into blocks and sends them
 * through processChannel, while channels without input are fed silence by drain until their tail
 * has run out. As long as both channels get identical input they are twinned: the left model runs
 * for both, and separateTwins copies its state over at the first difference.
 */
#include "capture/model/ModelRunner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace quorvane::nam
{
namespace
{
// Serves both as the fallback for a model that states no rate and as the rate buildRunner insists
// on.
constexpr double requiredModelRate = 48000.0;
// At this limit 2 * block + 16, the size handed to the resamplers, is 2147483646 and still fits a
// signed 32-bit integer.
constexpr int64_t maxBlock = 1073741815;

bool isMono (const ::nam::DSP* model)
{
    return model != nullptr && model->NumInputChannels() == 1 && model->NumOutputChannels() == 1;
}

void runModel (::nam::DSP& model, const float* input, float* output, int count) noexcept
{
    const float* inputs[] = { input };
    float* outputs[] = { output };
    model.process (inputs, outputs, count);
}
} // namespace

ChannelPath::ChannelPath()
{
    // Ratio 1 and read position 32 until the first prepare designs them.
}

// Takes the models out of the caller's array. The first slot must hold a model, since it is
// queried at once; the second may be empty and is then filled by buildRightModel when stereo is
// asked for.
ModelRunner::ModelRunner (ModelPointer (&built)[2], std::shared_ptr<const std::vector<uint8_t>> bytes,
                          const ModelInfo& info, float levelOffsetDb)
    : keptBytes (std::move (bytes))
{
    models[0] = std::move (built[0]);
    models[1] = std::move (built[1]);

    modelRate = models[0]->GetExpectedSampleRate();
    modelHasLoudness = models[0]->HasLoudness();
    loudness = modelHasLoudness ? models[0]->GetLoudness() : 0.0;
    // The larger of the length read from the JSON and the model's own prewarm length, both in
    // model samples.
    tailBase = std::max (info.tailBase, (int32_t) models[0]->GetPrewarmSamples());
    extraTail = info.extraTail;
    lstm = info.isLstm;
    identity = info.identity;

    // Brings the model to a loudness of -18 dB before the offset. A loudness of -24 gives +6 dB, a
    // factor of about 2.0. Without a known loudness the offset applies alone.
    const float decibels = modelHasLoudness ? (-18.0f - (float) loudness) + levelOffsetDb : levelOffsetDb;
    gain = std::pow (10.0f, decibels * 0.05f);
}

ModelRunner::~ModelRunner()
{
    if (liveCount != nullptr)
        --*liveCount;
}

// The pointers are borrowed and must outlive their use here. Null is allowed for each: the gain
// then stays at 1 and nothing is counted.
void ModelRunner::attach (const std::atomic<bool>* gainSwitchToUse, std::atomic<uint64_t>* drained,
                          std::atomic<uint64_t>* flushed) noexcept
{
    gainSwitch = gainSwitchToUse;
    drainCounter = drained;
    flushCounter = flushed;
}

void ModelRunner::setModelPrewarm (bool shouldPrewarm)
{
    for (auto& model : models)
        if (model != nullptr)
            model->SetPrewarmOnReset (shouldPrewarm);
}

// Loads the second instance late, from the bytes kept for it. They are released after success; a
// failure keeps them, so a later prepare can try again. Exceptions become false.
bool ModelRunner::buildRightModel()
{
    if (keptBytes == nullptr)
        return false;

    try
    {
        ModelPointer built[2];
        ModelInfo info;

        if (loadModelBytes (keptBytes->data(), keptBytes->size(), 1, built, info) != 1 || ! isMono (built[0].get()))
            return false;

        // The new model takes over the left one's prewarm setting, so the Reset that follows in
        // prepare treats both alike.
        built[0]->SetPrewarmOnReset (models[0]->GetPrewarmOnReset());
        models[1] = std::move (built[0]);
        keptBytes.reset();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Same formula as resamplerDelay in ModelInfo.cpp; the two must stay equal, or the announced delay
// differs from the one used here.
uint32_t resamplingDelay (double hostRate, double modelRate) noexcept
{
    const auto x = modelRate > 0.0 ? modelRate : requiredModelRate;
    return std::abs (hostRate - x) > 0.5 ? (uint32_t) std::lround (hostRate * 32.0 / x + 32.0) : 0;
}

bool ModelRunner::configure (double x)
{
    // Written as a negated comparison so that NaN also falls back to the default rate.
    if (! (x > 0.0))
        x = requiredModelRate;

    resampling = std::abs (hostRate - x) > 0.5;
    delay = resamplingDelay (hostRate, x);
    runRate = x;

    double d = block;

    if (resampling)
    {
        if (! (hostRate > 0.0))
            return false;

        // The most model samples one host block can call for, rounded up. A block of 512 at 44100
        // Hz gives 557.3, so 558, and 574 with the margin of 16 added below.
        d = std::ceil (block * x / hostRate);
    }

    // Must precede the cast to uint32_t, which is undefined for values out of range. NaN fails the
    // comparison and is refused too.
    if (! (d + 16 >= 1 && d + 16 <= (double) maxBlock) || block > maxBlock)
        return false;

    modelBlock = (uint32_t) (d + 16);

    for (auto& path : paths)
    {
        path.in.design (hostRate, x, (unsigned) (2 * block + 16));
        path.out.design (x, hostRate, 2 * modelBlock + 16);
        path.modelIn.assign (modelBlock, 0.0f);
        path.modelOut.assign (modelBlock, 0.0f);
    }

    double e = tailBase;

    // An LSTM has recurrent state without a fixed length, so its tail is at least half a second of
    // model samples.
    if (lstm)
        e = std::max (e, x * 0.5);

    double f = extraTail + e;

    // Converts the tail to host samples with room for the resamplers' own memory. At 96000 Hz a
    // tail of 1000 model samples becomes 2 * 1064 + 64 = 2192.
    if (resampling)
        f = std::ceil (hostRate / x * (f + 64)) + 64;

    tail = f >= 1 ? (uint32_t) std::min (f, 2147483646.0) : 0;
    // Channels that were active start again with the full new tail; the others have nothing to
    // drain.
    drainLeft = activeLeft ? tail : 0;
    drainRight = activeRight ? tail : 0;
    scratch.assign ((size_t) block, 0.0f);
    return true;
}

bool ModelRunner::prepare (double newHostRate, int newBlock, int channels)
{
    // Cleared first, so that any early return leaves a runner that process and flush refuse to
    // run.
    ready = false;

    if (channels > 1 && models[1] == nullptr && ! buildRightModel())
        return false;

    hostRate = newHostRate;
    block = std::max (1, newBlock);

    try
    {
        if (! configure (modelRate))
            return false;

        for (auto& model : models)
        {
            if (model == nullptr)
                continue;

            model->Reset (runRate, (int) modelBlock);

            // A model that Reset does not prewarm is run here over one block of zeros, so it has
            // processed at least once before audio arrives.
            if (! (model->GetPrewarmSamples() > 0 && model->GetPrewarmOnReset()))
                runModel (*model, paths[0].modelIn.data(), paths[0].modelOut.data(), (int) modelBlock);
        }
    }
    catch (...)  // memory for an absurd block
    {
        return false;
    }

    std::fill (paths[0].modelIn.begin(), paths[0].modelIn.end(), 0.0f);

    // Both models have just been reset alike; the copy only asks whether the model can.
    canTwin = models[1] != nullptr && models[1]->CopyStateFrom (*models[0]);
    // From here the left model may stand in for both, until separateTwins is called.
    twinned = canTwin;
    // Must be set before flush, which returns at once on a runner that is not ready.
    ready = true;
    flush();
    return true;
}

// Works in place on data. count must not exceed block, because modelIn and modelOut are sized from
// it.
void ModelRunner::processChannel (ChannelPath& path, ::nam::DSP& model, float* data, int count, float g) noexcept
{
    if (resampling)
    {
        path.in.push (data, count);
        // The resampler may yield fewer samples than requested, or none. The model is then run on
        // what there is, or not at all.
        const int produced = path.in.pull (path.modelIn.data(), (int) modelBlock);

        if (produced > 0)
        {
            runModel (model, path.modelIn.data(), path.modelOut.data(), produced);
            path.out.push (path.modelOut.data(), produced);
        }

        const int pulled = path.out.pull (data, count);
        // Fills the part the output resampler could not deliver yet, so that no input samples pass
        // through as output.
        std::fill (data + pulled, data + count, 0.0f);
    }
    else
    {
        std::copy (data, data + count, path.modelIn.data());
        runModel (model, path.modelIn.data(), path.modelOut.data(), count);
        std::copy (path.modelOut.data(), path.modelOut.data() + count, data);
    }

    if (g != 1.0f)
        for (int i = 0; i < count; ++i)
            data[i] *= g;
}

// Feeds silence to a channel without input, so its model state and tail fade as they would in
// continuous running. The output goes to scratch and is dropped, hence the gain of 1.
void ModelRunner::drain (int channel, int count) noexcept
{
    auto& remaining = channel == 0 ? drainLeft : drainRight;
    auto& active = channel == 0 ? activeLeft : activeRight;
    auto* model = models[channel].get();

    if (model == nullptr)
        return;

    // With 700 samples remaining and blocks of 512, the first call runs 512 and the second 188.
    const int e = (int) std::min<uint32_t> (remaining, (uint32_t) count);

    if (e > 0)
    {
        std::fill (scratch.begin(), scratch.begin() + e, 0.0f);
        processChannel (paths[channel], *model, scratch.data(), e, 1.0f);
        remaining -= (uint32_t) e;

        if (drainCounter != nullptr)
            drainCounter->fetch_add ((uint64_t) e);
    }

    // An LSTM stays active after its countdown, because flush uses that flag to decide on a full
    // tail.
    if (remaining == 0 && ! lstm)
        active = false;
}

bool ModelRunner::alike (const float* left, const float* right, int count) noexcept
{
    // Compares bits, so 0.0 and -0.0 count as different. One buffer passed for both channels is
    // also not alike: the left pass writes into it in place, and memcpy must not copy a buffer
    // onto itself.
    return left != right && std::memcmp (left, right, sizeof (float) * (size_t) count) == 0;
}

void ModelRunner::separateTwins() noexcept
{
    twinned = false;

    // Copies between twins prepared alike, which the prepare found possible.
    (void) models[1]->CopyStateFrom (*models[0]);
    // The resamplers hold samples of their own, so their state has to move along with the model's.
    paths[1].in.copyStateFrom (paths[0].in);
    paths[1].out.copyStateFrom (paths[0].out);
    drainRight = drainLeft;
    activeRight = activeLeft;
}

bool ModelRunner::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // Refuses without touching the buffers. Two channels need the right model, which a mono
    // prepare may not have built.
    if (numChannels < 0 || numSamples < 0 || ! ready || numChannels > 2 || (numChannels == 2 && models[1] == nullptr))
        return false;

    if (numSamples == 0)
        return true;

    // Read once, so the whole call uses the same gain even if the switch changes meanwhile.
    const float g = gainSwitch != nullptr && gainSwitch->load (std::memory_order_relaxed) ? gain : 1.0f;

    for (int done = 0; done < numSamples;)
    {
        // 1200 samples with a block of 512 run as 512, 512 and 176.
        const int d = std::min (block, numSamples - done);

        // The twins part at the first block that gives them different input: the
        // right model starts that block from the state the left has before it.
        if (twinned && (numChannels == 1 || (numChannels == 2 && ! alike (channels[0] + done, channels[1] + done, d))))
            separateTwins();

        if (numChannels == 0)
        {
            const auto before = drainLeft;
            drain (0, d);

            if (twinned)
            {
                // Adds the left's drained samples a second time, for the twin that did not have to
                // run.
                if (drainCounter != nullptr)
                    drainCounter->fetch_add ((uint64_t) (before - drainLeft));

                drainRight = drainLeft;
                activeRight = activeLeft;
            }
        }
        else
        {
            processChannel (paths[0], *models[0], channels[0] + done, d, g);
            // Each block with input restarts the full tail; the countdown begins when input stops.
            drainLeft = tail;
            activeLeft = true;
        }

        if (numChannels == 2)
        {
            // The left output already includes the gain, so the copy needs no further step.
            if (twinned)
                std::memcpy (channels[1] + done, channels[0] + done, sizeof (float) * (size_t) d);
            else
                processChannel (paths[1], *models[1], channels[1] + done, d, g);

            drainRight = tail;
            activeRight = true;
        }
        else if (! twinned)
            drain (1, d);

        done += d;
    }

    return true;
}

// Runs the remaining tails out at once, in chunks of at most one block, then clears the
// resamplers. The left channel goes first, because a twinned right channel takes over its results.
void ModelRunner::flush()
{
    if (! ready)
        return;

    uint64_t flushedLeft = 0;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* model = models[channel].get();

        if (model == nullptr)
            continue;

        // A twin's tail is the left one's, which has just run for both.
        if (channel == 1 && twinned)
        {
            if (flushCounter != nullptr)
                flushCounter->fetch_add (flushedLeft);

            paths[1].in.reset();
            paths[1].out.reset();
            drainRight = drainLeft;
            activeRight = activeLeft;
            continue;
        }

        auto& remaining = channel == 0 ? drainLeft : drainRight;
        auto& active = channel == 0 ? activeLeft : activeRight;
        auto& path = paths[channel];
        // An LSTM gets the full tail whenever it has been active, whatever drain has already run.
        uint32_t left = lstm ? (active ? tail : 0) : remaining;

        while (left > 0)
        {
            const int chunk = (int) std::min<uint32_t> (left, (uint32_t) block);
            std::fill (scratch.begin(), scratch.begin() + chunk, 0.0f);
            processChannel (path, *model, scratch.data(), chunk, 1.0f);
            left -= (uint32_t) chunk;

            if (channel == 0)
                flushedLeft += (uint64_t) chunk;

            if (flushCounter != nullptr)
                flushCounter->fetch_add ((uint64_t) chunk);
        }

        path.in.reset();
        path.out.reset();
        remaining = 0;

        if (! lstm)
            active = false;
    }
}

// Gives an empty holder on failure and does not throw. bytes needs to stay valid just for the
// call, since a copy is made when no shared bytes were handed in.
RunnerHolder buildRunner (const uint8_t* bytes, size_t length, std::shared_ptr<const std::vector<uint8_t>> sharedBytes,
                          double hostRate, int block, float levelOffsetDb, int channels, bool quick)
{
    try
    {
        const int count = channels == 1 ? 1 : 2;
        ModelPointer models[2];
        ModelInfo info;
        const int built = loadModelBytes (bytes, length, count, models, info);

        // With one model built, the bytes are kept so that stereo can be added later; with two
        // they are not needed again and are let go.
        if (built == 1)
        {
            if (sharedBytes == nullptr)
                sharedBytes = std::make_shared<const std::vector<uint8_t>> (bytes, bytes + length);
        }
        else
            sharedBytes.reset();

        if (! isMono (models[0].get()) || (built == 2 && ! isMono (models[1].get())))
            return {};

        const double rate = models[0]->GetExpectedSampleRate() > 0.0 ? models[0]->GetExpectedSampleRate() : requiredModelRate;

        // A model made for 44100 Hz is refused here; the resamplers serve host rates that differ,
        // not other model rates.
        if (std::abs (rate - requiredModelRate) > 0.5)
            return {};

        auto runner = std::make_unique<ModelRunner> (models, std::move (sharedBytes), info, levelOffsetDb);
        // An LSTM is prewarmed even in a quick build.
        const bool skipPrewarm = quick && ! runner->isLstm();

        if (skipPrewarm)
            runner->setModelPrewarm (false);

        // A runner that could not prepare is not ready, and is refused below.
        (void) runner->prepare (hostRate, std::max (1, block), built);

        // Turned back on after the first prepare, so a later prepare does the full prewarm.
        if (skipPrewarm)
            runner->setModelPrewarm (true);

        if (! runner->isReady())
            return {};

        return runner;
    }
    catch (...)  // every load failure, memory included, gives no runner
    {
        return {};
    }
}

RunnerHolder buildRunnerForJob (std::shared_ptr<const std::vector<uint8_t>> bytes, double hostRate, int block, int channels)
{
    if (bytes == nullptr)
        return {};

    // Pointer and size are taken before the move, which empties bytes. The data stays alive
    // because buildRunner holds the share until loading is done.
    const auto* data = bytes->data();
    const auto size = bytes->size();
    return buildRunner (data, size, std::move (bytes), hostRate, block, 0.0f, channels, true);
}

} // namespace quorvane::nam

/*
 * Loads six reference models twice each, runs one copy alone and the other on its own thread
 * beside the rest, and compares the two outputs for exact equality.
 */
#include "NamTestSupport.h"

#include "nam/GetDsp.h"

#include <cmath>
#include <thread>

namespace nam::test
{
namespace
{
// Each instance keeps all of its state to itself: models running on several
// threads at once give what they give one at a time.
TEST (NamInstanceThreads, ModelsOnSeveralThreadsMatchTheirSerialOutput)
{
    NAM_REQUIRE_REFERENCE_DATA();
    const char* models[] = { "wavenet.nam", "lstm.nam", "wavenet_condition_dsp.nam", "synth_convnet_bn.nam",
                             "slimmable_container.nam", "synth_linear_direct.nam" };
    std::vector<float> input (4000);

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * std::sin (0.013f * (float) i);

    // parallel gets its full size here, so each thread assigns to its own element and the vector
    // never moves under them.
    std::vector<std::vector<float>> serial, parallel (std::size (models));
    std::vector<std::unique_ptr<DSP>> instances;

    for (const char* name : models)
    {
        auto model = get_dsp (referenceFolder() / "models" / name);
        model->Reset (48000.0, 128);
        serial.push_back (processInBlocks (*model, input, 128));

        // A second load starts from the same state as the first; running the first copy again
        // would carry its history on.
        instances.push_back (get_dsp (referenceFolder() / "models" / name));
        instances.back()->Reset (48000.0, 128);
    }

    std::vector<std::thread> threads;

    // m is copied into the thread because the loop goes on changing it.
    for (size_t m = 0; m < instances.size(); ++m)
        threads.emplace_back ([&, m] { parallel[m] = processInBlocks (*instances[m], input, 128); });

    for (auto& t : threads)
        t.join();

    for (size_t m = 0; m < instances.size(); ++m)
        EXPECT_EQ (parallel[m], serial[m]) << models[m];
}
} // namespace
} // namespace nam::test

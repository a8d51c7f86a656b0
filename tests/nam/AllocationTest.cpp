/*
 * Runs each reference model over blocks of changing length and requires that process makes no heap
 * allocation on the calling thread.
 */
#include "NamTestSupport.h"

#include "support/AllocationGuard.h"
#include "nam/GetDsp.h"

namespace nam::test
{
namespace
{
TEST (ModelProcessing, ProcessNeverAllocates)
{
    NAM_REQUIRE_REFERENCE_DATA();
    std::vector<float> input (5000), output (5000);

    // A fixed pattern between -0.5 and about 0.49 that repeats every 101 samples, so each run gets
    // the same input.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) ((i * 37) % 101) / 101.0f - 0.5f;

    for (const auto& name : referenceModelNames())
    {
        for (const int maxBlock : { 512, 4096 })
        {
            auto model = get_dsp (referenceFolder() / "models" / (name + ".nam"));
            model->SetPrewarmOnReset (false);
            model->Reset (48000.0, maxBlock);

            const float* in = input.data();
            float* out = output.data();
            // Counting starts only now, because loading the model and Reset may allocate.
            const tamsvik::test::ScopedAllocationCount allocations;

            for (const int n : { 512, 64, 1, 333, 4096, 2000, 5000 })
                for (int repeat = 0; repeat < 3; ++repeat)
                    model->process (&in, &out, n);  // above the block size: in pieces

            EXPECT_EQ (allocations.count(), 0u) << name << ", blocks of up to " << maxBlock;
        }
    }
}
} // namespace
} // namespace nam::test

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
    std::vector<float> input (2048), output (2048);

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) ((i * 37) % 101) / 101.0f - 0.5f;

    for (const auto& name : referenceModelNames())
    {
        auto model = get_dsp (referenceFolder() / "models" / (name + ".nam"));
        model->SetPrewarmOnReset (false);
        model->Reset (48000.0, 512);

        const float* in = input.data();
        float* out = output.data();
        const tamsvik::test::ScopedAllocationCount allocations;

        for (const int n : { 512, 64, 1, 333, 512, 2000 })
            for (int repeat = 0; repeat < 3; ++repeat)
                model->process (&in, &out, n);  // 2000: longer than the block size

        model->process (&in, &out, 512);
        EXPECT_EQ (allocations.count(), 0u) << name;
    }
}
} // namespace
} // namespace nam::test

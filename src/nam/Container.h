#pragma once

#include "nam/ModelConfig.h"
#include "nam/WaveNet.h"

namespace nam::container
{

struct Submodel
{
    double max_value = 1.0;
    std::unique_ptr<DSP> model;
};

/** Several models of one capture at different sizes; one of them plays. The
    last (largest) is active until SetSlimmableSize picks another. Mono in, mono
    out. */
class ContainerModel final : public DSP, public SlimmableModel
{
public:
    /** Throws std::runtime_error unless there is at least one submodel, the
        max_values ascend strictly, the last is at least 1 and every submodel's
        rate agrees with expectedSampleRate (an unknown rate agrees with any). */
    ContainerModel (std::vector<Submodel> submodels, double expectedSampleRate);

    void SetSlimmableSize (double size) override;
    std::vector<double> GetSlimmableBreakpoints() const override;

    int GetPrewarmSamples() const override;
    void prewarm() override;

    /** The model that plays now. */
    DSP& active() const noexcept { return *submodels[activeIndex].model; }

protected:
    void prepare (int maxFrames) override;
    void processBlock (const float* const* input, float* const* output, int numFrames) noexcept override;

private:
    std::vector<Submodel> submodels;
    size_t activeIndex = 0;
};

std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double sampleRate);

} // namespace nam::container

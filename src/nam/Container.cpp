/*
 * Wraps several mono models as one DSP and forwards processing, warm-up and preparation to the
 * active one. parse_config keeps the list of submodels as JSON, and create later builds each
 * through get_dsp and hands them to ContainerModel, which checks them. SetSlimmableSize maps a
 * size to a submodel by the ascending max_value limits. Only the active submodel is kept prepared,
 * so a newly picked one is reset before the switch.
 */
#include "nam/Container.h"

#include "nam/ConfigReading.h"
#include "nam/GetDsp.h"

#include <sstream>
#include <stdexcept>

namespace nam::container
{
namespace
{
std::string formatRate (double rate)
{
    std::ostringstream text;
    // A stream prints 48000 where std::to_string would give 48000.000000.
    text << rate;
    return text.str();
}
} // namespace

ContainerModel::ContainerModel (std::vector<Submodel> models, double expectedSampleRate)
    : DSP (1, 1, expectedSampleRate), submodels (std::move (models))
{
    if (submodels.empty())
        throw std::runtime_error ("ContainerModel: at least one submodel is needed");

    for (size_t i = 0; i < submodels.size(); ++i)
    {
        const auto& s = submodels[i];

        // Must come before the channel and rate checks, which dereference the model.
        if (s.model == nullptr)
            throw std::runtime_error ("ContainerModel: submodel " + std::to_string (i) + " is missing");

        // Written as a negation so that a NaN limit is refused too. Equal limits are refused
        // because the later submodel could not be reached through its own range.
        if (i > 0 && ! (s.max_value > submodels[i - 1].max_value))
            throw std::runtime_error ("ContainerModel: submodels must be sorted by ascending max_value");

        if (s.model->NumInputChannels() != 1 || s.model->NumOutputChannels() != 1)
            throw std::runtime_error ("ContainerModel: every submodel must be mono in and out");

        const double rate = s.model->GetExpectedSampleRate();

        if (rate > 0.0 && expectedSampleRate > 0.0 && rate != expectedSampleRate)
            throw std::runtime_error ("ContainerModel: submodel sample rate mismatch (expected "
                                      + formatRate (expectedSampleRate) + ", got " + formatRate (rate) + ")");
    }

    if (! (submodels.back().max_value >= 1.0))
        throw std::runtime_error ("ContainerModel: last submodel max_value must be >= 1.0");

    // Warm-up is left to the container, which calls prewarm on a submodel itself in
    // SetSlimmableSize and prewarm.
    for (auto& s : submodels)
        s.model->SetPrewarmOnReset (false);

    activeIndex = submodels.size() - 1;
}

void ContainerModel::SetSlimmableSize (double size)
{
    // Each max_value is an exclusive upper limit, and the last submodel takes whatever no limit
    // catches. With limits 0.5 and 1.0, size 0.3 picks the first, while 0.5, 1.0 and 2.0 pick the
    // second. activeIndex is a plain index that processBlock reads, so this must not run at the
    // same time as processing.
    size_t index = submodels.size() - 1;

    for (size_t i = 0; i < submodels.size(); ++i)
    {
        if (size < submodels[i].max_value)
        {
            index = i;
            break;
        }
    }

    // Ready the new model before it plays, so a failure leaves the old one active.
    auto& next = *submodels[index].model;

    // Without a buffer size only the index changes, and prepare resets the model later. With one,
    // the reset also runs when the size picks the submodel that is already active.
    if (GetMaxBufferSize() > 0)
    {
        next.Reset (GetSampleRate(), GetMaxBufferSize());

        if (GetPrewarmOnReset())
            next.prewarm();
    }

    activeIndex = index;
}

std::vector<double> ContainerModel::GetSlimmableBreakpoints() const
{
    std::vector<double> points;

    // The last limit is left out because passing it changes nothing: limits 0.5 and 1.0 give the
    // single breakpoint 0.5, and a lone submodel gives none.
    for (size_t i = 0; i + 1 < submodels.size(); ++i)
        points.push_back (submodels[i].max_value);

    return points;
}

int ContainerModel::GetPrewarmSamples() const
{
    return active().GetPrewarmSamples();
}

void ContainerModel::prewarm()
{
    active().prewarm();
}

void ContainerModel::prepare (int maxFrames)
{
    // The other submodels stay unprepared until SetSlimmableSize picks them.
    active().Reset (GetSampleRate(), maxFrames);
}

void ContainerModel::processBlock (const float* const* input, float* const* output, int numFrames) noexcept
{
    active().process (input, output, numFrames);
}

//==============================================================================
namespace
{
class Config final : public ModelConfig
{
public:
    explicit Config (nlohmann::json submodelList) : submodelsJson (std::move (submodelList)) {}

    // The weights argument is ignored: each entry's "model" object goes whole to get_dsp. Each
    // call builds new submodels from the stored JSON.
    std::unique_ptr<DSP> create (std::vector<float>, double expectedSampleRate) const override
    {
        std::vector<Submodel> submodels;

        for (const auto& entry : submodelsJson)
        {
            if (! entry.is_object())
                throw std::runtime_error ("SlimmableContainer: every submodel must be an object");

            Submodel s;
            // A missing "max_value" or "model" throws nlohmann's out_of_range, not a
            // std::runtime_error.
            s.max_value = entry.at ("max_value").get<double>();
            s.model = get_dsp (entry.at ("model"));
            submodels.push_back (std::move (s));
        }

        return std::make_unique<ContainerModel> (std::move (submodels), expectedSampleRate);
    }

private:
    const nlohmann::json submodelsJson;
};
} // namespace

std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double)
{
    const auto found = config.find ("submodels");

    // Only the list itself is checked here; its entries are checked in create.
    if (found == config.end() || ! found->is_array() || found->empty())
        throw std::runtime_error ("SlimmableContainer: 'submodels' must be a non-empty array");

    return std::make_unique<Config> (*found);
}

} // namespace nam::container

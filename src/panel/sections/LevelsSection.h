#pragma once

#include "face/GateLearner.h"
#include "face/LearnGlass.h"
#include "face/Legend.h"
#include "face/Meters.h"
#include "face/Sliders.h"
#include "panel/Section.h"

#include <array>
#include <memory>

namespace tamsvik::face
{

/** The face's levels: the input and output faders with their meters, the
    clip, gate and limiter lamps, the GATE and limiter captions, and the gate
    learner with its glass. */
class LevelsSection final : public Section
{
public:
    explicit LevelsSection (const SectionContext& context);

    /** Starts the gate learner; nothing without one. */
    void learnGate();
    /** Ends a running learner with "cancelled". */
    void stopLearningGate();
    bool isLearningGate() const noexcept { return gateLearner != nullptr && gateLearner->isLearning(); }
    /** Told when a learning run starts or ends and when its glass shows or hides. */
    std::function<void()> onLearningChange;

    void canvasResized() override;
    void describe (WebDescription& description) override;

    ColumnFader& getInputFader() noexcept { return inputFader; }
    ColumnFader& getOutputFader() noexcept { return outputFader; }
    Legend& getGateLegend() noexcept { return gateLegend; }
    Legend& getLimiterLegend() noexcept { return limiterLegend; }
    /** Null when the product has no gate. */
    GateLearner* getGateLearner() noexcept { return gateLearner.get(); }
    LearnGlass* getLearnGlass() noexcept { return learnGlass.get(); }

private:
    void buildLamps();
    void buildGateLearner();
    void placeLevels();
    void placeCaptions();

    ColumnFader inputFader, outputFader;
    SegmentMeter inputMeter, outputMeter;
    std::array<std::unique_ptr<Lamp>, 4> lamps;
    std::unique_ptr<GateLearner> gateLearner;
    std::unique_ptr<LearnGlass> learnGlass;
    Legend gateLegend, limiterLegend;
    Subscriptions subscriptions { context };
};

} // namespace tamsvik::face

#pragma once

#include <optional>

namespace tamsvik
{
/** How the processor reaches the product's channels. */
class ProductEngine
{
public:
    virtual ~ProductEngine() = default;

    /** Brings the channel choice, the stored active channel and the values it
        implies into agreement; returns the channel now applied. */
    virtual int sync() = 0;
    /** Records the current channel as applied and returns it. */
    virtual int markApplied() = 0;
    virtual void forgetCabinet() = 0;
    virtual bool drawsCabinets() const = 0;
    /** The active channel's amp blend, when it has one. */
    virtual std::optional<float> ampBlend() const = 0;
};
} // namespace tamsvik

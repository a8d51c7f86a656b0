#pragma once

#include "core/Product.h"

#include <array>
#include <memory>

namespace tamsvik
{
/** One of the factory impulse responses that the ids::cabIr choice names. */
struct FactoryIrRow
{
    const char* group;
    const char* name;
    const char* file;
    bool bass;
};

extern const std::array<FactoryIrRow, 31> factoryIrRows;

/** The row a new project opens with ("RED GIANT"). */
constexpr int openingCabinetRow = 29;

/** "IRs/<group>/<file>" of a row, relative to the product's factory folder. */
juce::String factoryIrPath (int index);

/** True when the row exists and is meant for the product's kind. */
bool factoryIrFits (const Product& product, int index);

struct FactoryIr
{
    std::shared_ptr<const juce::MemoryBlock> bytes;   // null when not loaded
    bool available = false;

    const void* data() const noexcept { return bytes != nullptr ? bytes->getData() : nullptr; }
    size_t size() const noexcept { return bytes != nullptr ? bytes->getSize() : 0; }
};

/** A row's bytes from the process-wide bank, built once per product from the
    factory folder. Any thread. */
FactoryIr factoryIr (const Product& product, int index);

/** Reads a fitting row's file into the process-wide on-demand map. Any thread. */
bool loadFactoryIr (const Product& product, int index);
} // namespace tamsvik

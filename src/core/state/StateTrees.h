#pragma once

#include "core/state/StateIds.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tamsvik
{
/** Calls fn on every "state" tree in tree, itself included, depth first. */
template <typename Fn>
void forEachStateTree (juce::ValueTree tree, Fn&& fn)
{
    if (! tree.isValid())
        return;

    if (tree.hasType (stateIds::state))
        fn (tree);

    for (auto child : tree)
        forEachStateTree (child, fn);
}

/** A "state" tree's child that holds the parameter with this id; invalid when none does. */
inline juce::ValueTree parameterChild (const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty ("id", id);
}
} // namespace tamsvik

#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik::stateIds
{
// The saved workspace: root, its properties and children.
static const juce::Identifier workspace { "Workspace" };
static const juce::Identifier schema { "schema" };
static const juce::Identifier count { "count" };
static const juce::Identifier active { "active" };
static const juce::Identifier product { "product" };
static const juce::Identifier chain { "chain" };
static const juce::Identifier input { "input" };
static const juce::Identifier live { "Live" };
static const juce::Identifier snaps { "Snaps" };
static const juce::Identifier snap { "Snap" };
static const juce::Identifier index { "i" };

/** Type of the live parameter tree. */
static const juce::Identifier state { "state" };

// Properties of a parameter tree that name files.
static const juce::Identifier cabIrUser { "cab_ir_user" };
static const juce::Identifier cabIrName { "cab_ir_name" };
static const juce::Identifier cabIrFrom { "cab_ir_from" };

/** The workspace schema this build writes. */
constexpr int currentSchema = 1;
} // namespace tamsvik::stateIds

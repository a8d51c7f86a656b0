#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace quorvane::appkit
{
/** Asks the maker's update service whether a newer version exists.
    Stand-in: it keeps its configuration and never checks. */
class UpdateChecker
{
public:
    struct Config
    {
        juce::String productName;
        juce::String version;
        bool standalone = false;
        std::function<juce::PropertiesFile*()> properties;
    };

    explicit UpdateChecker (Config configuration) : config (std::move (configuration)) {}

    const Config& getConfig() const noexcept { return config; }

private:
    Config config;
};
} // namespace quorvane::appkit

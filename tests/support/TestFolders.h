#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik::test
{

/** The tests' data folder in the checkout (tests/data). */
juce::File testDataFolder();

/** The capture models the tests play (tests/data/nam/models). */
juce::File namModelsFolder();

/** The checkout's own root folder. */
juce::File sourceFolder();

/** A fresh, empty folder under the system's temporary folder, deleted with
    this object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

} // namespace tamsvik::test

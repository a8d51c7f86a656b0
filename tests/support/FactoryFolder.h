#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik::test
{

/** The build tree's stand-in for the system's application-data folder, which the
    build fills with the factory folder: hand it to ProductFolders as the factory root. */
inline juce::File buildFactoryRoot()
{
    // Test programs live in <build>/tests; the factory root is <build>/factory-root.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile ("factory-root");
}

} // namespace tamsvik::test

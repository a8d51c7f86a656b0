#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik::test
{

/** The folder that holds the reference material shared beside the checkout
    (capture models, vectors). Tests that need it skip when it is absent. */
juce::File sharedFolder();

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

/** Skips the current test, with a message, when the shared reference folder
    is not beside this checkout. */
#define SORRELWICK_REQUIRE_SHARED_FOLDER()                                                  \
    if (! tamsvik::test::sharedFolder().isDirectory())                                     \
        GTEST_SKIP() << "reference folder not found: " << tamsvik::test::sharedFolder().getFullPathName()

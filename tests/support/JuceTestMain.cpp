#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

namespace
{
/** Keeps JUCE initialised, with a message manager on the test thread, for the
    whole run. Needs no display: nothing is put on the desktop. */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

/** A test program started by hand keeps to the build's own home and data folders,
    as ctest gives them, so that no test reads or writes the user's settings. */
void useTheBuildsHome()
{
   #ifdef SORRELWICK_TEST_HOME
    const std::string home = SORRELWICK_TEST_HOME;
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
   #endif
}
} // namespace

int main (int argc, char** argv)
{
    useTheBuildsHome();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}

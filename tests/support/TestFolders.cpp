#include "TestFolders.h"

#include <unistd.h>

namespace tamsvik::test
{
juce::File testDataFolder()
{
    return juce::File (SORRELWICK_TEST_DATA_DIR);
}

juce::File namModelsFolder()
{
    return testDataFolder().getChildFile ("nam/models");
}

juce::File sourceFolder()
{
    return juce::File (SORRELWICK_SOURCE_DIR);
}

// ctest runs tests in parallel processes: the process id keeps their folders apart.
TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("sorrelwick-test-" + juce::String ((int) getpid()), "", false))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace tamsvik::test

#include "TestFolders.h"

namespace tamsvik::test
{
juce::File sharedFolder()
{
    return juce::File (SORRELWICK_SHARED_DIR);
}

juce::File sourceFolder()
{
    return juce::File (SORRELWICK_SOURCE_DIR);
}

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("sorrelwick-test", "", false))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace tamsvik::test

#include "core/TestProduct.h"
#include "core/folders/ProductFolders.h"
#include "standalone/StandaloneApp.h"

#include <gtest/gtest.h>

namespace tamsvik
{
namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }

/** The application as the program runs it, counting the quit requests it gets. */
class CountingApp : public StandaloneApp
{
public:
    CountingApp()
        : StandaloneApp ([] { return std::unique_ptr<juce::AudioProcessor> (test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_Standalone)); })
    {
    }

    void systemRequestedQuit() override
    {
        ++quitRequests;
        StandaloneApp::systemRequestedQuit();
    }

    int quitRequests = 0;
};

class StandaloneAppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = &noApplication;

        if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "a display is present; the window-less start is checked without one";

        app = std::make_unique<CountingApp>();
        app->initialise ({});
    }

    void TearDown() override
    {
        if (app != nullptr)
            app->shutdown();

        app.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    juce::String savedValue (const juce::String& key) const
    {
        juce::PropertiesFile file (StandaloneApp::settingsFile(), {});
        return file.getValue (key);
    }

    std::unique_ptr<CountingApp> app;
};

TEST (StandaloneIdentity, TitleAndSettingsFileFollowTheProductTable)
{
    EXPECT_EQ (StandaloneApp::windowTitle(), "Velmora Sorrelwick Amp");
    const auto file = StandaloneApp::settingsFile();
    EXPECT_EQ (file.getFileName(), "standalone.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Sorrelwick Amp");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getFileName(), "Amps");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Velmora"));

    // A build missing from the table names its folder and title by its build name.
    EXPECT_EQ (productTitle ("SomeOtherAmp"), "SomeOtherAmp");
    EXPECT_EQ (productFolderName ("SomeOtherAmp"), "SomeOtherAmp");
}

TEST_F (StandaloneAppFixture, WithoutADisplayTheHolderRunsAlone)
{
    EXPECT_EQ (app->getWindow(), nullptr);
    ASSERT_NE (app->getWindowlessHolder(), nullptr);
    EXPECT_NE (app->getWindowlessHolder()->getProcessor(), nullptr);
    EXPECT_EQ (StandaloneHolder::getInstance(), app->getWindowlessHolder());
    EXPECT_EQ (app->getApplicationName(), "Sorrelwick Amp");
    EXPECT_EQ (app->getApplicationVersion(), "1.0.0");
}

TEST_F (StandaloneAppFixture, QuittingWritesTheSettingsWithThePluginState)
{
    auto* processor = app->getWindowlessHolder()->getProcessor();
    juce::MemoryBlock expected;
    processor->getStateInformation (expected);

    app->systemRequestedQuit();
    app->shutdown();
    EXPECT_EQ (app->getWindowlessHolder(), nullptr);

    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (savedValue ("filterState")));
    EXPECT_GT (saved.getSize(), 0u);
    EXPECT_TRUE (saved == expected);
    app.reset();
}

TEST_F (StandaloneAppFixture, QuitWhileAModalWindowShowsClosesItAndRetries)
{
    juce::Component dialog;
    dialog.enterModalState (false);
    ASSERT_TRUE (dialog.isCurrentlyModal());

    app->systemRequestedQuit();
    EXPECT_FALSE (dialog.isCurrentlyModal());
    EXPECT_EQ (app->quitRequests, 1);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_EQ (app->quitRequests, 2);
}
} // namespace
} // namespace tamsvik

/*
 * Checks the stand-alone program as a whole: its names, its start without a display, its way of
 * quitting and its recovery from a damaged settings file. The fixture creates, initialises and
 * shuts down the program itself, in place of JUCE's own start-up. These tests use the real
 * settings path in the user's application data folder, so what one leaves there is seen by the
 * next.
 */
#include "FakeAudioDevice.h"
#include "core/TestProduct.h"
#include "core/folders/ProductFolders.h"
#include "standalone/StandaloneApp.h"

#include <gtest/gtest.h>

namespace tamsvik
{
namespace
{
// Gives no object, because the fixture makes the program itself. Only the address matters: JUCE
// takes the process for a stand-alone application while `createInstance` is set.
juce::JUCEApplicationBase* noApplication() { return nullptr; }

/** The application as the program runs it, counting the quit requests it gets. */
class CountingApp : public StandaloneApp
{
public:
    CountingApp()
        : StandaloneApp ([] { return std::unique_ptr<juce::AudioProcessor> (test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_Standalone)); })
    {
    }

    // Counts before passing the request on, so a retry that arrives later through the message loop
    // is counted as well.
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

        // Skipping here leaves `app` null, and GoogleTest still runs `TearDown`, which therefore
        // checks for it.
        if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "a display is present; the window-less start is checked without one";

        app = std::make_unique<CountingApp>();
        app->initialise ({});
    }

    void TearDown() override
    {
        if (app != nullptr)
            app->shutdown();

        // The program is destroyed before `createInstance` is cleared, so JUCE sees the same kind
        // of process for the whole of its life.
        app.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    // Opens the file anew, so the answer comes from the disk and not from the values the running
    // program holds.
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
    // Walks up from the file: the product's folder, then "Amps", then one folder directly inside
    // the user's application data.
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
    // The global lookup must give the very holder the program owns, as other code reaches it that
    // way.
    EXPECT_EQ (StandaloneHolder::getInstance(), app->getWindowlessHolder());
    EXPECT_EQ (app->getApplicationName(), "Sorrelwick Amp");
    EXPECT_EQ (app->getApplicationVersion(), "1.0.0");
}

TEST_F (StandaloneAppFixture, QuittingWritesTheSettingsWithThePluginState)
{
    auto* processor = app->getWindowlessHolder()->getProcessor();
    juce::MemoryBlock expected;
    // The state is taken before quitting, because shutting down destroys the holder and its
    // processor, and the pointer is dead from then on.
    processor->getStateInformation (expected);

    app->systemRequestedQuit();
    app->shutdown();
    EXPECT_EQ (app->getWindowlessHolder(), nullptr);

    juce::MemoryBlock saved;
    // The state is stored as text in the form `juce::MemoryBlock` writes, so it is decoded before
    // the bytes are compared.
    ASSERT_TRUE (saved.fromBase64Encoding (savedValue ("filterState")));
    EXPECT_GT (saved.getSize(), 0u);
    EXPECT_TRUE (saved == expected);
    // With the program gone, `TearDown` finds null and does not shut it down a second time.
    app.reset();
}

// The first request only closes the modal window; the quit is tried again from the message loop.
// The dialog lives on the stack and is never shown on screen.
TEST_F (StandaloneAppFixture, QuitWhileAModalWindowShowsClosesItAndRetries)
{
    juce::Component dialog;
    dialog.enterModalState (false);
    ASSERT_TRUE (dialog.isCurrentlyModal());

    app->systemRequestedQuit();
    EXPECT_FALSE (dialog.isCurrentlyModal());
    EXPECT_EQ (app->quitRequests, 1);

    // Runs the message loop for up to 400 ms, since the second request can arrive only while
    // messages are handled.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_EQ (app->quitRequests, 2);
}
} // namespace

// Each case writes one kind of damage, opens the settings and expects three things: the damaged
// file kept unchanged under another name, one log line with the reason, and a start that saves a
// file which opens normally.
TEST (StandaloneDamagedSettings, EachDamagedFileIsKeptAsideAndTheProgramStartsFromTheDefaults)
{
    struct Case
    {
        const char* what;
        juce::String content;
        const char* why;
    };

    const auto properties = [] (const juce::String& values) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n"; };
    // In a stored state the number before the dot is the size in bytes, so -1 and 2000000000
    // cannot fit the four characters that follow. In the last case the markup is escaped inside a
    // value: the file itself is shallow, and the depth appears only when that value is parsed.
    const Case cases[] = {
        { "a negative state size", properties ("<VALUE name=\"filterState\" val=\"-1.AAAA\"/>"), "its value \"filterState\" is damaged" },
        { "an oversize state size", properties ("<VALUE name=\"filterState\" val=\"2000000000.AAAA\"/>"), "its value \"filterState\" is damaged" },
        { "300,000-deep settings", properties (juce::String::repeatedString ("<a>", 300000) + juce::String::repeatedString ("</a>", 300000)),
          "its markup nests more than 64 levels deep" },
        { "a 300,000-deep audio set-up", properties ("<VALUE name=\"audioSetup\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 300000) + "\"/>"),
          "its value \"audioSetup\" nests more than 64 levels deep" },
    };

    // Collects the messages, so the test can compare the whole list and notice a missing or an
    // extra line.
    struct CapturedLog : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    };

    const auto file = StandaloneApp::settingsFile();
    const auto kept = file.getSiblingFile ("standalone.settings.damaged");

    for (const auto& c : cases)
    {
        // Removes the copy kept by the case before, so the one compared below can only come from
        // this case.
        kept.deleteFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Plain line ends and no byte order mark keep the file the same as `content`, which the
        // kept copy is compared with.
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, "\n"));

        CapturedLog log;
        juce::Logger::setCurrentLogger (&log);
        auto settings = StandaloneApp::openSettings();
        // JUCE does not own the logger, so it is detached before `log` goes out of scope at the
        // end of this pass.
        juce::Logger::setCurrentLogger (nullptr);

        EXPECT_EQ (kept.loadFileAsString(), c.content) << c.what;
        EXPECT_EQ (log.lines, juce::StringArray (juce::String ("\"standalone.settings\" is damaged (") + c.why
                                                 + "). It is kept as \"standalone.settings.damaged\", and the defaults are used."))
            << c.what;

        // The holder starts on the defaults and saves a sound file in its place.
        {
            StandaloneHolder::DeviceTypes types;
            types.push_back (std::make_unique<test::FakeAudioDeviceType> (std::vector<std::pair<juce::String, int>> { { "Card A", 2 } }));
            // The holder gets a plain pointer to the settings, and the enclosing block ends its
            // life before they are saved and released.
            StandaloneHolder holder (settings.get(), [] { return std::unique_ptr<juce::AudioProcessor> (test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_Standalone)); },
                                     "Card A", std::move (types));
            ASSERT_NE (holder.getProcessor(), nullptr) << c.what;
            holder.savePluginState();
            holder.saveAudioDeviceState();
        }

        ASSERT_TRUE (settings->save());
        // The first object is released before the file is opened again, so the value read next
        // comes from the disk.
        settings.reset();
        EXPECT_TRUE (StandaloneApp::openSettings()->getValue ("filterState").isNotEmpty()) << c.what;
        EXPECT_FALSE (file.getSiblingFile ("standalone.settings.2.damaged").exists()) << "the saved file is sound";
    }

    // The path is the user's real one, so both files are removed for the tests and programs that
    // use it next.
    kept.deleteFile();
    file.deleteFile();
}

} // namespace tamsvik

#pragma once

#include "standalone/StandaloneHolder.h"
#include "standalone/StandaloneWindow.h"

namespace tamsvik
{
/** The stand-alone program: a window over the device holder, or the holder
    alone when the system has no display. Keeps "standalone.settings" in the
    product's user folder and saves the plug-in state when asked to quit. */
class StandaloneApp : public juce::JUCEApplication
{
public:
    explicit StandaloneApp (StandaloneHolder::ProcessorFactory makeProcessor);
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** The settings file: "Velmora/Amps/<product>/standalone.settings" below the user's application data. */
    static juce::File settingsFile();
    /** The program's property file on settingsFile(). A damaged file is first
        kept beside it as "standalone.settings.damaged" and told in the log,
        so that the program starts from the defaults. */
    static std::unique_ptr<juce::PropertiesFile> openSettings();
    /** The window title: maker and product ("Velmora Sorrelwick Amp"). */
    static juce::String windowTitle();

    StandaloneWindow* getWindow() const noexcept { return mainWindow.get(); }
    StandaloneHolder* getWindowlessHolder() const noexcept { return pluginHolder.get(); }
    juce::PropertiesFile* getSettings() const noexcept { return settings.get(); }

private:
    std::unique_ptr<StandaloneHolder> createPluginHolder();
    std::unique_ptr<StandaloneWindow> createWindow();

    StandaloneHolder::ProcessorFactory makeProcessor;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneWindow> mainWindow;
    std::unique_ptr<StandaloneHolder> pluginHolder;
};
} // namespace tamsvik

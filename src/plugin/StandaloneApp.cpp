// The stand-alone program's application: a window with the processor's
// editor and audio settings, or, when the system has no display, the device
// holder alone so that the program still plays.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// Owns the settings and either a window or a bare device holder, never both. The choice falls
// once, in initialise, and the quit path reaches the processor through pluginHolder in both cases.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // The storage options must be set before initialise asks for the user settings, since they
        // decide which file is opened.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // The false here and in the window's constructor leaves the settings owned by
            // properties, so neither object deletes them.
            holder = std::make_unique<juce::StandalonePluginHolder> (properties.getUserSettings(), false);
            return;
        }

        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            properties.getUserSettings(), false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        // The window and holder use the settings, so both go before the final save, which then
        // also catches what they write while closing.
        window = nullptr;
        holder = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Runs again on each retry below, so the state saved last is the one from just before
        // quitting.
        if (auto* h = pluginHolder())
            h->savePluginState();

        // While a modal window shows, ask again shortly instead of quitting under it.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // Captures nothing and looks the application up when the timer fires, because it may
            // be gone by then.
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    juce::StandalonePluginHolder* pluginHolder() const
    {
        // Null before initialise has run and after shutdown, so callers test it.
        return window != nullptr ? window->getPluginHolder() : holder.get();
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (StandaloneApp)

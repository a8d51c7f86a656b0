/*
 * Runs the stand-alone program from start to quit: it opens the settings file, builds a holder for
 * the processor, and puts that holder in a window or keeps it bare when there is no display. The
 * settings are opened when the first holder is made and stay owned by the application; the holder
 * gets only a plain pointer, so it has to go before them. A quit request saves the plug-in state
 * through the holder, and shutdown writes the settings once holder and window are gone.
 */
#include "standalone/StandaloneApp.h"

#include "core/folders/ProductFolders.h"
#include "core/settings/DamagedSettings.h"
#include "core/ui/MidiPanelHook.h"
#include "standalone/MidiPanel.h"

namespace tamsvik
{
namespace
{
const juce::String buildName { "SorrelwickAmp" };
} // namespace

StandaloneApp::StandaloneApp (StandaloneHolder::ProcessorFactory factory)
    : makeProcessor (std::move (factory))
{
    // The editor's "MIDI..." action finds the program's MIDI sheet here; a plug-in has none.
    ui::registerMidiPanel ([] (const juce::String& productName, const juce::String& commands)
                           { return std::make_unique<face::MidiPanel> (productName, commands); });
}

StandaloneApp::~StandaloneApp()
{
    ui::registerMidiPanel (nullptr);
    // Whichever of these two has the holder goes before the settings that the holder points to.
    pluginHolder = nullptr;
    mainWindow = nullptr;
    settings = nullptr;
}

const juce::String StandaloneApp::getApplicationName() { return productFolderName (buildName); }
const juce::String StandaloneApp::getApplicationVersion() { return "1.0.0"; }

juce::File StandaloneApp::settingsFile()
{
    return productFolderBelow (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory), buildName)
        .getChildFile ("standalone.settings");
}

juce::String StandaloneApp::windowTitle()
{
    return productTitle (buildName);
}

std::unique_ptr<juce::PropertiesFile> StandaloneApp::openSettings()
{
    juce::PropertiesFile::Options options;
    // The file is handed to PropertiesFile directly below, so these name and folder options do not
    // decide where it lies.
    options.applicationName = productFolderName (buildName);
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "";

    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();

    // A damaged file would stop the program at every start: it is kept
    // aside, and the program starts from the defaults.
    prefs::setAsideDamagedPropertyFile (file, files::FileKind::standaloneSettings, &StandaloneHolder::isSoundSetting);
    // The constructor reads the file at once, so a damaged one must have been set aside before
    // this line.
    return std::make_unique<juce::PropertiesFile> (file, options);
}

std::unique_ptr<StandaloneHolder> StandaloneApp::createPluginHolder()
{
    if (settings == nullptr)
        settings = openSettings();

    return std::make_unique<StandaloneHolder> (settings.get(), makeProcessor);
}

std::unique_ptr<StandaloneWindow> StandaloneApp::createWindow()
{
    // Returns before a holder is made, so that initialise can create the only one.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;

    return std::make_unique<StandaloneWindow> (
        windowTitle(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        createPluginHolder());
}

void StandaloneApp::initialise (const juce::String&)
{
    mainWindow = createWindow();

    if (mainWindow != nullptr)
        mainWindow->setVisible (true);
    else
        pluginHolder = createPluginHolder();
}

void StandaloneApp::shutdown()
{
    // Released before the save, so that anything written to the settings while these close still
    // reaches the file.
    pluginHolder = nullptr;
    mainWindow = nullptr;

    if (settings != nullptr)
        settings->saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    // initialise makes either a bare holder or a window, so at most one of the two branches finds
    // a holder to save.
    if (pluginHolder != nullptr)
        pluginHolder->savePluginState();

    if (mainWindow != nullptr)
        if (auto* holder = mainWindow->getPluginHolder())
            holder->savePluginState();

    // While a modal window shows, it is closed and the quit is asked again shortly.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The application is looked up again when the delay ends instead of being captured, as it
        // may be gone by then. The repeated request runs this whole method, including the saving.
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}
} // namespace tamsvik

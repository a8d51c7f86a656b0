// The face's read-outs and the callbacks its widgets are handed, and the
// MIDI remote control.
#include "panel/Console.h"
#include "panel/sections/DriveSection.h"
#include "panel/sections/EffectsSection.h"
#include "panel/sections/StatusSection.h"
#include "panel/sections/TunerSection.h"

#include "appkit/LinkLauncher.h"
#include "core/ParameterIds.h"
#include "core/prefs/Preferences.h"
#include "core/identity/ProductIdentity.h"
#include "core/channels/ChannelEngine.h"
#include "core/settings/SettingsStore.h"
#include "panel/CabinetActions.h"
#include "panel/EffectMenus.h"
#include "panel/FaceActions.h"

namespace tamsvik::face
{
namespace
{
juce::RangedAudioParameter* delayTempoOf (EditorSurface& surface)
{
    return surface.getParameterState().getParameter (ids::delayBpm);
}
} // namespace

ConsoleReadouts::ConsoleReadouts (EditorSurface& surfaceToUse)
    : surface (surfaceToUse),
      tap (surfaceToUse.getSnapshots(), delayTempoOf (surfaceToUse)),
      drag (delayTempoOf (surfaceToUse))
{
    tap.followsTap = [this] { return delayFollowsTap(); };
}

bool ConsoleReadouts::delayFollowsTap() const
{
    // The host's tempo leads only when the delay is set to follow it and the host gives one.
    auto* hostTempo = surface.getParameterState().getParameter (ids::delayHostTempo);
    const auto followsHost = hostTempo != nullptr && hostTempo->getValue() > 0.5f;
    return ! (followsHost && surface.readHostBpm() > 0.0);
}

//==============================================================================
void Console::applyPreampSmoothing()
{
    syncSmoothing();
}

void Console::applyMidiRemote()
{
    // The remote switches channels and TURBO through this Console, so a foot
    // controller does what the lever and the digit keys do.
    if (midiRemote == nullptr)
        midiRemote = std::make_unique<MidiRemote> (surface, static_cast<RemoteTarget&> (*this));

    midiRemote->applyWaiting();
}

void Console::refreshTunerFace()
{
    tuner->refresh();
}

void Console::refreshDelayLegends()
{
    effects->refreshDelayLegends();
}

void Console::showReverbChoice (float value)
{
    effects->showReverbChoice (value);
}

void Console::cabinetSwitched()
{
    refreshCabinetLegend();
}

//==============================================================================
void Console::endTapSequence()
{
    effects->endTapSequence();
}

void Console::checkCabFolder()
{
    // A folder that was moved or deleted since the last save is forgotten, so
    // that the cabinet dialogs open in the documents folder.
    auto& settings = quorvane::appkit::SettingsStore::forProduct (surface.getProduct());
    const auto stored = settings.read (prefs::keys::cabFolder, {}).toString();

    if (stored.isNotEmpty() && folderOrDocuments (stored) != juce::File (stored))
        settings.set ([] (juce::var& object)
                      {
                          if (auto* properties = object.getDynamicObject())
                              properties->removeProperty (prefs::keys::cabFolder);
                      });
}

//==============================================================================
void Console::showDriveMenu()
{
    endTapSequence();
    const juce::WeakReference<Console> weak (this);
    auto menu = driveMenu (driveStepsOn, [weak] (bool stepped)
                           {
                               if (auto* console = weak.get())
                                   console->setDriveSteps (stepped);
                           },
                           [weak]
                           {
                               if (auto* console = weak.get())
                                   console->saveCapture();
                           });
    menus->show ({ std::move (menu), juce::PopupMenu::Options().withTargetComponent (&drive->getKnob()), {} });
}

void Console::setDriveSteps (bool stepped)
{
    driveStepsOn = stepped;
    quorvane::appkit::SettingsStore::forProduct (surface.getProduct()).set ("drive_steps", stepped);
    const SnapshotManager::Batch batch (surface.getSnapshots());
    syncSmoothing();
}

void Console::showAbout()
{
    endTapSequence();

    status->getBadge().showAbout (this, quorvane::appkit::VersionBadge::Page::about);
}

void Console::openProductPage()
{
    endTapSequence();
    quorvane::appkit::openLink (juce::URL (productPageLink (surface.getProduct(), isStandalone())));
}

} // namespace tamsvik::face

#pragma once

#include "capture/device/DeviceLibrary.h"
#include "support/TestFolders.h"

namespace tamsvik::test
{
/** A device row that plays one of the tests' NAM models as a loose capture. */
inline device::DeviceLibrary::Pack sharedCapture (const std::string& file)
{
    device::DeviceLibrary::Pack pack;
    pack.name = juce::String (file);
    pack.file = namModelsFolder().getChildFile (file);
    pack.isLooseModel = true;

    quorvane::rigplayer::RigStage stage;
    stage.kind = quorvane::rigplayer::StageKind::nam;
    quorvane::rigplayer::ModelFile model;
    model.file = file;
    stage.models.modelFiles.push_back (model);
    pack.rig.chain.push_back (stage);
    return pack;
}
} // namespace tamsvik::test

/*
 * Makes the export's state lazily and hands the environment's request to the message loop. Looking
 * up a sprite never creates the state, so asking before an export gives a void var and costs
 * nothing.
 */
#include "panel/web/WebExportRun.h"

#include "panel/web/ExportFolder.h"
#include "panel/web/WebExport.h"

namespace tamsvik::face
{

WebExportRun::WebExportRun (juce::Component& faceToShoot) : face (faceToShoot) {}

// Defined here because destroying the unique_ptr needs the complete WebExport, which the header
// only forward declares.
WebExportRun::~WebExportRun() = default;

WebExport& WebExportRun::state()
{
    if (exportState == nullptr)
        exportState = std::make_unique<WebExport> (face);

    return *exportState;
}

juce::var WebExportRun::spriteFile (const juce::String& name) const
{
    return exportState != nullptr ? exportState->sprites.fileOf (name) : juce::var();
}

void WebExportRun::postFromEnvironment (std::function<void (const juce::File&)> run)
{
    const auto text = juce::SystemStats::getEnvironmentVariable (webExportVariable, {});

    if (text.isEmpty())
        return;

    // The folder text is copied into the call, and the weak reference is tested before the folder
    // is prepared, so a closed face leaves the disk untouched.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<WebExportRun> (this), text, run = std::move (run)]
    {
        if (weak.get() != nullptr)
            if (const auto folder = prepareExportFolder (text))
                run (*folder);
    });
}

} // namespace tamsvik::face

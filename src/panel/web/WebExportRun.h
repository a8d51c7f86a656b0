#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamsvik::face
{
class WebExport;

/** A face's web export: its state, made on first use, and the run the
    environment asks for at start, posted so that it begins once the face
    is built and never after the face has gone. */
class WebExportRun
{
public:
    /** The face is the component the posters snapshot (the whole editor). */
    explicit WebExportRun (juce::Component& face);
    ~WebExportRun();

    WebExport& state();
    /** "sprites/<name>.webp" when the export wrote that sprite, else a void var. */
    juce::var spriteFile (const juce::String& name) const;

    /** When the environment names an export folder that can be used, runs the
        export into it from the message loop. */
    void postFromEnvironment (std::function<void (const juce::File&)> run);

private:
    juce::Component& face;
    std::unique_ptr<WebExport> exportState;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebExportRun)
    JUCE_DECLARE_NON_COPYABLE (WebExportRun)
};

} // namespace tamsvik::face

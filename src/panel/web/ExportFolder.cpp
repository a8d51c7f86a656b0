#include "panel/web/ExportFolder.h"

namespace tamsvik::face
{

std::optional<juce::File> prepareExportFolder (const juce::String& text,
                                               const std::function<void (const juce::String&)>& log)
{
    if (text.isEmpty())
        return {};

    auto refuse = [&log, &text] (const char* why) -> std::optional<juce::File>
    {
        if (log)
            log ("Web export refused: " + juce::String (webExportVariable) + " = \"" + text + "\" " + why);

        return {};
    };

    // A relative path would resolve against whatever folder the host runs in;
    // JUCE would also take "~" for the home folder, which is no absolute path.
    if (! text.startsWithChar (juce::File::getSeparatorChar()))
        return refuse ("is not an absolute path");

    const juce::File folder (text);

    if (folder.existsAsFile())
        return refuse ("is a file");

    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return refuse ("cannot be created");

    return folder;
}

std::optional<juce::File> prepareExportFolder (const juce::String& text)
{
    return prepareExportFolder (text, [] (const juce::String& line) { juce::Logger::writeToLog (line); });
}

} // namespace tamsvik::face

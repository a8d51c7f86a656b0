#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quorvane::appkit
{
/** True for an https link of plain URL characters with a host: the only
    links the kit hands to the desktop. */
bool isOpenableLink (const juce::String& link);

/** Opens a checked link in the user's browser through xdg-open, started
    directly with no shell between. False when the link is refused or
    xdg-open cannot be started. */
bool openLink (const juce::URL& link);

/** What opens links; tests replace it to see what would be opened. */
using LinkOpener = std::function<bool (const juce::URL&)>;
LinkOpener& linkOpener();
/** Opens a link through the current opener. */
bool openLinkThroughOpener (const juce::URL& link);
} // namespace quorvane::appkit

#pragma once

#include "panel/ReadOuts.h"
#include "panel/TapTempo.h"

namespace tamsvik::face
{
/** What the Console's read-outs keep between calls: the tempo caption's tap and drag. */
struct ConsoleReadouts
{
    explicit ConsoleReadouts (EditorSurface& surface);

    /** Whether the delay follows the tapped tempo, not the host's. */
    bool delayFollowsTap() const;

    EditorSurface& surface;
    TapTempo tap;
    TempoDrag drag;
};

/** The note a disabled switch key's tip carries when the channel binds it. */
inline constexpr const char* disabledKeyNote = "NOT ON THIS CHANNEL";
} // namespace tamsvik::face

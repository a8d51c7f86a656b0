#pragma once

#include <juce_events/juce_events.h>

namespace tamsvik::test
{
/** Runs the message loop until everything posted before this call has been
    delivered (messages are delivered in order). */
inline void deliverPostedMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });

    for (int i = 0; i < 10000 && ! *delivered; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** A case description as a test name: letters and digits, spaces as '_'. */
inline std::string caseName (const char* description)
{
    return juce::String (description)
        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")
        .replaceCharacter (' ', '_')
        .toStdString();
}
} // namespace tamsvik::test

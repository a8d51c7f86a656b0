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

/** Lets the cabinet a new processor draws for its channel land, so that it
    cannot replace the cabinet a test sets up later. */
template <typename Processor>
void settleStartupCabinet (Processor& processor)
{
    // The first tick lets the channel engine ask for its cabinet.
    processor.tick();

    while (processor.getCabinetPool().getNumJobs() > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    deliverPostedMessages();
}

/** The XML text inside state bytes in JUCE's binary wrapper. */
inline juce::String xmlTextOf (const juce::MemoryBlock& bytes)
{
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 8, (int) bytes.getSize() - 9);
}

/** XML text in JUCE's binary wrapper, as a state would hold it, however odd the text. */
inline juce::MemoryBlock wrapXmlText (const juce::String& text)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return bytes;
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

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tamsvik
{
/** The plug-in state's byte form: JUCE's binary XML wrapper (the magic
    "VC2!", a 32-bit little-endian text length, the XML text on one line and
    a zero byte) around a value tree.

    The bytes come from hosts and project files, so the reader trusts none of
    it: sizes are checked before anything is allocated, the text is scanned
    for nesting depth and node count before JUCE's recursive parser sees it,
    and every binary attribute's declared size is checked before JUCE's base64
    decoder allocates it. Anything outside the limits reads as nothing. */
struct StateBytes
{
    struct Limits
    {
        /** Largest state accepted: room for a workspace of five slots, each
            naming its own largest impulse response. */
        size_t maxBytes = size_t (64) * 1024 * 1024;
        /** Deepest element nesting; the workspace itself needs about six. */
        int maxDepth = 64;
        /** Elements plus attributes. */
        int maxNodes = 100000;
        /** Largest single binary attribute (one embedded impulse response). */
        size_t maxBinaryBytes = size_t (8) * 1024 * 1024;
    };

    /** The wrapped XML of a tree; an empty block for an invalid tree. */
    static juce::MemoryBlock write (const juce::ValueTree& tree);

    /** The tree that the bytes hold, or an invalid tree when they are not a
        well-formed state within the limits. Never throws. */
    static juce::ValueTree read (const void* data, size_t size, const Limits& limits);
    static juce::ValueTree read (const void* data, size_t size) { return read (data, size, Limits()); }

    /** Whether XML text keeps to the form that value trees are written in
        (one element tree with quoted attributes, no text, comments,
        declarations or custom entities) and to the depth and node limits. */
    static bool isPlainTreeText (juce::CharPointer_UTF8 text, const Limits& limits);

    /** Whether every "base64:" attribute declares a size within the limits
        that its characters can hold; JUCE's decoder allocates the declared
        size before it reads a character. */
    static bool hasSaneBinaryValues (const juce::XmlElement& root, const Limits& limits);

    /** Whether text is JUCE's base64 form of a block ("<size>.<characters>")
        whose stated size is at most maxBytes and exactly what its characters
        hold. JUCE's decoder allocates the stated size before it reads. */
    static bool isSoundBase64Block (const juce::String& text, size_t maxBytes);

    /** The block of JUCE's base64 form, when isSoundBase64Block holds. */
    static bool decodeBase64Block (const juce::String& text, size_t maxBytes, juce::MemoryBlock& block);
};
} // namespace tamsvik

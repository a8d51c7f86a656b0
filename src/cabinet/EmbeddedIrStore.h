#pragma once

#include "files/FileKinds.h"
#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

namespace tamsvik
{
/** The bytes of every user impulse-response file the processor has used,
    keyed by their content, so that a saved project carries its cabinets to
    another computer inside the plug-in state.

    Entries are never changed or removed once stored: the address that find()
    returns stays valid for the store's life, and callers read the bytes
    outside the lock. Every member may be called from any thread. */
class EmbeddedIrStore
{
public:
    /** Largest file the store keeps (8 MiB). */
    static constexpr size_t maxFileBytes = (size_t) files::maxBytesOf (files::FileKind::impulseResponse);

    /** Bounds on what the store holds in all; a file that would pass either
        is refused, so that loading crafted or many projects cannot fill memory. */
    struct Limits
    {
        int maxEntries = 256;
        size_t maxTotalBytes = size_t (256) * 1024 * 1024;
    };

    EmbeddedIrStore() = default;
    explicit EmbeddedIrStore (Limits limitsToUse) : limits (limitsToUse) {}

    /** The content key of a block of bytes: the 64-bit FNV-1a hash as 16
        lower-case hex digits, "-", and the byte count in decimal. No size limit. */
    static juce::String keyOf (const juce::MemoryBlock& bytes);
    static juce::String keyOf (const void* data, size_t size);

    /** Stores a copy of the bytes unless their key is already held, and returns
        the key. Returns an empty string and stores nothing for an empty block,
        one above maxFileBytes, or one the store's limits have no room for. */
    juce::String add (juce::MemoryBlock bytes);

    /** The stored bytes of a key, or null. */
    const juce::MemoryBlock* find (const juce::String& key) const;
    bool contains (const juce::String& key) const { return find (key) != nullptr; }

    int size() const;
    size_t totalBytes() const;

    /** An "EmbeddedIRs" tree with one "IR" child (binary "data") per key held,
        in the order given, each key once; an invalid tree when none is held. */
    juce::ValueTree writeTree (const juce::StringArray& keys) const;

    /** Adds the "data" bytes of the children of an "EmbeddedIRs" tree, of any
        type, but only those whose key is in wantedKeys: a state carries a file
        only for the trees that name it. Returns how many were newly stored. */
    int readTree (const juce::ValueTree& embeddedIrs, const juce::StringArray& wantedKeys);

private:
    enum class Stored { added, alreadyHeld, refused };
    Stored store (const juce::String& key, juce::MemoryBlock&& bytes);

    Limits limits;
    mutable juce::CriticalSection lock;
    std::map<juce::String, std::unique_ptr<const juce::MemoryBlock>> entries;
    size_t bytesHeld = 0;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedIrStore)
};

namespace irStoreIds
{
static const juce::Identifier embeddedIrs { "EmbeddedIRs" };
static const juce::Identifier ir { "IR" };
static const juce::Identifier data { "data" };
} // namespace irStoreIds
} // namespace tamsvik

/*
 * Keeps impulse-response bytes in memory under keys made from the bytes themselves, and moves them
 * in and out of a ValueTree. Bytes enter through add or readTree; both compute the key first and
 * then go through store, which alone changes the map and the byte count, under the lock. find
 * hands out a raw pointer after releasing the lock, which works only because an entry is never
 * replaced or erased.
 */
#include "cabinet/EmbeddedIrStore.h"

namespace tamsvik
{
juce::String EmbeddedIrStore::keyOf (const void* data, size_t size)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }

    char hex[17];
    static constexpr char digits[] = "0123456789abcdef";

    // Fills from the right, lowest four bits first, so leading zeros stay and the hash part always
    // has 16 digits; an empty block gives "cbf29ce484222325-0".
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[i] = digits[hash & 0xf];

    hex[16] = 0;
    return juce::String (hex) + "-" + juce::String ((juce::uint64) size);
}

juce::String EmbeddedIrStore::keyOf (const juce::MemoryBlock& bytes)
{
    return keyOf (bytes.getData(), bytes.getSize());
}

juce::String EmbeddedIrStore::add (juce::MemoryBlock bytes)
{
    if (bytes.getSize() == 0 || bytes.getSize() > maxFileBytes)
        return {};

    // Hash before taking the lock: it reads up to 8 MiB.
    auto key = keyOf (bytes);
    return store (key, std::move (bytes)) != Stored::refused ? key : juce::String();
}

EmbeddedIrStore::Stored EmbeddedIrStore::store (const juce::String& key, juce::MemoryBlock&& bytes)
{
    const auto size = bytes.getSize();
    const juce::ScopedLock sl (lock);

    // Tested before the limits, so a key already held still succeeds when the store is full.
    if (entries.count (key) != 0)
        return Stored::alreadyHeld;

    // The inner min stops the unsigned subtraction from wrapping. With a total limit of 100 and 90
    // held, 10 more bytes fit and 11 are refused.
    if ((int) entries.size() >= limits.maxEntries || size > limits.maxTotalBytes - std::min (bytesHeld, limits.maxTotalBytes))
        return Stored::refused;

    entries.emplace (key, std::make_unique<const juce::MemoryBlock> (std::move (bytes)));
    bytesHeld += size;
    return Stored::added;
}

const juce::MemoryBlock* EmbeddedIrStore::find (const juce::String& key) const
{
    const juce::ScopedLock sl (lock);
    const auto found = entries.find (key);
    return found != entries.end() ? found->second.get() : nullptr;
}

int EmbeddedIrStore::size() const
{
    const juce::ScopedLock sl (lock);
    return (int) entries.size();
}

size_t EmbeddedIrStore::totalBytes() const
{
    const juce::ScopedLock sl (lock);
    return bytesHeld;
}

juce::ValueTree EmbeddedIrStore::writeTree (const juce::StringArray& keys) const
{
    juce::ValueTree tree (irStoreIds::embeddedIrs);
    juce::StringArray written;

    for (const auto& key : keys)
    {
        if (written.contains (key))
            continue;

        // Entries never change once stored, so the copy is taken outside the lock.
        if (const auto* bytes = find (key))
        {
            juce::ValueTree ir (irStoreIds::ir);
            ir.setProperty (irStoreIds::data, juce::var (*bytes), nullptr);
            tree.appendChild (ir, nullptr);
            written.add (key);
        }
    }

    return tree.getNumChildren() > 0 ? tree : juce::ValueTree();
}

int EmbeddedIrStore::readTree (const juce::ValueTree& embeddedIrs, const juce::StringArray& wantedKeys)
{
    int added = 0;

    for (const auto& child : embeddedIrs)
    {
        const auto* bytes = child[irStoreIds::data].getBinaryData();

        if (bytes == nullptr || bytes->getSize() == 0 || bytes->getSize() > maxFileBytes)
            continue;

        // The key is recomputed from the bytes, not read from the tree, so altered bytes get a
        // different key and must match wantedKeys under that one.
        const auto key = keyOf (*bytes);

        if (wantedKeys.contains (key) && store (key, juce::MemoryBlock (*bytes)) == Stored::added)
            ++added;
    }

    return added;
}
} // namespace tamsvik

/*
 * Checks a store that keeps blocks of bytes under keys made from their content. A key is a hash
 * plus the size, so equal blocks share one entry, and add returns an empty key for a block it
 * refuses. writeTree saves chosen entries without their keys; readTree works the keys out again
 * from the bytes and takes in those it was asked for. The last test uses one store from two
 * threads.
 */
#include "cabinet/EmbeddedIrStore.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using tamsvik::EmbeddedIrStore;

// Byte i is seed + i * 31, cut to 8 bits: seed 7 gives 7, 38, 69. Blocks with different seeds
// differ from their first byte on.
juce::MemoryBlock bytesOf (size_t size, juce::uint8 seed)
{
    juce::MemoryBlock block (size);

    for (size_t i = 0; i < size; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) (seed + i * 31);

    return block;
}

TEST (EmbeddedIrStore, KeyIsFnv1aHashDashSize)
{
    EXPECT_EQ (EmbeddedIrStore::keyOf ("abc", 3), "e71fa2190541574b-3");
    // The offset basis alone, and a hash with leading zero digits kept.
    EXPECT_EQ (EmbeddedIrStore::keyOf (juce::MemoryBlock()), "cbf29ce484222325-0");
    // 16 hex digits, the dash and the five digits of 48044.
    EXPECT_EQ (EmbeddedIrStore::keyOf (bytesOf (48044, 7)).length(), 16 + 1 + 5);

    const auto a = bytesOf (1000, 1), b = bytesOf (1000, 2);
    EXPECT_NE (EmbeddedIrStore::keyOf (a), EmbeddedIrStore::keyOf (b));
    EXPECT_TRUE (EmbeddedIrStore::keyOf (a).endsWith ("-1000"));
}

TEST (EmbeddedIrStore, SameBytesGiveOneEntry)
{
    EmbeddedIrStore store;
    const auto bytes = bytesOf (500, 3);
    const auto first = store.add (bytes);
    const auto second = store.add (bytes);

    EXPECT_EQ (first, EmbeddedIrStore::keyOf (bytes));
    EXPECT_EQ (first, second);
    EXPECT_EQ (store.size(), 1);
    ASSERT_NE (store.find (first), nullptr);
    EXPECT_EQ (*store.find (first), bytes);
    EXPECT_EQ (store.find ("0000000000000000-1"), nullptr);
}

struct SizeCase
{
    const char* name;
    size_t size;
    bool stored;
};

class EmbeddedIrStoreSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P (EmbeddedIrStoreSizes, KeepsOneByteToEightMebibytes)
{
    const auto& c = GetParam();
    EmbeddedIrStore store;
    const auto key = store.add (bytesOf (c.size, 9));

    EXPECT_EQ (key.isNotEmpty(), c.stored) << c.name;
    EXPECT_EQ (store.size(), c.stored ? 1 : 0) << c.name;
}

// Both ends of the range count as inside: 1 byte and exactly maxFileBytes are stored.
INSTANTIATE_TEST_SUITE_P (EmbeddedIrStore, EmbeddedIrStoreSizes, ::testing::Values (
    SizeCase { "empty", 0, false },
    SizeCase { "one byte", 1, true },
    SizeCase { "exactly 8 MiB", EmbeddedIrStore::maxFileBytes, true },
    SizeCase { "one byte over", EmbeddedIrStore::maxFileBytes + 1, false }));

TEST (EmbeddedIrStore, RefusesFilesPastItsTotalLimits)
{
    // The limits are the number of files first, then the total of their bytes.
    EmbeddedIrStore byCount ({ 2, 1 << 20 });
    EXPECT_TRUE (byCount.add (bytesOf (10, 1)).isNotEmpty());
    EXPECT_TRUE (byCount.add (bytesOf (10, 2)).isNotEmpty());
    EXPECT_TRUE (byCount.add (bytesOf (10, 3)).isEmpty());
    // A file already held is still found by its key.
    EXPECT_EQ (byCount.add (bytesOf (10, 1)), EmbeddedIrStore::keyOf (bytesOf (10, 1)));

    EmbeddedIrStore byBytes ({ 100, 1000 });
    EXPECT_TRUE (byBytes.add (bytesOf (600, 1)).isNotEmpty());
    // 600 + 401 would be 1001, one past the limit. The refused block must not count towards the
    // total, since 600 + 400 then fits exactly.
    EXPECT_TRUE (byBytes.add (bytesOf (401, 2)).isEmpty());
    EXPECT_TRUE (byBytes.add (bytesOf (400, 3)).isNotEmpty());
    EXPECT_EQ (byBytes.totalBytes(), 1000u);
}

TEST (EmbeddedIrStore, WritesEachHeldKeyOnceInOrder)
{
    EmbeddedIrStore store;
    const auto a = bytesOf (100, 1), b = bytesOf (200, 2);
    const auto keyA = store.add (a), keyB = store.add (b);

    // The children follow the order of the request: b, then a. The unknown key is skipped, and the
    // repeated keyB is written once.
    const auto tree = store.writeTree ({ keyB, "ffffffffffffffff-9", keyA, keyB });
    ASSERT_TRUE (tree.hasType ("EmbeddedIRs"));
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_TRUE (tree.getChild (0).hasType ("IR"));
    EXPECT_EQ (*tree.getChild (0)["data"].getBinaryData(), b);
    EXPECT_EQ (*tree.getChild (1)["data"].getBinaryData(), a);
    EXPECT_EQ (tree.getChild (0).getNumProperties(), 1); // the key is not written

    // With nothing to write the tree is invalid rather than empty, so a caller can test isValid
    // before attaching it.
    EXPECT_FALSE (store.writeTree ({ "ffffffffffffffff-9" }).isValid());
    EXPECT_FALSE (store.writeTree ({}).isValid());
}

TEST (EmbeddedIrStore, ReadsOnlyTheFilesItIsAskedFor)
{
    EmbeddedIrStore source;
    const auto wanted = bytesOf (300, 1), unwanted = bytesOf (300, 2);
    const auto wantedKey = source.add (wanted);
    // The argument list is evaluated before the call, so the unwanted block is already in the
    // store when writeTree runs.
    auto tree = source.writeTree ({ wantedKey, source.add (unwanted) });

    // Children of any type count; ones without binary data add nothing.
    juce::ValueTree oddType ("Other");
    oddType.setProperty ("data", juce::var (bytesOf (50, 5)), nullptr);
    tree.appendChild (oddType, nullptr);
    juce::ValueTree textData ("IR");
    textData.setProperty ("data", "not binary", nullptr);
    tree.appendChild (textData, nullptr);

    EmbeddedIrStore store;
    // The result counts newly added blocks: the wanted one and the one under "Other", since the
    // type of a child does not matter.
    EXPECT_EQ (store.readTree (tree, { wantedKey, EmbeddedIrStore::keyOf (bytesOf (50, 5)) }), 2);
    EXPECT_TRUE (store.contains (wantedKey));
    EXPECT_FALSE (store.contains (EmbeddedIrStore::keyOf (unwanted)));
    EXPECT_EQ (store.size(), 2);
    EXPECT_EQ (store.readTree (tree, { wantedKey }), 0); // already held
}

TEST (EmbeddedIrStoreThreads, AddAndFindFromTwoThreads)
{
    EmbeddedIrStore store;
    std::atomic<int> found { 0 };

    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
            store.add (bytesOf (64, (juce::uint8) i));
    });

    for (int i = 0; i < 200; ++i)
    {
        // The main thread uses seeds 100 to 299 and the other 0 to 199, so both add the blocks for
        // 100 to 199 and may meet on the same key.
        const auto key = store.add (bytesOf (64, (juce::uint8) (i + 100)));

        // The pointer is used while the other thread may still be adding, so an entry has to stay
        // in place as the store grows.
        if (const auto* bytes = store.find (key))
            found += bytes->getSize() == 64 ? 1 : 0;
    }

    // The thread must be finished before the size is read and before the store it refers to goes
    // away.
    host.join();
    EXPECT_EQ (found.load(), 200);
    EXPECT_EQ (store.size(), 256); // seeds 0..299 wrap at 256
}
} // namespace

/*
 * Checks that catalogKey hands out one lasting object for each pair of kind and folder, so that
 * keys can be compared by address. The tests cover repeated and distinct requests, the keys the
 * channel store passes to its host, and two threads asking for the same new pairs at once.
 */
#include "ChannelFixture.h"

#include "core/channels/CatalogKeys.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tamsvik;
using channels::catalogKey;

namespace
{
struct Pair
{
    int kind;
    const char* folder;
};

// Some pairs share the folder and differ in kind, and two differ only in the case of a letter; a
// lookup that ignored either would return an address already seen.
const Pair pairs[] = { { 1, "" }, { 2, "" }, { 0, "" }, { 2, "Cabinets" }, { 2, "cabinets" }, { 1, "Cabinets" }, { -3, "a/b" } };
} // namespace

TEST (CatalogKeys, OneStableKeyPerKindAndFolder)
{
    std::vector<const channels::CatalogKey*> first;

    for (const auto& p : pairs)
    {
        const auto& key = catalogKey (p.kind, p.folder);
        EXPECT_EQ (key.kind, p.kind);
        EXPECT_EQ (key.folder, p.folder);
        first.push_back (&key);
    }

    for (size_t i = 0; i < first.size(); ++i)
    {
        // By now the other pairs have been added as well, so this also shows that a key does not
        // move when later ones are created.
        EXPECT_EQ (&catalogKey (pairs[i].kind, pairs[i].folder), first[i]) << "asked again for pair " << i;

        for (size_t j = 0; j < i; ++j)
            EXPECT_NE (first[i], first[j]) << "pairs " << i << " and " << j;
    }

    EXPECT_EQ (&catalogKey (2), &catalogKey (2, {}));
}

TEST (CatalogKeys, TheChannelStoreReadsTheCatalogsThroughTheKeysOfAnEmptyFolder)
{
    const auto& set = channels::sorrelwickChannels();
    test::FakeChannelHost host { set };
    channels::Channels store { host, set };

    // Building the store may already have asked for catalogs; after clearing, the two entries
    // expected below belong to the two calls that follow.
    host.askedCatalogs.clear();
    EXPECT_EQ (store.cabinetTitle (11), "Kind 2 cabinet 11");
    EXPECT_EQ (store.cabinetDescription (0), "[cabinet]\nkind = 2\nindex = 0");

    ASSERT_EQ (host.askedCatalogs.size(), 2u);
    for (const auto* key : host.askedCatalogs)
    {
        EXPECT_EQ (key, &catalogKey (2, {}));
        EXPECT_TRUE (key->folder.isEmpty());
    }
}

TEST (CatalogKeyThreads, TwoThreadsAskingAtOnceGetTheSameKeys)
{
    // Fresh pairs, so that both threads race to create them.
    constexpr int count = 200;
    // Each thread fills a vector of its own, so catalogKey is the only thing they share, and the
    // vectors are read only after both joins.
    std::vector<const channels::CatalogKey*> seen[2];

    auto ask = [] (std::vector<const channels::CatalogKey*>& out)
    {
        for (int i = 0; i < count; ++i)
            out.push_back (&catalogKey (1000 + i % 7, "threads/" + juce::String (i)));
    };

    std::thread a (ask, std::ref (seen[0]));
    std::thread b (ask, std::ref (seen[1]));
    a.join();
    b.join();

    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ (seen[0][(size_t) i], seen[1][(size_t) i]) << i;
        EXPECT_EQ (seen[0][(size_t) i], &catalogKey (1000 + i % 7, "threads/" + juce::String (i))) << i;
        EXPECT_EQ (seen[0][(size_t) i]->folder, "threads/" + juce::String (i));
    }
}

#include "core/channels/CatalogKeys.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tamsvik::channels
{
namespace
{
struct CatalogKeyRegistry
{
    std::mutex lock;
    std::map<std::pair<int, std::string>, std::unique_ptr<CatalogKey>> keys;
};

CatalogKeyRegistry& registry()
{
    // Never destroyed: keys handed out stay valid through static destruction.
    static auto* instance = new CatalogKeyRegistry();
    return *instance;
}
} // namespace

const CatalogKey& catalogKey (int kind, const juce::String& folder)
{
    auto& keys = registry();
    const std::lock_guard<std::mutex> guard (keys.lock);
    auto& key = keys.keys[{ kind, folder.toStdString() }];

    if (key == nullptr)
        key = std::make_unique<CatalogKey> (CatalogKey { kind, folder });

    return *key;
}

} // namespace tamsvik::channels

#include "face/SkinArt.h"

#include <map>
#include <mutex>

namespace tamsvik::lanternfell
{

const char* spriteName (Sprite sprite) noexcept
{
    static constexpr const char* names[spriteCount] = {
        "knob-drive", "knob-tone", "socket",  "key-frame-left", "key-frame-cell", "key-frame-right",
        "lever",      "lever-glow", "slider-cap", "fader-cap",  "fader-cap-light", "toggle-up",
        "toggle-down", "key-up",   "key-down", "turbo-up",      "turbo-down",     "emblem"
    };
    return names[(size_t) sprite];
}

juce::String lampFileName (int lamp)
{
    return "lamp-" + juce::String (lamp) + ".webp";
}

SkinArt loadSkinArt (const Skin& skin, const ProductFolders& folders)
{
    auto load = [&] (const juce::String& file) { return loadArtImage (folders, file, skin.artEnvironmentVariable); };

    SkinArt art;
    art.dashboard = load ("dashboard.webp");

    for (int i = 0; i < spriteCount; ++i)
        art.sprites[(size_t) i] = load (juce::String (spriteName ((Sprite) i)) + ".webp");

    for (int i = 0; i < lampCount; ++i)
        art.lamps[(size_t) i] = load (lampFileName (i));

    return art;
}

SkinArt loadSkinArt (const Skin& skin)
{
    return loadSkinArt (skin, ProductFolders (skin.name));
}

const SkinArt& skinArt (const Skin& skin)
{
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<SkinArt>> sets;

    const std::scoped_lock held (lock);
    auto& set = sets[skin.name];

    if (set == nullptr)
        set = std::make_unique<SkinArt> (loadSkinArt (skin));

    return *set;
}

juce::String markSvgText (const Skin& skin)
{
    const auto file = findArtFile (skin.name, "mark.svg", skin.artEnvironmentVariable);
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}

} // namespace tamsvik::lanternfell

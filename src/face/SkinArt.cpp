/*
 * Loads a skin's images and mends one round area of its dashboard. skinArt() is the cached way in:
 * the first request for a name runs loadSkinArt(), which passes the dashboard through
 * repairRoundPatch() and then loads sprites and lamps by file name. The SVG mark is read anew on
 * each call.
 */
#include "face/SkinArt.h"

#include "files/JuceFileReading.h"

#include <map>
#include <mutex>

namespace tamsvik::lanternfell
{

const char* spriteName (Sprite sprite) noexcept
{
    // Indexed by the enum's value, so the order must match Sprite: lever is 6 and finds "lever". A
    // name left out would leave a null entry at the end without a compile error.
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
    art.dashboard = repairRoundPatch (load ("dashboard.webp"), skin.roundPatch);

    for (int i = 0; i < spriteCount; ++i)
        art.sprites[(size_t) i] = load (juce::String (spriteName ((Sprite) i)) + ".webp");

    for (int i = 0; i < lampCount; ++i)
        art.lamps[(size_t) i] = load (lampFileName (i));

    return art;
}

juce::Image repairRoundPatch (const juce::Image& dashboard, const RoundPatch& patch)
{
    // Written as a negated "greater than" so that NaN values are turned away too.
    if (! dashboard.isValid() || ! (patch.width > 0.0f && patch.halfHeight > 0.0f && patch.diameter > 0.0f))
        return dashboard;

    // Pixels per design unit: 2 for a dashboard 3344 pixels wide.
    const auto v = (float) dashboard.getWidth() / 1672.0f;
    const auto columns = juce::roundToInt (patch.width * v);
    const auto halfRows = juce::roundToInt (patch.halfHeight * v);
    const auto left = juce::roundToInt (v * patch.centreX - (float) columns / 2.0f);
    const auto top = juce::roundToInt (v * patch.centreY - (float) halfRows);
    const auto radius = patch.diameter * v / 2.0f;
    const juce::Point<float> centre { v * patch.centreX, v * patch.centreY };
    const auto sourceLeft = juce::roundToInt (patch.sourceX * v), sourceTop = juce::roundToInt (patch.sourceY * v);

    // convertedToFormat may return the same shared image, so the copy keeps the caller's picture
    // unchanged.
    auto mended = dashboard.convertedToFormat (juce::Image::ARGB).createCopy();
    const juce::Image::BitmapData bits (mended, juce::Image::BitmapData::readWrite);
    const auto inside = [&] (int x, int y) { return x >= 0 && y >= 0 && x < mended.getWidth() && y < mended.getHeight(); };

    for (int i = 0; i < 2 * halfRows; ++i)
        for (int j = 0; j < columns; ++j)
        {
            const auto x = left + j, y = top + i;
            // Blends over two pixels: 0 at the circle's edge, 0.5 one pixel inside, 1 from two
            // pixels inwards.
            const auto weight = juce::jlimit (0.0f, 1.0f, (radius - centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f })) / 2.0f);
            // The lower half reads the source rows backwards: with halfRows 10, rows 0, 9, 10 and
            // 19 read source rows 0, 9, 9 and 0.
            const auto sourceRow = sourceTop + (i < halfRows ? i : 2 * halfRows - i - 1);
            if (weight <= 0.0f || ! inside (x, y) || ! inside (sourceLeft + j, sourceRow))
                continue;

            const auto own = bits.getPixelColour (x, y);
            bits.setPixelColour (x, y, own.interpolatedWith (bits.getPixelColour (sourceLeft + j, sourceRow), weight));
        }

    return mended;
}

SkinArt loadSkinArt (const Skin& skin)
{
    return loadSkinArt (skin, ProductFolders (skin.name));
}

const SkinArt& skinArt (const Skin& skin)
{
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<SkinArt>> sets;

    // Held while loading, so a set is loaded once even when two threads ask together; requests for
    // other skins wait meanwhile.
    const std::scoped_lock held (lock);
    auto& set = sets[skin.name];

    if (set == nullptr)
        set = std::make_unique<SkinArt> (loadSkinArt (skin));

    // The set lives behind a pointer that is never replaced, so the reference stays good when more
    // skins are added.
    return *set;
}

juce::String markSvgText (const Skin& skin)
{
    const auto file = findArtFile (skin.name, "mark.svg", skin.artEnvironmentVariable);
    juce::MemoryBlock text;
    return files::readReportingRefusal (file, files::FileKind::artVector, text) ? text.toString() : juce::String();
}

} // namespace tamsvik::lanternfell

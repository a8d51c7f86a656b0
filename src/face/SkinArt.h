#pragma once

#include "core/Skin.h"
#include "core/folders/ProductFolders.h"

#include <array>

namespace tamsvik::lanternfell
{
/** The sprites of a face's art set, in the order the set lists them. */
enum class Sprite
{
    knobDrive,
    knobTone,
    socket,
    keyFrameLeft,
    keyFrameCell,
    keyFrameRight,
    lever,
    leverGlow,
    sliderCap,
    faderCap,
    faderCapLight,
    toggleUp,
    toggleDown,
    keyUp,
    keyDown,
    turboUp,
    turboDown,
    emblem
};

constexpr int spriteCount = 18;
constexpr int lampCount = 4;

/** The file name of a sprite without ".webp" ("knob-drive", "key-frame-left", ...). */
const char* spriteName (Sprite sprite) noexcept;

/** The file name of lamp n (0 .. 3): "lamp-n.webp". */
juce::String lampFileName (int lamp);

/** A face's art: the dashboard picture, the named sprites and the lamps.
    A file that is missing or does not decode leaves its image null. */
struct SkinArt
{
    juce::Image dashboard;
    std::array<juce::Image, spriteCount> sprites;
    std::array<juce::Image, lampCount> lamps;

    const juce::Image& operator[] (Sprite sprite) const noexcept { return sprites[(size_t) sprite]; }
};

/** Loads a skin's art set from its art folder (see findArtFile), with the
    factory folder of the given product folders or of the system. */
SkinArt loadSkinArt (const Skin& skin, const ProductFolders& folders);
SkinArt loadSkinArt (const Skin& skin);

/** The skin's art set, loaded once per skin name and kept until exit. */
const SkinArt& skinArt (const Skin& skin);

/** The text of the skin's "mark.svg", or empty when there is none. */
juce::String markSvgText (const Skin& skin);
/** The same text, by the name the dashboard uses. */
inline juce::String loadMarkSvg (const Skin& skin) { return markSvgText (skin); }

/** The dashboard picture with its round patch mended: each pixel inside the
    circle blends, by its distance from the edge, towards the mirrored source
    pixel. A picture without patch values comes back as it is. */
juce::Image repairRoundPatch (const juce::Image& dashboard, const RoundPatch& patch);

} // namespace tamsvik::lanternfell

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

/** Every colour the product draws with: the face, the editor around it, the
    skin's inks, the stand-alone program's sheets and the drive scene's skies.
    It sits in core, the lowest layer that draws for the product, so that core,
    drive, face and panel all take their colours from here. The variables are
    inline so that a static defined from them after this header is included is
    made after them; a derived colour is defined after its base. */
namespace tamsvik::palette
{
// Plain light and dark, for veils, glints and fills by alpha.
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour clearWhite { 0x00ffffff };
inline const juce::Colour clearBlack { 0x00000000 };

// The face's base colours.
inline const juce::Colour accent { 0xff9778ff };
inline const juce::Colour accentSoft { 0xffb9a6ff };
inline const juce::Colour warm { 0xffff8a3d };
inline const juce::Colour warmVeil = warm.withAlpha (0.8f);
inline const juce::Colour amber { 0xffe8a24a };
inline const juce::Colour good { 0xff5fc97a };
inline const juce::Colour lilac { 0xffc9b8f5 };
inline const juce::Colour paperInk { 0xffece9f6 };
inline const juce::Colour tunerInk { 0xffece9f6 };
inline const juce::Colour keyInkHover { 0xffece9f6 };
inline const juce::Colour keyInk = lilac.withAlpha (0.85f);
inline const juce::Colour keyInkDim = lilac.withAlpha (0.45f);
inline const juce::Colour aboutAccent { 0xffac93ff };
inline const juce::Colour mutedInk { 0xffa6a2bd };
inline const juce::Colour faintInk { 0xff6f6b86 };
inline const juce::Colour backdrop { 0xff08080d };
inline const juce::Colour bannerPanel { 0xff15151f };
inline const juce::Colour loadPanel { 0xff111119 };
inline const juce::Colour loadWell { 0xff050509 };
inline const juce::Colour accentWash = accent.withAlpha (0.12f);
inline const juce::Colour accentTint = accent.withAlpha (0.24f);

// Meters, lamps and alarms.
inline const juce::Colour hotRed { 0xffff4646 };
inline const juce::Colour lampWell { 0xff070709 };
inline const juce::Colour idleLamp { 0xff3a2a22 };
inline const juce::Colour loadAlarm { 0xffff5a4a };
inline const juce::Colour bannerAlarm { 0xffe06a6a };

// Knobs, sliders and the emblem.
inline const juce::Colour bareKnob { 0xff1a1822 };
inline const juce::Colour pointerInk { 0xffd9c8ff };
inline const juce::Colour trackShade { 0xff05090b };
inline const juce::Colour slotInk { 0xff020205 };
inline const juce::Colour bareCap { 0xff808080 };
inline const juce::Colour plainEmblemLight { 0xff4a36a2 };
inline const juce::Colour haloInk { 0xff04030a };
inline const juce::Colour dryCurve { 0xff9fb0cc };

// The push button: bezel, ring and cap.
inline const juce::Colour bezelLight { 0xff8f8c9c };
inline const juce::Colour bezelDark { 0xff1e1d25 };
inline const juce::Colour bezelWell { 0xff07060a };
inline const juce::Colour ringUnlit { 0xff2a2140 };
inline const juce::Colour capLight { 0xffb9b5c6 };
inline const juce::Colour capPressed { 0xff6c6878 };
inline const juce::Colour capDark { 0xff24222c };
inline const juce::Colour capEdge { 0xff0b0a10 };

// Sheets and tags over the face.
inline const juce::Colour sheetPanel { 0xff0b0a12 };
inline const juce::Colour sheetKeyDown { 0xff1d1a2c };
inline const juce::Colour nameTagFill { 0xe8050509 };

// The product's dashboard: engravings, trims, glass and the speed read-out.
inline const juce::Colour engravingInk { 0xffd8d2ee };
inline const juce::Colour litInk { 0xffffb35c };
inline const juce::Colour engravingHighlight { 0x26ffffff };
inline const juce::Colour captionShadow { 0xcc000000 };
inline const juce::Colour curveShadow { 0x99000000 };
inline const juce::Colour faceWhite { 0xfff2f6ff };
inline const juce::Colour trimCopper { 0xffd48a45 };
inline const juce::Colour trimSilver { 0xffa29fb0 };
inline const juce::Colour trimSlate { 0xff5e5b6c };
inline const juce::Colour glassDust { 0xffe8dccf };
inline const juce::Colour glassGlow { 0xffd8c8b8 };
inline const juce::Colour glassGlowClear { 0x00d8c8b8 };
inline const juce::Colour glassStreak { 0xffece6f0 };
inline const juce::Colour leverSlot { 0xff2a2a30 };
/** The speed read-out's ink, also as a word for constant tables. */
constexpr juce::uint32 hudGreenArgb = 0xff9dffc8;
inline const juce::Colour hudGreen { hudGreenArgb };

/** The drive scene's skies, grounds' haze and ridges, one set a mode, as
    0xAARRGGBB words for its constant tables. */
namespace scene
{
/** The colour table's entries before a mode fills them. */
constexpr std::uint32_t unlit = 0xff000000;
constexpr std::uint32_t dayHaze = 0xffb4bedd, dayZenith = 0xff1a3a84, dayHorizon = 0xffb4bedd,
                        dayFarRidge = 0xff8794b8, dayNearRidge = 0xff5d6a86;
constexpr std::uint32_t rawHaze = 0xff303c9c, rawZenith = 0xff000a52, rawHorizon = 0xff5a4cc8,
                        rawFarRidge = 0xff000000, rawNearRidge = 0xff000000;
constexpr std::uint32_t duskHaze = 0xffe0806a, duskZenith = 0xff140a3a, duskHorizon = 0xfff09a50,
                        duskFarRidge = 0xff000000, duskNearRidge = 0xff000000;
constexpr std::uint32_t nightHaze = 0xff141a34, nightZenith = 0xff020308, nightHorizon = 0xff1e2648,
                        nightFarRidge = 0xff10162c, nightNearRidge = 0xff0a0e1e;
constexpr std::uint32_t snowHaze = 0xffd8dce6, snowZenith = 0xff5476a8, snowHorizon = 0xffdce0ea,
                        snowFarRidge = 0xffaab4cc, snowNearRidge = 0xff8a94ae;

/** An anchor of the landscape's colour table, in 6-bit components; the table
    runs linearly between anchors. */
struct GroundAnchor
{
    int index;
    std::array<int, 3> colour;
};

// 0 .. 63: the ground by slope, shadow to sunlit; 64 .. 95: the dusk desert
// by sand colour, dark to pale; 96: the daylight haze.
constexpr GroundAnchor groundAnchors[] = {
    { 0, { 3, 5, 10 } },   { 14, { 8, 16, 9 } },  { 32, { 18, 31, 12 } }, { 48, { 36, 43, 17 } }, { 63, { 57, 55, 35 } },
    { 64, { 9, 4, 11 } },  { 74, { 27, 10, 14 } }, { 84, { 48, 22, 15 } }, { 95, { 62, 47, 29 } },
    { 96, { 44, 47, 55 } },
};
} // namespace scene
} // namespace tamsvik::palette

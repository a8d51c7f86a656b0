#pragma once

#include "panel/FaceMenus.h"

namespace tamsvik::face
{
class PlateSlider;
class CabinetActions;

/** The face's areas that have menus of their own, in face units. */
struct FaceAreas
{
    juce::Rectangle<float> input, output, tuner, cabinet;
};

/** What a click on the face opens or does. */
enum class FaceClick
{
    none,
    inputMenu,
    settingsMenu,
    outputMenu,
    tunerMenu,
    drawnCabinetMenu,
    cabinetPanel,
    toggleTuner,
    canvasHook
};

struct ClickFacts
{
    bool rightButton = false;
    /** The click landed on the face canvas itself, not on a control. */
    bool onCanvas = false;
    /** The product's screen-click hook took a right click on the canvas. */
    bool hookTookIt = false;
    bool hasInputLines = false;
    bool drawnCabinets = false;
    /** The face asks for the tuner menu on a left click of the tuner. */
    bool tunerMenus = false;
};

/** Routes a click at a point: right clicks open the menu of the area under
    them (the settings menu elsewhere); a left click on the canvas toggles the
    tuner (or opens its menu) in the tuner area, and goes to the product's
    canvas hook anywhere else. */
FaceClick routeFaceClick (const FaceAreas& areas, juce::Point<float> at, const ClickFacts& facts);

/** Where the drop hint shows: centred over the cabinet area, 22 units above it. */
juce::Point<float> dropHintPoint (juce::Rectangle<float> cabinetArea);

/** The hint shown while cabinet files are dragged over the face. */
inline const char* const dropHintText = "DROP TO ADD A CABINET";

/** The selector's new position fraction when its number of positions
    changes: the old index kept where it can, clamped to the new last one. */
float keptSelectorFraction (int oldPositions, float oldFraction, int newPositions);

/** Brings the face's cabinet selector in line with the cabinet list: drawn
    cabinets when the channel set has them, else the cabinet files (enabled
    from two files on); choosing a position chooses that cabinet. */
void bringCabinetSelectorInLine (PlateSlider& selector, FaceMenuHost& host, CabinetActions* actions,
                                 std::function<void()> refreshCabLegend);

} // namespace tamsvik::face

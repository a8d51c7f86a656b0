#pragma once

#include "core/Palette.h"

namespace tamsvik::face
{

/** The face's colours, by the names its widgets use; their values are the
    product palette's. */
using palette::accent;
using palette::accentSoft;
using palette::warm;
using palette::warmVeil;
using palette::good;
using palette::tunerInk;
using palette::keyInkHover;
using palette::keyInk;
using palette::keyInkDim;
using palette::lilac;
using palette::aboutAccent;
using palette::paperInk;
using palette::mutedInk;
using palette::faintInk;
using palette::backdrop;
using palette::bannerPanel;
using palette::loadPanel;
using palette::loadWell;
using palette::accentWash;
using palette::accentTint;

} // namespace tamsvik::face

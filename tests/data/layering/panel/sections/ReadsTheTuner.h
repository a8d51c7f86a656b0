#pragma once

// A panel file that reads an audio-side header directly: the panel's check refuses it.
#include "dsp/tuner/TunerHistory.h"

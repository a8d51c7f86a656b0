#pragma once

// The parameter ids live beneath every subsystem, so that the audio engine and
// the processor name them the same way; this header keeps the core's include.
#include "params/ParameterIds.h"

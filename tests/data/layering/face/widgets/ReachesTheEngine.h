// A face file that reaches past the editor's surface: the include check rejects it.
#pragma once

#include "dsp/engine/EngineMeters.h"

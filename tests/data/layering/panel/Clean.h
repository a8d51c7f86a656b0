// A face file that reads only the editor's surface.
#pragma once

#include "core/EditorSurface.h"

#pragma once
// The axis-aligned box the renderer uses for bounds lives in core's math.
#include "engine/core/math.h"

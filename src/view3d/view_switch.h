#pragma once
// The view-switch flag: set by the commands that switch to the 3D mesh or
// 3D contour view for the duration of the switch, so that the drawing of
// those views can end early (clearing it) when it finds nothing to draw.
#include <cstdint>

extern std::uint8_t viewSwitchInProgress;

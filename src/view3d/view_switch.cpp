/*
 * Storage for the view-switch flag its header declares.
 */
#include "view3d/view_switch.h"

// Zero until a switch begins.
std::uint8_t viewSwitchInProgress = 0;

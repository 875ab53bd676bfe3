// The item box that the drawing database calls lives with the item extents.
#pragma once

#include "geometry/item_extents.h"

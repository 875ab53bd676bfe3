/*
 * Holds the single renderer state that the passes share.
 */
#include "view3d/render_state.h"

RenderState renderState;

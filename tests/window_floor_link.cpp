// The test programs that link the whole program get the window floor's
// objects as the program does: the plan view's grid (which fills the grid's
// view hook) and, through its calls, the plan view, tool and frame objects
// that fill the engine's service tables before main runs (the input bar's
// progress and cancel poll among them). A static library gives a program
// only the objects it references, and the engine references none of these.
#include "planview/drawing_grid.h"

namespace {

[[gnu::used]] void (*const kPlanViewGrid)() = &drawDrawingGrid;

}  // namespace

// The block-placing tool (8037, 8038): copies of the selected 3D block model
// follow the cursor and are placed one after another, each with a click.
// With mode 2 and angle continuation on, each copy is turned to the tool
// direction.
#pragma once

#include "records/feature_records.h"
#include "database/tool_input_state.h"

// Mode 1 places copies as they are, mode 2 may turn them. Gives 1.
int placeBlockTool(ToolEvent event, int mode);

// Fills the working record from the selected block model, turned as the mode
// and the angle continuation say; once the copy follows the cursor (step 1
// and above) an unchanged angle keeps the record as it is. False when no
// block model is selected (the record is then unchanged).
bool prepareBlockToPlace(BlockModelItem& record, int mode);

// The prompts of a placement: "Locate block, or" with the way to another
// angle (mode 2) or another block (mode 1, with at least two block models in
// the document), else "Locate block".
void showPlaceBlockPrompts(int mode);

// The plateau slants tool (8124): the settings of the selected plateaus,
// and for the one selected plateau the slants of its edges, edge by edge.
//
// It starts with the plateau settings dialog over the gathered settings of
// the selected plateaus. Only "Change slope..." (offered when exactly one
// plateau is selected) goes on: the plateau's outline is shown in its place,
// and a click on an edge opens the slants dialog of that edge. The end of the
// editing (a click beside every edge, Finish in an edge's dialog, or OK in
// the input bar) shows the settings dialog again with a slant filled in
// wherever every edge of that side shares it; "Change slope..." there gives
// the typed slant to every edge of that side and the editing goes on, OK
// applies the settings and the edited edges to the plateau as one
// operation. Any other answer, and Cancel, hand back to the tool that ran
// before.
#pragma once

#include "database/tool_input_state.h"

// Always 1: the tool takes every event.
int plateauSlantsTool(ToolEvent event);

// The tool's outline keeps its vertex buffer between runs; this releases it
// (at the program's end, or to leave no buffer behind in a test).
void releasePlateauSlantsRecords();

// Curve input: the routines that collect a curve from clicks or from the
// mouse path into a vertex-list record, and the drawing tools that insert
// what they collect: a polyline through clicked nodes (101), a freehand line
// (400) and a spline (500).
//
// The routines are no tools of their own. A tool passes each of its events
// to one of them and acts when the routine reports a finished curve; the
// routine follows the step counter of the current document's
// ToolInputState (-1 not started, 0 first prompt shown, 1 collecting). The
// caller owns the target records and an `initialised` flag: while the flag
// is set, the next first point releases the record's vertex list before the
// record is made afresh from the document's defaults; otherwise the flag is
// set then. While a curve is collected its record carries the
// under-construction flag (0x200), cleared when the curve is reported
// finished. A finished record stays the caller's: the routines never insert.
//
// Events: move, point, finish, cancel and redraw; Enter is taken as a point.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "database/tool_input_state.h"

// A polyline (kind 9) through clicked nodes; each node takes the input bar's
// z at the moment it is placed, and a z that is not a finite number refuses
// the click. A click on the first node closes the polyline and ends it, a
// finish (a second click on the last node, or OK) ends it open. With
// `checkLayer` the layer `layerId` (0: the record's own) is asked about
// before the first node. True once, when a polyline of at least one segment
// is finished; a finish right after the first node gives false and nothing.
bool polylineInput(ToolEvent event, bool& initialised, VertexListItem& record, bool checkLayer,
                   std::int32_t layerId);

// A spline (kind 11) through clicked nodes; the node after the last one
// follows the cursor. A click on the first node ends a closed spline, a
// finish ends it open with the cursor's node dropped. True once, when a
// spline with nodes is finished.
bool splineInput(ToolEvent event, bool& initialised, VertexListItem& record, bool checkLayer);

// A freehand line: a click starts the stroke, the mouse path is sampled into
// `samples` (a polyline, each sample's z holding its distance from the one
// before), and the next click fits the samples into `freehand` (kind 27).
// True once, when the stroke is fitted; a stroke without movement gives a
// freehand record without nodes.
bool freehandInput(ToolEvent event, bool& initialised, VertexListItem& samples, VertexListItem& freehand,
                   bool checkLayer);

// Polyline through nodes (101): the finished polyline is inserted under a new
// operation serial. Gives 1.
int nodePolylineInsertTool(ToolEvent event);

// Freehand line (400): the fitted freehand line is inserted under a new
// operation serial; a stroke that made no node inserts nothing. Gives 1.
int freehandInsertTool(ToolEvent event);

// Spline (500): with Ctrl held, a first click on an arc or circle inserts it
// as a spline (the arc stays); otherwise the spline through clicked nodes is
// inserted when finished. Gives 1.
int curveTool(ToolEvent event);

// The working records of the three tools are kept between constructions;
// this releases their buffers (at the program's end, or to leave no buffer
// behind in a test).
void releaseCurveToolRecords();

// The tools that shape the terrain surface directly: user contour lines at a
// typed elevation from clicked nodes, a freehand stroke or an existing
// drafting item (8040-8044), the ridge line (804), the contour traced on the
// raster template (1202) and the scan label that reads and changes
// elevations (1301, 1302); and the conversions that fill a contour record's
// pieces from a drafting item, which editing and import code share.
//
// A user contour is a contour record (kind 28) made from the contour
// defaults with the typed elevation as its level and the user-contour
// sub-kind 0x20000. It is recorded nowhere else: the surface build reads it
// from the contour table. The ridge line and the scan label's points are
// pending surface edits of the document; with Auto Build Surface on they
// take effect at once, otherwise at the next Build Surface, and meanwhile
// the tools show them in a holding block of their own.
#pragma once

#include "geometry/contour_conversion.h"
#include "records/contour_line.h"
#include "records/item_records.h"
#include "database/tool_input_state.h"

// Contour line tools: 8040 spline nodes, 8041 polyline nodes, 8042 a
// freehand stroke, 8043 and 8044 a clicked line, arc, circle, polyline, arc
// polyline, spline or freehand line (a polyline made smooth by 8043, kept
// straight by 8044). Gives 1.
int contourTool(ToolEvent event, int toolCode);

// Ridge line (804): a polyline at the typed elevation that goes into the
// surface's point set. Gives 1.
int ridgeLineTool(ToolEvent event);

// Autocontour (1202): a line traced on the raster template becomes a user
// contour at the typed elevation. Gives 1.
int autocontourTool(ToolEvent event);

// Scan label (1301, 1302; the mode is not used): the read-out follows the
// cursor, a click inside the site boundary picks what to change and Enter
// gives it the typed z. Gives 1.
int scanLabelTool(ToolEvent event, int mode);

// Builds a user contour at the elevation from a line, circle, arc, polyline,
// arc polyline, spline or freehand record and inserts it. A polyline becomes
// a smooth contour with tool code 8043, straight pieces otherwise. False,
// nothing inserted, for another kind, a curve that gives no piece or an
// elevation that is not a finite number.
bool makeContourFromCurve(const ItemHeader* curve, double elevation, int toolCode);

// The holding block of the ridge-line and scan-label tools: the ridge lines
// and scan points not yet built into the surface, shown in XOR; null while
// none was made.
const BlockItem* heldSurfaceEdits();

// The tools keep their working records and the holding block between
// constructions; this releases them (at the program's end, or to leave no
// buffer behind in a test).
void releaseContourToolRecords();

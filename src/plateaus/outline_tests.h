// Small queries that the editing tools, grip editing, the command dispatcher
// and the outline-entering tools ask before they act: whether the selection
// holds grip-editable items, whether an item may be dragged, which selected
// items a transform set leaves out, and whether a polyline or outline is
// closed, crosses itself, crosses other plateaus or the site boundary, or has
// a segment of a given length. Also the per-edge slope profiles that follow
// an outline through a change of its nodes.
//
// The queries read the current document's item tables; only
// deselectItemsNotInList and copyChainProfiles change anything. Segments
// meet as segmentIntersection classifies them: a crossing inside both is
// always a crossing; any other common point (end points meeting, an end on
// the other segment, collinear overlap) is a touch.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "records/item_records.h"
#include "geometry/kernel/polygon_boolean.h"
#include "platform/value_records.h"

class CurveSegmentList;
class ElementList;
enum class ItemTable;
struct ContourLine;

// True when a selected record of the table, visible on its layer, passes
// the test (any selected, visible record without a test).
bool anySelectedVisible(ItemTable table, const std::function<bool(const ItemHeader&)>& test = {});

// Contour lines whose shape can be edited: the user's own, and traced ones
// whose pieces were smoothed into curves.
bool isGripEditableContour(const ContourLine& line);

// True when a document is open and at least one selected, visible item has
// grips: a line, circle or arc, polyline, arc polyline, spline or freehand
// line, dimension, fill not owned by a section drawing, plateau, house plot,
// block model, editable contour line, text not belonging to a contour line,
// or site boundary. selectionHasGrips (tools/relocate_tool.h) asks it while
// a document window is active.
bool selectedItemsHaveGrips();

// True when an item of the kind (at the index, for the kinds whose rule reads
// the record) may be moved by dragging. A text or dimension qualifies only
// when it belongs to no contour line or item, a contour line only as a user
// contour; an index outside the table refuses those kinds.
bool isDraggableItem(ItemKind kind, int index);

// Every selected item whose kind and item id the list does not hold becomes
// normal (state 1) and has its highlight toggled off.
void deselectItemsNotInList(const ElementList& list);

// The Ctrl-down field of the current document's tool input state; false
// without a document.
bool isCtrlDown();

// True when the first and last point of a polyline (kind 9), spline or
// freehand line (11, 27) coincide within 1e-8 in x and y. Other kinds and
// empty lists are never closed.
bool isItemClosed(const VertexListItem* item);

// True when the start of the first segment equals the end of the last within
// 1e-8; false for an empty chain.
bool isChainClosed(const CurveSegmentList& chain);

// True when two segments of the polyline (kind 9) cross, or touch anywhere
// but between neighbours or between the first and the last segment (the
// closing pair).
bool polylineSelfIntersects(const VertexListItem* polyline);

// True when the outline of the polyline (kind 9, its closing point dropped)
// overlaps a live plateau other than the one at skipIndex: any relation but
// apart (also touching from outside) or nested without touching. Hidden
// plateaus (flag 0x20000) and road end plateaus (0x40000) are passed over.
bool polylineCrossesOthers(const VertexListItem* polyline, int skipIndex);

// The relation code of the outline (its closing point dropped) to the site
// boundary: 1 coincide, 2 apart, 3 inside, 4 the boundary inside it, 5 the
// outlines cross, 6 touching from outside, 7 inside touching, 8 the boundary
// inside touching; 0 when the document has no site boundary.
int classifyAgainstBoundary(const Point3D* outline, int count);

// The relation of the polyline's outline (kind 9, closing point dropped) to
// the site boundary; no value when the document has no boundary or the
// record is not a polyline.
std::optional<PolygonRelation> polylineVersusBoundary(const VertexListItem* polyline);

// True when some segment of the polyline (kind 9) is not longer than the
// length (equal within 1e-8 or shorter). With 0 it finds repeated vertices.
bool polylineHasSegmentOfLength(const VertexListItem* polyline, double length);

// For a point list being entered: true when its last segment (points
// count - 2 to count - 1) crosses none of the earlier ones. It may touch its
// neighbour, and with closing also segment 0. Fewer than three points pass.
bool newSegmentCrossesNothing(const Point3D* points, int count, bool closing);

// What plateauNodeAllowed checks besides the new node itself.
enum class PlateauNodeCheck : int {
    NodeOnly = 0,       // the node lies outside every other plateau
    NodeAndEdge = 1,    // and the edge to it crosses no other plateau's edge
    ClosedOutline = 2,  // and the closed outline is apart from or nested with every other plateau
};

// For an outline of `count` points being entered for an item of the kind:
// true when the newest point (count - 1) and, with the check, the newest
// edge (from point count - 2) keep clear of every other live plateau (the one
// at skipIndex, selected ones and hidden ones passed over). Kinds other than
// plateaus always pass.
bool plateauNodeAllowed(const Point3D* points, int count, PlateauNodeCheck check, ItemKind kind, int skipIndex);

// ------------------------------------------------------------------ slope profiles

// The two program-wide per-edge slope profiles of the outline being entered,
// edited or re-inserted: side 0 the slant down, side 1 the slant up. Entry i
// is the slope angle (degrees) of edge i. The outline tools, the object
// insertion and grip editing share them. Any side but 1 gives side 0.
std::vector<double>& outlineSlopeProfiles(int side);

// Sizes both profiles to the node count of the new outline (a polyline,
// kind 9) and carries the slopes of the old item (a plateau: the absolute
// angles of its slope faces) over. With as many nodes in both, edge by edge;
// when changedNode is not -1 and the old outline has one node more (the node
// was removed there) or one less (a node was inserted there), the entries
// after the change shift by one and the changed edges take their
// neighbour's slope. Entries with nothing to copy keep the angle of 45
// degrees of a fresh slope face.
void copyChainProfiles(const VertexListItem* newOutline, const ItemHeader* oldItem, int changedNode);

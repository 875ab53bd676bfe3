#pragma once
// The grip editor: one selected item of the plan view reshaped by dragging
// one of its grips (an end point, vertex, quadrant, edge, spline handle,
// dimension line or dimension text box). It has no tool of its own: the
// selection tool finds the grip on a release (hitTest), loads the working
// copies (prepare), starts the drag (begin), follows every mouse move
// (track) and ends it with a click (commit), or cancels it.
//
// Nothing is written into the document while dragging: the drag changes
// working copy A (or, for texts, dimensions and the outline kinds, the
// outline copy) and shows it as feedback. The commit validates the copy and
// replaces the stored item by it as one undoable operation, with the
// dimensions attached to the item following its vertices.
//
// GripDragState holds everything a drag reads and changes; the drags of
// curves and dimensions work on it as well as the vertex and edge drags
// here. GripEditor adds the steps that talk to the document.

#include <cstdint>
#include <vector>

#include "records/contour_line.h"
#include "records/item_records.h"
#include "editing/grip_hit_test.h"
#include "geometry/edit_item_list.h"
#include "geometry/element_ref.h"
#include "platform/value_records.h"

// Grip codes (see grip_hit_test.h for which kind offers which).
namespace GripCode {
constexpr int MoveVertex = -1;  // polylines and outlines; the line of a dimension
constexpr int First = 0;        // line start, circle quadrant, arc start, arc-polyline vertex, curve start
constexpr int Second = 1;       // line end, arc end, end of a spline node
constexpr int Radius = 4;       // on a circle or arc
constexpr int Edge = 5;         // an edge dragged parallel; a text box side
constexpr int SpanCentre = 6;   // centre of an arc-polyline span
constexpr int Insert = 7;       // Ctrl: insert a vertex or node
constexpr int Delete = 8;       // Ctrl: delete the vertex or node
constexpr int StartHandle = 9;  // spline tangent handles
constexpr int EndHandle = 10;
constexpr int TextBox = 11;  // a dimension's text box
}  // namespace GripCode

// The edit look: flags bit 0x2 off, 0x1 on (vertex lists and outlines 0x4
// too), pen width 2.0 except for lines and splines.
inline constexpr double kEditPenWidth = 2.0;
// Colour of a stored item shown as being edited.
inline constexpr std::int32_t kEditedColour = 2;
// An orthogonal outline keeps right angles at the dragged vertex; the flag
// sits in the saved flags (and in the outline copy's flags).
inline constexpr std::uint32_t kOrthogonalOutline = 0x10000;
// A polyline whose shape word holds this value is set up as orthogonal.
inline constexpr std::int32_t kOrthogonalShapeWord = 3;

// The context of one grip drag.
struct GripDragState {
    GripDragState();
    ~GripDragState();
    GripDragState(const GripDragState&) = delete;
    GripDragState& operator=(const GripDragState&) = delete;

    // Kind of the item being edited (-1 none); begin may change it: a line
    // becomes a polyline (9), a circle an arc (5).
    ItemKind itemKind = -1;
    // -1 normally; 28 for a contour line edited through a proxy line (2),
    // polyline (9) or spline (11); 2 for a line turned into a polyline by a
    // vertex insertion.
    ItemKind sourceKind = -1;
    std::int32_t itemIndex = -1;
    // Vertex, node or span of the grip, -1 none.
    std::int32_t vertexIndex = -1;
    // The item's own flags word while the working copy carries the edit
    // look; kOrthogonalOutline selects orthogonal outline drags.
    std::uint32_t savedFlags = 0;
    std::int32_t gripCode = -1;
    bool prepared = false;
    // The edited list is a ring closed by its coordinates (first vertex
    // equals last, always for outlines): its two ends move together.
    bool closed = false;
    // A commit succeeded but the edit waits for a second click (block models).
    bool secondStepPending = false;
    // The Ctrl state when an orthogonal vertex insertion last switched sides.
    bool ctrlAtInsert = false;
    // Spline node drags recompute all tangents.
    bool automaticTangents = false;
    // The two tangents at the grabbed spline handle were not collinear.
    bool corner = false;
    // Set while commit runs: track does nothing then.
    bool committing = false;

    // A: the copy the drag changes and the commit stores. B: the item as
    // stored (to erase and restore its display).
    ElementRef copyA;
    ElementRef copyB;
    // Feedback lines and scratch points: rubber line 0 holds the point
    // before the grip vertex and the grip vertex, line 1 the point after it
    // and the one after that; lines 2 and 3 the further neighbours of
    // orthogonal and insertion drags.
    LineItem rubber[4];
    std::int32_t previousVertex = -1;
    std::int32_t nextVertex = -1;
    // The node range of a dragged curve the feedback draws: from the first
    // up to, not including, the last (0 and -1: all).
    std::int32_t firstHighlightedNode = 0;
    std::int32_t lastHighlightedNode = -1;
    // The outline dragged for texts (their box), the outline kinds and
    // dimension text boxes and lines: a closed polyline (kind 9).
    VertexListItem outline;
    // The arc a radius or diameter dimension measures.
    CircleItem ownerArc;
    // The point hit on an edge or curve; the edge vector of an edge drag.
    Point2D gripPoint;
    // The point begin was given.
    Point2D pressPoint;
    // The perpendicular of the edge an orthogonal insertion split.
    Point2D insertionOffset;
    // Copies of the dimensions attached to the edited item.
    EditItemList dimensions;
    // The stored contour when the source kind is 28.
    ContourLine contour;

    // The held record of a working copy as its record type (no kind check).
    template <class T>
    static T* as(const ElementRef& copy) {
        return reinterpret_cast<T*>(copy.held());
    }

    // The points of a polyline (kind 9).
    static std::vector<Point3D> pointsOf(const VertexListItem& list);

    // Count minus one of the vertex list of copy A (or of the record): text
    // the outline copy, 9/11/27 the vertex count, 14 the outline, 24, 25, 26
    // and 30 the point count; 0 for other kinds.
    int lastVertexIndex(const ItemHeader* record = nullptr) const;
    // The vertex after / before index by step (below 1 counts as 1); a
    // closed list wraps (splines and freehand lines one vertex later), an
    // open one stops at its ends with -1. -1 for a negative index.
    int nextVertexIndex(int index, const ItemHeader* record = nullptr, int step = 1) const;
    int previousVertexIndex(int index, const ItemHeader* record = nullptr, int step = 1) const;

    // The edit look on a record: flags 0x2 off, 0x1 on, 0x4 on for vertex
    // lists and outlines; pen width 2.0 unless it is a line or spline.
    static void applyEditLook(ItemHeader* record);
    // The stored item (copy B) shown as being edited: highlight off, erased,
    // drawn in colour 2, highlight on again. restoreStoredLook reverses it
    // with copy A's colour.
    void showStoredAsEdited();
    void restoreStoredLook();
    // Collects the live dimensions attached to copy B (its kind as owner
    // kind, its link id) when none are held yet, toggles their highlight
    // and, with bind, binds them to the vertices of `points`.
    void collectAttachedDimensions(const Point3D* points = nullptr, int count = 0);

    // Edge drags on a point list: the four points around the edge at the
    // vertex index and the edge vector; false when the line of a
    // neighbouring edge is parallel to the dragged one.
    bool setupEdgeMove(VertexListItem& list);
    // The edge moved parallel through the cursor, its ends on the lines of
    // the neighbouring edges; nothing changes when they cannot be met.
    void trackEdgeMove(VertexListItem& list, Point2D cursor);
    // Sets x and y of vertex `index` (z kept); on a closed list the first
    // and the last vertex move together, so that the ring stays closed.
    void placeVertex(VertexListItem& list, int index, Point2D to) const;
    // A vertex of a point list follows the cursor (an edge for grip 5);
    // orthogonal outlines keep the directions of both edges at the grip.
    void trackVertex(VertexListItem& list, Point2D cursor, bool ctrl);
    // Inserts one vertex (two on orthogonal outlines) at the point before
    // `index`; the number inserted.
    int insertVertex(VertexListItem& list, Point2D point, int index);
    // The saved neighbour points of an orthogonal drag.
    void setupOrthoNeighbours(VertexListItem& list);

    // Shows the records as the feedback, publishing the node range to the
    // document while they are drawn.
    void showFeedback(const ItemHeader* first, const ItemHeader* second = nullptr,
                      const ItemHeader* third = nullptr);

    // Releases the working copies, the outline copy, the contour and the
    // dimensions, and clears every field.
    void clear();
};

struct DocumentRecord;
class ElementList;

// The program-wide grip editor. One drag at a time, on the document that was
// current when its working copies were loaded; closing or switching that
// document drops the drag.
class GripEditor : public GripDragState {
public:
    // Finds the grip under the point (pick tolerance, the document's Ctrl
    // state) and sets the identity fields; true on a hit.
    bool hitTest(Point2D point);
    // Loads working copies A and B of the item the hit test found; prepared
    // stays clear when the item cannot be loaded.
    void prepare();
    // Sets up the drag for the item kind and grip; 1 when it may start (also
    // when the context is not prepared, and for kinds without drags), 0 for
    // a grip that cannot be dragged.
    int begin(Point2D press);
    // Moves the grip to the cursor under its constraint and shows the copy.
    void track(Point2D cursor);
    // Validates the copy and replaces the stored item by it; false when the
    // edit is refused (the drag goes on, or was cancelled when the stored
    // item changed since the hit test).
    bool commit(Point2D click);
    // Restores the display of the stored item and resets.
    void cancel();
    // Releases everything and empties the context.
    void reset();

    // The drag is dropped when the document it belongs to closes or another
    // document becomes the current one.
    void documentClosing(const DocumentRecord* document);
    void documentActivated(const DocumentRecord* document);

    // Moves the attached dimensions after the edit: 1 when updated or
    // nothing to do, 0 for kinds without attached dimensions.
    int updateAttachedDimensions(const VertexListItem* list);
    // Whether a vertex or node of the list may be removed.
    bool canDeleteVertex(const VertexListItem& list) const;
    // Removes the vertex at index (orthogonal lists: up to two, keeping the
    // right angles); the number removed and the first index removed.
    int deleteVertex(VertexListItem& list, int index, int& firstRemoved);
    // Removes curve point `index` of the spline (the start of node index);
    // false when it has no such point.
    bool deleteNode(VertexListItem& spline, int index);

    // A two-vertex polyline (kind 9) made from the line: its state, owner
    // kind, link id, property block and end points.
    static void lineToPolyline(const LineItem& line, VertexListItem& polyline);

private:
    bool stillCurrent();
    void loadContourProxies();
    int beginLine();
    int beginPolyline();
    int beginText();
    int beginOutline();
    void trackLine(Point2D cursor);
    void trackOutline(Point2D cursor);
    void restoreBlockModel();
    int commitKind(Point2D click);
    bool commitLine();
    bool commitCircle();
    bool commitText();
    bool commitPolyline();
    bool commitArcPolyline();
    bool commitSpline();
    void commitDimension(Point2D click);
    bool commitFill();
    bool commitBlockModel(Point2D click);
    bool commitPlateau();
    bool commitHousePlot();
    bool commitBoundary();
    bool deleteOutlineVertex();
    long replaceStored(bool eraseStored, bool editLook);
    void writeBackLine();
    void writeBackContour();
    long insertAndHighlight(ItemHeader* record);
    void writeBackDimensions();
    void updateRadiusDimensions();
    void updateArcPolylineDimensions();
    void writeOutlineDimensionsIntoSet(ElementList& set);

    GripHit hit_;
    const DocumentRecord* document_ = nullptr;
};

// The one grip editor of the program.
GripEditor& gripEditor();

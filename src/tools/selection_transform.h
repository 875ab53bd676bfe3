// What the move, rotate and mirror tools share: the transform set (copies
// of the selected items and of the items linked to them), the preview that
// follows the cursor (the one selected item itself, or the bounding
// rectangle of the set), and the commit that writes the transformed set
// back under one new operation serial, with or without copies.
//
// Each tool keeps one TransformWork for all documents. The set is built when
// the tool starts, the preview is rebuilt from the untransformed element at
// every move and then transformed by the tool, and the set is reset to five
// empty slots when the tool ends.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "geometry/element_list.h"
#include "geometry/element_ref.h"
#include "platform/value_records.h"

enum class TransformMode : int { Move = 1, Rotate = 2, Mirror = 3 };

// The working state of one transform tool.
struct TransformWork {
    TransformWork();
    ~TransformWork();
    TransformWork(const TransformWork&) = delete;
    TransformWork& operator=(const TransformWork&) = delete;

    ElementList set;
    // What the feedback shows under the cursor, and the element of the set
    // it shows (-1: the bounding rectangle of the set).
    ElementRef preview;
    int previewIndex = -1;
    Point2D boundsMin, boundsMax;
    // From the reference point, the centre or the first axis point to the
    // cursor.
    LineItem rubberBand;
    // Set while the final point is applied: the redraws that the insertion
    // causes draw no feedback.
    bool busy = false;
};

// The kinds whose single selected item previews itself (or its outline).
bool isPreviewableKind(ItemKind kind);

// The preview of the element as it stands: points, lines, circles, arcs,
// polylines, splines and freehand lines as they are; a text as the closed
// outline of its box; a fill, block model, plateau, house plot or site
// boundary as a polyline through its outline. Always in the feedback style.
// False (preview empty) for other kinds.
bool makePreviewOf(ElementRef& preview, const ItemHeader& element);

// Moves the preview by (dx, dy).
void translatePreview(ElementRef& preview, double dx, double dy);

// Fills the set with the selection and what goes with it for the mode (the
// linked pieces; in copy mode without what cannot be copied), deselects the
// selected items the set does not hold, and chooses the preview. False when
// the set is empty or has no bounding box: the tool then ends as if
// cancelled.
bool buildTransformSet(TransformMode mode, bool copy, TransformWork& work);

// Rebuilds the preview in its untransformed position: the element it shows,
// or the rectangle of the bounds.
void updateTransformPreview(TransformWork& work);

// Writes the transformed set under a new operation serial: in place of the
// originals, or with copy as new unselected items (new item ids, groups
// that shared a link id sharing a new one) beside them. A failed insertion
// takes the whole operation back. True when the insertion succeeded.
bool commitTransformSet(ElementList& set, bool copy);

// After a move: the version before the move of every moved 3D point
// (found by item id among the records the operation replaced) goes to the
// changed-point list.
void recordMovedPoints(const ElementList& set);

// The end of a transform tool: the set back to five empty slots, no preview,
// not busy.
void resetTransformWork(TransformWork& work);

// A rubber-band line in the feedback style with both ends at the point.
void startRubberBand(LineItem& line, Point2D at);

// The preview's record to show as feedback; null when there is none.
const ItemHeader* previewRecord(const TransformWork& work);

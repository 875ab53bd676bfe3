// The tools that enter the closed outlines of the site features: the site
// boundary (8021-8023), house plots (8031-8033), block models (8034-8036) and
// plateaus (8121-8123), each as a rotated rectangle, a right-angled polygon or
// a free polygon. Three tool functions serve the twelve codes; the feature
// kind is their second argument (the boundary arrives as kind 3).
//
// Every tool is a state machine on the current document's ToolInputState.
// Step -1 shows the first prompt (for plateaus and house plots it also offers
// the default level in the z field, which the user may type over); step 0
// waits for the first point; the outline grows in step 1 (and 2 for the
// rectangle). A finished outline is inserted at once (boundary, house plot),
// waits for the click on its anchor corner (block model) or for the edge
// slants (plateau), and the tool returns to -1. The typed level is value z.
#pragma once

#include "records/item_records.h"
#include "platform/value_records.h"
#include "database/tool_input_state.h"

// The outline tools: 1 when the event was taken, 0 when it was refused.
int rectangleOutlineTool(ToolEvent event, ItemKind kind);
int rightAngleOutlineTool(ToolEvent event, ItemKind kind);
int freeOutlineTool(ToolEvent event, ItemKind kind);

// Offers a level in the input bar: the keyboard returns to the view, every
// lock goes, value z takes the level, all fields are shown and typing goes
// to the z field.
void showDefaultLevel(double level);

// True when the last edge of the outline (its last two vertices) crosses none
// of the edges before it; it may touch the edge just before it and, with
// closing, the first edge.
bool isSimpleOutline(const VertexListItem* outline, bool closing);

// Sizes both per-edge slope profiles (outlineSlopeProfiles) to n entries,
// each with the document's default slant down (side 0) and slant up (side 1).
void sizeSlantLists(int n);

// For a point on exactly one edge of the outline: the slants dialog opens
// for that edge and its answer decides. True when the plateau is to be
// inserted now: the point lies on no edge (or on more than one), or the
// dialog was left with Finish. OK stores the edge's new slants and keeps
// editing; Cancel changes nothing.
bool editEdgeSlants(double x, double y, const VertexListItem* outline);

// The vertex-list working records of the outline tools are kept between
// constructions; this releases their vertex buffers (at the program's end,
// or to leave no buffer behind in a test).
void releaseOutlineToolRecords();

// The road and path centre-line tool (810-812 roads, 820-822 paths): the
// user clicks the nodes of a centre line made of straight segments and
// bends, which becomes one lane item; Build Surface later turns it into
// road or path strips. The tool code chooses how the next piece is entered
// (straight, a bend whose radius follows the click, a bend at the current
// bend radius); the user may switch between the three while drawing.
//
// The lane under construction, the segment being built, the last node, its
// tangent and the current bend radius live in the lane tool state of the
// road services (roads/lane_tool.h); the preview and the rest live here, for
// the program's life.
//
// While a bend is entered the input constraints move the cursor point so
// that the next piece continues the centre line smoothly
// (applyCenterlineConstraint, with the continuation constructions below).
#pragma once

#include "records/item_records.h"
#include "platform/value_records.h"
#include "database/tool_input_state.h"

// The tool of the six codes; the item code is 22 (road) or 23 (path). 1
// when the event was taken, 0 when it was refused.
int centerlineTool(ToolEvent event, ItemKind itemCode, int toolCode);

// How the next piece is entered, by the tool code the tool last saw.
enum class CenterlineMode { None = 0, Straight = 1, FollowRadius = 2, GivenRadius = 3 };
CenterlineMode centerlineMode();

// The last node and the tangent of the last piece while a centre line is
// being drawn and that tangent is not zero; false otherwise.
bool getCenterlineTangent(Point2D& lastNode, Point2D& tangent);

// The current bend radius of the road or path being drawn (the document's
// setting, at least half the width).
double currentBendRadius();

// The mode (1-3) of the road or path family's button while the tool palette
// has one of the two selected; 0 otherwise.
int centerlineButtonMode();

// The smallest radius a bend may take: the road setting, or half a path's
// width; at least half the width.
double minimumBendRadius();

// The continuations of the centre line from the last node L along the
// tangent T that the input constraints apply to the cursor point.
//
// continueArc kind 2: the bend through the point, its radius raised to the
// minimum radius (the point then moves onto that bend); kind 3: the bend of
// the given radius towards the point. Then keepMinimumArc. False when the
// bend cannot be constructed (nothing changed).
bool continueArc(int kind, Point2D lastNode, Point2D tangent, Point2D& point, Point2D& centre, double& radius);
// The bend to the angle (radians): mode 2 with a free radius (raised to the
// minimum as mode 3), mode 3 at the current bend radius. False, and the
// point unchanged, when the construction fails or its arc would be shorter
// than one width.
bool continueAtAngle(int mode, Point2D lastNode, Point2D tangent, double angle, Point2D& point, Point2D& centre,
                     double& radius);
// True when the bend about the centre from L to the point is at least one
// width long; otherwise the point moves onto the circle one width along from
// L, on the point's side of the tangent, and the result is false.
bool keepMinimumArc(Point2D lastNode, Point2D tangent, Point2D& point, Point2D centre, double radius);

// The centre-line hook of the input constraints: with the road or path
// family of the palette in mode 2 or 3 and a centre line with a tangent
// under way, the bend construction moves the point (a locked x or y first
// applied; lock r: the bend of that radius; lock a: the bend to that angle;
// else the free bend through the point) and the reference point goes to
// the bend's centre. 0 only when the angle construction fails (nothing
// changed); otherwise 1.
int applyCenterlineConstraint(ToolInputState& state, Point2D& point);

// Empties the tool's preview and the lane under construction (their
// storage goes); the next event starts the tool afresh. For the program's
// end and for tests.
void releaseCenterlineTool();

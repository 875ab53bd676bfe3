#include "tools/input_routing.h"

#include <cmath>
#include <initializer_list>

#include "app/app_services.h"
#include "database/blocks.h"
#include "database/document_record.h"
#include "database/item_drawing.h"
#include "database/record_access.h"
#include "database/selection_queries.h"
#include "geometry/kernel/geometry_utilities.h"
#include "planview/active_view.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "desktop/window.h"
#include "plateaus/plateau_table.h"
#include "platform/units_angle.h"
#include "app/windows_helpers.h"
#include "app/input_bar_helpers.h"
#include "tools/centerline_tool.h"
#include "tools/input_wcontrol.h"
#include "tools/snap_search.h"
#include "terrain/terrain_elevation.h"
#include "tools/tool_dispatcher.h"
#include "tools/tool_input.h"
#include "app/tool_palette.h"

namespace {

constexpr int kNoCursor = -1;

// Cursor ids: the snap result is added to the base of the tool's situation.
constexpr int kCursorIdle = 200;
constexpr int kCursorDrawing = 300;
constexpr int kCursorPicking = 400;

// Tools whose cursor speaks of picking (selection and pasted-item dragging).
constexpr int kSelectionTool = 900;
constexpr int kPasteDragTool = 1140;
// The freehand tool and the contour tracing tool follow the raw mouse while
// they draw.
constexpr int kFreehandTool = 400;
constexpr int kContourTraceTool = 8042;

// The 3D read-out tools keep their reference point through a cancel.
constexpr int kReadoutGroup = 1100;
constexpr int kScanLabelTool1 = 1301;
constexpr int kScanLabelTool2 = 1302;

constexpr double kPointEpsilon = 1e-8;
// A typed point closer than this to the reference point is on it: typed
// input is measured in the world, never in pixels of the current zoom.
constexpr double kTypedFinishDistance = 1e-8;

int cursorId = kNoCursor;
// Cleared while the 3D read-out buttons are put up, so that the cancel they
// send does not run into the routing again.
bool routingEnabled = true;
// Set while a lock of a was put on by the angle continuation (and not by the
// user), so that it can be taken off again.
bool continuationLockedAngle = false;

bool isPlanView() { return currentDocument && currentDocument->viewKind == kPlanView; }

bool isNavigationTool(int tool) { return tool == 700 || tool == 704 || tool == 805; }

bool oneOf(int tool, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == tool) return true;
    return false;
}

// The tool classes of the field handling: 1 elevation entry after each point,
// 2 outlines with heights, 3 centrelines, 0 all others.
int toolClass(int tool) {
    if (oneOf(tool, {804, 1100, 8043, 8044})) return 1;
    if (oneOf(tool, {1202, 8031, 8032, 8033, 8040, 8041, 8042, 8121, 8122, 8123})) return 2;
    if (oneOf(tool, {810, 811, 812, 820, 821, 822})) return 3;
    return 0;
}

// Tools whose angle lock survives the point while their construction runs.
bool keepsAngleWhileDrawing(int tool) {
    return oneOf(tool, {601, 602, 702, 703, 8022, 8023, 8031, 8032, 8034, 8035, 8121, 8122});
}
bool alwaysKeepsAngle(int tool) { return oneOf(tool, {1200, 1201, 8038}); }

// Tools whose angle continuation ends with an accepted finish.
bool continuationEndsOnFinish(int tool) {
    return oneOf(tool, {601, 602, 702, 703, 1200, 1201, 8022, 8023, 8031, 8032, 8034, 8035, 8038, 8121, 8122});
}

bool anyLock(const ToolInputState& s) { return s.lockX || s.lockY || s.lockZ || s.lockR || s.lockA; }

void clearLocks(ToolInputState& s) {
    s.lockX = s.lockY = s.lockZ = s.lockR = s.lockA = 0;
    continuationLockedAngle = false;
    inputBarClearLockFrames();
}

// Every field shows the state's values again, except the one being typed
// into: its text stays as typed until it is taken over.
void showAllFields() {
    const ToolInputState* s = currentToolInputState();
    const std::int32_t typing = s ? s->typingField : kNoTypingField;
    for (int field = kTypingFieldX; field <= kTypingFieldA; ++field)
        if (field != typing) inputBarShowField(field);
}

// The edited field's text is taken over and the keyboard returns to the view.
void endTyping(ToolInputState& s) {
    if (s.typingField == kNoTypingField) return;
    inputBarCommitActiveField();
    s.typingField = kNoTypingField;
    inputBarFocusView();
}

void moveTypingToZ(ToolInputState& s) {
    s.typingField = kTypingFieldZ;
    if (inputControl) inputControl->offerField(kTypingFieldZ);
}

void release3DButtons() {
    routingEnabled = false;
    releaseInputModeButtons(inputControl);
    routingEnabled = true;
}

ToolEvent eventOf(int code) { return static_cast<ToolEvent>(code); }

std::int32_t dispatchCurrent(ToolEvent event) { return dispatchTool(currentToolCode(), event); }

// The XOR marker at the reference point, and where it stands: the tools
// move the reference point while the marker shows (a centre line refers to
// its start node, a taken point becomes the reference), so the marker is
// taken off where it was drawn, never where the reference point is now. A
// redraw of the view since it was drawn (a paint after a dialog, a zoom)
// took it off already; drawn again in XOR it would stay.
struct DrawnReferenceMarker {
    bool drawn = false;
    Point2D at{};
    unsigned viewRedraws = 0;
};
DrawnReferenceMarker referenceMarker;

void eraseReferenceMarker() {
    if (!referenceMarker.drawn) return;
    referenceMarker.drawn = false;
    if (activeViewRedraws() == referenceMarker.viewRedraws)
        drawXorPointMarker(referenceMarker.at.x, referenceMarker.at.y);
}

// At the user origin the origin's own mark shows the reference point; an
// XOR marker there would take that mark off instead.
void drawReferenceMarker(const ToolInputState& s) {
    eraseReferenceMarker();
    const Point2D origin = userOriginPoint();
    if (s.referencePoint.x == origin.x && s.referencePoint.y == origin.y) {
        drawUserOriginMarker(origin.x, origin.y);
        return;
    }
    drawXorPointMarker(s.referencePoint.x, s.referencePoint.y);
    referenceMarker = {true, s.referencePoint, activeViewRedraws()};
}

// Tools at work switch the relative modes themselves; the marker waits for
// the end of their work (above zero while a tool runs).
int toolWorkDepth = 0;

bool insideClient(desktop::Point p) {
    desktop::HWND view = currentDocumentWindow();
    if (!view) return false;
    desktop::Rect client;
    desktop::GetClientRect(view, &client);
    return p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
}

// The mouse position in the view's client pixels; false without a view.
bool mousePosition(desktop::Point& p) {
    desktop::HWND view = currentDocumentWindow();
    if (!view) return false;
    getCursorClientPos(&p, view);
    return true;
}

// The typed cursor point becomes the raw point and is held on the pixel the
// mouse stands on: while the mouse stays there, tracking it gives the typed
// point back instead of the pixel's rounded and snapped world point.
void holdTypedPoint(ToolInputState& s) {
    s.rawPoint = s.cursorPoint;
    desktop::Point mouse;
    if (!mousePosition(mouse)) return;
    s.typedPointHeld = 1;
    s.typedPointPixelX = mouse.x;
    s.typedPointPixelY = mouse.y;
}

// Whether the mouse at the pixel (x, y) still holds the typed point; a mouse
// that left its pixel lets the point go.
bool holdsTypedPoint(ToolInputState& s, int x, int y) {
    if (!s.typedPointHeld) return false;
    if (x == s.typedPointPixelX && y == s.typedPointPixelY) return true;
    s.typedPointHeld = 0;
    return false;
}

// Puts the mouse cursor on the device position of the cursor point when that
// lies in the client area; the raw point then takes the cursor point.
void placeMouseOnCursorPoint(ToolInputState& s) {
    const desktop::Point p = worldToDevice(s.cursorPoint.x, s.cursorPoint.y);
    if (!insideClient(p)) return;
    setCursorClientPos(p.x, p.y, currentDocumentWindow());
    s.rawPoint = s.cursorPoint;
}

// ---- cursor tracking --------------------------------------------------------

// Whether the snapping and the cursor shape apply to the current tool.
bool snapsForTool(const ToolInputState& s) {
    const int tool = s.currentTool;
    if (isNavigationTool(tool)) return false;
    const bool drawing = s.idle == 0;
    if ((tool == kFreehandTool || tool == kContourTraceTool) && drawing) return false;
    return true;
}

int cursorBase(const ToolInputState& s) {
    if (s.currentTool == kSelectionTool || s.currentTool == kPasteDragTool) return kCursorPicking;
    return s.idle ? kCursorIdle : kCursorDrawing;
}

// The grid point wins over the snap search's point; the cursor shows what
// the snap search found either way.
Point2D snapAndShowCursor(const ToolInputState& s, Point2D p) {
    Point2D grid = p;
    const bool gridSnapped = snapToDrawingGrid(grid);
    Point2D snapped = gridSnapped ? grid : p;
    const SnapResult found = snapToPoint(snapped);
    const int id = static_cast<int>(found) + cursorBase(s);
    if (id != cursorId) {
        cursorId = id;
        setViewCursor(id);
    }
    return gridSnapped ? grid : snapped;
}

// ---- point and Enter --------------------------------------------------------

// Whether the point lies strictly within the pick tolerance of the reference
// point of a running construction: then the click finishes. A typed point
// finishes only on the reference point itself, whatever the zoom.
bool isFinishClick(const ToolInputState& s, bool typed) {
    if (s.idle) return false;
    const double d = std::hypot(s.cursorPoint.x - s.referencePoint.x, s.cursorPoint.y - s.referencePoint.y);
    return d < (typed ? kTypedFinishDistance : snapTolerance());
}

// Whether the XOR marker stands at the reference point: the relative modes
// the user switched on show it; the polar relative mode that the angle
// continuation switches on by itself shows none.
bool referenceMarkerShown(const ToolInputState& s) {
    const bool continuationOnly = continuationLockedAngle && !s.rememberedPolarRelativeMode;
    return s.relativeMode || (s.polarRelativeMode && !continuationOnly);
}

// After the tool's work the marker stands at the reference point the tool
// left, while a relative mode still shows it; a tool that switched the mode
// off as its construction ended leaves none. A redraw of the view meanwhile
// took the marker off with everything else drawn in XOR.
void showReferenceMarkerAsTheModesSay(const ToolInputState& s) {
    if (referenceMarkerShown(s))
        drawReferenceMarker(s);
    else
        eraseReferenceMarker();
}

void redrawReferenceMarkerAfterTool(unsigned redrawsBefore) {
    const ToolInputState* after = currentToolInputState();
    if (activeViewRedraws() != redrawsBefore) {
        referenceMarker.drawn = false;
        return;
    }
    if (after)
        showReferenceMarkerAsTheModesSay(*after);
    else
        eraseReferenceMarker();
}

// Hands the tool the event with the reference marker off.
std::int32_t dispatchWithoutMarker(ToolEvent event) {
    eraseReferenceMarker();
    ++toolWorkDepth;
    const std::int32_t answer = dispatchCurrent(event);
    --toolWorkDepth;
    return answer;
}

// Hands the tool the move to the point and then the point itself. The
// marker at the reference point is off while the tool works (a repair of
// the tool's box would take it off, and drawn again over the repair it
// would stand for good) and is drawn again afterwards as the modes say.
void deliverPoint(bool enter) {
    const unsigned redraws = activeViewRedraws();
    dispatchWithoutMarker(ToolEvent::Move);
    const int tool = currentToolCode();
    const bool scanLabel = tool == kScanLabelTool1 || tool == kScanLabelTool2;
    dispatchWithoutMarker(enter && scanLabel ? ToolEvent::Enter : ToolEvent::Point);
    redrawReferenceMarkerAfterTool(redraws);
}

// In the radius mode the next bend keeps the centreline tool's radius: the
// other locks go (lock z stays) and, once the centre line has a start, r is
// locked to that radius, measured from the reference point.
void lockCenterlineRadius(ToolInputState& s) {
    if (s.lockX || s.lockY || s.lockA) {
        s.lockX = s.lockY = s.lockA = 0;
        continuationLockedAngle = false;
        inputBarClearLockFrames();
    }
    Point2D start, direction;
    if (!getCenterlineTangent(start, direction)) {
        // No centre line under way: a radius lock would hold the next
        // start on a circle about the origin.
        s.lockR = 0;
        return;
    }
    s.polarRelativeMode = 1;
    s.valueR = currentBendRadius();
    s.lockR = 1;
    inputBarShowField(kTypingFieldR);
}

// The locks after a point, by tool class.
void handleFieldsAfterPoint(ToolInputState& s, bool keptAngle) {
    const bool frame = anyLock(s);
    const bool angleKept = keptAngle && s.lockA;
    switch (toolClass(s.currentTool)) {
    case 1:
        if (frame) clearLocks(s);
        moveTypingToZ(s);
        break;
    case 2: {
        const bool zFramed = s.lockZ != 0;
        if (frame && !angleKept) {
            s.lockX = s.lockY = s.lockR = s.lockA = 0;
            continuationLockedAngle = false;
            inputBarClearLockFrames();
        }
        if (!zFramed) s.lockZ = 1;
        break;
    }
    case 3:
        // Centrelines keep their locks only in the button mode that the
        // palette gives them; without it they behave as every other tool.
        if (centerlineButtonMode() == 3)
            lockCenterlineRadius(s);
        else if (frame)
            clearLocks(s);
        break;
    default:
        if (frame && !angleKept) clearLocks(s);
        break;
    }
}

// The angle continuation: while a construction runs, the angle field is
// locked along the direction the tool offers; afterwards a lock it set goes.
void applyAngleContinuation(ToolInputState& s) {
    const int tool = s.currentTool;
    if (alwaysKeepsAngle(tool)) return;
    const bool centrelineLate = oneOf(tool, {811, 812, 821, 822}) && s.step != 1;
    if (s.angleContinuation && !s.idle && !centrelineLate) {
        s.polarRelativeMode = 1;
        s.lockA = 1;
        s.valueA = safeAtan2(s.toolDirection.y, s.toolDirection.x) / kToolDegreesToRadians;
        continuationLockedAngle = true;
        inputBarShowField(kTypingFieldA);
        return;
    }
    // A finished construction offers no direction for the next one.
    if (s.idle) s.angleContinuation = 0;
    if (continuationLockedAngle) {
        s.lockA = 0;
        s.polarRelativeMode = s.rememberedPolarRelativeMode;
        continuationLockedAngle = false;
    }
}

// The reference point after an accepted point, by tool.
void moveReferencePoint(ToolInputState& s, Point2D point, int stepBefore, bool shift) {
    recordInputPoint(s, point);
    const int tool = s.currentTool;
    const bool first = stepBefore <= 0;
    double radius = 0.0;
    if (tool == 1200 || tool == 1201) {
        // the read-out tools measure from where they started
    } else if (oneOf(tool, {200, 901, 902, 950, 5001})) {
        if (first) setReferencePoint(point);
        if (s.step == 2 && getFeedbackArcRadius(radius)) s.valueR = radius;
    } else if (tool == 201) {
        if (first) setReferencePoint(point);
        if ((first && !shift) || stepBefore == 1) {
            s.valueR = currentDocument->defaultArc.radius;
        }
    } else if (tool == 202) {
        if (stepBefore <= 1) setReferencePoint(point);
        if (stepBefore == 2) {
            Point2D c;
            getFeedbackArcCenter(c.x, c.y);
            setReferencePoint(c);
            if (getFeedbackArcRadius(radius)) s.valueR = radius;
        }
    } else if (tool == 705) {
        setReferencePoint(point);
        if ((first && !shift) || stepBefore == 1 || (stepBefore == 2 && s.step == 2)) s.polarRelativeMode = 1;
    } else {
        setReferencePoint(point);
    }
    if (s.idle) setReferencePoint(userOriginPoint());
}

// After Enter the mouse jumps to the point (and holds it, when it was typed);
// after a click it stays where it is. Either way the cursor is tracked again
// from there.
void placeCursorAfterPoint(ToolInputState& s, bool enter, bool typed) {
    if (enter) placeMouseOnCursorPoint(s);
    if (enter && typed) holdTypedPoint(s);
    if (s.shiftDown && selectedItemCount() == 0) routeEvent(kRouteShiftLock, s.rawPoint);
    desktop::Point mouse;
    if (mousePosition(mouse)) trackCursor(mouse.x, mouse.y, kRouteMove);
}

void routePoint(ToolInputState& s, bool enter) {
    s.shiftDown = isModifierDown(1) ? 1 : 0;
    s.ctrlDown = isModifierDown(2) ? 1 : 0;
    // The point is typed when Enter takes a field's text or when the mouse
    // still stands where a typed point was held.
    bool typed = s.typedPointHeld != 0;
    if (s.typingField != kNoTypingField) {
        inputBarCommitActiveField();
        if (inputControl) inputControl->resolveTypedPoint();
        s.typingField = kNoTypingField;
        inputBarFocusView();
        typed = typed || enter;
    }
    // Held from here on, the typed point is measured in the world by the
    // tool that takes it.
    if (typed) holdTypedPoint(s);
    if (!s.idle && s.currentTool != 1200 && s.currentTool != 1201) release3DButtons();
    if (isFinishClick(s, typed)) {
        routeEvent(kRouteFinish, s.cursorPoint);
        return;
    }
    const int toolBefore = s.currentTool;
    const int stepBefore = s.step;
    const bool runningBefore = !s.idle;
    const Point2D point = s.cursorPoint;
    deliverPoint(enter);
    ToolInputState* after = currentToolInputState();
    if (!after) return;
    if (isNavigationTool(toolBefore) && !isNavigationTool(after->currentTool)) return;
    const bool keptAngle = alwaysKeepsAngle(after->currentTool) ||
                           (keepsAngleWhileDrawing(after->currentTool) && runningBefore && stepBefore > 0);
    handleFieldsAfterPoint(*after, keptAngle);
    applyAngleContinuation(*after);
    // A point the tool took moves its step, starts or ends its construction,
    // or extends the one that runs; a point it ignored changes none of them.
    const bool accepted = after->step != stepBefore || after->idle == 0 || runningBefore;
    // A read-out click gives the interrupted tool a direction, not a point:
    // its reference point stays where its construction put it.
    const bool readout = toolBefore == 1200 || toolBefore == 1201;
    if (accepted && !readout) moveReferencePoint(*after, point, stepBefore, after->shiftDown != 0);
    // A typed z holds for the one point it was typed for.
    if (accepted) after->typedZHeld = 0;
    placeCursorAfterPoint(*after, enter, typed);
}

// ---- finish, cancel and the other kinds ---------------------------------------

void routeFinish(ToolInputState& s, Point2D point) {
    endTyping(s);
    s.typedZHeld = 0;
    if (anyLock(s)) clearLocks(s);
    s.cursorPoint = point;
    const double zBefore = s.valueZ;
    // The marker as around a point (deliverPoint), once the continuation
    // has put its modes back.
    const unsigned redraws = activeViewRedraws();
    const std::int32_t answer = dispatchWithoutMarker(ToolEvent::Finish);
    ToolInputState* after = currentToolInputState();
    if (!after) {
        redrawReferenceMarkerAfterTool(redraws);
        return;
    }
    if (answer != 0 && continuationEndsOnFinish(after->currentTool)) {
        after->angleContinuation = 0;
        if (continuationLockedAngle) {
            after->lockA = 0;
            after->polarRelativeMode = after->rememberedPolarRelativeMode;
            continuationLockedAngle = false;
        }
        setReferencePoint(userOriginPoint());
    } else {
        applyAngleContinuation(*after);
    }
    redrawReferenceMarkerAfterTool(redraws);
    const int cls = toolClass(after->currentTool);
    if (cls == 1 || cls == 2) {
        if (after->idle) {
            moveTypingToZ(*after);
        } else {
            after->valueZ = zBefore;
            showAllFields();
            after->lockZ = 1;
        }
    }
    routeEvent(kRouteMove, after->rawPoint);
}

void routeCancel(ToolInputState& s) {
    endTyping(s);
    s.typedZHeld = 0;
    if (anyLock(s)) clearLocks(s);
    if (!(s.toolGroup == kReadoutGroup && (s.currentTool == 1200 || s.currentTool == 1201)))
        setReferencePoint(userOriginPoint());
    s.angleContinuation = 0;
    continuationLockedAngle = false;
    release3DButtons();
    const bool navigating = isNavigationTool(s.currentTool);
    dispatchCurrent(ToolEvent::Cancel);
    ToolInputState* after = currentToolInputState();
    if (!after) return;
    if (!(navigating && !isNavigationTool(after->currentTool)))
        after->polarRelativeMode = after->rememberedPolarRelativeMode;
    const int cls = toolClass(after->currentTool);
    if (cls == 1 || cls == 2) moveTypingToZ(*after);
}

void routeMove(ToolInputState& s) {
    if (!isPlanView()) {
        applyInputConstraints();
        dispatchCurrent(ToolEvent::Move);
        return;
    }
    if (s.typingField == kNoTypingField) {
        applyInputConstraints();
        if (!s.lockZ && !s.typedZHeld) s.valueZ = getElevationAt(s.cursorPoint, 0);
        showAllFields();
        dispatchCurrent(ToolEvent::Move);
    } else if (s.typingField == kTypingFieldZ) {
        if (toolClass(s.currentTool) != 0) {
            applyInputConstraints();
            showAllFields();
            dispatchCurrent(ToolEvent::Move);
        } else if (s.currentTool == kScanLabelTool1) {
            dispatchCurrent(ToolEvent::Move);
        }
    }
    // Another field being edited owns the point: nothing moves.
}

void routeTyped(ToolInputState& s) {
    showAllFields();
    placeMouseOnCursorPoint(s);
    holdTypedPoint(s);
    dispatchCurrent(ToolEvent::Move);
}

bool shiftLockIgnored(const ToolInputState& s) {
    return s.angleContinuation || oneOf(s.currentTool, {1202, 8037, 8038});
}

// The grid axis (of the angles the drawing grid has) most nearly parallel to
// v; false when the grid has no angle.
bool nearestGridAxis(Point2D v, Point2D& axis) {
    const DrawingGrid* grid = documentGrid(currentDocument);
    if (!grid) return false;
    Point2D candidates[4];
    int n = 0;
    if (!grid->firstAxisHorizontal) {
        candidates[n++] = grid->axis1;
        candidates[n++] = {-grid->axis1.y, grid->axis1.x};
    }
    if (!grid->secondAxisVertical) {
        candidates[n++] = grid->axis2;
        candidates[n++] = {-grid->axis2.y, grid->axis2.x};
    }
    const double length = std::hypot(v.x, v.y);
    if (n == 0 || length < kPointEpsilon) return false;
    double best = 2.0;
    for (int i = 0; i < n; ++i) {
        const double l = std::hypot(candidates[i].x, candidates[i].y);
        if (l < kPointEpsilon) continue;
        const Point2D d{candidates[i].x / l, candidates[i].y / l};
        const double sine = std::fabs(d.x * v.y - d.y * v.x) / length;
        if (sine < best) {
            best = sine;
            axis = d;
        }
    }
    return best < 2.0;
}

Point2D projectOnDirection(Point2D r, Point2D p, Point2D d) {
    const double t = (p.x - r.x) * d.x + (p.y - r.y) * d.y;
    return {r.x + t * d.x, r.y + t * d.y};
}

void routeShiftLock(ToolInputState& s) {
    if (shiftLockIgnored(s)) return;
    const bool pointsTaken = s.step > 0 && !(s.currentTool == kSelectionTool && s.step == 1);
    if (!pointsTaken) return;
    const Point2D r = s.referencePoint;
    Point2D p = s.rawPoint;
    if (s.currentTool == 203) {
        p = projectOnDirection(r, p, s.toolDirection);
    } else {
        Point2D axis;
        if (nearestGridAxis({p.x - r.x, p.y - r.y}, axis)) {
            s.toolDirection = axis;
            p = projectOnDirection(r, p, axis);
        }
    }
    s.rawPoint = p;
    s.polarRelativeMode = 1;
    s.lockA = 1;
    updatePolarReadout(p);
    inputBarShowField(kTypingFieldA);
    routeEvent(kRouteMove, p);
}

void routeShiftUnlock(ToolInputState& s) {
    if (shiftLockIgnored(s)) return;
    s.lockA = 0;
    s.polarRelativeMode = s.rememberedPolarRelativeMode;
    routeEvent(kRouteMove, s.rawPoint);
}

void routeMarkerToggle(ToolInputState& s) {
    if (toolWorkDepth == 0) showReferenceMarkerAsTheModesSay(s);
    const Point2D origin = userOriginPoint();
    drawUserOriginMarker(origin.x, origin.y);
    routeEvent(kRouteMove, s.rawPoint);
}

// The centreline mode took effect. Only the road and path families carry the
// mode; with the centreline's start the reference, the polar mode and the
// locks follow the button's mode.
void routeCenterlineMode(ToolInputState& s) {
    const int mode = centerlineButtonMode();
    if (mode < 1 || mode > 3) return;
    s.lockR = 0;
    s.lockA = 0;
    Point2D start, direction;
    if (!getCenterlineTangent(start, direction)) return;
    if (mode == 3) {
        lockCenterlineRadius(s);
        return;
    }
    if (mode == 2) {
        s.polarRelativeMode = 1;
        return;
    }
    switch (centerlineMode()) {
    case CenterlineMode::Straight:
        setReferencePoint(start);
        break;
    case CenterlineMode::FollowRadius:
    case CenterlineMode::GivenRadius:
        // The next straight goes on along the last piece.
        setReferencePoint(start);
        s.polarRelativeMode = 1;
        s.lockA = 1;
        s.valueA = safeAtan2(direction.y, direction.x) / kToolDegreesToRadians;
        inputBarShowField(kTypingFieldA);
        break;
    default:
        s.polarRelativeMode = 0;
        break;
    }
}

}  // namespace

int currentCursorId() { return cursorId; }

Point2D userOriginPoint() {
    if (!currentDocument) return {};
    const DocumentRecord& d = *currentDocument;
    if (d.originSwitch1 != 0) return {d.originX, d.originY};
    return {-d.shift[0], -d.shift[1]};
}

Point2D getCursorPoint() {
    const ToolInputState* s = currentToolInputState();
    return s ? s->rawPoint : Point2D{};
}

double leastSegmentLength() {
    const ToolInputState* s = currentToolInputState();
    return s && s->typedPointHeld ? kTypedFinishDistance : deviceToWorldLength(1.0);
}

void trackCursor(int x, int y, int kind) {
    if (kind == kTrackForgetCursor) {
        cursorId = kNoCursor;
        return;
    }
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    if (!isPlanView() && !isNavigationTool(s->currentTool)) return;
    if (isPlanView() && holdsTypedPoint(*s, x, y)) {
        // The mouse stands where the typed point put it: the typed point
        // goes on, unrounded and unsnapped.
        routeEvent(kind, s->rawPoint);
        return;
    }
    Point2D p = deviceToWorld(x, y);
    if (isPlanView() && snapsForTool(*s)) {
        p = snapAndShowCursor(*s, p);
    } else {
        cursorId = kNoCursor;
    }
    s->rawPoint = p;
    routeEvent(kind, p);
}

void postEvent(int kind) {
    if (const ToolInputState* s = currentToolInputState()) routeEvent(kind, s->cursorPoint);
}

void routeEvent(int kind, Point2D point) {
    ToolInputState* s = currentToolInputState();
    // While the 3D read-out buttons are put up their cancel stays out.
    if (!s || !routingEnabled) return;
    switch (kind) {
    case kRouteMove:
    case kRouteModesChanged:
        routeMove(*s);
        break;
    case kRouteRelease:
        dispatchCurrent(ToolEvent::ButtonReleased);
        break;
    case kRoutePoint:
    case kRouteEnter:
        routePoint(*s, kind == kRouteEnter);
        break;
    case kRouteFinish:
        routeFinish(*s, point);
        break;
    case kRouteOk:
        routeFinish(*s, s->referencePoint);
        break;
    case kRouteCancel:
        routeCancel(*s);
        break;
    case kRouteTyped:
        routeTyped(*s);
        break;
    case kRouteShiftLock:
        routeShiftLock(*s);
        break;
    case kRouteShiftUnlock:
        routeShiftUnlock(*s);
        break;
    case kRouteRelativeOff:
    case kRouteRelativeOn:
        routeMarkerToggle(*s);
        break;
    case kRouteCenterlineMode:
        routeCenterlineMode(*s);
        break;
    case kRouteSpace:
        dispatchCurrent(eventOf(kRouteSpace));
        break;
    default:
        break;  // 4, 8 and 15 do nothing
    }
}

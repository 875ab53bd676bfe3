#include "tools/align_tool.h"

#include <cmath>

#include "app/document_windows.h"
#include "app/main_loop.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "geometry/item_picking.h"
#include "records/vertex_lists.h"
#include "tools/centerline_tool.h"
#include "tools/document_tool_work.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/mouse_constraints.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"

namespace {

constexpr int kAlignOnItem = 1200;
constexpr int kBlockPlacingTool = 8038;
constexpr int kPromptAlignBlock = 1088;
constexpr int kPromptAlignOn = 1094;
constexpr int kPromptAlignPerpendicular = 1097;

// The input bar's buttons as the interrupted tool left them.
struct AlignState {
    bool okEnabled = false;
    bool cancelEnabled = false;
};

AlignState& align() { return documentToolWork<AlignState>(); }

// The number of items of the template's family beside the point, on the
// layers and then, while fewer than two are found, among the feedback and
// the paste block's members; the last one found is in the template.
int countBeside(ItemHeader* templateRecord, Point2D q) {
    int n = findNearestItemOnLayer(templateRecord, q, nullptr, nullptr);
    int index = -1, kind = 0;
    if (n < 2)
        n += findBlockItemAtPoint(templateRecord, &currentDocument->feedbackBlock, q.x, q.y, &index, &kind);
    if (n < 2) n += findBlockItemAtPoint(templateRecord, &currentDocument->pasteBlock, q.x, q.y, &index, &kind);
    return n;
}

// The direction of the one line, arc or circle, or spline beside the point,
// in that order; false when there is none.
bool directionBeside(Point2D q, Point2D& direction) {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    if (countBeside(&line.header, q) == 1) {
        direction = {line.end.x - line.start.x, line.end.y - line.start.y};
        return true;
    }
    CircleItem circle;
    initItemFromDefaults(Kind::Arc, &circle.header, false);
    if (countBeside(&circle.header, q) == 1) {
        // The tangent at the nearest point of the circle.
        const Point2D c = {circle.centre.x, circle.centre.y};
        const double d = std::hypot(q.x - c.x, q.y - c.y);
        if (d == 0.0) return false;
        const Point2D n = {c.x + circle.radius * (q.x - c.x) / d, c.y + circle.radius * (q.y - c.y) / d};
        const Point2D t = perpendicularPoint(n, c);
        direction = {t.x - n.x, t.y - n.y};
        return true;
    }
    VertexListItem spline;
    initItemFromDefaults(Kind::Spline, &spline.header, false);
    const bool one = countBeside(&spline.header, q) == 1 && spline.vertexCount > 0;
    if (one) {
        // The tangent at the piece's node nearer to the point.
        CurveNode node{};
        getCurveVertex(&spline, &node, 0);
        const bool startNearer = std::hypot(q.x - node.start.x, q.y - node.start.y) <=
                                 std::hypot(q.x - node.end.x, q.y - node.end.y);
        const Point3D& t = startNearer ? node.startTangent : node.endTangent;
        direction = {t.x, t.y};
    }
    freeVertexList(&spline);
    return one;
}

// While a road or path centre line is entered with a bend, the tangent it
// offers turns the two read-outs round.
bool centerlineOffersTangent() {
    const CenterlineMode mode = centerlineMode();
    if (mode != CenterlineMode::FollowRadius && mode != CenterlineMode::GivenRadius) return false;
    Point2D node, tangent;
    return getCenterlineTangent(node, tangent);
}

// The interrupted tool comes back with its buttons and its step.
void restoreInterrupted(ToolInputState& s) {
    const AlignState& a = align();
    s.currentTool = s.rememberedTool;
    s.toolGroup = s.rememberedGroup;
    s.step = s.currentTool == kBlockPlacingTool ? 0 : s.remembered3DStep;
    setOkEnabled(s, a.okEnabled);
    setCancelEnabled(s, a.cancelEnabled);
}

void takeDirection(ToolInputState& s, Point2D q, Point2D found) {
    const double length = std::hypot(found.x, found.y);
    const Point2D u = length > 0.0 ? Point2D{found.x / length, found.y / length} : found;
    const Point2D normal = {-u.y, u.x};
    const bool turned = centerlineOffersTangent();
    const bool along = (s.currentTool == kAlignOnItem) != turned;
    const Point2D direction = along ? u : normal;
    s.toolDirection = direction;
    setCustomConstraintDirection(direction);
    restoreInterrupted(s);
    double offset = (q.x - s.referencePoint.x) * direction.x + (q.y - s.referencePoint.y) * direction.y;
    if (std::fabs(offset) < kTolerance) offset = 1.0;
    if (s.idle) {
        s.angleContinuation = 1;
    } else {
        if (s.currentTool != kBlockPlacingTool) {
            if (inputControl) inputControl->activateField(kTypingFieldA);
            updatePolarReadout(
                {s.referencePoint.x + offset * direction.x, s.referencePoint.y + offset * direction.y});
            inputBarShowField(kTypingFieldA);
        }
        s.angleContinuation = 0;
    }
    routeEvent(kRouteMove, s.cursorPoint);
    inputBarPopPrompt();
}

}  // namespace

Point2D perpendicularPoint(Point2D point, Point2D centre) {
    return {point.x - (centre.y - point.y), point.y + (centre.x - point.x)};
}

int alignTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        // Before its first event the tool has taken no buttons and no prompts.
        if (s->step == kToolNotStarted) {
            s->currentTool = s->rememberedTool;
            s->toolGroup = s->rememberedGroup;
            s->step = s->remembered3DStep;
            return 1;
        }
        restoreInterrupted(*s);
        inputBarPopPrompt();
        if (OpenDocument* doc = activeDocument()) loopServices().trackCursor(doc->lastCursor, kCursorMoved);
        return 1;
    }
    if (s->step == kToolNotStarted) {
        AlignState& a = align();
        a.okEnabled = s->okEnabled != 0;
        a.cancelEnabled = s->cancelEnabled != 0;
        inputBarPushPrompt();
        const int prompt = s->rememberedTool == kBlockPlacingTool ? kPromptAlignBlock
                           : s->currentTool == kAlignOnItem       ? kPromptAlignOn
                                                                  : kPromptAlignPerpendicular;
        PromptOut(prompt, 0, 0);
        setCancelEnabled(*s, true);
        s->step = 0;
    }
    if (event != ToolEvent::Point && event != ToolEvent::Finish) return 1;
    const Point2D q = s->rawPoint;
    Point2D found;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !directionBeside(q, found)) {
        refusePick(kMessageNothingNear);
    } else {
        takeDirection(*s, q, found);
    }
    return event == ToolEvent::Finish ? 0 : 1;
}

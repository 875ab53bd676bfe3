#include "tools/elevation_tools.h"

#include <cmath>

#include "database/document_record.h"
#include "database/elevation_shift.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "database/tile_index.h"
#include "planview/active_view.h"
#include "planview/view_bitmaps.h"
#include "plateaus/plateau_rebuild.h"
#include "platform/alerts.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "plateaus/outline_level.h"
#include "terrain/terrain_elevation.h"
#include "tools/tool_steps.h"
#include "tools/tool_input.h"

namespace {

// Prompts of the tools (string ids).
constexpr int kPrompt3DPoint = 1031;
constexpr int kPromptHotspot = 1032;
constexpr int kPromptZeroLevel = 3008;
constexpr int kPromptOrigin = 3006;
constexpr int kPromptBuildSurface = 10007;

// Sub-kinds of the points these tools make (the high half of the flags word).
constexpr std::uint32_t kLowFlags = 0xFFFF;
constexpr std::uint32_t kPlacedPoint = ItemFlag::PointSubKind3;
constexpr std::uint32_t kHotspotPoint = ItemFlag::HotspotFlag;
constexpr std::uint32_t kZeroLevelMarker = 0x200000;
constexpr std::uint32_t kOriginMarker = ItemFlag::OriginPoint;

// The zero-level marker lies on the layer of the site's own items; the
// origins left behind on "Saved origins".
constexpr std::int32_t kMarkerLayer = 111;
constexpr std::int32_t kSavedOriginLayer = 103;

constexpr double kSamePoint = 1e-8;
// Margin of the marker's flash when the zero level is taken.
constexpr double kFlashMargin = 0.05;
// The hotspot reads the designed surface (the site features on the terrain).
constexpr int kDesignedSurface = 1;


void cancelTool(ToolInputState& s) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
    s.idle = 1;
    setFeedbackItemArray(0, nullptr);
}

// What every tool here does first: a cancel ends it, and a tool not started
// shows its prompt, takes the buttons it offers and goes on only with a
// point. The state to go on with, or null when the event was handled here.
ToolInputState* openToolEvent(ToolEvent event, int prompt, bool cancelOffered) {
    ToolInputState* s = currentToolInputState();
    if (!s) return nullptr;
    if (event == ToolEvent::Cancel) {
        cancelTool(*s);
        return nullptr;
    }
    if (s->step == kToolNotStarted) {
        PromptOut(prompt, 0, 0);
        setOkEnabled(*s, false);
        setCancelEnabled(*s, cancelOffered);
        s->step = 0;
    }
    return event == ToolEvent::Point ? s : nullptr;
}

// Inserts the point as a new item under the current operation serial.
void insertPoint(PointItem& point) {
    assignItemId(&point.header);
    insertItem(&point.header);
}

void setSubKind(PointItem& point, std::uint32_t subKind) {
    point.props.flags = (point.props.flags & kLowFlags) | subKind;
}

// ---- 3D point -----------------------------------------------------------------

// The tool waits for its next point with the defaults' z offered for typing.
void offer3DPointLevel(ToolInputState& s) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    s.step = 0;
    showDefaultLevel(currentDocument->defaultPoint.position.z);
}

void place3DPoint(ToolInputState& s) {
    // A z that is no finite number would poison the surface built through
    // the point: it is refused before anything is made.
    if (!std::isfinite(s.valueZ)) {
        beepTimes(1);
        return;
    }
    PointItem point;
    initItemFromDefaults(Kind::Point, &point.header, false);
    if (!checkLayerBeforePlacing(point.props.layerId, 0)) {
        cancelTool(s);
        return;
    }
    point.position = {s.cursorPoint.x, s.cursorPoint.y, s.valueZ};
    point.props.colour = currentDocument->settings.pointImportWord;
    setSubKind(point, kPlacedPoint);
    newOperationSerial();
    insertPoint(point);
    PromptOut(kPrompt3DPoint, 0, 0);
    PromptOut(kPromptBuildSurface, 1, 0);
}

// ---- zero level and origin ----------------------------------------------------

// The elevation under p becomes 0: the marker of the new zero level replaces
// the old one, then every elevation is lowered by the point's elevation.
void setZeroLevelAt(ToolInputState& s, Point2D p) {
    deselectAll();
    PointItem marker;
    initItemFromDefaults(Kind::Point, &marker.header, false);
    marker.props.layerId = kMarkerLayer;
    const double zeroLevel = getElevationAt(p, 0);
    marker.position = {p.x, p.y, zeroLevel};
    setSubKind(marker, kZeroLevelMarker);
    redrawItem(&marker.header, 1, kFlashMargin);
    redrawItem(&marker.header, 0, kFlashMargin);
    newOperationSerial();
    deleteZeroLevelMarkers();
    insertPoint(marker);
    invalidateViewCache();
    returnToRememberedTool(s);
    shiftElevations(-zeroLevel, 1);
    newOperationSerial();
    rebuildPlateauTable();
    redrawActiveView(1);
}

bool samePlace(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

bool savedOriginAt(Point2D o) {
    bool found = false;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        const PointItem& p = recordAs<PointItem>(h);
        if (h.state > 0 && p.props.layerId == kSavedOriginLayer && samePlace({p.position.x, p.position.y}, o))
            found = true;
    });
    return found;
}

// The origin being left stays findable as a point on "Saved origins". It is
// an operation of its own, so that undoing the user's previous edit does not
// take the saved origin with it.
void saveOrigin(Point2D o) {
    PointItem saved;
    initItemFromDefaults(Kind::Hotspot, &saved.header, false);
    saved.props.layerId = kSavedOriginLayer;
    saved.position = {o.x, o.y, 0.0};
    newOperationSerial();
    insertPoint(saved);
}

void moveOriginMarker(Point2D p) {
    DocumentRecord* doc = currentDocument;
    for (int i = 0; i < doc->points.count; ++i) {
        PointItem* marker = doc->points.storage.elementAt(i);
        if (!marker || marker->header.state <= 0 || !(marker->props.flags & kOriginMarker)) continue;
        marker->position.x = p.x;
        marker->position.y = p.y;
        computeTileMask(&marker->header, doc->tiles);
        return;
    }
}

void setOriginAt(ToolInputState& s, Point2D p) {
    setFeedbackItemArray(0, nullptr);
    returnToRememberedTool(s);
    DocumentRecord* doc = currentDocument;
    const Point2D origin{-doc->shift[0], -doc->shift[1]};
    if (samePlace(p, origin)) return;
    deselectAll();
    if (!savedOriginAt(origin)) saveOrigin(origin);
    moveOriginMarker(p);
    doc->shift[0] = -p.x;
    doc->shift[1] = -p.y;
    redrawActiveView(1);
}

}  // namespace

int point3DTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s) return 1;
    if (event == ToolEvent::Cancel) {
        cancelTool(*s);
        return 1;
    }
    // Not started (-1) shows the prompt first; after a surface build (-2)
    // the tool only offers the level again.
    if (s->step == kToolNotStarted) PromptOut(kPrompt3DPoint, 0, 0);
    if (s->step < 0) offer3DPointLevel(*s);
    if (event == ToolEvent::Point) place3DPoint(*s);
    return 1;
}

int hotspotTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptHotspot, false);
    if (!s) return 1;
    deselectAll();
    PointItem hotspot;
    initItemFromDefaults(Kind::Hotspot, &hotspot.header, false);
    if (!checkLayerBeforePlacing(hotspot.props.layerId, 0)) {
        cancelTool(*s);
        return 1;
    }
    hotspot.position = {s->cursorPoint.x, s->cursorPoint.y, 0.0};
    setSubKind(hotspot, kHotspotPoint);
    s->idle = 1;
    surfaceElevationAt(hotspot.position, kDesignedSurface, 0, nullptr);
    // A plateau or house plot under the point sets its level instead.
    outlineLevelAtPoint(hotspot.position);
    newOperationSerial();
    insertPoint(hotspot);
    s->step = kToolNotStarted;
    return 1;
}

int zeroLevelTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptZeroLevel, true);
    if (s) setZeroLevelAt(*s, s->cursorPoint);
    return 1;
}

int originTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptOrigin, true);
    if (s) setOriginAt(*s, s->cursorPoint);
    return 1;
}

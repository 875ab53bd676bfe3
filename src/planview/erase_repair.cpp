#include "planview/erase_repair.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/document_view_services.h"
#include "database/item_drawing.h"
#include "database/item_index.h"
#include "database/table_walk.h"
#include "database/tile_index.h"
#include "desktop/gdi.h"
#include "desktop/window.h"
#include "geometry/item_extents.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "platform/saturating.h"
#include "database/view_mapping.h"
#include "tools/tool_dispatcher.h"
#include "tools/tool_input.h"

namespace {

// The scroll bars cover the client area's right and bottom edge; the paper
// reaches this far short of them (as fillViewBackground paints it).
constexpr int kScrollBarReach = 18;
// Point and vertex markers reach up to five pixels from their centre
// whatever the pen; one pixel more for the rounding of the centre.
constexpr int kMarkerReach = 6;
// Widths beyond this are no pen a view draws with.
constexpr double kWidestPen = 100.0;

int scopeDepth = 0;
bool boxPending = false;
desktop::Rect pendingBox;
desktop::HWND pendingWindow = nullptr;

bool finiteBox(const Point3D& lo, const Point3D& hi) {
    return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y);
}

desktop::Rect intersect(const desktop::Rect& a, const desktop::Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

desktop::Rect unite(const desktop::Rect& a, const desktop::Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The pixels an extent drawn with the pen can have painted on the view: the
// extent widened by the pen, the markers and one pixel.
void deviceBoxOfExtent(const Point3D& lo, const Point3D& hi, double penWidth, desktop::Rect& out) {
    const double pen = std::isfinite(penWidth) ? std::clamp(penWidth, 1.0, kWidestPen) : 1.0;
    const int reach = static_cast<int>(std::ceil(pen)) + kMarkerReach + 1;
    const desktop::Point a = worldToDevice(lo.x, hi.y);
    const desktop::Point b = worldToDevice(hi.x, lo.y);
    // A far-off extent maps to the ends of the pixel range; the widened box
    // stops there too.
    out = {saturatingSum(std::min(a.x, b.x), -reach), saturatingSum(std::min(a.y, b.y), -reach),
           saturatingSum(std::max(a.x, b.x), reach + 1), saturatingSum(std::max(a.y, b.y), reach + 1)};
}

// The pixels the item can have painted on the view. False when its extent
// is empty or not finite.
bool deviceBoxOfItem(const ItemHeader* record, desktop::Rect& out) {
    Point3D lo, hi;
    GetItemBox(record, lo, hi);
    if (isEmptyBox(lo, hi) || !finiteBox(lo, hi)) return false;
    const PropertyBlock* props = getItemPropPtr(record);
    deviceBoxOfExtent(lo, hi, props ? props->penWidth : 1.0, out);
    return true;
}

// The tiles whose world rectangles meet the device box, as the two mask words.
void tilesMeetingBox(const desktop::Rect& box, std::uint32_t& low, std::uint32_t& high) {
    const Point2D p = deviceToWorld(box.left, box.bottom);
    const Point2D q = deviceToWorld(box.right, box.top);
    const double xmin = std::min(p.x, q.x), xmax = std::max(p.x, q.x);
    const double ymin = std::min(p.y, q.y), ymax = std::max(p.y, q.y);
    const DrawingTile* tiles = documentTiles();
    low = high = 0;
    for (int t = 0; t < TileCount; ++t) {
        const DrawingTile& tile = tiles[t];
        if (tile.xmax < xmin || tile.xmin > xmax || tile.ymax < ymin || tile.ymin > ymax) continue;
        if (t < 32)
            low |= 1u << t;
        else
            high |= 1u << (t - 32);
    }
}

// Kinds whose pixels all lie in their extent widened as deviceBoxOfItem
// widens it: an item of these kinds whose widened box misses the repaired
// box draws nothing in it and is skipped.
bool drawnWithinExtent(ItemKind kind) {
    return kind == Kind::Point || kind == Kind::Line || kind == Kind::Circle || kind == Kind::Arc ||
           kind == Kind::Polyline;
}

bool missesBox(const ItemHeader& h, const desktop::Rect& box) {
    desktop::Rect drawn;
    return drawnWithinExtent(h.kind) && deviceBoxOfItem(&h, drawn) && intersect(drawn, box).empty();
}

// The same test on the extent the tile lists keep, which reads no record.
bool extentMissesBox(const ListedRecord& r, const desktop::Rect& box) {
    desktop::Rect drawn;
    if (!r.kept) return false;
    const ListedExtent& e = r.extent;
    deviceBoxOfExtent({e.xmin, e.ymin, 0}, {e.xmax, e.ymax, 0}, e.penWidth, drawn);
    return intersect(drawn, box).empty();
}

// Every live item whose tiles meet the box, drawn in the plan drawing's
// order; then the highlights of the selected ones among them, each once.
// The items come from the tile lists, not from a walk over every record.
void drawItemsMeeting(const desktop::Rect& box) {
    DocumentRecord* doc = currentDocument;
    std::uint32_t low = 0, high = 0;
    tilesMeetingBox(box, low, high);
    drawBlockMembers(&doc->pasteBlock, kDrawNormal);
    std::vector<const ItemHeader*> selected;
    std::vector<ListedRecord> listed;
    for (int t = 0; t <= static_cast<int>(ItemTable::Crossings); ++t) {
        const auto table = static_cast<ItemTable>(t);
        recordsOnTiles(table, low, high, listed);
        const TableRecords records = tableRecords(table);
        for (std::size_t k = 0; k < listed.size();) {
            // The listed records lie scattered over a large table: the kept
            // extents pass over most of them without reading them. A record
            // listed on several tiles is read when any of its extents meets
            // the box.
            const int index = listed[k].index;
            bool meets = false;
            for (; k < listed.size() && listed[k].index == index; ++k)
                meets = meets || !extentMissesBox(listed[k], box);
            if (!meets) continue;
            const ItemHeader* h = records.at(index);
            if (!h || h->state <= 0 || ((h->tileMaskLow & low) == 0 && (h->tileMaskHigh & high) == 0)) continue;
            if (missesBox(*h, box)) continue;
            redrawItem(h, kDrawNormal, kRedrawStep);
            if (h->state == StateSelected) selected.push_back(h);
        }
    }
    for (const ItemHeader* h : selected) drawItemHighlight(h);
}

// The current tool's Redraw draws its XOR feedback; given twice it leaves
// the screen as it was. The navigation tools draw none.
void toggleToolFeedback() {
    if (!isNavigationMode()) dispatchTool(currentToolCode(), ToolEvent::Redraw);
}

void repairPendingBox() {
    if (!boxPending) return;
    boxPending = false;
    // The box belongs to the view it was noted on.
    if (pendingWindow != currentDrawWindow()) return;
    redrawViewBox(pendingBox);
}

void openEraseRepair() { ++scopeDepth; }

void closeEraseRepair() {
    if (--scopeDepth == 0) repairPendingBox();
}

}  // namespace

EraseRepairScope::EraseRepairScope() { openEraseRepair(); }

EraseRepairScope::~EraseRepairScope() { closeEraseRepair(); }

desktop::Rect viewPaperRect(desktop::HWND window) {
    desktop::Rect client;
    if (!window || !desktop::GetClientRect(window, &client)) return {};
    desktop::Rect paper{0, 0, client.right - kScrollBarReach, client.bottom - kScrollBarReach};
    return paper.empty() ? desktop::Rect{} : paper;
}

namespace {

// The box the item can have painted on the window being drawn, cut to the
// view's paper; false outside a scope, on another target or for no box.
bool paperBoxOfItem(const ItemHeader* record, desktop::HWND& window, desktop::Rect& box, desktop::Rect& cut) {
    if (scopeDepth == 0 || !record || !currentDocument || currentDrawKind() != 0) return false;
    window = currentDrawWindow();
    if (!window || !deviceBoxOfItem(record, box)) return false;
    cut = intersect(box, viewPaperRect(window));
    return !cut.empty();
}

void notePendingBox(desktop::HWND window, const desktop::Rect& box) {
    if (boxPending && pendingWindow == window) {
        pendingBox = unite(pendingBox, box);
        return;
    }
    boxPending = true;
    pendingBox = box;
    pendingWindow = window;
}

}  // namespace

void noteErasedItem(const ItemHeader* record) {
    desktop::HWND window = nullptr;
    desktop::Rect box, cut;
    if (paperBoxOfItem(record, window, box, cut)) notePendingBox(window, cut);
}

bool deferItemRedraw(const ItemHeader* record) {
    desktop::HWND window = nullptr;
    desktop::Rect box, cut;
    // Only the plan view repairs its boxes.
    if (!paperBoxOfItem(record, window, box, cut) || currentDocument->viewKind != kPlanView ||
        (boxPending && pendingWindow != window) || cut.left != box.left || cut.top != box.top ||
        cut.right != box.right || cut.bottom != box.bottom)
        return false;
    notePendingBox(window, box);
    return true;
}

// The document model opens its repair scopes and notes its erased and
// changed items through these.
[[maybe_unused]] static const bool eraseRepairServicesSet =
    (documentViewServices.openEraseRepair = &openEraseRepair,
     documentViewServices.closeEraseRepair = &closeEraseRepair,
     documentViewServices.noteErasedItem = &noteErasedItem,
     documentViewServices.deferItemRedraw = &deferItemRedraw, true);

void forgetErasedBox(desktop::HWND window) {
    if (boxPending && pendingWindow == window) boxPending = false;
}

bool pendingErasedBox(desktop::Rect* out) {
    if (boxPending && out) *out = pendingBox;
    return boxPending;
}

void redrawViewBox(const desktop::Rect& box) {
    DocumentRecord* doc = currentDocument;
    const desktop::HDC dc = currentDrawingDC;
    if (!doc || doc->viewKind != kPlanView || !dc || currentDrawKind() != 0) return;
    const desktop::Rect clip = intersect(box, viewPaperRect(currentDrawWindow()));
    if (clip.empty()) return;
    desktop::HRGN saved = desktop::CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = desktop::GetClipRgn(dc, saved) == 1;
    // The cursor dot and the current tool's feedback (rubber bands, the
    // reference marker) are XOR marks over the drawing: they go while the
    // pixels under them are whole and come back over the repaired box.
    const bool dot = cursorDotDrawn();
    if (dot) refreshCursorOverlay(kEraseCursorDot);
    toggleToolFeedback();
    desktop::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    fillViewBackground();
    drawPlanUnderlay();
    drawItemsMeeting(clip);
    desktop::SelectClipRgn(dc, hadClip ? saved : nullptr);
    desktop::DeleteObject(saved);
    toggleToolFeedback();
    if (dot) refreshCursorOverlay(static_cast<int>(ToolEvent::Move));
}

// Edits of the random Undo sequences on closed outlines and on layers: the
// first or the last vertex of a ring dragged through the selection tool's
// grips (a polyline whose ends meet, with or without the orthogonal bit, a
// fill, a plateau, a house plot or the site boundary), and a layer given to
// the selection from the property bar that may be hidden or locked, or a
// layer hidden or locked as the layer dialog does it.  Each edit is at most
// one operation; a selection or a layer changed outside one is a step of
// its own.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/item_index.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "geometry/element_ref.h"
#include "records/vertex_lists.h"
#include "undo_model_edits.h"

namespace undo_edits {

constexpr ItemTable kRingTables[] = {ItemTable::VertexLists, ItemTable::Hatches, ItemTable::Plateaus,
                                     ItemTable::HousePlots, ItemTable::Boundaries};

// An item whose outline ends where it starts (within 1e-8), with the plan
// points of its outline.
struct Ring {
    ItemKind kind = 0;
    int index = -1;
    std::vector<Point2D> points;
};

inline std::vector<Point2D> outlineOf(const ItemHeader& h) {
    std::vector<Point2D> out;
    if (h.kind == Kind::Polyline) {
        const auto& list = reinterpret_cast<const VertexListItem&>(h);
        for (int i = 0; i < list.vertexCount; ++i) {
            Point3D v;
            getCurveVertex(&list, &v, i);
            out.push_back({v.x, v.y});
        }
    } else if (h.kind == Kind::Hatch) {
        const auto& fill = reinterpret_cast<const HatchItem&>(h);
        for (int i = 0; i < fill.outlineCount; ++i) {
            Point3D v;
            getHatchPoint(&fill, v, i, 0);
            out.push_back({v.x, v.y});
        }
    } else {
        const Point3D* points = nullptr;
        std::int32_t count = 0;
        if (featureOutline(&h, points, count))
            for (int i = 0; i < count; ++i) out.push_back({points[i].x, points[i].y});
    }
    return out;
}

inline bool closesOnItself(const std::vector<Point2D>& points) {
    return points.size() >= 4 && std::fabs(points.front().x - points.back().x) < 1e-8 &&
           std::fabs(points.front().y - points.back().y) < 1e-8;
}

// The live rings whose two ends lie well inside the plan view, where a
// click reaches them.  Fills of section drawings offer no grips.
inline std::vector<Ring> reachableRings() {
    dt::Rect client;
    dt::GetClientRect(activeDocument()->window, &client);
    const auto reachable = [&client](Point2D p) {
        const dt::Point d = worldToDevice(p.x, p.y);
        return d.x > client.right / 8 && d.x < client.right * 7 / 8 && d.y > client.bottom / 8 &&
               d.y < client.bottom * 7 / 8;
    };
    std::vector<Ring> rings;
    for (ItemTable table : kRingTables) {
        forEachRecord(table, [&](ItemHeader& h, int index) {
            if (h.state <= 0 || (h.kind == Kind::Hatch && h.ownerKind == Kind::SectionDrawing)) return;
            if (h.kind != Kind::Polyline && table == ItemTable::VertexLists) return;
            Ring ring{h.kind, index, outlineOf(h)};
            if (closesOnItself(ring.points) && reachable(ring.points.front()) && reachable(ring.points.back()))
                rings.push_back(std::move(ring));
        });
    }
    return rings;
}

// A new ring polyline, selected, as one operation: a rectangle round two
// points of the view, with or without the orthogonal bit of the rectangle
// and polyline tools (imported and converted outlines lack it), its last
// vertex now and then a hair off the first, so that a press there finds
// the last vertex.
inline void insertSelectedRing(std::mt19937& rng) {
    const dt::Point a = randomPixel(rng), b = randomPixel(rng);
    const Point2D p = deviceToWorld(a.x, a.y), q = deviceToWorld(b.x, b.y);
    newOperationSerial();
    VertexListItem ring;
    initItemFromDefaults(Kind::Polyline, &ring.header, true);
    const Point3D corners[] = {
        {p.x, p.y, 0}, {q.x, p.y, 0}, {q.x, q.y, 0}, {p.x, q.y, 0}, {p.x, p.y + (rng() % 2 ? 5e-9 : 0.0), 0}};
    for (int i = 0; i < 5; ++i) setCurveVertex(&ring, &corners[i], i);
    constexpr std::uint32_t kOrthogonal = 0x10000;
    ring.props.flags = rng() % 2 ? ring.props.flags | kOrthogonal : ring.props.flags & ~kOrthogonal;
    ring.header.state = StateSelected;
    insertItem(&ring.header);
    freeVertexList(&ring);
}

// The ring that is the whole selection, if any.
inline const Ring* ringSelectedAlone(const std::vector<Ring>& rings) {
    if (selectedItemCount() != 1) return nullptr;
    for (const Ring& r : rings) {
        const ItemHeader* h = itemRecordPtr(r.kind, r.index);
        if (h && h->state == StateSelected) return &r;
    }
    return nullptr;
}

// The button pressed at one point of the view, the mouse moved to another
// with the button held and released there, then a click there.
inline void dragAndClick(dt::Point from, dt::Point to) {
    dt::HWND window = activeDocument()->window;
    dt::ClientToScreen(window, &from);
    dt::ClientToScreen(window, &to);
    dt::injectMouseMove(from);
    runLoopSteps();
    dt::injectMouseButton(dt::MouseButton::left, true);
    runLoopSteps();
    dt::injectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
    runLoopSteps();
    dt::injectMouseMove(to);
    runLoopSteps();
    dt::injectMouseButton(dt::MouseButton::left, false);
    runLoopSteps();
    dt::injectClick(to);
    runLoopSteps();
}

// The selection tool's grip edit: the end vertex dragged away and placed by
// a click, as the user does it.  A refused edit is ended by Esc.  The ring
// that comes of an accepted edit (the selection) still closes on itself.
inline void dragRingEndByMouse(const Ring& ring, std::mt19937& rng, const ToolSnapshot& selection) {
    const RoutedInput routed;
    const Point2D end = rng() % 2 ? ring.points.front() : ring.points.back();
    const std::int32_t serial = currentDocument->currentSerial;
    dragAndClick(worldToDevice(end.x, end.y), randomPixel(rng));
    if (currentDocument->toolState.step > 0) pressKey(dt::VK_ESCAPE);
    selection.restore();
    if (currentDocument->currentSerial == serial || selectedItemCount() != 1) return;
    for (ItemTable table : kRingTables)
        forEachRecord(table, [&](ItemHeader& h, int) {
            if (h.state == StateSelected && h.kind == ring.kind)
                EXPECT_TRUE(closesOnItself(outlineOf(h))) << "a dragged ring end opened the ring";
        });
}

// A vertex drag of a closed outline.  With one ring the whole selection,
// its first or last vertex is dragged; else the selection is emptied, or a
// ring selected alone, as a step of its own; without a ring in reach a
// selected ring polyline is inserted.
inline void dragRingEnd(std::mt19937& rng, const ToolSnapshot& selection) {
    const std::vector<Ring> rings = reachableRings();
    if (const Ring* ring = ringSelectedAlone(rings)) {
        dragRingEndByMouse(*ring, rng, selection);
    } else if (selectedItemCount() > 0) {
        deselectAll();
    } else if (!rings.empty() && rng() % 2) {
        const Ring& ring = rings[rng() % rings.size()];
        itemRecordPtr(ring.kind, ring.index)->state = StateSelected;
        noteItemStatesChanged();
        drawItemHighlight(ring.kind, ring.index);
    } else {
        insertSelectedRing(rng);
    }
}

// A layer from the property bar for the selection, any live layer and
// half the time a hidden or locked one: it is shown or unlocked on the
// user's word within the operation, and its Undo hides or locks it again.
// Now and then the layer is hidden, or hidden and locked, instead, as the
// layer dialog does it, and an empty selection takes every item: each
// outside any operation, a step of its own.
inline void applyBarLayer(std::mt19937& rng) {
    const LayerTable* layers = currentLayerTable();
    std::vector<LayerRecord> all, unusable;
    LayerRecord record;
    for (int i = 0; layers && i < layers->count; ++i) {
        if (!getLayerAt(&record, i)) continue;
        all.push_back(record);
        if (!isLayerVisible(record.id) || isLayerLocked(record.id)) unusable.push_back(record);
    }
    if (all.empty()) return;
    const std::vector<LayerRecord>& from = !unusable.empty() && rng() % 2 ? unusable : all;
    const std::int32_t layer = from[rng() % from.size()].id;
    if (isLayerVisible(layer) && rng() % 4 == 0) {
        setLayerVisible(false, layer);
        if (rng() % 2) setLayerLocked(true, layer);
    } else if (selectedItemCount() == 0) {
        selectAllItems();
    } else {
        applyBarValues(-1, -1, layer);
    }
}

}  // namespace undo_edits

/*
 * Edits copies of dimension records in memory while an outline changes; only writeBack alters the
 * stored records. After bindToVertices an entry knows the outline through two vertex numbers, so
 * each insertion or removal has to be reported before followVertices reads the new point array
 * through them. The Changed and Detached flags gather along the way and decide at the end whether
 * a record is replaced, deleted or just drawn again. A detached entry stays in the list, because
 * its stored record still has to be deleted.
 */
#include "geometry/edit_item_list.h"

#include <cmath>

#include "database/document_record.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/table_walk.h"
#include "database/dimension_records.h"
#include "geometry/dimension_helpers.h"

namespace {

constexpr double kEps = 1e-8;

bool samePlanePoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps;
}

bool samePoint(const Point3D& a, const Point3D& b) {
    return samePlanePoint(a, b) && std::fabs(a.z - b.z) <= kEps;
}

// Each filter bit can only reject, so bits combine as "and": SkipUnchanged together with
// SkipChanged lets nothing through.
bool passesFilter(const EditItemEntry& e, std::uint32_t flags) {
    using namespace EditItemRedraw;
    const bool changed = (e.flags & EditItemFlag::Changed) != 0;
    const bool detached = (e.flags & EditItemFlag::Detached) != 0;
    if ((flags & SkipStored) && e.index < 0) return false;
    if ((flags & SkipNew) && e.index >= 0) return false;
    if ((flags & SkipUnchanged) && !changed) return false;
    if ((flags & SkipChanged) && changed) return false;
    if ((flags & SkipAttached) && !detached) return false;
    if ((flags & SkipDetached) && detached) return false;
    return true;
}

// Moves the entry's measured points onto P and Q and its dimension line
// along, keeping its distance from the measured edge and its side of it.
void followEdge(EditItemEntry& e, const Point3D& p, const Point3D& q) {
    DimensionRecord& d = e.dimension;
    // The old offset and direction must be read before p3 and p4 are overwritten below.
    const double dx = d.p1.x - d.p3.x, dy = d.p1.y - d.p3.y;
    const double ex = d.p2.x - d.p1.x, ey = d.p2.y - d.p1.y;
    d.p3 = p;
    d.p4 = q;
    double ux = p.x - q.x, uy = p.y - q.y;
    const double len = std::hypot(ux, uy);
    if (len > kEps) {
        ux /= len;
        uy /= len;
    } else {
        // With P and Q in one place there is no direction; the zero vector puts p1 on P and p2 on
        // Q, and the last test then detaches the entry.
        ux = uy = 0.0;
    }
    // The sign of a cross product tells the side. With p3 (0,0), p4 (10,0), p1 (0,2), p2 (10,2) it
    // is -20, so left is false; moving the edge to (0,0)-(0,10) gives u = (0,-1), n = (-1,0) and a
    // dimension line from (-2,0) to (-2,10), still on the same side.
    const bool left = ey * dx - ex * dy > kEps;
    const double nx = left ? -uy : uy;
    const double ny = left ? ux : -ux;
    const double l = std::hypot(dx, dy);
    d.p1.x = p.x + l * nx;
    d.p1.y = p.y + l * ny;
    d.p2.x = q.x + l * nx;
    d.p2.y = q.y + l * ny;
    e.flags |= EditItemFlag::Changed;
    if (samePlanePoint(d.p1, d.p2)) e.flags |= EditItemFlag::Detached;
}

}  // namespace

void ElementTraits<EditItemEntry>::copy(EditItemEntry* dst, const EditItemEntry& src) {
    copyDimensionRecord(&dst->dimension, &src.dimension);
    dst->index = src.index;
    dst->firstVertex = src.firstVertex;
    dst->secondVertex = src.secondVertex;
    dst->flags = src.flags;
}

EditItemList::EditItemList(int capacity, int step) {
    setDelta(step);
    setSize(capacity, step);
}

bool EditItemList::collectDimensions(std::int32_t ownerKind, std::int32_t linkId) {
    bool ok = true;
    forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int index) {
        // The walk cannot be stopped from here, so after a failed append the ok test turns the
        // remaining calls into no-ops. Entries already added stay, and an earlier content of the
        // list is not cleared.
        if (!ok || h.state == -1 || h.state == -2 || h.ownerKind != ownerKind || h.linkId != linkId) return;
        EditItemEntry entry;
        copyDimensionRecord(&entry.dimension, &reinterpret_cast<const DimensionRecord&>(h));
        entry.index = index;
        ok = append(entry);
    });
    return ok;
}

bool EditItemList::bindToVertices(const Point3D* points, int count) {
    if (!points || count < 1) return false;
    const bool closed = count >= 4 && samePlanePoint(points[0], points[count - 1]);
    for (int i = 0; i < _count; ++i) {
        EditItemEntry& e = *elementAt(i);
        int first = -1, second = -1;
        for (int v = 0; v < count && (first < 0 || second < 0); ++v) {
            if (first < 0 && samePlanePoint(points[v], e.dimension.p3))
                first = v;
            else if (second < 0 && samePlanePoint(points[v], e.dimension.p4))
                second = v;
        }
        // The search finds the lowest vertex, so in a closed square of 5 points the edge 3-4 is
        // first bound as 3 and 0. Turning 0 into 4 makes the two numbers neighbours, as
        // insertVertices expects.
        if (closed) {
            if (first == 0 && second == count - 2)
                first = count - 1;
            else if (first == count - 2 && second == 0)
                second = count - 1;
        }
        // An end without a matching vertex keeps its earlier binding; followVertices passes over
        // an entry as long as either end is -1.
        if (first >= 0) e.firstVertex = first;
        if (second >= 0) e.secondVertex = second;
    }
    return true;
}

bool EditItemList::followVertices(const Point3D* points, int count) {
    if (!points) return false;
    for (int i = 0; i < _count; ++i) {
        EditItemEntry& e = *elementAt(i);
        if ((e.flags & EditItemFlag::Detached) || e.firstVertex < 0 || e.secondVertex < 0) continue;
        if (e.firstVertex >= count || e.secondVertex >= count) continue;
        const Point3D& p = points[e.firstVertex];
        const Point3D& q = points[e.secondVertex];
        // This test includes z, unlike the binding, so a difference in height alone also moves the
        // entry and marks it changed.
        if (samePoint(p, e.dimension.p3) && samePoint(q, e.dimension.p4)) continue;
        followEdge(e, p, q);
    }
    return true;
}

bool EditItemList::insertVertices(int a, int b, int n) {
    if (a < 0 || b < 0 || n < 1 || a >= b) return false;
    // The count is fixed before the loop because the copies appended below already carry their
    // final vertex numbers and must not be shifted again.
    const int present = _count;
    for (int i = 0; i < present; ++i) {
        EditItemEntry* e = elementAt(i);
        if (e->flags & EditItemFlag::Detached) continue;
        const bool forward = e->firstVertex == a && e->secondVertex == b;
        const bool backward = e->firstVertex == b && e->secondVertex == a;
        if (!forward && !backward) {
            if (e->firstVertex >= b) e->firstVertex += n;
            if (e->secondVertex >= b) e->secondVertex += n;
            continue;
        }
        // Set before the copies are made, so that they inherit it and writeBack inserts them.
        e->flags |= EditItemFlag::Changed;
        // For a = 1, b = 2, n = 2 a forward entry keeps 1-2 and its copies get 2-3 and 3-4; a
        // backward one keeps 2-1 and gets 3-2 and 4-3. All keep the old coordinates until
        // followVertices runs.
        for (int k = 0; k < n; ++k) {
            EditItemEntry copy;
            // The source is looked up again for each copy, since append may grow the list and
            // leave e pointing at old storage.
            ElementTraits<EditItemEntry>::copy(&copy, *elementAt(i));
            copy.index = -1;
            copy.firstVertex = forward ? a + k + 1 : a + k + 2;
            copy.secondVertex = forward ? a + k + 2 : a + k + 1;
            // A full list (9999 entries) skips the copy.
            append(copy);
        }
    }
    return true;
}

bool EditItemList::removeVertices(int a, int n) {
    if (a < 0 || n < 1) return false;
    const int last = a + n - 1;
    for (int i = 0; i < _count; ++i) {
        EditItemEntry& e = *elementAt(i);
        if (e.flags & EditItemFlag::Detached) continue;
        const bool firstGone = e.firstVertex >= a && e.firstVertex <= last;
        const bool secondGone = e.secondVertex >= a && e.secondVertex <= last;
        if (firstGone || secondGone) {
            e.flags |= EditItemFlag::Detached;
            continue;
        }
        // Removing vertices 2 and 3 turns an entry over 4-5 into 2-3. An unbound -1 lies below the
        // range and stays as it is.
        if (e.firstVertex > last) e.firstVertex -= n;
        if (e.secondVertex > last) e.secondVertex -= n;
    }
    return true;
}

bool EditItemList::redraw(std::uint32_t flags, int mode) {
    const std::uint32_t action = flags & EditItemRedraw::ActionMask;
    for (int i = 0; i < _count; ++i) {
        EditItemEntry& e = *elementAt(i);
        if (!passesFilter(e, flags)) continue;
        const ItemHeader* record = &e.dimension.header;
        // Action and mode are checked only for an entry that passed the filter, so an empty or
        // fully filtered list returns true whatever they are.
        switch (action) {
        case EditItemRedraw::ToggleHighlight:
            if (record->state == StateSelected) drawItemHighlight(record);
            break;
        case EditItemRedraw::Erase:
            redrawItem(record, 0, kRedrawStep);
            break;
        case EditItemRedraw::Draw:
            if (mode < 1) return false;
            if (record->state == StateSelected) drawItemHighlight(record);
            redrawItem(record, mode, kRedrawStep);
            break;
        default:
            return false;
        }
    }
    return true;
}

void EditItemList::writeBack() {
    for (int i = 0; i < _count; ++i) {
        EditItemEntry& e = *elementAt(i);
        DimensionRecord& dim = e.dimension;
        // Tested first, because a collapsed dimension carries both flags and must not be inserted
        // again. A copy with index -1 has no stored record to delete.
        if (e.flags & EditItemFlag::Detached) {
            if (e.index != -1) deleteItem(dim.header.kind, e.index, false);
            continue;
        }
        if (e.flags & EditItemFlag::Changed) {
            if (e.index != -1) deleteItem(dim.header.kind, e.index, false);
            // Flags and index are not reset after the replacement, so writeBack is meant to run
            // once per edit.
            dim.header.itemId = 0;
            updateDimension(&dim, false, 0.0, 0.0, true);
            insertItem(dim.header.kind, &dim.header);
        } else {
            redrawItem(&dim.header, 1, kRedrawStep);
        }
        if (dim.header.state == StateSelected) drawItemHighlight(&dim.header);
    }
}

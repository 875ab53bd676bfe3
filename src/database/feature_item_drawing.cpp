/*
 * Draws road and path outlines and section drawings, and puts selection marks on dimensions, text
 * boxes and section drawings. Stored arrays are read through recordsOf, which limits a stored
 * count to what the block holds, so a short or missing block just draws less. Outline sides become
 * temporary polylines that live for one redraw, while the highlight functions work through mark.
 */
#include "database/feature_item_drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "database/drawing_services.h"
#include "database/view_transform.h"
#include "database/text_item.h"

namespace {

constexpr double kSideStep = 0.05;
constexpr double kSectionLineStep = 0.05;
constexpr double kSectionCurveStep = 0.2;
constexpr std::uint32_t kSingleDefinitionPoint = 0x800000;

// The result is null whenever usable is 0. A count of 5 over a block holding 3 whole records gives
// 3, and a negative count gives 0.
template <class T>
const T* recordsOf(Handle h, std::int32_t count, std::int32_t& usable) {
    usable = h ? std::clamp(count, 0, getHandleSize(h) / static_cast<int>(sizeof(T))) : 0;
    return usable > 0 ? handleData<T>(h) : nullptr;
}

// One side of a closed outline from vertex a to vertex b, indices taken
// modulo the ring size (the node count less the closing node), drawn as a
// temporary polyline with the feature's property block.
void drawOutlineSide(const Point3D* nodes, int ring, int a, int b, const PropertyBlock& props, int mode) {
    if (ring < 1) return;
    // A C++ remainder can be negative, hence the second one: with ring 4, index -1 becomes 3.
    a = ((a % ring) + ring) % ring;
    b = ((b % ring) + ring) % ring;
    VertexListItem side;
    initItemFromDefaults(Kind::Polyline, &side.header, false);
    side.header.kind = Kind::Polyline;
    if (!side.vertices) initVertexList(&side);
    side.props = props;
    int n = 0;
    // Walks upward only and wraps: with ring 4, a = 3 and b = 1 it takes nodes 3, 0 and 1. Equal a
    // and b give one vertex, too few to draw.
    for (int i = a;; i = (i + 1) % ring) {
        setCurveVertex(&side, &nodes[i], n++);
        if (i == b || n > ring) break;
    }
    if (n >= 2) redrawItem(&side.header, mode, kSideStep);
    freeVertexList(&side);
}

// Each side starts on the node where the one before stopped, so the corners meet. Since
// drawOutlineSide only walks upward, swapping the two nodes of an end would send its edge the long
// way round.
template <class Feature>
void drawCutOutline(const Feature& f, int mode) {
    std::int32_t n = 0;
    const Point3D* nodes = recordsOf<Point3D>(f.nodes, f.nodeCount, n);
    const int ring = n - 1;
    if (!nodes || ring < 1) return;
    if (f.endLink1.itemId == 0) drawOutlineSide(nodes, ring, f.end1NodeA, f.end1NodeB, f.props, mode);
    drawOutlineSide(nodes, ring, f.end1NodeB, f.end2NodeA, f.props, mode);
    if (f.endLink2.itemId == 0) drawOutlineSide(nodes, ring, f.end2NodeA, f.end2NodeB, f.props, mode);
    drawOutlineSide(nodes, ring, f.end2NodeB, f.end1NodeA, f.props, mode);
}

void mark(double x, double y) { invertGrip(x, y); }

}  // namespace

void drawRoadOutline(const RoadItem& road, int mode) { drawCutOutline(road, mode); }

void drawPathOutline(const PathItem& path, int mode) { drawCutOutline(path, mode); }

void drawSectionDrawing(const SectionDrawingItem& section, int mode) {
    std::int32_t n = 0;
    if (auto* texts = const_cast<DBText*>(recordsOf<DBText>(section.texts, section.textCount, n)))
        for (int i = 0; i < n; ++i)
            texts[i].draw(mode == kDrawXor ? 1 : texts[i].props.colour, mode == kDrawErase);
    if (const LineItem* lines = recordsOf<LineItem>(section.lines, section.lineCount, n))
        for (int i = 0; i < n; ++i)
            if (passesHiddenFilter(&lines[i].header)) redrawItem(&lines[i].header, mode, kSectionLineStep);
    if (const VertexListItem* lists = recordsOf<VertexListItem>(section.curves, section.curveCount, n))
        for (int i = 0; i < n; ++i) redrawItem(&lists[i].header, mode, kSectionCurveStep);
}

void highlightTextBox(const DBox& box) {
    for (const Point2D& c : box.corner) mark(c.x, c.y);
    selectPen(1, 0, 0);
    // Corners 0 and 3 are opposite, so the corner array does not run in order round the box.
    drawWorldLine(box.corner[0].x, box.corner[0].y, box.corner[3].x, box.corner[3].y);
    drawWorldLine(box.corner[1].x, box.corner[1].y, box.corner[2].x, box.corner[2].y);
    restorePen();
}

void highlightDimension(const DimensionRecord& d) {
    mark(d.p1.x, d.p1.y);
    if (!(d.props.flags & kSingleDefinitionPoint)) mark(d.p2.x, d.p2.y);
    highlightTextBox(d.text.box);
}

void highlightSectionDrawing(const SectionDrawingItem& section) {
    std::int32_t n = 0;
    const LineItem* lines = recordsOf<LineItem>(section.lines, section.lineCount, n);
    if (!lines) return;
    const LineItem* left = nullptr;
    const LineItem* right = nullptr;
    for (int i = 0; i < n; ++i) {
        // Only exactly equal x values count as vertical. The first such line becomes both left and
        // right, so right is set whenever left is, and ties keep the earlier line.
        if (lines[i].start.x != lines[i].end.x) continue;
        if (!left || lines[i].start.x < left->start.x) left = &lines[i];
        if (!right || lines[i].start.x > right->start.x) right = &lines[i];
    }
    if (left) {
        // One vertical line is both the leftmost and the rightmost: marked
        // once, or the XOR markers would cancel.
        const LineItem* ends[] = {left, right == left ? nullptr : right};
        for (const LineItem* l : ends) {
            if (!l) continue;
            mark(l->start.x, l->start.y);
            mark(l->end.x, l->end.y);
        }
        // With vertical lines at x = 2, 5 and 10 this mark lands at x = 6, level with the lower
        // end of the left line.
        mark((left->start.x + right->start.x) / 2.0, std::min(left->start.y, left->end.y));
    } else if (n == 1) {
        mark(lines[0].start.x, lines[0].start.y);
        mark(lines[0].end.x, lines[0].end.y);
        mark((lines[0].start.x + lines[0].end.x) / 2.0, (lines[0].start.y + lines[0].end.y) / 2.0);
    }
}

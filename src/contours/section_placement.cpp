/*
 * Labels a new section line, measures how much of it lies inside the site boundary and turns the
 * clicked point into the anchor of its drawing. The measured lengths feed placeSectionAnchor,
 * which also writes the alignment points into the document settings; the next aligned section
 * reads them back, so the result depends on the order of placement. Separately, live drawings
 * without pondWaterShownFlag are computed again in their own records from the line that shares
 * their link id.
 */
#include "contours/section_placement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contours/section_computation.h"
#include "contours/section_diagram.h"
#include "contours/section_flags.h"
#include "contours/section_recalculation.h"
#include "database/document_record.h"
#include "database/hatch_helpers.h"
#include "database/item_drawing.h"
#include "database/site_boundary.h"
#include "database/table_walk.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/memory.h"

namespace {

double planDistance(const Point3D& a, const Point3D& b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool anyLiveSection() {
    int count = 0;
    kindRecordHeader(Kind::SectionDrawing, 0, count);
    for (int i = 0; i < count; ++i) {
        int n = 0;
        const ItemHeader* h = kindRecordHeader(Kind::SectionDrawing, i, n);
        if (h && h->state > 0) return true;
    }
    return false;
}

// The section line with the section's link id: the first live line with
// sectionLineFlag; null when there is none.
const LineItem* sectionLineOf(std::int32_t linkId) {
    int count = 0;
    kindRecordHeader(Kind::Line, 0, count);
    for (int i = 0; i < count; ++i) {
        int n = 0;
        const auto* line = reinterpret_cast<const LineItem*>(kindRecordHeader(Kind::Line, i, n));
        if (line && line->header.state > 0 && (line->props.flags & sectionLineFlag) &&
            line->header.linkId == linkId)
            return line;
    }
    return nullptr;
}

// The anchor x of the aligned placement by the anchor mode, updating the
// two alignment points the mode does not take the anchor from.
void alignAnchor(DocumentSettings& s, double a, double b, Point3D& anchor) {
    // Here a is the inside length and b the start offset. With a = 40, b = 10 and alignStart.x =
    // 100, mode 1 puts the anchor at 90, the middle at 120 and the end at 140. The clicked x is
    // replaced, while the clicked y goes to all three points; a mode outside 1 to 3 changes only
    // their y.
    s.alignStart.y = s.alignMiddle.y = s.alignEnd.y = anchor.y;
    switch (s.anchorMode) {
    case 1:
        anchor.x = s.alignStart.x - b;
        s.alignMiddle.x = anchor.x + b + 0.5 * a;
        s.alignEnd.x = anchor.x + b + a;
        break;
    case 2:
        anchor.x = s.alignMiddle.x - 0.5 * a - b;
        s.alignStart.x = anchor.x + b;
        s.alignEnd.x = anchor.x + b + a;
        break;
    case 3:
        anchor.x = s.alignEnd.x - a - b;
        s.alignStart.x = anchor.x + b;
        s.alignMiddle.x = anchor.x + b + 0.5 * a;
        break;
    default:
        break;
    }
}

// Free placement: the click marks the start, middle or end of the whole
// line; the alignment points record the drawn part.
void placeFree(DocumentSettings& s, double a, double b, double c, Point3D& anchor) {
    // The full length c includes the start offset: a click at x = 200 with c = 60 gives an anchor
    // at 170 in mode 2 and at 140 in mode 3.
    if (s.anchorMode == 2) anchor.x -= 0.5 * c;
    if (s.anchorMode == 3) anchor.x -= c;
    s.alignStart = s.alignMiddle = s.alignEnd = anchor;
    s.alignStart.x = anchor.x + b;
    s.alignMiddle.x = anchor.x + b + 0.5 * a;
    s.alignEnd.x = anchor.x + b + a;
}

}  // namespace

void sectionLabel(LineItem& line) {
    const DocumentRecord* doc = currentDocument;
    const SectionLabel label = sectionLabelFor(doc ? doc->settings.sectionCounter : 0);
    line.sectionLabelRepeat = std::min(label.repeat, static_cast<std::int32_t>(kMaxSectionLabelRepeat));
    line.sectionLabelLetter = label.letter;
}

SectionLineMeasure measureSectionLine(LineItem line) {
    // This stands when there is no usable boundary or no crossing: the whole line counts as
    // inside, with offset 0.
    SectionLineMeasure m{0.0, planDistance(line.start, line.end)};
    std::int32_t count = 0;
    const Handle nodes = boundaryNodes(count);
    if (!nodes || count <= 2) return m;
    count = std::min<std::int32_t>(count, getHandleSize(nodes) / static_cast<std::int32_t>(sizeof(Point3D)));
    const Point3D* p = handleData<Point3D>(nodes);
    bool hit = false;
    int hits = 0;
    double nearest = 0.0, farthest = 0.0;
    Point3D nearestHit{}, farthestHit{};
    // Edges join neighbouring points only, so the closing edge is tested only if the last point
    // repeats the first.
    for (int k = 0; k + 1 < count; ++k) {
        Point3D x{};
        if (!segmentIntersectionZ(line.start, line.end, toPoint2D(p[k]), toPoint2D(p[k + 1]), x)) continue;
        const double d = planDistance(line.start, x);
        if (!hit || d < nearest) nearest = d, nearestHit = x;
        if (!hit || d > farthest) farthest = d, farthestHit = x;
        hit = true;
        ++hits;
    }
    if (!hit) return m;
    if (pointInsideBoundary(line.start.x, line.start.y)) {
        m.insideLength = farthest;
    } else {
        // From outside, crossings at 10 and 50 give offset 10 and inside length 40; gaps between
        // further crossings count as inside. After a single crossing the line ends in the site, so
        // its end point closes the measure.
        m.startOffset = nearest;
        m.insideLength = hits == 1 ? planDistance(nearestHit, line.end) : planDistance(nearestHit, farthestHit);
    }
    return m;
}

void placeSectionAnchor(double insideLength, double startOffset, double fullLength, Point3D& anchor) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    DocumentSettings& s = doc->settings;
    // Alignment needs an earlier section to line up with; without a live one the alignment points
    // are set afresh by the free placement.
    if (s.alignSections && s.sectionCounter != 0 && anyLiveSection())
        alignAnchor(s, insideLength, startOffset, anchor);
    else
        placeFree(s, insideLength, startOffset, fullLength, anchor);
}

void recomputeAllSectionDrawings() {
    int count = 0;
    kindRecordHeader(Kind::SectionDrawing, 0, count);
    for (int i = 0; i < count; ++i) {
        int n = 0;
        auto* section = reinterpret_cast<SectionDrawingItem*>(kindRecordHeader(Kind::SectionDrawing, i, n));
        if (!section || section->header.state <= 0 || (section->props.flags & pondWaterShownFlag)) continue;
        const LineItem* line = sectionLineOf(section->header.linkId);
        if (!line) continue;
        // The copy frees the steps below from the pointer into the line table.
        const LineItem lineCopy = *line;

        freeSectionDrawing(section);
        initSectionDrawing(section);
        const Point3D anchor = section->anchorPoint;
        const double length = planDistance(lineCopy.start, lineCopy.end);
        const std::vector<Point2D> seeds = SectionProfile(lineCopy.start, lineCopy.end,
                                                          lineCopy.sectionLabelRepeat,
                                                          lineCopy.sectionLabelLetter, anchor, *section);
        createSectionDrawing(i, section->header.linkId, seeds, length, true);
    }
}

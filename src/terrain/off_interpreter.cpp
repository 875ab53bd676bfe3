#include "terrain/off_interpreter.h"

#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/layers.h"
#include "database/record_copies.h"
#include "database/site_boundary.h"
#include "terrain/build_progress.h"
#include "terrain/sde_interpreter.h"
#include "terrain/surface_items.h"

namespace {

// The live visible 3D points the surface held (0x30000; points only new
// since the last build are not used), as link {1, 0}.
bool addHeldPoints(DocumentRecord& doc, ConstraintSet& set, std::vector<Point3D>& data, Point3D& low,
                   Point3D& high) {
    const std::int32_t link = set.addLink(ChainKind::Points, 0);
    if (link < 0) return false;
    bool stored = true;
    forEachLivePoint(doc, [&](PointItem& p, int) {
        if (!stored || !isItemVisible(&p.props) || !(p.props.flags & SurfaceBits::PointHeld)) return;
        ConstraintVertex v;
        v.point = p.position;
        stored = set.pushVertex(link, v) >= 0;
        data.push_back(p.position);
        growDataBox(low, high, p.position);
    });
    return stored;
}

// The samples of every live visible contour line the surface held (0x50000
// with the curved flag), one link {28, item id} each; they widen the data box
// only. No thinning.
bool addHeldContours(DocumentRecord& doc, ConstraintSet& set, double step, Point3D& low, Point3D& high) {
    std::vector<ConstraintVertex> samples;
    bool stored = true;
    forEachLiveContour(doc, [&](ContourLine& c, int) {
        if (!stored || !isItemVisible(&c.props) || !(c.props.flags & SurfaceBits::ContourHeld) || !c.smooth)
            return;
        const std::int32_t link = set.addLink(ChainKind::Contour, c.header.itemId);
        if (link < 0) {
            stored = false;
            return;
        }
        if (!sampleContourChain(c, samples, step)) return;  // an empty chain
        for (const ConstraintVertex& v : samples) {
            stored = stored && set.pushVertex(link, v) >= 0;
            growDataBox(low, high, v.point);
        }
    });
    return stored;
}

}  // namespace

bool addBoundaryGridNodes(const BoundaryItem& boundary, ConstraintSet& set, std::vector<Point3D>& data,
                          Point3D& boxMin, Point3D& boxMax) {
    const std::int32_t link = set.addLink(ChainKind::GridNodes, 0);
    if (link < 0) return false;
    const std::int64_t nx = boundary.gridAColumns;
    const std::int64_t ny = boundary.gridARows;
    // The node spacing divides by R - 1 and C - 1, and the heights are read
    // from a block a file supplied: a grid without two nodes along each side,
    // or a block short of its border of nodes, gives nothing.
    if (nx < 2 || ny < 2 || !boundary.gridAData) return true;
    const std::int64_t values = (nx + 2) * (ny + 2);
    if (getHandleSize(boundary.gridAData) / static_cast<std::int64_t>(sizeof(double)) < values) return true;
    const double* heights = handleData<double>(boundary.gridAData);
    const Point3D& low = boundary.extentMin;
    const Point3D& high = boundary.extentMax;
    const double stepX = (high.x - low.x) / static_cast<double>(nx - 1);
    const double stepY = (high.y - low.y) / static_cast<double>(ny - 1);
    data.reserve(data.size() + static_cast<std::size_t>(nx * ny));
    for (std::int64_t i = 0; i < nx; ++i) {
        for (std::int64_t j = 0; j < ny; ++j) {
            ConstraintVertex v;
            v.point = Point3D{low.x + static_cast<double>(i) * stepX, low.y + static_cast<double>(j) * stepY,
                              heights[(i + 1) * (ny + 2) + (j + 1)]};
            if (set.pushVertex(link, v) < 0) return false;
            data.push_back(v.point);
            growDataBox(boxMin, boxMax, v.point);
        }
    }
    return true;
}

double OFF_Interpreter::tolerance() { return contourBoxTolerance(false); }

bool OFF_Interpreter::supersedes(ConstraintVertex& record) {
    record.flags |= ChainFlag::Hidden;
    return true;
}

int OFF_Interpreter::interpret(double tolerance, ConstraintSet& set, double from, double to) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    std::vector<Point3D> data;
    Point3D low{1e101, 1e101, 1e101}, high{-1e101, -1e101, -1e101};

    bool stored = true;
    if (owner) {
        stored = addBoundaryGridNodes(*owner, set, data, low, high);
    } else if (const BoundaryItem* b = documentBoundaryRecord()) {
        BoundaryItem copy;
        copyItemRecord(&copy.header, &b->header);
        stored = addBoundaryGridNodes(copy, set, data, low, high);
        freeBoundaryRecord(&copy);
    }
    if (!stored || !addHeldPoints(*doc, set, data, low, high)) return 0;
    if (!addHeldContours(*doc, set, tolerance, low, high)) return 0;

    return addFrames(data, low, high, set, false, from, to) ? 1 : 0;
}

int OFF_Interpreter::finish(double, double to) {
    reportProgress(to);  // a cancel here is not looked at
    return 1;
}

#include "database/large_coordinates.h"

#include <cmath>

#include "database/document_record.h"
#include "database/drawing_mean.h"
#include "database/drawing_shift.h"

namespace {

constexpr double kShiftStep = 1000.0;

// Below this magnitude every whole number is a double: whole thousands
// taken off leave the digits under them exactly as they were. Farther out
// the offset itself is rounded, so the drawing would only jump by some
// rounded amount and stay as far out, and each opening would move it again.
constexpr double kExactWholeNumbers = 9007199254740992.0;  // 2^53

bool shiftable(double mean) { return std::fabs(mean) < kExactWholeNumbers; }

// The whole thousands of v, truncated towards zero (23456.7 gives 23000,
// -23456.7 gives -23000); computed in doubles, so no mean is too large.
double wholeThousands(double v) { return std::trunc(v / kShiftStep) * kShiftStep; }

// The first live origin marker point goes to the world zero point.
void placeOriginMarker(DocumentRecord& doc) {
    PointItem* points = doc.points.storage.lock();
    const int n = std::min(doc.points.count, doc.points.storage._limit);
    for (int i = 0; points && i < n; ++i) {
        PointItem& p = points[i];
        if (p.header.state < StateNormal || !(p.props.flags & ItemFlag::OriginPoint)) continue;
        p.position.x = -doc.originX;
        p.position.y = -doc.originY;
        break;
    }
    doc.points.storage.unlock();
}

}  // namespace

bool shiftLargeCoordinates() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return true;
    const Point3D mean = computeDrawingMeanPoint();
    if (!(std::fabs(mean.x) > kLargeCoordinateLimit) && !(std::fabs(mean.y) > kLargeCoordinateLimit))
        return true;
    // Not finite, or too far out for whole thousands to be exact: the
    // drawing stays where it is.
    if ((std::isfinite(mean.x) && !shiftable(mean.x)) || (std::isfinite(mean.y) && !shiftable(mean.y)))
        return true;
    const double dx = std::isfinite(mean.x) ? wholeThousands(mean.x) : 0.0;
    const double dy = std::isfinite(mean.y) ? wholeThousands(mean.y) : 0.0;
    if (!shiftDrawing(-dx, -dy)) return false;
    doc->originX += dx;
    doc->originY += dy;
    // The input bar and the read-outs show world plus the user origin
    // offset: moved by the same amount, they still show the coordinates
    // that were read.
    doc->shift[0] += dx;
    doc->shift[1] += dy;
    placeOriginMarker(*doc);
    return true;
}

#include "view3d/point_list_helpers.h"

#include <cmath>
#include <cstring>

#include "platform/value_records.h"

namespace {

constexpr double kOnLineTolerance = 1e-8;

// Whether p lies in plan farther than the tolerance from the line through
// prev and next; coinciding ends give no line, and the point counts as on it.
bool offLine(const Point3D& p, const Point3D& prev, const Point3D& next) {
    const double dx = prev.x - next.x;
    const double dy = next.y - prev.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) return false;
    const double a = dx / length;
    const double b = dy / length;
    return std::fabs(a * p.y - (a * prev.y + b * prev.x) + b * p.x) >= kOnLineTolerance;
}

}  // namespace

int removeCollinearPoints(Handle points, int n, Handle output) {
    if (!points || n < 1) return 0;
    const int available = getHandleSize(points) / static_cast<int>(sizeof(Point3D));
    if (n > available) n = available;
    if (n < 1) return 0;
    const int32_t bytes = n * static_cast<int32_t>(sizeof(Point3D));
    Handle out = output;
    if (out)
        setHandleSize(out, bytes);
    else
        out = newHandle(bytes);

    const Point3D* in = handleData<Point3D>(points);
    Point3D* kept = handleData<Point3D>(out);
    int retained = 0;
    // Point n - 1 closes the ring and is not examined. Until a point is kept,
    // the neighbour behind is the last point of the ring before the closing
    // one: every point between has been dropped.
    for (int j = 0; j + 1 < n; ++j) {
        const Point3D& prev = retained > 0 ? kept[retained - 1] : in[n >= 2 ? n - 2 : 0];
        if (offLine(in[j], prev, in[j + 1])) kept[retained++] = in[j];
    }
    int result = 0;
    if (retained > 0) {
        kept[retained] = kept[0];
        result = retained + 1;
    }
    if (!output) {
        if (result > 0)
            std::memcpy(handleData<Point3D>(points), kept, static_cast<std::size_t>(result) * sizeof(Point3D));
        disposeHandle(out);
    }
    return result;
}

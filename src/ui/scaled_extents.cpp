#include "ui/scaled_extents.h"

#include <cmath>

#include "database/window_selection.h"

bool getScaledExtents(double factor, Point3D& minPoint, Point3D& maxPoint, bool selectedOnly) {
    if (!std::isfinite(factor) || factor <= 0.0) return false;
    Point3D lo{}, hi{};
    const bool haveItems = getItemsExtent(lo, hi, selectedOnly ? 5 : 4, 0, 0) > 0;
    // A text keeps its size on paper when its world size is its size at
    // 1 : 1000 divided by the factor, which is what factor mode 0 applies.
    const bool haveTexts = scaledTextExtent(lo, hi, 0, !selectedOnly, haveItems, factor);
    if (!haveItems && !haveTexts) {
        minPoint = Point3D{0.0, 0.0, 0.0};
        maxPoint = Point3D{100.0 * factor, 100.0 * factor, 0.0};
        return true;
    }
    minPoint = Point3D{lo.x * factor, lo.y * factor, 0.0};
    maxPoint = Point3D{hi.x * factor, hi.y * factor, 0.0};
    return true;
}

/*
 * Reads positions out of the current document for code outside the tables. The mean is left to
 * computeDrawingCentroid and widened to 3D, while the lookup checks the point table itself.
 */
#include "database/drawing_mean.h"

#include "database/document_record.h"
#include "database/drawing_shift.h"

namespace {

// The sub-kinds of the 3D points that come from a survey or an import.
constexpr std::uint32_t kSurveyedPointFlags = ItemFlag::PointSubKind1 | ItemFlag::PointSubKind2;

}  // namespace

Point3D computeDrawingMeanPoint() {
    if (!currentDocument) return {};
    Point2D mean;
    computeDrawingCentroid(mean);
    return toPoint3D(mean);
}

PointLookup getPointPosition(int index, Point3D& out) {
    if (!currentDocument) return PointLookup::BeyondTable;
    GrowableTable<PointItem>& table = currentDocument->points;
    if (index < 0 || index >= table.count) return PointLookup::BeyondTable;
    const PointItem* point = table.storage.elementAt(index);
    if (!point) return PointLookup::BeyondTable;
    // One of the two sub-kind bits is enough. The state is tested as well because a deleted record
    // can still carry its flags.
    if (point->header.state < StateNormal || (point->props.flags & kSurveyedPointFlags) == 0)
        return PointLookup::NotSurveyed;
    out = point->position;
    return PointLookup::Surveyed;
}

#pragma once
// The element of a feature geometry set that describes one changed stretch
// of an edited contour line: a band along the unedited stretch and one along
// the edited stretch, each as wide as the affect range in its middle and
// tapering to nothing at both ends; the polygon enclosed between the two
// stretches; and a copy of the edited stretch, sampled into a constraint
// chain that keeps the contour's direction and level.
//
// A part that cannot be built (invalid piece range, an open contour where
// the stretch would wrap, a sampling failure, an unusable width profile) is
// left empty: an empty band or polygon contains nothing, an empty stretch
// emits no samples.

#include <cstdint>

#include "records/contour_line.h"
#include "geometry/kernel/band_width_profile.h"
#include "plateaus/station_list.h"
#include "terrain/feature_geometry_set.h"

// Kind bits of a changed stretch.
namespace ContourChangeKind {
constexpr int32_t BetweenSharedNodes = 1;  // the stretch ends on nodes both contours share
constexpr int32_t AtContourEnds = 2;       // it runs from the starts or to the ends of both
constexpr int32_t OneSideOnly = 4;         // it exists on one contour only: no polygon
constexpr int32_t WholeContours = 8;       // the contours share no node
}  // namespace ContourChangeKind

// One changed stretch between an unedited and an edited contour. A stretch
// runs from its first piece up to the piece before its end piece; on a
// closed contour first >= end wraps past piece 0.
struct ContourChange {
    int32_t kind = 0;
    int32_t firstUnedited = 0;
    int32_t firstEdited = 0;
    int32_t endUnedited = 0;
    int32_t endEdited = 0;
};

// A stretch sampled with stations, and the width profile of the band along
// it.
struct StationedPolyline {
    StationList points;
    BandWidthProfile profile;

    // No points, unset length, profile 0.
    void reset() {
        points.clear();
        profile.clear();
    }
    // Strictly inside the band: the nearest foot's distance below the
    // band's half-width at its station (by more than 1e-8).
    bool contains(double x, double y) const;
};

class ContourBandElement : public GeometryElement {
public:
    StationedPolyline uneditedBand;
    StationedPolyline editedBand;
    Handle polygon = nullptr;   // closed ring of Point3D, or null
    int32_t polygonCount = 0;   // closing point included
    ContourLine editedStretch;  // the edited pieces with the contour's level, flags and properties

    ContourBandElement();
    ~ContourBandElement() override { release(); }

    // Builds the two bands, the polygon and the stretch copy for the change;
    // w is the affect range, step the sampling step of the stretches.
    void init(const ContourLine& unedited, const ContourLine& edited, const ContourChange& change, double w,
              double step);

    void reset() override;
    void release() override;
    // Inside the enclosing polygon (more than 3 points) or either band.
    bool contains(double x, double y, double z) const override;
    // The edited stretch as one chain: its direction kept, the first sample
    // marked as the chain's start, the last as its end, samples on nodes
    // marked; -1 without a stretch.
    int emitPrimary(double step, SampleVertexList& list) override;
    int emitOutline(double, SampleVertexList&) override { return 0; }
    // The edited stretch drawn as a contour in the given property block.
    void drawMarker(PropertyBlock props, int mode) override;
    void drawOutline(PropertyBlock, int) override {}
    ElementType typeCode() const override { return ElementType::ContourBand; }
    int byteSize() const override { return static_cast<int>(sizeof(ContourBandElement)); }
    // The box of the edited stretch.
    void getBox(double& minX, double& minY, double& maxX, double& maxY) const override;

    // The band along pieces first .. end - 1 of the contour (wrapping past
    // piece 0 on a closed contour when first >= end); left reset when the
    // range is invalid, sampling fails or the profile is not usable.
    static void buildBand(StationedPolyline& band, const ContourLine& contour, int32_t first, int32_t end,
                          double w, double step);

private:
    void buildPolygon(const ContourLine& unedited, const ContourLine& edited, const ContourChange& change,
                      double step);
    void copyEditedStretch(const ContourLine& edited, int32_t first, int32_t end);
};

#include "terrain/outline_faces.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "database/plateau_records.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "terrain/terrain_elevation.h"
#include "terrain/outline_front.h"
#include "terrain/road_faces.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kBoundaryKind = 3;
constexpr int kRoadKind = 22;
constexpr int kPathKind = 23;
constexpr int kPlateauKind = 25;
constexpr int kFloorFace = 7;
constexpr int kPlateauFace = 5;
// Sub-kind bits of a plateau item made for a road or a path.
constexpr std::uint32_t kRoadPlateau = 1u << 24;
constexpr std::uint32_t kPathPlateau = 1u << 25;
// Units of the progress done count one floor run takes.
constexpr int kReserveUnits = 1000;
constexpr double kReserveEdgeFactor = 1.7;
// Plan areas below this share of the quadrilateral's count as no area.
constexpr double kFlatAreaShare = 1e-12;

struct FaceStyle {
    int body = 6;
    int orient = kOrientUp;
    int kind = 1;
    int group = 0;
};

// Body and orientation by feature kind; a plateau face takes the body of
// the road or path its plateau item was made for.
FaceStyle styleFor(int featureKind, bool floor, int faceKind, int group) {
    FaceStyle s;
    s.kind = faceKind;
    s.group = group;
    switch (featureKind) {
    case kBoundaryKind:
        s.body = floor ? 2 : 1;
        s.orient = floor ? kOrientDown : kOrientUp;
        break;
    case kRoadKind:
        s.body = 3;
        break;
    case kPathKind:
        s.body = 4;
        break;
    case kPlateauKind:
        s.body = 5;
        break;
    default:
        break;
    }
    if (faceKind == kPlateauFace) {
        if (const PlateauItem* p = plateauRecordAt(group)) {
            if (p->props.flags & kRoadPlateau)
                s.body = 3;
            else if (p->props.flags & kPathPlateau)
                s.body = 4;
        }
    }
    return s;
}

// A face of three or more edges, through the store's face list.
void addFace(std::initializer_list<Site3DHandle> edges, const FaceStyle& s) {
    IntList scratch = modelFaceScratch();
    intListClear(scratch);
    for (Site3DHandle e : edges) intListAppend(scratch, e);
    add3DFace(scratch, s.body, s.orient, s.kind, s.group);
}

Site3DHandle hiddenEdge(Site3DHandle from, Site3DHandle to) {
    const Site3DHandle e = add3DEdge(from, to);
    hide3DEdge(e);
    return e;
}

double planCross(const Point3D& a, const Point3D& b, const Point3D& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether the diagonal a-c splits the quadrilateral a b c d into two
// triangles turning the same way as the quadrilateral, both with area.
bool diagonalInside(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) {
    const double t1 = planCross(a, b, c), t2 = planCross(a, c, d);
    const double whole = t1 + t2;
    if (whole == 0.0) return false;
    const double turn = whole > 0.0 ? 1.0 : -1.0;
    const double flat = std::fabs(whole) * kFlatAreaShare;
    return t1 * turn > flat && t2 * turn > flat;
}

// Four edges without holes: the diagonal that bends the piece the way the
// designed surface bends at its centre.  A diagonal that would leave the
// piece in plan (a concave corner, or three corners on one line) gives way
// to the other one.
int splitQuadrilateral(IntList outline, const FaceStyle& style) {
    std::array<Site3DHandle, 4> e{};
    std::array<Site3DHandle, 4> c{};
    e[0] = intListItem(outline, 1);
    c[0] = get3DEdgeStart(e[0]);
    Site3DHandle joint = get3DEdgeEnd(e[0]);
    Site3DHandle edge = e[0];
    for (int k = 1; k < 4; ++k) {
        c[static_cast<std::size_t>(k)] = joint;
        int position = 0;
        std::uint8_t reversed = 0;
        findNextLoopEdge(outline, joint, edge, position, reversed);
        if (edge == 0 || std::find(e.begin(), e.end(), edge) != e.end()) {
            noteUnclosedLoop("triangulateOutline");
            return kFacesDone;
        }
        e[static_cast<std::size_t>(k)] = edge;
    }
    std::array<Point3D, 4> p{};
    for (std::size_t k = 0; k < 4; ++k) p[k] = get3DVertexPoint(c[k]);
    const Point3D back = get3DVertexPoint(joint);
    const double tol = modelTolerance();
    if (std::fabs(back.x - p[0].x) >= tol || std::fabs(back.y - p[0].y) >= tol ||
        std::fabs(back.z - p[0].z) >= tol) {
        noteUnclosedLoop("triangulateOutline");
        return kFacesDone;
    }
    const double meanAll = (p[0].z + p[1].z + p[2].z + p[3].z) / 4.0;
    const double meanC1C3 = (p[0].z + p[2].z) / 2.0;
    const double meanC2C4 = (p[1].z + p[3].z) / 2.0;
    Point3D centre{(p[0].x + p[2].x) / 2.0, (p[0].y + p[2].y) / 2.0, meanAll};
    surfaceElevationAt(centre, 1, 1, nullptr);
    const double designed = centre.z;
    bool alongC1C3 = (meanAll < designed && meanC1C3 > meanC2C4) || (meanAll > designed && meanC1C3 < meanC2C4);
    const bool c1c3Fits = diagonalInside(p[0], p[1], p[2], p[3]);
    const bool c2c4Fits = diagonalInside(p[1], p[2], p[3], p[0]);
    if (alongC1C3 && !c1c3Fits && c2c4Fits) alongC1C3 = false;
    if (!alongC1C3 && !c2c4Fits && c1c3Fits) alongC1C3 = true;
    if (alongC1C3) {
        const Site3DHandle d = hiddenEdge(c[2], c[0]);
        addFace({e[0], e[1], d}, style);
        addFace({e[2], e[3], d}, style);
    } else {
        const Site3DHandle d = hiddenEdge(c[3], c[1]);
        addFace({e[1], e[2], d}, style);
        addFace({e[3], e[0], d}, style);
    }
    return kFacesDone;
}

// The progress of one run: none, the model counter, or a reserve of the
// done count that the run fills as it goes.
class RunProgress {
public:
    RunProgress(int kind, int edges) : kind_(kind) {
        if (kind_ != kOutlineProgressReserve) return;
        start_ = modelProgress().done;
        const int m = static_cast<int>(kReserveEdgeFactor * edges);
        increment_ = m < 1 ? kReserveUnits : m < kReserveUnits ? static_cast<double>(kReserveUnits) / m : 1.0;
    }
    // False when the user cancelled.
    bool step() {
        if (kind_ == kOutlineProgressCounter) return modelProgressTick();
        if (kind_ != kOutlineProgressReserve) return true;
        ModelProgress& p = modelProgress();
        if (p.done > start_ + kReserveUnits - increment_) return modelProgressTick();
        fraction_ += increment_;
        p.done = start_ + static_cast<std::int32_t>(fraction_);
        return checkCancel(p.total, p.done) != kPollCancel;
    }
    void finish() {
        if (kind_ != kOutlineProgressReserve) return;
        ModelProgress& p = modelProgress();
        p.done = start_ + kReserveUnits;
        checkCancel(p.total, p.done);
    }

private:
    int kind_ = 0;
    std::int32_t start_ = 0;
    double increment_ = 1.0;
    double fraction_ = 0.0;
};

bool plainFrontScan = false;

}  // namespace

void setOutlineFrontScan(bool plainScan) { plainFrontScan = plainScan; }

int triangulateOutline(int featureKind, IntList outline, int holeCount, const IntList* holes, bool floor,
                       int progressKind, int faceKind, int group) {
    if (intListCount(outline) < 3) return kFacesDone;
    if (!edgesHaveNumbers(outline)) return kFacesNotNumbers;
    const FaceStyle style = styleFor(featureKind, floor, faceKind, group);
    if (holeCount <= 0 && intListCount(outline) == 4) return splitQuadrilateral(outline, style);

    OutlineFront front(plainFrontScan);
    const FrontSetup setup = front.prepare(outline, holes, std::max(holeCount, 0));
    if (setup == FrontSetup::NotNumbers) return kFacesNotNumbers;
    if (setup == FrontSetup::NotClosed) {
        noteUnclosedLoop("triangulateOutline");
        return kFacesDone;
    }
    RunProgress progress(progressKind, front.edgeCount());
    int result = kFacesDone;
    FrontTriangle t;
    while (front.nextTriangle(t)) {
        addFace({t.o, t.w, t.s}, style);
        if (!progress.step()) {
            result = kFacesCancelled;
            break;
        }
    }
    if (result == kFacesCancelled) return result;
    if (front.leftOpen()) noteUnclosedLoop("triangulateOutline");
    progress.finish();
    return result;
}

int buildOutlineFaces(int featureKind, int index, IntList outline, int, int mode) {
    if (intListCount(outline) == 0) return kFacesDone;
    if (featureKind == kBoundaryKind) {
        // The model runs (for the terrain-model file and the 3D export) show
        // the floor's progress.
        const bool modelRun = mode == 0 || mode == 2;
        return triangulateOutline(kBoundaryKind, outline, 0, nullptr, true,
                                  modelRun ? kOutlineProgressReserve : kOutlineNoProgress, kFloorFace, 0);
    }
    // A road's or path's faces are grouped by the item they belong to.
    if (featureKind == kRoadKind || featureKind == kPathKind)
        return buildRoadFaces(featureKind, index, outline, index);
    return kFacesDone;
}

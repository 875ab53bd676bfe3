#include "database/view_projection.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "records/handle_arrays.h"
#include "database/site_boundary.h"
#include "platform/memory.h"
#include "database/view_mapping.h"

namespace {

constexpr double kDegree = kPi / 180.0;
// The tilt and azimuth the angles are counted from: tilt -9 gives a
// horizontal eye and azimuth 0 turns the site by 81 degrees.
constexpr double kTiltOffset = 9.0;
constexpr double kAzimuthOffset = 81.0;
constexpr double kEmptyBox = 1e101;
constexpr int kFirst3DKind = 3;
constexpr int kLast3DKind = 6;

using Matrix = double[3][3];

// The base orientations of codes 1 to 15, with the digits they are kept
// with; index 0 is code 1.
constexpr double kBaseMatrices[15][3][3] = {
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
    {{-0.8660254, 0.8660254, 0}, {-0.5, -0.5, 1}, {1, 1, 1}},
    {{-0.3535534, 1, 0}, {-0.3535534, 0, 1}, {2.828427, 1, 1}},
    {{-0.5, 0.8660254, 0}, {-0.8660254, -0.5, 1}, {0.8660254, 0.5, 1}},
    {{-0.3762883, 0.9922779, 0}, {-0.3292523, -0.1240347, 1}, {2.657537, 1.007782, 1}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    {{-0.8660254, 0.8660254, 0}, {0.5, 0.5, 1}, {1, 1, -1}},
    {{-0.3535534, 1, 0}, {0.3535534, 0, 1}, {2.828427, 1, -1}},
    {{-0.5, 0.8660254, 0}, {0.8660254, 0.5, 1}, {0.8660254, 0.5, -1}},
    {{-0.3762883, 0.9922779, 0}, {0.3292523, 0.1240347, 1}, {2.657537, 1.007782, -1}},
};
constexpr int kDefaultCode = 4;

// out := a x b; out may be a or b.
void multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::copy(&r[0][0], &r[0][0] + 9, &out[0][0]);
}

void rotationAboutX(double degrees, Matrix& m) {
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    const Matrix r = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
    std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
}

void rotationAboutY(double degrees, Matrix& m) {
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    const Matrix r = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
}

void rotationAboutZ(double degrees, Matrix& m) {
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    const Matrix r = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
}

// Widens the box by a projected point; only a strictly smaller or larger
// coordinate moves a side.
void widenBox(double box[4], Point2D p) {
    if (p.x < box[0]) box[0] = p.x;
    if (p.y < box[1]) box[1] = p.y;
    if (p.x > box[2]) box[2] = p.x;
    if (p.y > box[3]) box[3] = p.y;
}

// The site boundary's nodes without the closing one: the outline is closed
// and its last node repeats the first. Null with 0 when the node buffer is
// missing or smaller than its count says.
const Point3D* openBoundaryNodes(int& count) {
    std::int32_t nodeCount = 0;
    const Handle nodes = boundaryNodes(nodeCount);
    count = 0;
    // The last node must lie within the buffer.
    if (!handleElement<Point3D>(nodes, nodeCount - 1, nodeCount)) return nullptr;
    count = nodeCount - 1;
    return handleData<Point3D>(nodes);
}

}  // namespace

void baseViewMatrix(int projectionCode, double matrix[3][3]) {
    const int code = (projectionCode >= 1 && projectionCode <= 15) ? projectionCode : kDefaultCode;
    const auto& base = kBaseMatrices[code - 1];
    std::copy(&base[0][0], &base[0][0] + 9, &matrix[0][0]);
}

bool composeViewMatrix(int projectionCode, double spin, double tilt, double azimuth, double matrix[3][3]) {
    // Angles that are no numbers (a damaged file) would make every projected
    // point one: the matrix keeps what it was.
    if (!std::isfinite(spin) || !std::isfinite(tilt) || !std::isfinite(azimuth)) return false;
    Matrix m, turn;
    baseViewMatrix(projectionCode, m);
    rotationAboutX(spin, turn);
    multiply(m, turn, m);
    rotationAboutY(tilt + kTiltOffset, turn);
    multiply(m, turn, m);
    rotationAboutZ(azimuth + kAzimuthOffset, turn);
    multiply(m, turn, m);
    std::copy(&m[0][0], &m[0][0] + 9, &matrix[0][0]);
    return true;
}

void setupViewProjection(bool recomputeExtents) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    composeViewMatrix(doc->projectionCode, doc->spin, doc->tilt, doc->azimuth, doc->viewMatrix);
    if (recomputeExtents) computeViewExtents(false);
}

void computeViewExtents(bool resetCentre) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    double xmin, ymin, xmax, ymax, low, high;
    if (!siteExtentWithElevations(xmin, ymin, xmax, ymax, low, high)) return;
    int count = 0;
    const Point3D* nodes = openBoundaryNodes(count);
    if (!nodes) return;

    double box[4] = {kEmptyBox, kEmptyBox, -kEmptyBox, -kEmptyBox};
    for (int i = 0; i < count; ++i) {
        widenBox(box, projectView3D(nodes[i].x, nodes[i].y, low));
        widenBox(box, projectView3D(nodes[i].x, nodes[i].y, high));
    }
    std::copy(box, box + 4, doc->viewBox);

    const Point2D centre = projectView3D((xmin + xmax) / 2, (ymin + ymax) / 2, low);
    const Point2D pan = resetCentre ? Point2D{0.0, 0.0}
                                    : Point2D{doc->viewCentre.x - centre.x, doc->viewCentre.y - centre.y};
    if (resetCentre) doc->viewCentre = centre;
    for (int kind = kFirst3DKind; kind <= kLast3DKind; ++kind) doc->viewPan[kind - 2] = pan;
}

bool turnView(ViewTurn turn) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    switch (turn) {
    case ViewTurn::Left:
    case ViewTurn::Right: {
        double azimuth = doc->azimuth +
                         (turn == ViewTurn::Left ? -doc->settings.azimuthStep : doc->settings.azimuthStep);
        if (azimuth > kViewAzimuthTurn)
            azimuth -= kViewAzimuthTurn;
        else if (azimuth < -kViewAzimuthTurn)
            azimuth += kViewAzimuthTurn;
        doc->azimuth = azimuth;
        return true;
    }
    case ViewTurn::Up:
    case ViewTurn::Down: {
        const bool up = turn == ViewTurn::Up;
        if (doc->tilt == (up ? kMinViewTilt : kMaxViewTilt)) return false;
        const double tilt = doc->tilt + (up ? -doc->settings.tiltStep : doc->settings.tiltStep);
        doc->tilt = std::clamp(tilt, kMinViewTilt, kMaxViewTilt);
        return true;
    }
    }
    return false;
}

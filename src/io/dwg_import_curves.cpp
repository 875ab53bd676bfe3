// The drawing import's curves that the document has no item for: an
// ELLIPSE and a SPLINE given by its control points become polylines, a
// HATCH a fill item whose outline follows its boundary paths. Each curve is
// cut into chords that stay within a small tolerance of it: a thousandth of
// the curve's size, and never more than a few millimetres.
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/item_defaults.h"
#include "geometry/hatch_geometry.h"
#include "io/dwg_import_internal.h"
#include "io/transfer_units.h"
#include "platform/memory.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The chords of a curve stay this close to it: this share of its size ...
constexpr double kShareOfSize = 1e-3;
// ... and at most this far (metres).
constexpr double kMostDeviation = 0.005;
// A polyline keeps at most 9,999 segments: a curve gets no more points.
constexpr std::size_t kMostCurvePoints = 10000;
// A chord is taken when the curve at its quarter points and its middle lies
// within this share of the tolerance.
constexpr double kSampleShare = 0.75;
// A piece of a curve is halved at most this often.
constexpr int kMostHalvings = 16;
// A pattern whose lines lie closer than this share of the outline's size is
// not hatched: its lines would fill the area solid and take long to make.
constexpr double kFewestSpacingShare = 1e-4;
// Points closer than this (drawing units) are one point where pieces meet.
constexpr double kSamePoint = 1e-9;

// ------------------------------------------------------------------ chords

double distanceToChord(const Point3D& p, const Point3D& a, const Point3D& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double length2 = dx * dx + dy * dy + dz * dz;
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy), p.z - (a.z + t * dz));
}

// The points of a curve at(t), t from t0 to t1, in `pieces` equal pieces
// each halved until its chord passes within the tolerance of the curve at
// its quarter points and its middle; the first point only when `out` is
// empty. False (and stopped) once there would be more than
// kMostCurvePoints.
template <class Curve>
bool appendChords(std::vector<Point3D>& out, const Curve& at, double t0, double t1, int pieces,
                  double tolerance) {
    struct Piece {
        double t0, t1;
        Point3D a, b;
        int depth;
    };
    if (out.empty()) out.push_back(at(t0));
    std::vector<Piece> stack;
    for (int k = pieces; k > 0; --k) {
        const double s = t0 + (t1 - t0) * (k - 1) / pieces, e = t0 + (t1 - t0) * k / pieces;
        stack.push_back({s, e, at(s), at(e), 0});
    }
    while (!stack.empty()) {
        const Piece p = stack.back();
        stack.pop_back();
        const double middle = 0.5 * (p.t0 + p.t1);
        const Point3D m = at(middle);
        // The curve may stray a little further between the samples.
        // A distance that is no number (a curve out of range) ends the halving.
        const double near = kSampleShare * tolerance;
        const bool close = p.depth >= kMostHalvings ||
                           !(distanceToChord(m, p.a, p.b) > near ||
                             distanceToChord(at(0.5 * (p.t0 + middle)), p.a, p.b) > near ||
                             distanceToChord(at(0.5 * (middle + p.t1)), p.a, p.b) > near);
        if (close) {
            out.push_back(p.b);
            if (out.size() > kMostCurvePoints) return false;
            continue;
        }
        stack.push_back({middle, p.t1, m, p.b, p.depth + 1});
        stack.push_back({p.t0, middle, p.a, m, p.depth + 1});
    }
    return true;
}

// The tolerance of a curve of the size (drawing units).
double toleranceOf(double size) {
    const double most = metresPerUnit > 0.0 ? kMostDeviation / metresPerUnit : kMostDeviation;
    return std::min(kShareOfSize * size, most);
}

// Chords of the curve within the tolerance of its size, with no more points
// than a polyline keeps: where they would be more, the tolerance grows.
template <class Curve>
std::vector<Point3D> curveChords(const Curve& at, double t0, double t1, int pieces, double size) {
    std::vector<Point3D> out;
    for (double tolerance = toleranceOf(size);; tolerance *= 4.0) {
        out.clear();
        if (appendChords(out, at, t0, t1, pieces, tolerance) || !(tolerance < size)) return out;
    }
}

// ------------------------------------------------------------------ splines

// A spline of control points (x, y, z, weight) and knots, valid as read:
// evaluated by de Boor's steps on the weighted points.
struct Nurbs {
    int degree = 0;
    std::vector<double> knots;
    std::vector<double> controls;  // x, y, z, weight
    std::size_t count() const { return controls.size() / 4; }

    // False when the knots, the degree and the points make no curve; knots
    // that do not match the points are replaced by clamped even ones.
    bool prepare() {
        const std::size_t n = count();
        if (degree < 1 || n < 2 || n > kMostCurvePoints * 4) return false;
        degree = std::min<int>(degree, static_cast<int>(n) - 1);
        for (std::size_t i = 0; i < n; ++i)
            if (!(controls[4 * i + 3] > 0.0) || !std::isfinite(controls[4 * i + 3])) return false;
        const std::size_t p = static_cast<std::size_t>(degree);
        bool usable = knots.size() == n + p + 1;
        for (std::size_t i = 1; usable && i < knots.size(); ++i) usable = knots[i] >= knots[i - 1];
        if (!usable) {
            knots.assign(n + p + 1, 0.0);
            for (std::size_t i = 0; i < knots.size(); ++i)
                knots[i] = static_cast<double>(std::clamp<std::size_t>(i, p, n) - p);
        }
        return std::isfinite(start()) && std::isfinite(end()) && start() < end();
    }
    double start() const { return knots[static_cast<std::size_t>(degree)]; }
    double end() const { return knots[count()]; }

    Point3D operator()(double t) const {
        const std::size_t p = static_cast<std::size_t>(degree), n = count();
        // The span: knots[k] <= t < knots[k + 1], the last one at the end.
        const auto after = std::upper_bound(knots.begin() + static_cast<std::ptrdiff_t>(p + 1),
                                            knots.begin() + static_cast<std::ptrdiff_t>(n), t);
        const std::size_t k = static_cast<std::size_t>(after - knots.begin()) - 1;
        double d[16][4];
        const std::size_t order = std::min<std::size_t>(p + 1, 16);
        for (std::size_t j = 0; j < order; ++j) {
            const double* c = &controls[4 * (k - p + j)];
            d[j][0] = c[0] * c[3], d[j][1] = c[1] * c[3], d[j][2] = c[2] * c[3], d[j][3] = c[3];
        }
        for (std::size_t r = 1; r < order; ++r)
            for (std::size_t j = order - 1; j >= r; --j) {
                const double left = knots[k - p + j], right = knots[k + 1 + j - r];
                const double a = right > left ? (t - left) / (right - left) : 0.0;
                for (int c = 0; c < 4; ++c) d[j][c] = (1.0 - a) * d[j - 1][c] + a * d[j][c];
            }
        const double* h = d[order - 1];
        return {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    }
    // The size of the control polygon's box.
    double size() const {
        double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (std::size_t i = 0; i < count(); ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], controls[4 * i + c]);
                hi[c] = std::max(hi[c], controls[4 * i + c]);
            }
        return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    }
    // Chords along the whole spline, two pieces at least per knot span.
    std::vector<Point3D> chords() const {
        const int spans = static_cast<int>(
            std::min<std::size_t>(count() - static_cast<std::size_t>(degree), 4096));
        return curveChords(*this, start(), end(), 2 * spans, size());
    }
};

// ------------------------------------------------------------------ arcs

// The pieces a turn through the sweep (radians) starts from: one per
// sixteenth of a whole turn, two at the least.
int turnPieces(double sweep) {
    return std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (kTwoPi / 16))));
}

// The points of an arc about the centre from the start angle through the
// sweep (radians, negative clockwise).
std::vector<Point3D> arcChords(const Point3D& centre, double radius, double start, double sweep) {
    const auto at = [&](double a) {
        return Point3D{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z};
    };
    return curveChords(at, start, start + sweep, turnPieces(sweep), 2.0 * radius);
}

// The sweep from start to end counter-clockwise, in (0, 2 pi]: equal angles
// make the whole turn.
double counterClockwiseSweep(double start, double end) {
    double sweep = std::fmod(end - start, kTwoPi);
    if (sweep <= 1e-12) sweep += kTwoPi;
    return sweep;
}

// ------------------------------------------------------------------ ellipses

// An ellipse about the centre with the major axis (from the centre) and the
// minor axis, at parameter t: centre + cos t major + sin t minor.
struct Ellipse {
    Point3D centre, major, minor;
    Point3D operator()(double t) const {
        const double c = std::cos(t), s = std::sin(t);
        return {centre.x + c * major.x + s * minor.x, centre.y + c * major.y + s * minor.y,
                centre.z + c * major.z + s * minor.z};
    }
    double size() const { return 2.0 * std::hypot(major.x, major.y, major.z); }
    std::vector<Point3D> chords(double start, double sweep) const {
        return curveChords(*this, start, start + sweep, turnPieces(sweep), size());
    }
};

// The parameter of the point of an ellipse of the axis ratio at the angle
// from its centre, as the angle of the circle it is squeezed from.
double ellipseParameter(double ratio, double angle) {
    return std::atan2(std::sin(angle) / ratio, std::cos(angle));
}

// ------------------------------------------------------------------ hatch boundaries

// Appends the points, the first left out where it repeats the last one.
void appendPath(std::vector<Point3D>& path, const std::vector<Point3D>& points) {
    for (const Point3D& p : points)
        if (path.empty() || std::fabs(p.x - path.back().x) > kSamePoint ||
            std::fabs(p.y - path.back().y) > kSamePoint)
            path.push_back(p);
}

// The points of the bulged segment from a to b (plane points).
std::vector<Point3D> bulgeChords(const Point3D& a, const Point3D& b, double bulge) {
    if (bulge == 0.0 || !(std::hypot(b.x - a.x, b.y - a.y) > kSamePoint)) return {a, b};
    CurveSegment arc;
    bulgeSegment(arc, a, b, bulge);
    const Point3D centre{arc.centre.x, arc.centre.y, a.z};
    const double angle = 4.0 * std::atan(bulge);  // counter-clockwise when positive
    std::vector<Point3D> points = arcChords(centre, arc.radius, std::atan2(a.y - centre.y, a.x - centre.x),
                                            angle);
    points.back() = b;
    return points;
}

// Reads a count of the stream, held to the values that are left.
bool readCount(cad::DataStream& stream, std::size_t& out, std::size_t most) {
    double v = 0.0;
    if (!stream.readDouble(v) || !(v >= 0.0) || v > static_cast<double>(most)) return false;
    out = static_cast<std::size_t>(v);
    return true;
}

bool readValues(cad::DataStream& stream, double* out, int n) {
    for (int i = 0; i < n; ++i)
        if (!stream.readDouble(out[i])) return false;
    return true;
}

// A polyline path of n vertices (x, y, bulge), closed as a boundary always is.
bool readPolylinePath(cad::DataStream& stream, std::size_t n, double z, std::vector<Point3D>& path) {
    std::vector<double> v(3 * n);
    if (!readValues(stream, v.data(), static_cast<int>(v.size()))) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        appendPath(path, bulgeChords({v[3 * i], v[3 * i + 1], z}, {v[3 * j], v[3 * j + 1], z}, v[3 * i + 2]));
    }
    return true;
}

// The points of one edge (plane points at the height z).
bool readEdge(cad::DataStream& stream, double z, std::vector<Point3D>& path, std::size_t most) {
    double kind = 0.0, v[8] = {};
    if (!stream.readDouble(kind)) return false;
    switch (static_cast<cad::HatchEdge>(static_cast<int>(kind))) {
    case cad::HatchEdge::Line:
        if (!readValues(stream, v, 4)) return false;
        appendPath(path, {{v[0], v[1], z}, {v[2], v[3], z}});
        return true;
    case cad::HatchEdge::Arc: {
        if (!readValues(stream, v, 6)) return false;
        // A clockwise arc's angles are measured clockwise.
        const bool ccw = v[5] != 0.0;
        const double start = ccw ? v[3] : -v[3];
        const double sweep = counterClockwiseSweep(v[3], v[4]);
        appendPath(path, arcChords({v[0], v[1], z}, v[2], start, ccw ? sweep : -sweep));
        return true;
    }
    case cad::HatchEdge::EllipseArc: {
        if (!readValues(stream, v, 8) || !(v[4] > 0.0)) return false;
        const bool ccw = v[7] != 0.0;
        const Ellipse e{{v[0], v[1], z}, {v[2], v[3], 0.0}, {-v[3] * v[4], v[2] * v[4], 0.0}};
        const double start = ellipseParameter(v[4], ccw ? v[5] : -v[5]);
        const double end = ellipseParameter(v[4], ccw ? v[6] : -v[6]);
        const double sweep = ccw ? counterClockwiseSweep(start, end) : -counterClockwiseSweep(end, start);
        appendPath(path, e.chords(start, sweep));
        return true;
    }
    case cad::HatchEdge::Spline: {
        Nurbs spline;
        std::size_t knots = 0, controls = 0;
        if (!readValues(stream, v, 2) || !readCount(stream, knots, most)) return false;
        spline.degree = static_cast<int>(std::clamp(v[0], 0.0, 15.0));
        spline.knots.resize(knots);
        if (!readValues(stream, spline.knots.data(), static_cast<int>(knots)) ||
            !readCount(stream, controls, most))
            return false;
        for (std::size_t i = 0; i < controls; ++i) {
            double c[3];
            if (!readValues(stream, c, 3)) return false;
            spline.controls.insert(spline.controls.end(), {c[0], c[1], z, c[2]});
        }
        if (spline.prepare()) appendPath(path, spline.chords());
        return true;
    }
    }
    return false;
}

// One boundary path, closed (its last point repeats the first); false when
// the stream ends inside it.
bool readBoundaryPath(cad::DataStream& stream, double z, std::vector<Point3D>& path, std::size_t most) {
    double flags = 0.0, kind = 0.0;
    std::size_t parts = 0;
    if (!stream.readDouble(flags) || !stream.readDouble(kind) || !readCount(stream, parts, most)) return false;
    if (static_cast<cad::HatchPath>(static_cast<int>(kind)) != cad::HatchPath::Edges) {
        if (!readPolylinePath(stream, parts, z, path)) return false;
    } else {
        for (std::size_t i = 0; i < parts; ++i)
            if (!readEdge(stream, z, path, most)) return false;
    }
    if (path.size() >= 2) appendPath(path, {path.front()});
    if (path.size() >= 2 && (path.back().x != path.front().x || path.back().y != path.front().y))
        path.push_back(path.front());
    return true;
}

// The spacing and angle (degrees) of the hatch lines: those of the
// pattern's first line; false when the pattern has none.
bool readPatternLines(cad::DataStream& stream, double& spacing, double& degrees, std::size_t most) {
    std::size_t lines = 0;
    double v[5] = {};
    if (!readCount(stream, lines, most) || lines == 0 || !readValues(stream, v, 5)) return false;
    // The offset from one line to the next, square to the lines.
    spacing = std::fabs(-std::sin(v[0]) * v[3] + std::cos(v[0]) * v[4]);
    degrees = v[0] * kRadiansToDegrees;
    return spacing > 0.0;
}

// The hatch lines of the fill at the spacing and angle unless they would
// lie too close for the outline's size.
void hatchTheFill(HatchItem& area, double spacing, double degrees) {
    const Point3D* p = handleData<Point3D>(area.outline);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < area.outlineCount; ++i) {
        lo[0] = std::min(lo[0], p[i].x), hi[0] = std::max(hi[0], p[i].x);
        lo[1] = std::min(lo[1], p[i].y), hi[1] = std::max(hi[1], p[i].y);
    }
    if (spacing < kFewestSpacingShare * std::hypot(hi[0] - lo[0], hi[1] - lo[1])) return;
    area.spacing = spacing;
    area.angle = degrees;
    buildHatchLines(area, false);
}

// The points of a curve (drawing units, in the world) as a polyline with
// the entity's properties.
void emitCurvePolyline(std::vector<Point3D> points, const cad::EntityHeader& h, TargetBlock block) {
    for (Point3D& p : points) p = toMetres(cad::Vec3{p.x, p.y, p.z});
    PropertyBlock properties;
    applyEntityProperties(properties, h);
    emitPointPolyline(points, properties, 0.0, block);
}

}  // namespace

void emitFillItem(HatchItem& area, const std::vector<Point3D>& outline, TargetBlock block) {
    storeImportedPoints(area.outline, area.outlineCount, outline);
    // Outline and fill in the pen of the entity, on its layer.
    area.outlineProps.colour = area.hatchProps.colour = area.props.colour;
    area.outlineProps.layerId = area.hatchProps.layerId = area.props.layerId;
    emitItem(&area.header, block);
    disposeHandle(area.outline);
    disposeHandle(area.hatchLines);
}

void readEllipseEntity(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block) {
    // The centre and the major axis are in the world; the minor axis lies
    // square to it in the plane of the extrusion, the ratio times as long.
    const cad::Vec3 n = d.extrusion, m = d.point[1];
    const double ratio = d.real[0];
    Point3D minor{n.y * m.z - n.z * m.y, n.z * m.x - n.x * m.z, n.x * m.y - n.y * m.x};
    const double length = std::hypot(minor.x, minor.y, minor.z), major = std::hypot(m.x, m.y, m.z);
    if (!(ratio > 0.0) || !(length > 0.0) || !(major > 0.0) || !std::isfinite(length * major)) {
        skipEntity(cad::EntityType::Ellipse);
        return;
    }
    const double scale = ratio * major / length;
    minor = {minor.x * scale, minor.y * scale, minor.z * scale};
    const Ellipse e{{d.point[0].x, d.point[0].y, d.point[0].z}, {m.x, m.y, m.z}, minor};
    emitCurvePolyline(e.chords(d.real[1], counterClockwiseSweep(d.real[1], d.real[2])), h, block);
}

bool readControlPointSpline(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block) {
    cad::DataStream stream(d);
    Nurbs spline;
    spline.degree = std::clamp(d.flag[1], 0, 15);
    spline.knots.resize(static_cast<std::size_t>(std::max(0, d.flag[2])));
    if (!readValues(stream, spline.knots.data(), static_cast<int>(spline.knots.size()))) return false;
    const bool rational = (d.flag[0] & 4) != 0;
    for (int i = 0; i < d.flag[3]; ++i) {
        cad::Vec3 p;
        double weight = 1.0;
        if (!stream.readPoint3D(p) || (rational && !stream.readDouble(weight))) return false;
        spline.controls.insert(spline.controls.end(), {p.x, p.y, p.z, weight});
    }
    if (!spline.prepare()) return false;
    emitCurvePolyline(spline.chords(), h, block);
    return true;
}

void readHatchEntity(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block) {
    cad::DataStream stream(d);
    const std::size_t most = d.numbers.size();
    std::size_t paths = 0;
    // The paths lie in the plane of the extrusion at the elevation. The first
    // is the outline; each other one joins it from its first point and back
    // (a seam of no width), so that islands stay empty.
    std::vector<Point3D> outline;
    bool complete = readCount(stream, paths, most);
    for (std::size_t i = 0; complete && i < paths; ++i) {
        std::vector<Point3D> path;
        complete = readBoundaryPath(stream, d.point[0].z, path, most);
        if (path.size() < 4) continue;  // no area
        const bool joined = !outline.empty();
        outline.insert(outline.end(), path.begin(), path.end());
        if (joined) outline.push_back(outline.front());
    }
    double spacing = 0.0, degrees = 0.0;
    const bool pattern = complete && d.flag[0] == 0 && readPatternLines(stream, spacing, degrees, most);
    if (outline.empty()) {
        skipEntity(cad::EntityType::Hatch);
        return;
    }
    const ObjectFrame frame(d.extrusion);
    for (Point3D& p : outline) p = frame.toWorld(toMetres(cad::Vec3{p.x, p.y, p.z}));
    HatchItem area;
    initItemFromDefaults(Kind::Hatch, &area.header, false);
    applyEntityProperties(area.props, h);
    // A solid fill fills; a pattern draws its lines (the first line of the
    // pattern gives their spacing and angle) inside the outline.
    area.fillMode = d.flag[0] != 0 ? 1 : 0;
    if (pattern) {
        // The lines are made from the outline, whose heights they use up
        // while they are made: the fill keeps the outline as read.
        storeImportedPoints(area.outline, area.outlineCount, outline);
        hatchTheFill(area, toMetres(spacing),
                     frame.world ? degrees : frame.planDegrees(degrees / kRadiansToDegrees));
    }
    emitFillItem(area, outline, block);
}

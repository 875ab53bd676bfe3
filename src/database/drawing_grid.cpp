/*
 * Turns grid settings into two axis vectors and uses these to convert points to grid coordinates
 * and to list the lines that cover a rectangle. Changes come in through set, which stores them,
 * has validate rebuild the axes, drops the kept lines and then tells the plan view through the
 * hook. Conversion is refused until validate has succeeded. The rest moves settings to and from
 * their 80-byte record and creates or frees a document's grid on demand.
 */
#include "database/drawing_grid.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "records/record_codec.h"
#include "platform/periodic.h"

namespace {

constexpr double kGridPi = 3.14159265359;
constexpr double kGridTwoPi = 6.28318530718;
constexpr double kAngleLimit = 1.570796336795;  // pi/2 widened by 1e-8
constexpr double kNoRect = 1e101;
// Lines of one grid recomputation; more would only come from a broken scale.
constexpr double kMaxGridLines = 1000000.0;

// Sines and cosines of right angles leave tiny remainders; turning them into exact zeros lets
// validate compare components with 0.0.
double cleanComponent(double v) { return std::fabs(v) < 1e-8 ? 0.0 : v; }

}  // namespace

DrawingGridViewHooks drawingGridViewHooks;

void DrawingGrid::init() {
    // The assignment below overwrites the buffer member too, so its lines are released first.
    lines.release();
    *this = DrawingGrid{};
    // A default grid starts with valid false and empty axes; this call computes them.
    validate();
}

void DrawingGrid::free() { lines.release(); }

// Brings the angles into one standard form and derives the axes from them. Once it has succeeded
// it returns at once, so code that changes a step, an angle or the origin must clear valid first.
// On failure the angles and axes stay as they were.
bool DrawingGrid::validate() {
    if (valid) return true;
    originIsZero = std::fabs(originX) < 1e-8 && std::fabs(originY) < 1e-8;
    // Written as a negated range test so that a NaN step fails too.
    if (!(step1 >= 0.1 && step1 <= 100.0 && step2 >= 0.1 && step2 <= 100.0)) return false;
    if (!std::isfinite(angle) || !std::isfinite(axisAngle)) return false;
    double a = angle, b = axisAngle;
    // Into [-limit, limit] where a turn reaches it; the angles between the
    // limit and the next turn's -limit are turned by half a turn below.
    wrapIntoPeriod(a, -kAngleLimit, kGridTwoPi);
    // Reversing an axis leaves its lines the same, so half turns are free. With a = 2.0 and b =
    // 1.5708, a becomes -4.2832 here and -1.1416 after the half turn below; b becomes 4.7124 and
    // is wrapped back to 1.5708.
    if (a > kAngleLimit) a -= kGridTwoPi;
    if (a < -kAngleLimit) {
        a += kGridPi;
        b += kGridPi;
    } else if (a > kAngleLimit) {
        a -= kGridPi;
        b += kGridPi;
    }
    if (b < -1e-8 || b > 3.14159266359) wrapIntoPeriod(b, -1e-8, kGridPi);
    // The axes must be 30 to 150 degrees apart, with 1e-8 of tolerance. This keeps them from
    // becoming nearly parallel, which gridCoordinates relies on when it divides.
    if (a < -kAngleLimit || a > kAngleLimit || b < 0.5235987655983333 || b > 2.6179938879916667) return false;
    gravity = std::clamp(gravity, 10, 200);
    // For example a = -45 and b = 45 degrees become a = 0 and b = 135. The steps are swapped so
    // that each stays with its own family of lines.
    if (a < -1e-8 && std::fabs(a + b) < 1e-8) {
        // The second axis is horizontal: it becomes the first.
        b = a + kGridPi;
        a = 0.0;
        std::swap(step1, step2);
    }
    angle = a;
    axisAngle = b;
    perpendicular = std::fabs(b - 1.570796326795) < 1e-8;
    // Mind the crossing: step2 is the length of the first axis and step1 that of the second.
    axis1 = {cleanComponent(step2 * std::cos(a)), cleanComponent(step2 * std::sin(a))};
    axis2 = {cleanComponent(step1 * std::cos(a + b)), cleanComponent(step1 * std::sin(a + b))};
    firstAxisHorizontal = axis1.y == 0.0;
    secondAxisVertical = axis2.x == 0.0;
    valid = true;
    return true;
}

// Solves (x, y) = i axis1 + j axis2, with x and y already relative to the origin. The first three
// cases use a zero component to avoid the full solution. The determinant is step1 * step2 *
// sin(axisAngle), about 0.005 or more for a valid grid, so it is not zero.
void DrawingGrid::gridCoordinates(double x, double y, double& i, double& j) const {
    if (perpendicular && firstAxisHorizontal && secondAxisVertical) {
        i = x / axis1.x;
        j = y / axis2.y;
    } else if (secondAxisVertical) {
        i = x / axis1.x;
        j = (y - i * axis1.y) / axis2.y;
    } else if (firstAxisHorizontal) {
        j = y / axis2.y;
        i = (x - axis2.x * j) / axis1.x;
    } else {
        double det = axis1.x * axis2.y - axis2.x * axis1.y;
        i = (x * axis2.y - axis2.x * y) / det;
        j = (axis1.x * y - x * axis1.y) / det;
    }
}

bool DrawingGrid::toGridSpace(Point2D* points, int count) const {
    if (!points || count <= 0 || !valid) return false;
    for (int k = 0; k < count; ++k) {
        // The results are written over the same point, so x and y are copied before the
        // conversion.
        double x = points[k].x, y = points[k].y;
        if (!originIsZero) {
            x -= originX;
            y -= originY;
        }
        gridCoordinates(x, y, points[k].x, points[k].y);
    }
    return true;
}

void DrawingGrid::visibleLines(GridLineBuffer& out, double x1, double y1, double x2, double y2) const {
    Point2D corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    if (!toGridSpace(corners, 4)) return;
    double minI = corners[0].x, maxI = corners[0].x, minJ = corners[0].y, maxJ = corners[0].y;
    for (const Point2D& c : corners) {
        minI = std::min(minI, c.x);
        maxI = std::max(maxI, c.x);
        minJ = std::min(minJ, c.y);
        maxJ = std::max(maxJ, c.y);
    }
    // Widens the range by half a step to one and a half steps at both ends. Grid coordinates from
    // 2.3 to 7.6 give indices 1 to 9, which is 9 lines.
    double iMin = std::ceil(minI - 1.5), iMax = std::ceil(maxI + 0.5);
    double jMin = std::ceil(minJ - 1.5), jMax = std::ceil(maxJ + 0.5);
    double total = (iMax - iMin + 1) + (jMax - jMin + 1);
    // This test must come before the casts below, since a huge or non-finite count does not fit an
    // int32_t.
    if (!std::isfinite(total) || total > kMaxGridLines) {
        out.release();
        return;
    }
    // Count the lines with integers: far from the origin a double index no
    // longer moves by 1.0, and a loop on it would write past the buffer.
    const auto iCount = static_cast<int32_t>(iMax - iMin + 1);
    const auto jCount = static_cast<int32_t>(jMax - jMin + 1);
    out.allocate(iCount + jCount);
    GridLine* line = out.lines();
    if (!line) return;
    Point2D o = originIsZero ? Point2D{} : Point2D{originX, originY};
    auto node = [&](double i, double j) {
        return Point2D{i * axis1.x + j * axis2.x + o.x, i * axis1.y + j * axis2.y + o.y};
    };
    for (int32_t k = 0; k < iCount; ++k) {
        const double i = iMin + k;
        *line++ = {node(i, jMin), node(i, jMax)};
    }
    for (int32_t k = 0; k < jCount; ++k) {
        const double j = jMin + k;
        *line++ = {node(iMax, j), node(iMin, j)};
    }
}

void DrawingGrid::dropCache() {
    lines.release();
    for (double& v : visibleRect) v = kNoRect;
}

// Steps are taken without their sign. The old values are compared before they are overwritten, and
// against the clamped spacing: asking for 3 when 5 is stored is no change. Gravity and snap are
// not part of the comparison, so changing them alone does not call the hook.
bool DrawingGrid::set(const GridSettings& s, bool redraw) {
    int spacing = std::clamp(s.minSpacing, 5, 50);
    bool changed = s.originX != originX || s.originY != originY || std::fabs(s.step1) != step1 ||
                   std::fabs(s.step2) != step2 || s.angle != angle || s.axisAngle != axisAngle ||
                   s.colour != colour || s.styleValue != styleValue || s.penWidth != penWidth ||
                   spacing != minSpacing || (s.show != 0) != show;
    originX = s.originX;
    originY = s.originY;
    step1 = std::fabs(s.step1);
    step2 = std::fabs(s.step2);
    angle = s.angle;
    axisAngle = s.axisAngle;
    gravity = s.gravity;
    useGravity = s.useGravity != 0;
    // Without this, validate would return early and keep the old axes.
    valid = false;
    if (!validate()) return false;
    colour = s.colour;
    styleValue = s.styleValue;
    penWidth = s.penWidth;
    show = s.show != 0;
    if ((s.snap != 0) != snap) {
        snap = s.snap != 0;
        lastSnapValid = false;
    }
    if (spacing != minSpacing) {
        minSpacing = spacing;
        dropCache();
    }
    if (changed) {
        dropCache();
        if (drawingGridViewHooks.settingsChanged) drawingGridViewHooks.settingsChanged(*this, redraw);
    }
    return true;
}

// Gives the angles and steps as validate left them, which can differ from those passed to set
// although the grid is the same.
void DrawingGrid::getSettings(GridSettings& s) const {
    s.originX = originX;
    s.originY = originY;
    s.step1 = step1;
    s.step2 = step2;
    s.angle = angle;
    s.axisAngle = axisAngle;
    s.penWidth = penWidth;
    s.gravity = gravity;
    s.colour = colour;
    s.styleValue = styleValue;
    s.minSpacing = minSpacing;
    s.useGravity = useGravity ? 1 : 0;
    s.show = show ? 1 : 0;
    s.snap = snap ? 1 : 0;
    s.reserved = 0;
}

void putGridSettings(RecordWriter& w, std::size_t off, const GridSettings& s) {
    const double values[7] = {s.originX, s.originY, s.step1, s.step2, s.angle, s.axisAngle, s.penWidth};
    // The named fields end at byte 74; clearing the record first gives bytes 75 to 79 a defined
    // value.
    w.putZero(off, GridSettingsFileSize);
    for (std::size_t k = 0; k < 7; ++k) w.putF64(off + 8 * k, values[k]);
    w.putI32(off + 56, s.gravity);
    w.putI32(off + 60, s.colour);
    w.putI32(off + 64, s.styleValue);
    w.putI32(off + 68, s.minSpacing);
    w.putU8(off + 72, s.useGravity);
    w.putU8(off + 73, s.show);
    w.putU8(off + 74, s.snap);
}

// Copies the values as stored, without checking ranges; set does that when they are applied. The
// reserved field is left alone.
void getGridSettings(RecordReader& r, std::size_t off, GridSettings& s) {
    double* values[7] = {&s.originX, &s.originY, &s.step1, &s.step2, &s.angle, &s.axisAngle, &s.penWidth};
    for (std::size_t k = 0; k < 7; ++k) *values[k] = r.getF64(off + 8 * k);
    s.gravity = r.getI32(off + 56);
    s.colour = r.getI32(off + 60);
    s.styleValue = r.getI32(off + 64);
    s.minSpacing = r.getI32(off + 68);
    s.useGravity = r.getU8(off + 72);
    s.show = r.getU8(off + 73);
    s.snap = r.getU8(off + 74);
}

DrawingGrid* documentGrid(DocumentRecord* doc) {
    if (!doc) return nullptr;
    if (!doc->gridReady) {
        doc->grid.init();
        doc->gridReady = true;
    }
    return &doc->grid;
}

void releaseDocumentGrid(DocumentRecord* doc) {
    if (!doc) return;
    doc->grid.free();
    // Clearing the flag makes the next documentGrid call build a default grid again.
    doc->gridReady = false;
}

/*
 * Provides what text items are built on: measuring through a device context, the default font, the
 * box that places a text, and line breaking. A box has a reference point, size, angle and
 * alignment, from which calcCorners derives its corners; setting the reference or the angle drops
 * the valid mark until validate brings the corners up to date. Mirroring and rotating go the other
 * way, taking centre and direction from the corners and rebuilding the box around them. The line
 * breaker stores offsets into the text, not characters, so its lines hold only for the text they
 * were made from.
 */
#include "database/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/document_view_services.h"
#include "records/item_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/point_transforms.h"
#include "platform/alerts.h"
#include "platform/device_text.h"
#include "platform/log_stream.h"
#include "platform/periodic.h"
#include "platform/program_resources.h"
#include "platform/units_angle.h"

namespace {

// The largest device coordinate, in either direction, that calcRect lets through.
constexpr double kDeviceLimit = 16300.0;

// Blanks that separate words; the newline is not one of them.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Brings an angle into [0, 2 pi): 2 pi is added while it is below -1e-8 and
// taken off while it exceeds 2 pi or lies within 1e-8 of it.
double intoFullTurn(double a) {
    // An angle that is no number, or infinite, becomes 0, so it cannot reach the wrapping or the
    // corners.
    if (!std::isfinite(a)) return 0.0;
    if (a < -1e-8 || a > kTwoPi || std::fabs(a - kTwoPi) < 1e-8) wrapIntoPeriod(a, -1e-8, kTwoPi);
    // Within the tolerance of 0 is 0, so that a turn that ends a hair below
    // 0 does not come out as a full turn.
    if (std::fabs(a) < 1e-8) a = 0.0;
    return a;
}

Point2D mid(const Point2D& a, const Point2D& b) { return Point2D{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

}  // namespace

// The view that shows the document describes its output; without one the
// device is empty (no context, no mapping).
TextDevice currentTextDevice() {
    return documentViewServices.textDevice ? documentViewServices.textDevice() : TextDevice{};
}

// ---------------------------------------------------------------------------
// Measuring

int measureTextWidth(desktop::HDC dc, const char* text, int start, int n) {
    // Returns -1 for bad arguments or a failed measurement, because 0 is a proper width. Callers
    // test for a negative result.
    if (!text || start < 0 || n < 0) return -1;
    int width = 0;
    return measureDeviceText(dc, text + start, n, &width) ? width : -1;
}

int measureTextWidth(const char* text, int start, int n) {
    return measureTextWidth(textDrawingDC(), text, start, n);
}

int measureCharWidth(desktop::HDC dc, int c) {
    int width = 0;
    // The cast keeps characters above 127 from turning into large values by sign extension where
    // char is signed.
    return measureDeviceChar(dc, static_cast<unsigned char>(c), &width) ? width : -1;
}

int measureCharWidth(int c) { return measureCharWidth(textDrawingDC(), c); }

bool getTextMetricsRecord(desktop::HDC dc, TextMetricsRecord* record) {
    DeviceFontMetrics metrics;
    if (!record || !readDeviceFontMetrics(dc, &metrics)) return false;
    record->height = metrics.height;
    record->ascent = metrics.ascent;
    record->descent = metrics.descent;
    record->externalLeading = metrics.externalLeading;
    return true;
}

bool getTextMetricsRecord(TextMetricsRecord* record) { return getTextMetricsRecord(textDrawingDC(), record); }

// Undoes the height formula of DBText::layout: a box 64 high with three lines gives 64 / 3.2 = 20
// a line and gaps of 2. A font with ascent 12 in height 16 then has its baseline 15 below the top
// of each line, with 5 left for the descent.
void computeLineMetrics(LineMetrics* out, const TextMetricsRecord& metrics, double boxHeight, int n) {
    if (!out) return;
    if (n < 1) n = 1;
    out->lineHeight = boxHeight / (n + 0.1 * (n - 1));
    out->lineGap = 0.1 * out->lineHeight;
    // Metrics without a height give an ascent of 0 instead of a division by zero.
    out->ascent = metrics.height > 0 ? out->lineHeight * metrics.ascent / metrics.height : 0.0;
    out->descent = out->lineHeight - out->ascent;
}

// ---------------------------------------------------------------------------
// DFont

DFont::DFont() {
    // The face of new texts is string 20010; the shipped text is used when
    // the string table has none, so that a new font is always valid.  It is
    // looked up again only when the resources changed: every text makes
    // fonts, and a new document's text table makes a hundred texts.
    struct KnownFace {
        bool known = false;
        std::uint64_t generation = 0;
        char face[sizeof(DFont::face)] = {};
    };
    // Each thread keeps its own copy of the face, so fonts can be made on several threads without
    // sharing this record.
    thread_local KnownFace last;
    if (!last.known || last.generation != resourceTableGeneration()) {
        if (loadEditionString(20010, last.face, sizeof last.face) <= 0 || last.face[0] == '\0')
            std::strcpy(last.face, "Arial");
        // Read after the lookup, which registers the resources the first time.
        last.generation = resourceTableGeneration();
        last.known = true;
    }
    std::memcpy(face, last.face, sizeof face);
}

bool DFont::isValid() const { return height >= 0.03 && face[0] != '\0'; }

// Note the numbering: in a font 1 is right and 2 is centred, while in the horizontal part of a box
// alignment 1 is centred and 2 is right. DBText::selectFont uses only the low five bits of these
// flags and adds the baseline flag.
unsigned DFont::textAlignFlags() const {
    if (alignment == 1) return 2066;
    if (alignment == 2) return 2070;
    return 2064;
}

int mapTextAlignment(int code) {
    if (code == 1 || code == 4) return 2;
    if (code == 2) return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// DBox

void DBox::setReference(double rx, double ry, double w, double h, int align) {
    x = rx;
    y = ry;
    width = w;
    height = h;
    if (align != kKeepAlignment) alignment = align;
    valid = 0;
}

// Wraps into one turn, so that -pi/2 becomes 3 pi/2; exactly 2 pi is left as it is. The corners
// are out of date afterwards.
void DBox::setAngle(double a) {
    if (!std::isfinite(a)) a = 0.0;
    if (a < 0.0 || a > kTwoPi) wrapIntoPeriod(a, 0.0, kTwoPi);
    if (std::fabs(a) < 1e-8) a = 0.0;
    angle = a;
    valid = 0;
}

void DBox::setAngleDegrees(double d) {
    if (!std::isfinite(d)) d = 0.0;
    // The wrapping is done in degrees, before the conversion: -90 becomes 270 and is stored as 3
    // pi/2.
    if (d < 0.0 || d > 360.0) wrapIntoPeriod(d, 0.0, 360.0);
    if (std::fabs(d) < 1e-8) d = 0.0;
    angle = d * kDegToRad;
    valid = 0;
}

// Does nothing to a box already marked valid, so code that changes the size or the angle has to
// clear the mark first. Negative sizes are made positive, and a box without width or height stays
// invalid.
bool DBox::validate() {
    if (!valid) {
        width = std::fabs(width);
        height = std::fabs(height);
        if (width > 1e-8 && height > 1e-8 && alignment != kKeepAlignment) calcCorners();
    }
    return valid != 0;
}

// Works with two half-side vectors, u along the text and v up from it. Corners 0 and 1 are the
// left and right end of the top edge, 2 and 3 those of the bottom edge. For a reference of (10,
// 10), width 4, height 2, angle 0 and alignment 257, corner 0 is (8, 11) and corner 3 is (12, 9).
void DBox::calcCorners() {
    double ux = width / 2, uy = 0.0;
    double vx = 0.0, vy = height / 2;
    // An unturned box skips the rotation, which keeps its sides exactly parallel to the axes.
    if (std::fabs(angle) > 1e-8) {
        rotateVector2D(width / 2, 0.0, angle, ux, uy);
        rotateVector2D(0.0, height / 2, angle, vx, vy);
    }
    // The alignment packs two choices, horizontal + 256 x vertical, each 0, 1 or 2 for start,
    // middle and end; the end is the right or the bottom edge. So 258 is the middle of the right
    // edge.
    int horizontal = alignment % 256;
    int vertical = alignment / 256;
    Point2D c{x, y};
    if (horizontal == 1) {
        c.x -= ux;
        c.y -= uy;
    } else if (horizontal == 2) {
        c.x -= 2 * ux;
        c.y -= 2 * uy;
    }
    // The reference point may lie below the top edge, so corner 0 is reached from it by going up
    // half or all of the height.
    if (vertical == 1) {
        c.x += vx;
        c.y += vy;
    } else if (vertical == 2) {
        c.x += 2 * vx;
        c.y += 2 * vy;
    }
    corner[0] = c;
    corner[1] = Point2D{c.x + 2 * ux, c.y + 2 * uy};
    corner[2] = Point2D{c.x - 2 * vx, c.y - 2 * vy};
    corner[3] = Point2D{corner[2].x + 2 * ux, corner[2].y + 2 * uy};
    valid = 1;
}

void DBox::setFromCorners(const Point2D& p0, const Point2D& p1, const Point2D& p2, const Point2D& p3,
                          int align) {
    corner[0] = p0;
    corner[1] = p1;
    // The points come in order around the outline, while the corners are stored edge by edge, so
    // the third point is corner 3 and the fourth corner 2.
    corner[3] = p2;
    corner[2] = p3;
    width = std::hypot(corner[1].x - corner[0].x, corner[1].y - corner[0].y);
    height = std::hypot(corner[2].x - corner[0].x, corner[2].y - corner[0].y);
    angle = intoFullTurn(safeAtan2(corner[1].y - corner[0].y, corner[1].x - corner[0].x));
    // Has to precede setAlignment, which does nothing on an invalid box and so would not derive
    // the reference point.
    valid = 1;
    setAlignment(align == kKeepAlignment ? alignment : align);
}

void DBox::setFromPolyline(const VertexListItem& polyline) {
    if (polyline.vertexCount < 4 || !polyline.vertices) return;
    // The vertex count alone is not relied on: the block has to hold four points as well. Further
    // vertices, such as a closing one, are not read.
    if (getHandleSize(polyline.vertices) < static_cast<int32_t>(4 * sizeof(Point3D))) return;
    const Point3D* v = handleData<Point3D>(polyline.vertices);
    setFromCorners(toPoint2D(v[0]), toPoint2D(v[1]), toPoint2D(v[2]), toPoint2D(v[3]), kKeepAlignment);
}

void DBox::toPolyline(VertexListItem& polyline) const {
    if (!valid) return;
    const int32_t bytes = 5 * static_cast<int32_t>(sizeof(Point3D));
    if (!polyline.vertices) {
        polyline.vertices = newHandle(bytes);
    } else {
        resizeHandle(polyline.vertices, bytes);
    }
    // Taken after the resize, so that a block that has moved is not written through an old
    // address.
    Point3D* v = handleData<Point3D>(polyline.vertices);
    // Corners 3 and 2 change places to go around the outline, and corner 0 is repeated to close
    // it. setFromPolyline reads the first four back in this order.
    const int order[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 5; ++i) v[i] = toPoint3D(corner[order[i]]);
    polyline.vertexCount = 5;
    // The low 16 bits of the flags are kept and the upper ones replaced.
    polyline.props.flags = (polyline.props.flags & 0xffffu) | 0x10000u;
}

// Moves the reference point to where the new alignment puts it, so the corners stay in place. An
// invalid box has no usable corners, and then not even the alignment is stored.
void DBox::setAlignment(int a) {
    if (!valid) return;
    Point2D r;
    switch (a) {
    case 0:
        r = corner[0];
        break;
    case 1:
        r = mid(corner[0], corner[1]);
        break;
    case 2:
        r = corner[1];
        break;
    case 256:
        r = mid(corner[0], corner[2]);
        break;
    case 257:
        r = Point2D{(corner[0].x + corner[1].x + corner[2].x + corner[3].x) / 4,
                    (corner[0].y + corner[1].y + corner[2].y + corner[3].y) / 4};
        break;
    case 258:
        r = mid(corner[1], corner[3]);
        break;
    case 512:
        r = corner[2];
        break;
    case 513:
        r = mid(corner[2], corner[3]);
        break;
    case 514:
        r = corner[3];
        break;
    // A code that is none of the nine positions is stored, but the reference point stays.
    default:
        alignment = a;
        return;
    }
    x = r.x;
    y = r.y;
    alignment = a;
}

// With wholeOutline the rectangle encloses the turned corners; without it, it is built from
// reference point, size and alignment, and the angle is ignored. *rect is written only on success.
bool DBox::calcRect(const TextDevice& device, desktop::Rect* rect, bool wholeOutline) const {
    if (!valid) {
        traceMessage("DBox::calcRect: invalid box");
        return false;
    }
    if (!rect || !device.worldToDevice) return false;
    double left, top, right, bottom;
    if (wholeOutline) {
        for (const Point2D& c : corner)
            if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
        double minX = corner[0].x, maxX = corner[0].x, minY = corner[0].y, maxY = corner[0].y;
        for (const Point2D& c : corner) {
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
        }
        // A corner far outside the device range cannot be mapped to device
        // integers; such a box is off the device in any case.
        const double worldLimit = 1e12;
        if (std::fabs(minX) > worldLimit || std::fabs(maxX) > worldLimit || std::fabs(minY) > worldLimit ||
            std::fabs(maxY) > worldLimit)
            return false;
        // World y grows upwards and device y downwards, so the largest y belongs to the top of the
        // rectangle.
        desktop::Point lt = device.worldToDevice(minX, maxY);
        desktop::Point rb = device.worldToDevice(maxX, minY);
        left = lt.x;
        top = lt.y;
        right = rb.x;
        bottom = rb.y;
    } else {
        // The sum is finite only if both coordinates are, so one test covers the two.
        if (!std::isfinite(x + y) || std::fabs(x) > 1e12 || std::fabs(y) > 1e12) return false;
        desktop::Point p = device.worldToDevice(x, y);
        double b = std::trunc(width * device.scaleX);
        double d = std::trunc(height * device.scaleX);
        if (!std::isfinite(b) || !std::isfinite(d) || b > 4 * kDeviceLimit || d > 4 * kDeviceLimit)
            return false;
        // Halves are rounded up: a width of 101 is shifted left by 51 when centred.
        double halfB = std::trunc(b * 0.5 + 0.5);
        double halfD = std::trunc(d * 0.5 + 0.5);
        int horizontal = alignment % 256;
        int vertical = alignment / 256;
        double dx = horizontal == 1 ? -halfB : (horizontal == 2 ? -b : 0.0);
        // Device y grows downwards, so the shift up from the reference point is negative here
        // where calcCorners adds v.
        double dy = vertical == 1 ? -halfD : (vertical == 2 ? -d : 0.0);
        left = p.x + dx;
        top = p.y + dy;
        right = left + b;
        bottom = top + d;
    }
    // A rectangle that passes the limit on any side is refused, not clipped.
    for (double edge : {left, top, right, bottom})
        if (edge < -kDeviceLimit || edge > kDeviceLimit) return false;
    rect->left = static_cast<int>(left);
    rect->top = static_cast<int>(top);
    rect->right = static_cast<int>(right);
    rect->bottom = static_cast<int>(bottom);
    return true;
}

bool DBox::calcRect(desktop::Rect* rect, bool wholeOutline) const {
    return calcRect(currentTextDevice(), rect, wholeOutline);
}

// Treats the centre as the reference point by switching to alignment 257 for a moment, with width
// and height kept. setAngle drops the valid mark, so validate recomputes the corners, and
// setAlignment then moves the reference point back to its former place on the box.
void DBox::rebuildAbout(const Point2D& centre, double newAngle) {
    int kept = alignment;
    x = centre.x;
    y = centre.y;
    alignment = 257;
    setAngle(newAngle);
    validate();
    setAlignment(kept);
}

void DBox::mirror(const LineItem& axis, const Point2D& normal) {
    if (!valid) return;
    Point2D centre{(corner[0].x + corner[1].x + corner[2].x + corner[3].x) / 4,
                   (corner[0].y + corner[1].y + corner[2].y + corner[3].y) / 4};
    Point2D c1 = corner[1];
    Point2D c3 = corner[3];
    mirrorPointXY(centre, axis, normal);
    mirrorPointXY(c1, axis, normal);
    mirrorPointXY(c3, axis, normal);
    // The edge from corner 3 to corner 1 points up from the text, and a quarter turn less is its
    // reading direction. Only this direction is mirrored, so the text stays readable: across a
    // vertical axis an upright text keeps angle 0, across a horizontal one up becomes 270 degrees
    // and the angle 180. The outer wrap is needed because the subtraction can go below 0.
    double a = intoFullTurn(intoFullTurn(safeAtan2(c1.y - c3.y, c1.x - c3.x)) - kHalfPi);
    rebuildAbout(centre, a);
}

void DBox::rotate(const Point2D& centre, double radians) {
    if (!valid) return;
    Point2D boxCentre{(corner[0].x + corner[1].x + corner[2].x + corner[3].x) / 4,
                      (corner[0].y + corner[1].y + corner[2].y + corner[3].y) / 4};
    Point2D c1 = corner[1];
    Point2D c3 = corner[3];
    rotatePointXY(boxCentre.x, boxCentre.y, centre.x, centre.y, radians);
    rotatePointXY(c1.x, c1.y, centre.x, centre.y, radians);
    rotatePointXY(c3.x, c3.y, centre.x, centre.y, radians);
    // The direction is read from the rotated upward edge, as in mirror, and not added to the
    // stored angle.
    double a = intoFullTurn(intoFullTurn(safeAtan2(c1.y - c3.y, c1.x - c3.x)) - kHalfPi);
    rebuildAbout(boxCentre, a);
}

bool DBox::normBox(double directionDegrees) {
    if (!valid) {
        traceMessage("DBox::normBox: invalid Box");
        return false;
    }
    double g = intoFullTurn(directionDegrees * kDegToRad);
    double a = angle;
    // Turns the text by half turns until it reads within a quarter turn of the direction. For
    // direction 0 an angle of 170 degrees becomes -10, which setAngle stores as 350.
    if (a > g + kHalfPi || a < g - kHalfPi) wrapIntoPeriod(a, g - kHalfPi, kPi);
    Point2D centre{(corner[0].x + corner[1].x + corner[2].x + corner[3].x) / 4,
                   (corner[0].y + corner[1].y + corner[2].y + corner[3].y) / 4};
    rebuildAbout(centre, a);
    return true;
}

bool DBox::containsPoint(double px, double py) const {
    if (!valid) return false;
    // The ring goes around the outline, hence corner 3 before corner 2; in storage order its sides
    // would cross.
    const Point3D ring[4] = {toPoint3D(corner[0]), toPoint3D(corner[1]), toPoint3D(corner[3]),
                             toPoint3D(corner[2])};
    return rayTestOpenRing(Point2D{px, py}, ring, 4) != PointLocation::kOutside;
}

// Measures to the reference point and the four corners, not to the edges, and moves the point onto
// the nearest of them. At equal distance the earlier candidate wins, the reference point first. An
// invalid box leaves the point alone.
double DBox::distanceTo(Point2D& point) const {
    if (!valid) return kHugeValue;
    const Point2D candidates[5] = {Point2D{x, y}, corner[0], corner[1], corner[2], corner[3]};
    double best = kHugeValue;
    Point2D nearest = point;
    for (const Point2D& c : candidates) {
        double d = std::hypot(c.x - point.x, c.y - point.y);
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    point = nearest;
    return best;
}

// ---------------------------------------------------------------------------
// DLineBreaker

DLineBreaker::DLineBreaker() { clear(); }

DLineBreaker::DLineBreaker(const DLineBreaker& other) {
    // Comes first because the assignment takes nothing from an empty source; the copy still gets
    // its own block.
    clear();
    *this = other;
}

DLineBreaker& DLineBreaker::operator=(const DLineBreaker& other) {
    if (this == &other || other.count <= 0 || !other.block.data) return *this;
    setLineCount(other.count);
    if (block.data && count == other.count)
        std::memcpy(block.data, other.block.data, static_cast<size_t>(count) * sizeof(TextLine));
    return *this;
}

DLineBreaker::~DLineBreaker() { free(); }

// Keeps a block of at least one byte, since breakString refuses to work without one. After free a
// new clear is needed before breaking.
void DLineBreaker::clear() {
    count = 0;
    if (block.data) {
        block.resize(1);
    } else {
        block.allocate(1);
    }
    if (block.data) static_cast<char*>(block.data)[0] = 0;
}

void DLineBreaker::free() {
    block.free();
    count = 0;
}

TextLine* DLineBreaker::lockLines() {
    if (!block.data) return nullptr;
    return static_cast<TextLine*>(block.lock());
}

void DLineBreaker::setLineCount(int n) {
    if (n < 0) n = 0;
    // The extra byte keeps the request above zero for n = 0, and the product is formed in 64 bits.
    // When memory cannot be had the count stays as it was, and callers compare it to notice that.
    if (!block.allocateOrResize(static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(TextLine)) + 1)) return;
    count = n;
}

void DLineBreaker::setLine(const TextLine& line, int index) {
    if (index < 0) return;
    // An index past the end extends the list up to it; lines skipped on the way are not filled in
    // here.
    if (index >= count) {
        setLineCount(index + 1);
        if (index >= count) return;
    }
    static_cast<TextLine*>(block.data)[index] = line;
}

void DLineBreaker::assignLines(LineLimit& limit, const TextLine* lines) {
    if (limit.byteSize <= 0 || !lines) return;
    if (limit.count < 0) limit.count = 0;
    int64_t needed = static_cast<int64_t>(limit.count) * static_cast<int64_t>(sizeof(TextLine));
    // The caller's limit is corrected too: a negative count becomes 0, and a byte size too small
    // for the count is raised to fit.
    if (limit.byteSize < needed) limit.byteSize = static_cast<int32_t>(needed);
    setLineCount(limit.count);
    if (count == limit.count && count > 0)
        std::memcpy(block.data, lines, static_cast<size_t>(count) * sizeof(TextLine));
}

// An index out of range gives a default line instead of reading past the block.
TextLine DLineBreaker::line(int index) const {
    if (index < 0 || index >= count || !block.data) return TextLine{};
    return static_cast<const TextLine*>(block.data)[index];
}

int DLineBreaker::maxLineWidth() const {
    if (!block.data || count <= 0) return -1;
    int widest = -1;
    for (int i = 0; i < count; ++i) widest = std::max(widest, line(i).width);
    return widest;
}

void DLineBreaker::append(const TextLine& l) { setLine(l, count); }

bool DLineBreaker::breakString(const char* text, int maxWidth) {
    return breakString(textDrawingDC(), text, maxWidth);
}

// Returns true only when the text ends together with a line. After a final newline, or for blanks
// alone, the result is false, yet the lines found so far remain and can be used.
bool DLineBreaker::breakString(desktop::HDC dc, const char* text, int maxWidth) {
    const bool noLimit = maxWidth == -1;
    // A width of 0, or a negative one other than -1, is refused before clear, so the earlier lines
    // are kept.
    if (!block.data || !text || (!noLimit && maxWidth <= 0)) return false;
    clear();

    int pos = 0;
    for (;;) {
        // A new line: blanks are skipped.
        while (isBlank(text[pos])) ++pos;
        if (text[pos] == '\n') {
            // A newline met at the start of a line makes an empty line, so that blank lines keep
            // their height.
            append(TextLine{pos, 0, 0});
            ++pos;
            continue;
        }
        if (text[pos] == '\0') return false;

        const int lineStart = pos;
        int wordEnd = pos;
        while (text[wordEnd] && text[wordEnd] != '\n' && !isBlank(text[wordEnd])) ++wordEnd;
        int width = measureTextWidth(dc, text, lineStart, wordEnd - lineStart);
        if (width < 0) {
            traceMessage("DLineBreaker::breakString: unknown error");
            return false;
        }
        if (!noLimit && width > maxWidth) {
            // The word is cut after the last character that still fits; at
            // least one character goes on each line so that the run advances.
            int taken = 0;
            int sum = 0;
            for (int i = lineStart; i < wordEnd; ++i) {
                int cw = measureCharWidth(dc, text[i]);
                if (cw < 0) {
                    traceMessage("DLineBreaker::breakString: breakWord() error");
                    return false;
                }
                // With a limit of 10 and characters 4 wide, "abcd" is cut after "ab" at 8, and
                // "cd" starts the next line.
                if (sum + cw > maxWidth) {
                    if (taken == 0) {
                        taken = 1;
                        sum = cw;
                    }
                    break;
                }
                sum += cw;
                ++taken;
            }
            if (taken < wordEnd - lineStart) {
                append(TextLine{lineStart, taken, sum});
                pos = lineStart + taken;
                continue;
            }
            // The single widths may add up to less than the word measured as a whole. If all its
            // characters fit that way, the word is kept uncut and the smaller sum counts.
            width = sum;
        }

        int lineEnd = wordEnd;
        pos = wordEnd;
        // Adds further words while they fit. pos and lineEnd stand at the end of the last word
        // taken, so blanks before a break or at the end of the text belong to no line.
        for (;;) {
            int b = pos;
            while (isBlank(text[b])) ++b;
            if (text[b] == '\0') {
                append(TextLine{lineStart, lineEnd - lineStart, width});
                return true;
            }
            if (text[b] == '\n') {
                // The line is measured again in one piece, as the running width is a sum of parts;
                // that sum serves if the measurement fails.
                int w = measureTextWidth(dc, text, lineStart, lineEnd - lineStart);
                append(TextLine{lineStart, lineEnd - lineStart, w < 0 ? width : w});
                pos = b + 1;
                break;
            }
            int we = b;
            while (text[we] && text[we] != '\n' && !isBlank(text[we])) ++we;
            // Measured from the end of the last word, so the blanks between are included. At width
            // 30 and limit 40, a blank and word of 14 make 44 and go to the next line.
            int ww = measureTextWidth(dc, text, pos, we - pos);
            if (ww < 0) {
                traceMessage("DLineBreaker::breakString: unknown error");
                return false;
            }
            if (noLimit || static_cast<int64_t>(width) + ww <= maxWidth) {
                width += ww;
                lineEnd = we;
                pos = we;
                continue;
            }
            int w = measureTextWidth(dc, text, lineStart, lineEnd - lineStart);
            append(TextLine{lineStart, lineEnd - lineStart, w < 0 ? width : w});
            // Continues at the word that did not fit, which drops the blanks before it.
            pos = b;
            break;
        }
    }
}

/*
 * Reads a little-endian block of element records and adds what it finds to the current document's
 * paste block as lines, arcs, circles, splines and polylines. PlanReader first locates the data
 * table, then walks the records from the start, picking field offsets from kLayouts by opcode.
 * Lines, arcs and circles are complete in their element; splines and polygons hold only an id,
 * which is looked up in the table for their points. Polygon rings become arcs plus polylines for
 * the straight runs between them, with planEdgeArc turning an edge and its sweep into an arc.
 * Offsets and counts from the block are checked against the enclosing span before points are read
 * through them.
 */
#include "editing/plan_block.h"

#include <cmath>
#include <optional>
#include <vector>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "records/record_codec.h"
#include "records/vertex_lists.h"
#include "platform/units_angle.h"

namespace {

constexpr std::uint16_t kPlanOrderWord = 0x5757;
constexpr std::int32_t kFirstReadVersion = 4900;
constexpr std::size_t kFirstRecord = 260;
// Two bytes of opcode and four of payload length; the length doesn't include the head.
constexpr std::size_t kRecordHead = 6;
constexpr std::int16_t kEndOpcode = -2;
constexpr std::size_t kTableHead = 20;
// Holds the id at 0, the entry's length at 4 and the type at 8. Unlike a record's length, this
// length includes the head.
constexpr std::size_t kEntryHead = 16;
constexpr std::uint8_t kPolygonData = 1;
constexpr std::uint8_t kSplineData = 6;
constexpr std::size_t kPlanPointSize = 16;
constexpr std::size_t kTangentSize = 24;
constexpr std::size_t kArcRecordSize = 16;
constexpr double kTiny = 1e-8;
constexpr double kFullTurn = 6.28318530718;
constexpr double kQuarterTurn = 1.570796326795;
// Segments one polygon ring keeps at most.
constexpr std::size_t kMaxRingSegments = 9999;

// A bounded view of part of the block.
struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
};

// The offset is tested first so that the subtraction can't wrap; adding off and n instead could
// overflow. In a span of 40 bytes, offset 16 with 24 bytes fits and with 25 does not.
bool inside(Span s, std::size_t off, std::size_t n) { return off <= s.size && n <= s.size - off; }

enum class ElementKind { Line, Arc, Circle, Spline, Polygon };

// Field offsets of one generation of an element opcode.
struct ElementLayout {
    std::int16_t opcode;
    ElementKind kind;
    std::size_t size;
    std::size_t a;  // start / centre / data id
    std::size_t b;  // end / radius / closed flag or colour
    std::size_t c;  // start angle
    std::size_t d;  // end angle
};

// The same kind appears under several opcodes whose fields sit at different offsets, so a new
// opcode with a known kind needs only a row here. The polygon with opcode 558 is the exception, as
// its colour is also read at another width.
constexpr ElementLayout kLayouts[] = {
    {421, ElementKind::Line, 96, 48, 64, 0, 0},         {505, ElementKind::Line, 120, 64, 80, 0, 0},
    {564, ElementKind::Line, 152, 64, 80, 0, 0},        {422, ElementKind::Arc, 184, 80, 96, 120, 128},
    {506, ElementKind::Arc, 208, 96, 112, 136, 144},    {565, ElementKind::Arc, 240, 96, 112, 136, 144},
    {423, ElementKind::Circle, 184, 80, 96, 120, 128},  {507, ElementKind::Circle, 208, 96, 112, 136, 144},
    {566, ElementKind::Circle, 240, 96, 112, 136, 144}, {424, ElementKind::Spline, 104, 80, 88, 0, 0},
    {508, ElementKind::Spline, 120, 96, 104, 0, 0},     {567, ElementKind::Spline, 152, 96, 136, 0, 0},
    {408, ElementKind::Polygon, 176, 112, 116, 0, 0},   {490, ElementKind::Polygon, 192, 128, 132, 0, 0},
    {558, ElementKind::Polygon, 256, 128, 132, 0, 0},
};

const ElementLayout* layoutOf(std::int16_t opcode) {
    for (const ElementLayout& l : kLayouts)
        if (l.opcode == opcode) return &l;
    return nullptr;
}

class PlanReader {
public:
    PlanReader(const std::uint8_t* block, std::size_t size) : r_(block, size, ByteOrder::Little), size_(size) {}

    void read();

private:
    std::optional<Span> findPlanDataTable(std::size_t offset);
    std::optional<Span> findPlanDataEntry(std::int32_t id, std::uint8_t type);
    void readElement(const ElementLayout& l, std::size_t at);
    void splineFromPlanElement(const ElementLayout& l, std::size_t at, std::int32_t colour);
    void buildPlanSplineNodes(VertexListItem& spline, Span data, bool closed);
    void convertPlanPolygon(const ElementLayout& l, std::size_t at);
    void convertRing(Span data, std::size_t points, std::int32_t first, std::int32_t last, std::size_t arcs,
                     std::int32_t arcCount, std::int32_t& nextArc, std::int32_t colour);
    void addPolylines(const std::vector<CurveSegment>& segments, std::int32_t colour);
    void addArc(const CurveSegment& s, std::int32_t colour);
    void addPolyline(const std::vector<Point2D>& points, std::int32_t colour);
    Point2D pointAt(std::size_t off) { return {r_.getF64(off), r_.getF64(off + 8)}; }

    RecordReader r_;
    std::size_t size_;
    // Payload of the first data table in the block, or empty when there is none; splines and
    // polygons are then skipped.
    std::optional<Span> table_;
};

// Needs a current document, which readPlanBlock checks before any reading starts. State and colour
// are set before the item is handed to the block.
void addToPasteBlock(ItemHeader& h, std::int32_t colour) {
    h.state = 1;
    getItemPropPtr(&h)->colour = colour;
    addItemToBlock(&currentDocument->pasteBlock, &h);
}

// The next record after the one at `off`, or nullopt when the record does not
// fit the block. A record's payload always moves the walk on by its head.
struct RecordHead {
    std::int16_t opcode;
    Span payload;
};

// Gives nullopt at the end of the block as well as for a length that runs past it. In a block of
// 300 bytes, a record at 260 may have at most 300 - 260 - 6 = 34 bytes of payload.
std::optional<RecordHead> recordAt(RecordReader& r, std::size_t size, std::size_t off) {
    if (off > size || size - off < kRecordHead) return std::nullopt;
    const std::int16_t opcode = r.getI16(off);
    const std::uint32_t length = r.getU32(off + 2);
    if (length > size - off - kRecordHead) return std::nullopt;
    return RecordHead{opcode, {off + kRecordHead, length}};
}

std::optional<Span> PlanReader::findPlanDataTable(std::size_t offset) {
    for (std::size_t off = offset;;) {
        const std::optional<RecordHead> rec = recordAt(r_, size_, off);
        if (!rec || rec->opcode == kEndOpcode) return std::nullopt;
        if (rec->opcode == 444 || rec->opcode == 546) return rec->payload;
        off = rec->payload.at + rec->payload.size;
    }
}

// Steps from entry to entry by their stored lengths; an entry of length 40 yields a span of 24
// bytes after its head. The first entry with the id settles the search, so one of the wrong type
// gives nullopt even if a later entry would match.
std::optional<Span> PlanReader::findPlanDataEntry(std::int32_t id, std::uint8_t type) {
    if (!table_ || table_->size < kTableHead) return std::nullopt;
    const Span t = *table_;
    const std::int64_t count = r_.getI32(t.at);
    std::size_t pos = kTableHead;
    for (std::int64_t i = 0; i < count && inside(t, pos, kEntryHead); ++i) {
        const std::uint32_t length = r_.getU32(t.at + pos + 4);
        // An entry shorter than its head (0 among them) would never move on.
        if (length < kEntryHead || !inside(t, pos, length)) return std::nullopt;
        if (r_.getI32(t.at + pos) == id) {
            if (r_.getU8(t.at + pos + 8) != type) return std::nullopt;
            return Span{t.at + pos + kEntryHead, length - kEntryHead};
        }
        pos += length;
    }
    return std::nullopt;
}

void PlanReader::read() {
    if (size_ <= kFirstRecord || r_.getU16(4) != kPlanOrderWord || r_.getI32(8) < kFirstReadVersion) return;
    // The table is found before the walk, so elements can refer to it wherever it stands in the
    // block.
    table_ = findPlanDataTable(kFirstRecord);
    for (std::size_t off = kFirstRecord;;) {
        const std::optional<RecordHead> rec = recordAt(r_, size_, off);
        if (!rec || rec->opcode == kEndOpcode) return;
        const ElementLayout* l = layoutOf(rec->opcode);
        // Without a table these elements have nothing to look up, so their whole record is stepped
        // over just like one with an unknown opcode.
        const bool needsTable = l && (l->kind == ElementKind::Spline || l->kind == ElementKind::Polygon);
        if (!l || (needsTable && !table_)) {
            off = rec->payload.at + rec->payload.size;
            continue;
        }
        // One record can carry several elements of the same opcode back to back: a payload of 192
        // bytes with opcode 421 holds two lines of 96.
        const std::size_t elements = rec->payload.size / l->size;
        for (std::size_t i = 0; i < elements; ++i) readElement(*l, rec->payload.at + i * l->size);
        off = rec->payload.at + elements * l->size;
    }
}

void PlanReader::readElement(const ElementLayout& l, std::size_t at) {
    const std::int32_t colour = r_.getI8(at);
    switch (l.kind) {
    case ElementKind::Line: {
        LineItem line{};
        initItemFromDefaults(Kind::Line, &line.header, false);
        line.start = {r_.getF64(at + l.a), r_.getF64(at + l.a + 8), 0.0};
        line.end = {r_.getF64(at + l.b), r_.getF64(at + l.b + 8), 0.0};
        addToPasteBlock(line.header, colour);
        break;
    }
    case ElementKind::Arc:
    case ElementKind::Circle: {
        CircleItem arc{};
        initItemFromDefaults(l.kind == ElementKind::Arc ? Kind::Arc : Kind::Circle, &arc.header, false);
        arc.centre = {r_.getF64(at + l.a), r_.getF64(at + l.a + 8), 0.0};
        arc.radius = r_.getF64(at + l.b);
        arc.startAngle = r_.getF64(at + l.c) * kRadToDeg;
        arc.endAngle = r_.getF64(at + l.d) * kRadToDeg;
        // Keeps the end angle above the start: 270 to 90 becomes 270 to 450, and equal angles
        // become a full turn, such as 0 to 360.
        if (!(arc.endAngle > arc.startAngle)) arc.endAngle += 360.0;
        addToPasteBlock(arc.header, colour);
        break;
    }
    case ElementKind::Spline:
        splineFromPlanElement(l, at, colour);
        break;
    case ElementKind::Polygon:
        convertPlanPolygon(l, at);
        break;
    }
}

void PlanReader::splineFromPlanElement(const ElementLayout& l, std::size_t at, std::int32_t colour) {
    const std::optional<Span> data = findPlanDataEntry(r_.getI32(at + l.a), kSplineData);
    if (!data) return;
    VertexListItem spline{};
    initItemFromDefaults(Kind::Spline, &spline.header, false);
    buildPlanSplineNodes(spline, *data, r_.getU8(at + l.b) != 0);
    addToPasteBlock(spline.header, colour);
    freeVertexList(&spline);
}

// The entry starts with the knot count, the offset of the points at 4 and that of the tangents at
// 12, both counted from the entry's data. Each knot has a point of two doubles and a tangent
// record of three: incoming length, outgoing length and an angle in radians.
void PlanReader::buildPlanSplineNodes(VertexListItem& spline, Span data, bool closed) {
    const std::int64_t n = r_.getI32(data.at);
    const std::uint32_t points = r_.getU32(data.at + 4);
    const std::uint32_t tangents = r_.getU32(data.at + 12);
    // The count is held against the entry's size before it is multiplied, so an absurd count is
    // refused early. Fewer than two knots make no curve piece.
    if (n < 2 || !inside(data, 16, 0) || static_cast<std::uint64_t>(n) > data.size / kPlanPointSize ||
        !inside(data, points, static_cast<std::size_t>(n) * kPlanPointSize) ||
        !inside(data, tangents, static_cast<std::size_t>(n) * kTangentSize))
        return;
    struct Knot {
        Point2D p;
        double first, second, angle;
    };
    const auto knot = [&](std::int64_t i) {
        const std::size_t p = data.at + points + static_cast<std::size_t>(i) * kPlanPointSize;
        const std::size_t t = data.at + tangents + static_cast<std::size_t>(i) * kTangentSize;
        return Knot{pointAt(p), r_.getF64(t), r_.getF64(t + 8), r_.getF64(t + 16)};
    };
    // A piece leaves a with its second length and reaches b with its first. The factor 3 turns the
    // length of a cubic Bezier handle into the derivative at that end: a length of 2 at angle 0
    // gives a tangent of (6, 0).
    const auto node = [](const Knot& a, const Knot& b) {
        CurveNode c;
        c.start = {a.p.x, a.p.y, 0.0};
        c.startTangent = {3.0 * a.second * std::cos(a.angle), 3.0 * a.second * std::sin(a.angle), 0.0};
        c.end = {b.p.x, b.p.y, 0.0};
        c.endTangent = {3.0 * b.first * std::cos(b.angle), 3.0 * b.first * std::sin(b.angle), 0.0};
        return c;
    };
    for (std::int64_t i = 0; i + 1 < n; ++i) {
        const CurveNode c = node(knot(i), knot(i + 1));
        setCurveVertex(&spline, &c, static_cast<int>(i));
    }
    // Four knots give pieces 0 to 2; a closed spline adds piece 3 from the last knot back to the
    // first.
    if (closed) {
        const CurveNode c = node(knot(n - 1), knot(0));
        setCurveVertex(&spline, &c, static_cast<int>(n - 1));
    }
}

}  // namespace

// Builds the counterclockwise arc that joins two points with the given sweep in radians. False,
// with arc left untouched, means the edge has no usable curve: the sweep is not finite or nearly
// zero after whole turns come off, or the points coincide.
bool planEdgeArc(Point2D from, Point2D to, double sweep, PlanArc& arc) {
    double phi = std::fabs(sweep);
    if (!std::isfinite(phi)) return false;
    // Whole turns come off; a huge value is reduced in one step rather than
    // by millions of subtractions.
    if (phi >= 1000.0 * kFullTurn) phi = std::fmod(phi, kFullTurn);
    while (phi >= kFullTurn) phi -= kFullTurn;
    const bool distinct = std::fabs(to.x - from.x) >= kTiny || std::fabs(to.y - from.y) >= kTiny;
    if (phi < kTiny || !distinct) return false;
    // A negative sweep swaps the ends so that the arc still runs counterclockwise. From (1, 0) to
    // (0, 1), a quarter turn gives centre (0, 0) and angles 0 to 90; minus a quarter turn starts
    // at (0, 1) instead and gives centre (1, 1) and angles 180 to 270.
    const Point2D a = sweep > kTiny ? from : to;
    const Point2D b = sweep > kTiny ? to : from;
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    const double r = (chord / 2.0) / std::sin(phi / 2.0);
    const Point2D u{(b.x - a.x) / chord, (b.y - a.y) / chord};
    // Angle from the chord to the line from a to the centre. It turns negative once phi exceeds
    // half a turn, which moves the centre to the other side of the chord.
    const double psi = kQuarterTurn - phi / 2.0;
    arc.centre = {a.x + r * (u.x * std::cos(psi) - u.y * std::sin(psi)),
                  a.y + r * (u.x * std::sin(psi) + u.y * std::cos(psi))};
    arc.radius = r;
    arc.start = a;
    arc.end = b;
    arc.startAngle = safeAtan2(a.y - arc.centre.y, a.x - arc.centre.x) * kRadToDeg;
    arc.endAngle = safeAtan2(b.y - arc.centre.y, b.x - arc.centre.x) * kRadToDeg;
    if (arc.endAngle < arc.startAngle) arc.endAngle += 360.0;
    return true;
}

namespace {

void PlanReader::convertPlanPolygon(const ElementLayout& l, std::size_t at) {
    const std::optional<Span> data = findPlanDataEntry(r_.getI32(at + l.a), kPolygonData);
    if (!data) return;
    const std::int32_t colour = l.opcode == 558 ? r_.getI16(at + l.b) : r_.getU8(at + l.b);
    const Span d = *data;
    // Counts and offsets in the entry's head: e points at p, the ring starts at s and the arc
    // records at q. Offsets count from the start of the entry's data.
    const std::int64_t e = r_.getI32(d.at);
    const std::uint32_t p = r_.getU32(d.at + 4);
    const std::int64_t rings = r_.getI32(d.at + 8);
    const std::uint32_t s = r_.getU32(d.at + 12);
    const std::int64_t arcs = r_.getI32(d.at + 16);
    const std::uint32_t q = r_.getU32(d.at + 20);
    // Points 1 to E lie at P + 16k; the ring starts and arc records must fit.
    if (!inside(d, 24, 0) || e < 0 || rings < 0 || arcs < 0 || static_cast<std::uint64_t>(e) >= d.size ||
        static_cast<std::uint64_t>(rings) > d.size / 4 ||
        static_cast<std::uint64_t>(arcs) > d.size / kArcRecordSize ||
        !inside(d, p, static_cast<std::size_t>(e + 1) * kPlanPointSize) ||
        !inside(d, s, static_cast<std::size_t>(rings) * 4) ||
        !inside(d, q, static_cast<std::size_t>(arcs) * kArcRecordSize))
        return;
    // Shared by all rings of the polygon, because the arc records form one list that runs on from
    // ring to ring.
    std::int32_t nextArc = 0;
    for (std::int64_t w = 0; w < rings; ++w) {
        // A ring start is the index before the ring's first point, and the next start, or e for
        // the last ring, is its last point. With e = 9 and starts 0 and 5, the rings are points 1
        // to 5 and 6 to 9.
        const std::int32_t first = r_.getI32(d.at + s + 4 * static_cast<std::size_t>(w));
        const std::int32_t last = w + 1 < rings ? r_.getI32(d.at + s + 4 * static_cast<std::size_t>(w + 1))
                                                : static_cast<std::int32_t>(e);
        // A ring must run forward inside the points.
        if (first < 0 || last > e || last < first) continue;
        convertRing(d, p, first, last, q, static_cast<std::int32_t>(arcs), nextArc, colour);
    }
}

void PlanReader::convertRing(Span d, std::size_t points, std::int32_t first, std::int32_t last,
                             std::size_t arcs, std::int32_t arcCount, std::int32_t& nextArc,
                             std::int32_t colour) {
    std::vector<CurveSegment> segments;
    const auto point = [&](std::int32_t k) {
        return pointAt(d.at + points + kPlanPointSize * static_cast<std::size_t>(k));
    };
    // Edges join neighbouring points only, so points 1 to 5 give four edges; no edge from the last
    // point back to the first is added here.
    for (std::int32_t a = first + 1; a < last && segments.size() < kMaxRingSegments; ++a) {
        const Point2D pa = point(a), pb = point(a + 1);
        double sweep = 0.0;
        if (nextArc < arcCount) {
            const std::size_t rec = d.at + arcs + kArcRecordSize * static_cast<std::size_t>(nextArc);
            // Only the next unused record is compared, so the records must come in edge order. One
            // that names a different edge stays next in line, and the edge at hand counts as
            // straight.
            if (r_.getI32(rec) == a && r_.getI32(rec + 4) == a + 1) {
                sweep = r_.getF64(rec + 8);
                ++nextArc;
            }
        }
        CurveSegment seg;
        PlanArc arc;
        // For a negative sweep the stored start and end are those of the arc, the reverse of the
        // edge's direction.
        if (planEdgeArc(pa, pb, sweep, arc)) {
            seg.kind = kSegmentArc;
            seg.centre = {arc.centre.x, arc.centre.y, 0.0};
            seg.start = {arc.start.x, arc.start.y, 0.0};
            seg.end = {arc.end.x, arc.end.y, 0.0};
            seg.radius = arc.radius;
            seg.startAngle = arc.startAngle;
            seg.endAngle = arc.endAngle;
        } else if (std::fabs(pb.x - pa.x) >= kTiny || std::fabs(pb.y - pa.y) >= kTiny) {
            seg.kind = kSegmentLine;
            seg.start = {pa.x, pa.y, 0.0};
            seg.end = {pb.x, pb.y, 0.0};
        } else {
            // An edge with coinciding ends is dropped, so it leaves no zero-length piece in a
            // polyline.
            continue;
        }
        segments.push_back(seg);
    }
    for (const CurveSegment& seg : segments)
        if (seg.kind == kSegmentArc) addArc(seg, colour);
    addPolylines(segments, colour);
}

void PlanReader::addPolylines(const std::vector<CurveSegment>& segments, std::int32_t colour) {
    if (segments.empty()) return;
    // Collects the points of the straight segments from the given one up to the next arc, wrapping
    // past the end of the list. After the first segment only end points are taken, so each segment
    // has to start where the one before it ended.
    const auto straightRun = [&](std::size_t from) {
        std::vector<Point2D> run;
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const CurveSegment& seg = segments[(from + k) % segments.size()];
            if (seg.kind == kSegmentArc) break;
            if (run.empty()) run.push_back({seg.start.x, seg.start.y});
            run.push_back({seg.end.x, seg.end.y});
        }
        return run;
    };
    bool anyArc = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Starting a run behind each arc finds each straight stretch once, including one that
        // crosses the ring's starting point. For line, arc, line, line, the single run covers the
        // last two lines and then the first, as one polyline of four points. Between two
        // neighbouring arcs the run is empty and nothing is added.
        if (segments[i].kind != kSegmentArc) continue;
        anyArc = true;
        const std::vector<Point2D> run = straightRun(i + 1);
        if (!run.empty()) addPolyline(run, colour);
    }
    // With no arc to start behind, the whole ring becomes one polyline.
    if (!anyArc) addPolyline(straightRun(0), colour);
}

void PlanReader::addArc(const CurveSegment& s, std::int32_t colour) {
    CircleItem arc{};
    initItemFromDefaults(Kind::Arc, &arc.header, false);
    arc.centre = s.centre;
    arc.radius = s.radius;
    arc.startAngle = s.startAngle;
    arc.endAngle = s.endAngle;
    addToPasteBlock(arc.header, colour);
}

void PlanReader::addPolyline(const std::vector<Point2D>& points, std::int32_t colour) {
    VertexListItem poly{};
    initItemFromDefaults(Kind::Polyline, &poly.header, false);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point3D v{points[i].x, points[i].y, 0.0};
        setCurveVertex(&poly, &v, static_cast<int>(i));
    }
    addToPasteBlock(poly.header, colour);
    // The local record's vertices are freed only after the item has gone to the paste block.
    freeVertexList(&poly);
}

}  // namespace

// Adds to whatever the paste block already holds and does nothing without a block or a current
// document. A block that ends early or breaks off in a bad record keeps the items read up to that
// point.
void readPlanBlock(const std::uint8_t* block, std::size_t size) {
    if (!block || !currentDocument) return;
    PlanReader reader(block, size);
    reader.read();
}

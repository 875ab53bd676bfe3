// The plan drawing section (2DDR) of a terrain-model file: the contour
// lines with their labels, the hotspots with their elevations, the site
// boundary and the outlines of roads, crossings, house plots and plateaus,
// as the host draws them in plan.  Every element carries a fragment number
// that the 2D script switches on and off.
//
// The section is a section header, the 88-byte drawing header, the elements
// back to back (each a multiple of 8 bytes long) and an 8-byte closing
// element.  The drawing header is written as zeros first and filled in at
// the end with the extent, the data length and the element counts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/document_units.h"
#include "database/contour_breaks.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "records/record_codec.h"
#include "database/record_copies.h"
#include "database/site_boundary.h"
#include "database/site_queries.h"
#include "docfile/drawing_section.h"
#include "docfile/library_part.h"
#include "geometry/element_list.h"
#include "platform/units_length.h"
#include "roads/crossing_records.h"
#include "roads/lane_queries.h"
#include "geometry/curve_helpers.h"
#include "terrain/terrain_elevation.h"
#include "terrain/site_model_open.h"

namespace {

using Result = PartWriteResult;

// Sizes in bytes. Hotspots, lines and arcs have a fixed length. A text is head, padded characters
// and tail, so 3 characters take 80 + 8 + 8 = 96 bytes. A spline takes 40 bytes and another 40 for
// each point.
constexpr std::int32_t kDrawingHeaderSize = 88;
constexpr std::int32_t kClosingElementSize = 8;
constexpr std::int32_t kHotspotElementSize = 24;
constexpr std::int32_t kLineElementSize = 48;
constexpr std::int32_t kArcElementSize = 112;
constexpr std::int32_t kTextHeadSize = 80;
constexpr std::int32_t kTextTailSize = 8;
constexpr std::int32_t kSplineHeadSize = 40;
constexpr std::int32_t kSplinePointSize = 16;
constexpr std::int32_t kSplineDirectionSize = 24;

constexpr double kDegreesPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;
// Parameters closer than this count as the same place on a piece.
constexpr double kParameterTolerance = 1e-8;

// The element types; type 6 is never written but keeps its count slot.
enum ElementType : std::uint8_t {
    kHotspotElement = 2,
    kLineElement = 3,
    kArcElement = 4,
    kTextElement = 5,
    kSplineElement = 7,
};
// An element's count slot is its type less this value, so hotspots use slot 0 and splines slot 5.
constexpr int kFirstCountedType = 2;
constexpr int kCountedTypes = 6;  // types 2 to 7

// The fragments the 2D script switches.
enum Fragment : std::int16_t {
    kFragmentRoads = 2,
    kFragmentLabels = 3,
    kFragmentBoundary = 4,
    kFragmentHotspots = 5,
    kFragmentContours = 6,
    kFragmentPlateaus = 7,
    kFragmentHousePlots = 8,
};

// The anchor of a hotspot's elevation text: bottom left.
constexpr std::uint8_t kHotspotTextAnchor = 7;
// A plateau made for a crossing (both bits) is drawn with the road.
constexpr std::uint32_t kCrossingPlateauBits = 0x20000 | 0x40000;

// The element counts of the section being written, by type 2 to 7.
std::int32_t elementCounts[kCountedTypes] = {};

// Rounds a length that is not negative up to a multiple of 8: 0 stays 0, 1 and 8 give 8, and 9
// gives 16.
std::int32_t roundUp8(std::int32_t n) { return (n + 7) / 8 * 8; }

// Only the low 8 bits of the colour survive, so 257 becomes pen 1.
std::uint8_t penByte(std::int32_t colour) { return static_cast<std::uint8_t>(colour); }

std::uint32_t floatBits(double v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v)); }

// Writes one element and counts it by its type.
bool writeElement(std::int32_t file, const std::vector<std::uint8_t>& bytes, std::uint8_t type) {
    // The count goes up only after the bytes are written, because the totals end up in the drawing
    // header.
    if (!writeSectionBytes(file, static_cast<std::int32_t>(bytes.size()), bytes.data())) return false;
    ++elementCounts[type - kFirstCountedType];
    return true;
}

// A zeroed element of n bytes opening with its length, type and pen.
RecordWriter elementHead(std::vector<std::uint8_t>& bytes, std::int32_t n, std::uint8_t type,
                         std::uint8_t pen) {
    // Zeroing the buffer lets the element writers set just the fields they need and leaves the
    // padding zero. The returned writer points into `bytes`, so the vector must outlive it and
    // must not be resized while it is in use.
    bytes.assign(static_cast<std::size_t>(n), 0);
    RecordWriter w(bytes.data(), bytes.size(), ByteOrder::Little);
    w.putI32(0, n);
    w.putU8(4, type);
    w.putU8(5, pen);
    return w;
}

// A text element with its angle already in radians.
bool writeTextRecord(std::int32_t file, const char* text, double x, double y, double radians,
                     std::uint8_t anchor, std::uint8_t pen, std::int16_t fragment) {
    // The length is in bytes, without the terminating zero. For 9 characters the text area takes
    // 16 bytes, so the tail starts at 80 + 16 = 96 and the whole element is 104 bytes long.
    const std::int32_t n = static_cast<std::int32_t>(std::strlen(text));
    const std::int32_t tail = kTextHeadSize + roundUp8(n);
    std::vector<std::uint8_t> bytes;
    RecordWriter w = elementHead(bytes, tail + kTextTailSize, kTextElement, pen);
    w.putI16(6, fragment);
    w.putU8(8, 1);
    w.putU8(11, anchor);
    w.putI16(12, 1);
    w.putI16(14, 1);
    w.putF64(16, x);
    w.putF64(24, y);
    w.putF64(32, radians);
    // This value grows with the text: 5 characters give (5 + 1) * 2.0 = 12.0. It is stored as a
    // 4-byte float, unlike the position and angle, which are doubles.
    w.putU32(40, floatBits((n + 1) * 2.0));
    w.putU32(44, floatBits(2.0));
    w.putU32(48, floatBits(2.0));
    w.putU32(56, floatBits(1.5707964));
    w.putI32(60, 1);
    w.putI32(64, n);
    // The head stores the offsets of the characters and of the tail, counted from the start of the
    // element, so both must change together with the layout.
    w.putI32(68, kTextHeadSize);
    w.putI32(72, 4);
    w.putI32(76, tail);
    w.putBytes(kTextHeadSize, text, static_cast<std::size_t>(n));
    w.putI16(static_cast<std::size_t>(tail) + 2, static_cast<std::int16_t>(n));
    return writeElement(file, bytes, kTextElement);
}

double directionAngle(const Point3D& v) {
    // atan2 gives negative angles below the x axis. Adding a full turn brings them into the
    // positive range, so the direction (0, -1) becomes about 4.712 instead of -1.571.
    const double a = std::atan2(v.y, v.x);
    return a < 0.0 ? a + kTwoPi : a;
}

// A third of the end tangent is the handle length of the same cubic in Bezier form. Only x and y
// count, so a tangent of (6, 8) gives 10 / 3, about 3.33.
double thirdLength(const Point3D& v) { return std::hypot(v.x, v.y) / 3.0; }

}  // namespace

// ---- element writers ----------------------------------------------------------------------

std::int16_t elementLineStyle(std::int32_t lineStyle) {
    // Styles 0 to 5 become 1 to 6. Every other value, negative ones included, falls back to 1, the
    // same as style 0.
    return static_cast<std::int16_t>(lineStyle >= 0 && lineStyle <= 5 ? lineStyle + 1 : 1);
}

// The alignment holds the row in the multiples of 256 and the column in the remainder, each from 0
// to 2. An alignment of 513 is row 2, column 1 and gives 3 * 2 + 1 + 1 = 8. Invalid values give 5,
// the middle of the grid. The test for negative values is needed because -1 has row 0 and column
// -1, which the upper limits alone would let through.
std::uint8_t textAnchorCode(std::int32_t alignment) {
    const std::int32_t vertical = alignment / 256, horizontal = alignment % 256;
    if (alignment < 0 || vertical > 2 || horizontal > 2) return 5;
    return static_cast<std::uint8_t>(3 * vertical + horizontal + 1);
}

// Turns text that would read upside down by half a turn: 120 becomes 300, 200 becomes 20 and 270
// becomes 90. Exactly 90 stays as it is, and so does any angle outside the range from 90 to 270.
double readableTextAngle(double degrees) {
    if (degrees > 90.0 && degrees < 180.0) return degrees + 180.0;
    if (degrees >= 180.0 && degrees <= 270.0) return degrees - 180.0;
    return degrees;
}

bool writeTextElement(std::int32_t file, const char* text, double x, double y, double degrees,
                      std::uint8_t anchor, std::int32_t pen, std::int16_t fragment) {
    // A null text counts as a failed write, whereas an empty one still produces an element.
    if (!text) return false;
    return writeTextRecord(file, text, x, y, readableTextAngle(degrees) * kDegreesPi / 180.0, anchor,
                           penByte(pen), fragment);
}

// Writes two elements, the point and then a text with its elevation, so both the hotspot count and
// the text count go up. The text is formatted in the document's length unit and sits one unit to
// the right of the point and one above it.
bool writeHotspotElement(std::int32_t file, double x, double y, double z, std::int32_t pen) {
    std::vector<std::uint8_t> bytes;
    RecordWriter w = elementHead(bytes, kHotspotElementSize, kHotspotElement, penByte(pen));
    w.putI16(6, kFragmentHotspots);
    w.putF64(8, x);
    w.putF64(16, y);
    if (!writeElement(file, bytes, kHotspotElement)) return false;
    char text[kUnitTextSize] = {};
    formatLength(z, text, sizeof text, currentDocumentUnitChoices().lengthUnitType, -1);
    return writeTextElement(file, text, x + 1.0, y + 1.0, 0.0, kHotspotTextAnchor, pen, kFragmentHotspots);
}

bool writeLineElement(std::int32_t file, double x1, double y1, double x2, double y2, std::int32_t pen,
                      std::int32_t lineStyle, std::int16_t fragment) {
    std::vector<std::uint8_t> bytes;
    RecordWriter w = elementHead(bytes, kLineElementSize, kLineElement, penByte(pen));
    w.putI16(6, elementLineStyle(lineStyle));
    w.putF64(8, x1);
    w.putF64(16, y1);
    w.putF64(24, x2);
    w.putF64(32, y2);
    w.putI16(40, fragment);
    return writeElement(file, bytes, kLineElement);
}

bool writeLineItemElement(std::int32_t file, const LineItem& line, std::int16_t fragment) {
    return writeLineElement(file, line.start.x, line.start.y, line.end.x, line.end.y, line.props.colour,
                            line.props.lineStyle, fragment);
}

bool writeArcElement(std::int32_t file, const CircleItem& arc, std::int16_t fragment) {
    std::vector<std::uint8_t> bytes;
    RecordWriter w = elementHead(bytes, kArcElementSize, kArcElement, penByte(arc.props.colour));
    w.putI16(6, elementLineStyle(arc.props.lineStyle));
    w.putF64(8, arc.centre.x);
    w.putF64(16, arc.centre.y);
    w.putF64(24, arc.radius);
    w.putF64(32, 0.0);
    w.putF64(40, 1.0);
    // The item keeps its angles in degrees, while the element takes radians. The two end points
    // are stored besides the angles: centre (10, 0), radius 5 and angles 0 to 90 give about (15,
    // 0) and (10, 5).
    const double a0 = arc.startAngle * kDegreesPi / 180.0, a1 = arc.endAngle * kDegreesPi / 180.0;
    w.putF64(48, a0);
    w.putF64(56, a1);
    w.putF64(64, arc.centre.x + arc.radius * std::cos(a0));
    w.putF64(72, arc.centre.y + arc.radius * std::sin(a0));
    w.putF64(80, arc.centre.x + arc.radius * std::cos(a1));
    w.putF64(88, arc.centre.y + arc.radius * std::sin(a1));
    // Equal angles are detected on the original degrees, by exact comparison.
    w.putU8(96, arc.startAngle == arc.endAngle ? 1 : 0);
    w.putI16(100, fragment);
    return writeElement(file, bytes, kArcElement);
}

bool writeContourLabel(std::int32_t file, const DBText& label) {
    // Only a label that is laid out and has its lines is drawn by the host.
    if (!label.text.isValid() || !label.box.valid || !label.font.isValid() || label.lines.count <= 0)
        return true;
    // The box angle is passed on unchanged as radians. Going through writeTextElement instead
    // would convert it from degrees a second time and might turn the label.
    return writeTextRecord(file, label.text.text(), label.box.x, label.box.y, label.box.angle,
                           textAnchorCode(label.box.alignment), penByte(label.props.colour), kFragmentLabels);
}

bool writeSplineElement(std::int32_t file, const SplineRun& run, std::int32_t pen, std::int32_t lineStyle,
                        std::int16_t fragment) {
    const std::int32_t n = static_cast<std::int32_t>(run.points.size());
    // An empty run is a success that writes nothing. writeContourSplineRuns relies on this, since
    // its last call can bring a run without points.
    if (n == 0) return true;
    // All points come first and all directions after them. With 3 points the directions start at
    // 40 + 48 = 88 and the element ends at 88 + 72 = 160. The run must hold one direction for each
    // point, which appendSplineSegment keeps true.
    const std::int32_t directions = kSplineHeadSize + kSplinePointSize * n;
    std::vector<std::uint8_t> bytes;
    RecordWriter w = elementHead(bytes, directions + kSplineDirectionSize * n, kSplineElement, penByte(pen));
    w.putI16(6, elementLineStyle(lineStyle));
    w.putI16(8, fragment);
    w.putU8(10, 1);
    w.putI32(16, n);
    w.putI32(20, n);
    w.putI32(24, kSplinePointSize * n);
    w.putI32(28, kSplineHeadSize);
    w.putI32(32, kSplineDirectionSize * n);
    w.putI32(36, directions);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::size_t at = static_cast<std::size_t>(kSplineHeadSize + kSplinePointSize * k);
        w.putPoint2(at, run.points[static_cast<std::size_t>(k)]);
        const SplineDirection& d = run.directions[static_cast<std::size_t>(k)];
        const std::size_t dir = static_cast<std::size_t>(directions + kSplineDirectionSize * k);
        w.putF64(dir, d.incoming);
        w.putF64(dir + 8, d.outgoing);
        w.putF64(dir + 16, d.angle);
    }
    return writeElement(file, bytes, kSplineElement);
}

// ---- spline runs of curved contours -------------------------------------------------------

void appendSplineSegment(SplineRun& run, const CurveNode& segment) {
    // The first segment adds both of its ends, and later ones add just their end point, so a run
    // of n segments has n + 1 points. A segment must therefore start where the previous one ended,
    // as its own start point is not stored.
    if (run.points.empty()) {
        run.points.push_back({segment.start.x, segment.start.y});
        run.directions.push_back(
            {0.0, thirdLength(segment.startTangent), directionAngle(segment.startTangent)});
    } else {
        // The shared node already has its angle from the end tangent of the previous segment. Only
        // the outgoing length was still open and is filled in here. The last node of a run keeps
        // an outgoing length of 0.
        run.directions.back().outgoing = thirdLength(segment.startTangent);
    }
    run.points.push_back({segment.end.x, segment.end.y});
    run.directions.push_back({thirdLength(segment.endTangent), 0.0, directionAngle(segment.endTangent)});
}

SplineRunCollector::SplineRunCollector(const ContourLine& line) : line_(line) {}

void SplineRunCollector::takePart(double t, double tp, CurveNode& part, bool& empty) {
    // Cuts the stretch between the parameters tp and t off the front of rest_, which holds what is
    // left of the piece from tp to its end. The calls for one piece must come in rising order of
    // t, because each cut shortens rest_ for the next.
    empty = false;
    if (nothingLeft_) {
        empty = true;
        return;
    }
    if (t == 1.0) {
        part = rest_;
        return;
    }
    const double room = 1.0 - tp;
    // A node within the tolerance of the piece's end took the rest whole.
    if (room < kParameterTolerance) {
        empty = true;
        nothingLeft_ = true;
        return;
    }
    // The parameters refer to the whole piece, but rest_ begins at tp, so t is rescaled to it.
    // With tp = 0.25 and t = 0.5 the cut lies at 0.25 / 0.75, a third of the way along rest_.
    const double u = (t - tp) / room;
    // Two nodes at practically the same place have no stretch between them, so rest_ stays
    // untouched for the next node.
    if (std::fabs(u) < kParameterTolerance) {
        empty = true;
        return;
    }
    // A node just short of the end takes everything, which avoids a sliver. The flag then makes
    // the remaining nodes of this piece come out empty.
    if (std::fabs(u - 1.0) < kParameterTolerance) {
        part = rest_;
        nothingLeft_ = true;
        return;
    }
    CurveNode tail;
    if (!splitDinamicSegment(u, rest_, part, tail)) {
        empty = true;
        return;
    }
    rest_ = tail;
}

bool SplineRunCollector::collect(SplineRun& run) {
    // Each call gathers the next unbroken visible stretch. The position is kept in pieceIndex_ and
    // node_ between calls, which is why the loops have no starting value. A run may continue from
    // one piece into the next.
    run.points.clear();
    run.directions.clear();
    const int pieces = std::min(line_.pieceCount, line_.pieces._limit);
    for (; pieceIndex_ < pieces; ++pieceIndex_, node_ = 1) {
        const ContourPiece* piece = line_.pieces.elementAt(pieceIndex_);
        if (!piece) continue;
        for (; node_ < piece->vertexCount; ++node_) {
            ContourVertex node, previous;
            if (!getContourPieceVertex(piece, node_, node) ||
                !getContourPieceVertex(piece, node_ - 1, previous))
                break;
            // The first stretch of a piece starts with the whole curve. The heights are set to
            // zero because the drawing is a plan.
            if (node_ == 1) {
                rest_ = CurveNode{{piece->start.x, piece->start.y, 0.0},
                                  {piece->startTangent.x, piece->startTangent.y, 0.0},
                                  {piece->end.x, piece->end.y, 0.0},
                                  {piece->endTangent.x, piece->endTangent.y, 0.0}};
                nothingLeft_ = false;
            }
            const bool visible = (node.flags & ContourVertexFlag::AllSet) != 0;
            // A hidden stretch ends a run; the next call starts again here.
            if (!visible && !run.points.empty()) return true;
            CurveNode part;
            bool empty = false;
            // Hidden stretches are cut off as well, though not added to the run. Otherwise rest_
            // would no longer start at the next node's tp.
            takePart(node.t, previous.t, part, empty);
            if (visible && !empty) appendSplineSegment(run, part);
        }
    }
    // True means that a run was found and another call is due. Once the pieces are used up, the
    // next call returns false with an empty run.
    return !run.points.empty();
}

namespace {

// ---- contours ------------------------------------------------------------------------------

// A copy of the contour whose breaks at labels and features are made again
// from the current labels, roads, paths, plateaus, house plots and site
// boundary.  The caller releases it.
void prepareContourCopy(ContourLine& copy, const ContourLine& line) {
    copyItemRecord(&copy.header, &line.header);
    // Breaks carried over from the stored contour have to go first, or gaps for features that have
    // since moved would remain beside the new ones.
    removeFeatureBreaks(&copy);
    breakContourAtFeatures(&copy, false);
}

bool writeContourLineElements(std::int32_t file, const ContourLine& line) {
    // Draws a straight contour as one line for each visible stretch between neighbouring nodes.
    // The flags of the node that ends a stretch decide whether it is visible.
    const int pieces = std::min(line.pieceCount, line.pieces._limit);
    for (int i = 0; i < pieces; ++i) {
        const ContourPiece* piece = line.pieces.elementAt(i);
        ContourVertex previous;
        if (!piece || !getContourPieceVertex(piece, 0, previous)) continue;
        const Point2D& a = piece->start;
        const Point2D& b = piece->end;
        for (int k = 1; k < piece->vertexCount; ++k) {
            ContourVertex node;
            if (!getContourPieceVertex(piece, k, node)) break;
            const double t0 = previous.t, t1 = node.t;
            // The step forward comes before the visibility test, so a hidden stretch still moves
            // the start of the next one. For a piece from (0, 0) to (10, 20), parameters 0.25 to
            // 0.5 give a line from (2.5, 5) to (5, 10).
            previous = node;
            if ((node.flags & ContourVertexFlag::AllSet) &&
                !writeLineElement(file, a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y), a.x + t1 * (b.x - a.x),
                                  a.y + t1 * (b.y - a.y), line.props.colour, line.props.lineStyle,
                                  kFragmentContours))
                return false;
        }
    }
    return true;
}

bool writeContourSplineRuns(std::int32_t file, const ContourLine& line) {
    SplineRunCollector runs(line);
    SplineRun run;
    bool more = true;
    while (more) {
        more = runs.collect(run);
        if (!writeSplineElement(file, run, line.props.colour, line.props.lineStyle, kFragmentContours))
            return false;
    }
    return true;
}

bool isLive(const ItemHeader& h) { return h.state > 0; }

}  // namespace

PartWriteResult writeContourElements(std::int32_t file) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return Result::Written;
    for (int i = 0; i < doc->contours.count; ++i) {
        // The progress step is taken for every table entry, dead ones included, and a false result
        // stops the section as cancelled.
        if (!modelProgressStep()) return Result::Cancelled;
        const ContourLine* line = doc->contours.storage.elementAt(i);
        if (!line || !isLive(line->header)) continue;
        ContourLine copy;
        prepareContourCopy(copy, *line);
        const bool ok = copy.smooth ? writeContourSplineRuns(file, copy) : writeContourLineElements(file, copy);
        // The copy is released before the result is looked at, so a failed write does not leak its
        // buffers.
        releaseItemBuffers(&copy.header);
        if (!ok) return Result::Failed;
    }
    // Labels follow after all contour lines. They come from the general text table, from which
    // only live texts owned by a contour are taken.
    for (int i = 0; i < doc->texts.count; ++i) {
        const DBText* text = doc->texts.storage.elementAt(i);
        if (!text || !isLive(text->header) || text->header.ownerKind != Kind::ContourLine) continue;
        if (!writeContourLabel(file, *text)) return Result::Failed;
    }
    return Result::Written;
}

PartWriteResult writeHotspotPoints(std::int32_t file) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return Result::Written;
    for (int i = 0; i < doc->points.count; ++i) {
        const PointItem* p = doc->points.storage.elementAt(i);
        // Points without the hotspot flag are passed over. These hotspots use the point's own
        // colour, whereas outline corners use the default pen.
        if (p && isLive(p->header) && (p->props.flags & ItemFlag::HotspotFlag) &&
            !writeHotspotElement(file, p->position.x, p->position.y, p->position.z, p->props.colour))
            return Result::Failed;
        if (!modelProgressStep()) return Result::Cancelled;
    }
    return Result::Written;
}

namespace {

std::int32_t defaultHotspotPen() {
    // The default colour is read by setting up a temporary hotspot item from the defaults; it is
    // not added to the document.
    PointItem hotspot;
    initItemFromDefaults(Kind::Hotspot, &hotspot.header, false);
    return hotspot.props.colour;
}

bool writeBoundaryElements(std::int32_t file) {
    DocumentRecord* doc = currentDocument;
    // A negative index means that the document has no site boundary, which is a success with
    // nothing to draw.
    const BoundaryItem* b = doc->boundaryIndex >= 0
                                ? tableRecord<BoundaryItem>(doc->boundaries, doc->boundaryIndex)
                                : nullptr;
    if (!b || !isLive(b->header)) return true;
    const std::int32_t hotspotPen = defaultHotspotPen();
    // Five nodes give four lines and four hotspots. The last node gets no hotspot of its own; on a
    // closed outline it falls on the first one.
    for (int i = 0; i + 1 < b->nodeCount; ++i) {
        Point3D a, c;
        getBoundaryNode(b, a, i);
        getBoundaryNode(b, c, i + 1);
        if (!writeLineElement(file, a.x, a.y, c.x, c.y, b->props.colour, b->props.lineStyle, kFragmentBoundary))
            return false;
        // The elevation has to be looked up before the hotspot is written, because the hotspot
        // text shows a.z. The line above needs only x and y.
        surfaceElevationAt(a, 0, 0, nullptr);
        if (!writeHotspotElement(file, a.x, a.y, a.z, hotspotPen)) return false;
    }
    return true;
}

// The lines, arcs and points of an element list: the outlines of the lanes
// and crossings.
bool writeElementItems(std::int32_t file, const ElementList& elements) {
    for (int i = 0; i < elements.count(); ++i) {
        const ElementRef* e = elements.at(i);
        const ItemHeader* held = e ? e->held() : nullptr;
        if (!held) continue;
        bool ok = true;
        // The kind is checked before each cast, and kinds other than these three are skipped
        // without an error. Points go through the hotspot writer and so belong to the hotspot
        // fragment, not to the roads.
        if (held->kind == Kind::Line) {
            ok = writeLineItemElement(file, *reinterpret_cast<const LineItem*>(held), kFragmentRoads);
        } else if (held->kind == Kind::Arc) {
            ok = writeArcElement(file, *reinterpret_cast<const CircleItem*>(held), kFragmentRoads);
        } else if (held->kind == Kind::Point) {
            const auto* p = reinterpret_cast<const PointItem*>(held);
            ok = writeHotspotElement(file, p->position.x, p->position.y, p->position.z, p->props.colour);
        }
        if (!ok) return false;
    }
    return true;
}

bool writeRoadOutlineElements(std::int32_t file) {
    DocumentRecord* doc = currentDocument;
    // The outlines of all live lanes and crossings are collected in one list and written together
    // at the end, so nothing reaches the file until the collecting is done.
    ElementList elements(5, 5);
    for (int i = 0; i < doc->lanes.count; ++i) {
        const DBLane* lane = keyedTableRecord<DBLane>(doc->lanes, i);
        if (!lane || !isLive(lane->header)) continue;
        for (int k = 0; k < lane->segments.size(); ++k) {
            const DBLaneSegment* segment = lane->segments.elementAt(k);
            // A missing or failed segment ends this lane only; what was collected before stays in
            // the list and the next lane follows.
            if (!segment || !laneToOutlineElements(*segment, elements, true)) break;
        }
    }
    for (int i = 0; i < doc->crossings.count; ++i) {
        const DBCrossing* crossing = keyedTableRecord<DBCrossing>(doc->crossings, i);
        if (crossing && isLive(crossing->header)) crossing->exportCrossings(elements, true);
    }
    return writeElementItems(file, elements);
}

// The outline lines of a house plot or plateau with a hotspot at every node
// but the last, at the feature's elevation there.
template <class Feature>
bool writeFeatureOutline(std::int32_t file, const Feature& f, ItemKind kind, int index, std::int16_t fragment,
                         void (*nodeAt)(const Feature*, Point3D&, int)) {
    // `index` must be the table position of `f`, since the elevation is looked up by kind and
    // index and not from the record passed in. Fewer than two nodes make no outline and count as
    // success.
    if (f.nodeCount < 2) return true;
    const std::int32_t hotspotPen = defaultHotspotPen();
    for (int j = 0; j + 1 < f.nodeCount; ++j) {
        Point3D a, b;
        nodeAt(&f, a, j);
        nodeAt(&f, b, j + 1);
        if (!writeLineElement(file, a.x, a.y, b.x, b.y, f.props.colour, f.props.lineStyle, fragment) ||
            !writeHotspotElement(file, a.x, a.y, featureElevationAt(kind, index, a.x, a.y), hotspotPen))
            return false;
    }
    return true;
}

}  // namespace

PartWriteResult writeOutlineElements(std::int32_t file) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return Result::Written;
    // The boundary comes first, then roads and crossings, house plots and plateaus. No progress
    // step is taken here, so the result is either Written or Failed.
    if (!writeBoundaryElements(file) || !writeRoadOutlineElements(file)) return Result::Failed;
    for (int i = 0; i < doc->housePlots.count; ++i) {
        const HousePlotItem* h = tableRecord<HousePlotItem>(doc->housePlots, i);
        if (h && isLive(h->header) &&
            !writeFeatureOutline(file, *h, Kind::HousePlot, i, kFragmentHousePlots, getHousePlotNode))
            return Result::Failed;
    }
    for (int i = 0; i < doc->plateaus.count; ++i) {
        const PlateauItem* p = tableRecord<PlateauItem>(doc->plateaus, i);
        // Both bits must be set for a plateau to be left out. One with just 0x20000 is still drawn
        // here.
        if (!p || !isLive(p->header) || (p->props.flags & kCrossingPlateauBits) == kCrossingPlateauBits)
            continue;
        if (!writeFeatureOutline(file, *p, Kind::Plateau, i, kFragmentPlateaus, getPlateauNode))
            return Result::Failed;
    }
    return Result::Written;
}

PartWriteResult write2DDrawingSection(std::int32_t file) {
    static const std::uint8_t zeros[kDrawingHeaderSize] = {};
    // The counts outlive a call, so without this reset the totals of an earlier section would be
    // added to the new header.
    std::fill(elementCounts, elementCounts + kCountedTypes, 0);
    std::int32_t start = 0;
    if (!beginDeferredSection(file, start) || !writeSectionBytes(file, kDrawingHeaderSize, zeros))
        return Result::Failed;
    Result r = writeContourElements(file);
    if (r == Result::Written) r = writeHotspotPoints(file);
    if (r == Result::Written) r = writeOutlineElements(file);
    // After a failure or a cancel the function stops here, with the drawing header still zero and
    // no closing element written.
    if (r != Result::Written) return r;

    LibraryPartState& state = libraryPartState();
    std::uint8_t head[kDrawingHeaderSize] = {};
    RecordWriter w(head, sizeof head, ByteOrder::Little);
    w.putI32(0, kDrawingHeaderSize);
    w.putU8(4, 1);
    w.putU8(5, static_cast<std::uint8_t>(kPartFormatVersion));
    w.putI16(6, kPartMarkLittle);
    const double* e = state.libraryPartExtent;
    // Entries 0, 1, 3 and 4 of the part's extent are used, entries 2 and 5 are left out. They land
    // at offsets 8, 16, 24 and 32.
    const double extent[4] = {e[0], e[1], e[3], e[4]};
    for (int k = 0; k < 4; ++k) w.putF64(8 + 8 * static_cast<std::size_t>(k), extent[k]);
    // The length is taken before the closing element is written, and the section header is
    // subtracted from it.
    w.putI32(48, state.sectionLength - kSectionHeaderSize);
    // Six counts fill offsets 52 to 75. The slot of type 6, at offset 68, stays zero.
    for (int k = 0; k < kCountedTypes; ++k) w.putI32(52 + 4 * static_cast<std::size_t>(k), elementCounts[k]);
    static const std::uint8_t closing[kClosingElementSize] = {kClosingElementSize, 0, 0, 0, 0, 0, 0, 0};
    // The end position is saved before seeking back to the zeros that stand right after the
    // section header. The filled header replaces them byte for byte, and the second seek is needed
    // so that the closing element follows the last element instead of overwriting the first ones.
    const std::int32_t end = state.writePosition;
    if (!seekExact(file, start + kSectionHeaderSize) || !writeExact(file, kDrawingHeaderSize, head) ||
        !seekExact(file, end) || !writeSectionBytes(file, kClosingElementSize, closing))
        return Result::Failed;
    return finishDeferredSection(file, kSlotDrawing, kCodeDrawing, 0, start) ? Result::Written : Result::Failed;
}

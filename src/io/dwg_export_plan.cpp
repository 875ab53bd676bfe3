// The plan export: the order of the item families, the drawing items
// (points, lines, circles and arcs, texts, vertex-list items, hatches,
// dimensions) and the writers of texts, polylines, curves and arc
// polylines that the other families share.
#include <algorithm>
#include <cmath>
#include <string>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/record_access.h"
#include "database/text_records.h"
#include "database/dimension_drawing.h"
#include "database/dimension_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/segment_pair_intersection.h"
#include "io/dwg_export.h"
#include "io/dwg_export_internal.h"
#include "platform/units_angle.h"

namespace {

// Keeps the upper half of the flags, where the sub-kind stands: 0x00020001 becomes 0x00020000.
constexpr std::uint32_t kSubKindMask = 0xffff0000u;
constexpr double kPointCircleRadius = 0.5;  // metres
constexpr double kHotspotHalfSize = 1.0;    // metres
constexpr double kSectionLabelHeight = 5.0;
constexpr double kPaperTextLineHeight = 5.0;
constexpr double kTextWidthFactor = 0.6666666666666666;
constexpr std::size_t kMaxTextLine = 1023;
constexpr int kReferenceAlignment = 512;
constexpr double kTwoPi = 6.28318530718;
constexpr double kSampleStep = 0.05;
// Ends the inner samples at 0.95. The next sum would be about 1, and leaving it out keeps the end
// point, written separately, from appearing twice.
constexpr double kLastSample = 0.99;
// Lengths up to this count as zero, so that a direction is never formed by dividing by them.
constexpr double kNearZero = 1e-8;
// DXF horizontal justification of the font alignments (left, right, centre).
constexpr int kJustifyLeft = 0, kJustifyCentre = 1, kJustifyRight = 2;
constexpr int kDimensionRotated = 0, kDimensionRadius = 4, kDimensionAngular = 5;

bool live(const ItemHeader* h) { return h && h->state > 0; }

// Walks the records of the kind's table from index 0, one progress step
// per record, calling write with every live one.
template <class Record, class Write>
void walkTable(ItemKind kind, int count, Write&& write) {
    for (int i = 0; i < count; ++i) {
        stepExportProgress();
        const ItemHeader* h = itemRecordPtr(kind, i);
        // The cast relies on each record of the table beginning with its ItemHeader. Dead and
        // missing records have already taken their progress step.
        if (live(h)) write(*reinterpret_cast<const Record*>(h));
    }
}

// The elements of a vertex list that its buffer really holds.
template <class T>
const T* vertexArray(const VertexListItem& v, int& count) {
    const int room = v.vertices ? getHandleSize(v.vertices) / static_cast<int>(sizeof(T)) : 0;
    // A count above what the buffer holds is cut down and a negative one becomes 0: a count of 5
    // with room for 3 gives 3. When the result is 0 the pointer returned is null.
    count = std::clamp(v.vertexCount, 0, room);
    return count > 0 ? handleData<T>(v.vertices) : nullptr;
}

cad::EntityList& model() { return dwgExport.model; }

// ---- 3D points, lines, circles and arcs, texts

void writePointBlock(const PointItem& p) {
    // The whole upper half has to equal one of the sub-kinds, so a point with a further bit set
    // there does not match. Plain points leave at the test below without a block.
    const std::uint32_t sub = p.props.flags & kSubKindMask;
    const bool point3D = sub == ItemFlag::PointSubKind1 || sub == ItemFlag::PointSubKind2;
    const bool hotspot = sub == ItemFlag::HotspotFlag;
    if (!point3D && !hotspot) return;
    cad::KitHandle block = 0;
    cad::EntityList list;
    if (beginExportBlock(block, list, point3D ? "3DPOINT" : "HOTSPOT", p.props, true, false)) {
        const Point3D& c = p.position;
        if (point3D) {
            // A 3D point is shown by a circle of half a metre around it together with the POINT
            // entity itself, both with the point's properties.
            CircleItem circle;
            circle.centre = c;
            circle.radius = kPointCircleRadius;
            writeExportEntity(&circle.header, list, ExportEntityCode::Circle, &p.props, noElevation);
            writeExportEntity(&p.header, list, ExportEntityCode::Point, &p.props, noElevation);
        } else {
            // A hotspot is a cross of two diagonals, two metres wide and high. Around (10, 20)
            // they run from (9, 19) to (11, 21) and from (9, 21) to (11, 19), at the point's own
            // height.
            const double s = kHotspotHalfSize;
            LineItem line;
            line.start = {c.x - s, c.y - s, c.z};
            line.end = {c.x + s, c.y + s, c.z};
            writeExportEntity(&line.header, list, ExportEntityCode::Line, &p.props, noElevation);
            line.start = {c.x - s, c.y + s, c.z};
            line.end = {c.x + s, c.y - s, c.z};
            writeExportEntity(&line.header, list, ExportEntityCode::Line, &p.props, noElevation);
        }
    }
    finishExportBlock(block, model(), p.props);
}

// Places one end label of a section line. The text and its reference point are set before layout,
// and the writer comes last because it reads the resulting lines and box. The same label object
// serves both ends, so everything that differs between them is set here.
void writeSectionLabel(DBText& label, const Point3D& at, const std::string& text, cad::EntityList& list) {
    label.text.assign(text.c_str());
    label.box.setReference(at.x, at.y, 0.0, 0.0, kReferenceAlignment);
    label.layout(false);
    writeTextEntities(label, list);
}

void writeSectionLine(const LineItem& line) {
    cad::KitHandle block = 0;
    cad::EntityList list;
    if (beginExportBlock(block, list, "SECTLINE", line.props, true, false)) {
        writeExportEntity(&line.header, list, ExportEntityCode::Line, nullptr, noElevation);
        DBText label;
        label.props = line.props;
        // With this flag writeTextEntities takes kPaperTextLineHeight as the text height and does
        // not read the font's own.
        label.font.style |= kFontPaperSize;
        label.font.height = toUnits(kSectionLabelHeight);
        std::string first, second;
        sectionLineLabels(line, first, second);
        writeSectionLabel(label, line.start, first, list);
        writeSectionLabel(label, line.end, second, list);
    }
    finishExportBlock(block, model(), line.props);
}

void writeLine(const LineItem& line) {
    // A line with this flag is a section line and goes into a block with its two labels; any other
    // line is a bare LINE in model space.
    if (line.props.flags & ItemFlag::PointSubKind1)
        writeSectionLine(line);
    else
        writeExportEntity(&line.header, model(), ExportEntityCode::Line, nullptr, noElevation);
}

// ---- vertex lists and hatches

void writeVertexListItem(const VertexListItem& v) {
    switch (v.header.kind) {
    case Kind::Polyline:
        writePolylineEntity(v, model(), noElevation);
        break;
    case Kind::ArcPolyline:
        writeArcPolylineBlock(v, model());
        break;
    case Kind::Spline:
    case Kind::Freehand:
        // Both kinds are read as curve nodes here, so their vertex buffers have to hold that
        // record and no other.
        writeSampledCurve(v, model());
        break;
    default:
        break;
    }
}

const Point3D* pointsOf(Handle h, int count, int& out) {
    const int room = h ? getHandleSize(h) / static_cast<int>(sizeof(Point3D)) : 0;
    out = std::clamp(count, 0, room);
    return out > 0 ? handleData<Point3D>(h) : nullptr;
}

void writeHatch(const HatchItem& hatch) {
    cad::KitHandle block = 0;
    cad::EntityList list;
    if (beginExportBlock(block, list, "HATCH", hatch.hatchProps, true, false)) {
        int n = 0;
        const Point3D* outline = pointsOf(hatch.outline, hatch.outlineCount, n);
        // The outline is copied because the record must not change while its heights are set to 0.
        // An empty outline gives a null pointer and a count of 0, which makes an empty vector.
        std::vector<Point3D> flat(outline, outline + n);
        for (Point3D& p : flat) p.z = 0.0;
        writePolylineEntity(flat.data(), n, hatch.outlineProps, list, noElevation);
        const Point3D* lines = pointsOf(hatch.hatchLines, hatch.hatchPointCount, n);
        LineItem line;
        // The points come in pairs, one pair for each hatch line. With five points the pairs are
        // 0-1 and 2-3, and the odd last point is left out.
        for (int k = 0; k + 1 < n; k += 2) {
            line.start = {lines[k].x, lines[k].y, 0.0};
            line.end = {lines[k + 1].x, lines[k + 1].y, 0.0};
            writeExportEntity(&line.header, list, ExportEntityCode::Line, &hatch.hatchProps, noElevation);
        }
    }
    finishExportBlock(block, model(), hatch.hatchProps);
}

// ---- dimensions

// Hands the pieces of a dimension drawn for the export to the open block.
class DimensionPieces : public DimensionExportSink {
public:
    // The pieces arrive one by one while drawDimension runs; exportItemToDrawing puts each into
    // the block that dwgExport.exportBlock names at that moment.
    void exportItem(ItemKind kind, const ItemHeader& item) override { exportItemToDrawing(&item, kind); }
};

double directionOf(const Point3D& from, const Point3D& to) {
    double a = safeAtan2(to.y - from.y, to.x - from.x);
    // Moves the angle from the range of atan2 to 0 up to a full turn: straight down is -1.5708 and
    // becomes 4.7124.
    if (a < 0.0) a += kTwoPi;
    return a;
}

// The definition points of the dimension's kind; false for the kinds that
// are not written (diameter, elevation and any mix of kinds).
bool setDimensionPoints(cad::EntityData& data, const DimensionRecord& r) {
    switch (r.props.flags & DimensionSubKind::Mask) {
    case DimensionSubKind::PointToPoint:
    case DimensionSubKind::ItemLength:
    case DimensionSubKind::Bearing:
        // The three linear kinds share the rotated form, turned to the direction from p2 to p1.
        data.flag[0] = kDimensionRotated;
        data.point[0] = toUnits(r.p2);
        data.point[3] = toUnits(r.p3);
        data.point[4] = toUnits(r.p4);
        data.angle[0] = directionOf(r.p2, r.p1);
        return true;
    case DimensionSubKind::Angular:
        data.flag[0] = kDimensionAngular;
        data.point[0] = toUnits(r.p2);
        data.point[3] = toUnits(r.p1);
        data.point[4] = toUnits(r.p2);
        data.point[5] = toUnits(r.p3);
        return true;
    case DimensionSubKind::Radius: {
        data.flag[0] = kDimensionRadius;
        data.point[5] = toUnits(r.p2);
        // The unit vector from p4 towards p3. When the two coincide it is the zero vector, which
        // avoids a division by zero and leaves the centre at p4.
        Point3D e{r.p3.x - r.p4.x, r.p3.y - r.p4.y, r.p3.z - r.p4.z};
        const double length = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        e = length > kNearZero ? Point3D{e.x / length, e.y / length, e.z / length} : Point3D{};
        // The centre lies one radius from p4 along e: with p4 at (0, 0), p3 at (10, 0) and a
        // radius of 4 it is (4, 0). The same e gives the leader its sign below: from p2 at (0, 0)
        // to p1 at (-3, 0) the projection is -3, written as 3, outwards.
        const Point3D centre{r.p4.x + r.radius * e.x, r.p4.y + r.radius * e.y, 0.0};
        data.point[0] = toUnits(centre);
        // Where the leader starts: its length from the point on the curve,
        // outwards (away from the centre) positive. None when it starts at
        // the centre, which is where a reader without it starts it.
        if (std::hypot(r.p1.x - centre.x, r.p1.y - centre.y) > kNearZero)
            data.real[0] = toUnits(-((r.p1.x - r.p2.x) * e.x + (r.p1.y - r.p2.y) * e.y));
        return true;
    }
    default:
        return false;
    }
}

bool fillDimensionEntity(cad::EntityData& data, const DimensionRecord& r) {
    data.dimStyle = dimensionStyleFor(r);
    // Leaves before the block is begun, so a kind that is not written gets no block either.
    if (!setDimensionPoints(data, r)) return false;
    const DBox& box = r.text.box;
    data.angle[1] = box.angle;
    // The text position is the middle of its box, taken as the mean of the four corners, which
    // holds at any rotation.
    data.point[1] = toUnits(
        Point3D{(box.corner[0].x + box.corner[1].x + box.corner[2].x + box.corner[3].x) / 4.0,
                (box.corner[0].y + box.corner[1].y + box.corner[2].y + box.corner[3].y) / 4.0, 0.0});
    // In a DIMENSION entity this text stands for the measured value, which the reading program
    // fills in.
    data.text = "<>";
    cad::EntityList block;
    if (beginExportBlock(data.block, block, "*DIM", r.props, true, true)) {
        // Opens the way for the pieces: drawDimension hands them to the sink that exportDimensions
        // has installed, and they end up in this block. The pointer is cleared straight after
        // drawing because it refers to a local list.
        dwgExport.exportBlock = &block;
        drawDimension(&r, kDimensionDraw);
        dwgExport.exportBlock = nullptr;
    }
    // The block is ended without an INSERT, unlike the other item blocks, because the DIMENSION
    // entity refers to it through data.block.
    writePreparedEntity(cad::EntityData{}, block, ExportEntityCode::EndBlock, r.props);
    return true;
}

void writeDimension(const DimensionRecord& r) {
    // A copy, so that the DIMENSION entity can take the line colour while the record and its block
    // keep their own properties.
    PropertyBlock p = r.props;
    p.colour = r.lineColour;
    cad::EntityData data;
    if (fillDimensionEntity(data, r)) writePreparedEntity(data, model(), ExportEntityCode::Dimension, p);
}

void exportDimensions(int count) {
    DimensionPieces pieces;
    // The sink and the output target must both be set before the first dimension is drawn. The
    // sink set before is put back at the end, since this one is a local object that ends with the
    // function.
    DimensionExportSink* before = setDimensionExportSink(&pieces);
    setOutputTarget(kOutputDimensionExport);
    walkTable<DimensionRecord>(Kind::Dimension, count, writeDimension);
    restoreOutputTarget();
    setDimensionExportSink(before);
}

}  // namespace

// ---- the shared writers ---------------------------------------------------------------------

void writeTextEntities(const DBText& text, cad::EntityList& list) {
    const int n = text.lines.count;
    if (n <= 0 || !text.hasText()) return;
    const DBox& box = text.box;
    // The direction from the first line towards the last, along the box's side from corner 0 to
    // corner 2. With those at (0, 10) and (0, 0) it is (0, -1), and the perpendicular used further
    // down is (1, 0), the reading direction. A box without height gives a zero vector and puts
    // every line on corner 0.
    Point2D d{box.corner[2].x - box.corner[0].x, box.corner[2].y - box.corner[0].y};
    const double length = std::hypot(d.x, d.y);
    d = length > kNearZero ? Point2D{d.x / length, d.y / length} : Point2D{};
    // t places the base line of the first line; the text height written
    // is the font's, which the import reads back as it is.
    double t = text.font.height;
    // Paper-sized text has a fixed line height; for other text measure supplies the offset of the
    // first base line through t.
    if (text.font.style & kFontPaperSize)
        t = kPaperTextLineHeight;
    else
        const_cast<DBText&>(text).measure(&t);
    const double height = text.font.style & kFontPaperSize ? kPaperTextLineHeight : text.font.height;
    const std::string all = text.text.text() ? text.text.text() : "";
    const Point2D across{-d.y, d.x};
    for (int i = 0; i < n; ++i) {
        const TextLine line = text.lines.line(i);
        // The start is held within the text, since substr throws when it begins past the end. A
        // negative start or length becomes 0, and a length running past the end is cut by substr
        // itself.
        const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(std::max(line.start, 0)),
                                                        all.size());
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(line.length, 0)),
                                                        kMaxTextLine);
        // The lines divide the box height evenly: three lines in a height of 9 with t = 2 have
        // their base lines at 2, 5 and 8 from corner 0.
        const double along = static_cast<double>(i) / n * box.height + t;
        const Point2D p{box.corner[0].x + along * d.x, box.corner[0].y + along * d.y};
        cad::EntityData data;
        data.text = all.substr(start, count);
        data.point[0] = toUnits(Point3D{p.x, p.y, 0.0});
        data.real[0] = toUnits(height);
        data.angle[0] = box.angle;
        data.real[1] = kTextWidthFactor;
        double shift = 0.0;
        // The first point remains at the left end of the base line for every alignment; only the
        // second moves along the reading direction. In a box 8 wide it moves by 8 for right, by 4
        // for centred and not at all for left.
        switch (text.font.alignment) {
        case 1:
            data.flag[2] = kJustifyRight;
            shift = box.width;
            break;
        case 2:
            data.flag[2] = kJustifyCentre;
            shift = box.width / 2.0;
            break;
        default:
            data.flag[2] = kJustifyLeft;
            break;
        }
        data.point[1] = toUnits(Point3D{p.x + shift * across.x, p.y + shift * across.y, 0.0});
        writePreparedEntity(data, list, ExportEntityCode::Text, text.props);
    }
}

void writePolylineEntity(const Point3D* points, int count, const PropertyBlock& properties,
                         cad::EntityList& list, double elevation) {
    // The header has no record behind it, so the properties must be passed; there is nothing to
    // take them from. The vertices belong to this header until SEQEND closes it, so no other
    // entity may be written to the list in between.
    writeExportEntity(nullptr, list, ExportEntityCode::Polyline, &properties, elevation);
    for (int i = 0; i < count; ++i) writeVertexEntity(points[i], list, properties, elevation);
    writePreparedEntity(cad::EntityData{}, list, ExportEntityCode::SeqEnd, properties);
}

void writePolylineEntity(const VertexListItem& polyline, cad::EntityList& list, double elevation) {
    int n = 0;
    const Point3D* points = vertexArray<Point3D>(polyline, n);
    writePolylineEntity(points, n, polyline.props, list, elevation);
}

void writeSampledCurve(const CurveNode* nodes, int count, const PropertyBlock& properties,
                       cad::EntityList& list) {
    writeExportEntity(nullptr, list, ExportEntityCode::Polyline, &properties, noElevation);
    for (int k = 0; k < count; ++k) {
        const CurveNode& c = nodes[k];
        // Each node gives its start, 19 inner samples and its end, 21 vertices in all. Where one
        // node ends at the start of the next, the shared point is written twice.
        writeVertexEntity(c.start, list, properties, noElevation);
        for (double s = kSampleStep; s < kLastSample; s += kSampleStep) {
            const Point2D p = c.pointAt(s);
            writeVertexEntity({p.x, p.y, 0.0}, list, properties, noElevation);
        }
        writeVertexEntity(c.end, list, properties, noElevation);
    }
    writePreparedEntity(cad::EntityData{}, list, ExportEntityCode::SeqEnd, properties);
}

void writeSampledCurve(const VertexListItem& curve, cad::EntityList& list) {
    int n = 0;
    const CurveNode* nodes = vertexArray<CurveNode>(curve, n);
    writeSampledCurve(nodes, n, curve.props, list);
}

void writeArcPolylineBlock(const VertexListItem& arcPolyline, cad::EntityList& list) {
    cad::KitHandle block = 0;
    cad::EntityList members;
    if (beginExportBlock(block, members, "POLYARC", arcPolyline.props, true, false)) {
        int n = 0;
        const ArcVertex* v = vertexArray<ArcVertex>(arcPolyline, n);
        // Vertex k describes the span that leads to it from vertex k - 1, so the loop starts at 1
        // and n vertices give n - 1 spans. Fewer than two leave the block without members.
        for (int k = 1; k < n; ++k) {
            // A straight span has no circle: it is a line between the vertices.
            if (!(v[k].radius > 0.0)) {
                LineItem line;
                line.start = v[k - 1].point;
                line.end = v[k].point;
                writeExportEntity(&line.header, members, ExportEntityCode::Line, &arcPolyline.props,
                                  noElevation);
                continue;
            }
            CircleItem arc;
            arcItemFromArcVertex(v[k - 1], v[k], arc);
            writeExportEntity(&arc.header, members, ExportEntityCode::Arc, &arcPolyline.props, noElevation);
        }
    }
    // The insert goes into the caller's list, which is model space for a plan item and the
    // surrounding block for a member of a block or a section.
    finishExportBlock(block, list, arcPolyline.props);
}

void writeLineRecord(const LineItem& line, cad::EntityList& list, const PropertyBlock* properties) {
    writeExportEntity(&line.header, list, ExportEntityCode::Line, properties, noElevation);
}

void writeArcRecord(const CircleItem& arc, cad::EntityList& list, bool wholeDegrees) {
    // In whole degrees, 10.2 and 10.9 both truncate to 10 and give a full circle, while 0 and 360
    // differ and give an arc. Otherwise the record must be of the arc kind and its angles must
    // differ exactly. The plan's own table uses the first rule, block members the second.
    const bool isArc = wholeDegrees ? std::trunc(arc.startAngle) != std::trunc(arc.endAngle)
                                    : arc.header.kind == Kind::Arc && arc.startAngle != arc.endAngle;
    writeExportEntity(&arc.header, list, isArc ? ExportEntityCode::Arc : ExportEntityCode::Circle, nullptr,
                      noElevation);
}

// ---- the order of the families --------------------------------------------------------------

void exportPlanDrawing() {
    DocumentRecord* doc = currentDocument;
    initExportProgress();
    // Comes before the test for a document, so that the tables are written even when there is
    // none.
    beginDrawingEntities();
    if (!doc) return;

    lockKindTable(Kind::Point);
    // Numbered block names are a prefix and this counter, so a reset starts a family's numbers
    // afresh. It is safe only because the families on either side of a reset use different
    // prefixes; section lines have no reset of their own and share the count of the points.
    dwgExport.blockCounter = 0;
    walkTable<PointItem>(Kind::Point, doc->points.count, writePointBlock);
    unlockKindTable(Kind::Point);
    walkTable<LineItem>(Kind::Line, doc->lines.count, writeLine);
    walkTable<CircleItem>(Kind::Arc, doc->circles.count,
                          [](const CircleItem& c) { writeArcRecord(c, model(), true); });
    lockKindTable(Kind::Text);
    walkTable<DBText>(Kind::Text, doc->texts.count, [](const DBText& t) { writeTextEntities(t, model()); });
    unlockKindTable(Kind::Text);
    dwgExport.blockCounter = 0;
    walkTable<VertexListItem>(Kind::VertexListPlain, doc->vertexLists.count, writeVertexListItem);
    dwgExport.blockCounter = 0;
    walkTable<HatchItem>(Kind::Hatch, doc->hatches.count, writeHatch);
    exportDimensions(doc->dimensions.count);

    exportPlateauOutlines();
    exportLanes();
    exportCrossingItems();
    exportFeatureOutlines();
    dwgExport.blockCounter = 0;
    exportSectionDrawings();
    dwgExport.blockCounter = 0;
    exportContourLines();
    dwgExport.blockCounter = 0;
    exportBlockModels();
    // The definitions have to come before the references, whose inserts need the handles gathered
    // here.
    exportBlockDefinitions();
    exportBlockReferences();
}

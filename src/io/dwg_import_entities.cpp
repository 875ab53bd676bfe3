// The drawing import's conversion of one entity into drawing items, and the
// layer, pen and line style an entity gives its items.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "records/contour_line.h"
#include "database/item_defaults.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/text_records.h"
#include "geometry/spline_items.h"
#include "io/cad_colours.h"
#include "io/dwg_import_internal.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "platform/memory.h"
#include "database/text_layout.h"
#include "platform/units_angle.h"
#include "tools/contour_tools.h"

namespace {

constexpr int kQuestion3D = 8039;
constexpr int kButtonsYesNo = 1;
constexpr int kAnswerYesButton = 2;
constexpr double kCadTolerance = 1e-8;
constexpr std::uint32_t kLowFlags = 0xFFFF;
constexpr std::uint32_t kEnteredContourSubKind = 0x20000;
constexpr std::int32_t kLayerZeroPoint = 100;
constexpr std::int32_t kLayerZeroContour = 101;
constexpr std::int32_t k3DPointLayer = 113;
constexpr std::int32_t kHotspotLayer = 116;
constexpr int kSpotLayerNameText = 9021;  // "H-S"
constexpr int kBottomLeft = 512;
// Box alignments: the row (top, middle, bottom) plus the column (left,
// centre, right).
constexpr int kBoxTop = 0;
constexpr int kBoxMiddle = 256;
constexpr int kBoxBottom = 512;
constexpr int kBoxCentre = 1;
constexpr int kBoxRight = 2;

void setSubKind(PropertyBlock& p, std::uint32_t subKind) { p.flags = (p.flags & kLowFlags) | subKind; }

// The progress step: about fifty reports for a large drawing; Esc pressed
// meanwhile stops the import.
void reportProgress() {
    const double step = dwgImport.progressStep;
    const int count = dwgImport.progressCount;
    const bool report = std::trunc((count - 1) / step) != std::trunc(count / step);
    ++dwgImport.progressCount;
    if (report && checkCancel(dwgImport.progressTotal, dwgImport.progressCount) == kPollCancel)
        dwgImport.cancelled = true;
}

// A line-type record's style index: dashed ones by name, continuous ones 0.
int lineStyleOfLineType(const cad::LineTypeRecord& lineType) {
    return lineType.dashes.empty() ? 0 : lineStyleIndexByName(lineType.name.c_str());
}

// ------------------------------------------------------------------ contour lines

void emitContour(ContourLine& contour, TargetBlock block) {
    emitItem(&contour.header, block);
    freeContourLine(&contour);
}

// ------------------------------------------------------------------ readers

void readLineEntity(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block) {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.start = toMetres(d.point[0]);
    line.end = toMetres(d.point[1]);
    applyEntityProperties(line.props, h);
    if (askFor3D() && std::fabs(line.start.z - line.end.z) < kCadTolerance) {
        ContourLine contour;
        initEnteredContour(contour, line.start.z, false);
        convertSegmentToDinamic(&line, &contour);
        emitContour(contour, block);
        return;
    }
    emitItem(&line.header, block);
}

void readPointEntity(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block) {
    const bool use3D = askFor3D();
    PointItem point;
    initItemFromDefaults(use3D ? Kind::Point : Kind::Hotspot, &point.header, false);
    point.header.kind = Kind::Point;
    if (use3D) setSubKind(point.props, ItemFlag::PointSubKind3);
    point.position = toMetres(d.point[0]);
    applyEntityProperties(point.props, h);
    point.props.layerId = !use3D ? kHotspotLayer : point.position.z == 0.0 ? kLayerZeroPoint : k3DPointLayer;
    emitItem(&point.header, block);
}

void readCircleEntity(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block, bool arc) {
    // The centre lies in the plane of the extrusion; the arc runs
    // counter-clockwise about it.
    const ObjectFrame frame(d.extrusion);
    CircleItem circle;
    initItemFromDefaults(arc ? Kind::Arc : Kind::Circle, &circle.header, false);
    circle.centre = frame.toWorld(toMetres(d.point[0]));
    circle.radius = toMetres(d.real[0]);
    if (arc) {
        circle.startAngle = d.angle[0] * kRadiansToDegrees;
        circle.endAngle = d.angle[1] * kRadiansToDegrees;
        if (circle.startAngle > circle.endAngle) circle.endAngle += 360.0;
        frame.planArc(circle.startAngle, circle.endAngle);
    }
    applyEntityProperties(circle.props, h);
    emitItem(&circle.header, block);
}

// The direction (degrees) of a text's base line at the angle (radians) in
// the plane of its extrusion.
double textDegrees(const ObjectFrame& frame, double radians) {
    return frame.world ? radians * kRadiansToDegrees : frame.planDegrees(radians);
}

// A text item from the text, its reference point (world), angle (degrees),
// height and font alignment; false (nothing made) for an empty text.
bool fillText(DBText& text, const std::string& string, const Point3D& at, double degrees,
              const cad::EntityData& d, int fontAlignment) {
    if (string.empty()) return false;
    initItemFromDefaults(Kind::Text, &text.header, false);
    text.text.assign(string.c_str());
    text.box.setReference(at.x, at.y, 0.0, 0.0, kBottomLeft);
    text.box.setAngleDegrees(degrees);
    text.font.height = toMetres(d.real[0]);
    text.font.alignment = fontAlignment;
    return true;
}

// The justifications of a TEXT: horizontal (group 72) and vertical (73, of an
// ATTRIB 74).
enum class TextAcross { Left, Centre, Right };
enum class TextUpright { Baseline, Bottom, Middle, Top };
constexpr int kJustifyCentre = 1;
constexpr int kJustifyRight = 2;
constexpr int kJustifyAligned = 3;
constexpr int kJustifyMiddle = 4;
constexpr int kJustifyFit = 5;
constexpr int kJustifyBottom = 1;
constexpr int kJustifyVerticalMiddle = 2;
constexpr int kJustifyTop = 3;

// Where a TEXT stands: the point its justification names (world), the base
// line's direction, which point of the text lies on the anchor, and for an
// aligned text the length its base line runs.
struct TextPlacement {
    Point3D anchor{};
    double degrees = 0.0;
    TextAcross across = TextAcross::Left;
    TextUpright upright = TextUpright::Baseline;
    double alignedLength = 0.0;  // 0: the height stays
};

// The vertical justification; a middle-justified text (72 = 4) without one
// is centred both ways.
TextUpright uprightOf(int vertical, int horizontal) {
    switch (vertical) {
    case kJustifyBottom:
        return TextUpright::Bottom;
    case kJustifyVerticalMiddle:
        return TextUpright::Middle;
    case kJustifyTop:
        return TextUpright::Top;
    default:
        return horizontal == kJustifyMiddle ? TextUpright::Middle : TextUpright::Baseline;
    }
}

TextPlacement textPlacement(const cad::EntityData& d, const ObjectFrame& frame, bool attrib) {
    const int horizontal = d.flag[2];
    const int vertical = attrib ? d.flag[4] : d.flag[3];
    TextPlacement p;
    p.anchor = frame.toWorld(toMetres(d.point[0]));
    p.degrees = textDegrees(frame, d.angle[0]);
    if (horizontal == kJustifyAligned || horizontal == kJustifyFit) {
        // The base line runs from the first alignment point to the second;
        // an aligned text is as high as makes it that long, a fitted one
        // keeps its height.
        const Point3D end = frame.toWorld(toMetres(d.point[1]));
        const double length = std::hypot(end.x - p.anchor.x, end.y - p.anchor.y);
        if (length > kCadTolerance) {
            p.degrees = std::atan2(end.y - p.anchor.y, end.x - p.anchor.x) * kRadiansToDegrees;
            if (horizontal == kJustifyAligned) p.alignedLength = length;
        }
        return p;
    }
    if (horizontal == 0 && vertical == 0) return p;
    // Any other justification places the text by the second alignment point.
    p.anchor = frame.toWorld(toMetres(d.point[1]));
    p.across = horizontal == kJustifyCentre || horizontal == kJustifyMiddle ? TextAcross::Centre
               : horizontal == kJustifyRight                                ? TextAcross::Right
                                                                            : TextAcross::Left;
    p.upright = uprightOf(vertical, horizontal);
    return p;
}

// Lays the text out with its box on the placement's anchor. A text on its
// base line has its box top one ascent above the anchor, so that its first
// line stands on the anchor whatever the font's descent: the export writes
// that line's base line back where it was read.
void placeTextBox(DBText& text, const TextPlacement& p) {
    if (p.alignedLength > 0.0 && text.layout(false) && text.box.width > kCadTolerance)
        text.font.height *= p.alignedLength / text.box.width;
    Point3D reference = p.anchor;
    if (p.upright == TextUpright::Baseline) {
        double ascent = 0.0;
        text.measure(&ascent);
        reference.x -= ascent * std::sin(text.box.angle);
        reference.y += ascent * std::cos(text.box.angle);
    }
    const int row = p.upright == TextUpright::Bottom   ? kBoxBottom
                    : p.upright == TextUpright::Middle ? kBoxMiddle
                                                       : kBoxTop;
    const int column = p.across == TextAcross::Centre  ? kBoxCentre
                       : p.across == TextAcross::Right ? kBoxRight
                                                       : 0;
    text.box.setReference(reference.x, reference.y, 0.0, 0.0, row + column);
    text.layout(false);
}

// The point a TEXT on the spot-elevation layer adds: at the text's insertion
// point (world) with the elevation its string starts with.
void addSpotPoint(const DBText& text, const cad::EntityData& d, const Point3D& at, TargetBlock block) {
    if (std::string(text.text.text() ? text.text.text() : "").empty()) return;
    char layerName[LayerNameBytes] = {};
    char spotLayer[LayerNameBytes] = {};
    loadEditionString(kSpotLayerNameText, spotLayer, sizeof spotLayer);
    if (!getLayerName(layerName, text.props.layerId) || std::strcmp(spotLayer, layerName) != 0) return;
    PointItem point;
    initItemFromDefaults(Kind::Point, &point.header, false);
    point.position = {at.x, at.y, toMetres(std::atof(d.text.c_str()))};
    setSubKind(point.props, askFor3D() ? ItemFlag::AppendOnly : ItemFlag::HotspotFlag);
    emitItem(&point.header, block);
}

void readTextEntity(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block, bool attrib) {
    if (attrib && (d.flag[0] & 1)) return;  // an invisible attribute
    // The alignment points and the rotation lie in the plane of the extrusion.
    const ObjectFrame frame(d.extrusion);
    const TextPlacement placement = textPlacement(d, frame, attrib);
    DBText text;
    if (fillText(text, d.text, placement.anchor, placement.degrees, d, mapTextAlignment(d.flag[2]))) {
        applyEntityProperties(text.props, h);
        placeTextBox(text, placement);
        if (!attrib) addSpotPoint(text, d, frame.toWorld(toMetres(d.point[0])), block);
        emitItem(&text.header, block);
    }
}

// The MTEXT string as plain text: \P breaks the line, \~ is a space and the
// escapes \\ \{ \} give their character; braces and the inline format
// codes are dropped: those that run to a semicolon (font, colour, height,
// width, slant, tracking, alignment, paragraph) with their value, and the
// switches of under-, overline and strike-through. A stacked fraction (\S)
// keeps its parts with a slash between them; a code not known stays as it
// stands.
std::string plainMtextString(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    const std::size_t n = raw.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = raw[i];
        if (c == '{' || c == '}') continue;
        if (c != '\\' || i + 1 == n) {
            out += c;
            continue;
        }
        const char code = raw[++i];
        const std::size_t end = std::min(raw.find(';', i + 1), n);
        switch (code) {
        case 'P':
            out += '\n';
            break;
        case '~':
            out += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            out += code;
            break;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            break;
        case 'S':
            for (std::size_t k = i + 1; k < end; ++k) out += raw[k] == '^' || raw[k] == '#' ? '/' : raw[k];
            i = end;
            break;
        case 'f':
        case 'F':
        case 'C':
        case 'c':
        case 'H':
        case 'W':
        case 'Q':
        case 'T':
        case 'A':
        case 'p':
            i = end;
            break;
        default:
            out += c;
            out += code;
            break;
        }
    }
    return out;
}

// The MTEXT string, from its pieces where it has them, as plain text.
std::string mtextString(const cad::EntityData& d) {
    if (d.texts.empty()) return plainMtextString(d.text);
    std::string raw;
    cad::DataStream stream(d);
    std::string piece;
    while (stream.readText(piece)) raw += piece;
    return plainMtextString(raw);
}

void readMtextEntity(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block) {
    static const int kAlignment[9][2] = {{0, 0},   {2, 1},   {1, 2},   {0, 256}, {2, 257},
                                         {1, 258}, {0, 512}, {2, 513}, {1, 514}};
    DBText text;
    const int attachment = d.flag[1];
    const bool known = attachment >= 1 && attachment <= 9;
    // The direction of the text's x axis (group 11, in the world) where the
    // entity has one; else its rotation (group 50, in degrees like TEXT's, in
    // the plane of its extrusion), 0 when that is missing too. The
    // insertion point is in the world.
    const cad::Vec3 axis = d.point[1];
    const bool hasAxis = std::fabs(axis.x) > kCadTolerance || std::fabs(axis.y) > kCadTolerance;
    const double degrees = hasAxis ? std::atan2(axis.y, axis.x) * kRadiansToDegrees
                                   : textDegrees(ObjectFrame(d.extrusion), d.angle[0]);
    if (!fillText(text, mtextString(d), toMetres(d.point[0]), degrees, d,
                  known ? kAlignment[attachment - 1][0] : 0))
        return;
    text.box.setReference(toMetres(d.point[0].x), toMetres(d.point[0].y), toMetres(d.real[1]), 0.0,
                          known ? kAlignment[attachment - 1][1] : kBottomLeft);
    text.box.setAngleDegrees(degrees);
    text.box.invalidate();
    applyEntityProperties(text.props, h);
    emitItem(&text.header, block);
}

void readFilledArea(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block, bool solid) {
    // The corners lie in the plane of the extrusion.
    const ObjectFrame frame(d.extrusion);
    Point3D c[4];
    for (int k = 0; k < 4; ++k) c[k] = frame.toWorld(toMetres(d.point[k]));
    const bool triangle = solid && std::fabs(c[2].x - c[3].x) < kCadTolerance &&
                          std::fabs(c[2].y - c[3].y) < kCadTolerance &&
                          std::fabs(c[2].z - c[3].z) < kCadTolerance;
    std::vector<Point3D> outline = {c[0], c[1], c[3]};
    if (!triangle) outline.push_back(c[2]);
    outline.push_back(c[0]);
    HatchItem area;
    initItemFromDefaults(Kind::Hatch, &area.header, false);
    applyEntityProperties(area.props, h);
    area.fillMode = 1;
    emitFillItem(area, outline, block);
}

void read3DFace(const cad::EntityData& d, const cad::EntityHeader& h, TargetBlock block) {
    if (!askFor3D()) return;
    for (int k = 0; k < 4; ++k) {
        PointItem point;
        initItemFromDefaults(Kind::Point, &point.header, false);
        point.position = toMetres(d.point[k]);
        applyEntityProperties(point.props, h);
        setSubKind(point.props, ItemFlag::AppendOnly);
        if (std::fabs(point.position.z) < kCadTolerance) point.props.layerId = kLayerZeroPoint;
        emitItem(&point.header, block);
    }
}

}  // namespace

void initEnteredContour(ContourLine& contour, double elevation, bool curved) {
    initItemFromDefaults(Kind::ContourLine, &contour.header, false);
    setSubKind(contour.props, kEnteredContourSubKind);
    contour.props.penWidth = 2.0;
    contour.smooth = curved ? 1 : 0;
    contour.level = elevation;
    if (std::fabs(elevation) < kCadTolerance) contour.props.layerId = kLayerZeroContour;
}

bool askFor3D() {
    if (!dwgImport.asked3D && dwgImport.readingNamedBlock) {
        dwgImport.asked3D = true;
        dwgImport.use3DElements = alertQuestion(kButtonsYesNo, kQuestion3D) == kAnswerYesButton;
    }
    return dwgImport.use3DElements && dwgImport.readingNamedBlock;
}

namespace {

const ResolvedLayer& resolvedLayer(cad::KitHandle handle) {
    auto it = dwgImport.resolvedLayers.find(handle);
    if (it != dwgImport.resolvedLayers.end()) return it->second;
    cad::Drawing* d = dwgImport.drawing;
    ResolvedLayer r;
    cad::LayerRecord layer;
    if (cad::layers(d).byHandle(handle, layer)) {
        r.found = true;
        r.pen = cadColorToPen(std::abs(layer.colour));
        r.layerId = layerIdByName(documentLayerName(layer.name).c_str());
        cad::LineTypeRecord layerType;
        if (cad::lineTypes(d).byHandle(layer.lineType, layerType)) r.lineStyle = lineStyleOfLineType(layerType);
    }
    return dwgImport.resolvedLayers.emplace(handle, r).first->second;
}

const ResolvedLineType& resolvedLineType(cad::KitHandle handle) {
    auto it = dwgImport.resolvedLineTypes.find(handle);
    if (it != dwgImport.resolvedLineTypes.end()) return it->second;
    ResolvedLineType r;
    cad::LineTypeRecord lineType;
    if (cad::lineTypes(dwgImport.drawing).byHandle(handle, lineType)) {
        const std::string name = cad::nameKey(lineType.name);
        r.from = name == "BYLAYER"   ? ResolvedLineType::From::Layer
                 : name == "BYBLOCK" ? ResolvedLineType::From::Block
                                     : ResolvedLineType::From::Own;
        if (r.from == ResolvedLineType::From::Own) r.lineStyle = lineStyleOfLineType(lineType);
    }
    return dwgImport.resolvedLineTypes.emplace(handle, r).first->second;
}

}  // namespace

void forgetResolvedProperties() {
    dwgImport.resolvedLayers.clear();
    dwgImport.resolvedLineTypes.clear();
}

void applyEntityProperties(PropertyBlock& p, const cad::EntityHeader& header) {
    const ResolvedLayer& layer = resolvedLayer(header.layer);
    const ResolvedLineType& lineType = resolvedLineType(header.lineType);
    if (header.colour == cad::kColourByLayer)
        p.colour = layer.pen;
    else if (header.colour == cad::kColourByBlock) {
        if (dwgImport.blockPen != -1) p.colour = dwgImport.blockPen;
    } else
        p.colour = cadColorToPen(header.colour);
    if (p.colour < 1 || p.colour > 99) p.colour = 1;
    p.layerId = layer.layerId;
    switch (lineType.from) {
    case ResolvedLineType::From::Layer:
        p.lineStyle = layer.lineStyle;
        break;
    case ResolvedLineType::From::Block:
        p.lineStyle = dwgImport.blockLineStyle;
        break;
    case ResolvedLineType::From::Own:
        p.lineStyle = lineType.lineStyle;
        break;
    }
    p.penWidth = 1.0;
}

void importEntity(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block) {
    reportProgress();
    const int type = header.type;
    if (type != 0 && type == cad::lwpolylineType(dwgImport.drawing)) {
        importLwpolyline(data, header, block);
        return;
    }
    switch (type) {
    case cad::EntityType::Line:
        readLineEntity(data, header, block);
        break;
    case cad::EntityType::Point:
        readPointEntity(data, header, block);
        break;
    case cad::EntityType::Circle:
        readCircleEntity(data, header, block, false);
        break;
    case cad::EntityType::Arc:
        readCircleEntity(data, header, block, true);
        break;
    case cad::EntityType::Spline:
        readSplineEntity(data, header, block);
        break;
    case cad::EntityType::Ellipse:
        readEllipseEntity(data, header, block);
        break;
    case cad::EntityType::Hatch:
        readHatchEntity(data, header, block);
        break;
    case cad::EntityType::Text:
        readTextEntity(data, header, block, false);
        break;
    case cad::EntityType::Attrib:
        readTextEntity(data, header, block, true);
        break;
    case cad::EntityType::MText:
        readMtextEntity(data, header, block);
        break;
    case cad::EntityType::Trace:
        readFilledArea(data, header, block, false);
        break;
    case cad::EntityType::Solid:
        readFilledArea(data, header, block, true);
        break;
    case cad::EntityType::Face3D:
        read3DFace(data, header, block);
        break;
    case cad::EntityType::MLine:
        readMlineEntity(data, header, block);
        break;
    case cad::EntityType::Block:
        if (block) block->base = toMetres(data.point[0]);
        {
            PropertyBlock scratch;
            applyEntityProperties(scratch, header);
            dwgImport.blockPen = scratch.colour;
            dwgImport.blockLineStyle = scratch.lineStyle;
        }
        break;
    case cad::EntityType::EndBlock:
        dwgImport.blockPen = dwgImport.blockLineStyle = -1;
        break;
    case cad::EntityType::Insert:
        importInsert(data, block);
        break;
    case cad::EntityType::Dimension:
        importDimension(data, header, block);
        break;
    case cad::EntityType::Polyline:
        startPolyline(data, header);
        break;
    case cad::EntityType::Vertex:
        addPolylineVertex(data);
        break;
    case cad::EntityType::SeqEnd:
        endPolyline(block);
        break;
    case cad::EntityType::AttDef:    // the template of an attribute: its INSERT's ATTRIB shows it
    case cad::EntityType::Viewport:  // a view of the drawing, not a drawn entity
    case cad::EntityType::Unknown:
        break;
    default:
        skipEntity(type);  // types without a drawing item, named in the message
        break;
    }
}

/*
 * Prepares dimension records for drawing and keeps them up to date with the terrain and the
 * document's units. updateDimension first settles the marker kind, colours and state that the
 * sub-kind demands and then has the text laid out; the refresh functions change a height or unit
 * and go through it again. The marker tables turn a marker kind into a length factor and into
 * classes that the drawing code branches on, with fixed answers while exporting. The small vector
 * functions at the end return harmless values for degenerate input, so callers need no checks of
 * their own.
 */
#include "database/dimension_records.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/item_replacement.h"
#include "database/record_copies.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "database/dimension_text.h"
#include "geometry/dimension_helpers.h"
#include "geometry/segment_pair_intersection.h"
#include "terrain/terrain_elevation.h"

namespace {

constexpr double kTiny = 1e-8;
constexpr double kEraseMargin = 0.05;
// One factor for all kinds, because the drawing code gives an exported dimension the same
// arrowhead whatever its marker kind.
constexpr double kExportFactor = 1.75;

bool exporting() { return currentOutputTarget() == kOutputDimensionExport; }

// Gives the marker length as a multiple of the marker size: size 4 means 2 for kind 5, 7 for kind
// 9 and 4 for a kind not listed.
double markerFactor(int kind) {
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 12:
    case 13:
    case 14:
        return 0.5;
    case 8:
    case 9:
    case 10:
        return 1.75;
    case 11:
        return 0.23315;
    default:
        return 1.0;
    }
}

// The point of the circle of centre c and radius r at the angle (degrees).
Point2D arcPoint(const Point3D& c, double r, double degrees) {
    const double a = degrees * kDegToRad;
    return Point2D{c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// Two elevations that read the same (two non-numbers as well).
bool sameElevation(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// An elevation dimension of an earlier operation whose terrain height
// changed is kept for Undo: a copy with the new height, laid out again, goes
// in and the record is retired under the operation's serial.
void replaceElevationDimension(int index, double z, std::int32_t serial) {
    DimensionRecord* stored = tableRecord<DimensionRecord>(currentDocument->dimensions, index);
    if (!stored) return;
    DimensionRecord copy;
    copyItemRecord(&copy.header, &stored->header);
    copy.p1.z = z;
    updateDimension(&copy, false, 0.0, 0.0, true);
    // The old picture is erased from the unchanged record before the copy takes its place.
    redrawItem(&stored->header, kDrawErase, kEraseMargin);
    // Drawing on insertion is switched off so that the redraw at the end is the one that shows the
    // result; the previous setting is put back straight after the insertion.
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    const long at = item_replacement::insertReplacement(&copy.header, index, serial);
    drawOnInsert = savedDraw;
    releaseItemBuffers(&copy.header);
    // The copy is drawn, or the record again when the copy found no room.
    redrawItem(copy.header.kind, at >= 0 ? static_cast<int>(at) : index, kDrawNormal, kEraseMargin);
}

// Erases, re-reads and draws one elevation dimension.
void refreshOneElevation(DimensionRecord& d) {
    // Erasing has to come before the height and layout change, while the record still describes
    // what is on the screen.
    redrawItem(&d.header, 0, kEraseMargin);
    d.p1.z = getElevationAt(Point2D{d.p1.x, d.p1.y}, 1);
    updateDimension(&d, false, 0.0, 0.0, true);
    redrawItem(&d.header, 1, kEraseMargin);
}

}  // namespace

void initDimensionRecord(DimensionRecord* record) {
    if (!record) return;
    *record = DimensionRecord{};
    record->header.kind = Kind::Dimension;
}

double dimensionArrowFactor(int markerKind, double markerSize) {
    return markerSize * (exporting() ? kExportFactor : markerFactor(markerKind));
}

int dimensionMarkerFitClass(int markerKind) {
    if (exporting()) return 1;
    switch (markerKind) {
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
    case 10:
        return 1;
    case 4:
    case 5:
    case 6:
    case 11:
    case 12:
    case 13:
    case 14:
        return 2;
    default:
        return 0;
    }
}

// The class tells the drawing code how a line meets the marker: 0 runs to the tip, 1 leaves the
// marker's length free, 2 does so and adds a tail on the far side, 3 draws two parallel lines, and
// 4 runs on past the end. Null gives 0.
int dimensionMarkerShapeClass(const DimensionRecord* record) {
    if (!record || exporting()) return 0;
    switch (record->markerKind) {
    case 2:
    case 3:
    case 9:
    case 10:
        return 1;
    case 5:
    case 6:
    case 12:
    case 13:
        return 2;
    case 14:
        return 3;
    case 4:
    case 11:
        return 4;
    default:
        return 0;
    }
}

bool isLinkedDimension(std::uint32_t flags) {
    using namespace DimensionSubKind;
    // Any of the four other bits cancels the link, so ItemLength together with Static is not
    // linked.
    return (flags & (ItemLength | Bearing)) != 0 && (flags & (Static | Diameter | Radius | PointToPoint)) == 0;
}

void updateDimension(DimensionRecord* record, bool useTextPoint, double textX, double textY, bool centreText) {
    if (!record) return;
    using namespace DimensionSubKind;
    const std::uint32_t sub = dimensionSubKind(record->props.flags);
    const bool known = isLinearSubKind(sub) || sub == Diameter || sub == Radius || sub == Angular ||
                       sub == Elevation;
    // A record of no known sub-kind stays as it is.
    if (!known) return;
    // The pointed tag is kept for linear dimensions only. This runs before the switch, where an
    // elevation dimension gets its benchmark in any case.
    if (!isLinearSubKind(sub) && record->markerKind == DimensionMarker::PointedTag)
        record->markerKind = DimensionMarker::OpenArrow;
    switch (sub) {
    case Diameter:
        centreText = true;
        break;
    case Radius:
        record->state &= ~DimensionState::MarkersOutside;
        break;
    case PointToPoint:
    case ItemLength:
    case Bearing:
        // Mode 2 is centred text, which the drawing code places between the tag's two lines.
        if (record->markerKind == DimensionMarker::PointedTag) setDimensionMode(record, 2);
        break;
    case Elevation:
        record->lineColour = record->markerColour;
        record->markerKind = DimensionMarker::Benchmark;
        centreText = true;
        break;
    case Angular:
        break;
    default:
        return;
    }
    // Comes last, so that the layout sees the marker kind, mode and state set above.
    layoutDimensionText(record, useTextPoint, textX, textY, centreText);
}

bool dimensionLineEnds(const DimensionRecord* record, Point2D& a, Point2D& b) {
    if (!record) return false;
    const DimensionRecord& d = *record;
    // Both ends are filled in before any later return, so a false result still leaves p1 and p2 in
    // them. True means they were moved out past the markers.
    a = Point2D{d.p1.x, d.p1.y};
    b = Point2D{d.p2.x, d.p2.y};
    if (!(d.state & DimensionState::MarkersOutside)) return false;
    const double L = dimensionArrowFactor(d.markerKind, d.markerSize);
    if (d.header.kind == Kind::Dimension) {
        // Each end moves 1.5 marker lengths outward: p1 (0, 0), p2 (10, 0) and L 2 give (-3, 0)
        // and (13, 0).
        const Point2D e = normalizeVector2D(Point2D{a.x - b.x, a.y - b.y});
        a = Point2D{a.x + 1.5 * L * e.x, a.y + 1.5 * L * e.y};
        b = Point2D{b.x - 1.5 * L * e.x, b.y - 1.5 * L * e.y};
        return true;
    }
    if (d.header.kind != Kind::DimensionVariant) return false;
    if (L > d.radius || d.radius <= kTiny) {
        // Along the tangents: clockwise at p1, counter-clockwise at p2.
        const Point2D t1 = normalizeVector2D(Point2D{d.p1.y - d.p3.y, -(d.p1.x - d.p3.x)});
        const Point2D t2 = normalizeVector2D(Point2D{-(d.p2.y - d.p3.y), d.p2.x - d.p3.x});
        a = Point2D{a.x + 1.5 * L * t1.x, a.y + 1.5 * L * t1.y};
        b = Point2D{b.x + 1.5 * L * t2.x, b.y + 1.5 * L * t2.y};
        return true;
    }
    // With L equal to the radius the marker spans 60 degrees, so each end moves 90 degrees along
    // the circle.
    const double delta = 1.5 * markerSweepRadians(L, d.radius) * kRadToDeg;
    a = arcPoint(d.p3, d.radius, d.startAngle - delta);
    b = arcPoint(d.p3, d.radius, d.endAngle + delta);
    return true;
}

bool dimensionArc(const DimensionRecord* record, Point3D& centre, double& radius, double& startDeg,
                  double& endDeg) {
    if (!record || record->header.kind != Kind::DimensionVariant) return false;
    centre = record->p3;
    radius = record->radius;
    startDeg = record->startAngle;
    endDeg = record->endAngle;
    return true;
}

void refreshElevationDimensions() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const std::int32_t serial = doc->currentSerial;
    // Only the records there before are looked at: a copy goes in at the end
    // of the table, or into a free slot, with the operation's serial.
    const int count = doc->dimensions.count;
    for (int i = 0; i < count; ++i) {
        DimensionRecord* d = tableRecord<DimensionRecord>(doc->dimensions, i);
        if (!d || d->header.state <= 0 || !isItemVisible(&d->props)) continue;
        if (!(d->props.flags & DimensionSubKind::Elevation)) continue;
        // Records of the current operation are changed in place. A copy that went into a free slot
        // further on has this serial too, so it is not replaced a second time.
        if (d->header.serial == serial) {
            refreshOneElevation(*d);
            continue;
        }
        const double z = getElevationAt(Point2D{d->p1.x, d->p1.y}, 1);
        // NaN is unequal to itself, so a plain comparison would replace a dimension with a NaN
        // height on every refresh.
        if (!sameElevation(z, d->p1.z)) replaceElevationDimension(i, z, serial);
    }
}

void refreshElevationDimension(int index) {
    // Only the low 24 bits select the record: 0x1000005 means 5. The sub-kind is not tested here,
    // so the index must be that of an elevation dimension.
    const int wanted = index & 0xffffff;
    forEachRecord(ItemTable::Dimensions, [wanted](ItemHeader& h, int i) {
        if (i == wanted) refreshOneElevation(recordAs<DimensionRecord>(h));
    });
}

void updateAllDimensionUnits() {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return;
    forEachRecord(ItemTable::Dimensions, [doc](ItemHeader& h, int) {
        DimensionRecord& d = recordAs<DimensionRecord>(h);
        // The units are copied into the record before the layout is renewed; nothing is redrawn
        // here.
        d.lengthUnitCode = doc->dimensionLengthUnit;
        d.angleUnitCode = doc->dimensionAngleUnit;
        updateDimension(&d, false, 0.0, 0.0, true);
    });
}

void offsetAlongSegment(Point2D a, Point2D b, Point2D& out, double distance, int mode) {
    const Point2D u = normalizeVector2D(Point2D{b.x - a.x, b.y - a.y});
    // Mode 2 goes on past b, other modes go back towards a: a (0, 0), b (10, 0) and distance 3
    // give (13, 0) or (7, 0).
    const double s = mode == 2 ? distance : -distance;
    out = Point2D{b.x + s * u.x, b.y + s * u.y};
}

Point2D scaleVector2D(Point2D v, double factor) { return Point2D{v.x * factor, v.y * factor}; }

double vectorLength2D(Point2D v) { return std::hypot(v.x, v.y); }

Point2D normalizeVector2D(Point2D v) {
    const double len = vectorLength2D(v);
    // Negated so that a NaN length also ends here and gives the zero vector.
    if (!(len > kTiny)) return Point2D{0.0, 0.0};
    return Point2D{v.x / len, v.y / len};
}

double markerSweepRadians(double chord, double radius) {
    if (!(radius > kTiny) || !std::isfinite(chord)) return 0.0;
    // The angle whose chord has the given length: a chord equal to the radius gives 60 degrees.
    // The clamp keeps asin in its domain, so a chord longer than the diameter gives half a turn
    // and not NaN.
    return 2.0 * std::asin(std::clamp(chord / (2.0 * radius), -1.0, 1.0));
}

#include "tools/item_settings_tools.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include <type_traits>

#include "app/tool_palette.h"
#include "contours/section_recalculation.h"
#include "database/item_defaults.h"
#include "database/layers.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "database/text_item.h"
#include "database/text_records.h"
#include "database/window_selection.h"
#include "editing/selection_apply.h"
#include "geometry/element_ref.h"
#include "platform/alerts.h"
#include "records/contour_line.h"
#include "records/feature_records.h"
#include "records/item_records.h"
#include "roads/lane_records.h"
#include "tools/item_picking.h"
#include "ui/selection_attribute_record.h"

namespace {

constexpr int kBeepPick = 2;
constexpr int kBeepLocked = 20;
constexpr double kTolerance = 1e-8;
constexpr std::uint32_t kSectionLineBit = ItemFlag::PointSubKind1;
constexpr std::uint32_t kLaneKindBits = LaneSegmentFlag::Road | LaneSegmentFlag::Path;

// ---- the item under the point ---------------------------------------------------------------

// The picked item as the tools see it: the kind that stands for it (kind)
// and where its record lies (tableKind, index). They differ for a hotspot,
// which lives in the point table.
struct Target {
    int kind = 0;
    int tableKind = 0;
    int index = -1;
};

// The one item under the point; false (beep 2) for none or several.
bool pickOneItem(Point2D point, Target& target) {
    ItemReference found;
    if (pickItemsAtPoint(point, found, PickFilter::NormalOrSelected) != 1) {
        beepTimes(kBeepPick);
        return false;
    }
    target.kind = target.tableKind = found.kind;
    target.index = found.index;
    return true;
}

std::uint32_t flagsOf(ItemHeader* record) {
    const PropertyBlock* p = getItemPropPtr(record);
    return p ? p->flags : 0;
}

// A hotspot point counts as a hotspot; a section line as its section
// drawing when it has one.
void substituteKind(Target& t, ItemHeader* record) {
    if (t.kind == Kind::Point && (flagsOf(record) & ItemFlag::HotspotFlag) != 0) {
        t.kind = Kind::Hotspot;
    } else if (t.kind == Kind::Line && (flagsOf(record) & kSectionLineBit) != 0) {
        const int section = findSectionRecordOfLine(t.index);
        if (section >= 0) t.kind = t.tableKind = Kind::SectionDrawing, t.index = section;
    }
}

// The road (22) or path (23) that a lane segment belongs to by its bits; 0
// for neither.
int laneSegmentKind(const DBLaneSegment& segment) {
    switch (segment.props.flags & kLaneKindBits) {
    case LaneSegmentFlag::Road:
        return Kind::Road;
    case LaneSegmentFlag::Path:
        return Kind::Path;
    default:
        return 0;
    }
}

const DBLaneSegment* laneSegmentAt(DBLane& lane, int index) {
    if (index < 0 || index >= lane.segments.usedCount()) return nullptr;
    return lane.segments.elementAt(index);
}

// The tool palette shows the family of the kind, with the member chosen in
// it, and its notification makes that family's tool current.
void selectFamilyOfKind(int kind) {
    const int family = selectionCategoryOfKind(kind);
    if (family > 0 && toolPalette) toolPalette->selectChild(family, toolPaletteChildValue(family), true);
}

// Holds the lock of an item table while a tool reads one of its records.
class TableLock {
public:
    explicit TableLock(int kind) : kind_(kind) { lockKindTable(kind_); }
    ~TableLock() { release(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    void release() {
        if (held_) unlockKindTable(kind_);
        held_ = false;
    }

private:
    int kind_;
    bool held_ = true;
};

// ---- defaults -------------------------------------------------------------------------------

// The flags word travels with no settings record.
void clearFlagsWord(CommonSettings& c) { c.flagsEqual = false; }

// Fills the record from the document's default record of the kind, read
// as its item type.
template <class Item, class Settings>
void fromDefaultRecord(int kind, Settings& settings) {
    ElementRef record;
    if (!record.createOfKind(kind) || !record.held()) return;
    settingsOfItem(recordAs<Item>(*record.held()), settings);
    clearFlagsWord(settings.common);
}

// The common attributes alone, from the default's property block.
template <class Item>
void commonFromDefaultRecord(int kind, CommonSettings& settings) {
    ElementRef record;
    if (!record.createOfKind(kind) || !record.held()) return;
    settingsOfItem(recordAs<Item>(*record.held()).props, settings);
    clearFlagsWord(settings);
}

// The road or path defaults as a new lane segment of that kind takes them.
template <class Settings>
void fromLaneSegmentDefaults(int kind, Settings& settings) {
    ElementRef record;
    if (!record.createOfKind(Kind::LaneSegment) || !record.held()) return;
    DBLaneSegment& segment = recordAs<DBLaneSegment>(*record.held());
    if (!segment.setRoadOrPath(kind) || !segment.applyDefaults()) return;
    settingsOfItem(segment, settings);
    clearFlagsWord(settings.common);
}

// ---- merging --------------------------------------------------------------------------------

// Drops an applied value that the item holds already.
template <class T>
void dropSame(bool& applied, const T& value, bool itemHas, const T& itemValue) {
    if (!applied || !itemHas) return;
    bool same = false;
    if constexpr (std::is_floating_point_v<T>)
        same = std::fabs(value - itemValue) <= kTolerance;
    else
        same = value == itemValue;
    if (same) applied = false;
}

// Font names agree without regard to case.
void dropSameFace(bool& applied, const char (&face)[kFaceBytes], bool itemHas,
                  const char (&itemFace)[kFaceBytes]) {
    if (applied && itemHas && strncasecmp(face, itemFace, kFaceBytes - 1) == 0) applied = false;
}

template <class Lane>
void mergeLaneValues(Lane& a, const Lane& item) {
    dropUnchangedCommon(a.common, item.common);
    dropSame(a.maxSlopeEqual, a.maxSlope, item.maxSlopeEqual, item.maxSlope);
    dropSame(a.minSlopeEqual, a.minSlope, item.minSlopeEqual, item.minSlope);
    dropSame(a.widthEqual, a.width, item.widthEqual, item.width);
}

// Merges by the common attributes alone.
template <class Settings>
void mergeCommonOnly(Settings& apply, const Settings& item) {
    dropUnchangedCommon(apply.common, item.common);
}
void mergeCommonOnly(CommonSettings& apply, const CommonSettings& item) { dropUnchangedCommon(apply, item); }

void merge(TextSettings& a, const TextSettings& i) { mergeTextSettings(a, i); }
void merge(FillSettings& a, const FillSettings& i) { mergeFillSettings(a, i); }
void merge(DimensionSettings& a, const DimensionSettings& i) { mergeDimensionSettings(a, i); }
void merge(RoadSettings& a, const RoadSettings& i) { mergeRoadSettings(a, i); }
void merge(PathSettings& a, const PathSettings& i) { mergePathSettings(a, i); }
void merge(BlockModelSettings& a, const BlockModelSettings& i) { mergeBlockModelSettings(a, i); }
void merge(PlateauSettings& a, const PlateauSettings& i) { mergePlateauSettings(a, i); }
void merge(ContourSettings& a, const ContourSettings& i) { mergeContourSettings(a, i); }
template <class Settings>
void merge(Settings& a, const Settings& i) {
    mergeCommonOnly(a, i);
}

// ---- tool 908 -------------------------------------------------------------------------------

// What the object-settings tool applies: the defaults of the kind reduced
// against the item's own values, applied under the record's kind.
template <class Settings>
struct ObjectChange {
    int applyKind = 0;
    Settings apply;
};

// The defaults of defaultsKind less what the item (its values gathered by
// ownValues) holds already.
template <class Settings, class Own>
ObjectChange<Settings> reducedDefaults(int applyKind, int defaultsKind, Own ownValues) {
    ObjectChange<Settings> change;
    change.applyKind = applyKind;
    settingsFromDefaults(defaultsKind, change.apply);
    Settings item;
    ownValues(item);
    merge(change.apply, item);
    return change;
}

// The item becomes the only selected item.
void selectOnly(const Target& t) {
    deselectAll();
    selectItem(t.tableKind, t.index);
}

// The palette takes the family first: its choice cancels the tool, and a
// cancel with items selected clears the selection, which must end on the
// changed item.
template <class Settings>
void applyChange(const Target& t, TableLock& lock, const ObjectChange<Settings>& change) {
    lock.release();
    selectFamilyOfKind(change.applyKind);
    selectOnly(t);
    applySettingsToSelection(change.applyKind, change.apply, true);
}

// The kinds whose only settings are the common ones.
bool hasCommonSettingsOnly(int kind) {
    switch (kind) {
    case Kind::Line:
    case Kind::Freehand:
    case Kind::Polyline:
    case Kind::Spline:
    case Kind::SiteBoundary:
    case Kind::Hotspot:
        return true;
    default:
        return false;
    }
}

// The change for every kind with a settings record; false (the item only
// selected) for one without.
// The change of an item of the kind that reads its own values as Item,
// against the defaults of defaultsKind.
template <class Settings, class Item>
void applyItemDefaults(const Target& t, const ItemHeader& record, TableLock& lock, int defaultsKind) {
    applyChange(t, lock, reducedDefaults<Settings>(t.kind, defaultsKind, [&](Settings& s) {
                    settingsOfItem(recordAs<Item>(record), s);
                }));
}

// A lane changes as the road or path its first segment belongs to; false
// for a lane of neither.
bool applyLaneDefaults(const Target& t, ItemHeader& record, TableLock& lock) {
    const DBLaneSegment* first = laneSegmentAt(recordAs<DBLane>(record), 0);
    const int laneKind = first ? laneSegmentKind(*first) : 0;
    auto fromFirst = [&](auto& s) { settingsOfItem(*first, s); };
    if (laneKind == Kind::Road)
        applyChange(t, lock, reducedDefaults<RoadSettings>(laneKind, laneKind, fromFirst));
    if (laneKind == Kind::Path)
        applyChange(t, lock, reducedDefaults<PathSettings>(laneKind, laneKind, fromFirst));
    return laneKind != 0;
}

// Circles, arcs and arc polylines take the common attributes of the arc
// defaults; the radius stays.
void applyArcDefaults(const Target& t, const ItemHeader& record, TableLock& lock) {
    auto change = reducedDefaults<ArcSettings>(Kind::Arc, Kind::Arc, [&](ArcSettings& s) {
        if (t.kind == Kind::ArcPolyline)
            settingsOfItem(recordAs<VertexListItem>(record).props, s.common);
        else
            settingsOfItem(recordAs<CircleItem>(record), s);
    });
    change.apply.radiusEqual = false;
    applyChange(t, lock, change);
}

// The change for every kind with a settings record; false (the item only
// selected) for one without.
bool applyDefaultsToItem(const Target& t, ItemHeader* record, TableLock& lock) {
    const int kind = t.kind;
    if (hasCommonSettingsOnly(kind)) {
        const PropertyBlock* own = getItemPropPtr(record);
        if (!own) return false;
        applyChange(t, lock, reducedDefaults<CommonSettings>(kind, kind, [&](CommonSettings& s) {
                        settingsOfItem(*own, s);
                    }));
        return true;
    }
    switch (kind) {
    case Kind::Point:
        applyItemDefaults<PointSettings, PointItem>(t, *record, lock, kind);
        return true;
    case Kind::Circle:
    case Kind::Arc:
    case Kind::ArcPolyline:
        applyArcDefaults(t, *record, lock);
        return true;
    case Kind::SectionDrawing:
        applyItemDefaults<SectionSettings, SectionDrawingItem>(t, *record, lock, kind);
        return true;
    case Kind::Text:
        applyItemDefaults<TextSettings, DBText>(t, *record, lock, kind);
        return true;
    case Kind::Hatch:
        applyItemDefaults<FillSettings, HatchItem>(t, *record, lock, kind);
        return true;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        applyItemDefaults<DimensionSettings, DimensionRecord>(t, *record, lock, Kind::Dimension);
        return true;
    case Kind::BlockModel:
        applyItemDefaults<BlockModelSettings, BlockModelItem>(t, *record, lock, kind);
        return true;
    case Kind::Plateau:
        // The slope editor keeps the selected plateau's slopes before they change.
        saveSelectedPlateauSlopes();
        applyItemDefaults<PlateauSettings, PlateauItem>(t, *record, lock, kind);
        return true;
    case Kind::HousePlot:
        applyItemDefaults<HousePlotSettings, HousePlotItem>(t, *record, lock, kind);
        return true;
    case Kind::ContourLine:
        applyItemDefaults<ContourSettings, ContourLine>(t, *record, lock, kind);
        return true;
    case Kind::Lane:
        return applyLaneDefaults(t, *record, lock);
    default:
        return false;
    }
}

bool onLockedLayer(ItemHeader* record) {
    const PropertyBlock* p = getItemPropPtr(record);
    return p && isLayerLocked(p->layerId);
}

}  // namespace

// ---- defaults records -----------------------------------------------------------------------

void settingsFromDefaults(int kind, CommonSettings& settings) {
    switch (kind) {
    case Kind::Line:
        commonFromDefaultRecord<LineItem>(kind, settings);
        break;
    case Kind::Polyline:
    case Kind::Spline:
    case Kind::Freehand:
        commonFromDefaultRecord<VertexListItem>(kind, settings);
        break;
    case Kind::SiteBoundary:
        commonFromDefaultRecord<BoundaryItem>(kind, settings);
        break;
    case Kind::Hotspot: {
        // Hotspots are points with a default record of their own.
        PointItem hotspot;
        initItemFromDefaults(Kind::Hotspot, &hotspot.header, false);
        settingsOfItem(hotspot.props, settings);
        clearFlagsWord(settings);
        break;
    }
    default:
        break;
    }
}

void settingsFromDefaults(int kind, PointSettings& settings) {
    if (kind == Kind::Point) fromDefaultRecord<PointItem>(kind, settings);
}
void settingsFromDefaults(int kind, ArcSettings& settings) {
    if (kind == Kind::Arc) fromDefaultRecord<CircleItem>(kind, settings);
}
void settingsFromDefaults(int kind, TextSettings& settings) {
    if (kind == Kind::Text) fromDefaultRecord<DBText>(kind, settings);
}
void settingsFromDefaults(int kind, FillSettings& settings) {
    if (kind != Kind::Hatch) return;
    fromDefaultRecord<HatchItem>(kind, settings);
    clearFlagsWord(settings.fill);
    clearFlagsWord(settings.frame);
}
void settingsFromDefaults(int kind, DimensionSettings& settings) {
    if (kind == Kind::Dimension || kind == Kind::DimensionVariant)
        fromDefaultRecord<DimensionRecord>(Kind::Dimension, settings);
}
void settingsFromDefaults(int kind, SectionSettings& settings) {
    if (kind == Kind::SectionDrawing) fromDefaultRecord<SectionDrawingItem>(kind, settings);
}
void settingsFromDefaults(int kind, RoadSettings& settings) {
    if (kind == Kind::Road) fromLaneSegmentDefaults(kind, settings);
}
void settingsFromDefaults(int kind, PathSettings& settings) {
    if (kind == Kind::Path) fromLaneSegmentDefaults(kind, settings);
}
void settingsFromDefaults(int kind, BlockModelSettings& settings) {
    if (kind != Kind::BlockModel) return;
    fromDefaultRecord<BlockModelItem>(kind, settings);
    clearFlagsWord(settings.roof);
}
void settingsFromDefaults(int kind, PlateauSettings& settings) {
    if (kind == Kind::Plateau) fromDefaultRecord<PlateauItem>(kind, settings);
}
void settingsFromDefaults(int kind, HousePlotSettings& settings) {
    if (kind == Kind::HousePlot) fromDefaultRecord<HousePlotItem>(kind, settings);
}
void settingsFromDefaults(int kind, ContourSettings& settings) {
    if (kind == Kind::ContourLine) fromDefaultRecord<ContourLine>(kind, settings);
}

// ---- merge routines -------------------------------------------------------------------------

void mergeTextSettings(TextSettings& a, const TextSettings& item) {
    dropUnchangedCommon(a.common, item.common);
    dropSame(a.alignmentEqual, a.alignment, item.alignmentEqual, item.alignment);
    dropSame(a.anchorEqual, a.anchor, item.anchorEqual, item.anchor);
    dropSame(a.sizeEqual, a.size, item.sizeEqual, item.size);
    dropSame(a.angleEqual, a.angle, item.angleEqual, item.angle);
    dropSameFace(a.faceEqual, a.face, item.faceEqual, item.face);
}

void mergeFillSettings(FillSettings& a, const FillSettings& item) {
    dropUnchangedCommon(a.common, item.common);
    dropUnchangedCommon(a.fill, item.fill);
    dropUnchangedCommon(a.frame, item.frame);
    dropSame(a.fillModeEqual, a.fillMode, item.fillModeEqual, item.fillMode);
    dropSame(a.frameModeEqual, a.frameMode, item.frameModeEqual, item.frameMode);
    dropSame(a.areaTextEqual, a.areaText, item.areaTextEqual, item.areaText);
    dropSame(a.distanceEqual, a.distance, item.distanceEqual, item.distance);
    dropSame(a.angleEqual, a.angle, item.angleEqual, item.angle);
}

void mergeDimensionSettings(DimensionSettings& a, const DimensionSettings& item) {
    dropUnchangedCommon(a.common, item.common);
    dropSame(a.textColourEqual, a.textColour, item.textColourEqual, item.textColour);
    dropSame(a.lineColourEqual, a.lineColour, item.lineColourEqual, item.lineColour);
    dropSame(a.markerColourEqual, a.markerColour, item.markerColourEqual, item.markerColour);
    dropSame(a.textPositionEqual, a.textPosition, item.textPositionEqual, item.textPosition);
    dropSame(a.witnessModeEqual, a.witnessMode, item.witnessModeEqual, item.witnessMode);
    dropSame(a.staticEqual, a.isStatic, item.staticEqual, item.isStatic);
    dropSame(a.textSizeEqual, a.textSize, item.textSizeEqual, item.textSize);
    dropSame(a.markerSizeEqual, a.markerSize, item.markerSizeEqual, item.markerSize);
    dropSame(a.witnessLengthEqual, a.witnessLength, item.witnessLengthEqual, item.witnessLength);
    dropSame(a.witnessGapEqual, a.witnessGap, item.witnessGapEqual, item.witnessGap);
    dropSame(a.markerKindEqual, a.markerKind, item.markerKindEqual, item.markerKind);
    dropSameFace(a.faceEqual, a.face, item.faceEqual, item.face);
}

void mergeRoadSettings(RoadSettings& a, const RoadSettings& item) {
    mergeLaneValues(a, item);
    dropSame(a.slantUpEqual, a.slantUp, item.slantUpEqual, item.slantUp);
    dropSame(a.slantDownEqual, a.slantDown, item.slantDownEqual, item.slantDown);
    dropSame(a.makeSlopesEqual, a.makeSlopes, item.makeSlopesEqual, item.makeSlopes);
}

void mergePathSettings(PathSettings& a, const PathSettings& item) { mergeLaneValues(a, item); }

void mergeBlockModelSettings(BlockModelSettings& a, const BlockModelSettings& item) {
    dropUnchangedCommon(a.common, item.common);
    dropUnchangedCommon(a.roof, item.roof);
    dropSame(a.roofTypeEqual, a.roofType, item.roofTypeEqual, item.roofType);
    dropSame(a.wallHeightEqual, a.wallHeight, item.wallHeightEqual, item.wallHeight);
    dropSame(a.pitchAngleEqual, a.pitchAngle, item.pitchAngleEqual, item.pitchAngle);
}

void mergePlateauSettings(PlateauSettings& a, const PlateauSettings& item) {
    dropUnchangedCommon(a.common, item.common);
    dropSame(a.slantUpEqual, a.slantUp, item.slantUpEqual, item.slantUp);
    dropSame(a.slantDownEqual, a.slantDown, item.slantDownEqual, item.slantDown);
    dropSame(a.elevationEqual, a.elevation, item.elevationEqual, item.elevation);
}

void mergeContourSettings(ContourSettings& a, const ContourSettings& item) {
    dropUnchangedCommon(a.common, item.common);
    dropSame(a.elevationEqual, a.elevation, item.elevationEqual, item.elevation);
    dropSameFace(a.labelFaceEqual, a.labelFace, item.labelFaceEqual, item.labelFace);
    dropSame(a.labelColourEqual, a.labelColour, item.labelColourEqual, item.labelColour);
    dropSame(a.labelSizeEqual, a.labelSize, item.labelSizeEqual, item.labelSize);
}

// ---- the tools ------------------------------------------------------------------------------

void takeSettingsFromItem(Point2D point) {
    Target t;
    if (!pickOneItem(point, t)) return;
    TableLock lock(t.tableKind);
    ItemHeader* record = itemRecordPtr(t.tableKind, t.index);
    if (!record) return;
    substituteKind(t, record);
    record = itemRecordPtr(t.tableKind, t.index);
    if (!record) return;
    int familyKind = t.kind;
    if (t.kind == Kind::Lane) {
        // The segment under the point decides, road or path.
        DBLane& lane = recordAs<DBLane>(*record);
        std::int32_t segmentId = -1, segmentIndex = -1;
        lane.hitTest(point, segmentId, segmentIndex);
        const DBLaneSegment* segment = laneSegmentAt(lane, segmentIndex);
        if (!segment) return;
        segment->storeAsDefaults();
        familyKind = laneSegmentKind(*segment);
    } else {
        setDefaultsFromItem(record);
    }
    // The record is read: the palette's choice may start a tool that inserts.
    lock.release();
    if (familyKind != 0) selectFamilyOfKind(familyKind);
}

void objectSettingsTool(Point2D point) {
    Target t;
    if (!pickOneItem(point, t)) return;
    TableLock lock(t.tableKind);
    ItemHeader* record = itemRecordPtr(t.tableKind, t.index);
    if (!record) return;
    if (onLockedLayer(record)) {
        beepTimes(kBeepLocked);
        return;
    }
    substituteKind(t, record);
    record = itemRecordPtr(t.tableKind, t.index);
    if (!record) return;
    if (!applyDefaultsToItem(t, record, lock)) {
        lock.release();
        selectOnly(t);
        beepTimes(kBeepPick);
    }
}

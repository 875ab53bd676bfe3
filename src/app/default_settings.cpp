/*
 * Moves default settings through one block of bytes, the global preferences: factory values are
 * written into it, it is applied to the current document, and the document's values are stored
 * back into it. Default item records pass through their codecs at fixed places in the block. Plain
 * settings are driven by tables of block place and document field, which applySettings and
 * storeSettings walk in opposite directions. A change between metric and imperial compares the
 * block with freshly made factory blocks of both systems. The two commands at the end ask first,
 * change the block in memory and save it last.
 */
#include "app/default_settings.h"

#include <cstring>
#include <initializer_list>
#include <memory>

#include "app/autosave.h"
#include "app/preferences.h"
#include "contours/contour_set.h"
#include "database/block_model_records.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/hatch_helpers.h"
#include "records/item_codecs.h"
#include "records/contour_codecs.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "geometry/dimension_helpers.h"
#include "planview/drawing_grid.h"
#include "roads/lane_records.h"
#include "platform/alerts.h"

namespace {

constexpr int kAskSetAsDefault = 8037;
constexpr int kAskRestoreFactory = 8038;
constexpr int kButtonsYesNo = 1;
// Layers 111 to 124 exist in every document; a higher id is a layer the
// user made in one document only.
constexpr std::int32_t kLastDefaultLayer = 124;
// In the stored text default the box starts at this offset and the font follows the box;
// putTextDefault and applyTextDefault both count from it.
constexpr std::size_t kTextHeadSize = ItemHeaderFileSize + PropertyBlockFileSize;

// A little-endian window of `size` bytes starting at `at`. Offsets given to a codec count from the
// start of the window, not of the block, which is why the codecs here are called with 0 or with
// offsets inside the record.
RecordWriter blockWriter(PreferencesBlock& block, std::size_t at, std::size_t size) {
    RecordWriter whole(block.data(), kPreferencesSize, ByteOrder::Little);
    return whole.sub(at, size);
}

// The reading twin of blockWriter; byte order and window must match it, or stored values come back
// changed.
RecordReader blockReader(const PreferencesBlock& block, std::size_t at, std::size_t size) {
    RecordReader whole(block.data(), kPreferencesSize, ByteOrder::Little);
    return whole.sub(at, size);
}

// The record's own file size sets how many bytes are overwritten from `at` on, so a record that
// grows needs more room at its place in the block.
template <class T>
void putRecord(PreferencesBlock& block, std::size_t at, const T& record) {
    RecordWriter w = blockWriter(block, at, recordFileSize(record));
    encodeRecord(record, w);
}

// Reads a stored record over a constructed one. The stored kind is not
// trusted: the record is of the kind its place in the block says.
template <class T>
bool getRecord(const PreferencesBlock& block, std::size_t at, T& record, ItemKind kind) {
    RecordReader r = blockReader(block, at, recordFileSize(record));
    // On failure the record must not be used: the callers here pass it on or write it back only
    // after true.
    if (!decodeRecord(r, record)) return false;
    // The kind given by the caller wins over the stored one. The hotspot default relies on this:
    // it is stored as Kind::Hotspot and read back as Kind::Point.
    record.header.kind = kind;
    return true;
}

// The text defaults: head, box and font of a text record; its string and
// lines are not kept.
void putTextDefault(PreferencesBlock& block, const DBText& text) {
    // One window spans head, box and font in that order, and applyTextDefault reads the same
    // layout. followUnitSystem reaches the font alone through pref::TextDefaultFont, so that place
    // must keep naming the same bytes.
    RecordWriter w = blockWriter(block, pref::TextDefaultHead, kTextHeadSize + DBoxFileSize + DFontFileSize);
    putItemHeader(w, 0, text.header);
    putPropertyBlock(w, ItemHeaderFileSize, text.props);
    putDBox(w, kTextHeadSize, text.box);
    putDFont(w, kTextHeadSize + DBoxFileSize, text.font);
}

// Text needs its own function because it is stored in parts by putTextDefault instead of as a
// whole record by putRecord.
void putFactoryText(PreferencesBlock& block, bool imperial) {
    DBText text;
    setFactoryDefaults(&text.header, Kind::Text, imperial);
    putTextDefault(block, text);
}

// Only the header's address and the kind reach setFactoryDefaults, so T must be the record type
// that belongs to `kind`. One type may serve several kinds: CircleItem stands for both Arc and
// Circle, PointItem for Point and Hotspot.
template <class T>
void putFactoryRecord(PreferencesBlock& block, std::size_t at, ItemKind kind, bool imperial) {
    T record;
    setFactoryDefaults(&record.header, kind, imperial);
    putRecord(block, at, record);
}

// The factory records in their order of making; the road and path settings
// follow from the widths of their records.
void putFactoryRecords(PreferencesBlock& block, bool imperial) {
    putFactoryRecord<BoundaryItem>(block, pref::BoundaryDefault, Kind::SiteBoundary, imperial);
    putFactoryRecord<SectionDrawingItem>(block, pref::SectionDrawingDefault, Kind::SectionDrawing, imperial);
    putFactoryRecord<PointItem>(block, pref::PointDefault, Kind::Point, imperial);
    putFactoryRecord<ContourLine>(block, pref::ContourLineDefault, Kind::ContourLine, imperial);
    putFactoryRecord<HousePlotItem>(block, pref::HousePlotDefault, Kind::HousePlot, imperial);
    putFactoryRecord<PlateauItem>(block, pref::PlateauDefault, Kind::Plateau, imperial);
    RoadItem road;
    setFactoryDefaults(&road.header, Kind::Road, imperial);
    putRecord(block, pref::RoadDefault, road);
    // Two side-slope angles in degrees, then two lengths taken from the factory road width: a
    // width of 10 would give 20 and 6. The road's defaults must be set before this line, since it
    // reads road.width.
    const double roadSettings[4] = {45.0, 45.0, 2.0 * road.width, 0.6 * road.width};
    // Four doubles in a row, 8 bytes apart: the angles at +0 and +8, the lengths at +16 and +24.
    // kRealFields and kUnitLengthFields spell out the same offsets, so a new order here must be
    // carried over to both.
    for (std::size_t k = 0; k < 4; ++k) block.setF64(pref::RoadSettings + 8 * k, roadSettings[k]);
    PathItem path;
    setFactoryDefaults(&path.header, Kind::Path, imperial);
    putRecord(block, pref::PathDefault, path);
    // Twice the factory path width, so a width of 3 would store 6. It is a copy made once: a later
    // change of the path width does not move it.
    block.setF64(pref::PathSetting, 2.0 * path.width);
    putFactoryRecord<PointItem>(block, pref::HotspotDefault, Kind::Hotspot, imperial);
    putFactoryRecord<BlockModelItem>(block, pref::BlockModelDefault, Kind::BlockModel, imperial);
    putFactoryRecord<LineItem>(block, pref::LineDefault, Kind::Line, imperial);
    putFactoryRecord<CircleItem>(block, pref::ArcDefault, Kind::Arc, imperial);
    putFactoryRecord<CircleItem>(block, pref::CircleDefault, Kind::Circle, imperial);
    putFactoryRecord<VertexListItem>(block, pref::SplineDefault, Kind::Spline, imperial);
    putFactoryRecord<VertexListItem>(block, pref::PolylineDefault, Kind::Polyline, imperial);
    putFactoryRecord<VertexListItem>(block, pref::FreehandDefault, Kind::Freehand, imperial);
    putFactoryText(block, imperial);
    putFactoryRecord<HatchItem>(block, pref::FillDefault, Kind::Hatch, imperial);
    // Dimensions are kept in a compact form, not as a full DimensionRecord; applyDimensionDefault
    // expands it again.
    DimensionDefaults dimension;
    setFactoryDimensionDefaults(&dimension, imperial);
    putRecord(block, pref::DimensionDefault, dimension);
}

// ---- the unit system of the defaults ------------------------------------------------------

// A value that still holds the factory value of the old unit system takes
// the new system's; one the user set stays. True when it changed.
template <class V>
bool followFactory(V& value, V before, V after) {
    // The comparison is exact. With 10 as the old factory value and 30 as the new, a stored 10
    // becomes 30 and a stored 12 stays. A user who typed exactly 10 cannot be told from one who
    // left it alone, so that 10 changes too. Equal factory values report no change, which spares a
    // needless write.
    if (value != before || before == after) return false;
    value = after;
    return true;
}

// Returns a reference, so one accessor serves to read the field in the old and new factory records
// and to write it in the current one. The lambdas passed for it must capture nothing, or they
// would not convert to this pointer type.
template <class T>
using LengthOf = double& (*)(T&);

// Each length of `now` followed from the old factory value to the new one.
template <class T>
bool followLengths(T& now, T& was, T& will, std::initializer_list<LengthOf<T>> lengths) {
    bool changed = false;
    // The |= on bool evaluates its right side even when `changed` is already true. A
    // short-circuiting || in its place would stop updating after the first length that changed.
    for (LengthOf<T> length : lengths) changed |= followFactory(length(now), length(was), length(will));
    return changed;
}

// The lengths of the default record at `at`, each followed from the old
// factory block to the new one.
template <class T>
void followRecordLengths(PreferencesBlock& block, const PreferencesBlock& before, const PreferencesBlock& after,
                         std::size_t at, ItemKind kind, std::initializer_list<LengthOf<T>> lengths) {
    T now, was, will;
    // All three records must decode; if one fails, the default in the block stays as it was.
    if (!getRecord(block, at, now, kind) || !getRecord(before, at, was, kind) ||
        !getRecord(after, at, will, kind))
        return;
    // Written back only when a length changed. The whole record is encoded again, with the other
    // fields as read and the kind set to `kind`.
    if (followLengths(now, was, will, lengths)) putRecord(block, at, now);
}

// A part of the block kept by its own codec: the text default's font, the
// drawing grid.
template <class T>
struct BlockPart {
    // Place and length of the part in the block. The two codecs are then called with offset 0,
    // because they see just this window.
    std::size_t at;
    std::size_t size;
    void (*get)(RecordReader&, std::size_t, T&);
    void (*put)(RecordWriter&, std::size_t, const T&);

    T read(const PreferencesBlock& block) const {
        T value;
        RecordReader r = blockReader(block, at, size);
        get(r, 0, value);
        return value;
    }
};

// The counterpart of followRecordLengths for parts without an encodeRecord of their own use here:
// the same three-way comparison, with the codec pair taken from `part`. The part's other fields
// are written back as they were read.
template <class T>
void followPartLengths(PreferencesBlock& block, const PreferencesBlock& before, const PreferencesBlock& after,
                       const BlockPart<T>& part, std::initializer_list<LengthOf<T>> lengths) {
    T now = part.read(block), was = part.read(before), will = part.read(after);
    if (!followLengths(now, was, will, lengths)) return;
    RecordWriter w = blockWriter(block, part.at, part.size);
    part.put(w, 0, now);
}

// The plain lengths of the block: contour interval and labels, and the
// crossing and rounding settings that follow the road and path widths.
constexpr std::size_t kUnitLengthFields[] = {pref::ContourInterval, pref::ContourLabelHeight,
                                             pref::RoadSettings + 16, pref::RoadSettings + 24,
                                             pref::PathSetting};

// `imperial` names the new system. There are just two sets of factory values, so the old one is
// its opposite, and calling this without a real change of system would compare against the wrong
// old values.
void followUnitSystem(PreferencesBlock& block, bool imperial) {
    auto before = std::make_unique<PreferencesBlock>();
    auto after = std::make_unique<PreferencesBlock>();
    writeFactorySettings(*before, !imperial);
    writeFactorySettings(*after, imperial);
    // Each field is judged alone. If the user changed the road width but not the lengths derived
    // from it, those lengths still move to the new factory values and are not worked out again
    // from the user's width.
    for (std::size_t at : kUnitLengthFields) {
        double value = block.f64(at);
        if (followFactory(value, before->f64(at), after->f64(at))) block.setF64(at, value);
    }
    // A unit number, not a length, but it follows the same rule: a unit the user picked for
    // dimensions stays.
    std::int32_t dimensionUnit = block.i32(pref::DimensionLengthUnit);
    if (followFactory(dimensionUnit, before->i32(pref::DimensionLengthUnit),
                      after->i32(pref::DimensionLengthUnit)))
        block.setI32(pref::DimensionLengthUnit, dimensionUnit);
    followPartLengths<GridSettings>(block, *before, *after,
                                    {pref::GridSettings, GridSettingsFileSize, getGridSettings,
                                     putGridSettings},
                                    {[](GridSettings& g) -> double& { return g.step1; },
                                     [](GridSettings& g) -> double& { return g.step2; }});
    followPartLengths<DFont>(block, *before, *after, {pref::TextDefaultFont, DFontFileSize, getDFont, putDFont},
                             {[](DFont& f) -> double& { return f.height; }});
    // The three lengths and the font height sit in one compact record, so one changed length is
    // enough to write the record back, while a length the user set keeps its value in it.
    followRecordLengths<DimensionDefaults>(block, *before, *after, pref::DimensionDefault, Kind::Dimension,
                                           {[](DimensionDefaults& d) -> double& { return d.witnessLength; },
                                            [](DimensionDefaults& d) -> double& { return d.witnessGap; },
                                            [](DimensionDefaults& d) -> double& { return d.markerSize; },
                                            [](DimensionDefaults& d) -> double& { return d.font.height; }});
    // Circle and arc share a record type but have separate places, so a radius set for one does
    // not keep the other from following.
    followRecordLengths<CircleItem>(block, *before, *after, pref::CircleDefault, Kind::Circle,
                                    {[](CircleItem& c) -> double& { return c.radius; }});
    followRecordLengths<CircleItem>(block, *before, *after, pref::ArcDefault, Kind::Arc,
                                    {[](CircleItem& c) -> double& { return c.radius; }});
    followRecordLengths<HatchItem>(block, *before, *after, pref::FillDefault, Kind::Hatch,
                                   {[](HatchItem& h) -> double& { return h.spacing; }});
    // Only the width is followed here; the two lengths derived from it are separate doubles,
    // already handled by the kUnitLengthFields loop above.
    followRecordLengths<RoadItem>(block, *before, *after, pref::RoadDefault, Kind::Road,
                                  {[](RoadItem& r) -> double& { return r.width; }});
    followRecordLengths<PathItem>(block, *before, *after, pref::PathDefault, Kind::Path,
                                  {[](PathItem& p) -> double& { return p.width; }});
    followRecordLengths<BlockModelItem>(block, *before, *after, pref::BlockModelDefault, Kind::BlockModel,
                                        {[](BlockModelItem& m) -> double& { return m.wallHeight; }});
}

// ---- block to document ---------------------------------------------------------------------

template <class T>
void applyRecord(std::size_t at, ItemKind kind) {
    // A record that does not decode is skipped and sets no default. Just the header's address is
    // handed on, so `kind` has to match T.
    T record;
    if (getRecord(preferences, at, record, kind)) setDefaultsFromItem(&record.header);
}

void applyTextDefault() {
    DBText text;
    RecordReader r = blockReader(preferences, pref::TextDefaultHead,
                                 kTextHeadSize + DBoxFileSize + DFontFileSize);
    getItemHeader(r, 0, text.header);
    getPropertyBlock(r, ItemHeaderFileSize, text.props);
    getDBox(r, kTextHeadSize, text.box);
    getDFont(r, kTextHeadSize + DBoxFileSize, text.font);
    // One check covers all four reads, so a partly read text never becomes the default.
    if (!r.ok()) return;
    text.header.kind = Kind::Text;
    // The corners are recalculated from the box just read, and this has to come before the record
    // is handed on as the default.
    text.box.calcCorners();
    setDefaultsFromItem(&text.header);
}

void applyDimensionDefault() {
    DimensionDefaults compact;
    RecordReader r = blockReader(preferences, pref::DimensionDefault, DimensionDefaultsFileSize);
    if (!decodeRecord(r, compact)) return;
    DimensionRecord dimension;
    // The block holds the compact form, while setDefaultsFromItem takes an item header, so the
    // full record is rebuilt first. The kind is set after the expansion, so it is Dimension
    // whatever the block held.
    expandDimensionDefaults(&dimension, &compact);
    dimension.header.kind = Kind::Dimension;
    setDefaultsFromItem(&dimension.header);
}

void applyDefaultRecords(DocumentRecord& doc) {
    BoundaryItem boundary;
    if (getRecord(preferences, pref::BoundaryDefault, boundary, Kind::SiteBoundary))
        setDefaultsFromItem(&boundary.header);
    applyRecord<SectionDrawingItem>(pref::SectionDrawingDefault, Kind::SectionDrawing);
    applyRecord<PointItem>(pref::PointDefault, Kind::Point);
    applyRecord<ContourLine>(pref::ContourLineDefault, Kind::ContourLine);
    applyRecord<PlateauItem>(pref::PlateauDefault, Kind::Plateau);
    applyRecord<HousePlotItem>(pref::HousePlotDefault, Kind::HousePlot);
    applyRecord<RoadItem>(pref::RoadDefault, Kind::Road);
    applyRecord<PathItem>(pref::PathDefault, Kind::Path);
    // The hotspot default is a point record that carries the hotspot flag;
    // the flag routes it to the hotspot default.
    PointItem hotspot;
    // Both the factory and the store path write this record with Kind::Hotspot; asking for
    // Kind::Point replaces that kind, and the flag added below is what tells it from the ordinary
    // point default.
    if (getRecord(preferences, pref::HotspotDefault, hotspot, Kind::Point)) {
        hotspot.props.flags |= ItemFlag::HotspotFlag;
        setDefaultsFromItem(&hotspot.header);
    }
    BlockModelItem blockModel;
    if (getRecord(preferences, pref::BlockModelDefault, blockModel, Kind::BlockModel)) {
        setDefaultsFromItem(&blockModel.header);
        // These values live twice in the document: in the block model default just set and in its
        // settings. They are copied together from the same record, so both agree after an apply;
        // if the record does not decode, neither is touched.
        doc.settings.blockModelWallHeight = blockModel.wallHeight;
        doc.settings.blockModelPitch = blockModel.pitchAngle;
        doc.settings.blockModelRoofColour = blockModel.props2.colour;
        doc.settings.blockModelWallColour = blockModel.props.colour;
    }
    applyRecord<VertexListItem>(pref::SplineDefault, Kind::Spline);
    applyRecord<VertexListItem>(pref::FreehandDefault, Kind::Freehand);
    applyRecord<LineItem>(pref::LineDefault, Kind::Line);
    applyRecord<VertexListItem>(pref::PolylineDefault, Kind::Polyline);
    applyRecord<CircleItem>(pref::ArcDefault, Kind::Arc);
    applyRecord<CircleItem>(pref::CircleDefault, Kind::Circle);
    applyTextDefault();
    applyRecord<HatchItem>(pref::FillDefault, Kind::Hatch);
    applyDimensionDefault();
}

// The view, 3D and contour switches the document keeps, by their byte in
// the block's row of twelve.
struct SwitchField {
    // Exactly one of the two member pointers is set in a row: inRecord for a byte of the document
    // itself, inSettings for one of its settings. A row with both null would make switchOf follow
    // a null member pointer.
    std::size_t at;
    std::uint8_t DocumentRecord::*inRecord;
    std::uint8_t DocumentSettings::*inSettings;
};
// A row added here is both applied and stored, since applySettings and storeSettings walk the same
// table. The number after ViewSwitches is the byte's position in the row of twelve, counted from
// 0.
constexpr SwitchField kSwitchFields[] = {
    {pref::ViewSwitches + 3, nullptr, &DocumentSettings::showContourLabels},
    {pref::ViewSwitches + 7, nullptr, &DocumentSettings::view3DHousePlots},
    {pref::ViewSwitches + 8, &DocumentRecord::roadsIn3DModel, nullptr},
    {pref::ViewSwitches + 9, nullptr, &DocumentSettings::view3DPaths},
    {pref::ViewSwitches + 10, &DocumentRecord::plateausIn3DModel, nullptr},
    {pref::AlignSections, nullptr, &DocumentSettings::alignSections},
    {pref::ScanLabelSwitch, &DocumentRecord::readoutShowXY, nullptr},
};

// Returns a reference so that the same lookup serves writing in applySettings and reading in
// storeSettings.
std::uint8_t& switchOf(DocumentRecord& doc, const SwitchField& f) {
    return f.inRecord ? doc.*f.inRecord : doc.settings.*f.inSettings;
}

// The settings that are plain values, as pairs of block field and document
// field. The document keeps its units as: length unit, second word, length
// decimals, angle decimals, angle unit.
struct IntField {
    // A function instead of a member pointer, because several targets are array elements or
    // members of a nested struct, which a plain member pointer cannot name.
    std::size_t at;
    std::int32_t* (*in)(DocumentRecord&);
};
// unitWords[1] has no row, so these tables neither apply nor store it. Values pass unchecked in
// both directions; a setting that needs limits belongs in kBoundedIntFields.
const IntField kIntFields[] = {
    {pref::LengthUnit, [](DocumentRecord& d) { return &d.settings.unitWords[0]; }},
    {pref::LengthDecimals, [](DocumentRecord& d) { return &d.settings.unitWords[2]; }},
    {pref::AngleDecimals, [](DocumentRecord& d) { return &d.settings.unitWords[3]; }},
    {pref::AngleUnit, [](DocumentRecord& d) { return &d.settings.unitWords[4]; }},
    {pref::DialogDecimals, [](DocumentRecord& d) { return &d.dialogDecimals; }},
    {pref::DimensionLengthUnit, [](DocumentRecord& d) { return &d.dimensionLengthUnit; }},
    {pref::DimensionLengthDecimals, [](DocumentRecord& d) { return &d.dimensionLengthDecimals; }},
    {pref::DimensionAngleUnit, [](DocumentRecord& d) { return &d.dimensionAngleUnit; }},
    {pref::DimensionAngleDecimals, [](DocumentRecord& d) { return &d.dimensionAngleDecimals; }},
    {pref::ContourLabelSpacing, [](DocumentRecord& d) { return &d.settings.contourLabelStep; }},
    {pref::PlanPaperColour, [](DocumentRecord& d) { return &d.paper.plan; }},
    {pref::ViewPaperColour, [](DocumentRecord& d) { return &d.paper.view3D; }},
};
// The settings of the scan label, of new sections and of contour labels
// that their settings dialogs edit, with the values a document can use: a
// value of the block outside them leaves the new document's own.
struct BoundedIntField {
    // Both limits are inclusive. They are tested on the way into the document only; storeSettings
    // writes the document's value as it is, and a value out of range is then refused at the next
    // apply.
    std::size_t at;
    std::int32_t* (*in)(DocumentRecord&);
    std::int32_t lowest;
    std::int32_t highest;
};
// For example, a stored ScanLabelValue of -1 is taken, while 7 lies above 4 and leaves the
// document's readoutDecimals unchanged.
const BoundedIntField kBoundedIntFields[] = {
    {pref::SectionAnchor, [](DocumentRecord& d) { return &d.settings.anchorMode; }, 1, 3},
    // Negative: no read-out; at most the decimals menu's 4.
    {pref::ScanLabelValue, [](DocumentRecord& d) { return &d.readoutDecimals; }, -1, 4},
    {pref::ContourLabelStyle, [](DocumentRecord& d) { return &d.settings.contourLabelColour; }, 1, 99},
};
struct RealField {
    std::size_t at;
    double DocumentSettings::*in;
};
// The road lengths at RoadSettings + 16 and + 24 have no row, so they stay in the block and an
// apply or store passes them by.
constexpr RealField kRealFields[] = {
    {pref::ContourInterval, &DocumentSettings::contourStep},
    {pref::TiltStep, &DocumentSettings::tiltStep},
    {pref::TurnStep, &DocumentSettings::azimuthStep},
    {pref::ContourLabelHeight, &DocumentSettings::contourLabelHeight},
    // The side-slope angles new roads take (degrees): a document that kept
    // 0 would give every road flat side faces that never meet the ground.
    {pref::RoadSettings, &DocumentSettings::roadSlantUp},
    {pref::RoadSettings + 8, &DocumentSettings::roadSlantDown},
};

// The order matters towards the end: the contour label colour, height and face must be in
// doc.settings before takeContourLabelSettings hands them to the labels.
void applySettings(DocumentRecord& doc) {
    for (const IntField& f : kIntFields) *f.in(doc) = preferences.i32(f.at);
    for (const RealField& f : kRealFields) doc.settings.*f.in = preferences.f64(f.at);
    for (const SwitchField& f : kSwitchFields) switchOf(doc, f) = preferences.u8(f.at);
    for (const BoundedIntField& f : kBoundedIntFields) {
        const std::int32_t value = preferences.i32(f.at);
        if (value >= f.lowest && value <= f.highest) *f.in(doc) = value;
    }
    // A contour label colour that names no pen gives way to the labels' own.
    if (doc.settings.contourLabelColour < 1 || doc.settings.contourLabelColour > 99)
        doc.settings.contourLabelColour = doc.contourLabelDefaults.colour;
    doc.settings.metricFlag = preferences.u8(pref::MetricFlag);
    // The place named DisplayChoice holds contourQuality; storeSettings uses the same pairing, so
    // the two must change together.
    doc.settings.contourQuality = preferences.u8(pref::DisplayChoice);
    const std::string face = preferences.text(pref::ContourLabelFont, 32);
    // Clearing the whole array first ends a short name with zeros and removes the tail of a longer
    // earlier one. The copy takes its length from the block's text, so the array must be large
    // enough for what the 32-wide field yields.
    std::memset(doc.settings.contourLabelFace, 0, sizeof doc.settings.contourLabelFace);
    std::memcpy(doc.settings.contourLabelFace, face.data(), face.size());
    // The labels drawn take the contour label settings the document keeps.
    takeContourLabelSettings(doc.contourLabelDefaults, doc.settings);
    GridSettings grid;
    // The grid is set only after a complete read; otherwise the document keeps the grid it has.
    RecordReader r = blockReader(preferences, pref::GridSettings, GridSettingsFileSize);
    getGridSettings(r, 0, grid);
    if (r.ok()) documentGrid(&doc)->set(grid, false);
}

// ---- document to block ---------------------------------------------------------------------

// A record read from the document's defaults without an item id; its lists
// are released before the block keeps it, so the block holds no storage.
template <class T>
void storeRecord(std::size_t at, ItemKind kind, void (*freeLists)(T*), std::int32_t userLayerFallback) {
    // `freeLists` is null for record types with nothing to release here. `userLayerFallback` is
    // the layer stored in place of a user-made one; 0 turns that replacement off.
    T record;
    initItemFromDefaults(kind, &record.header, false);
    // With a fallback of 117, a line default on layer 130 is stored on 117, while one on layer 124
    // keeps its layer. Without this, a new document could be given a default on a layer it does
    // not have.
    if (userLayerFallback != 0 && record.props.layerId > kLastDefaultLayer)
        record.props.layerId = userLayerFallback;
    // The record is encoded while its lists still exist, and they are freed afterwards; the two
    // steps must not be swapped, because the encoder reads the record.
    putRecord(preferences, at, record);
    if (freeLists) freeLists(&record);
}

void storeTextDefault() {
    DBText text;
    initItemFromDefaults(Kind::Text, &text.header, false);
    // The same layer rule as in storeRecord, with 122 as the fallback for text.
    if (text.props.layerId > kLastDefaultLayer) text.props.layerId = 122;
    putTextDefault(preferences, text);
}

void storeDimensionDefault() {
    DimensionRecord dimension;
    initItemFromDefaults(Kind::Dimension, &dimension.header, false);
    DimensionDefaults compact;
    compactDimensionDefaults(&dimension, &compact);
    // The layer is corrected in the compact record, since that is the one written to the block;
    // the expanded record is dropped.
    if (compact.props.layerId > kLastDefaultLayer) compact.props.layerId = 124;
    putRecord(preferences, pref::DimensionDefault, compact);
}

// Each place and kind must pair up with those in putFactoryRecords and applyDefaultRecords. The
// last argument is the fallback layer; arc and circle share 119. The boundary is taken straight
// from the document's own record instead of being built by initItemFromDefaults.
void storeDefaultRecords(DocumentRecord& doc) {
    putRecord(preferences, pref::BoundaryDefault, doc.defaultBoundary);
    storeRecord<SectionDrawingItem>(pref::SectionDrawingDefault, Kind::SectionDrawing, freeSectionDrawing, 0);
    storeRecord<PointItem>(pref::PointDefault, Kind::Point, nullptr, 0);
    storeRecord<ContourLine>(pref::ContourLineDefault, Kind::ContourLine, freeContourLine, 0);
    storeRecord<PlateauItem>(pref::PlateauDefault, Kind::Plateau, freePlateauRecord, 0);
    storeRecord<HousePlotItem>(pref::HousePlotDefault, Kind::HousePlot, freeHousePlotRecord, 0);
    storeRecord<RoadItem>(pref::RoadDefault, Kind::Road, freeRoadRecord, 0);
    storeRecord<PathItem>(pref::PathDefault, Kind::Path, freePathRecord, 0);
    storeRecord<PointItem>(pref::HotspotDefault, Kind::Hotspot, nullptr, 116);
    storeRecord<BlockModelItem>(pref::BlockModelDefault, Kind::BlockModel, freeBlockModelRecord, 0);
    storeRecord<VertexListItem>(pref::SplineDefault, Kind::Spline, freeVertexList, 120);
    storeRecord<VertexListItem>(pref::FreehandDefault, Kind::Freehand, freeVertexList, 113);
    storeRecord<LineItem>(pref::LineDefault, Kind::Line, nullptr, 117);
    storeRecord<VertexListItem>(pref::PolylineDefault, Kind::Polyline, freeVertexList, 118);
    storeRecord<CircleItem>(pref::ArcDefault, Kind::Arc, nullptr, 119);
    storeRecord<CircleItem>(pref::CircleDefault, Kind::Circle, nullptr, 119);
    storeTextDefault();
    storeRecord<HatchItem>(pref::FillDefault, Kind::Hatch, freeHatchRecord, 123);
    storeDimensionDefault();
}

// The mirror of applySettings, without its range checks. It changes the block in memory only;
// saving is left to the caller.
void storeSettings(DocumentRecord& doc) {
    for (const IntField& f : kIntFields) preferences.setI32(f.at, *f.in(doc));
    for (const RealField& f : kRealFields) preferences.setF64(f.at, doc.settings.*f.in);
    for (const SwitchField& f : kSwitchFields) preferences.setU8(f.at, switchOf(doc, f));
    for (const BoundedIntField& f : kBoundedIntFields) preferences.setI32(f.at, *f.in(doc));
    preferences.setU8(pref::MetricFlag, doc.settings.metricFlag);
    preferences.setU8(pref::DisplayChoice, doc.settings.contourQuality);
    preferences.setText(pref::ContourLabelFont, 32, doc.settings.contourLabelFace);
    GridSettings grid;
    documentGrid(&doc)->getSettings(grid);
    RecordWriter w = blockWriter(preferences, pref::GridSettings, GridSettingsFileSize);
    putGridSettings(w, 0, grid);
}

}  // namespace

// followUnitSystem builds its comparison blocks with this function. Changing a factory value
// therefore also changes what counts as untouched: a preference still holding the former value no
// longer matches and is treated as the user's own.
void writeFactorySettings(PreferencesBlock& block, bool imperial) {
    setFactoryPreferences(block, imperial);
    putFactoryRecords(block, imperial);
}

// Replaces the values in the global block without saving them or applying them to a document.
void loadDefaultSettings() { writeFactorySettings(preferences, factoryDefaultsImperial()); }

void followDefaultUnitSystem(PreferencesBlock& block, LengthUnitType before, LengthUnitType after) {
    // Only a crossing between the systems counts. A change from one metric unit to another leaves
    // both flags false, and so does a unit that belongs to neither system.
    const bool toImperial = isMetricLengthUnit(before) && isImperialLengthUnit(after);
    const bool toMetric = isImperialLengthUnit(before) && isMetricLengthUnit(after);
    // When only toMetric holds, toImperial is false, which is exactly the argument that asks for
    // metric values.
    if (toImperial || toMetric) followUnitSystem(block, toImperial);
}

// Does nothing without a current document. The document passed on is the current one, while
// setDefaultsFromItem is given no document at all, so the two must not be separated.
void applyDefaultSettingsToDocument() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    applySettings(*doc);
    applyDefaultRecords(*doc);
}

bool takeDefaultRoadSlantsWhereUnset(DocumentRecord& doc) {
    DocumentSettings& settings = doc.settings;
    const double up = preferences.f64(pref::RoadSettings);
    const double down = preferences.f64(pref::RoadSettings + 8);
    // Unset means that both angles are exactly 0. A document with 0 up and 30 down counts as set
    // and stays as it is; defaults that are both 0 have nothing to give.
    if (settings.roadSlantUp != 0.0 || settings.roadSlantDown != 0.0 || (up == 0.0 && down == 0.0))
        return false;
    settings.roadSlantUp = up;
    settings.roadSlantDown = down;
    // Segments already in the document carry their own angles, so changing the settings alone
    // would not reach them.
    for (int i = 0; i < doc.lanes.count; ++i) {
        DBLane* lane = keyedTableRecord<DBLane>(doc.lanes, i);
        // A null lane ends the inner loop at once and the search goes on with the next lane.
        for (std::int32_t k = 0; lane && k < lane->segments.usedCount(); ++k) {
            DBLaneSegment* s = lane->segments.elementAt(k);
            // The same both-zero test is made per segment: one with 0 and 0 takes, say, 45 and 45,
            // while one with 0 and 30 is kept, as are segments without the Road flag.
            if (!s || !(s->props.flags & LaneSegmentFlag::Road) || s->slantUp != 0.0 || s->slantDown != 0.0)
                continue;
            s->slantUp = up;
            s->slantDown = down;
        }
    }
    // True says that the document's settings changed, even when no segment needed the angles.
    return true;
}

void storeDocumentSettingsAsDefaults() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    storeSettings(*doc);
    storeDefaultRecords(*doc);
}

void setAsDefaultCommand() {
    // The document is tested first, so no question appears when there is nothing to store.
    if (!currentDocument || alertQuestion(kButtonsYesNo, kAskSetAsDefault) != kAnswerYes) return;
    storeDocumentSettingsAsDefaults();
    // The autosave values come from the controller, not from the document, and must be in the
    // block before savePreferences runs.
    storeAutosavePreferences(preferences, autosaveController);
    savePreferences();
}

// Needs no open document. The factory autosave values are handed to the running controller at
// once, but nothing here applies the block to the current document, which keeps its settings.
void restoreFactorySettingsCommand() {
    if (alertQuestion(kButtonsYesNo, kAskRestoreFactory) != kAnswerYes) return;
    loadDefaultSettings();
    applyAutosavePreferences(preferences, autosaveController);
    savePreferences();
}

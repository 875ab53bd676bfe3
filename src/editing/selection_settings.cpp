/*
 * Condenses the selected items of one kind into a settings record that says, field by field,
 * whether they agree, and tests single items against such a record. While gathering, the first
 * selected item supplies the reference values, and each further one can only lower the equal flags
 * of the fields in which it differs. The getters hand out a value only while its flag stands, and
 * the matching functions skip fields whose flag is down. Both halves use the same helpers for
 * tolerances, font faces and plateau sides, and a change to one of these shifts gathering and
 * matching together.
 */
#include "editing/selection_settings.h"

#include <cmath>
#include <cstring>

#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "database/dimension_records.h"
#include "geometry/contour_labels.h"
#include "geometry/dimension_helpers.h"
#include "database/text_item.h"
#include "roads/lane_records.h"

namespace {

constexpr double kTolerance = 1e-8;
// Text angles are stored in radians and held in the settings in degrees: a stored 1.5707963 reads
// as 90.
constexpr double kDegreesPerRadian = 57.29577951307855;
constexpr std::uint32_t kMarkedPointBits = 0x10000 | 0x20000 | 0x40000;
// Plateaus built for roads, paths and crossings never take part.
constexpr std::uint32_t kRoadPlateauBits = 0x20000 | 0x40000;
// The fill's "Show Area Text" bit.
constexpr std::uint32_t kAreaTextBit = 0x100000;
// A contour line whose elevation was set by hand.
constexpr std::uint32_t kEditableContourBit = 0x20000;

// Most values agree within the tolerance; lane values and contour label
// sizes only below it.
bool differs(double a, double b) { return std::fabs(a - b) > kTolerance; }
// The two tests part only at the limit itself: a gap of exactly 1e-8 is still equal for differs
// but already a difference here.
bool differsStrictly(double a, double b) { return std::fabs(a - b) >= kTolerance; }

// Faces are compared and copied within their 32 bytes: a face read from a
// file may fill them without a terminating zero. The records keep at most 31
// characters and the zero (as the items take them), and compare in that form.
bool sameFace(const char* a, const char* b) { return std::strncmp(a, b, kFaceBytes - 1) == 0; }

template <class T>
bool getIfEqual(bool equal, const T& value, T& out) {
    // When the items disagree, the output keeps what the caller put there, so a default set
    // beforehand survives. The return value tells the two cases apart.
    if (equal) out = value;
    return equal;
}
bool getFaceIfEqual(bool equal, const char* value, char (&out)[kFaceBytes]) {
    if (equal) copyFontFace(out, value);
    return equal;
}

// Returns false when CommonSettings::init refuses the layer; the common part then stays as it was.
bool initCommon(CommonSettings& c, const PropertyBlock& p) {
    return c.init(p.penWidth, p.layerId, p.colour, p.lineStyle, p.flags);
}
void updateCommon(CommonSettings& c, const PropertyBlock& p) {
    c.update(p.penWidth, p.layerId, p.colour, p.lineStyle, p.flags);
}

// Walks the selected items of the table that pass the filter: the first
// initialises the record, every further one updates it; true when any
// item was found.
template <class Item, class Filter, class Init, class Update>
bool gatherTable(ItemTable table, Filter passes, Init init, Update update) {
    // Decides between init and update. It turns true only for an item that is selected and passes
    // the filter, so skipped records never supply the reference values.
    bool found = false;
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (h.state != StateSelected || !passes(h)) return;
        // The cast is not checked: the Item type given by the caller must be the record type that
        // the table stores.
        const Item& item = recordAs<Item>(h);
        if (!found)
            init(item);
        else
            update(item);
        found = true;
    });
    return found;
}

const auto kEveryItem = [](const ItemHeader&) { return true; };

// The common part of a record of an item with one property block.
template <class Item>
bool gatherCommon(ItemTable table, CommonSettings& settings, auto passes) {
    // Looks at the item's own property block alone. Kinds with a second block, such as fills and
    // block models, have their own records and do not come through here.
    return gatherTable<Item>(
        table, passes, [&](const Item& item) { initCommon(settings, item.props); },
        [&](const Item& item) { updateCommon(settings, item.props); });
}

// An item without a property block yields 0. It then fails both point filters below, but passes
// the plateau filter, which asks for bits to be absent.
std::uint32_t propFlags(const ItemHeader& h) {
    const PropertyBlock* p = getItemPropPtr(&h);
    return p ? p->flags : 0;
}

// This test and isHotspot do not exclude each other: a hotspot that also has one of the marking
// bits is gathered under either kind.
bool isMarkedPoint(const ItemHeader& h) {
    return h.kind == Kind::Point && (propFlags(h) & kMarkedPointBits) != 0;
}
bool isHotspot(const ItemHeader& h) {
    return h.kind == Kind::Point && (propFlags(h) & ItemFlag::HotspotFlag) != 0;
}

// The road (0x1000000) or path (0x2000000) bit of the lane's first segment;
// 0 for a lane without segments.
std::uint32_t laneType(const DBLane& lane) {
    // The 0 equals neither the road nor the path bit, so gatherLanes passes over a lane without
    // segments.
    if (lane.segments.usedCount() < 1) return 0;
    const DBLaneSegment* first = const_cast<DBLane&>(lane).segments.elementAt(0);
    // The first segment speaks for the whole lane; the types of later segments are not looked at.
    // If it had both bits set, the result would equal neither type and the lane would be left out.
    return first ? first->props.flags & (LaneSegmentFlag::Road | LaneSegmentFlag::Path) : 0;
}

template <class Visit>
void forEachSegment(const DBLane& lane, Visit&& visit) {
    // The const is cast away only to reach elementAt; the visitor gets each segment as const, and
    // null entries are skipped.
    DBLane& l = const_cast<DBLane&>(lane);
    for (int i = 0; i < l.segments.usedCount(); ++i)
        if (const DBLaneSegment* s = l.segments.elementAt(i)) visit(*s);
}

// The slope and width values both lane records share.
template <class Lane>
void initLaneValues(Lane& r, const DBLaneSegment& s) {
    // Sets only the values with an equal flag. The slope limits kept by widenLaneLimits are not
    // reset here, so they start from what the record brings along.
    r.maxSlopeEqual = r.minSlopeEqual = r.widthEqual = true;
    r.maxSlope = s.maxSlope;
    r.minSlope = s.minSlope;
    r.width = s.width();
}
template <class Lane>
void updateLaneValues(Lane& r, const DBLaneSegment& s) {
    // The comparison is with the first segment's value, which stays in the record even after the
    // flag has dropped.
    if (differsStrictly(s.maxSlope, r.maxSlope)) r.maxSlopeEqual = false;
    if (differsStrictly(s.minSlope, r.minSlope)) r.minSlopeEqual = false;
    if (differsStrictly(s.width(), r.width)) r.widthEqual = false;
}
template <class Lane>
void widenLaneLimits(Lane& r, const DBLaneSegment& s) {
    // Keeps the tightest limits over all segments, whether or not they agree. Maximum slopes of 8,
    // 6 and 10 leave 6, and minimum slopes of 1, 2 and 0.5 leave 2, provided the starting values
    // lie outside these.
    if (s.maxSlope < r.lowestMaxSlope) r.lowestMaxSlope = s.maxSlope;
    if (s.minSlope > r.highestMinSlope) r.highestMinSlope = s.minSlope;
}
template <class Lane>
bool laneValuesMatch(const Lane& r, const DBLaneSegment& s) {
    // A lowered flag takes its field out of the test. If the widths differed during gathering, a
    // segment of any width passes this part.
    if (r.maxSlopeEqual && differsStrictly(s.maxSlope, r.maxSlope)) return false;
    if (r.minSlopeEqual && differsStrictly(s.minSlope, r.minSlope)) return false;
    if (r.widthEqual && differsStrictly(s.width(), r.width)) return false;
    return true;
}

// Every segment of every selected lane of the type: the first segment of
// the first lane initialises the record, every other updates it.
template <class Lane, class Init, class Update>
bool gatherLanes(std::uint32_t type, Lane& settings, Init init, Update update) {
    bool found = false;
    forEachRecord(ItemTable::Lanes, [&](ItemHeader& h, int) {
        const DBLane& lane = recordAs<DBLane>(h);
        if (h.state != StateSelected || laneType(lane) != type) return;
        forEachSegment(lane, [&](const DBLaneSegment& s) {
            // Counts segments, not lanes. A single selected road with segments 6 and 5 wide
            // already ends with widthEqual false.
            if (!found) {
                init(s);
            } else {
                // Common fields and shared lane values are compared here for both types, and the
                // callback adds only what is special to one of them. The initialising callback, in
                // contrast, has to fill the complete record.
                updateCommon(settings.common, s.props);
                updateLaneValues(settings, s);
                update(s);
            }
            // Runs for the first segment as well, since initialising does not enter its slopes
            // into the limits.
            widenLaneLimits(settings, s);
            found = true;
        });
    });
    return found;
}

// A contour's label as the contour settings read it, the text table's
// lock given back before returning.
struct LabelValues {
    bool present = false;
    char face[kFaceBytes] = {};
    std::int32_t colour = 0;
    double size = 0.0;
};
LabelValues labelOf(const ContourLine& contour) {
    // Without a label the result keeps its defaults: present is false, the face is empty, and
    // colour and size are 0. The gathering relies on the empty face to tell that no label has been
    // taken yet.
    LabelValues v;
    DBText label;
    if (findItemLabel(contour, &label, nullptr)) {
        v.present = true;
        copyFontFace(v.face, label.font.face);
        v.colour = label.props.colour;
        v.size = label.font.height;
    }
    // The lock is given back whether or not a label was found. The values were copied out before,
    // so nothing read afterwards depends on the text table.
    if (currentDocument) unlockKindTable(Kind::Text);
    return v;
}

// Replaces the three values together and leaves their flags alone, so face, colour and size always
// come from the same label.
void takeLabel(ContourSettings& settings, const LabelValues& label) {
    copyFontFace(settings.labelFace, label.face);
    settings.labelColour = label.colour;
    settings.labelSize = label.size;
}

// A plateau side's face angle: a side whose faces do not share one angle
// never counts as common.
void plateauSide(const PlateauItem& p, int which, bool first, bool& equal, double& value) {
    double angle = 0.0;
    // Only the first plateau can raise the flag. If its faces differ, the flag is down from the
    // start and the value is not written; later plateaus can no longer raise it. With sides of 30,
    // 30 and a mixed one, the third plateau drops it.
    if (!plateauSlopesUniform(&p, angle, which)) {
        equal = false;
    } else if (first) {
        equal = true;
        value = angle;
    } else if (differs(angle, value)) {
        equal = false;
    }
}

double textAngleDegrees(const DBText& t) { return t.box.angle * kDegreesPerRadian; }

// Each lowered flag works as a wildcard. A record with layer 4 in common but mixed colours accepts
// an item of any colour on layer 4, and a record with all flags down accepts every property block.
bool commonMatches(const CommonSettings& c, const PropertyBlock& p) {
    if (c.penWidthEqual && differs(p.penWidth, c.penWidth)) return false;
    if (c.layerEqual && p.layerId != c.layer) return false;
    if (c.colourEqual && p.colour != c.colour) return false;
    if (c.lineStyleEqual && p.lineStyle != c.lineStyle) return false;
    // The whole flags word has to be equal, so a single differing bit is enough to reject the
    // item.
    if (c.flagsEqual && p.flags != c.flags) return false;
    return true;
}

}  // namespace

void copyFontFace(char (&to)[kFaceBytes], const char* from) {
    // At most 31 characters are read, which keeps a source without a terminating zero within its
    // 32 bytes. A name of 40 characters is cut to its first 31.
    const std::size_t n = strnlen(from, kFaceBytes - 1);
    // Clearing all 32 bytes supplies the terminating zero and leaves no remains of a longer
    // earlier name. The source must not lie inside the target, as it would be wiped before it is
    // copied.
    std::memset(to, 0, kFaceBytes);
    std::memcpy(to, from, n);
}

// ---- getters and flag clearing --------------------------------------------------------------

void PointSettings::clearFlags() {
    // The values themselves stay in the record. With the flags down the getters refuse them and
    // matching no longer looks at them.
    common.clearFlags();
    elevationEqual = false;
}
bool PointSettings::getElevation(double& out) const { return getIfEqual(elevationEqual, elevation, out); }

void ArcSettings::clearFlags() {
    common.clearFlags();
    radiusEqual = false;
}
bool ArcSettings::getRadius(double& out) const { return getIfEqual(radiusEqual, radius, out); }

void TextSettings::clearFlags() {
    common.clearFlags();
    alignmentEqual = anchorEqual = sizeEqual = angleEqual = faceEqual = false;
}
bool TextSettings::getAlignment(std::int32_t& out) const { return getIfEqual(alignmentEqual, alignment, out); }
bool TextSettings::getAnchor(std::int32_t& out) const { return getIfEqual(anchorEqual, anchor, out); }
bool TextSettings::getSize(double& out) const { return getIfEqual(sizeEqual, size, out); }
bool TextSettings::getAngle(double& out) const { return getIfEqual(angleEqual, angle, out); }
bool TextSettings::getFace(char (&out)[kFaceBytes]) const { return getFaceIfEqual(faceEqual, face, out); }

void FillSettings::clearFlags() {
    common.clearFlags();
    // A fill carries three property blocks, its own, that of the filling and that of the frame,
    // and each has a full set of flags to clear.
    fill.clearFlags();
    frame.clearFlags();
    fillModeEqual = frameModeEqual = areaTextEqual = distanceEqual = angleEqual = false;
}
bool FillSettings::getFillMode(std::int32_t& out) const { return getIfEqual(fillModeEqual, fillMode, out); }
bool FillSettings::getFrameMode(std::int32_t& out) const { return getIfEqual(frameModeEqual, frameMode, out); }
bool FillSettings::getAreaText(std::int32_t& out) const { return getIfEqual(areaTextEqual, areaText, out); }
bool FillSettings::getDistance(double& out) const { return getIfEqual(distanceEqual, distance, out); }
bool FillSettings::getAngle(double& out) const { return getIfEqual(angleEqual, angle, out); }

void DimensionSettings::clearFlags() {
    common.clearFlags();
    textColourEqual = lineColourEqual = markerColourEqual = textPositionEqual = witnessModeEqual = staticEqual =
        textSizeEqual = markerSizeEqual = witnessLengthEqual = witnessGapEqual = markerKindEqual = faceEqual =
            false;
}
bool DimensionSettings::getTextColour(std::int32_t& out) const {
    return getIfEqual(textColourEqual, textColour, out);
}
bool DimensionSettings::getLineColour(std::int32_t& out) const {
    return getIfEqual(lineColourEqual, lineColour, out);
}
bool DimensionSettings::getMarkerColour(std::int32_t& out) const {
    return getIfEqual(markerColourEqual, markerColour, out);
}
bool DimensionSettings::getTextPosition(std::int32_t& out) const {
    return getIfEqual(textPositionEqual, textPosition, out);
}
bool DimensionSettings::getWitnessMode(std::int32_t& out) const {
    return getIfEqual(witnessModeEqual, witnessMode, out);
}
// Handed out as 0 or 1, the form in which gathering stores the result of dimensionCountsAsStatic.
bool DimensionSettings::getStatic(std::int32_t& out) const { return getIfEqual(staticEqual, isStatic, out); }
bool DimensionSettings::getTextSize(double& out) const { return getIfEqual(textSizeEqual, textSize, out); }
bool DimensionSettings::getMarkerSize(double& out) const {
    return getIfEqual(markerSizeEqual, markerSize, out);
}
bool DimensionSettings::getWitnessLength(double& out) const {
    return getIfEqual(witnessLengthEqual, witnessLength, out);
}
bool DimensionSettings::getWitnessGap(double& out) const {
    return getIfEqual(witnessGapEqual, witnessGap, out);
}
bool DimensionSettings::getMarkerKind(std::int32_t& out) const {
    return getIfEqual(markerKindEqual, markerKind, out);
}
bool DimensionSettings::getFace(char (&out)[kFaceBytes]) const { return getFaceIfEqual(faceEqual, face, out); }

void SectionSettings::clearFlags() {
    common.clearFlags();
    scaleEqual = distortionEqual = false;
}
bool SectionSettings::getScale(double& out) const { return getIfEqual(scaleEqual, scale, out); }
bool SectionSettings::getDistortion(double& out) const { return getIfEqual(distortionEqual, distortion, out); }

void RoadSettings::clearFlags() {
    // The slope limits have no flag and are not reset here. Anyone who reuses a record for another
    // gathering has to set them again.
    common.clearFlags();
    maxSlopeEqual = minSlopeEqual = slantUpEqual = slantDownEqual = widthEqual = makeSlopesEqual = false;
}
bool RoadSettings::getMaxSlope(double& out) const { return getIfEqual(maxSlopeEqual, maxSlope, out); }
bool RoadSettings::getMinSlope(double& out) const { return getIfEqual(minSlopeEqual, minSlope, out); }
bool RoadSettings::getSlantUp(double& out) const { return getIfEqual(slantUpEqual, slantUp, out); }
bool RoadSettings::getSlantDown(double& out) const { return getIfEqual(slantDownEqual, slantDown, out); }
bool RoadSettings::getWidth(double& out) const { return getIfEqual(widthEqual, width, out); }
bool RoadSettings::getMakeSlopes(bool& out) const { return getIfEqual(makeSlopesEqual, makeSlopes, out); }

void PathSettings::clearFlags() {
    common.clearFlags();
    maxSlopeEqual = minSlopeEqual = widthEqual = false;
}
bool PathSettings::getMaxSlope(double& out) const { return getIfEqual(maxSlopeEqual, maxSlope, out); }
bool PathSettings::getMinSlope(double& out) const { return getIfEqual(minSlopeEqual, minSlope, out); }
bool PathSettings::getWidth(double& out) const { return getIfEqual(widthEqual, width, out); }

void BlockModelSettings::clearFlags() {
    common.clearFlags();
    // The second property block of a block model has its own common part, so its colour or layer
    // can agree while that of the first block does not.
    roof.clearFlags();
    roofTypeEqual = wallHeightEqual = pitchAngleEqual = false;
}
bool BlockModelSettings::getRoofType(std::int32_t& out) const {
    return getIfEqual(roofTypeEqual, roofType, out);
}
bool BlockModelSettings::getWallHeight(double& out) const {
    return getIfEqual(wallHeightEqual, wallHeight, out);
}
bool BlockModelSettings::getPitchAngle(double& out) const {
    return getIfEqual(pitchAngleEqual, pitchAngle, out);
}

void PlateauSettings::clearFlags() {
    common.clearFlags();
    slantUpEqual = slantDownEqual = elevationEqual = false;
}
bool PlateauSettings::getSlantUp(double& out) const { return getIfEqual(slantUpEqual, slantUp, out); }
bool PlateauSettings::getSlantDown(double& out) const { return getIfEqual(slantDownEqual, slantDown, out); }
bool PlateauSettings::getElevation(double& out) const { return getIfEqual(elevationEqual, elevation, out); }

void HousePlotSettings::clearFlags() {
    common.clearFlags();
    baseLevelEqual = false;
}
bool HousePlotSettings::getBaseLevel(double& out) const { return getIfEqual(baseLevelEqual, baseLevel, out); }

void ContourSettings::clearFlags() {
    // The kindsPresent bits are not cleared along with the flags. Gathering only adds to them, so
    // bits from an earlier run would remain.
    common.clearFlags();
    elevationEqual = labelFaceEqual = labelColourEqual = labelSizeEqual = false;
}
bool ContourSettings::getElevation(double& out) const { return getIfEqual(elevationEqual, elevation, out); }
bool ContourSettings::getLabelFace(char (&out)[kFaceBytes]) const {
    return getFaceIfEqual(labelFaceEqual, labelFace, out);
}
bool ContourSettings::getLabelColour(std::int32_t& out) const {
    return getIfEqual(labelColourEqual, labelColour, out);
}
bool ContourSettings::getLabelSize(double& out) const { return getIfEqual(labelSizeEqual, labelSize, out); }

// ---- one item -------------------------------------------------------------------------------

bool settingsOfItem(const PropertyBlock& props, CommonSettings& settings) {
    return initCommon(settings, props);
}

bool settingsOfItem(const PointItem& p, PointSettings& settings) {
    // The result speaks for the common part alone. The elevation below is entered even when the
    // layer was refused.
    const bool agreed = initCommon(settings.common, p.props);
    settings.elevationEqual = true;
    settings.elevation = p.position.z;
    return agreed;
}

bool settingsOfItem(const CircleItem& c, ArcSettings& settings) {
    const bool agreed = initCommon(settings.common, c.props);
    settings.radiusEqual = true;
    settings.radius = c.radius;
    return agreed;
}

bool settingsOfItem(const DBText& t, TextSettings& settings) {
    const bool agreed = initCommon(settings.common, t.props);
    settings.alignmentEqual = settings.anchorEqual = settings.sizeEqual = settings.angleEqual =
        settings.faceEqual = true;
    // Two different alignments are kept apart here: the one in the font part becomes the
    // alignment, the one in the text box becomes the anchor.
    settings.alignment = t.font.alignment;
    settings.anchor = t.box.alignment;
    settings.size = t.font.height;
    settings.angle = textAngleDegrees(t);
    copyFontFace(settings.face, t.font.face);
    return agreed;
}

bool settingsOfItem(const HatchItem& f, FillSettings& settings) {
    bool agreed = initCommon(settings.common, f.props);
    // The call stands to the left of the && so that it runs in any case. The other way round, one
    // refused layer would leave the following parts of the record without values.
    agreed = initCommon(settings.fill, f.hatchProps) && agreed;
    agreed = initCommon(settings.frame, f.outlineProps) && agreed;
    settings.fillModeEqual = settings.frameModeEqual = settings.areaTextEqual = settings.distanceEqual =
        settings.angleEqual = true;
    settings.fillMode = f.fillMode;
    settings.frameMode = f.outlineOff;
    // The masked bit is stored as it is, so the value is 0 or 0x100000 and never 1. Gathering and
    // matching compare it in the same form.
    settings.areaText = static_cast<std::int32_t>(f.props.flags & kAreaTextBit);
    settings.distance = f.spacing;
    settings.angle = f.angle;
    return agreed;
}

bool settingsOfItem(const DimensionRecord& d, DimensionSettings& settings) {
    const bool agreed = initCommon(settings.common, d.props);
    settings.textColourEqual = settings.lineColourEqual = settings.markerColourEqual =
        settings.textPositionEqual = settings.witnessModeEqual = settings.staticEqual = settings.textSizeEqual =
            settings.markerSizeEqual = settings.witnessLengthEqual = settings.witnessGapEqual =
                settings.markerKindEqual = settings.faceEqual = true;
    settings.textColour = d.text.props.colour;
    // The reference for the line colour is the witness colour. setBarColour writes both fields
    // alike, so they agree on a dimension recoloured through it.
    settings.lineColour = d.witnessColour;
    settings.markerColour = d.markerColour;
    settings.markerKind = d.markerKind;
    settings.textPosition = getDimensionMode(&d);
    settings.witnessMode = d.witnessMode;
    settings.isStatic = dimensionCountsAsStatic(d.props.flags) ? 1 : 0;
    // Assigned, not added, so the first dimension wipes an old value. Further dimensions can only
    // turn it on.
    settings.anyLinked = isLinkedDimension(d.props.flags);
    settings.textSize = d.text.font.height;
    settings.markerSize = d.markerSize;
    settings.witnessLength = d.witnessLength;
    settings.witnessGap = d.witnessGap;
    copyFontFace(settings.face, d.text.font.face);
    return agreed;
}

bool settingsOfItem(const SectionDrawingItem& s, SectionSettings& settings) {
    const bool agreed = initCommon(settings.common, s.props);
    settings.scaleEqual = settings.distortionEqual = true;
    settings.scale = s.horizontalScale;
    settings.distortion = s.verticalDistortion;
    return agreed;
}

bool settingsOfItem(const DBLaneSegment& s, RoadSettings& settings) {
    const bool agreed = initCommon(settings.common, s.props);
    initLaneValues(settings, s);
    settings.slantUpEqual = settings.slantDownEqual = settings.makeSlopesEqual = true;
    settings.slantUp = s.slantUp;
    settings.slantDown = s.slantDown;
    // Reduced to true or false before it is stored, so that two different nonzero values count as
    // equal.
    settings.makeSlopes = s.makeSlopes != 0;
    return agreed;
}

bool settingsOfItem(const DBLaneSegment& s, PathSettings& settings) {
    const bool agreed = initCommon(settings.common, s.props);
    initLaneValues(settings, s);
    return agreed;
}

bool settingsOfItem(const BlockModelItem& b, BlockModelSettings& settings) {
    bool agreed = initCommon(settings.common, b.props);
    // Here too the call comes first in the expression, so the second block is entered even if the
    // first one was refused.
    agreed = initCommon(settings.roof, b.props2) && agreed;
    settings.roofTypeEqual = settings.wallHeightEqual = settings.pitchAngleEqual = true;
    settings.roofType = b.roofType;
    settings.wallHeight = b.wallHeight;
    settings.pitchAngle = b.pitchAngle;
    return agreed;
}

bool settingsOfItem(const PlateauItem& p, PlateauSettings& settings) {
    const bool agreed = initCommon(settings.common, p.props);
    // Side 1 supplies the upward slant and side 0 the downward one. The true marks the first
    // plateau, which alone may raise the flags.
    plateauSide(p, 1, true, settings.slantUpEqual, settings.slantUp);
    plateauSide(p, 0, true, settings.slantDownEqual, settings.slantDown);
    settings.elevationEqual = true;
    settings.elevation = p.level;
    return agreed;
}

bool settingsOfItem(const HousePlotItem& h, HousePlotSettings& settings) {
    const bool agreed = initCommon(settings.common, h.props);
    settings.baseLevelEqual = true;
    settings.baseLevel = h.baseLevel;
    return agreed;
}

bool settingsOfItem(const ContourLine& c, ContourSettings& settings) {
    const LabelValues label = labelOf(c);
    // The bits are added to those already there, so after a gathering they tell which sorts of
    // contour occur in the selection at all. The caller has to start with a cleared field.
    settings.kindsPresent |= contourIsEditable(c) ? ContourKindsPresent::Editable
                                                  : ContourKindsPresent::Computed;
    if (label.present) settings.kindsPresent |= ContourKindsPresent::Labelled;
    const bool agreed = initCommon(settings.common, c.props);
    // The label flags go up even if this contour has no label. Its empty face then marks the place
    // that the first labelled contour fills during gathering.
    settings.elevationEqual = settings.labelFaceEqual = settings.labelColourEqual = settings.labelSizeEqual =
        true;
    settings.elevation = c.level;
    takeLabel(settings, label);
    return agreed;
}

// ---- gathering ------------------------------------------------------------------------------

bool gatherSelectionSettings(int kind, CommonSettings& settings) {
    // Polylines, splines and freehand lines share a table and are told apart by the kind in the
    // header. Arc polylines lie there too, but belong to the arc settings. A kind not listed
    // leaves the record untouched and reports nothing found.
    switch (kind) {
    case Kind::Line:
        return gatherCommon<LineItem>(ItemTable::Lines, settings, kEveryItem);
    case Kind::Polyline:
    case Kind::Spline:
    case Kind::Freehand:
        return gatherCommon<VertexListItem>(ItemTable::VertexLists, settings,
                                            [kind](const ItemHeader& h) { return h.kind == kind; });
    case Kind::SiteBoundary:
        return gatherCommon<BoundaryItem>(ItemTable::Boundaries, settings, kEveryItem);
    case Kind::Hotspot:
        return gatherCommon<PointItem>(ItemTable::Points, settings, isHotspot);
    default:
        return false;
    }
}

bool gatherSelectionSettings(int kind, PointSettings& settings) {
    if (kind != Kind::Point) return false;
    // Points without a marking bit are passed over even when selected, so a selection made up of
    // them alone reports nothing found.
    return gatherTable<PointItem>(
        ItemTable::Points, isMarkedPoint, [&](const PointItem& p) { settingsOfItem(p, settings); },
        [&](const PointItem& p) {
            updateCommon(settings.common, p.props);
            if (differs(p.position.z, settings.elevation)) settings.elevationEqual = false;
        });
}

bool gatherSelectionSettings(int kind, ArcSettings& settings) {
    if (kind != Kind::Arc) return false;
    const bool circles = gatherTable<CircleItem>(
        ItemTable::Circles, kEveryItem, [&](const CircleItem& c) { settingsOfItem(c, settings); },
        [&](const CircleItem& c) {
            updateCommon(settings.common, c.props);
            if (differs(c.radius, settings.radius)) settings.radiusEqual = false;
        });
    // Arc polylines take part in the common fields only; they start the
    // record when no circle or arc is selected.
    bool found = circles;
    // This second walk carries on from the result of the first, so an arc polyline is compared
    // with the circles already gathered. When it starts the record itself, only the common part is
    // filled and the radius fields keep what the caller put there.
    forEachRecord(ItemTable::VertexLists, [&](ItemHeader& h, int) {
        if (h.state != StateSelected || h.kind != Kind::ArcPolyline) return;
        const PropertyBlock& p = recordAs<VertexListItem>(h).props;
        if (!found)
            initCommon(settings.common, p);
        else
            updateCommon(settings.common, p);
        found = true;
    });
    return found;
}

bool gatherSelectionSettings(int kind, TextSettings& settings) {
    if (kind != Kind::Text) return false;
    // Contour labels lie in the same table but are left out, because their font values are
    // gathered with the contour they belong to.
    return gatherTable<DBText>(
        ItemTable::Texts, [](const ItemHeader& h) { return h.ownerKind != Kind::ContourLine; },
        [&](const DBText& t) { settingsOfItem(t, settings); },
        [&](const DBText& t) {
            updateCommon(settings.common, t.props);
            if (t.font.alignment != settings.alignment) settings.alignmentEqual = false;
            if (t.box.alignment != settings.anchor) settings.anchorEqual = false;
            if (differs(t.font.height, settings.size)) settings.sizeEqual = false;
            if (differs(textAngleDegrees(t), settings.angle)) settings.angleEqual = false;
            if (!sameFace(t.font.face, settings.face)) settings.faceEqual = false;
        });
}

bool gatherSelectionSettings(int kind, FillSettings& settings) {
    if (kind != Kind::Hatch) return false;
    return gatherTable<HatchItem>(
        ItemTable::Hatches, kEveryItem, [&](const HatchItem& f) { settingsOfItem(f, settings); },
        [&](const HatchItem& f) {
            updateCommon(settings.common, f.props);
            // All three blocks are compared separately: fills with the same filling colour and
            // different frame colours lose only the frame's colour flag.
            updateCommon(settings.fill, f.hatchProps);
            updateCommon(settings.frame, f.outlineProps);
            if (f.fillMode != settings.fillMode) settings.fillModeEqual = false;
            if (f.outlineOff != settings.frameMode) settings.frameModeEqual = false;
            if (static_cast<std::int32_t>(f.props.flags & kAreaTextBit) != settings.areaText)
                settings.areaTextEqual = false;
            if (differs(f.spacing, settings.distance)) settings.distanceEqual = false;
            if (differs(f.angle, settings.angle)) settings.angleEqual = false;
        });
}

bool dimensionCountsAsStatic(std::uint32_t flags) {
    using namespace DimensionSubKind;
    // The order of the tests matters. An item length or bearing dimension counts as static only
    // with the Static bit, and this line settles it before the last test could accept it for
    // another bit.
    if ((flags & (ItemLength | Bearing)) != 0 && (flags & Static) == 0) return false;
    if ((flags & Static) != 0) return true;
    // Without the Static bit a plain point-to-point, angular or elevation dimension counts as
    // static. A diameter or radius bit rules that out, so Angular together with Radius gives
    // false.
    return (flags & (PointToPoint | Angular | Elevation)) != 0 && (flags & (Diameter | Radius)) == 0;
}

bool gatherSelectionSettings(int kind, DimensionSettings& settings) {
    // Either kind leads to the same walk over the whole table; the two are not separated in the
    // result.
    if (kind != Kind::Dimension && kind != Kind::DimensionVariant) return false;
    return gatherTable<DimensionRecord>(
        ItemTable::Dimensions, kEveryItem, [&](const DimensionRecord& d) { settingsOfItem(d, settings); },
        [&](const DimensionRecord& d) {
            updateCommon(settings.common, d.props);
            DimensionSettings& s = settings;
            if (d.text.props.colour != s.textColour) s.textColourEqual = false;
            // Must compare the same field that settingsOfItem took as reference, the witness
            // colour and not the line colour of the record.
            if (d.witnessColour != s.lineColour) s.lineColourEqual = false;
            if (d.markerColour != s.markerColour) s.markerColourEqual = false;
            if (d.markerKind != s.markerKind) s.markerKindEqual = false;
            if (getDimensionMode(&d) != s.textPosition) s.textPositionEqual = false;
            if (d.witnessMode != s.witnessMode) s.witnessModeEqual = false;
            if ((dimensionCountsAsStatic(d.props.flags) ? 1 : 0) != s.isStatic) s.staticEqual = false;
            if (isLinkedDimension(d.props.flags)) s.anyLinked = true;
            if (differs(d.text.font.height, s.textSize)) s.textSizeEqual = false;
            if (differs(d.markerSize, s.markerSize)) s.markerSizeEqual = false;
            if (differs(d.witnessLength, s.witnessLength)) s.witnessLengthEqual = false;
            if (differs(d.witnessGap, s.witnessGap)) s.witnessGapEqual = false;
            if (!sameFace(d.text.font.face, s.face)) s.faceEqual = false;
        });
}

bool gatherSelectionSettings(int kind, SectionSettings& settings) {
    if (kind != Kind::SectionDrawing) return false;
    return gatherTable<SectionDrawingItem>(
        ItemTable::SectionDrawings, kEveryItem,
        [&](const SectionDrawingItem& s) { settingsOfItem(s, settings); },
        [&](const SectionDrawingItem& s) {
            updateCommon(settings.common, s.props);
            if (differs(s.horizontalScale, settings.scale)) settings.scaleEqual = false;
            if (differs(s.verticalDistortion, settings.distortion)) settings.distortionEqual = false;
        });
}

bool gatherSelectionSettings(int kind, RoadSettings& settings) {
    if (kind != Kind::Road) return false;
    // Only the slants and the slope switch are compared in the callback; widths, slopes and the
    // common part are already handled in gatherLanes.
    return gatherLanes(
        LaneSegmentFlag::Road, settings, [&](const DBLaneSegment& s) { settingsOfItem(s, settings); },
        [&](const DBLaneSegment& s) {
            if (differsStrictly(s.slantUp, settings.slantUp)) settings.slantUpEqual = false;
            if (differsStrictly(s.slantDown, settings.slantDown)) settings.slantDownEqual = false;
            // The stored number is turned into a truth value first, to match the form of the
            // reference.
            if ((s.makeSlopes != 0) != settings.makeSlopes) settings.makeSlopesEqual = false;
        });
}

bool gatherSelectionSettings(int kind, PathSettings& settings) {
    if (kind != Kind::Path) return false;
    // Paths have no fields beyond the shared lane values, so the update callback has nothing left
    // to do.
    return gatherLanes(
        LaneSegmentFlag::Path, settings, [&](const DBLaneSegment& s) { settingsOfItem(s, settings); },
        [](const DBLaneSegment&) {});
}

bool gatherSelectionSettings(int kind, BlockModelSettings& settings) {
    if (kind != Kind::BlockModel) return false;
    return gatherTable<BlockModelItem>(
        ItemTable::BlockModels, kEveryItem, [&](const BlockModelItem& b) { settingsOfItem(b, settings); },
        [&](const BlockModelItem& b) {
            updateCommon(settings.common, b.props);
            updateCommon(settings.roof, b.props2);
            if (b.roofType != settings.roofType) settings.roofTypeEqual = false;
            if (differs(b.wallHeight, settings.wallHeight)) settings.wallHeightEqual = false;
            if (differs(b.pitchAngle, settings.pitchAngle)) settings.pitchAngleEqual = false;
        });
}

bool gatherSelectionSettings(int kind, PlateauSettings& settings) {
    if (kind != Kind::Plateau) return false;
    return gatherTable<PlateauItem>(
        ItemTable::Plateaus, [](const ItemHeader& h) { return (propFlags(h) & kRoadPlateauBits) == 0; },
        [&](const PlateauItem& p) { settingsOfItem(p, settings); },
        [&](const PlateauItem& p) {
            updateCommon(settings.common, p.props);
            // With false as third argument the side can only lower the flag, either by an angle of
            // its own that differs or by faces that do not share one.
            plateauSide(p, 1, false, settings.slantUpEqual, settings.slantUp);
            plateauSide(p, 0, false, settings.slantDownEqual, settings.slantDown);
            if (differs(p.level, settings.elevation)) settings.elevationEqual = false;
        });
}

bool gatherSelectionSettings(int kind, HousePlotSettings& settings) {
    if (kind != Kind::HousePlot) return false;
    return gatherTable<HousePlotItem>(
        ItemTable::HousePlots, kEveryItem, [&](const HousePlotItem& h) { settingsOfItem(h, settings); },
        [&](const HousePlotItem& h) {
            updateCommon(settings.common, h.props);
            if (differs(h.baseLevel, settings.baseLevel)) settings.baseLevelEqual = false;
        });
}

bool gatherSelectionSettings(int kind, ContourSettings& settings) {
    if (kind != Kind::ContourLine) return false;
    return gatherTable<ContourLine>(
        ItemTable::Contours, kEveryItem, [&](const ContourLine& c) { settingsOfItem(c, settings); },
        [&](const ContourLine& c) {
            // Read once per contour and before anything is compared, since each call looks up the
            // label in the text table again.
            const LabelValues label = labelOf(c);
            settings.kindsPresent |= contourIsEditable(c) ? ContourKindsPresent::Editable
                                                          : ContourKindsPresent::Computed;
            if (label.present) settings.kindsPresent |= ContourKindsPresent::Labelled;
            updateCommon(settings.common, c.props);
            if (differs(c.level, settings.elevation)) settings.elevationEqual = false;
            // A contour without a label, or with an empty face, has no say in the label fields. If
            // labels of size 2.5 stand on two contours and a third has none, the size still counts
            // as common. The fields compared above are not affected.
            if (!label.present || label.face[0] == '\0') return;
            // Applies when the contours so far had no usable label. The first one found becomes
            // the reference, and the three comparisons below then hold for it by themselves.
            if (settings.labelFace[0] == '\0') takeLabel(settings, label);
            if (!sameFace(label.face, settings.labelFace)) settings.labelFaceEqual = false;
            if (label.colour != settings.labelColour) settings.labelColourEqual = false;
            if (differsStrictly(label.size, settings.labelSize)) settings.labelSizeEqual = false;
        });
}

// ---- matching -------------------------------------------------------------------------------

bool itemMatchesSettings(const CommonSettings& settings, const ItemHeader& item) {
    const PropertyBlock* p = getItemPropPtr(&item);
    // An item without a property block never matches, not even a record whose flags are all down.
    return p && commonMatches(settings, *p);
}

bool itemMatchesSettings(const PointSettings& settings, const PointItem& item) {
    // The elevation is tested only while it is common, so points at 10 and 12 gathered together
    // leave a record that accepts any height.
    return commonMatches(settings.common, item.props) &&
           !(settings.elevationEqual && differs(item.position.z, settings.elevation));
}

bool itemMatchesSettings(const ArcSettings& settings, const CircleItem& item) {
    return commonMatches(settings.common, item.props) &&
           !(settings.radiusEqual && differs(item.radius, settings.radius));
}

bool itemMatchesSettings(const TextSettings& s, const DBText& t) {
    if (!commonMatches(s.common, t.props)) return false;
    if (s.alignmentEqual && t.font.alignment != s.alignment) return false;
    if (s.anchorEqual && t.box.alignment != s.anchor) return false;
    if (s.sizeEqual && differs(t.font.height, s.size)) return false;
    if (s.angleEqual && differs(t.box.angle * kDegreesPerRadian, s.angle)) return false;
    if (s.faceEqual && !sameFace(t.font.face, s.face)) return false;
    return true;
}

bool itemMatchesSettings(const FillSettings& s, const HatchItem& f) {
    // Each block is held against its own part of the record, and one mismatch among the three
    // rejects the fill.
    if (!commonMatches(s.common, f.props) || !commonMatches(s.fill, f.hatchProps) ||
        !commonMatches(s.frame, f.outlineProps))
        return false;
    if (s.fillModeEqual && f.fillMode != s.fillMode) return false;
    if (s.frameModeEqual && f.outlineOff != s.frameMode) return false;
    if (s.areaTextEqual && static_cast<std::int32_t>(f.props.flags & kAreaTextBit) != s.areaText) return false;
    if (s.distanceEqual && differs(f.spacing, s.distance)) return false;
    if (s.angleEqual && differs(f.angle, s.angle)) return false;
    return true;
}

bool itemMatchesSettings(const DimensionSettings& s, const DimensionRecord& d) {
    if (!commonMatches(s.common, d.props)) return false;
    if (s.textColourEqual && d.text.props.colour != s.textColour) return false;
    // Stricter than the gathering, which reads the witness colour alone: here both colours of the
    // dimension must equal the common one.
    if (s.lineColourEqual && (d.witnessColour != s.lineColour || d.lineColour != s.lineColour)) return false;
    if (s.markerColourEqual && d.markerColour != s.markerColour) return false;
    if (s.markerKindEqual && d.markerKind != s.markerKind) return false;
    if (s.textPositionEqual && getDimensionMode(&d) != s.textPosition) return false;
    if (s.witnessModeEqual && d.witnessMode != s.witnessMode) return false;
    // Only a linked dimension can fail on this field. For any other the static state is not
    // compared, even when it is common to the record.
    if (s.staticEqual && isLinkedDimension(d.props.flags) &&
        (dimensionCountsAsStatic(d.props.flags) ? 1 : 0) != s.isStatic)
        return false;
    if (s.textSizeEqual && differs(d.text.font.height, s.textSize)) return false;
    if (s.markerSizeEqual && differs(d.markerSize, s.markerSize)) return false;
    if (s.witnessLengthEqual && differs(d.witnessLength, s.witnessLength)) return false;
    if (s.witnessGapEqual && differs(d.witnessGap, s.witnessGap)) return false;
    if (s.faceEqual && !sameFace(d.text.font.face, s.face)) return false;
    return true;
}

bool itemMatchesSettings(const SectionSettings& s, const SectionDrawingItem& d) {
    return commonMatches(s.common, d.props) && !(s.scaleEqual && differs(d.horizontalScale, s.scale)) &&
           !(s.distortionEqual && differs(d.verticalDistortion, s.distortion));
}

bool itemMatchesSettings(const RoadSettings& s, const DBLaneSegment& seg) {
    // Works on one segment, not on a lane, and does not check the segment's type. The caller
    // chooses which segments to offer.
    if (!commonMatches(s.common, seg.props) || !laneValuesMatch(s, seg)) return false;
    if (s.slantUpEqual && differsStrictly(seg.slantUp, s.slantUp)) return false;
    if (s.slantDownEqual && differsStrictly(seg.slantDown, s.slantDown)) return false;
    if (s.makeSlopesEqual && (seg.makeSlopes != 0) != s.makeSlopes) return false;
    return true;
}

bool itemMatchesSettings(const PathSettings& s, const DBLaneSegment& seg) {
    return commonMatches(s.common, seg.props) && laneValuesMatch(s, seg);
}

bool itemMatchesSettings(const BlockModelSettings& s, const BlockModelItem& b) {
    if (!commonMatches(s.common, b.props) || !commonMatches(s.roof, b.props2)) return false;
    if (s.roofTypeEqual && b.roofType != s.roofType) return false;
    if (s.wallHeightEqual && differs(b.wallHeight, s.wallHeight)) return false;
    if (s.pitchAngleEqual && differs(b.pitchAngle, s.pitchAngle)) return false;
    return true;
}

bool itemMatchesSettings(const PlateauSettings& s, const PlateauItem& p) {
    if (!commonMatches(s.common, p.props)) return false;
    if (s.elevationEqual && differs(p.level, s.elevation)) return false;
    // A side's angle is compared only when its faces share one.
    double angle = 0.0;
    // The angle is valid only if the call before it returned true, so the order within the
    // condition must stay. A plateau whose faces on this side differ is not rejected for it, even
    // if the record has a common slant.
    if (s.slantUpEqual && plateauSlopesUniform(&p, angle, 1) && differs(angle, s.slantUp)) return false;
    if (s.slantDownEqual && plateauSlopesUniform(&p, angle, 0) && differs(angle, s.slantDown)) return false;
    return true;
}

bool itemMatchesSettings(const HousePlotSettings& s, const HousePlotItem& h) {
    return commonMatches(s.common, h.props) && !(s.baseLevelEqual && differs(h.baseLevel, s.baseLevel));
}

bool contourIsEditable(const ContourLine& c) {
    // The byte after the property block marks a labelled contour.
    return (c.props.flags & kEditableContourBit) != 0 || c.smooth != 0;
}

bool itemMatchesSettings(const ContourSettings& s, const ContourLine& c) {
    if (!commonMatches(s.common, c.props)) return false;
    // For a computed contour the common fields decide alone: it matches even if its level or label
    // differs from the record.
    if (!contourIsEditable(c)) return true;
    if (s.elevationEqual && differs(c.level, s.elevation)) return false;
    // With all three label flags down there is nothing left to compare, and the label need not be
    // looked up.
    if (!s.labelFaceEqual && !s.labelColourEqual && !s.labelSizeEqual) return true;
    // Starts out empty and has the size that sameFace expects, which compares up to 31 characters.
    char face[kFaceBytes] = {};
    getItemLabelFont(c, face, kFaceBytes);
    if (s.labelFaceEqual && !sameFace(face, s.labelFace)) return false;
    if (s.labelColourEqual && getItemLabelColour(c) != s.labelColour) return false;
    // Uses the strict comparison, as the gathering does for label sizes, so that both draw the
    // line at the same gap.
    if (s.labelSizeEqual && differsStrictly(getItemLabelHeight(c), s.labelSize)) return false;
    return true;
}

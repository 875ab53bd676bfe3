#pragma once
// The settings records of the item kinds that the settings dialogs edit for
// the whole selection at once: each holds the common property-block fields
// (CommonSettings) and the kind's own values, every one with an all-equal
// flag. Gathering fills a record from the selected items of a kind; a flag
// stays set exactly when every gathered item agrees on the field. Applying
// writes only the flagged fields, and itemMatchesSettings tells which items
// hold them already.
#include <cstdint>

#include "database/selection_attributes.h"

struct ItemHeader;
struct PropertyBlock;
struct PointItem;
struct CircleItem;
struct DBText;
struct HatchItem;
struct DimensionRecord;
struct SectionDrawingItem;
struct DBLaneSegment;
struct BlockModelItem;
struct PlateauItem;
struct HousePlotItem;
struct ContourLine;

// Font faces are 32-byte fields, zero-terminated when they fit.
constexpr int kFaceBytes = 32;

// Copies at most 31 characters of the face (which may fill its 32 bytes
// without a zero) and zero-fills the rest.
void copyFontFace(char (&to)[kFaceBytes], const char* from);

// Kind 1, 3D points (the point's z).
struct PointSettings {
    CommonSettings common;
    bool elevationEqual = false;
    double elevation = 0.0;

    void clearFlags();
    bool getElevation(double& out) const;
};

// Kind 5: circles and arcs, and arc polylines (common fields only).
struct ArcSettings {
    CommonSettings common;
    bool radiusEqual = false;
    double radius = 0.0;

    void clearFlags();
    bool getRadius(double& out) const;
};

// Kind 6, texts; contour labels take part only with includeContourLabels.
struct TextSettings {
    CommonSettings common;
    bool alignmentEqual = false;
    bool anchorEqual = false;
    bool sizeEqual = false;
    bool angleEqual = false;
    bool faceEqual = false;
    std::int32_t alignment = 0;  // the font's line alignment: 0 left, 1 right, 2 centred
    std::int32_t anchor = 0;     // the box alignment, 256 x vertical + horizontal
    double size = 0.0;           // the font height
    double angle = 0.0;          // degrees
    char face[kFaceBytes] = {};
    bool includeContourLabels = false;

    void clearFlags();
    bool getAlignment(std::int32_t& out) const;
    bool getAnchor(std::int32_t& out) const;
    bool getSize(double& out) const;
    bool getAngle(double& out) const;
    bool getFace(char (&out)[kFaceBytes]) const;
};

// Kind 14, fills: the fill's own block, then its fill and frame blocks.
struct FillSettings {
    CommonSettings common;
    CommonSettings fill;   // its colour is the fill colour
    CommonSettings frame;  // its colour is the frame colour
    bool fillModeEqual = false;
    bool frameModeEqual = false;
    bool areaTextEqual = false;
    bool distanceEqual = false;
    bool angleEqual = false;
    std::int32_t fillMode = 0;   // 0 hatch lines, 1 solid colour
    std::int32_t frameMode = 0;  // 0 with the frame outline, 1 without
    std::int32_t areaText = 0;   // 0 or the fill's area-text bit
    double distance = 0.0;       // hatch line distance
    double angle = 0.0;          // hatch angle, degrees

    void clearFlags();
    bool getFillMode(std::int32_t& out) const;
    bool getFrameMode(std::int32_t& out) const;
    bool getAreaText(std::int32_t& out) const;
    bool getDistance(double& out) const;
    bool getAngle(double& out) const;
};

// Kinds 15 and 16, dimensions.
struct DimensionSettings {
    CommonSettings common;
    bool textColourEqual = false;
    bool lineColourEqual = false;
    bool markerColourEqual = false;
    bool textPositionEqual = false;
    bool witnessModeEqual = false;
    bool staticEqual = false;
    bool textSizeEqual = false;
    bool markerSizeEqual = false;
    bool witnessLengthEqual = false;
    bool witnessGapEqual = false;
    bool markerKindEqual = false;
    bool faceEqual = false;
    std::int32_t textColour = 0;
    std::int32_t lineColour = 0;  // gathered from the witness colour
    std::int32_t markerColour = 0;
    std::int32_t markerKind = 0;
    std::int32_t textPosition = 0;  // the text mode 1..3
    std::int32_t witnessMode = 0;
    std::int32_t isStatic = 0;  // 1 when the dimension counts as static
    bool anyLinked = false;     // some selected dimension is linked
    double textSize = 0.0;
    double markerSize = 0.0;
    double witnessLength = 0.0;
    double witnessGap = 0.0;
    char face[kFaceBytes] = {};

    // The five common and the twelve dimension flags.
    void clearFlags();
    bool getTextColour(std::int32_t& out) const;
    bool getLineColour(std::int32_t& out) const;
    bool getMarkerColour(std::int32_t& out) const;
    bool getTextPosition(std::int32_t& out) const;
    bool getWitnessMode(std::int32_t& out) const;
    bool getStatic(std::int32_t& out) const;
    bool getTextSize(double& out) const;
    bool getMarkerSize(double& out) const;
    bool getWitnessLength(double& out) const;
    bool getWitnessGap(double& out) const;
    bool getMarkerKind(std::int32_t& out) const;
    bool getFace(char (&out)[kFaceBytes]) const;
};

// Kind 17, section drawings.
struct SectionSettings {
    CommonSettings common;
    bool scaleEqual = false;
    bool distortionEqual = false;
    double scale = 0.0;
    double distortion = 0.0;

    void clearFlags();
    bool getScale(double& out) const;
    bool getDistortion(double& out) const;
};

// Kind 22: lanes whose first segment is a road segment, segment by segment.
// The two limits have no flags: the smallest maximum and the largest minimum
// slope of every gathered segment (start them at +1e101 and -1e101).
struct RoadSettings {
    CommonSettings common;
    bool maxSlopeEqual = false;
    bool minSlopeEqual = false;
    bool slantUpEqual = false;
    bool slantDownEqual = false;
    bool widthEqual = false;
    bool makeSlopesEqual = false;
    double maxSlope = 0.0;
    double minSlope = 0.0;
    double slantUp = 0.0;
    double slantDown = 0.0;
    double width = 0.0;  // half the sum of the four half widths
    double lowestMaxSlope = 1e101;
    double highestMinSlope = -1e101;
    bool makeSlopes = false;

    void clearFlags();
    bool getMaxSlope(double& out) const;
    bool getMinSlope(double& out) const;
    bool getSlantUp(double& out) const;
    bool getSlantDown(double& out) const;
    bool getWidth(double& out) const;
    bool getMakeSlopes(bool& out) const;
};

// Kind 23: lanes whose first segment is a path segment.
struct PathSettings {
    CommonSettings common;
    bool maxSlopeEqual = false;
    bool minSlopeEqual = false;
    bool widthEqual = false;
    double maxSlope = 0.0;
    double minSlope = 0.0;
    double width = 0.0;
    double lowestMaxSlope = 1e101;
    double highestMinSlope = -1e101;

    void clearFlags();
    bool getMaxSlope(double& out) const;
    bool getMinSlope(double& out) const;
    bool getWidth(double& out) const;
};

// Kind 24, block models: the own block (wall colour), then the roof block.
struct BlockModelSettings {
    CommonSettings common;
    CommonSettings roof;
    bool roofTypeEqual = false;
    bool wallHeightEqual = false;
    bool pitchAngleEqual = false;
    std::int32_t roofType = 0;
    double wallHeight = 0.0;
    double pitchAngle = 0.0;

    void clearFlags();
    bool getRoofType(std::int32_t& out) const;
    bool getWallHeight(double& out) const;
    bool getPitchAngle(double& out) const;
};

// Kind 25, plateaus (never those built for roads, paths and crossings).
struct PlateauSettings {
    CommonSettings common;
    bool slantUpEqual = false;
    bool slantDownEqual = false;
    bool elevationEqual = false;
    double slantUp = 0.0;    // the face angle of side 1
    double slantDown = 0.0;  // side 0
    double elevation = 0.0;

    void clearFlags();
    bool getSlantUp(double& out) const;
    bool getSlantDown(double& out) const;
    bool getElevation(double& out) const;
};

// Kind 26, house plots.
struct HousePlotSettings {
    CommonSettings common;
    bool baseLevelEqual = false;
    double baseLevel = 0.0;

    void clearFlags();
    bool getBaseLevel(double& out) const;
};

// Bits of ContourSettings::kindsPresent.
namespace ContourKindsPresent {
constexpr std::uint8_t Editable = 1;  // a contour whose elevation may be edited
constexpr std::uint8_t Computed = 2;  // a contour whose elevation may not
constexpr std::uint8_t Labelled = 4;  // a contour with a label
}  // namespace ContourKindsPresent

// Kind 28, contour lines and their labels.
struct ContourSettings {
    CommonSettings common;
    bool elevationEqual = false;
    bool labelFaceEqual = false;
    bool labelColourEqual = false;
    bool labelSizeEqual = false;
    std::uint8_t kindsPresent = 0;
    double elevation = 0.0;
    char labelFace[kFaceBytes] = {};
    std::int32_t labelColour = 0;
    double labelSize = 0.0;

    void clearFlags();
    bool getElevation(double& out) const;
    bool getLabelFace(char (&out)[kFaceBytes]) const;
    bool getLabelColour(std::int32_t& out) const;
    bool getLabelSize(double& out) const;
};

// Fills the record from the selected items of the kind; true when at least
// one such item is selected (also when the user declined the layer question
// and the common fields stayed unset). The caller clears the flags first; on
// false the record is as it was. The CommonSettings form serves kinds 2, 9,
// 11, 27, 30 and 34; kind 33 and kinds without a record gather nothing.
bool gatherSelectionSettings(int kind, CommonSettings& settings);
bool gatherSelectionSettings(int kind, PointSettings& settings);
bool gatherSelectionSettings(int kind, ArcSettings& settings);
bool gatherSelectionSettings(int kind, TextSettings& settings);
bool gatherSelectionSettings(int kind, FillSettings& settings);
bool gatherSelectionSettings(int kind, DimensionSettings& settings);
bool gatherSelectionSettings(int kind, SectionSettings& settings);
bool gatherSelectionSettings(int kind, RoadSettings& settings);
bool gatherSelectionSettings(int kind, PathSettings& settings);
bool gatherSelectionSettings(int kind, BlockModelSettings& settings);
bool gatherSelectionSettings(int kind, PlateauSettings& settings);
bool gatherSelectionSettings(int kind, HousePlotSettings& settings);
bool gatherSelectionSettings(int kind, ContourSettings& settings);

// The values of one item in its kind's record, every flag set (but for a
// line style above 5 and a plateau side whose faces differ); the record's
// other fields stay as they were. False when the user declined to show or
// unlock one of the item's layers, whose common flags then stay clear. The
// gathering above starts its record with these; a lane segment fills a road
// or a path record.
bool settingsOfItem(const PropertyBlock& props, CommonSettings& settings);
bool settingsOfItem(const PointItem& item, PointSettings& settings);
bool settingsOfItem(const CircleItem& item, ArcSettings& settings);
bool settingsOfItem(const DBText& item, TextSettings& settings);
bool settingsOfItem(const HatchItem& item, FillSettings& settings);
bool settingsOfItem(const DimensionRecord& item, DimensionSettings& settings);
bool settingsOfItem(const SectionDrawingItem& item, SectionSettings& settings);
bool settingsOfItem(const DBLaneSegment& segment, RoadSettings& settings);
bool settingsOfItem(const DBLaneSegment& segment, PathSettings& settings);
bool settingsOfItem(const BlockModelItem& item, BlockModelSettings& settings);
bool settingsOfItem(const PlateauItem& item, PlateauSettings& settings);
bool settingsOfItem(const HousePlotItem& item, HousePlotSettings& settings);
bool settingsOfItem(const ContourLine& item, ContourSettings& settings);

// True when a dimension with the flags word counts as static: marked so, or
// of a sub-kind that never follows an item (point-to-point, angular,
// elevation), but never a diameter or radius, item-length or bearing one.
bool dimensionCountsAsStatic(std::uint32_t flags);

// True when the contour's elevation may be set: it was set by hand (0x20000)
// or the contour carries level labels.
bool contourIsEditable(const ContourLine& c);

// True when the item already holds every flagged value, so that applying the
// record would change nothing. Doubles agree within 1e-8 (lane values and
// contour label sizes: below 1e-8), faces by an exact comparison of at most
// 32 bytes.
bool itemMatchesSettings(const CommonSettings& settings, const ItemHeader& item);
bool itemMatchesSettings(const PointSettings& settings, const PointItem& item);
bool itemMatchesSettings(const ArcSettings& settings, const CircleItem& item);
bool itemMatchesSettings(const TextSettings& settings, const DBText& item);
bool itemMatchesSettings(const FillSettings& settings, const HatchItem& item);
bool itemMatchesSettings(const DimensionSettings& settings, const DimensionRecord& item);
bool itemMatchesSettings(const SectionSettings& settings, const SectionDrawingItem& item);
bool itemMatchesSettings(const RoadSettings& settings, const DBLaneSegment& segment);
bool itemMatchesSettings(const PathSettings& settings, const DBLaneSegment& segment);
bool itemMatchesSettings(const BlockModelSettings& settings, const BlockModelItem& item);
bool itemMatchesSettings(const PlateauSettings& settings, const PlateauItem& item);
bool itemMatchesSettings(const HousePlotSettings& settings, const HousePlotItem& item);
bool itemMatchesSettings(const ContourSettings& settings, const ContourLine& item);

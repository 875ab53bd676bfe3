#include "ui/road_settings_dialogs.h"

#include <cmath>
#include <iterator>

#include "database/document_units.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "editing/selection_apply.h"
#include "editing/selection_settings.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"
#include "records/feature_records.h"
#include "ui/dialog_launchers.h"
#include "ui/item_settings_fields.h"
#include "ui/selection_attribute_record.h"

namespace {

constexpr int kCorrectionBeeps = 5;
constexpr int kTextLimit = 256;
constexpr int kPercentSlope = 23;
constexpr double kTolerance = 1e-8;
// Slopes in percent.
constexpr double kSteepestAlongCentreLine = 1200.0;
constexpr double kSteepestSlant = 50000.0;
// Widths in metres.
constexpr double kNarrowest = 0.01, kWidest = 10000.0;
// A bend radius has no range of its own beyond what the width demands; this
// only refuses what no length field can hold.
constexpr double kAnyLength = 1e99;
// The tightest bend for the width: a road's minimum radius and a path's
// preferred radius.
constexpr double kRoadRadiusPerWidth = 0.6;
constexpr double kPathRadiusPerWidth = 2.0;

// ---- fields -------------------------------------------------------------------------------------

// The values the running dialog last wrote into its validated fields, by
// control id. A text that still shows one reads as that value exactly (the
// display rounds), and unreadable text gets it back. A field the selection
// left empty has none.
class ShownValues {
public:
    void clear() { count_ = 0; }
    void set(int id, double value) {
        for (int i = 0; i < count_; ++i)
            if (entries_[i].id == id) {
                entries_[i].value = value;
                return;
            }
        if (count_ < static_cast<int>(std::size(entries_))) entries_[count_++] = {id, value};
    }
    void forget(int id) {
        for (int i = 0; i < count_; ++i)
            if (entries_[i].id == id) entries_[i] = entries_[--count_];
    }
    bool get(int id, double* value) const {
        for (int i = 0; i < count_; ++i)
            if (entries_[i].id == id) {
                *value = entries_[i].value;
                return true;
            }
        return false;
    }

private:
    struct Entry {
        int id;
        double value;
    };
    Entry entries_[16] = {};
    int count_ = 0;
};
ShownValues g_shown;

enum class FieldKind { Length, Slope, Angle };

// Writes the value into the field (a slope in percent, an angle in decimal
// degrees, a length in the document's unit), or empties it when not shown.
void showValue(int dialog, int id, FieldKind kind, bool shown, double value) {
    if (!shown) {
        g_shown.forget(id);
        setItemText(dialog, id, "");
        return;
    }
    g_shown.set(id, value);
    if (kind == FieldKind::Length) {
        showLength(dialog, id, value);
        return;
    }
    char text[kTextLimit] = {};
    formatAngle(value, text, sizeof text, kind == FieldKind::Slope ? kPercentSlope : 0, -1, false);
    setItemText(dialog, id, text);
}

void showPen(int dialog, int id, bool shown, int pen) {
    if (shown)
        showPenNumber(dialog, id, pen);
    else
        setItemFromClass(dialog, id);
}

struct Reading {
    bool present = false;  // the field holds a value to take
    double value = 0.0;
};

// Reads a validated field (a slope's range in percent). A value out of range
// becomes the nearer bound, unreadable text the value shown before (or an
// empty field again where the selection differs); either is written back,
// beeps when beep is set and sets corrected.
Reading readField(int dialog, int id, FieldKind kind, double minimum, double maximum, bool beep,
                  bool* corrected) {
    double shown = 0.0;
    const bool hasShown = g_shown.get(id, &shown);
    Reading r;
    r.value = shown;
    bool accepted = true;
    switch (kind) {
    case FieldKind::Length:
        accepted = validateLengthField(dialog, id - 100, beep, &r.present, minimum, maximum, shown, &r.value);
        break;
    case FieldKind::Slope:
        accepted = validateSlopeField(dialog, id - 100, beep, &r.present, minimum, maximum, shown, &r.value);
        break;
    case FieldKind::Angle:
        accepted = validateAngleField(dialog, id - 100, beep, &r.present, minimum, maximum, shown, &r.value);
        break;
    }
    if (accepted) return r;
    *corrected = true;
    if (r.present)
        g_shown.set(id, r.value);
    else if (!hasShown)
        setItemText(dialog, id, "");
    return r;
}

// A value put right by a rule between fields: written back with a beep
// (unless one was given already), and taken.
void putRight(int dialog, int id, FieldKind kind, double value, bool* beeped) {
    showValue(dialog, id, kind, true, value);
    if (!*beeped) beepTimes(kCorrectionBeeps);
    *beeped = true;
}

// Clears the changed flag when the new value equals the one every selected
// item holds already.
void dropSame(bool& changed, double value, bool shared, double old) {
    if (changed && shared && std::fabs(value - old) <= kTolerance) changed = false;
}

// The value the field gives, or the fallback when it is empty.
double orElse(const Reading& r, double fallback) { return r.present ? r.value : fallback; }

// ---- roads and paths ----------------------------------------------------------------------------

// Where a road or path dialog keeps its controls; 0 for what the path dialog
// lacks.
struct LaneForm {
    int dialogId;
    int kind;
    int modeLabel;
    int width, widthLabel;
    int maxSlope, minSlope;
    int colour;
    int preferredRadius, preferredRadiusLabel;
    int minimumRadius, minimumRadiusLabel;
    int slantUp, slantDown;
    int makeSlopes;
};

constexpr LaneForm kRoadForm{1016, Kind::Road, 148, 112, 110, 125, 126, 132, 135, 134, 115, 111, 113, 114, 147};
constexpr LaneForm kPathForm{1018, Kind::Path, 139, 109, 108, 120, 121, 126, 129, 128, 0, 0, 0, 0, 0};

// The width and the bend radii only concern new roads and paths.
void enableNewOnlyFields(int dialog, const LaneForm& f, bool enable) {
    for (int id : {f.width, f.widthLabel, f.preferredRadius, f.preferredRadiusLabel, f.minimumRadius,
                   f.minimumRadiusLabel})
        if (id) enableItem(dialog, id, enable);
}

// The shared part of a lane's settings shown in the dialog.
template <class Settings>
void showLaneSettings(int dialog, const LaneForm& f, const Settings& s) {
    showValue(dialog, f.width, FieldKind::Length, s.widthEqual, s.width);
    showValue(dialog, f.maxSlope, FieldKind::Slope, s.maxSlopeEqual, s.maxSlope);
    showValue(dialog, f.minSlope, FieldKind::Slope, s.minSlopeEqual, s.minSlope);
    showPen(dialog, f.colour, s.common.colourEqual, s.common.colour);
}

// What a lane's default record shows in the shared fields.
template <class Settings, class Record>
Settings defaultsShown(const Record& record) {
    Settings shown;
    shown.widthEqual = shown.maxSlopeEqual = shown.minSlopeEqual = shown.common.colourEqual = true;
    shown.width = record.width;
    shown.maxSlope = record.slopeLimit1;
    shown.minSlope = record.slopeLimit2;
    shown.common.colour = record.props.colour;
    return shown;
}

struct CentreLineSlopes {
    Reading maximum, minimum;
};

// The two slopes along the centre line, 0..1200 %; the minimum beeps only
// when the maximum did not.
CentreLineSlopes readCentreLineSlopes(int dialog, const LaneForm& f, bool* corrected) {
    bool first = false, second = false;
    CentreLineSlopes s;
    s.maximum = readField(dialog, f.maxSlope, FieldKind::Slope, 0.0, kSteepestAlongCentreLine, true, &first);
    s.minimum = readField(dialog, f.minSlope, FieldKind::Slope, 0.0, kSteepestAlongCentreLine, !first, &second);
    *corrected = *corrected || first || second;
    return s;
}

// The rules between the two slopes: a minimum above the maximum becomes the
// maximum; a maximum given alone below the lower bound, or a minimum given
// alone above the upper bound, becomes that bound (the bounds are the
// largest minimum and the smallest maximum of the selected lanes).
void keepSlopesInOrder(int dialog, const LaneForm& f, CentreLineSlopes& s, double lowerBound,
                       double upperBound) {
    bool beeped = false;
    if (s.maximum.present && s.minimum.present) {
        if (s.minimum.value > s.maximum.value) {
            s.minimum.value = s.maximum.value;
            putRight(dialog, f.minSlope, FieldKind::Slope, s.minimum.value, &beeped);
        }
    } else if (s.maximum.present && s.maximum.value < lowerBound) {
        s.maximum.value = lowerBound;
        putRight(dialog, f.maxSlope, FieldKind::Slope, s.maximum.value, &beeped);
    } else if (s.minimum.present && s.minimum.value > upperBound) {
        s.minimum.value = upperBound;
        putRight(dialog, f.minSlope, FieldKind::Slope, s.minimum.value, &beeped);
    }
}

// OK with lanes selected: the slopes along the centre line and the colour
// into the change record. True when a field was corrected.
template <class Settings>
bool readLaneChanges(int dialog, const LaneForm& f, const Settings& gathered, Settings& apply) {
    bool corrected = false;
    CentreLineSlopes s = readCentreLineSlopes(dialog, f, &corrected);
    keepSlopesInOrder(dialog, f, s, gathered.highestMinSlope, gathered.lowestMaxSlope);
    apply.maxSlopeEqual = s.maximum.present;
    apply.maxSlope = s.maximum.value;
    apply.minSlopeEqual = s.minimum.present;
    apply.minSlope = s.minimum.value;
    apply.common.colourEqual = readPenNumber(dialog, f.colour, &apply.common.colour);
    return corrected;
}

template <class Settings>
void dropUnchangedLane(Settings& apply, const Settings& gathered) {
    dropUnchangedCommon(apply.common, gathered.common);
    dropSame(apply.maxSlopeEqual, apply.maxSlope, gathered.maxSlopeEqual, gathered.maxSlope);
    dropSame(apply.minSlopeEqual, apply.minSlope, gathered.minSlopeEqual, gathered.minSlope);
}

// What OK without a selection reads into a lane's default record: the
// slopes along the centre line (kept in order) and the width. An empty
// field keeps the default.
struct LaneDefaults {
    double maxSlope, minSlope, width;
};

template <class Record>
LaneDefaults readLaneDefaults(int dialog, const LaneForm& f, const Record& record, bool* corrected) {
    CentreLineSlopes s = readCentreLineSlopes(dialog, f, corrected);
    s.maximum = {true, orElse(s.maximum, record.slopeLimit1)};
    s.minimum = {true, orElse(s.minimum, record.slopeLimit2)};
    keepSlopesInOrder(dialog, f, s, -kAnyLength, kAnyLength);
    const Reading width = readField(dialog, f.width, FieldKind::Length, kNarrowest, kWidest, true, corrected);
    return {s.maximum.value, s.minimum.value, orElse(width, record.width)};
}

template <class Record>
void storeLaneDefaults(Record& record, const LaneDefaults& d, int dialog, const LaneForm& f) {
    record.slopeLimit1 = d.maxSlope;
    record.slopeLimit2 = d.minSlope;
    record.width = d.width;
    int pen = 0;
    if (readPenNumber(dialog, f.colour, &pen)) record.props.colour = pen;
}

// A bend radius read as a length; unreadable text is a correction.
double readRadius(int dialog, int id, double fallback, bool* corrected) {
    return orElse(readField(dialog, id, FieldKind::Length, -kAnyLength, kAnyLength, true, corrected), fallback);
}

// Raises the radius to the least the rule allows (1e-8 tolerance),
// writing it back.
void raiseRadius(int dialog, int id, double* radius, double least, bool* beeped) {
    if (*radius + kTolerance >= least) return;
    *radius = least;
    putRight(dialog, id, FieldKind::Length, least, beeped);
}

// ---- road settings (1016) -----------------------------------------------------------------------

struct RoadDialogState {
    RoadSettings gathered;
    RoadSettings apply;
    bool selectionMode = false;
};
RoadDialogState g_road;

void initRoadDialog(int dialog) {
    const LaneForm& f = kRoadForm;
    const DocumentSettings& doc = currentDocument->settings;
    g_shown.clear();
    g_road.gathered = RoadSettings{};
    g_road.selectionMode = gatherSelectionSettings(Kind::Road, g_road.gathered);
    showSelectionCount(dialog, f.modeLabel - 100, Kind::Road);
    enableNewOnlyFields(dialog, f, !g_road.selectionMode);
    if (g_road.selectionMode) {
        const RoadSettings& g = g_road.gathered;
        showLaneSettings(dialog, f, g);
        showValue(dialog, f.minimumRadius, FieldKind::Length, false, 0.0);
        showValue(dialog, f.preferredRadius, FieldKind::Length, false, 0.0);
        showValue(dialog, f.slantUp, FieldKind::Slope, g.slantUpEqual, g.slantUp);
        showValue(dialog, f.slantDown, FieldKind::Slope, g.slantDownEqual, g.slantDown);
        if (g.makeSlopesEqual)
            setCheck(dialog, f.makeSlopes, g.makeSlopes);
        else
            setItemFromClass(dialog, f.makeSlopes);
        return;
    }
    RoadItem record;
    initItemFromDefaults(Kind::Road, &record.header, false);
    showLaneSettings(dialog, f, defaultsShown<RoadSettings>(record));
    showValue(dialog, f.minimumRadius, FieldKind::Length, true, doc.roadMinBendRadius);
    showValue(dialog, f.preferredRadius, FieldKind::Length, true, doc.roadBendRadius);
    showValue(dialog, f.slantUp, FieldKind::Slope, true, doc.roadSlantUp);
    showValue(dialog, f.slantDown, FieldKind::Slope, true, doc.roadSlantDown);
    setCheck(dialog, f.makeSlopes, record.makeSlopes != 0);
    releaseItemBuffers(&record.header);
}

struct Slants {
    Reading up, down;
};

// Slant up and slant down, 0..50000 %; slant down beeps only when slant up
// did not.
Slants readSlants(int dialog, bool* corrected) {
    bool first = false, second = false;
    Slants s;
    s.up = readField(dialog, kRoadForm.slantUp, FieldKind::Slope, 0.0, kSteepestSlant, true, &first);
    s.down = readField(dialog, kRoadForm.slantDown, FieldKind::Slope, 0.0, kSteepestSlant, !first, &second);
    *corrected = *corrected || first || second;
    return s;
}

// OK with roads selected: 1 keeps the dialog open after a correction.
int roadOkOnSelection(int dialog) {
    const LaneForm& f = kRoadForm;
    RoadSettings& apply = g_road.apply;
    const RoadSettings& gathered = g_road.gathered;
    apply = RoadSettings{};
    bool corrected = readLaneChanges(dialog, f, gathered, apply);
    const Slants slants = readSlants(dialog, &corrected);
    apply.slantUpEqual = slants.up.present;
    apply.slantUp = slants.up.value;
    apply.slantDownEqual = slants.down.present;
    apply.slantDown = slants.down.value;
    const int makeSlopes = getCheck(dialog, f.makeSlopes);
    apply.makeSlopesEqual = makeSlopes == 0 || makeSlopes == 1;
    apply.makeSlopes = makeSlopes == 1;
    if (corrected) return 1;
    dropUnchangedLane(apply, gathered);
    dropSame(apply.slantUpEqual, apply.slantUp, gathered.slantUpEqual, gathered.slantUp);
    dropSame(apply.slantDownEqual, apply.slantDown, gathered.slantDownEqual, gathered.slantDown);
    if (apply.makeSlopesEqual && gathered.makeSlopesEqual && apply.makeSlopes == gathered.makeSlopes)
        apply.makeSlopesEqual = false;
    dialogCancelled = 0;
    return 0;
}

// OK with no road selected: the road defaults and the document's slants and
// radii. 1 keeps the dialog open after a correction of a slope or the width.
int roadOkOnDefaults(int dialog) {
    const LaneForm& f = kRoadForm;
    DocumentSettings& doc = currentDocument->settings;
    dialogCancelled = 1;
    RoadItem record;
    initItemFromDefaults(Kind::Road, &record.header, false);
    bool corrected = false;
    const LaneDefaults lane = readLaneDefaults(dialog, f, record, &corrected);
    double minimum = readRadius(dialog, f.minimumRadius, doc.roadMinBendRadius, &corrected);
    double preferred = readRadius(dialog, f.preferredRadius, doc.roadBendRadius, &corrected);
    const double tightest = kRoadRadiusPerWidth * lane.width;
    // The radii follow the width: no second beep after a correction.
    bool beeped = corrected;
    raiseRadius(dialog, f.minimumRadius, &minimum, tightest, &beeped);
    raiseRadius(dialog, f.preferredRadius, &preferred, minimum, &beeped);
    raiseRadius(dialog, f.preferredRadius, &preferred, tightest, &beeped);
    const Slants slants = readSlants(dialog, &corrected);
    if (!corrected) {
        doc.roadSlantUp = orElse(slants.up, doc.roadSlantUp);
        doc.roadSlantDown = orElse(slants.down, doc.roadSlantDown);
        doc.roadMinBendRadius = minimum;
        doc.roadBendRadius = preferred;
        storeLaneDefaults(record, lane, dialog, f);
        record.makeSlopes = getCheck(dialog, f.makeSlopes) == 1 ? 1 : 0;
        setDefaultsFromItem(&record.header);
    }
    releaseItemBuffers(&record.header);
    return corrected ? 1 : 0;
}

void clearRoadChanges() { g_road.apply = RoadSettings{}; }

void applyRoadChanges() {
    const RoadSettings& a = g_road.apply;
    if (!a.common.anyFlagSet() && !a.maxSlopeEqual && !a.minSlopeEqual && !a.slantUpEqual &&
        !a.slantDownEqual && !a.makeSlopesEqual)
        return;
    applySettingsToSelection(Kind::Road, a, true);
}

// ---- path settings (1018) -----------------------------------------------------------------------

struct PathDialogState {
    PathSettings gathered;
    PathSettings apply;
    bool selectionMode = false;
};
PathDialogState g_path;

void initPathDialog(int dialog) {
    const LaneForm& f = kPathForm;
    g_shown.clear();
    g_path.gathered = PathSettings{};
    g_path.selectionMode = gatherSelectionSettings(Kind::Path, g_path.gathered);
    showSelectionCount(dialog, f.modeLabel - 100, Kind::Path);
    enableNewOnlyFields(dialog, f, !g_path.selectionMode);
    if (g_path.selectionMode) {
        showLaneSettings(dialog, f, g_path.gathered);
        showValue(dialog, f.preferredRadius, FieldKind::Length, false, 0.0);
        return;
    }
    PathItem record;
    initItemFromDefaults(Kind::Path, &record.header, false);
    showLaneSettings(dialog, f, defaultsShown<PathSettings>(record));
    showValue(dialog, f.preferredRadius, FieldKind::Length, true, currentDocument->settings.pathBendRadius);
    releaseItemBuffers(&record.header);
}

int pathOkOnSelection(int dialog) {
    PathSettings& apply = g_path.apply;
    apply = PathSettings{};
    if (readLaneChanges(dialog, kPathForm, g_path.gathered, apply)) return 1;
    dropUnchangedLane(apply, g_path.gathered);
    dialogCancelled = 0;
    return 0;
}

// OK with no path selected: the path defaults and the document's path
// radius. A radius below twice the width is raised to it and, unlike the
// other rules between fields, keeps the dialog open.
int pathOkOnDefaults(int dialog) {
    const LaneForm& f = kPathForm;
    DocumentSettings& doc = currentDocument->settings;
    dialogCancelled = 1;
    PathItem record;
    initItemFromDefaults(Kind::Path, &record.header, false);
    bool corrected = false;
    const LaneDefaults lane = readLaneDefaults(dialog, f, record, &corrected);
    double preferred = readRadius(dialog, f.preferredRadius, doc.pathBendRadius, &corrected);
    bool beeped = corrected;
    if (preferred + kTolerance < kPathRadiusPerWidth * lane.width) {
        raiseRadius(dialog, f.preferredRadius, &preferred, kPathRadiusPerWidth * lane.width, &beeped);
        corrected = true;
    }
    if (!corrected) {
        doc.pathBendRadius = preferred;
        storeLaneDefaults(record, lane, dialog, f);
        setDefaultsFromItem(&record.header);
    }
    releaseItemBuffers(&record.header);
    return corrected ? 1 : 0;
}

void clearPathChanges() { g_path.apply = PathSettings{}; }

void applyPathChanges() {
    const PathSettings& a = g_path.apply;
    if (!a.common.anyFlagSet() && !a.maxSlopeEqual && !a.minSlopeEqual) return;
    applySettingsToSelection(Kind::Path, a, true);
}

// ---- block model settings (1022) ----------------------------------------------------------------

namespace block {
constexpr int kDialogId = 1022;
constexpr int kWallColour = 138;
constexpr int kRoofColour = 134;
constexpr int kWallHeight = 119;
constexpr int kPitch = 120;
constexpr int kModeLabel = 130;
// The wall height's range in metres (the field's link table holds the same)
// and the roof pitch's in degrees.
constexpr double kLowestWall = 0.001, kHighestWall = 200.0;
constexpr double kFlattestRoof = 0.01, kSteepestRoof = 89.0;
}  // namespace block

struct BlockModelDialogState {
    BlockModelSettings gathered;
    BlockModelSettings apply;
    bool selectionMode = false;
};
BlockModelDialogState g_block;

void showBlockModel(int dialog, const BlockModelSettings& s) {
    showPen(dialog, block::kWallColour, s.common.colourEqual, s.common.colour);
    showPen(dialog, block::kRoofColour, s.roof.colourEqual, s.roof.colour);
    setRoofChoice(dialog, s.roofTypeEqual ? s.roofType : 0);
    showValue(dialog, block::kWallHeight, FieldKind::Length, s.wallHeightEqual, s.wallHeight);
    showValue(dialog, block::kPitch, FieldKind::Angle, s.pitchAngleEqual, s.pitchAngle);
}

void initBlockModelDialog(int dialog) {
    g_shown.clear();
    g_block.gathered = BlockModelSettings{};
    g_block.selectionMode = gatherSelectionSettings(Kind::BlockModel, g_block.gathered);
    showSelectionCount(dialog, block::kModeLabel - 100, Kind::BlockModel);
    setFieldLengthUnit(dialog, block::kWallHeight, currentDocumentUnitChoices().lengthUnitType);
    if (g_block.selectionMode) {
        showBlockModel(dialog, g_block.gathered);
        return;
    }
    BlockModelItem record;
    initItemFromDefaults(Kind::BlockModel, &record.header, false);
    BlockModelSettings shown;
    shown.common.colourEqual = shown.roof.colourEqual = true;
    shown.roofTypeEqual = shown.wallHeightEqual = shown.pitchAngleEqual = true;
    shown.common.colour = record.props.colour;
    shown.roof.colour = record.props2.colour;
    shown.roofType = record.roofType;
    shown.wallHeight = record.wallHeight;
    shown.pitchAngle = record.pitchAngle;
    showBlockModel(dialog, shown);
    releaseItemBuffers(&record.header);
}

// Everything the dialog reads on OK into the record (flags set for what the
// fields give). True when the wall height or the pitch was corrected.
bool readBlockModel(int dialog, BlockModelSettings& r) {
    // The field's limits as its unit holds them, taken from the exact metres:
    // the field's own fixed-point limits cannot hold 1 mm exactly.
    const int unit = currentDocumentUnitChoices().lengthUnitType;
    double lowest = block::kLowestWall, highest = block::kHighestWall;
    if (lengthLimitInUnit(lowest, unit, true, &lowest)) unitToMetres(&lowest, lowest, unit);
    if (lengthLimitInUnit(highest, unit, false, &highest)) unitToMetres(&highest, highest, unit);
    bool corrected = false;
    const Reading wall = readField(dialog, block::kWallHeight, FieldKind::Length, lowest, highest, true,
                                   &corrected);
    const Reading pitch = readField(dialog, block::kPitch, FieldKind::Angle, block::kFlattestRoof,
                                    block::kSteepestRoof, true, &corrected);
    r.wallHeightEqual = wall.present;
    r.wallHeight = wall.value;
    r.pitchAngleEqual = pitch.present;
    r.pitchAngle = pitch.value;
    r.common.colourEqual = readPenNumber(dialog, block::kWallColour, &r.common.colour);
    r.roof.colourEqual = readPenNumber(dialog, block::kRoofColour, &r.roof.colour);
    r.roofType = getRoofChoice(dialog);
    r.roofTypeEqual = r.roofType != 0;
    return corrected;
}

int blockModelOkOnSelection(int dialog) {
    BlockModelSettings& apply = g_block.apply;
    const BlockModelSettings& gathered = g_block.gathered;
    apply = BlockModelSettings{};
    if (readBlockModel(dialog, apply)) return 1;
    dropUnchangedCommon(apply.common, gathered.common);
    dropUnchangedCommon(apply.roof, gathered.roof);
    if (apply.roofTypeEqual && gathered.roofTypeEqual && apply.roofType == gathered.roofType)
        apply.roofTypeEqual = false;
    dropSame(apply.wallHeightEqual, apply.wallHeight, gathered.wallHeightEqual, gathered.wallHeight);
    dropSame(apply.pitchAngleEqual, apply.pitchAngle, gathered.pitchAngleEqual, gathered.pitchAngle);
    dialogCancelled = 0;
    return 0;
}

// OK with no block model selected: the defaults of new block models, and
// the document's block-model settings from which the outline tool takes a
// new model's wall colour, wall height and pitch.
int blockModelOkOnDefaults(int dialog) {
    dialogCancelled = 1;
    BlockModelSettings read;
    if (readBlockModel(dialog, read)) return 1;
    BlockModelItem record;
    initItemFromDefaults(Kind::BlockModel, &record.header, false);
    read.common.getColour(record.props.colour);
    read.roof.getColour(record.props2.colour);
    read.getRoofType(record.roofType);
    read.getWallHeight(record.wallHeight);
    read.getPitchAngle(record.pitchAngle);
    setDefaultsFromItem(&record.header);
    DocumentSettings& doc = currentDocument->settings;
    doc.blockModelWallColour = record.props.colour;
    doc.blockModelRoofColour = record.props2.colour;
    doc.blockModelWallHeight = record.wallHeight;
    doc.blockModelPitch = record.pitchAngle;
    releaseItemBuffers(&record.header);
    return 0;
}

void clearBlockModelChanges() { g_block.apply = BlockModelSettings{}; }

void applyBlockModelChanges() {
    const BlockModelSettings& a = g_block.apply;
    if (!a.common.anyFlagSet() && !a.roof.anyFlagSet() && !a.roofTypeEqual && !a.wallHeightEqual &&
        !a.pitchAngleEqual)
        return;
    applySettingsToSelection(Kind::BlockModel, a, true);
}

// A settings launcher needs a document: the dialogs show and store its
// settings.
int runWithDocument(int dialogId, DialogProcedure procedure, void (*clear)(), void (*apply)()) {
    if (!currentDocument) return 0;
    return runItemSettingsDialog(dialogId, 2, procedure, clear, apply);
}

}  // namespace

int roadSettingsProc(int dialog, DialogEvent* e) {
    return settingsDialogEvent(dialog, e, initRoadDialog, [](int d) {
        return g_road.selectionMode ? roadOkOnSelection(d) : roadOkOnDefaults(d);
    });
}

int pathSettingsProc(int dialog, DialogEvent* e) {
    return settingsDialogEvent(dialog, e, initPathDialog, [](int d) {
        return g_path.selectionMode ? pathOkOnSelection(d) : pathOkOnDefaults(d);
    });
}

int blockModelSettingsProc(int dialog, DialogEvent* e) {
    return settingsDialogEvent(dialog, e, initBlockModelDialog, [](int d) {
        return g_block.selectionMode ? blockModelOkOnSelection(d) : blockModelOkOnDefaults(d);
    });
}

int runRoadSettingsDialog() {
    return runWithDocument(kRoadForm.dialogId, roadSettingsProc, clearRoadChanges, applyRoadChanges);
}

int runPathSettingsDialog() {
    return runWithDocument(kPathForm.dialogId, pathSettingsProc, clearPathChanges, applyPathChanges);
}

int runBlockModelSettingsDialog() {
    return runWithDocument(block::kDialogId, blockModelSettingsProc, clearBlockModelChanges,
                           applyBlockModelChanges);
}

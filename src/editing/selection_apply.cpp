/*
 * Applies edited settings to the selected items of a kind, writing only the values whose "Equal"
 * flag is set. Most kinds go through two passes: selected records that differ from the settings
 * are retired under the operation's serial, then changed copies are stored for them, so an item
 * that already holds the values is left alone. An Application object brackets the work: it fixes
 * the serial, holds drawing and automatic refresh off, and on destruction runs the plateau and
 * feature refresh that the kind's function asked for through its public fields. Sections, lanes
 * and contours need extra steps, because other records name them by id or link id.
 */
#include "editing/selection_apply.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "contours/contour_labels.h"
#include "contours/section_recalculation.h"
#include "database/area_labels.h"
#include "database/block_model_records.h"
#include "database/contour_breaks.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/feature_refresh.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_index.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "database/dimension_records.h"
#include "database/item_replacement.h"
#include "geometry/dimension_helpers.h"
#include "geometry/element_ref.h"
#include "geometry/hatch_geometry.h"
#include "planview/erase_repair.h"
#include "database/plateau_records.h"
#include "editing/record_copy_helpers.h"
#include "roads/crossing_plateaus.h"
#include "roads/road_network.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "plateaus/plateau_rebuild.h"
#include "terrain/region_settings.h"
#include "database/text_item.h"
#include "database/change_records.h"
#include "tools/tool_input.h"

namespace {

using namespace item_replacement;

// Smaller differences in a point's elevation, a contour's level or a hatch's spacing and angle
// count as no change.
constexpr double kTolerance = 1e-8;
// The change bits of a flags word: colour written, shape written.
constexpr std::uint32_t kColourChanged = 0x80;
constexpr std::uint32_t kShapeChanged = 0x40;
// A selected point with none of these bits is passed over by applyPoints.
constexpr std::uint32_t kMarkedPointBits = 0x10000 | 0x20000 | 0x40000;
constexpr std::uint32_t kHandSetPoint = 0x40000;
constexpr std::uint32_t kSectionLineBit = 0x10000;
constexpr std::uint32_t kAreaTextBit = 0x100000;
// Plateaus built for roads, paths and crossings.
constexpr std::uint32_t kRoadPlateauBits = 0x20000 | 0x40000;
// A plateau built along road or path objects.
constexpr std::uint32_t kRoadPlateauBit = 0x40000;
// A section drawing that already holds the settings, kept out of the
// recalculation of the selected ones.
constexpr ItemState kSectionKept = 11;

// Clearing the shape bit makes the record count as changed in look only: 0x40 becomes 0x80. A
// shape change made in the same write must therefore set its bits after this call.
void markColourChanged(std::uint32_t& flags) { flags = (flags | kColourChanged) & ~kShapeChanged; }

// The common fields a kind takes: the others are neither written nor
// compared, so an item is never replaced by an unchanged copy.
CommonSettings writtenPart(const CommonSettings& c, bool layer, bool colour, bool lineStyle) {
    // The values stay in the result and only the flags are narrowed. With layer false and colour
    // true, a caller that flagged both keeps colourEqual alone.
    CommonSettings w = c;
    w.penWidthEqual = w.flagsEqual = false;
    w.layerEqual = layer && c.layerEqual;
    w.colourEqual = colour && c.colourEqual;
    w.lineStyleEqual = lineStyle && c.lineStyleEqual;
    return w;
}
void writeCommon(const CommonSettings& c, PropertyBlock& p) {
    if (c.layerEqual) p.layerId = c.layer;
    if (c.colourEqual) p.colour = c.colour;
    if (c.lineStyleEqual) p.lineStyle = c.lineStyle;
}

// One application: the operation, the insertion switches and the closing
// steps.
class Application {
public:
    // With ownOperation false the serial of the running operation is reused, so records changed by
    // several calls carry the same one. The serial is read after newOperationSerial, since
    // serial() has to name the new operation.
    explicit Application(bool ownOperation) : own_(ownOperation) {
        if (own_) {
            setFeedbackItems(0);
            newOperationSerial();
        }
        serial_ = currentDocument ? currentDocument->currentSerial : 0;
        savedDraw_ = drawOnInsert;
        savedRefresh_ = autoRefreshFeatures;
        // Both switches are global and stay off for whatever the kind's function calls. Code that
        // needs drawing on insertion turns it on for itself and back, as unlinkMeasuredItem does.
        drawOnInsert = false;
        autoRefreshFeatures = false;
    }
    // Runs on every return from the applying function, early ones included. The switches are
    // restored first, so the closing steps run under the caller's values. The plateau table is
    // renewed before the feature refresh. A refresh result of 2 rolls the operation back only if
    // this object began it, because a joined operation also holds the changes made to other kinds.
    ~Application() {
        drawOnInsert = savedDraw_;
        autoRefreshFeatures = savedRefresh_;
        if (!currentDocument) return;
        if (plateausTouched) {
            rebuildPlateauTable();
            refreshPlateauRecords(1);
        }
        if (changedFeatureKind != 0 && refreshAfterFeatureEdit(changedFeatureKind, 4) == 2 && own_)
            rollbackOperation();
        recordSingleSelection();
    }
    // A copy would restore the switches and run the closing steps a second time.
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    std::int32_t serial() const { return serial_; }
    bool savedDraw() const { return savedDraw_; }

    // Set once a plateau or house plot has been replaced; the destructor then rebuilds the plateau
    // table.
    bool plateausTouched = false;
    // The kind whose shape values were written, or 0 when no feature refresh is needed.
    int changedFeatureKind = 0;

private:
    bool own_;
    std::int32_t serial_ = 0;
    bool savedDraw_ = true;
    bool savedRefresh_ = true;
    // As a member it outlives the destructor's body, so the closing steps still run within its
    // scope.
    EraseRepairScope repair_;
};

// Both passes over one table; `changes` decides pass 1, `write` pass 2.
template <class Changes, class Write>
int replaceChanging(ItemTable table, ItemKind kind, const Application& run, const Protocol& how,
                    Changes changes, Write write) {
    // The inner call finishes first, so all differing records are retired before the first copy is
    // stored, and `changes` is not asked about copies made here. The result is the number of
    // entries replaceRetired returns.
    return static_cast<int>(
        replaceRetired(kind, retireSelected(table, run.serial(), how, changes), how, write).size());
}

// ---- the drafting kinds ----------------------------------------------------------------------

void applyPoints(const PointSettings& s, const Application& run) {
    PointSettings match = s;
    // A point takes only the colour from the common part; its layer and line style are neither
    // compared nor written.
    match.common = writtenPart(s.common, false, true, false);
    Protocol how;
    how.newId = false;  // the surface refers to 3D points by id
    replaceChanging(
        ItemTable::Points, Kind::Point, run, how,
        [&](const ItemHeader& h) {
            const PointItem& p = recordAs<PointItem>(h);
            return h.kind == Kind::Point && (p.props.flags & kMarkedPointBits) != 0 &&
                   !itemMatchesSettings(match, p);
        },
        [&](ItemHeader& h) {
            PointItem& p = recordAs<PointItem>(h);
            if (s.common.colourEqual) {
                p.props.colour = s.common.colour;
                markColourChanged(p.props.flags);
            }
            // Compared again because the point may have been replaced for its colour alone, and
            // then it must not become a hand-set one.
            if (s.elevationEqual && std::fabs(p.position.z - s.elevation) >= kTolerance) {
                // The change is recorded before z is overwritten, so recordPointChange reads the
                // old elevation. The state is negated just for that call and then put back.
                p.header.state = -p.header.state;
                recordPointChange(&p);
                p.header.state = -p.header.state;
                p.position.z = s.elevation;
                // Keeping the low 16 bits drops every marked-point bit, and the hand-set bit is
                // then set alone: 0x10005 becomes 0x40005. The document's changed-point colour
                // replaces a colour written above, so a new elevation wins over a new colour.
                p.props.flags = (p.props.flags & 0xffff) | kHandSetPoint;
                p.props.colour = currentDocument->settings.changedPointColour;
                p.props.flags |= kColourChanged | kShapeChanged;
                currentDocument->buildAttemptStamp.set(run.serial());
            }
        });
}

// Lines, hotspots and the polyline table's kinds: colour, layer and (not
// for hotspots) line style.
void applyCommonKind(ItemTable table, ItemKind kind, const CommonSettings& s, bool lineStyle,
                     const Application& run, bool (*passes)(const ItemHeader&, ItemKind)) {
    // One narrowed record serves both the comparison and the writing. `passes` comes first in the
    // test, because some tables hold several kinds.
    const CommonSettings match = writtenPart(s, true, true, lineStyle);
    const CommonSettings written = match;
    replaceChanging(
        table, kind, run, Protocol{},
        [&](const ItemHeader& h) { return passes(h, kind) && !itemMatchesSettings(match, h); },
        [&](ItemHeader& h) {
            // A record without a property block is stored again as it was copied.
            if (PropertyBlock* p = getItemPropPtr(&h)) writeCommon(written, *p);
        });
}

bool everyItem(const ItemHeader&, ItemKind) { return true; }
// The vertex-list table is shared by polylines, splines, freehand lines and arc polylines, so the
// exact kind has to be asked.
bool ofExactKind(const ItemHeader& h, ItemKind kind) { return h.kind == kind; }
// Hotspots lie in the points table as Kind::Point and are told apart by their flag bit, which is
// why the caller passes Kind::Point along with this test.
bool isHotspot(const ItemHeader& h, ItemKind) {
    const PropertyBlock* p = getItemPropPtr(&h);
    return h.kind == Kind::Point && p && (p->flags & ItemFlag::HotspotFlag) != 0;
}

void applyCircles(const ArcSettings& s, const Application& run) {
    ArcSettings match = s;
    match.common = writtenPart(s.common, true, true, true);
    replaceChanging(
        ItemTable::Circles, Kind::Arc, run, Protocol{},
        [&](const ItemHeader& h) { return !itemMatchesSettings(match, recordAs<CircleItem>(h)); },
        [&](ItemHeader& h) {
            CircleItem& c = recordAs<CircleItem>(h);
            writeCommon(match.common, c.props);
            // The radius exists for circle records only; the arc polylines handled below take just
            // the common fields.
            if (s.radiusEqual) c.radius = s.radius;
        });
    // Arc polylines take the common fields in a second pair of passes.
    applyCommonKind(ItemTable::VertexLists, Kind::ArcPolyline, s.common, true, run, ofExactKind);
}

void applyTexts(const TextSettings& s, const Application& run) {
    TextSettings match = s;
    match.common = writtenPart(s.common, true, true, false);
    // The copies are drawn as they are inserted, unlike those of the other kinds here, which leave
    // this switch at its default.
    Protocol how;
    how.drawOnInsertion = true;
    replaceChanging(
        ItemTable::Texts, Kind::Text, run, how,
        [&](const ItemHeader& h) {
            // Labels of contours are skipped unless the settings include them, as
            // applyCommonSettingsToSelection asks for.
            return (h.ownerKind != Kind::ContourLine || s.includeContourLabels) &&
                   !itemMatchesSettings(match, recordAs<DBText>(h));
        },
        [&](ItemHeader& h) {
            DBText& t = recordAs<DBText>(h);
            writeCommon(match.common, t.props);
            // Anchor, alignment, size, angle and face all bear on the text's box, so any of them
            // asks for one layout after the last value is written. A colour or layer alone does
            // not.
            bool layOut = false;
            if (s.anchorEqual) {
                t.box.setAlignment(s.anchor);
                layOut = true;
            }
            if (s.alignmentEqual) {
                // Values outside 0 to 2 leave the stored alignment as it is, though the layout
                // still runs.
                if (s.alignment >= 0 && s.alignment <= 2) t.font.alignment = s.alignment;
                layOut = true;
            }
            if (s.sizeEqual) {
                t.font.height = s.size;
                layOut = true;
            }
            if (s.angleEqual) {
                t.box.setAngleDegrees(s.angle);
                layOut = true;
            }
            if (s.faceEqual) {
                copyFontFace(t.font.face, s.face);
                layOut = true;
            }
            if (layOut) t.layout(false);
        });
    // The contours of the replaced labels are broken at the copies.
    renewBreaksAtChangedLabels();
}

void applyFills(const FillSettings& s, const Application& run) {
    FillSettings match = s;
    // A hatch has three property blocks: the item itself takes only the layer, while the hatch
    // lines and the outline each take a colour of their own.
    match.common = writtenPart(s.common, true, false, false);
    match.fill = writtenPart(s.fill, false, true, false);
    match.frame = writtenPart(s.frame, false, true, false);
    replaceChanging(
        ItemTable::Hatches, Kind::Hatch, run, Protocol{},
        [&](const ItemHeader& h) { return !itemMatchesSettings(match, recordAs<HatchItem>(h)); },
        [&](ItemHeader& h) {
            HatchItem& f = recordAs<HatchItem>(h);
            writeCommon(match.common, f.props);
            writeCommon(match.fill, f.hatchProps);
            writeCommon(match.frame, f.outlineProps);
            if (s.fillModeEqual) f.fillMode = s.fillMode;
            if (s.frameModeEqual) f.outlineOff = s.frameMode;
            // The bit is switched here, but the label is made or deleted at the end, when the new
            // spacing, angle and colours are already in the record.
            int areaText = 0;  // 1 switched on, -1 switched off
            if (s.areaTextEqual) {
                // Only a real switch counts. Asking for the area text on a hatch that shows it
                // leaves areaText at 0, so no second label is made.
                const bool shown = (f.props.flags & kAreaTextBit) != 0;
                if (s.areaText != 0 && !shown) {
                    f.props.flags |= kAreaTextBit;
                    areaText = 1;
                } else if (s.areaText == 0 && shown) {
                    f.props.flags &= ~kAreaTextBit;
                    areaText = -1;
                }
            }
            bool hatchChanged = false;
            if (s.distanceEqual && std::fabs(f.spacing - s.distance) >= kTolerance) {
                f.spacing = s.distance;
                hatchChanged = true;
            }
            if (s.angleEqual && std::fabs(f.angle - s.angle) >= kTolerance) {
                f.angle = s.angle;
                hatchChanged = true;
            }
            // Spacing and angle both shape the lines, so they are built once, after both are
            // written. A pure colour, layer or mode change keeps the copied lines.
            if (hatchChanged) buildHatchLines(f, true);
            if (areaText > 0) hatchAreaLabel(&f, true, -1);
            if (areaText < 0) deleteLinkedLabels(&f.header, true);
        });
}

// True when a live dimension other than `self` carries the link id.
bool otherDimensionRefersTo(std::int32_t linkId, std::int32_t selfId) {
    bool found = false;
    forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int) {
        // Only states of 1 and more count, so the retired original of the dimension being changed
        // does not keep the link alive.
        if (h.state >= 1 && h.itemId != selfId && h.linkId == linkId) found = true;
    });
    return found;
}

// The measured item of a dimension made static drops its link, unless
// another dimension still refers to it.
void unlinkMeasuredItem(const DimensionRecord& d) {
    // A link id of 0, or one that no live item carries, gives index -1 and ends the work here.
    const int index = findItemIndexByLinkId(d.header.ownerKind, d.header.linkId);
    if (index < 0 || otherDimensionRefersTo(d.header.linkId, d.header.itemId)) return;
    ElementRef measured;
    if (!measured.loadFromDatabase(d.header.ownerKind, index)) return;
    // Both fields are cleared together, as they form the link: the kind says which table to search
    // and the id which record.
    measured.held()->ownerKind = 0;
    measured.held()->linkId = 0;
    // Drawing is off while settings are applied, so it is switched on for this one insertion and
    // then put back.
    const bool savedDraw = drawOnInsert;
    drawOnInsert = true;
    measured.insertIntoDatabase(true, true);
    drawOnInsert = savedDraw;
}

void applyDimensions(const DimensionSettings& s, const Application& run) {
    DimensionSettings match = s;
    // Only the layer comes from the common part; a dimension's text, lines and markers have
    // separate colour settings.
    match.common = writtenPart(s.common, true, false, false);
    replaceChanging(
        ItemTable::Dimensions, Kind::Dimension, run, Protocol{},
        [&](const ItemHeader& h) { return !itemMatchesSettings(match, recordAs<DimensionRecord>(h)); },
        [&](ItemHeader& h) {
            DimensionRecord& d = recordAs<DimensionRecord>(h);
            writeCommon(match.common, d.props);
            // The text of a dimension lies on the dimension's layer: every
            // layout of the dimension puts it there again.
            d.text.props.layerId = d.props.layerId;
            if (s.textColourEqual) d.text.props.colour = s.textColour;
            // Witness lines and the dimension line share one colour setting.
            if (s.lineColourEqual) d.witnessColour = d.lineColour = s.lineColour;
            if (s.markerColourEqual) d.markerColour = s.markerColour;
            bool placeText = false;
            // Angular dimensions keep their text mode. For the others the new mode takes effect
            // through the update at the end, so it is requested here.
            if (s.textPositionEqual && (d.props.flags & DimensionSubKind::Angular) == 0) {
                setDimensionMode(&d, s.textPosition);
                placeText = true;
            }
            if (s.witnessModeEqual) d.witnessMode = s.witnessMode;
            // Dimensions without a link have nothing to switch and are left as they are.
            if (s.staticEqual && isLinkedDimension(d.props.flags)) {
                if (s.isStatic == 0) {
                    d.props.flags &= ~DimensionSubKind::Static;
                } else {
                    // unlinkMeasuredItem looks the item up by the dimension's owner kind and link
                    // id, so it must run before the two lines below clear them.
                    unlinkMeasuredItem(d);
                    d.header.ownerKind = 0;
                    d.header.linkId = 0;
                    using namespace DimensionSubKind;
                    // Without its link the dimension has no item to measure, so an item-length one
                    // becomes point-to-point. Both bits are masked out before PointToPoint is set,
                    // so the old sub-kind cannot remain beside it.
                    if (d.props.flags & ItemLength) {
                        d.props.flags = (d.props.flags & ~(ItemLength | PointToPoint)) | PointToPoint;
                    } else if (d.props.flags & Bearing) {
                        // A bearing turns point-to-point in the same way, but its text must also
                        // be placed again.
                        d.props.flags = (d.props.flags & ~(Bearing | PointToPoint)) | PointToPoint;
                        placeText = true;
                    }
                }
            }
            if (s.textSizeEqual) d.text.font.height = s.textSize;
            if (s.markerSizeEqual) d.markerSize = s.markerSize;
            if (s.witnessLengthEqual) d.witnessLength = s.witnessLength;
            if (s.witnessGapEqual) d.witnessGap = s.witnessGap;
            if (s.markerKindEqual) d.markerKind = s.markerKind;
            if (s.faceEqual) copyFontFace(d.text.font.face, s.face);
            // An elevation dimension is laid out again whatever changed: the
            // layout gives its line the marker colour and its marker kind, as
            // every later refresh of it from the terrain does in place.
            placeText = placeText || s.textSizeEqual || s.markerSizeEqual || s.witnessLengthEqual ||
                        s.markerKindEqual || s.faceEqual ||
                        dimensionSubKind(d.props.flags) == DimensionSubKind::Elevation;
            if (placeText) {
                // The position passed on is the mean of the text box's four corners: corner x
                // values of 0, 4, 4 and 0 give 2.
                double x = 0.0, y = 0.0;
                for (const Point2D& c : d.text.box.corner) {
                    x += c.x / 4.0;
                    y += c.y / 4.0;
                }
                updateDimension(&d, true, x, y, false);
            }
        });
}

// The first live line that carries the link id: a section drawing's
// section line.
int sectionLineOf(std::int32_t linkId, bool retired, std::int32_t serial) {
    // Stays -1 when no line fits. The walk visits the whole table, so the first hit is protected
    // by the test on `found`.
    int found = -1;
    forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int index) {
        if (found >= 0 || h.linkId != linkId) return;
        // A retired line counts only with this operation's serial; otherwise a line deleted
        // earlier with the same link id could be taken.
        if (retired ? (h.state < 0 && h.serial == serial) : h.state >= 1) found = index;
    });
    return found;
}

void applySections(const SectionSettings& s, const Application& run) {
    SectionSettings match = s;
    match.common = writtenPart(s.common, true, true, false);
    // The passes are written out here instead of using replaceChanging, because unchanged drawings
    // must be parked in another state and the section lines retired before the copies are made.
    std::vector<int> retired;
    forEachRecord(ItemTable::SectionDrawings, [&](ItemHeader& h, int index) {
        if (h.state != StateSelected) return;
        const auto& d = recordAs<SectionDrawingItem>(h);
        // A drawing on a locked layer is neither retired nor parked and keeps its selected state.
        if (isLayerLocked(d.props.layerId)) return;
        if (itemMatchesSettings(match, d)) {
            h.state = kSectionKept;
            return;
        }
        retireRecord(h, index, run.serial());
        retired.push_back(index);
    });
    // A section line moves to the new layer with its drawing. It is retired here, so that the
    // callback below can find it by negative state and serial.
    if (s.common.layerEqual) {
        for (int index : retired) {
            int count = 0;
            const ItemHeader* d = kindRecordHeader(Kind::SectionDrawing, index, count);
            const int line = d ? sectionLineOf(d->linkId, false, run.serial()) : -1;
            if (ItemHeader* l = line >= 0 ? kindRecordHeader(Kind::Line, line, count) : nullptr)
                retireRecord(*l, line, run.serial());
        }
    }
    Protocol how;
    how.unhighlightOnRetire = how.eraseOnRetire = false;
    how.drawReplacement = false;
    replaceRetired(Kind::SectionDrawing, retired, how, [&](ItemHeader& h) {
        auto& d = recordAs<SectionDrawingItem>(h);
        if (match.common.colourEqual) d.props.colour = s.common.colour;
        if (match.common.layerEqual) {
            d.props.layerId = s.common.layer;
            const int line = sectionLineOf(d.header.linkId, true, run.serial());
            int count = 0;
            if (const ItemHeader* old = line >= 0 ? kindRecordHeader(Kind::Line, line, count) : nullptr) {
                ElementRef copy;
                copy.assign(old, line);
                if (ItemHeader* l = copy.held()) {
                    // Negating the retired line's state gives back the one it had: -1 becomes 1
                    // and -2 becomes 2. It is written to the stored record after the insertion.
                    const ItemState state = -old->state;
                    recordAs<LineItem>(*l).props.layerId = s.common.layer;
                    // The copy gets an id of its own but keeps the link id, by which sectionLineOf
                    // ties it to the drawing.
                    assignItemId(l);
                    const long at = insertItem(l);
                    if (ItemHeader* in = at >= 0 ? kindRecordHeader(Kind::Line, static_cast<int>(at), count)
                                                 : nullptr)
                        in->state = state;
                }
            }
        }
        if (s.scaleEqual) d.horizontalScale = s.scale;
        if (s.distortionEqual) d.verticalDistortion = s.distortion;
    });
    // Must follow the replacement, so that the copies already hold the new scale and distortion,
    // and precede the loop below, which makes the parked drawings selected again.
    recalculateSectionsByState(2, 1);
    forEachRecord(ItemTable::SectionDrawings, [](ItemHeader& h, int) {
        if (h.state == kSectionKept) h.state = StateSelected;
    });
}

void applyBlockModels(const BlockModelSettings& s, const Application& run) {
    // A site feature never takes a new layer here.
    BlockModelSettings match = s;
    // The body and the roof are coloured separately, so each block is narrowed to its own colour
    // flag.
    match.common = writtenPart(s.common, false, true, false);
    match.roof = writtenPart(s.roof, false, true, false);
    replaceChanging(
        ItemTable::BlockModels, Kind::BlockModel, run, Protocol{},
        [&](const ItemHeader& h) { return !itemMatchesSettings(match, recordAs<BlockModelItem>(h)); },
        [&](ItemHeader& h) {
            BlockModelItem& b = recordAs<BlockModelItem>(h);
            if (match.common.colourEqual) b.props.colour = s.common.colour;
            if (match.roof.colourEqual) b.props2.colour = s.roof.colour;
            if (s.roofTypeEqual) b.roofType = s.roofType;
            if (s.wallHeightEqual) b.wallHeight = s.wallHeight;
            // Called for every replaced model. Without a new angle the copy's own pitch is passed
            // again, so the call also follows a change of roof type or wall height. The copied
            // parts are cleared last, after all values are in place.
            setBlockModelSlopeAngle(&b, s.pitchAngleEqual ? s.pitchAngle : b.pitchAngle);
            clearBlockModelParts(&b);
        });
}

// Plateaus and house plots are retired with their highlight toggled off and
// not erased; the closing steps build the plateau table again and draw.
Protocol featureProtocol() {
    Protocol how;
    how.eraseOnRetire = false;
    how.drawReplacement = false;
    return how;
}

void applyPlateaus(const PlateauSettings& s, Application& run) {
    // A site feature never takes a new layer here, and the plateaus of
    // roads, paths and crossings never change.
    PlateauSettings match = s;
    match.common = writtenPart(s.common, false, true, false);
    // Counted before the passes, since retiring the plateaus takes them out of the selection.
    const bool single = selectedCountOfKind(Kind::Plateau, 0) == 1;
    bool slopeEdit = false;
    std::vector<FeatureLevelChange> levels;
    const int replaced = replaceChanging(
        ItemTable::Plateaus, Kind::Plateau, run, featureProtocol(),
        [&](const ItemHeader& h) {
            const PlateauItem& p = recordAs<PlateauItem>(h);
            if ((p.props.flags & kRoadPlateauBits) != 0) return false;
            if (!itemMatchesSettings(match, p)) return true;
            // The one selected plateau whose face angles were edited by
            // hand is replaced for them alone.
            if (single && (!plateauSlopesMatchSaved(&p, 0) || !plateauSlopesMatchSaved(&p, 1))) {
                // Remembered because no settings flag stands for this case, yet the feature
                // refresh at the end must run.
                slopeEdit = true;
                return true;
            }
            return false;
        },
        [&](ItemHeader& h) {
            PlateauItem& p = recordAs<PlateauItem>(h);
            if (match.common.colourEqual) {
                p.props.colour = s.common.colour;
                markColourChanged(p.props.flags);
            }
            bool shape = false;
            // Side 1 is the upward slope and side 0 the downward one. A side without a new angle
            // goes through restorePlateauSlopeAngles when this is the only selected plateau; with
            // several selected it stays as copied.
            auto slant = [&](bool equal, double value, int side) {
                if (equal) {
                    setPlateauSlopeAngles(&p, value, side);
                    shape = true;
                } else if (single) {
                    restorePlateauSlopeAngles(&p, side);
                }
            };
            slant(s.slantUpEqual, s.slantUp, 1);
            slant(s.slantDownEqual, s.slantDown, 0);
            if (s.elevationEqual) {
                // The lift is new minus old and so must be taken before the level is overwritten:
                // going from 100 to 103 records +3. A plateau already at the level adds no entry.
                if (p.level != s.elevation) levels.push_back(featureLevelChange(h, s.elevation - p.level));
                p.level = s.elevation;
                shape = true;
            }
            if (shape) {
                // Comes after markColourChanged, which would clear the shape bit again.
                p.props.flags |= kColourChanged | kShapeChanged;
                currentDocument->buildAttemptStamp.set(run.serial());
            }
        });
    // Nothing was replaced, so there are no lane ends to lift and no table to rebuild.
    if (replaced == 0) return;
    // The roads and paths attached to a plateau keep to its new level.
    liftLaneEndsWithFeatures(levels);
    run.plateausTouched = true;
    // A colour alone leaves changedFeatureKind at 0: the plateau table is rebuilt, but the feature
    // refresh is left out.
    if (s.slantUpEqual || s.slantDownEqual || s.elevationEqual || slopeEdit)
        run.changedFeatureKind = Kind::Plateau;
}

void applyHousePlots(const HousePlotSettings& s, Application& run) {
    // The course is that of applyPlateaus, with the base level as the only shape value. A colour
    // change again rebuilds the table without a feature refresh.
    std::vector<FeatureLevelChange> levels;
    HousePlotSettings match = s;
    match.common = writtenPart(s.common, false, true, false);
    const int replaced = replaceChanging(
        ItemTable::HousePlots, Kind::HousePlot, run, featureProtocol(),
        [&](const ItemHeader& h) { return !itemMatchesSettings(match, recordAs<HousePlotItem>(h)); },
        [&](ItemHeader& h) {
            HousePlotItem& p = recordAs<HousePlotItem>(h);
            if (match.common.colourEqual) {
                p.props.colour = s.common.colour;
                markColourChanged(p.props.flags);
            }
            if (s.baseLevelEqual) {
                // Taken before the assignment below, as the lift is the difference to the old base
                // level. An unchanged level moves no lane ends.
                if (p.baseLevel != s.baseLevel)
                    levels.push_back(featureLevelChange(h, s.baseLevel - p.baseLevel));
                p.baseLevel = s.baseLevel;
                p.props.flags |= kColourChanged | kShapeChanged;
                currentDocument->buildAttemptStamp.set(run.serial());
            }
        });
    if (replaced == 0) return;
    liftLaneEndsWithFeatures(levels);
    run.plateausTouched = true;
    if (s.baseLevelEqual) run.changedFeatureKind = Kind::HousePlot;
}

// ---- roads and paths: the lanes' segments --------------------------------------------------------

// Writes the flagged values into one segment of a lane copy: the colour
// marks only the look changed; a slope, the make-slopes switch or a side
// angle marks the shape changed too, for the next road rebuild. The width
// is never written.
template <class LaneSettings>
void writeLaneSegment(const LaneSettings& s, bool colour, DBLaneSegment& seg, bool& slopeWritten,
                      std::int32_t serial) {
    // The colour comes first, because markColourChanged clears the shape bit that a value written
    // further down has to set.
    if (colour) {
        seg.props.colour = s.common.colour;
        markColourChanged(seg.props.flags);
    }
    bool shape = false;
    // A flagged value marks the shape changed even if it equals the old one; nothing is compared
    // here.
    auto write = [&](bool equal, double value, double& field) {
        if (!equal) return;
        field = value;
        shape = true;
    };
    write(s.maxSlopeEqual, s.maxSlope, seg.maxSlope);
    write(s.minSlopeEqual, s.minSlope, seg.minSlope);
    // Collected over all segments of the lane, so that the caller renews the slope marks once at
    // the end.
    slopeWritten = slopeWritten || s.maxSlopeEqual || s.minSlopeEqual;
    // Compiled for road settings only, so the path settings need no members for the make-slopes
    // switch or the side angles.
    if constexpr (std::is_same_v<LaneSettings, RoadSettings>) {
        if (s.makeSlopesEqual) {
            seg.makeSlopes = s.makeSlopes ? 1 : 0;
            shape = true;
        }
        write(s.slantUpEqual, s.slantUp, seg.slantUp);
        write(s.slantDownEqual, s.slantDown, seg.slantDown);
    }
    if (shape) {
        seg.props.flags |= kColourChanged | kShapeChanged;
        currentDocument->buildAttemptStamp.set(serial);
    }
}

// A copy of the live record in the slot, to be stored again in its place:
// the slot is deleted under the operation, erased when asked; a selected
// record stays deleted-while-selected, so that Undo brings it back selected,
// as the copy is stored.
bool takeForReplacement(ItemKind kind, int index, bool erase, ElementRef& copy) {
    int count = 0;
    const ItemHeader* h = kindRecordHeader(kind, index, count);
    // Callers gather indexes before they start replacing, so a slot is checked again here. False
    // means that nothing has been changed.
    if (!h || h->state < StateNormal) return false;
    // Copied before the deletion, so the copy still holds the live state that is later written to
    // the stored record.
    copy.assign(h, index);
    if (!copy.held()) return false;
    if (erase) redrawItem(kind, index, kDrawErase, kRedrawStep);
    deleteItemKeepingSelection(kind, index, false);
    return true;
}

// Stores the copy again in the colour, drawn when asked; its id, link id
// and state stay those of the record it replaces.
void storeRecoloured(ElementRef& copy, std::int32_t colour, bool draw) {
    ItemHeader* h = copy.held();
    if (!h) return;
    if (PropertyBlock* p = getItemPropPtr(h)) p->colour = colour;
    // Kept aside and written to the stored record, so that a selected item stays selected whatever
    // state the insertion gives it.
    const ItemState state = h->state;
    const long at = insertItem(h);
    int count = 0;
    ItemHeader* in = at >= 0 ? kindRecordHeader(h->kind, static_cast<int>(at), count) : nullptr;
    if (!in) return;
    in->state = state;
    noteItemTablesChanged();
    if (draw) redrawItem(in, kDrawNormal, kRedrawStep);
}

// Whether one of the plateau's edges was made by the road or path object.
bool plateauEdgeNames(const PlateauItem& p, ItemKind kind, std::int32_t itemId) {
    // There is one edge fewer than nodes: 5 nodes give edges 0 to 3, and a count of 0 or 1 gives
    // none.
    for (int i = 0; i + 1 < p.nodeCount; ++i) {
        EdgeLink link;
        getPlateauEdgeLink(&p, link, i);
        if (link.kind == kind && link.itemId == itemId) return true;
    }
    return false;
}

// The live plateaus that pass `belongs`, by index, over the table's count now.
template <class Belongs>
std::vector<int> plateausWhere(Belongs belongs) {
    // Indexes are gathered first and the records replaced afterwards, because each replacement
    // inserts into the table that is being walked.
    std::vector<int> found;
    forEachRecord(ItemTable::Plateaus, [&](ItemHeader& h, int index) {
        if (h.state >= StateNormal && belongs(recordAs<PlateauItem>(h))) found.push_back(index);
    });
    return found;
}

// Plateaus replaced by copies in the colour; whether there were any.
bool recolourPlateaus(const std::vector<int>& plateaus, std::int32_t colour) {
    for (int index : plateaus) {
        ElementRef copy;
        // The old plateau is erased but the copy is not drawn; drawing is left to the closing
        // steps, which callers request by passing the result on to plateausTouched.
        if (takeForReplacement(Kind::Plateau, index, true, copy)) storeRecoloured(copy, colour, false);
    }
    return !plateaus.empty();
}

// The road or path objects of a lane segment whose look alone changed are
// replaced at once by copies in the segment's colour, and so are the road
// plateaus along them, so that no rebuild is needed for a colour. Objects
// older than the lane wait for the rebuild as they are. Whether a plateau
// was replaced.
bool recolourSegmentObjects(ItemKind kind, std::int32_t laneId, std::int32_t laneSerial,
                            const DBLaneSegment& segment, std::int32_t serial) {
    const ItemTable table = kind == Kind::Road ? ItemTable::Roads : ItemTable::Paths;
    std::vector<int> objects;
    forEachRecord(table, [&](ItemHeader& h, int index) {
        if (h.state < StateNormal || h.serial < laneSerial) return;
        // An object belongs to the segment when its two words hold the lane's id and the segment's
        // item id. Roads and paths keep these words in differently named fields.
        const bool ours = kind == Kind::Road ? recordAs<RoadItem>(h).reservedWord1 == laneId &&
                                                   recordAs<RoadItem>(h).reservedWord2 == segment.header.itemId
                                             : recordAs<PathItem>(h).word1 == laneId &&
                                                   recordAs<PathItem>(h).word2 == segment.header.itemId;
        if (ours) objects.push_back(index);
    });
    bool plateaus = false;
    for (int index : objects) {
        ElementRef object;
        if (!takeForReplacement(kind, index, true, object)) continue;
        // storeRecoloured assigns no new id, so plateau edges that name this id still fit the copy
        // stored below.
        const std::int32_t objectId = object.held()->itemId;
        // The call stands to the left of `|| plateaus` so that it runs for every object; in the
        // other order it would be skipped once one plateau had been found. The serial test passes
        // over plateaus that this operation has already replaced.
        plateaus = recolourPlateaus(plateausWhere([&](const PlateauItem& p) {
                                        return (p.props.flags & kRoadPlateauBit) != 0 &&
                                               p.header.serial != serial && plateauEdgeNames(p, kind, objectId);
                                    }),
                                    segment.props.colour) ||
                   plateaus;
        storeRecoloured(object, segment.props.colour, true);
    }
    return plateaus;
}

// The crossings joined to the lane are stored again with it (their sides
// name it), recoloured when the lane's colour changed; with the lane's shape
// unchanged their plateaus take the colour at once as well. Whether a
// plateau was replaced.
bool replaceJoinedCrossings(const DBLane& lane, bool recolour, bool shapeChanged, std::int32_t colour,
                            std::int32_t plateauColour, std::int32_t serial) {
    std::vector<int> joined;
    forEachRecord(ItemTable::Crossings, [&](ItemHeader& h, int index) {
        // A crossing that carries this operation's serial was already stored again, for instance
        // with another lane, and is not replaced twice.
        if (h.state < StateNormal || h.serial == serial) return;
        const DBCrossing& c = recordAs<DBCrossing>(h);
        for (int i = 0; i < listCount(c.segmentList); ++i)
            if (const CrossingSide* side = c.segmentList.elementAt(i);
                side && side->laneId == lane.header.itemId) {
                // Leaves the callback at the first matching side, so a crossing that the lane
                // joins twice is listed once.
                joined.push_back(index);
                return;
            }
    });
    bool plateaus = false;
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    for (int index : joined) {
        int count = 0;
        const ItemHeader* old = kindRecordHeader(Kind::Crossing, index, count);
        if (!old) continue;
        // Id and serial are read before the record is deleted. The plateaus below are matched by
        // the id in their crossingKey and by a serial no older than the crossing's.
        const std::int32_t crossingId = old->itemId;
        const std::int32_t oldSerial = old->serial;
        ElementRef copy;
        if (!takeForReplacement(Kind::Crossing, index, false, copy)) continue;
        ItemHeader* h = copy.held();
        if (recolour) {
            // The held copy still has the old colour here, so it is erased in that colour, changed
            // and drawn again.
            redrawItem(h, kDrawErase, kRedrawStep);
            recordAs<DBCrossing>(*h).props.colour = colour;
            redrawItem(h, kDrawNormal, kRedrawStep);
            if (!shapeChanged)
                plateaus = recolourPlateaus(plateausWhere([&](const PlateauItem& p) {
                                                return (p.props.flags & CrossingPlateauFlag::FromCrossing) !=
                                                           0 &&
                                                       p.crossingKey == crossingId &&
                                                       p.header.serial >= oldSerial;
                                            }),
                                            plateauColour) ||
                           plateaus;
        }
        // The state from before the deletion goes back to the stored record, so a selected
        // crossing stays selected.
        const ItemState state = h->state;
        const long at = insertItem(h);
        if (ItemHeader* in = at >= 0 ? kindRecordHeader(Kind::Crossing, static_cast<int>(at), count) : nullptr)
            in->state = state;
        noteItemTablesChanged();
    }
    drawOnInsert = savedDraw;
    return plateaus;
}

// Every selected lane of the kind (its first segment a road or a path
// segment) whose segments do not all hold the settings is replaced, one
// lane completely before the next, by a copy that keeps the lane's id:
// crossings and road objects refer to it.
template <class LaneSettings>
void applyLanes(ItemKind kind, const LaneSettings& s, Application& run) {
    // A site feature never takes a new layer, and the width is neither
    // written nor compared.
    LaneSettings match = s;
    match.common = writtenPart(s.common, false, true, false);
    match.widthEqual = false;
    const std::int32_t serial = run.serial();
    std::vector<int> changing;
    forEachRecord(ItemTable::Lanes, [&](ItemHeader& h, int index) {
        DBLane& lane = recordAs<DBLane>(h);
        // A serial not below the operation's means the lane was stored within it, so the lane is
        // not taken again when road and path settings run in turn.
        if (h.serial >= serial || h.state != StateSelected || isLayerLocked(lane.props.layerId)) return;
        const int count = lane.segments.usedCount();
        const DBLaneSegment* first = count > 0 ? lane.segments.elementAt(0) : nullptr;
        if (!first || laneSegmentKind(*first) != kind) return;
        for (int i = 0; i < count; ++i) {
            const DBLaneSegment* seg = lane.segments.elementAt(i);
            if (seg && !itemMatchesSettings(match, *seg)) {
                // One differing segment is enough to replace the whole lane; returning here keeps
                // the lane from being listed again.
                changing.push_back(index);
                return;
            }
        }
    });
    for (int index : changing) {
        int count = 0;
        ItemHeader* old = kindRecordHeader(Kind::Lane, index, count);
        // Looked up afresh for each index, because storing the lane before it may have changed the
        // table.
        if (!old || old->state != StateSelected) continue;
        // Read before the lane is retired under the new serial. recolourSegmentObjects needs the
        // old one to tell objects built since the lane was stored from older ones.
        const std::int32_t oldSerial = old->serial;
        // The highlight is taken off before the lane is erased; the same call puts it on the
        // stored copy at the end.
        drawItemHighlight(old);
        redrawItem(old, kDrawErase, kRedrawStep);
        retireRecord(*old, index, serial);
        DBLane copy(recordAs<DBLane>(*old));
        bool slopeWritten = false;
        bool anyColour = false;
        bool anyShape = false;
        for (int i = 0; i < copy.segments.usedCount(); ++i) {
            DBLaneSegment* seg = copy.segments.elementAt(i);
            if (!seg) continue;
            writeLaneSegment(s, match.common.colourEqual, *seg, slopeWritten, serial);
            // Read from the segment's flags rather than from the settings, so a shape mark still
            // standing from an earlier operation counts as well.
            anyColour = anyColour || (seg->props.flags & kColourChanged) != 0;
            anyShape = anyShape || (seg->props.flags & kShapeChanged) != 0;
            // True for the colour bit alone: 0x80 passes, while 0xC0 leaves the segment's objects
            // to the road rebuild.
            if ((seg->props.flags & (kColourChanged | kShapeChanged)) == kColourChanged &&
                recolourSegmentObjects(kind, copy.header.itemId, oldSerial, *seg, serial))
                run.plateausTouched = true;
        }
        if (slopeWritten) {
            // The segments' out-of-range marks follow the new limits.
            bool changed = false;
            KeyedRecordTable& crossings = currentDocument->crossings;
            DBLane::updateSlopeFlags(copy, changed,
                                     crossings.count > 0 ? keyedTableRecord<DBCrossing>(crossings, 0) : nullptr,
                                     crossings.count, true, true);
        }
        // The copy was made from the retired record and so carries its state; it must be selected
        // again before it is stored.
        copy.header.state = StateSelected;
        const long at = insertItem(&copy.header);
        if (at < 0) continue;
        ItemHeader* in = kindRecordHeader(Kind::Lane, static_cast<int>(at), count);
        if (!in) continue;
        in->state = StateSelected;
        noteItemTablesChanged();
        redrawItem(in, kDrawNormal, kRedrawStep);
        drawItemHighlight(in);
        const DBLane& stored = recordAs<DBLane>(*in);
        const DBLaneSegment* first = stored.segments.elementAt(0);
        // Crossings are recoloured only when a colour was flagged. They take the colour of the
        // settings and their plateaus that of the lane's first segment. This comes after the lane
        // is stored, and for each lane before the next is begun.
        if (replaceJoinedCrossings(stored, anyColour && match.common.colourEqual, anyShape, s.common.colour,
                                   first ? first->props.colour : s.common.colour, serial))
            run.plateausTouched = true;
    }
}

// Crossings take the colour. One that the road or path settings of this
// operation stored again (selected, the operation's serial) is recoloured in
// place; any other that differs is replaced by a copy with its id, which
// its plateaus name.
void applyCrossings(const CommonSettings& s, const Application& run) {
    const CommonSettings match = writtenPart(s, false, true, false);
    const std::int32_t serial = run.serial();
    if (match.colourEqual) {
        forEachRecord(ItemTable::Crossings, [&](ItemHeader& h, int index) {
            // These records are already this operation's own copies, so the colour can be written
            // into them without retiring them again.
            if (h.state != StateSelected || h.serial != serial) return;
            drawNodeMarkers(Kind::Crossing, index);
            redrawItem(&h, kDrawErase, kRedrawStep);
            recordAs<DBCrossing>(h).props.colour = s.colour;
            redrawItem(&h, kDrawNormal, kRedrawStep);
            drawItemHighlight(&h);
        });
    }
    Protocol how;
    how.eraseOnRetire = false;
    how.newId = false;
    // The serial test keeps out the crossings just handled in place; the rest go through the usual
    // two passes.
    replaceChanging(
        ItemTable::Crossings, Kind::Crossing, run, how,
        [&](const ItemHeader& h) { return h.serial != serial && !itemMatchesSettings(match, h); },
        [&](ItemHeader& h) { writeCommon(match, recordAs<DBCrossing>(h).props); });
}

// ---- contour lines and their labels ----------------------------------------------------------

constexpr std::uint32_t kHandSetContour = 0x20000;
// The pen width a contour gets when its level is set by hand.
constexpr double kHandSetContourPen = 2.0;

// The look of a contour's first deleted label, the template of the labels
// placed again.
struct LabelLook {
    // Stays false when the contour had no label to delete; new labels then start from the text
    // defaults.
    bool present = false;
    char face[kFaceBytes] = {};
    std::int32_t colour = 0;
    double height = 0.0;
};

// Deletes the labels (state minState or more) of the contours with the link
// ids under the operation's serial, state -1; the first label of each gives
// its look.
void deleteContourLabels(std::unordered_map<std::int32_t, LabelLook>& contours, ItemState minState,
                         std::int32_t serial) {
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int index) {
        // applyContours passes 0 when labels are to be placed again, which also takes labels in
        // state 0, and 1 when only live ones are to go.
        if (h.ownerKind != Kind::ContourLine || h.state < minState) return;
        const auto found = contours.find(h.linkId);
        // Labels of contours that are not in the map stay untouched.
        if (found == contours.end()) return;
        LabelLook& look = found->second;
        const DBText& label = recordAs<DBText>(h);
        if (!look.present) {
            look.present = true;
            copyFontFace(look.face, label.font.face);
            look.colour = label.props.colour;
            look.height = label.font.height;
        }
        // Only a selected label shows a highlight, so it is removed before the state changes.
        if (h.state == StateSelected) drawItemHighlight(&h);
        redrawItem(&h, kDrawErase, kRedrawStep);
        retireRecord(h, index, serial);
        // Set outright, so labels end alike whether they were selected or not;
        // recolourDeletedLabels looks for exactly this state.
        h.state = -1;
    });
}

// Every piece's break vertices reset to its two ends, all flag bits set.
void resetContourBreaks(ContourLine& c) {
    // The parameter t runs from 0 to 1 along a piece, so vertices at 0.0 and 1.0 mark its two
    // ends. One object serves for both, as only t differs.
    ContourVertex end;
    end.flags = ContourVertexFlag::AllSet | ContourVertexFlag::Bit2 | ContourVertexFlag::Bit4 |
                ContourVertexFlag::Bit8 | ContourVertexFlag::Bit16;
    for (int i = 0; i < c.pieceCount; ++i) {
        ContourPiece* piece = c.pieces.elementAt(i);
        if (!piece) break;
        // Emptied first, so that indexes 0 and 1 set below are the only vertices left.
        clearContourPieceVertices(piece);
        end.t = 0.0;
        setContourPieceVertex(piece, 0, end);
        end.t = 1.0;
        setContourPieceVertex(piece, 1, end);
    }
}

// Bit 4 on every break vertex: the labels placed again break the line anew.
void markContourBreaksForLabels(ContourLine& c) {
    for (int i = 0; i < c.pieceCount; ++i) {
        ContourPiece* piece = c.pieces.elementAt(i);
        if (!piece) break;
        for (int v = 0; v < piece->vertexCount; ++v) setContourVertexFlag(piece, v, 1, ContourVertexFlag::Bit4);
    }
}

// Copies of the labels deleted under the serial for the contours, in the
// label colour, drawn.
void recolourDeletedLabels(const std::unordered_set<std::int32_t>& contours, std::int32_t colour,
                           std::int32_t serial) {
    // Gathered before any copy is stored, because the insertions add to the texts table being
    // walked.
    std::vector<int> deleted;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int index) {
        if (h.state == -1 && h.serial == serial && h.ownerKind == Kind::ContourLine &&
            contours.count(h.linkId) != 0)
            deleted.push_back(index);
    });
    for (int index : deleted) {
        int count = 0;
        ItemHeader* old = kindRecordHeader(Kind::Text, index, count);
        if (!old) continue;
        ElementRef copy;
        copy.assign(old, index);
        ItemHeader* h = copy.held();
        if (!h) continue;
        recordAs<DBText>(*h).props.colour = colour;
        // The copy needs an id of its own, but its owner kind and link id come along and keep it
        // tied to the contour.
        assignItemId(h);
        h->state = 1;
        const long at = insertItem(h);
        if (ItemHeader* in = at >= 0 ? kindRecordHeader(Kind::Text, static_cast<int>(at), count) : nullptr) {
            // Every label comes back in state 1, whatever state it had before deletion.
            in->state = 1;
            redrawItem(in, kDrawNormal, kRedrawStep);
        }
    }
    // Announced once after the loop, not for every label.
    noteItemTablesChanged();
}

// Labels placed again on a labelled contour, in the flagged look or else the
// look of its first deleted label.
void placeLabelsAgain(ContourLine& c, const ContourSettings& s, const LabelLook& old, std::int32_t serial) {
    // The look is built in three layers, each overriding the one before: text defaults, the
    // deleted label, then the flagged settings. An old label of height 8 with a new size of 12
    // gives 12 in the old face and colour.
    DBText look;
    initItemFromDefaults(Kind::Text, &look.header, false);
    if (old.present) {
        copyFontFace(look.font.face, old.face);
        look.props.colour = old.colour;
        look.font.height = old.height;
    }
    if (s.labelColourEqual) look.props.colour = s.labelColour;
    if (s.labelSizeEqual) look.font.height = s.labelSize;
    if (s.labelFaceEqual) copyFontFace(look.font.face, s.labelFace);
    double first = 0.0;
    double interval = 0.0;
    const int levels = countLabelLevels(first, interval);
    // When no label was placed there is nothing to draw.
    if (placeContourLabels(&c, first, interval, levels, &look) <= 0) return;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        // The labels just placed are recognised by the operation's serial and the contour's link
        // id; the deleted ones share both but have a negative state.
        if (h.serial == serial && h.state >= 0 && h.ownerKind == Kind::ContourLine &&
            h.linkId == c.header.linkId)
            redrawItem(&h, kDrawNormal, kRedrawStep);
    });
}

void applyContours(const ContourSettings& s, const Application& run) {
    ContourSettings match = s;
    match.common = writtenPart(s.common, false, true, false);
    // A new face or size places the labels again; otherwise they are kept,
    // recoloured or dropped.
    const bool relabel = s.labelFaceEqual || s.labelSizeEqual;
    Protocol how;
    how.drawReplacement = false;
    // The two passes are kept apart here, because the old labels must be deleted between them,
    // while the retired contours still hold their old levels.
    const std::vector<int> retired =
        retireSelected(ItemTable::Contours, run.serial(), how, [&](const ItemHeader& h) {
            return !itemMatchesSettings(match, recordAs<ContourLine>(h));
        });
    if (retired.empty()) return;

    std::unordered_map<std::int32_t, LabelLook> dropped;
    for (int index : retired) {
        int count = 0;
        const ItemHeader* h = kindRecordHeader(Kind::ContourLine, index, count);
        // Labels find their contour by link id, so a contour with link id 0 has none to delete.
        if (!h || h->linkId == 0) continue;
        const ContourLine& c = recordAs<ContourLine>(*h);
        const bool newLevel = s.elevationEqual && std::fabs(c.level - s.elevation) >= kTolerance;
        // A contour that changes only its line colour is not listed and so keeps its labels as
        // they are.
        if (relabel || s.labelColourEqual || newLevel) dropped.emplace(h->linkId, LabelLook{});
    }
    deleteContourLabels(dropped, relabel ? 0 : 1, run.serial());

    const std::vector<int> inserted = replaceRetired(Kind::ContourLine, retired, how, [&](ItemHeader& h) {
        ContourLine& c = recordAs<ContourLine>(h);
        if (s.common.colourEqual) {
            c.props.colour = s.common.colour;
            markColourChanged(c.props.flags);
        }
        const bool newLevel = s.elevationEqual && contourIsEditable(c) &&
                              std::fabs(c.level - s.elevation) >= kTolerance;
        if (newLevel) {
            // As with points, the change is recorded with the state negated and before the level
            // is overwritten, so that the old level is what gets recorded.
            h.state = -h.state;
            recordContourChange(&c);
            h.state = -h.state;
            c.level = s.elevation;
            c.props.penWidth = kHandSetContourPen;
            // Only the low 16 bits are kept before the hand-set bit and both change bits are
            // added: 0x10003 becomes 0x200C3.
            c.props.flags = (c.props.flags & 0xffff) | kHandSetContour | kColourChanged | kShapeChanged;
            currentDocument->buildAttemptStamp.set(run.serial());
        }
        if (relabel) {
            c.props.flags |= kColourChanged;
            // Tested after the level step, so a contour that has just become hand-set takes this
            // branch: its breaks are reset and no labels are placed on it again. Other contours
            // with smooth set are marked and get labels below.
            if ((c.props.flags & kHandSetContour) != 0)
                resetContourBreaks(c);
            else if (c.smooth != 0)
                markContourBreaksForLabels(c);
        } else if (newLevel) {
            resetContourBreaks(c);
        }
    });
    // Labels that stay on a contour that is not hand-set are put back in
    // the label colour.
    // The contours are looked up by index each time: placing labels may
    // move the tables.
    const auto insertedContour = [](int index) {
        int count = 0;
        return kindRecordHeader(Kind::ContourLine, index, count);
    };
    std::unordered_set<std::int32_t> recoloured;
    for (int index : inserted) {
        const ItemHeader* h = insertedContour(index);
        if (!h) continue;
        const ContourLine& c = recordAs<ContourLine>(*h);
        // The flags are read from the stored copy, so a contour given a new level in this run
        // counts as hand-set and its deleted labels are not put back.
        if (!relabel && s.labelColourEqual && (c.props.flags & kHandSetContour) == 0 && c.smooth != 0)
            recoloured.insert(h->linkId);
    }
    if (!recoloured.empty()) recolourDeletedLabels(recoloured, s.labelColour, run.serial());
    for (int index : inserted) {
        ItemHeader* h = insertedContour(index);
        if (!h) continue;
        ContourLine& c = recordAs<ContourLine>(*h);
        if (relabel && (c.props.flags & kHandSetContour) == 0 && c.smooth != 0) {
            const auto look = dropped.find(h->linkId);
            // A contour with link id 0 is not in the map; an empty look then lets the defaults and
            // the flagged settings decide.
            placeLabelsAgain(c, s, look != dropped.end() ? look->second : LabelLook{}, run.serial());
            h = insertedContour(index);
            if (!h) continue;
        }
        // The protocol draws no replacements, so each contour is drawn and highlighted here, after
        // its labels have been dealt with.
        redrawItem(h, kDrawNormal, kRedrawStep);
        drawItemHighlight(h);
    }
    // Labels recoloured or placed again: their contours are broken at them.
    renewBreaksAtChangedLabels();
}

}  // namespace

int findItemIndexByLinkId(int kind, std::int32_t linkId) {
    // A link id of 0 means no link; searching for it would match any unlinked record.
    if (linkId == 0) return -1;
    int count = 0;
    // Called only for the record count it returns through the last argument.
    kindRecordHeader(kind, 0, count);
    for (int i = 0; i < count; ++i) {
        const ItemHeader* h = kindRecordHeader(kind, i, count);
        // Deleted records can carry the same link id as the copies that replaced them, so only
        // live ones count.
        if (h && h->state >= 1 && h->linkId == linkId) return i;
    }
    return -1;
}

void applySettingsToSelection(int kind, const CommonSettings& settings, bool ownOperation) {
    // The closing steps run when this object goes out of scope, so it has to span the whole
    // function. Without a document its destructor only restores the two switches.
    Application run(ownOperation);
    if (!currentDocument) return;
    switch (kind) {
    case Kind::Line:
        // Section lines belong to their drawings and are never changed here.
        deselectSectionLines();
        applyCommonKind(ItemTable::Lines, Kind::Line, settings, true, run, everyItem);
        break;
    case Kind::Polyline:
    case Kind::Spline:
    case Kind::Freehand:
        applyCommonKind(ItemTable::VertexLists, kind, settings, true, run, ofExactKind);
        break;
    case Kind::Hotspot:
        // Hotspots have no table or record kind of their own, so the points table is walked with
        // isHotspot as the filter; no line style is passed on.
        applyCommonKind(ItemTable::Points, Kind::Point, settings, false, run, isHotspot);
        break;
    case Kind::SiteBoundary:
        // The site boundary belongs to the document's terrain and is set there directly, without
        // retiring and replacing records.
        applyRegionSettings(currentDocument->terrain, settings);
        break;
    case Kind::Crossing:
        applyCrossings(settings, run);
        break;
    default:
        break;
    }
}

void applySettingsToSelection(int kind, const PointSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    // A kind that does not belong to the settings type changes no items, but the opening and
    // closing steps of Application still run. The overloads below work the same way.
    if (currentDocument && kind == Kind::Point) applyPoints(settings, run);
}

void applySettingsToSelection(int kind, const ArcSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::Arc) applyCircles(settings, run);
}

void applySettingsToSelection(int kind, const TextSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::Text) applyTexts(settings, run);
}

void applySettingsToSelection(int kind, const FillSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::Hatch) applyFills(settings, run);
}

void applySettingsToSelection(int kind, const DimensionSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    // Both dimension kinds lead to the same function, which walks the whole dimensions table
    // without asking for the kind again.
    if (currentDocument && (kind == Kind::Dimension || kind == Kind::DimensionVariant))
        applyDimensions(settings, run);
}

void applySettingsToSelection(int kind, const SectionSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::SectionDrawing) applySections(settings, run);
}

void applySettingsToSelection(int kind, const PlateauSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::Plateau) applyPlateaus(settings, run);
}

void applySettingsToSelection(int kind, const HousePlotSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::HousePlot) applyHousePlots(settings, run);
}

void applySettingsToSelection(int kind, const ContourSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::ContourLine) applyContours(settings, run);
}

void applySettingsToSelection(int kind, const RoadSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    // Roads and paths share the lanes table; the kind passed on makes applyLanes choose the lanes
    // by their first segment.
    if (currentDocument && kind == Kind::Road) applyLanes(Kind::Road, settings, run);
}

void applySettingsToSelection(int kind, const PathSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::Path) applyLanes(Kind::Path, settings, run);
}

void applySettingsToSelection(int kind, const BlockModelSettings& settings, bool ownOperation) {
    Application run(ownOperation);
    if (currentDocument && kind == Kind::BlockModel) applyBlockModels(settings, run);
}

namespace {

// The kind's settings record with the common part alone, applied within the
// running operation.
template <class Record>
void applyWithCommon(int kind, const CommonSettings& settings) {
    Record record;
    record.common = settings;
    // Passing false joins the operation opened by applyCommonSettingsToSelection, so no new serial
    // is taken for each kind.
    applySettingsToSelection(kind, record, false);
}

}  // namespace

void applyCommonSettingsToSelection(const CommonSettings& settings) {
    if (!currentDocument) return;
    // Spans all kinds; the Application of each call below opens its own scope inside this one.
    const EraseRepairScope repair;
    // Feedback and serial are set once here, since every call below passes ownOperation as false
    // and skips both steps.
    setFeedbackItems(0);
    newOperationSerial();
    collectSelectedContourLabels(false);
    // The layer of the kinds that take it from their own block, asked again
    // for them.
    const bool layerAgreed = settings.layerEqual && checkLayerBeforePlacing(settings.layer, 1);

    applyWithCommon<PointSettings>(Kind::Point, settings);
    applySettingsToSelection(Kind::Hotspot, settings, false);
    applyWithCommon<RoadSettings>(Kind::Road, settings);
    applyWithCommon<PathSettings>(Kind::Path, settings);
    applyWithCommon<PlateauSettings>(Kind::Plateau, settings);
    applyWithCommon<HousePlotSettings>(Kind::HousePlot, settings);
    applyWithCommon<ContourSettings>(Kind::ContourLine, settings);
    applySettingsToSelection(Kind::SiteBoundary, settings, false);
    applyWithCommon<SectionSettings>(Kind::SectionDrawing, settings);
    // The common colour is handed over as the roof colour, not as the colour of the body.
    BlockModelSettings blockModels;
    blockModels.common.layerEqual = layerAgreed;
    blockModels.common.layer = settings.layer;
    blockModels.roof.colourEqual = settings.colourEqual;
    blockModels.roof.colour = settings.colour;
    applySettingsToSelection(Kind::BlockModel, blockModels, false);
    applySettingsToSelection(Kind::Line, settings, false);
    applySettingsToSelection(Kind::Spline, settings, false);
    applySettingsToSelection(Kind::Freehand, settings, false);
    applySettingsToSelection(Kind::Polyline, settings, false);
    applyWithCommon<ArcSettings>(Kind::Arc, settings);
    TextSettings texts;
    texts.common = settings;
    // Lets selected contour labels take the common values like other texts; applyTexts would
    // otherwise pass over them.
    texts.includeContourLabels = true;
    applySettingsToSelection(Kind::Text, texts, false);
    // The common colour goes to the hatch lines; no colour is passed for the outline.
    FillSettings fills;
    fills.common.layerEqual = layerAgreed;
    fills.common.layer = settings.layer;
    fills.fill.colourEqual = settings.colourEqual;
    fills.fill.colour = settings.colour;
    applySettingsToSelection(Kind::Hatch, fills, false);
    // Here the colour goes to the dimension and witness lines; none is passed for the text or the
    // markers.
    DimensionSettings dimensions;
    dimensions.common.layerEqual = layerAgreed;
    dimensions.common.layer = settings.layer;
    dimensions.lineColourEqual = settings.colourEqual;
    dimensions.lineColour = settings.colour;
    applySettingsToSelection(Kind::Dimension, dimensions, false);
    // Has to come after the road and path calls: crossings that these stored again already carry
    // the serial and are recoloured in place, and only the remaining ones are replaced.
    applySettingsToSelection(Kind::Crossing, settings, false);
}

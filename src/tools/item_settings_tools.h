#pragma once
// The two one-click tools that move settings between a single item and the
// document's defaults. The tool pre-check turns a click of a fresh creating
// tool into one of them (Alt: take the item's settings, Ctrl+Alt: give the
// item the defaults); each acts at once on the item under the cursor point
// and keeps no step state.
//
// Both see some items as the item they stand for: a 3D point with the
// hotspot bit is a hotspot (34), a section line is its section drawing (17)
// when it has one, and a lane is a road (22) or a path (23) by the bits of
// its segments.
#include "editing/selection_settings.h"
#include "platform/value_records.h"

// Tool 907: the settings of the one item under the point become the
// defaults of its kind, and the tool palette switches to that kind's family.
// Nothing or more than one item under the point: beep 2, nothing changes.
void takeSettingsFromItem(Point2D point);

// Tool 908: the one item under the point takes the current defaults of its
// kind as one undoable change and becomes the only selected item; the
// palette switches to the kind's family. An item on a locked layer beeps 20
// and nothing changes; a kind without settings (crossings) is selected and
// beeps 2.
void objectSettingsTool(Point2D point);

// A settings record of the kind filled from the document's default record
// of that kind: the common attributes from the default's property block
// (the user is asked when the default layer is hidden or locked; refusing
// leaves the common flags clear) and every kind-specific attribute with its
// flag set. The flags word is never set. The record's type must fit the
// kind (CommonSettings for 2, 9, 11, 27, 30 and 34, ArcSettings for 5,
// RoadSettings for 22, ...); any other kind leaves the record unchanged.
void settingsFromDefaults(int kind, CommonSettings& settings);
void settingsFromDefaults(int kind, PointSettings& settings);
void settingsFromDefaults(int kind, ArcSettings& settings);
void settingsFromDefaults(int kind, TextSettings& settings);
void settingsFromDefaults(int kind, FillSettings& settings);
void settingsFromDefaults(int kind, DimensionSettings& settings);
void settingsFromDefaults(int kind, SectionSettings& settings);
void settingsFromDefaults(int kind, RoadSettings& settings);
void settingsFromDefaults(int kind, PathSettings& settings);
void settingsFromDefaults(int kind, BlockModelSettings& settings);
void settingsFromDefaults(int kind, PlateauSettings& settings);
void settingsFromDefaults(int kind, HousePlotSettings& settings);
void settingsFromDefaults(int kind, ContourSettings& settings);

// On an apply record, given the values of the item it is meant for (a
// record with the item's flags set): every attribute the item already holds
// is dropped. Doubles agree within 1e-8, names without regard to case,
// everything else exactly. The common attributes go by the rule of
// dropUnchangedCommon; these add the kind's own attributes.
void mergeTextSettings(TextSettings& apply, const TextSettings& item);
void mergeFillSettings(FillSettings& apply, const FillSettings& item);
void mergeDimensionSettings(DimensionSettings& apply, const DimensionSettings& item);
void mergeRoadSettings(RoadSettings& apply, const RoadSettings& item);
void mergePathSettings(PathSettings& apply, const PathSettings& item);
void mergeBlockModelSettings(BlockModelSettings& apply, const BlockModelSettings& item);
void mergePlateauSettings(PlateauSettings& apply, const PlateauSettings& item);
void mergeContourSettings(ContourSettings& apply, const ContourSettings& item);

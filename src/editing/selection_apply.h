#pragma once
// Writing a settings record into the selected items of its kind as one
// undoable operation. No item changes in place: every selected item on an
// unlocked layer that does not hold the flagged values yet is retired
// (deleted under the operation's serial) and replaced by a changed copy that
// stays selected, so one Undo brings back every original. Items that hold
// the values already keep their slot, id and serial.
#include "editing/selection_settings.h"

// Applies the record to the selected items of the kind. With ownOperation
// the feedback items are cleared and a new operation serial is taken first;
// without it the caller has done so. The CommonSettings form serves lines
// (2), polylines (9), splines (11), freehand lines (27), hotspots (34) and
// the region records (30, their colour);
// every call ends with the closing steps, whatever the kind.
void applySettingsToSelection(int kind, const CommonSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const PointSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const ArcSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const TextSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const FillSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const DimensionSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const SectionSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const PlateauSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const HousePlotSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const BlockModelSettings& settings, bool ownOperation);
// Roads (22) and paths (23): the segments of the selected lanes take the
// colour, the slope limits and (roads) the side slopes; the width stays.
void applySettingsToSelection(int kind, const RoadSettings& settings, bool ownOperation);
void applySettingsToSelection(int kind, const PathSettings& settings, bool ownOperation);
// Contour lines (28) and their level labels: a new elevation makes the
// contour hand-set (0x20000) and drops its labels; a label colour alone
// recolours them; a label face or size places them again.
void applySettingsToSelection(int kind, const ContourSettings& settings, bool ownOperation);

// The property bar's colour, layer and line style (as flagged) for the
// selected items of every kind, as one operation: fills take the colour as
// their fill colour, block models as their roof colour and dimensions as
// their line colour; none of these three takes the line style.
void applyCommonSettingsToSelection(const CommonSettings& settings);

// The index of the live item of the kind's table with the link id; -1 when
// there is none (or the link id is 0).
int findItemIndexByLinkId(int kind, std::int32_t linkId);

/*
 * Connects the selection and the current tool family with the settings dialogs and with the menu
 * items that depend on them. Two tables drive it, one keyed by the selection's panel number and
 * one indexed by family. Choosing the settings command asks the selection first and the family
 * only if there is no panel. The menu update follows the same order, writing the family's text and
 * then replacing it with the panel's, so item and command match. A static initializer puts the
 * update function into documentServices, through which the document model calls it.
 */
#include "ui/tool_options.h"

#include <cstring>
#include <string>

#include "app/tool_palette.h"
#include "database/document_record.h"
#include "database/document_services.h"
#include "database/selection_queries.h"
#include "platform/alerts.h"
#include "app/windows_helpers.h"
#include "tools/palette_tool_selection.h"
#include "ui/item_settings_dialogs.h"
#include "ui/feature_settings_dialogs.h"
#include "ui/plateau_settings_dialogs.h"
#include "ui/road_settings_dialogs.h"

namespace {

constexpr int kEditMenu = 300;
constexpr int kOptionsMenu = 400;
constexpr int kSelectAllItem = 8;
constexpr int kSettingsItem = 16;
// The same number as kSettingsItem, but in the Edit menu (300), not the Options menu (400).
constexpr int kFirstTransformItem = 16;  // Drag; then Rotate, Mirror and their copies
constexpr int kTransformCount = 6;
constexpr int kSelectAllShortcut = 9028;
constexpr int kSettingsShortcut = 9031;
constexpr int kSelectionFamily = 1;
constexpr int kPlainSelectAll = 4019;
constexpr int kObjectSettings = 5020;

// The settings dialog of a selection's settings panel or of a tool family.
using Launcher = void (*)();

// Drops the int result of a dialog function, so that it fits the Launcher type beside
// selectSlantsTool, which is stored directly.
template <int (*Run)()>
void launch() {
    Run();
}

struct PanelAction {
    int panel;
    Launcher action;
};

// Panel numbers must stay unique here, because the search does not stop at a match and would run
// both actions. Panel 5006 selects a tool instead of opening a dialog.
constexpr PanelAction kPanelActions[] = {
    {5001, launch<runBoundarySettingsDialog>},   {5002, launch<runSectionSettingsDialog>},
    {5004, launch<run3DPointSettingsDialog>},    {5006, selectSlantsTool},
    {5007, launch<runHousePlotSettingsDialog>},  {5008, launch<runRoadSettingsDialog>},
    {5009, launch<runPathSettingsDialog>},       {5010, launch<runHotspotSettingsDialog>},
    {5011, launch<runBlockModelSettingsDialog>}, {5012, launch<runFreehandSettingsDialog>},
    {5013, launch<runLineSettingsDialog>},       {5014, launch<runPolylineSettingsDialog>},
    {5015, launch<runCircleSettingsDialog>},     {5016, launch<runSplineSettingsDialog>},
    {5017, launch<runTextSettingsDialog>},       {5018, launch<runFillSettingsDialog>},
    {5019, launch<runDimensionSettingsDialog>},  {5021, launch<runContourSettingsDialog>},
};

// Per tool family (index 0 unused): its settings dialog, and the strings of
// Select All and Settings... while it is current.
struct FamilyRow {
    // May be null; dispatchToolOptions tests it before the call.
    Launcher action;
    int selectAllText;
    bool selectAllInPlan;  // false: greyed whatever the view
    int settingsText;
    bool settingsInPlan;
};

// The position is the family number: row 21 is text, with strings 4016 and 5017. A row inserted in
// the middle would shift all families after it. Row 0 also serves for numbers outside the table.
constexpr FamilyRow kFamilies[] = {
    {nullptr, kPlainSelectAll, false, kObjectSettings, false},
    {nullptr, kPlainSelectAll, true, kObjectSettings, false},
    {launch<runBoundarySettingsDialog>, 4001, true, 5001, true},
    {launch<runSectionSettingsDialog>, 4002, true, 5002, true},
    {launch<run3DPointSettingsDialog>, 4003, true, 5004, true},
    {launch<runContourSettingsDialog>, 4020, true, 5021, true},
    {launch<runScanLabelDialog>, kPlainSelectAll, false, 5003, true},
    {nullptr, kPlainSelectAll, false, kObjectSettings, false},
    {selectSlantsTool, 4005, true, 5006, true},
    {launch<runHousePlotSettingsDialog>, 4006, true, 5007, true},
    {launch<runRoadSettingsDialog>, 4007, true, 5008, true},
    {launch<runPathSettingsDialog>, 4008, true, 5009, true},
    {launch<runHotspotSettingsDialog>, 4009, true, 5010, true},
    {launch<runBlockModelSettingsDialog>, 4010, true, 5011, true},
    {launch<runBlockModelSettingsDialog>, 4010, true, 5011, true},
    {launch<runLineSettingsDialog>, 4011, true, 5013, true},
    {launch<runPolylineSettingsDialog>, 4012, true, 5014, true},
    {launch<runCircleSettingsDialog>, 4013, true, 5015, true},
    {launch<runArcRadiusSettingsDialog>, 4013, true, 5015, true},
    {launch<runSplineSettingsDialog>, 4014, true, 5016, true},
    {launch<runFreehandSettingsDialog>, 4015, true, 5012, true},
    {launch<runTextSettingsDialog>, 4016, true, 5017, true},
    {launch<runFillSettingsDialog>, 4017, true, 5018, true},
    {launch<runDimensionSettingsDialog>, 4018, true, 5019, true},
};
constexpr int kFamilyCount = static_cast<int>(std::size(kFamilies));

// A family outside the table reads as row 0: nothing to open, both items
// greyed, no selection asked.
const FamilyRow& familyRow(int family, bool* known) {
    *known = family >= 1 && family < kFamilyCount;
    // With 24 rows, family 23 is the last known one; 24 gives row 0 and known false. The reference
    // points into the constant table and stays valid.
    return kFamilies[*known ? family : 0];
}

// The transform commands a selection allows: flags 1..6 of the mask enable
// Drag, Rotate, Mirror, Drag a Copy, Rotate a Copy and Mirror a Copy.
struct KindPattern {
    int kind;
    std::uint32_t subKind;
    // Character i stands for bit i of the mask. At least seven characters are needed, as
    // transformMask reads that many.
    const char* pattern;
};

constexpr const char* kAll = "1111111";
constexpr const char* kNoDrag = "0111111";
constexpr const char* kDragOnly = "1100000";
constexpr KindPattern kTransformPatterns[] = {
    {1, 0, kAll},
    {2, 0, kAll},
    {6, 0, kAll},
    {15, 0x40000, kAll},
    {15, 0x200000, kAll},
    {5, 0, kAll},
    {9, 0, kAll},
    {10, 0, kAll},
    {11, 0, kAll},
    {27, 0, kAll},
    {14, 0, kAll},
    {24, 0, kAll},
    {25, 0, kAll},
    {26, 0, kAll},
    {28, 0x20000, kAll},
    {34, 0, kNoDrag},
    {15, 0x800000, kNoDrag},
    {17, 0, kDragOnly},
};

// Joins the patterns of all kinds present in the selection, so a command is on as soon as one kind
// allows it. Kind 17 alone gives 1100000, bits 0 and 1, which is mask 3 and enables Drag only;
// adding an item of kind 1 raises it to 127. The order of the rows does not matter.
unsigned transformMask() {
    unsigned mask = 0;
    for (const KindPattern& p : kTransformPatterns) {
        if (selectedCountOfKind(p.kind, p.subKind) == 0) continue;
        for (int i = 0; i < 7; ++i)
            if (p.pattern[i] == '1') mask |= 1u << i;
    }
    return mask;
}

// In a Windows menu the tab moves what follows, here the shortcut, into the right-hand column.
std::string tabbed(int stringId) {
    char text[64] = {};
    loadEditionString(stringId, text, sizeof text);
    return std::string("\t") + text;
}

}  // namespace

// The suffix may be null, which adds nothing. Without setEnable the item keeps its present state
// and enable is ignored.
void setToolMenuItem(int group, int item, int stringId, const char* suffix, bool setEnable, bool enable) {
    char text[256] = {};
    loadEditionString(stringId, text, sizeof text);
    const std::string shown = std::string(text) + (suffix ? suffix : "");
    setMenuItemText(group, item, shown.c_str());
    if (setEnable) enableMenuItem(group, item, enable);
}

void dispatchToolOptions() {
    if (const int panel = selectionPanelId()) {
        for (const PanelAction& p : kPanelActions)
            if (p.panel == panel) p.action();
        // A selection with a panel settles the matter even when the table has no row for it: the
        // tool family is then not asked.
        return;
    }
    bool known = false;
    const FamilyRow& row = familyRow(currentToolFamily(), &known);
    if (known && row.action) row.action();
}

// The document model asks for this through its services.
[[maybe_unused]] static const bool toolOptionItemsServiceSet =
    (documentServices.updateToolOptionItems = &updateToolOptionItems, true);

void updateToolOptionItems() {
    const DocumentRecord* doc = currentDocument;
    // Without a document plan is false, which greys every item handled here; the texts are still
    // set.
    const bool plan = doc && doc->viewKind == kPlanView;
    const int family = currentToolFamily();
    bool known = false;
    const FamilyRow& row = familyRow(family, &known);
    const std::string selectAllSuffix = tabbed(kSelectAllShortcut);
    const std::string settingsSuffix = tabbed(kSettingsShortcut);
    setToolMenuItem(kEditMenu, kSelectAllItem, row.selectAllText, selectAllSuffix.c_str(), true,
                    row.selectAllInPlan && plan);
    // This first setting follows the family and has to come before the panel's below, which
    // overwrites it.
    setToolMenuItem(kOptionsMenu, kSettingsItem, row.settingsText, settingsSuffix.c_str(), true,
                    row.settingsInPlan && plan);
    unsigned mask = 0;
    if (known && doc) {
        // The panel number doubles as the string number: panel 5013 shows string 5013.
        if (const int panel = selectionPanelId())
            setToolMenuItem(kOptionsMenu, kSettingsItem, panel, settingsSuffix.c_str(), true, plan);
        // In other families or views the mask stays 0 and all six transform commands are greyed.
        if (family == kSelectionFamily && plan) mask = transformMask();
    }
    // Bit 0 of the mask belongs to no command, hence the i + 1: item 16 (Drag) reads bit 1 and
    // item 21 (Mirror a Copy) bit 6.
    for (int i = 0; i < kTransformCount; ++i)
        enableMenuItem(kEditMenu, kFirstTransformItem + i, (mask & (1u << (i + 1))) != 0);
}

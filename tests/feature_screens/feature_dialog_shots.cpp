/*
 * Opens one settings dialog by its number over a fresh document, measures where its controls stand
 * on the screen, lets the caller photograph it and closes it with Esc. showDialog does this
 * through a script whose steps run while the launcher's call is still in progress. One step,
 * locate, refills the shared g_places from the live windows just before the photograph. The places
 * outlive the dialog, so a caller can read them through places() afterwards, until the next dialog
 * is located.
 */
#include "feature_screens/feature_dialog_shots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../desktop/dialog_helpers.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/layers.h"
#include "desktop/controls.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "ui/feature_settings_dialogs.h"

namespace dt = desktop;

namespace feature_shots {

namespace {

Places g_places;

struct Launcher {
    int dialogId;
    int (*run)();
};
constexpr Launcher kLaunchers[] = {
    {1000, runBoundarySettingsDialog}, {1002, runSectionSettingsDialog}, {1004, runScanLabelDialog},
    {1006, run3DPointSettingsDialog},  {1010, runContourSettingsDialog}, {1014, runHousePlotSettingsDialog},
    {1020, runHotspotSettingsDialog},  {1112, runFillSettingsDialog},
};

std::string textOf(dt::HWND w) {
    char text[256] = {};
    dt::GetWindowText(w, text, sizeof text);
    return text;
}

bool note(dt::HWND child, dt::LPARAM) {
    char name[32] = {};
    dt::GetClassName(child, name, sizeof name);
    const std::string kind(name);
    if (!dt::IsWindowVisible(child)) return true;
    const int id = dt::GetDlgCtrlID(child);
    dt::Rect r;
    dt::GetWindowRect(child, &r);
    if (kind == "COLORCONTROL") {
        // The swatch inside the control's frame, and the number of its edit.
        const int partner = std::atoi(textOf(child).c_str());
        // The colour control's own text is the id of its edit, and the edit's text is the colour
        // number; text that is no number gives 0.
        const std::string number = textOf(dt::GetDlgItem(dt::GetParent(child), partner));
        const int h = r.bottom - r.top;
        // The swatch is the square at the control's right end: a control with right 100, top 20
        // and bottom 40 has h 20 and gives 84, 24 to 95, 35.
        g_places.swatches.push_back(
            {id, std::atoi(number.c_str()), {r.right - h + 4, r.top + 4, r.right - 5, r.bottom - 5}});
        return true;
    }
    const std::string text = textOf(child);
    if (text.empty() || (kind != "STATIC" && kind != "BUTTON")) return true;
    const std::uint32_t style = static_cast<std::uint32_t>(dt::GetWindowLong(child, dt::GWL_STYLE)) & 0xF;
    const bool push = kind == "BUTTON" && (style == dt::BS_PUSHBUTTON || style == dt::BS_DEFPUSHBUTTON);
    // A push button's border is trimmed off, or its dark lines would count as ink even with the
    // text missing.
    if (push)
        r = {r.left + 5, r.top + 3, r.right - 5, r.bottom - 3};
    else if (kind == "BUTTON")
        r.left += 14;  // past the radio's or check box's mark
    g_places.texts.push_back({id, text, r});
    return true;
}

void locate() {
    g_places = Places{};
    dt::HWND dlg = dt::GetActiveWindow();
    dt::GetWindowRect(dlg, &g_places.dialog);
    dt::GetWindowRect(dt::GetDlgItem(dlg, 101), &g_places.okButton);
    dt::EnumChildWindows(dlg, note, 0);
}

// The current document for the run: the program's defaults and layers.
class NewDocument {
public:
    NewDocument() : doc_(std::make_unique<DocumentRecord>()) {
        currentDocument = doc_.get();
        initDocumentDatabase();
        createDefaultLayers();
    }
    // currentDocument is cleared last, while doc_ is still alive, so it never points to a freed
    // record.
    ~NewDocument() {
        freeLayers();
        releaseDocumentDatabase();
        currentDocument = nullptr;
    }
    NewDocument(const NewDocument&) = delete;
    NewDocument& operator=(const NewDocument&) = delete;

private:
    std::unique_ptr<DocumentRecord> doc_;
};

}  // namespace

bool showDialog(int dialogId, const std::function<void()>& photograph) {
    ensureProgramResources();
    loadPaletteTable();
    int (*run)() = nullptr;
    for (const Launcher& l : kLaunchers)
        if (l.dialogId == dialogId) run = l.run;
    // An unknown number leaves before any document is made; g_places then still holds the previous
    // dialog's places.
    if (!run) return false;
    NewDocument document;
    // Two ticks for the box to paint, a third for the swatches to follow
    // their edits, then the photograph and Esc.
    dialog_test::ModalScript script(
        {[] {}, [] {}, [] {}, [] { locate(); }, photograph, [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    const int closedWith = run();
    return closedWith == 102 && script.finished();
}

const Places& places() { return g_places; }

}  // namespace feature_shots

#include "dialog_screens/settings_dialog_shots.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../desktop/dialog_helpers.h"
#include "desktop/controls.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "app/preferences.h"
#include "ui/dialog_manager.h"
#include "ui/text_import_dialog.h"

namespace dt = desktop;

namespace settings_shots {

namespace {

constexpr int kTextImportDialog = 410;

Places g_places;

int standingProc(int, DialogEvent* e) {
    if (e->kind == DialogEventKind::Item && (e->itemId == kOkId || e->itemId == kCancelId)) return 0;
    return 1;
}

bool noteText(dt::HWND child, dt::LPARAM) {
    char name[32] = {}, text[256] = {};
    dt::GetClassName(child, name, sizeof name);
    dt::GetWindowText(child, text, sizeof text);
    if (std::string(name) == "STATIC" && text[0] != '\0') {
        TextPlace t;
        t.id = dt::GetDlgCtrlID(child);
        t.text = text;
        dt::GetWindowRect(child, &t.rect);
        g_places.texts.push_back(t);
    }
    return true;
}

void locate() {
    g_places = Places{};
    dt::HWND dlg = dt::GetActiveWindow();
    dt::GetWindowRect(dlg, &g_places.dialog);
    dt::GetWindowRect(dt::GetDlgItem(dlg, kOkId), &g_places.okButton);
    dt::EnumChildWindows(dlg, noteText, 0);
}

}  // namespace

// The file structure dialog runs on a point list of its own, in the
// factory format: its previews show the file's lines as they stand and split
// into columns. True when it was cancelled.
bool cancelTextImportOfSample() {
    setFactoryPreferences(preferences, false);
    const std::string path = ::testing::TempDir() + "dialog_410_sample.XYZ";
    std::ofstream(path) << "1;10.5;20;3\n2;30;40.25;4\n3;50;60;5.5\n";
    return !runTextImportDialog(path);
}

bool showDialog(int dialogId, const std::function<void()>& photograph) {
    ensureProgramResources();
    loadPaletteTable();
    // Two ticks for the box to paint, then the photograph and Esc.
    dialog_test::ModalScript script(
        {[] {}, [] {}, [] { locate(); }, photograph, [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    if (dialogId == kTextImportDialog) return cancelTextImportOfSample() && script.finished();
    const int dialog = OpenDialog(dialogId, 2);
    if (!dialog) return false;
    const std::intptr_t closedWith = RunDialog(dialog, standingProc, nullptr);
    CloseDialog(dialog);
    return closedWith == kCancelId && script.finished();
}

const Places& places() { return g_places; }

}  // namespace settings_shots

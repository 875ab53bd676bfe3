#pragma once
// The fixture dialog 9000 of tests/data/dialogs (template and link table),
// registered over the program's resources, a dialog procedure that records
// every event it gets, and helpers that press and type into the running
// dialog from the steps of a modal script.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "platform/link_table_text.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "ui/dialog_manager.h"

namespace dialog_fixture {

constexpr int kFixtureId = 9000;

inline std::string readData(const std::string& name) {
    std::ifstream in(std::string(LUMBRIX_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A picture of the given size: black frame, white inside (PBM text).
inline std::string framedPicture(int w, int h) {
    std::string t = "P1\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) t += (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? "1 " : "0 ";
        t += "\n";
    }
    return t;
}

inline void registerFixture() {
    ensureProgramResources();
    loadPaletteTable();
    desktop::addResource(desktop::kResDialog, kFixtureId, readData("dialogs/9000.dlg"));
    std::vector<unsigned char> links;
    std::string error;
    ASSERT_TRUE(linkTableFromText(readData("dialogs/9000.ilnk"), links, &error)) << error;
    desktop::addResource(kResLinkTable, kFixtureId, links);
    // The button bar's two pictures.
    for (int id : {311, 312}) {
        desktop::DecodedImage image;
        ASSERT_TRUE(desktop::decodeImage(framedPicture(26, 26), image));
        desktop::addResource(desktop::kResBitmap, id, desktop::encodeDib(image));
    }
}

struct Seen {
    int kind = 0;
    int item = 0;
    int level = 0;
    std::uint32_t time = 0;
};

// What the recording procedure saw, and what it does on the init event.
struct Recorder {
    std::vector<Seen> events;
    void (*onInit)(int dialog) = nullptr;
    void (*onItem)(int dialog, int item) = nullptr;
    int dialog = 0;

    int count(int item) const {
        int n = 0;
        for (const Seen& s : events)
            if (s.kind == DialogEventKind::Item && s.item == item) ++n;
        return n;
    }
    std::vector<std::uint32_t> times(int item) const {
        std::vector<std::uint32_t> t;
        for (const Seen& s : events)
            if (s.kind == DialogEventKind::Item && s.item == item) t.push_back(s.time);
        return t;
    }
};
inline Recorder& recorder() {
    static Recorder r;
    return r;
}

// Closes on OK and Cancel, records everything.
inline int recordingProc(int dialog, DialogEvent* e) {
    Recorder& r = recorder();
    r.dialog = dialog;
    r.events.push_back({e->kind, e->itemId, e->level, desktop::GetTickCount()});
    if (e->kind == DialogEventKind::Init && r.onInit) r.onInit(dialog);
    if (e->kind == DialogEventKind::Item && r.onItem) r.onItem(dialog, e->itemId);
    if (e->kind == DialogEventKind::Item && (e->itemId == kOkId || e->itemId == kCancelId)) return 0;
    return 1;
}

inline desktop::HWND item(int id) { return desktop::GetDlgItem(desktop::GetActiveWindow(), id); }

inline void clickItem(int id) { dialog_test::clickWindow(item(id)); }

// A point of an item's client area on the screen.
inline desktop::Point onItem(int id, desktop::Point client) {
    return dialog_test::screenPoint(item(id), client);
}

class DialogFixtureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {1024, 768}));
        registerFixture();
        recorder() = Recorder{};
    }
    void TearDown() override { desktop::stopDesktop(); }

    // Opens, runs with the script and closes the fixture dialog; the item
    // that closed it.
    std::intptr_t run(int level, std::vector<std::function<void()>> steps,
                      DialogProcedure proc = recordingProc) {
        const int dialog = OpenDialog(kFixtureId, level);
        EXPECT_NE(dialog, 0);
        dialog_test::ModalScript script(std::move(steps));
        const std::intptr_t result = RunDialog(dialog, proc, nullptr);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(CloseDialog(dialog), 1);
        return result;
    }
};

}  // namespace dialog_fixture

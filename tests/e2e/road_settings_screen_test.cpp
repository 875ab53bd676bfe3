// The road, path and block model settings dialogs on a real X server (its own
// Xvfb, the SDL2 backend): each opened by its launcher over a document of the
// program's defaults, read back from the X screen while it runs and closed
// with Esc. PIL reads the PNG (kept in the scratch folder) and finds every
// text of the template drawn in its row, the default button's frame, and
// each colour swatch in the palette colour of the number its field shows.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/default_settings.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "desktop/dialog_helpers.h"
#include "desktop/input.h"
#include "support/pil_images.h"
#include "support/png_folder.h"
#include "ui/road_settings_dialogs.h"

// Xlib comes with the fixture: after the program's headers.
#include "dialog_screen_fixture.h"

namespace dt = desktop;

namespace {

struct ScreenCase {
    const char* name;
    const char* title;
    int (*open)();
};

// A document of the program's defaults for the launchers, for one case.
class DefaultsDocument {
public:
    DefaultsDocument() {
        loadDefaultSettings();
        currentDocument = doc_.get();
        initDocumentDatabase();
        applyDefaultSettingsToDocument();
    }
    ~DefaultsDocument() {
        releaseDocumentDatabase();
        currentDocument = nullptr;
    }

private:
    std::unique_ptr<DocumentRecord> doc_ = std::make_unique<DocumentRecord>();
};

// A colour swatch of the dialog and the colour its field's number names.
struct Swatch {
    int field = 0;
    dt::Rect rect{};
    dt::Color colour = 0;
};

std::vector<Swatch> swatchesOf(dt::HWND box) {
    std::vector<Swatch> out;
    for (dt::HWND c = dt::GetWindow(box, dt::GW_CHILD); c; c = dt::GetWindow(c, dt::GW_HWNDNEXT)) {
        char cls[32] = {}, partner[16] = {}, number[16] = {};
        dt::GetClassName(c, cls, sizeof cls);
        if (std::string(cls) != "COLORCONTROL") continue;
        dt::GetWindowText(c, partner, sizeof partner);
        Swatch s;
        s.field = std::atoi(partner);
        dt::GetDlgItemText(box, s.field, number, sizeof number);
        // The palette's colours carry the palette-relative flag in their top byte.
        s.colour = paletteColor(std::atoi(number)) & 0x00FFFFFFu;
        dt::GetWindowRect(c, &s.rect);
        out.push_back(s);
    }
    return out;
}

using RoadSettingsScreenTest = DialogScreenFixture<ScreenCase>;

TEST_P(RoadSettingsScreenTest, ShowsItsTextsAndSwatchesOnTheRealScreen) {
    const ScreenCase& c = GetParam();
    const DefaultsDocument document;
    const std::string path = pngPath(std::string(c.name) + "_x11.png");
    dialog_shot::Places places;
    std::vector<Swatch> swatches;
    std::string caption, title;
    bool shown = false;
    dialog_test::ModalScript script({[&] {
                                         shown = photograph(path, &places, &caption);
                                         char text[64] = {};
                                         dt::GetDlgItemText(dt::GetActiveWindow(), 103, text, sizeof text);
                                         title = text;
                                         swatches = swatchesOf(dt::GetActiveWindow());
                                     },
                                     [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    c.open();
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, c.title);
    EXPECT_GE(places.texts.size(), 5u);
    dialog_shot::expectDrawn(path, places, caption);
    const auto px = pil::decodeImage(path);
    ASSERT_FALSE(px.empty());
    ASSERT_FALSE(swatches.empty());
    for (const Swatch& s : swatches) {
        int same = 0;
        for (int y = s.rect.top; y < s.rect.bottom; ++y)
            for (int x = s.rect.left; x < s.rect.right; ++x)
                same += px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == s.colour;
        // A square of at least 6 by 6 pixels.
        EXPECT_GE(same, 36) << "the swatch of field " << s.field;
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, RoadSettingsScreenTest,
                         ::testing::Values(ScreenCase{"Dialog1016", "Road Settings", runRoadSettingsDialog},
                                           ScreenCase{"Dialog1018", "Path Settings", runPathSettingsDialog},
                                           ScreenCase{"Dialog1022", "Block Model Settings",
                                                      runBlockModelSettingsDialog}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

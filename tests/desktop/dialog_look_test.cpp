// The look of the standard controls: a dialog with every control is written
// as PNG and read back by an independent decoder (PIL), which must see the 3D
// bevels, the focus rectangle and the greyed disabled controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/png.h"
#include "control_gallery.h"
#include "dialog_helpers.h"
#include "support/png_folder.h"
#include "support/pil_images.h"

using namespace desktop;

namespace {

struct Rgb {
    int r = -1, g = -1, b = -1;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kFace{212, 208, 200}, kShadow{128, 128, 128},
    kDark{64, 64, 64}, kInvertedFace{43, 47, 55};

// The pixels at the points as PIL reads them from the file; -1 components
// for a point outside the image or an image PIL cannot read.
std::vector<Rgb> pilPixels(const std::string& path, const std::vector<Point>& points) {
    const auto rows = pil::decodeImage(path);
    std::vector<Rgb> out;
    for (const Point& p : points) {
        Rgb c;
        if (p.y >= 0 && p.y < static_cast<int>(rows.size()) && p.x >= 0 &&
            p.x < static_cast<int>(rows[p.y].size())) {
            const Color v = rows[p.y][p.x];
            c = {static_cast<int>(redOf(v)), static_cast<int>(greenOf(v)), static_cast<int>(blueOf(v))};
        }
        out.push_back(c);
    }
    return out;
}

TEST(DialogLook, AClassicDialogAsAnIndependentDecoderSeesIt) {
    startDesktop(BackendKind::headless, {640, 480});
    HWND dlg = control_gallery::open();
    ASSERT_NE(dlg, nullptr);
    dialog_test::pump(dlg);
    Pixmap shot;
    ASSERT_TRUE(captureWindow(dlg, &shot, false));
    const std::string path = pngFolder() + "/dialog_controls_headless.png";
    ASSERT_TRUE(writePng(shot, path));

    const Rect ok = control_gallery::placeOf(dlg, IDOK);          // default, focused
    const Rect cancel = control_gallery::placeOf(dlg, IDCANCEL);  // raised
    const Rect help = control_gallery::placeOf(dlg, 9);           // disabled
    const Rect edit = control_gallery::placeOf(dlg, 101);         // sunken, white
    const Rect locked = control_gallery::placeOf(dlg, 102);       // disabled edit: face colour
    struct Probe {
        const char* what;
        Point at;
        Rgb expected;
    };
    const std::vector<Probe> probes = {
        {"dialog face", {shot.width() / 2, shot.height() - 6}, kFace},
        {"default button frame", {ok.left, ok.top + 5}, kBlack},
        {"raised edge, light", {ok.left + 1, ok.top + 5}, kWhite},
        {"raised edge, dark", {ok.right - 2, ok.top + 5}, kDark},
        {"focus rectangle dot", {ok.left + 4, ok.top + 4}, kInvertedFace},
        {"focus rectangle gap", {ok.left + 5, ok.top + 4}, kFace},
        {"button top-left", {cancel.left, cancel.top + 5}, kWhite},
        {"button bottom-right", {cancel.right - 1, cancel.bottom - 1}, kDark},
        {"button inner shadow", {cancel.right - 2, cancel.top + 5}, kShadow},
        {"sunken edge, outer", {edit.left, edit.top + 5}, kShadow},
        {"sunken edge, inner", {edit.left + 1, edit.top + 5}, kDark},
        {"sunken edge, bottom", {edit.left + 5, edit.bottom - 1}, kWhite},
        {"edit field", {edit.right - 6, edit.top + 4}, kWhite},
        {"disabled edit field", {locked.right - 6, locked.top + 4}, kFace},
    };
    std::vector<Point> points;
    for (const Probe& p : probes) points.push_back(p.at);
    // Every pixel of the disabled button and of the enabled one, to count colours.
    for (const Rect& r : {help, cancel})
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x) points.push_back({x, y});
    const std::vector<Rgb> seen = pilPixels(path, points);
    ASSERT_EQ(seen.size(), points.size()) << "PIL could not read " << path;
    for (std::size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(seen[i], probes[i].expected) << probes[i].what;

    // Disabled text is engraved: grey with white beside it, never black; enabled text is black.
    const std::size_t helpPixels = static_cast<std::size_t>((help.width() - 4) * (help.height() - 4));
    int grey = 0, white = 0, black = 0, cancelBlack = 0;
    for (std::size_t i = 0; i < helpPixels; ++i) {
        const Rgb& c = seen[probes.size() + i];
        grey += c == kShadow;
        white += c == kWhite;
        black += c == kBlack;
    }
    for (std::size_t i = probes.size() + helpPixels; i < seen.size(); ++i) cancelBlack += seen[i] == kBlack;
    EXPECT_GT(grey, 10);
    EXPECT_GT(white, 5);
    EXPECT_EQ(black, 0);
    EXPECT_GT(cancelBlack, 10);
    DestroyWindow(dlg);
    stopDesktop();
}

}  // namespace

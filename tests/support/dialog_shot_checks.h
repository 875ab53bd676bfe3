// What the photograph of a running dialog must show, judged by PIL on the
// PNG: the caption's text in its bar, ink (black, or the grey of disabled
// text) where every visible control with a text draws it, and the default
// push button's black frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/controls.h"
#include "desktop/window.h"
#include "support/pil_images.h"

namespace dialog_shot {

struct TextPlace {
    std::string text;
    desktop::Rect rect;  // where the text is drawn, in the picture's pixels
};

struct Places {
    desktop::Rect caption;  // the caption bar
    std::vector<TextPlace> texts;
    desktop::Rect defaultButton{};  // empty when the dialog has none
};

inline bool hasStyle(desktop::HWND w, std::uint32_t style, std::uint32_t mask) {
    return (static_cast<std::uint32_t>(desktop::GetWindowLong(w, desktop::GWL_STYLE)) & mask) == style;
}

// The places of the dialog box's texts; offset moves screen coordinates to
// the picture's (the window's place on a real screen).
inline Places placesOf(desktop::HWND box, desktop::Point offset = {0, 0}) {
    Places p;
    auto moved = [&](desktop::Rect r) {
        r.left += offset.x;
        r.right += offset.x;
        r.top += offset.y;
        r.bottom += offset.y;
        return r;
    };
    desktop::Rect outer;
    desktop::GetWindowRect(box, &outer);
    desktop::Rect client{};
    desktop::GetClientRect(box, &client);
    desktop::Point origin{0, 0};
    desktop::ClientToScreen(box, &origin);
    p.caption = moved({outer.left + 3, outer.top + 3, outer.right - 3, origin.y - 1});
    for (desktop::HWND c = desktop::GetWindow(box, desktop::GW_CHILD); c;
         c = desktop::GetWindow(c, desktop::GW_HWNDNEXT)) {
        char text[256] = {};
        desktop::GetWindowText(c, text, sizeof text);
        if (!desktop::IsWindowVisible(c)) continue;
        char cls[64] = {};
        desktop::GetClassName(c, cls, sizeof cls);
        const std::string kind(cls);
        if (kind != "BUTTON" && kind != "STATIC") continue;
        desktop::Rect r;
        desktop::GetWindowRect(c, &r);
        const std::uint32_t style = static_cast<std::uint32_t>(desktop::GetWindowLong(c, desktop::GWL_STYLE)) &
                                    0xF;
        const bool push = kind == "BUTTON" &&
                          (style == desktop::BS_PUSHBUTTON || style == desktop::BS_DEFPUSHBUTTON);
        if (kind == "BUTTON" && style == desktop::BS_DEFPUSHBUTTON) p.defaultButton = moved(r);
        if (text[0] == '\0' || (kind == "BUTTON" && style == desktop::BS_GROUPBOX)) continue;
        if (push)
            r = {r.left + 5, r.top + 5, r.right - 5, r.bottom - 5};
        else if (kind == "BUTTON")
            r.left += 14;  // past the radio's or check box's mark
        p.texts.push_back({text, moved(r)});
    }
    return p;
}

// Checks the picture at the path against the places.
inline void expectDrawn(const std::string& png, const Places& places, const std::string& caption) {
    const auto px = pil::decodeImage(png);
    ASSERT_FALSE(px.empty()) << "PIL could not read " << png;
    auto at = [&](int x, int y) -> desktop::Color {
        if (y < 0 || y >= static_cast<int>(px.size()) || x < 0 || x >= static_cast<int>(px[y].size()))
            return desktop::rgb(1, 2, 3);
        return px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    auto count = [&](const desktop::Rect& r, auto&& wanted) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += wanted(at(x, y)) ? 1 : 0;
        return n;
    };
    const desktop::Color black = desktop::rgb(0, 0, 0), grey = desktop::rgb(128, 128, 128),
                         white = desktop::rgb(255, 255, 255);
    // The caption's letters are white on the bar (a box without a title bar
    // has no caption).
    if (!caption.empty()) {
        EXPECT_GT(count(places.caption, [&](desktop::Color c) { return c == white; }), 10)
            << "caption " << caption;
    }
    for (const TextPlace& t : places.texts)
        EXPECT_GT(count(t.rect, [&](desktop::Color c) { return c == black || c == grey; }), 5)
            << "no ink where \"" << t.text << "\" is drawn";
    const desktop::Rect ok = places.defaultButton;
    ASSERT_GT(ok.right, ok.left) << "no default button";
    EXPECT_EQ(at(ok.left, ok.top + 5), black) << "default button frame, left";
    EXPECT_EQ(at(ok.left + 5, ok.top), black) << "default button frame, top";
    EXPECT_EQ(at(ok.right - 1, ok.top + 5), black) << "default button frame, right";
}

}  // namespace dialog_shot

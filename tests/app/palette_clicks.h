// Where clicks on the tool palette of the running frame under the headless
// backend go: the palette's client points and a family's button.
#pragma once

#include "app/frame_fixture.h"
#include "app/tool_palette.h"
#include "ui/controls/palette_controls.h"

namespace palette_clicks {

// The screen point of a client point of the palette window.
inline dt::Point onPalette(int x, int y) {
    dt::Point p{x, y};
    dt::ClientToScreen(paletteWindow, &p);
    return p;
}

// The middle of a family's button on the screen.
inline dt::Point familyButton(int family) {
    const WControl* c = toolPalette->findChild(family);
    EXPECT_NE(c, nullptr) << "family " << family;
    if (!c) return {};
    return onPalette((c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2);
}

}  // namespace palette_clicks

// The running frame under the headless backend, driven as a user drives it:
// keys pressed, tool families chosen on the palette and members picked from
// their strips, all by injected mouse and key input.
#pragma once

#include <vector>

#include "app/frame_fixture.h"
#include "app/palette_clicks.h"
#include "app/preferences.h"
#include "app/tool_palette.h"
#include "desktop/beep.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "tools/centerline_tool.h"
#include "tools/input_wcontrol.h"
#include "tools/line_tools.h"
#include "tools/outline_tools.h"

class PaletteFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        resetLoopServices();
        ASSERT_TRUE(loadPaletteTable());
        // Figures are in metres; the edition's factory unit is feet.
        preferences.setI32(pref::LengthUnit, 3);
        dt::clearBeepLog();
    }

    static void pressKeys(std::vector<dt::UINT> modifiers, dt::UINT key) {
        for (dt::UINT m : modifiers) dt::injectKey(m, true);
        dt::injectKeyPress(key);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) dt::injectKey(*it, false);
        runSteps();
    }

    static void clickFamily(int family) {
        dt::injectClick(palette_clicks::familyButton(family));
        runSteps();
    }
    // Press on the family, move over its member in the strip that opens
    // right of the palette (cells of 29 pixels), release there. The palette
    // holds the mouse while the strip is open, so the release is the
    // palette's message: injected ahead of time it would go to the window
    // under the cursor, so it is posted to the palette.
    static void chooseMember(int family, int member) {
        const dt::Point face = palette_clicks::familyButton(family);
        dt::injectMouseMove(face);
        dt::injectMouseButton(dt::MouseButton::left, true);
        dt::Point c = face;
        dt::ScreenToClient(paletteWindow, &c);
        const int x = 30 + 29 * (member - 1) + 15;
        dt::injectMouseMove(palette_clicks::onPalette(x, c.y));
        dt::PostMessage(paletteWindow, dt::WM_LBUTTONUP, 0, dt::MAKELPARAM(x, c.y));
        runSteps();
        // The button comes up over the palette again.
        dt::injectMouseMove(face);
        dt::injectMouseButton(dt::MouseButton::left, false);
        runSteps();
    }

    // The input bar's OK button, which finishes the construction, taken as
    // the bar takes its click.
    static void clickOk() {
        ASSERT_NE(inputControl, nullptr);
        ASSERT_TRUE(inputControl->isChildEnabled(kBarOkButton));
        inputControl->notify(kBarOkButton, kNotifyClickTaken);
        runSteps();
    }

    static dt::HWND currentWindow() { return activeDocument()->window; }
    static void clickAt(double x, double y) { clickWorld(currentWindow(), x, y); }
    static void moveTo(double x, double y) {
        dt::injectMouseMove(screenOfWorld(currentWindow(), x, y));
        runSteps();
    }
};

// A new document (Ctrl+N) to draw in; the working records of the line,
// centre-line and outline tools go at the end.
class NewDocumentPaletteTest : public PaletteFrameTest {
protected:
    void SetUp() override {
        PaletteFrameTest::SetUp();
        if (HasFatalFailure()) return;
        pressKeys({dt::VK_CONTROL}, 'N');
        ASSERT_NE(activeDocument(), nullptr);
    }
    void TearDown() override {
        releaseCenterlineTool();
        releaseLineToolRecords();
        releaseOutlineToolRecords();
        PaletteFrameTest::TearDown();
    }
};

// A new document whose clicks land on the nodes of a 10 m grid, so that the
// points the tools take are exactly the world points aimed at.
class GridDocumentPaletteTest : public NewDocumentPaletteTest {
protected:
    void SetUp() override {
        NewDocumentPaletteTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(setDrawingGrid(GridSettings{}));
        setGridFlags(false, true, false);
    }
};

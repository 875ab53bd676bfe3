// The edits of the random Undo sequences that go through the program's own
// input: every drawing tool's insertion by clicks in the plan view, a click
// of the selection tool, rotate, mirror and their copies from the Edit menu,
// Paste placed by a click, and the property bar's line style, pen and layer
// applied to the selection.  Each edit is at most one operation when it
// goes as planned; the sequence notes when it made more.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "app/frame_fixture.h"
#include "app/property_bar_handler.h"
#include "database/layers.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "desktop/backend.h"
#include "desktop/modal_loop.h"
#include "database/view_mapping.h"

namespace undo_edits {

// A drawing tool and the most clicks it takes for one item; the clicks stop
// at the first operation.
struct DrawingTool {
    int code;
    int clicks;
};

constexpr DrawingTool kDrawingTools[] = {
    {90, 2},   {91, 2},   {101, 5},  {102, 2},  {200, 3},  {201, 3},  {202, 3},  {203, 5},  {206, 3},
    {500, 5},  {600, 5},  {601, 3},  {602, 5},  {702, 3},  {703, 5},  {801, 2},  {810, 5},  {811, 5},
    {812, 5},  {820, 5},  {821, 5},  {822, 5},  {1001, 3}, {1004, 1}, {1005, 3}, {1100, 1}, {1101, 1},
    {8021, 5}, {8022, 3}, {8023, 5}, {8031, 3}, {8032, 5}, {8033, 5}, {8034, 3}, {8035, 5}, {8036, 5},
    {8121, 3}, {8122, 5}, {8123, 5}, {8040, 5}, {8041, 5}, {8042, 5},
};

constexpr int kEditMenu = 300;

// A dialog that an edit opens (the plateau tools ask for the finish) is
// answered by Enter, its default button; one that Enter does not end, by
// Esc.  Installed for as long as the guard lives.
class DialogAnswers {
public:
    DialogAnswers() {
        dt::setHeadlessIdleHandler([this] {
            if (dt::modalLoopDepth() == 0) return false;
            dt::injectKeyPress(++presses_ % 8 == 0 ? dt::VK_ESCAPE : dt::VK_RETURN);
            return true;
        });
    }
    ~DialogAnswers() { dt::setHeadlessIdleHandler(nullptr); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

private:
    int presses_ = 0;
};

// The program's own routing of clicks and keys to the tools for as long as
// the guard lives; the services the test had come back after it.
class RoutedInput {
public:
    RoutedInput() : saved_(loopServices()) { resetLoopServices(); }
    ~RoutedInput() { loopServices() = saved_; }
    RoutedInput(const RoutedInput&) = delete;
    RoutedInput& operator=(const RoutedInput&) = delete;

private:
    LoopServices saved_;
};

inline void runLoopSteps() {
    dt::MSG msg;
    for (int guard = 0; guard < 1000 && dt::PeekMessage(&msg, nullptr, 0, 0, dt::PM_NOREMOVE); ++guard)
        EventStep();
}

// A client point of the document window, away from its edges.
inline dt::Point randomPixel(std::mt19937& rng) {
    dt::Rect client;
    dt::GetClientRect(activeDocument()->window, &client);
    std::uniform_int_distribution<int> x(client.right / 6, client.right * 5 / 6),
        y(client.bottom / 6, client.bottom * 5 / 6);
    const int px = x(rng);
    return {px, y(rng)};
}

inline void clickPixel(dt::Point client) {
    dt::Point p = client;
    dt::ClientToScreen(activeDocument()->window, &p);
    dt::injectMouseMove(p);
    runLoopSteps();
    dt::injectClick(p);
    runLoopSteps();
}

inline void pressKey(dt::UINT key) {
    dt::injectKeyPress(key);
    runLoopSteps();
}

// Where the clicks of an edit go: most often round a rectangle and back to
// its first corner (an outline closes there), else anywhere.
inline std::vector<dt::Point> clickPattern(std::mt19937& rng, int count) {
    std::vector<dt::Point> out;
    if (rng() % 4 != 0) {
        const dt::Point a = randomPixel(rng), b = randomPixel(rng);
        const dt::Point corners[] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
        for (int i = 0; i < count; ++i) out.push_back(corners[i % 5]);
    } else {
        for (int i = 0; i < count; ++i) out.push_back(randomPixel(rng));
    }
    return out;
}

// The tool the sequence comes back to between its edits: the selection
// tool, as the tool palette makes it current.
struct ToolSnapshot {
    std::int32_t tool = 900, group = 900;
    void take() const { restore(); }
    void restore() const {
        ToolInputState& s = currentDocument->toolState;
        s.currentTool = tool;
        s.toolGroup = group;
        s.step = kToolNotStarted;
        s.idle = 1;
    }
};

// Clicks until the document takes an operation, then Enter when none came
// (the road, path and contour tools end by it), then Esc while the tool is
// still current.  A tool that has ended by itself (rotate and mirror bring
// the selection tool back) gets no Esc: there it would end the selection,
// outside the operation.  A click of a fresh drawing tool on an item picks
// the item instead: the pick, outside any operation, ends the step.
inline void clickUntilOperation(const std::vector<dt::Point>& clicks) {
    const std::int32_t serial = currentDocument->currentSerial;
    const int selected = selectedItemCount();
    for (const dt::Point& p : clicks) {
        clickPixel(p);
        if (currentDocument->currentSerial != serial) break;
        if (selectedItemCount() != selected) {
            pressKey(dt::VK_ESCAPE);
            return;
        }
    }
    if (currentDocument->currentSerial == serial) pressKey(dt::VK_RETURN);
    if (currentDocument->toolState.currentTool != ToolSnapshot{}.tool) pressKey(dt::VK_ESCAPE);
}

// One item of the drawing tool, drawn by the clicks; the selection tool is
// current again afterwards.
inline void drawWithTool(int code, const std::vector<dt::Point>& clicks, const ToolSnapshot& selection) {
    ToolInputState& s = currentDocument->toolState;
    s.currentTool = code;
    s.toolGroup = code;
    s.step = kToolNotStarted;
    s.idle = 1;
    clickUntilOperation(clicks);
    selection.restore();
}

// One item of a drawing tool chosen at random, drawn by clicks.
inline int drawWithATool(std::mt19937& rng, const ToolSnapshot& selection) {
    const RoutedInput routed;
    // A drawing tool ends the selection when it starts, outside the
    // operation it then makes: that is a step of its own.
    if (selectedItemCount() > 0) {
        deselectAll();
        return 0;
    }
    const DrawingTool t = kDrawingTools[rng() % std::size(kDrawingTools)];
    drawWithTool(t.code, clickPattern(rng, t.clicks), selection);
    return t.code;
}

// A click of the selection tool: picks what lies there or clears the
// selection; the tool is then at rest again, as after Select All (an Undo
// while it holds its pick ends the pick and drops what it picked).
inline void clickToSelect(std::mt19937& rng, const ToolSnapshot& selection) {
    const RoutedInput routed;
    clickPixel(randomPixel(rng));
    selection.restore();
}

// Rotate (317), mirror (318) and their copies (320, 321) from the Edit menu,
// with the clicks of their centre and axis.
inline int transformSelection(std::mt19937& rng, const ToolSnapshot& selection) {
    const RoutedInput routed;
    constexpr int kTransforms[][2] = {{17, 3}, {18, 2}, {20, 3}, {21, 2}};
    const auto& t = kTransforms[rng() % 4];
    DispatchMenuCommand(kEditMenu, t[0]);
    runLoopSteps();
    if (currentDocument->toolState.currentTool != selection.tool) clickUntilOperation(clickPattern(rng, t[1]));
    selection.restore();
    return kEditMenu + t[0];
}

// Where the plan view shows the world: two of its corners.
inline std::pair<Point2D, Point2D> viewCorners() { return {deviceToWorld(0, 0), deviceToWorld(100, 100)}; }

// Edit > Paste, the pasted items moved by a click and dropped by Enter (a
// click outside them drops them at once).  A paste that brings the view
// round to the pasted items (they lie outside it) is thrown away by Esc
// instead: the view, and with it the tiles of every item, changed outside
// any operation, and that is the step.
inline void pasteByClick(std::mt19937& rng, const ToolSnapshot& selection) {
    const RoutedInput routed;
    // The paste ends the selection, outside its operation, as a drawing
    // tool does: a step of its own.
    if (selectedItemCount() > 0) {
        deselectAll();
        return;
    }
    const auto view = viewCorners();
    DispatchMenuCommand(kEditMenu, 5);
    runLoopSteps();
    const int pasteTool = currentDocument->toolState.currentTool;
    // A click outside the pasted items drops them at once and ends the
    // paste: the keys are pressed only while it goes on, so that none of
    // them reaches the tool after it (Enter there selects an item).
    const auto pasting = [pasteTool] { return currentDocument->toolState.currentTool == pasteTool; };
    if (pasteTool != selection.tool) {
        const auto shown = viewCorners();
        const bool moved = shown.first.x != view.first.x || shown.first.y != view.first.y ||
                           shown.second.x != view.second.x || shown.second.y != view.second.y;
        if (!moved) {
            clickPixel(randomPixel(rng));
            if (pasting()) pressKey(dt::VK_RETURN);
        }
        if (pasting()) pressKey(dt::VK_ESCAPE);
    }
    selection.restore();
}

// The property bar's line style, pen and layer (-1: not given) for the
// selection.  The section lines leave the selection before the operation
// begins (settings never change them): that is a step of its own, and the
// values are then not applied.
inline void applyBarValues(int style, int pen, int layer) {
    const RoutedInput routed;
    const int selected = selectedItemCount();
    deselectSectionLines();
    if (selectedItemCount() != selected) return;
    applyPropertyBarValues(style, pen, layer);
    runLoopSteps();
}

// A layer the property bar can give the selection without asking: live,
// shown and unlocked.
inline bool usableLayer(const LayerRecord& record) {
    return record.state >= 0 && isLayerVisible(record.id) && !isLayerLocked(record.id);
}

// A line style, a pen or a layer (one or more of them) from the property
// bar for the selection.  The layer is a shown, unlocked one: a hidden or
// locked layer is first shown or unlocked on the user's word, outside the
// operation.
inline void applySettings(std::mt19937& rng) {
    const int style = rng() % 2 ? static_cast<int>(rng() % 6) : -1;
    const int pen = rng() % 2 ? static_cast<int>(rng() % 16) : -1;
    int layer = -1;
    const LayerTable* layers = currentLayerTable();
    if (style < 0 || rng() % 2) {
        LayerRecord record;
        for (int tries = 0; layers && layers->count > 0 && tries < 8 && layer < 0; ++tries)
            if (getLayerAt(&record, static_cast<int>(rng() % layers->count)) && usableLayer(record))
                layer = record.id;
    }
    applyBarValues(style, pen, layer);
}

}  // namespace undo_edits

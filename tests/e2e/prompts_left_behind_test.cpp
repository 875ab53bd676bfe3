// What a construction leaves on the screen once it is over, in the running
// frame driven as a user drives it (headless, injected mouse and keys, clicks
// on a 10 m snap grid): the prompt line tells what the tool wants next, not
// what it wanted before Esc, and a road drawn by its bends leaves no marker
// on the plan that View > Redraw would take away.
#include <string>
#include <vector>

#include "database/document_record.h"
#include "palette_frame_fixture.h"
#include "tools/input_wcontrol.h"

namespace {

constexpr int kRoadFamily = 10;
constexpr int kRectangleFamily = 16;
constexpr const char* kRectangleFirstPrompt = "Enter a corner of rectangle";
constexpr const char* kRectangleLastPrompt = "Complete rectangle";

class PromptsLeftBehindTest : public GridDocumentPaletteTest {
protected:
    static std::string prompt(int line) {
        char text[InputWControl::kPromptTextSize] = {};
        if (inputControl) inputControl->promptText(line, text, sizeof text);
        return text;
    }
    static bool cancelEnabled() { return inputControl && inputControl->isChildEnabled(kBarCancelButton); }

    // The view's pixels as the screen shows them once every paint is done.
    static std::vector<dt::Color> viewPixels() {
        dt::HWND w = currentWindow();
        dt::UpdateWindow(w);
        return clientPixels(w);
    }
};

TEST_F(PromptsLeftBehindTest, EscInTheRectangleToolGoesBackToItsFirstPrompt) {
    chooseMember(kRectangleFamily, 1);
    ASSERT_EQ(currentDocument->toolState.currentTool, 702);
    moveTo(0, 0);
    EXPECT_EQ(prompt(0), kRectangleFirstPrompt);
    clickAt(0, 0);
    clickAt(40, 0);
    moveTo(40, 30);
    ASSERT_EQ(prompt(0), kRectangleLastPrompt);
    ASSERT_TRUE(cancelEnabled());

    // Esc with the pointer still: nothing moves afterwards that would make
    // the tool show its prompt.
    pressKeys({}, dt::VK_ESCAPE);
    EXPECT_FALSE(cancelEnabled());
    EXPECT_EQ(prompt(0), kRectangleFirstPrompt);
    EXPECT_EQ(currentDocument->vertexLists.count + currentDocument->lines.count, 0);
}

// The middle member of the road family: the first node, a click that sets
// the tangent of the first bend, and a double click on the bend's end. The
// bend's radius (65 m from the node at 20, 20 along +x to 80, 60) puts its
// centre at 20, 85. While the bends are entered the polar mode shows the
// marker at the reference point; once the road is made, no marker is left at
// the road's start, the bend's centre or its end that a redraw of the view
// would take away.
class RoadMarksLeftBehindTest : public PromptsLeftBehindTest {
protected:
    void drawRoadAndRedraw(bool repaintOnTheWay) {
        chooseMember(kRoadFamily, 2);
        ASSERT_EQ(currentDocument->toolState.currentTool, 811);
        clickAt(20, 20);
        clickAt(40, 20);
        moveTo(80, 60);
        if (repaintOnTheWay) {
            dt::InvalidateRect(currentWindow(), nullptr, true);
            dt::UpdateWindow(currentWindow());
        }
        const dt::Point end = screenOfWorld(currentWindow(), 80, 60);
        dt::injectClick(end);
        dt::injectClick(end);
        runSteps();
        ASSERT_EQ(currentDocument->toolState.idle, 1) << "the double click did not end the road";
        ASSERT_GT(currentDocument->lanes.count, 0);

        const std::vector<dt::Color> drawn = viewPixels();
        const dt::Point start = worldToDevice(20, 20);
        const dt::Point centre = worldToDevice(20, 85);
        const dt::Point last = worldToDevice(80, 60);
        pressKeys({dt::VK_CONTROL}, 'R');
        const std::vector<dt::Color> redrawn = viewPixels();
        ASSERT_EQ(drawn.size(), redrawn.size());
        dt::Rect client;
        dt::GetClientRect(currentWindow(), &client);
        // Pixels within the marker's reach of the point that the redraw changes.
        const auto changedNear = [&](dt::Point p) {
            int n = 0;
            for (int y = p.y - 6; y <= p.y + 6; ++y)
                for (int x = p.x - 6; x <= p.x + 6; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(client.right) +
                                          static_cast<std::size_t>(x);
                    if (x >= 0 && y >= 0 && x < client.right && i < drawn.size()) n += drawn[i] != redrawn[i];
                }
            return n;
        };
        EXPECT_EQ(changedNear(start), 0) << "a mark stays at the road's start";
        EXPECT_EQ(changedNear(centre), 0) << "a mark stays at the bend's centre";
        EXPECT_EQ(changedNear(last), 0) << "a mark stays at the road's end";
    }
};

TEST_F(RoadMarksLeftBehindTest, ARoadOfOneBendLeavesNoMarksThatARedrawWouldTakeAway) {
    drawRoadAndRedraw(false);
}

// A repaint of the view while the marker shows (as after a dialog over it)
// takes the marker off with the rest: taking it off afterwards must not draw
// it again.
TEST_F(RoadMarksLeftBehindTest, AMarkerThatARepaintTookOffIsNotDrawnAgainWhenTheRoadEnds) {
    drawRoadAndRedraw(true);
}

}  // namespace

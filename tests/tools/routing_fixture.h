// A document for the tests that drive tools through the input router: every
// click is a move to the point and then a press, both routed, as the main
// loop's cursor tracking hands them on; and short ways to read back what the
// tools inserted and the refusal beeps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/blocks.h"
#include "records/vertex_lists.h"
#include "desktop/backend.h"
#include "desktop/beep.h"
#include "desktop/window.h"
#include "planview/drawing_grid.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "ui/controls/edit_field.h"
#include "tools/line_tools.h"
#include "tools_fixture.h"

struct Segment {
    Point2D a;
    Point2D b;
};

// The current document of the tools tests (see tools_fixture.h) on a headless
// desktop, with a plan view of one world unit to the pixel, and the input as
// the main loop hands it to the router.
class RoutedToolTest : public ToolsDocumentTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {800, 600}));
        ToolsDocumentTest::SetUp();
        setZoom(1.0);
        desktop::clearBeepLog();
    }
    void TearDown() override {
        releaseLineToolRecords();
        releaseDocumentGrid(&doc_);
        ToolsDocumentTest::TearDown();
        desktop::stopDesktop();
    }

    ToolInputState& state() { return doc_.toolState; }

    void choose(int tool) {
        state().currentTool = tool;
        state().step = kToolNotStarted;
        state().idle = 1;
    }

    // The cursor moves to the point, then the button goes down there.
    void click(double x, double y) {
        moveTo(x, y);
        routeEvent(kRoutePoint, state().rawPoint);
    }
    void moveTo(double x, double y) {
        state().rawPoint = {x, y};
        routeEvent(kRouteMove, state().rawPoint);
    }

    std::vector<Segment> lines() const {
        std::vector<Segment> out;
        for (int i = 0; i < doc_.lines.count; ++i) {
            const LineItem* l = tableRecord<LineItem>(doc_.lines, i);
            if (l->header.state > 0) out.push_back({{l->start.x, l->start.y}, {l->end.x, l->end.y}});
        }
        return out;
    }

    // The vertices of live polyline i.
    std::vector<Point2D> polylineVertices(int i) const {
        const VertexListItem* p = tableRecord<VertexListItem>(doc_.vertexLists, i);
        std::vector<Point2D> out;
        for (int j = 0; j < p->vertexCount; ++j) {
            Point3D v;
            getCurveVertex(p, &v, j);
            out.push_back({v.x, v.y});
        }
        return out;
    }
    // No construction runs: the tool waits for its first point (step 0 once
    // an event showed its prompt again, -1 before).
    bool waiting() { return state().idle == 1 && state().step <= 0; }

    std::uint32_t polylineFlags(int i) const {
        return tableRecord<VertexListItem>(doc_.vertexLists, i)->props.flags;
    }

    int feedbackMembers() const { return blockMemberCount(&doc_.feedbackBlock); }

    static std::size_t refusals() {
        std::size_t n = 0;
        for (const desktop::BeepRecord& b : desktop::beepLog())
            if (b.frequency == 700 && b.duration == 30) ++n;
        return n;
    }
};


// A second open document beside the fixture's, set up as the fixture sets up
// its own (tiles, layers, one world unit to the pixel). It is current only
// inside in(), which makes the document current before it again after.
class SecondDocument {
public:
    SecondDocument() {
        in([this] {
            initDocumentDatabase();
            doc.currentSerial = 1;
            buildTileGrid(0, 0, 80, 60, documentTiles());
            createDefaultLayers();
            doc.views.forMode(2).zoomX = 1.0;
            newOperationSerial();
        });
    }
    ~SecondDocument() {
        in([this] {
            releaseDocumentGrid(&doc);
            freeLayers();
            releaseDocumentDatabase();
        });
    }
    SecondDocument(const SecondDocument&) = delete;
    SecondDocument& operator=(const SecondDocument&) = delete;

    template <class Work>
    void in(Work work) {
        DocumentRecord* before = currentDocument;
        currentDocument = &doc;
        work();
        currentDocument = before;
    }

    // The tool becomes current there and gets its first move, at the point.
    void choose(int tool, Point2D at) {
        in([&] {
            doc.toolState.currentTool = tool;
            doc.toolState.step = kToolNotStarted;
            doc.toolState.idle = 1;
            doc.toolState.typingField = kNoTypingField;
            doc.toolState.rawPoint = at;
            routeEvent(kRouteMove, at);
        });
    }
    // A move to the point and a press there, as in the fixture.
    void click(Point2D at) {
        in([&] {
            doc.toolState.rawPoint = at;
            routeEvent(kRouteMove, at);
            routeEvent(kRoutePoint, at);
        });
    }
    void cancel() {
        in([&] { routeEvent(kRouteCancel, doc.toolState.cursorPoint); });
    }

    DocumentRecord doc;
};

// The routed tools with the program-wide input bar on a window of its own, so
// that typed values reach the tools through the bar's fields.
class RoutedBarTest : public RoutedToolTest {
protected:
    void SetUp() override {
        RoutedToolTest::SetUp();
        desktop::WNDCLASS wc;
        wc.lpfnWndProc = desktop::DefWindowProc;
        wc.lpszClassName = "RoutedBarTest";
        desktop::RegisterClass(&wc);
        window_ = desktop::CreateWindow("RoutedBarTest", "", desktop::WS_POPUP | desktop::WS_VISIBLE, 0, 0, 415,
                                        90, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        bar_ = std::make_unique<InputWControl>();
        bar_->create(window_);
        inputControl = bar_.get();
    }
    void TearDown() override {
        inputControl = nullptr;
        bar_.reset();
        desktop::DestroyWindow(window_);
        RoutedToolTest::TearDown();
    }

    // Types the text into the z field, as the keys would.
    void typeZ(const std::string& text) {
        bar_->activateField(kBarFieldZ);
        for (char c : text) bar_->handleKey(static_cast<unsigned char>(c), 0);
    }

    std::string fieldText(int field) const {
        ChildEntry e;
        WControl* c = bar_->findChild(field, &e);
        char text[256] = {};
        if (c && e.kind == kKindEdit) static_cast<EditWControl*>(c)->getText(text, sizeof text);
        return text;
    }

    std::unique_ptr<InputWControl> bar_;
    desktop::HWND window_ = nullptr;
};

// Points that went through the angle lock carry rounding in the last bits.
inline void expectPoint(Point2D p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

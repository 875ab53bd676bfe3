// A document for the tests that drive tools through the input router: every
// click is a move to the point and then a press, both routed, as the main
// loop's cursor tracking hands them on; and short ways to read back what the
// tools inserted and the refusal beeps.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "database/blocks.h"
#include "database/vertex_lists.h"
#include "desktop/backend.h"
#include "desktop/beep.h"
#include "planview/drawing_grid.h"
#include "tools/input_routing.h"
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


// Points that went through the angle lock carry rounding in the last bits.
inline void expectPoint(Point2D p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

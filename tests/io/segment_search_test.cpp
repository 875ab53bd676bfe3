/*
 * Checks picking one segment of a vertex list by a world point. Each test fills a list, calls
 * findSegmentNearPoint and expects the index of the segment's first vertex, or -1 when no single
 * segment qualifies. The current document supplies the zoom that turns the pixel tolerance into
 * world units, and the default line whose properties the copied segment takes.
 */
#include "io/segment_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/document_record.h"
#include "records/vertex_lists.h"
#include "database/view_mapping.h"

namespace {

// An open polyline through the points, in a fresh current document whose
// views have no zoom (the pick tolerance of 2 pixels is 2 world units).
class SegmentSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = std::make_unique<DocumentRecord>();
        currentDocument = doc_.get();
        // A recognisable value: the copied line must show it, since the outline itself never sets
        // a layer.
        doc_->defaultLine.props.layerId = 42;
        outline_.header.kind = Kind::Polyline;
        initVertexList(&outline_);
    }
    void TearDown() override {
        freeVertexList(&outline_);
        // doc_ outlives this call only briefly, so the global pointer is cleared before the
        // document goes.
        currentDocument = nullptr;
    }
    void setOutline(const std::vector<Point3D>& points) {
        clearVertexList(&outline_);
        for (int i = 0; i < static_cast<int>(points.size()); ++i) setCurveVertex(&outline_, &points[i], i);
    }

    std::unique_ptr<DocumentRecord> doc_;
    VertexListItem outline_;
};

TEST_F(SegmentSearchTest, GivesTheOneSegmentUnderThePointAndCopiesIt) {
    ASSERT_DOUBLE_EQ(deviceToWorldLength(pickTolerance), 2.0);
    // Five vertices make four segments, 0 to 3. Each corner has its own z, so the end.z check
    // shows that heights are copied too.
    setOutline({{0, 0, 1}, {100, 0, 2}, {100, 100, 3}, {0, 100, 4}, {0, 0, 1}});
    LineItem out;
    EXPECT_EQ(findSegmentNearPoint(&out, &outline_, {50.0, 1.5}), 0);
    EXPECT_EQ(out.header.kind, Kind::Line);
    EXPECT_EQ(out.props.layerId, 42);
    EXPECT_DOUBLE_EQ(out.start.x, 0.0);
    EXPECT_DOUBLE_EQ(out.end.x, 100.0);
    EXPECT_DOUBLE_EQ(out.end.z, 2.0);

    EXPECT_EQ(findSegmentNearPoint(&out, &outline_, {98.5, 50.0}), 1);
    EXPECT_DOUBLE_EQ(out.start.y, 0.0);
    EXPECT_DOUBLE_EQ(out.end.y, 100.0);
    // The closing segment is the last pair of vertices.
    EXPECT_EQ(findSegmentNearPoint(nullptr, &outline_, {-1.0, 30.0}), 3);
}

TEST_F(SegmentSearchTest, NothingNearOrTwoNearGivesMinusOne) {
    setOutline({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    LineItem out;
    // A marker that a failed search must leave untouched.
    out.start.x = 7.0;
    EXPECT_EQ(findSegmentNearPoint(&out, &outline_, {50.0, 2.5}), -1);
    EXPECT_DOUBLE_EQ(out.start.x, 7.0) << "nothing copied when nothing is near";
    // Near the corner both edges are within the tolerance: ambiguous.
    EXPECT_EQ(findSegmentNearPoint(&out, &outline_, {99.0, 1.0}), -1);
    // Beyond the end of a segment the distance is to its end point.
    EXPECT_EQ(findSegmentNearPoint(&out, &outline_, {-2.5, 0.0}), -1);
}

TEST_F(SegmentSearchTest, ToleranceFollowsTheViewZoom) {
    setOutline({{0, 0, 0}, {100, 0, 0}});
    doc_->views.forMode(doc_->viewKind).zoomX = 4.0;  // 2 pixels are now half a unit
    EXPECT_EQ(findSegmentNearPoint(nullptr, &outline_, {50.0, 0.4}), 0);
    EXPECT_EQ(findSegmentNearPoint(nullptr, &outline_, {50.0, 0.6}), -1);
}

TEST_F(SegmentSearchTest, ArcPolylineUsesTheVertexPoints) {
    VertexListItem arcs;
    arcs.header.kind = Kind::ArcPolyline;
    initVertexList(&arcs);
    // One v serves both vertices, so setCurveVertex has to copy it. Otherwise both would lie at
    // (10, 60), far from the picked point.
    ArcVertex v;
    v.point = {10, 10, 0};
    setCurveVertex(&arcs, &v, 0);
    v.point = {10, 60, 0};
    setCurveVertex(&arcs, &v, 1);
    EXPECT_EQ(findSegmentNearPoint(nullptr, &arcs, {11.0, 30.0}), 0);
    freeVertexList(&arcs);
}

TEST_F(SegmentSearchTest, RefusesMissingShortOrPointlessLists) {
    EXPECT_EQ(findSegmentNearPoint(nullptr, nullptr, {0.0, 0.0}), -1);
    setOutline({{0, 0, 0}});
    EXPECT_EQ(findSegmentNearPoint(nullptr, &outline_, {0.0, 0.0}), -1);
    VertexListItem triples;
    // Three vertices would be enough for a segment, so it is the kind that must cause the refusal.
    triples.header.kind = Kind::IndexTriples;
    triples.vertexCount = 3;
    EXPECT_EQ(findSegmentNearPoint(nullptr, &triples, {0.0, 0.0}), -1);
}

}  // namespace

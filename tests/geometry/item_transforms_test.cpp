// Mirror, rotation and translation of items and blocks: the arc angle rules,
// and mirroring twice, rotating forth and back and translating forth and
// back give every kind back as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/vertex_lists.h"
#include "geometry/item_transforms.h"

namespace {

LineItem yAxis() {
    LineItem axis;
    axis.header.kind = Kind::Line;
    axis.start = {0, 0, 0};
    axis.end = {0, 1, 0};
    return axis;
}
constexpr Point2D kYNormal{-1.0, 0.0};

CircleItem arcOf(double a0, double a1) {
    CircleItem arc;
    arc.header.kind = Kind::Arc;
    arc.radius = 1.0;
    arc.startAngle = a0;
    arc.endAngle = a1;
    return arc;
}

// Every x, y of a record's own coordinates and vertex buffers, for comparing.
std::vector<double> coordinates(const ItemHeader* h) {
    std::vector<double> out;
    auto add = [&](const Point3D& p) { out.insert(out.end(), {p.x, p.y, p.z}); };
    auto addList = [&](Handle v, std::size_t bytes) {
        if (!v) return;
        const double* d = handleData<double>(v);
        out.insert(out.end(), d, d + bytes / sizeof(double));
    };
    switch (h->kind) {
    case Kind::Point:
        add(reinterpret_cast<const PointItem*>(h)->position);
        break;
    case Kind::Line:
        add(reinterpret_cast<const LineItem*>(h)->start);
        add(reinterpret_cast<const LineItem*>(h)->end);
        break;
    case Kind::Circle:
    case Kind::Arc: {
        const auto* c = reinterpret_cast<const CircleItem*>(h);
        add(c->centre);
        out.insert(out.end(), {c->radius, c->startAngle, c->endAngle});
        break;
    }
    case Kind::Polyline:
    case Kind::Spline: {
        const auto* v = reinterpret_cast<const VertexListItem*>(h);
        addList(v->vertices, v->vertexCount * vertexElementSize(h->kind));
        break;
    }
    case Kind::Plateau: {
        const auto* p = reinterpret_cast<const PlateauItem*>(h);
        addList(p->nodes, p->nodeCount * sizeof(Point3D));
        break;
    }
    case Kind::Block: {
        const auto* b = reinterpret_cast<const BlockItem*>(h);
        add(b->base);
        for (int k = 0; k < BlockMemberListCount; ++k) {
            const int size = blockMemberMemorySize(k);
            for (int i = 0; size > 0 && i < b->lists[k].count; ++i) {
                auto member = coordinates(reinterpret_cast<const ItemHeader*>(
                    handleData<unsigned char>(b->lists[k].members) + static_cast<std::size_t>(i) * size));
                out.insert(out.end(), member.begin(), member.end());
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

void expectNear(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << i;
}

}  // namespace

TEST(ItemTransformsTest, ArcAnglesFollowTheTransformedEndPoints) {
    CircleItem a = arcOf(0, 90);
    mirrorArc(a, yAxis(), kYNormal);
    EXPECT_NEAR(a.startAngle, 90.0, 1e-8);
    EXPECT_NEAR(a.endAngle, 180.0, 1e-8);
    CircleItem r = arcOf(0, 90);
    rotateArc(r, {0, 0}, std::acos(-1.0) / 2);
    EXPECT_NEAR(r.startAngle, 90.0, 1e-8);
    EXPECT_NEAR(r.endAngle, 180.0, 1e-8);
    CircleItem big = arcOf(300, 400);
    rotateArc(big, {0, 0}, 0.0);
    EXPECT_NEAR(big.startAngle, -60.0, 1e-8);
    EXPECT_NEAR(big.endAngle, 40.0, 1e-8);
}

class ItemTransformsKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        point_.header.kind = Kind::Point;
        point_.position = {3, 4, 5};
        line_.header.kind = Kind::Line;
        line_.start = {1, 2, 0};
        line_.end = {7, -3, 2};
        circle_.header.kind = Kind::Circle;
        circle_.centre = {5, 5, 0};
        circle_.radius = 2;
        arc_ = arcOf(20, 110);
        arc_.centre = {-4, 2, 0};
        poly_.header.kind = Kind::Polyline;
        initVertexList(&poly_);
        Point3D pts[] = {{0, 0, 1}, {4, 1, 2}, {6, 7, 3}};
        for (int i = 0; i < 3; ++i) setCurveVertex(&poly_, &pts[i], i);
        spline_.header.kind = Kind::Spline;
        initVertexList(&spline_);
        CurveNode node{{0, 0, 0}, {1, 2, 0}, {5, 1, 0}, {2, -1, 0}};
        setCurveVertex(&spline_, &node, 0);
        plateau_.header.kind = Kind::Plateau;
        initPlateauRecord(&plateau_);
        Point3D square[] = {{0, 0, 1}, {4, 0, 1}, {4, 3, 1}, {0, 3, 1}, {0, 0, 1}};
        for (int i = 0; i < 5; ++i) setPlateauNode(&plateau_, square[i], i);
        block_.header.kind = Kind::Block;
        initBlockRecord(&block_);
        addItemToBlock(&block_, &line_.header);
        addItemToBlock(&block_, &arc_.header);
        addItemToBlock(&block_, &poly_.header);
    }
    void TearDown() override {
        freeVertexList(&poly_);
        freeVertexList(&spline_);
        freePlateauRecord(&plateau_);
        freeBlockRecord(&block_);
    }
    std::vector<ItemHeader*> all() {
        return {&point_.header, &line_.header,   &circle_.header,  &arc_.header,
                &poly_.header,  &spline_.header, &plateau_.header, &block_.header};
    }
    PointItem point_;
    LineItem line_;
    CircleItem circle_, arc_;
    VertexListItem poly_, spline_;
    PlateauItem plateau_;
    BlockItem block_;
};

TEST_F(ItemTransformsKindsTest, MirrorTwiceRotateBackAndTranslateBackAreTheIdentity) {
    LineItem axis;
    axis.start = {1, -2, 0};
    axis.end = {3, 5, 0};
    const Point2D normal{7.0, -2.0};
    for (ItemHeader* h : all()) {
        SCOPED_TRACE(h->kind);
        const std::vector<double> before = coordinates(h);
        mirrorItem(h, axis, normal);
        EXPECT_NE(coordinates(h), before) << "the mirror moves the item";
        mirrorItem(h, axis, normal);
        expectNear(coordinates(h), before);
        rotateItem(h, {2, 3}, 0.7);
        EXPECT_NE(coordinates(h), before);
        rotateItem(h, {2, 3}, -0.7);
        expectNear(coordinates(h), before);
        translateAnyItem(h, 10.5, -3.25);
        translateAnyItem(h, -10.5, 3.25);
        expectNear(coordinates(h), before);
    }
}

TEST_F(ItemTransformsKindsTest, TranslationMovesPointsAndKeepsTangents) {
    translateAnyItem(&spline_.header, 2, 3);
    CurveNode n;
    getCurveVertex(&spline_, &n, 0);
    EXPECT_DOUBLE_EQ(n.start.x, 2);
    EXPECT_DOUBLE_EQ(n.end.y, 4);
    EXPECT_DOUBLE_EQ(n.startTangent.x, 1);
    EXPECT_DOUBLE_EQ(n.endTangent.y, -1);
    translateBlock(block_, 1, 1);
    EXPECT_DOUBLE_EQ(block_.base.x, 1);
    const auto* member = handleData<LineItem>(block_.lists[1].members);
    EXPECT_DOUBLE_EQ(member->start.x, 2);
    EXPECT_DOUBLE_EQ(member->end.y, -2);
}

TEST_F(ItemTransformsKindsTest, MirroredPlateauRestartsAtItsLowestNode) {
    mirrorItem(&plateau_.header, yAxis(), kYNormal);
    const Point3D* p = handleData<Point3D>(plateau_.nodes);
    EXPECT_DOUBLE_EQ(p[0].x, -4);
    EXPECT_DOUBLE_EQ(p[0].y, 0);
    EXPECT_DOUBLE_EQ(p[4].x, p[0].x);
    EXPECT_DOUBLE_EQ(p[4].y, p[0].y);
}

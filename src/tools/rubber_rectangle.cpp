/*
 * Keeps one polyline record as a loop that starts collapsed on its first corner; open must run
 * before stretchTo, which relies on that corner and on vertices 0 and 4 already lying there.
 */
#include "tools/rubber_rectangle.h"

#include "database/item_defaults.h"
#include "records/vertex_lists.h"

namespace {

// Shown bold and never picked, like every working record of the tools.
constexpr std::uint32_t kFeedbackShown = ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackBold;

void setVertex(VertexListItem& r, int i, Point2D p) {
    const Point3D v{p.x, p.y, 0.0};
    setCurveVertex(&r, &v, i);
}

}  // namespace

RubberRectangle::~RubberRectangle() { release(); }

void RubberRectangle::open(Point2D corner) {
    freeVertexList(&record_);
    initItemFromDefaults(Kind::Polyline, &record_.header, false);
    record_.props.flags = (record_.props.flags & ~ItemFlag::FeedbackDashed) | kFeedbackShown;
    first_ = corner;
    for (int i = 0; i < 5; ++i) setVertex(record_, i, corner);
}

void RubberRectangle::stretchTo(Point2D corner) {
    // With the first corner (1,2) and the cursor at (5,7), vertices 1 to 3 become (5,2), (5,7) and
    // (1,7).
    setVertex(record_, 1, {corner.x, first_.y});
    setVertex(record_, 2, corner);
    setVertex(record_, 3, {first_.x, corner.y});
}

void RubberRectangle::release() { freeVertexList(&record_); }

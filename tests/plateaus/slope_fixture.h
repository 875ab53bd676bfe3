// A site for the slope-face tests: a boundary with the extent (0,0)-(40,40),
// site levels 0 to 10 and the world window (-50,-60)-(100,100); plateaus and
// roads with per-edge slope angles, and readers of their faces and foot
// outlines.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/document_fixture.h"
#include "plateaus/side_slopes.h"

class SlopeSiteTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        initBoundaryRecord(&b);
        b.extentMin = {0.0, 0.0, 0.0};
        b.extentMax = {40.0, 40.0, 10.0};
        doc_->boundaryIndex = append(doc_->boundaries, b);
        doc_->minElevation = 0.0;
        doc_->maxElevation = 10.0;
        const double window[4] = {-50.0, -60.0, 100.0, 100.0};
        for (int k = 0; k < 4; ++k) doc_->worldWindow[k] = window[k];
    }

public:
    // A plateau over the points (closing point added) at the level; every
    // edge j gets |angle| angles[j] on both sides (one value for all edges
    // when a single angle is given). Returns the record in the table.
    PlateauItem* addPlateau(const std::vector<Point2D>& pts, double level, std::vector<double> angles) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.itemId = 7;
        p.header.state = 1;
        initPlateauRecord(&p);
        for (size_t i = 0; i <= pts.size(); ++i)
            setPlateauNode(&p, {pts[i % pts.size()].x, pts[i % pts.size()].y, level}, static_cast<int>(i));
        p.level = level;
        if (angles.size() == 1) angles.assign(pts.size(), angles[0]);
        for (size_t j = 0; j < pts.size(); ++j)
            for (int side = 0; side < 2; ++side) {
                SlopeFace f;
                initSlopeFace(&f);
                f.angle = side == 0 ? -angles[j] : angles[j];
                setPlateauSlopeFace(&p, f, static_cast<int>(j), side);
                freeSlopeFace(&f);
            }
        return tableRecord<PlateauItem>(doc_->plateaus, append(doc_->plateaus, p));
    }

    // A road over the outline points (closing point added) with its nodes'
    // own levels and one angle for every edge.
    RoadItem* addRoad(const std::vector<Point3D>& pts, double angle) {
        RoadItem r;
        r.header.kind = Kind::Road;
        r.header.itemId = 9;
        r.header.state = 1;
        initRoadRecord(&r);
        sizeNodes(r, static_cast<int>(pts.size() + 1));
        for (size_t i = 0; i <= pts.size(); ++i) handleData<Point3D>(r.nodes)[i] = pts[i % pts.size()];
        for (size_t j = 0; j < pts.size(); ++j)
            for (int side = 0; side < 2; ++side) {
                SlopeFace f;
                initSlopeFace(&f);
                f.angle = side == 0 ? -angle : angle;
                setRoadSlopeFace(&r, f, static_cast<int>(j), side);
                freeSlopeFace(&f);
            }
        return tableRecord<RoadItem>(doc_->roads, append(doc_->roads, r));
    }

    // The points of slope face i of a side of a plateau.
    static std::vector<Point3D> facePoints(const PlateauItem* p, int i, int side) {
        SlopeFace f;
        initSlopeFace(&f);
        std::vector<Point3D> out;
        if (getPlateauSlopeFace(p, f, i, side))
            for (int k = 0; k < f.pointCount; ++k) {
                Point3D q;
                getSlopeFacePoint(&f, q, k);
                out.push_back(q);
            }
        freeSlopeFace(&f);
        return out;
    }
    static SlopeFace faceCopy(const PlateauItem* p, int i, int side) {
        SlopeFace f;
        initSlopeFace(&f);
        getPlateauSlopeFace(p, f, i, side);
        return f;
    }

    // The rings of a foot outline (closed, as stored).
    static std::vector<std::vector<Point3D>> footRings(const PointListList& list) {
        std::vector<std::vector<Point3D>> out;
        for (int i = 0; i < list.count; ++i) {
            const PointListEntry* e = pointListEntry(list, i);
            const Point3D* pts = handleData<Point3D>(e->points);
            out.emplace_back(pts, pts + e->count);
        }
        return out;
    }
    static std::vector<Point2D> plan(const std::vector<Point3D>& closed) {
        std::vector<Point2D> out;
        for (size_t i = 0; i + 1 < closed.size(); ++i) out.push_back({closed[i].x, closed[i].y});
        return out;
    }
};

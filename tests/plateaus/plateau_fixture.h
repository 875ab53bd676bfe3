// A document with plateaus and house plots for the plateau table tests: the
// items are put into the tables directly and the table is rebuilt from them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/document_fixture.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"

class PlateauTableTest : public DocumentTest {
public:
    // Appends a plateau with the closed outline of the points (closing point
    // added) and returns its item id.
    int addPlateau(const std::vector<Point2D>& pts, double level) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.itemId = nextId_++;
        initPlateauRecord(&p);
        fillNodes(pts, level, [&](const Point3D& q, int i) { setPlateauNode(&p, q, i); });
        p.level = level;
        append(doc_->plateaus, p);
        return p.header.itemId;
    }
    int addHousePlot(const std::vector<Point2D>& pts, double level) {
        HousePlotItem h;
        h.header.kind = Kind::HousePlot;
        h.header.itemId = nextId_++;
        initHousePlotRecord(&h);
        fillNodes(pts, level, [&](const Point3D& q, int i) { setHousePlotNode(&h, q, i); });
        h.baseLevel = level;
        append(doc_->housePlots, h);
        return h.header.itemId;
    }
    static std::vector<Point2D> rect(double x0, double y0, double x1, double y1) {
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }

    // The points of an outline without the closing point.
    static std::vector<Point2D> openPoints(const LevelPolyline& p) {
        std::vector<Point2D> out;
        for (int i = 0; i + 1 < p.count; ++i) out.push_back(toPoint2D(p.pointData()[i]));
        return out;
    }
    static double area(const LevelPolyline& p) {
        double s = 0.0;
        for (int i = 0; i + 1 < p.count; ++i) {
            const Point3D& a = p.pointData()[i];
            const Point3D& b = p.pointData()[i + 1];
            s += a.x * b.y - b.x * a.y;
        }
        return s / 2.0;
    }
    static LevelPolyline piece(int record, int j) {
        LevelPolyline p;
        EXPECT_TRUE(getPlateauOutline(record, j, p));
        return p;
    }
    static LevelPolyline ring(int record, int j) {
        LevelPolyline p;
        if (j == 0)
            EXPECT_TRUE(getPlateauBaseOutline(record, p));
        else
            EXPECT_TRUE(getPlateauSection(record, j - 1, p));
        return p;
    }

private:
    template <typename Set>
    static void fillNodes(const std::vector<Point2D>& pts, double level, Set set) {
        for (size_t i = 0; i <= pts.size(); ++i) {
            const Point2D& q = pts[i % pts.size()];
            set(Point3D{q.x, q.y, level}, static_cast<int>(i));
        }
    }
    int nextId_ = 1;
};

inline bool operator==(const Point2D& a, const Point2D& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& os, const Point2D& p) {
    return os << "(" << p.x << "," << p.y << ")";
}

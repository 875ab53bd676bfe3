// The random drafting document of the picking and snapping benchmarks:
// 100,000 items (60,000 lines of up to 5 m, 20,000 circles and arcs of 1 to
// 4 m radius, 10,000 polylines of 4 vertices, 10,000 points) spread over a
// square site, handed one by one to `store` (which copies the record); and
// the plain line documents of the drawing and bulk-edit benchmarks.
#pragma once

#include <random>

#include "database/item_insertion.h"
#include "records/item_records.h"
#include "records/vertex_lists.h"

// Inserts `lines` lines of up to 8 m in x and y, spread over a square site
// of the given side, into the current document.
inline void insertRandomShortLines(int lines, double side, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0, side), d(-8, 8);
    for (int i = 0; i < lines; ++i) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {at(rng), at(rng), 0};
        l.end = {l.start.x + d(rng), l.start.y + d(rng), 0};
        insertItem(&l.header);
    }
}

template <class Store>
void makeRandomDraftingItems(std::mt19937& rng, double site, Store&& store) {
    std::uniform_real_distribution<double> coord(0.0, site);
    std::uniform_real_distribution<double> step(-5.0, 5.0);
    for (int i = 0; i < 60000; ++i) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {coord(rng), coord(rng), 0};
        l.end = {l.start.x + step(rng), l.start.y + step(rng), 0};
        store(&l.header);
    }
    for (int i = 0; i < 20000; ++i) {
        CircleItem c;
        c.header.kind = i % 2 ? Kind::Arc : Kind::Circle;
        c.centre = {coord(rng), coord(rng), 0};
        c.radius = 1.0 + (i % 4);
        c.startAngle = 30;
        c.endAngle = 200;
        store(&c.header);
    }
    for (int i = 0; i < 10000; ++i) {
        VertexListItem v;
        v.header.kind = Kind::Polyline;
        initVertexList(&v);
        Point3D p{coord(rng), coord(rng), 0};
        for (int k = 0; k < 4; ++k) {
            setCurveVertex(&v, &p, k);
            p.x += step(rng);
            p.y += step(rng);
        }
        store(&v.header);
        freeVertexList(&v);
    }
    for (int i = 0; i < 10000; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = {coord(rng), coord(rng), 0};
        store(&p.header);
    }
}

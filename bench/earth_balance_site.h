// The site of the earth-balance and terrain-model benchmarks: a 1 km
// site with a 400-node boundary over an n x n height grid, 20 plateaus
// (their plateau-table records) and 5 roads, made the current document while
// a SiteDocument lives.  With slopes the plateaus make side slopes (fill at
// 30 degrees, cut at 45) and count in the 3D model.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "plateaus/side_slopes.h"
#include "records/vertex_lists.h"

namespace earthsite {

inline constexpr double kSite = 1000.0;
inline constexpr int kBoundaryNodes = 400;

inline double ground(double x, double y) {
    return 50.0 + 8.0 * std::sin(x * 0.013) + 5.0 * std::cos(y * 0.009);
}

inline std::vector<Point2D> boundaryRing() {
    std::vector<Point2D> ring;
    for (int k = 0; k < kBoundaryNodes; ++k) {
        const double a = 2.0 * M_PI * k / kBoundaryNodes;
        const double r = 470.0 + 25.0 * std::sin(7.0 * a);
        ring.push_back({500.0 + r * std::cos(a), 500.0 + r * std::sin(a)});
    }
    return ring;
}

template <class T>
void appendRecord(RecordTable& table, const T& record) {
    if (!table.storage) table.storage = newHandle(0);
    setHandleSize(table.storage, static_cast<int32_t>((table.count + 1) * sizeof(T)));
    handleData<T>(table.storage)[table.count++] = record;
}

// Frees the plateau table and the plateaus, roads and boundaries of the
// current document `doc`, which is current no more.
inline void releaseSite(DocumentRecord& doc) {
    releasePlateauTable();
    for (int i = 0; i < doc.plateaus.count; ++i) freePlateauRecord(tableRecord<PlateauItem>(doc.plateaus, i));
    for (int i = 0; i < doc.roads.count; ++i) freeRoadRecord(tableRecord<RoadItem>(doc.roads, i));
    for (int i = 0; i < doc.boundaries.count; ++i)
        freeBoundaryRecord(tableRecord<BoundaryItem>(doc.boundaries, i));
    disposeHandle(doc.plateaus.storage);
    disposeHandle(doc.roads.storage);
    disposeHandle(doc.boundaries.storage);
    currentDocument = nullptr;
}

// Fills both height grids of the boundary with n x n nodes of the ground over
// width x depth (framed by a ring of zeros), appends it to the document as
// its site boundary and gives the document the elevation range 0 .. top.
template <class Ground>
void installBoundaryGrids(DocumentRecord& doc, BoundaryItem& b, int n, double width, double depth, double top,
                          Ground ground) {
    std::vector<double> framed(static_cast<std::size_t>((n + 2) * (n + 2)), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            framed[static_cast<std::size_t>((i + 1) * (n + 2) + j + 1)] = ground(width * i / (n - 1),
                                                                                 depth * j / (n - 1));
    b.gridAColumns = b.gridBColumns = b.gridARows = b.gridBRows = n;
    const auto bytes = static_cast<std::int32_t>(framed.size() * sizeof(double));
    setHandleSize(b.gridAData, bytes);
    setHandleSize(b.gridBData, bytes);
    std::copy(framed.begin(), framed.end(), handleData<double>(b.gridAData));
    std::copy(framed.begin(), framed.end(), handleData<double>(b.gridBData));
    appendRecord(doc.boundaries, b);
    doc.boundaryIndex = 0;
    doc.minElevation = 0;
    doc.maxElevation = top;
}

// The document of the site, current while it lives.
class SiteDocument {
public:
    explicit SiteDocument(int n, bool slopes = false) {
        currentDocument = &doc_;
        addBoundary(n);
        if (slopes) {
            // The slopes are built over the site as world window.
            doc_.worldWindow[0] = doc_.worldWindow[1] = 0.0;
            doc_.worldWindow[2] = doc_.worldWindow[3] = kSite;
        }
        for (int i = 0; i < 20; ++i) {
            const double x = 180.0 + 140.0 * (i % 5) + 3.7, y = 200.0 + 150.0 * (i / 5) + 2.9;
            PlateauItem p;
            p.header.kind = Kind::Plateau;
            p.header.state = 1;
            p.header.itemId = i + 1;
            initPlateauRecord(&p);
            const Point2D c[5] = {{x, y}, {x + 61.3, y}, {x + 61.3, y + 47.9}, {x, y + 47.9}, {x, y}};
            for (int k = 0; k < 5; ++k) setPlateauNode(&p, {c[k].x, c[k].y, 60.0}, k);
            p.level = 55.0 + i % 7;
            if (slopes) {
                p.makeSlopes = 1;
                for (int k = 0; k < 4; ++k)
                    for (int side = 0; side < 2; ++side) {
                        SlopeFace f;
                        initSlopeFace(&f);
                        f.angle = side == 0 ? -30.0 : 45.0;
                        setPlateauSlopeFace(&p, f, k, side);
                        freeSlopeFace(&f);
                    }
            }
            appendRecord(doc_.plateaus, p);
            if (slopes)
                buildPlateauSlopeFaces(tableRecord<PlateauItem>(doc_.plateaus, doc_.plateaus.count - 1));
        }
        doc_.plateausIn3DModel = slopes ? 1 : 0;
        rebuildPlateauTable();
        for (int i = 0; i < 5; ++i) {
            RoadItem r;
            r.header.kind = Kind::Road;
            r.header.state = 1;
            r.header.itemId = 100 + i;
            initRoadRecord(&r);
            const double y = 160.0 + 150.0 * i + 1.3;
            const Point3D c[5] = {
                {120.3, y, 52}, {880.7, y, 52}, {880.7, y + 6.1, 52}, {120.3, y + 6.1, 52}, {120.3, y, 52}};
            setHandleSize(r.nodes, 5 * 24);
            setHandleSize(r.edgeAngles, 5 * 8);
            setHandleSize(r.edgeFlags, 5);
            r.nodeCount = 5;
            for (int k = 0; k < 5; ++k) handleData<Point3D>(r.nodes)[k] = c[k];
            // The strip starts on the line from node 0 to node 3 and ends on
            // the line from node 1 to node 2.
            r.end1NodeA = 0;
            r.end1NodeB = 3;
            r.end2NodeA = 2;
            r.end2NodeB = 1;
            appendRecord(doc_.roads, r);
        }
    }
    ~SiteDocument() { releaseSite(doc_); }

private:
    void addBoundary(int n) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        initBoundaryRecord(&b);
        const std::vector<Point2D> ring = boundaryRing();
        for (int i = 0; i <= kBoundaryNodes; ++i) {
            const Point2D& p = ring[static_cast<size_t>(i % kBoundaryNodes)];
            setBoundaryNode(&b, Point3D{p.x, p.y, ground(p.x, p.y)}, i);
        }
        b.extentMin = Point3D{0, 0, 0};
        b.extentMax = Point3D{kSite, kSite, 100};
        installBoundaryGrids(doc_, b, n, kSite, kSite, 100,
                             [this](double x, double y) { return ground(x, y); });
    }

    DocumentRecord doc_;
};

}  // namespace earthsite

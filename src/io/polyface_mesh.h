#pragma once
// One polyface mesh of the 3D drawing export: the distinct corners of its
// faces, numbered from 1 in the order they were first met, and its face
// records of three or four vertex numbers.
//
// Corners are the same vertex when every coordinate differs by less than
// 1e-8; a corner takes the number of the first vertex of the mesh that
// matches it, found through a hash of 1e-8 cells (the cell of the corner
// and its 26 neighbours), so the numbers are those a search of the vertex
// list from its start would give, at a cost linear in the mesh's size.
//
// A mesh holds at most kMaxMeshRecords vertices and as many face records:
// the polyface record states both counts, and the face records the vertex
// numbers, as 16-bit integers. A face that would pass either limit is
// refused whole, so that the caller can start a new mesh for it.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/value_records.h"

inline constexpr int kMaxMeshRecords = 32767;

// A face record: its edge count (3 or 4) and four vertex numbers, each
// negative when the edge that starts at that vertex is hidden; a triangle
// has 0 as its fourth.
struct MeshFace {
    std::int32_t edgeCount = 0;
    std::int32_t slots[4] = {0, 0, 0, 0};
};

// A corner of a face in walk order, and whether the edge from it to the
// next corner is hidden.
struct FaceCorner {
    Point3D point;
    bool hiddenEdge = false;
};

enum class MeshFaceResult {
    Added,
    Degenerate,  // fewer than three distinct corners: nothing added
    Full,        // the mesh has no room for it: nothing added
};

// Whether two points are one vertex (every coordinate closer than 1e-8).
bool sameMeshVertex(const Point3D& a, const Point3D& b);

// The number of distinct corners, counted up to `enough`.
int distinctCorners(const FaceCorner* corners, int n, int enough);

class PolyfaceMesh {
public:
    explicit PolyfaceMesh(int limit = kMaxMeshRecords) : limit_(limit) {}

    void clear();
    bool empty() const { return faces_.empty(); }
    const std::vector<Point3D>& vertices() const { return vertices_; }
    const std::vector<MeshFace>& faces() const { return faces_; }

    // Adds the face of n corners: one record of 3 or 4 vertices, or, past
    // four corners, a fan of triangles from the first corner whose inner
    // edges are hidden (a fan triangle that collapses is left out).
    MeshFaceResult addFace(const FaceCorner* corners, int n);

    // The 1-based number of the point's vertex, appended when the mesh has
    // none within 1e-8.
    std::int32_t vertexNumber(const Point3D& p);

private:
    struct CellKey {
        std::int64_t x, y, z;
        bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct CellHash {
        std::size_t operator()(const CellKey& k) const;
    };
    static CellKey cellOf(const Point3D& p);
    // The lowest 0-based index of a matching vertex, or -1.
    std::int32_t findVertex(const Point3D& p, const CellKey& cell) const;

    int limit_;
    std::vector<Point3D> vertices_;
    std::vector<MeshFace> faces_;
    // First vertex of each cell, and the next vertex of the same cell.
    std::unordered_map<CellKey, std::int32_t, CellHash> cellFirst_;
    std::vector<std::int32_t> cellNext_;
};

/*
 * Collects faces into a mesh whose corners are shared. addFace rejects a face with too few
 * distinct corners or too little room, then turns each corner into a vertex number through
 * vertexNumber and stores one record or a fan of triangles. vertexNumber looks for a matching
 * vertex with findVertex and appends one if there is none. The vertex list, the cell heads and the
 * cell chains describe the same vertices and must change together.
 */
#include "io/polyface_mesh.h"

#include <cmath>

namespace {

// Tolerance and cell size in one: two points closer than this on an axis differ by at most one
// cell there, so the neighbouring cells are enough to search.
constexpr double kSameVertex = 1e-8;
// Cell coordinates are kept well inside the 64-bit range; corners beyond it
// share the outermost cells, which costs time but never a wrong match.
constexpr double kCellLimit = 4e18;

std::int64_t cellCoordinate(double v) {
    const double c = std::floor(v / kSameVertex);
    if (!(c > -kCellLimit)) return static_cast<std::int64_t>(-kCellLimit);  // NaN lands here too
    if (c > kCellLimit) return static_cast<std::int64_t>(kCellLimit);
    return static_cast<std::int64_t>(c);
}

}  // namespace

// Not transitive: x values 0, 0.8e-8 and 1.6e-8 match pairwise in sequence, but the first and
// third do not. The order of adding therefore affects the numbering.
bool sameMeshVertex(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kSameVertex && std::fabs(a.y - b.y) < kSameVertex &&
           std::fabs(a.z - b.z) < kSameVertex;
}

int distinctCorners(const FaceCorner* corners, int n, int enough) {
    int distinct = 0;
    for (int i = 0; i < n && distinct < enough; ++i) {
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j) seen = sameMeshVertex(corners[i].point, corners[j].point);
        if (!seen) ++distinct;
    }
    return distinct;
}

std::size_t PolyfaceMesh::CellHash::operator()(const CellKey& k) const {
    std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

PolyfaceMesh::CellKey PolyfaceMesh::cellOf(const Point3D& p) {
    return {cellCoordinate(p.x), cellCoordinate(p.y), cellCoordinate(p.z)};
}

void PolyfaceMesh::clear() {
    vertices_.clear();
    faces_.clear();
    cellFirst_.clear();
    cellNext_.clear();
}

std::int32_t PolyfaceMesh::findVertex(const Point3D& p, const CellKey& cell) const {
    std::int32_t best = -1;
    for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
            for (std::int64_t dz = -1; dz <= 1; ++dz) {
                const auto it = cellFirst_.find({cell.x + dx, cell.y + dy, cell.z + dz});
                if (it == cellFirst_.end()) continue;
                // A chain runs from the newest vertex to the oldest, so it is walked to its end to
                // find the lowest index.
                for (std::int32_t v = it->second; v >= 0; v = cellNext_[static_cast<std::size_t>(v)])
                    if ((best < 0 || v < best) && sameMeshVertex(vertices_[static_cast<std::size_t>(v)], p))
                        best = v;
            }
    return best;
}

std::int32_t PolyfaceMesh::vertexNumber(const Point3D& p) {
    const CellKey cell = cellOf(p);
    const std::int32_t found = findVertex(p, cell);
    if (found >= 0) return found + 1;
    const auto index = static_cast<std::int32_t>(vertices_.size());
    vertices_.push_back(p);
    auto [it, fresh] = cellFirst_.try_emplace(cell, index);
    // The new vertex becomes the head of its cell and points to the former head, or to -1 in a new
    // cell. The entry's index must equal the vertex's index.
    cellNext_.push_back(fresh ? -1 : it->second);
    it->second = index;
    return index + 1;
}

MeshFaceResult PolyfaceMesh::addFace(const FaceCorner* corners, int n) {
    if (n < 3 || distinctCorners(corners, n, 3) < 3) return MeshFaceResult::Degenerate;
    const int records = n <= 4 ? 1 : n - 2;
    // Counts all n corners as new vertices, even those already in the mesh. Testing before the
    // first vertexNumber call means that a refused face changes nothing.
    if (static_cast<int>(vertices_.size()) + n > limit_ || static_cast<int>(faces_.size()) + records > limit_)
        return MeshFaceResult::Full;
    std::int32_t numbers[4] = {0, 0, 0, 0};
    if (n <= 4) {
        MeshFace f;
        f.edgeCount = n;
        for (int i = 0; i < n; ++i) {
            numbers[i] = vertexNumber(corners[i].point);
            f.slots[i] = corners[i].hiddenEdge ? -numbers[i] : numbers[i];
        }
        faces_.push_back(f);
        return MeshFaceResult::Added;
    }
    // The fan (0, i, i + 1): its edge 0-i is the face's first edge only for
    // i = 1 and its edge (i + 1)-0 the face's last only for i = n - 2; the
    // others lie inside the face and are hidden.
    const std::int32_t first = vertexNumber(corners[0].point);
    std::int32_t previous = vertexNumber(corners[1].point);
    // Five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4), the three records reckoned as n - 2
    // above.
    for (int i = 1; i + 1 < n; ++i) {
        const std::int32_t next = vertexNumber(corners[i + 1].point);
        if (first != previous && previous != next && next != first) {
            const bool hidden[3] = {i == 1 ? corners[0].hiddenEdge : true, corners[i].hiddenEdge,
                                    i + 2 == n ? corners[n - 1].hiddenEdge : true};
            const std::int32_t around[3] = {first, previous, next};
            MeshFace f;
            f.edgeCount = 3;
            for (int k = 0; k < 3; ++k) f.slots[k] = hidden[k] ? -around[k] : around[k];
            faces_.push_back(f);
        }
        previous = next;
    }
    return MeshFaceResult::Added;
}

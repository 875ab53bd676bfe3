// CGAL's Surface_mesh as the judge of face assembly: closed meshes offered
// face by face (breadth-first, each face's edges shuffled, oriented by their
// neighbours) and read back through the model's accessors as the exporters
// read them must make a closed, consistently oriented mesh.
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <random>
#include <utility>

#include "site_model_fixture.h"

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// Corners are indices from 0 into points, and both builders below wind each triangle
// counter-clockwise as seen from outside.
struct TriangleMesh {
    std::vector<Point3D> points;
    std::vector<std::array<int, 3>> triangles;
};

TriangleMesh cube() {
    TriangleMesh m;
    // The bits of i are the coordinates, so corner 5 (binary 101) is (1, 0, 1).
    for (int i = 0; i < 8; ++i) m.points.push_back({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        // Each quad is cut along its q[0]-q[2] diagonal, which gives 12 triangles and 12 + 6 = 18
        // distinct edges.
        m.triangles.push_back({q[0], q[1], q[2]});
        m.triangles.push_back({q[0], q[2], q[3]});
    }
    return m;
}

// A UV sphere of `slices` x `stacks`: 2 x slices x (stacks - 1) triangles.
TriangleMesh sphere(int slices, int stacks) {
    TriangleMesh m;
    const double pi = 3.14159265358979;
    // Each pole is a single vertex, not a ring of coincident ones, so no triangle collapses. With
    // 50 slices and 21 stacks there are 2 + 50 x 20 = 1002 points.
    m.points.push_back({0, 0, 10});
    for (int t = 1; t < stacks; ++t)
        for (int s = 0; s < slices; ++s) {
            const double phi = pi * t / stacks, theta = 2 * pi * s / slices;
            m.points.push_back({10 * std::sin(phi) * std::cos(theta), 10 * std::sin(phi) * std::sin(theta),
                                10 * std::cos(phi)});
        }
    const int south = static_cast<int>(m.points.size());
    m.points.push_back({0, 0, -10});
    // Rings count from 1 because index 0 is the north pole. The modulo closes the ring: with 50
    // slices, at(1, 50) is at(1, 0) = 1, and at(2, 3) is 54.
    auto at = [&](int t, int s) { return 1 + (t - 1) * slices + (s % slices); };
    for (int s = 0; s < slices; ++s) m.triangles.push_back({0, at(1, s), at(1, s + 1)});
    for (int t = 1; t + 1 < stacks; ++t)
        for (int s = 0; s < slices; ++s) {
            m.triangles.push_back({at(t, s), at(t + 1, s), at(t + 1, s + 1)});
            m.triangles.push_back({at(t, s), at(t + 1, s + 1), at(t, s + 1)});
        }
    // The ring corners run backwards compared with the north cap, which keeps the winding outward
    // at the bottom.
    for (int s = 0; s < slices; ++s) m.triangles.push_back({south, at(stacks - 1, s + 1), at(stacks - 1, s)});
    return m;
}

class SiteModelCgalTest : public SiteModelTest {
protected:
    // Enters the mesh into the model and reads it back into a Surface_mesh;
    // false when CGAL refuses a face (an inconsistent orientation).
    bool offerAndReadBack(const TriangleMesh& m, Mesh& out, int& edgeCount) {
        // The fixed seed makes a failing order of edges repeat on the next run of the same build.
        std::mt19937 random(7);
        std::vector<Site3DHandle> v;
        for (const Point3D& p : m.points) v.push_back(vertex(p.x, p.y, p.z));
        std::map<std::pair<int, int>, Site3DHandle> edges;
        std::map<std::pair<int, int>, std::vector<int>> facesOfEdge;
        for (std::size_t f = 0; f < m.triangles.size(); ++f)
            for (int k = 0; k < 3; ++k) {
                int a = m.triangles[f][k], b = m.triangles[f][(k + 1) % 3];
                // Two neighbouring triangles walk their common edge in opposite directions.
                // Sorting the ends gives both the same key, so the edge is added to the model
                // once.
                const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
                if (!edges.count(key)) {
                    // About half the edges are entered reversed, so an edge's own direction says
                    // nothing about how a face should run. The key is already fixed and stays
                    // unaffected.
                    if (random() & 1) std::swap(a, b);
                    edges[key] = add3DEdge(v[a], v[b]);
                }
                facesOfEdge[key].push_back(static_cast<int>(f));
            }
        edgeCount = static_cast<int>(edges.size());

        // Breadth-first from face 0, so every face after the first meets an
        // oriented neighbour.
        std::vector<bool> queued(m.triangles.size(), false);
        std::queue<int> todo;
        todo.push(0);
        queued[0] = true;
        while (!todo.empty()) {
            const int f = todo.front();
            todo.pop();
            std::vector<Site3DHandle> loopEdges;
            for (int k = 0; k < 3; ++k) {
                const int a = m.triangles[f][k], b = m.triangles[f][(k + 1) % 3];
                const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
                loopEdges.push_back(edges[key]);
                for (int g : facesOfEdge[key])
                    if (!queued[g]) {
                        // Marked when pushed, not when popped: a face reached across two of its
                        // edges would otherwise be offered twice.
                        queued[g] = true;
                        todo.push(g);
                    }
            }
            // Together with the random edge directions this hides the winding of the input, so the
            // model has to find the corner order itself.
            std::shuffle(loopEdges.begin(), loopEdges.end(), random);
            add3DFace(loop(loopEdges), 1, kOrientByNeighbours, 1, 0);
        }

        std::map<Site3DHandle, Mesh::Vertex_index> meshVertex;
        // This list counts from 1, while the faces below count from 0. Reading the vertices from
        // the model instead of from v lets a lost or doubled vertex show in the caller's count.
        for (int r = 1; r <= ptrListCount(vertexOutputList()); ++r) {
            const Site3DHandle h = ptrListItem(vertexOutputList(), r);
            const Point3D p = get3DVertexPoint(h);
            meshVertex[h] = out.add_vertex(Kernel::Point_3(p.x, p.y, p.z));
        }
        for (int i = 0; i < get3DFaceCount(); ++i) {
            std::vector<Mesh::Vertex_index> corners;
            for (Site3DHandle h : outerCorners(get3DFace(i))) corners.push_back(meshVertex.at(h));
            // Surface_mesh gives each side of an edge to one face only, so a second face running
            // along an edge in the same direction is refused and null_face comes back.
            if (out.add_face(corners) == Mesh::null_face()) return false;
        }
        return true;
    }

    void expectClosedAndConsistent(const TriangleMesh& m) {
        Mesh mesh;
        int edgeCount = 0;
        ASSERT_TRUE(offerAndReadBack(m, mesh, edgeCount));
        EXPECT_EQ(get3DFaceCount(), static_cast<int>(m.triangles.size()));
        EXPECT_EQ(mesh.number_of_faces(), m.triangles.size());
        EXPECT_EQ(mesh.number_of_vertices(), m.points.size());
        // Surface_mesh derives its edges from the faces, so equal counts mean that neighbours
        // really share theirs: 18 for the cube, not 36.
        EXPECT_EQ(static_cast<int>(mesh.number_of_edges()), edgeCount);
        EXPECT_EQ(site3DModelCounts().edgeRefCount, edgeCount);
        // Accepted faces can still leave a hole, so closedness needs its own check.
        EXPECT_TRUE(CGAL::is_closed(mesh));
        EXPECT_TRUE(mesh.is_valid(false));
        for (int i = 0; i < get3DFaceCount(); ++i) EXPECT_EQ(get3DFaceEdgeCount(get3DFace(i)), 3);
    }
};

}  // namespace

TEST_F(SiteModelCgalTest, CubeOfTwelveTrianglesClosesConsistently) { expectClosedAndConsistent(cube()); }

TEST_F(SiteModelCgalTest, SphereOfTwoThousandFacesClosesConsistently) {
    const TriangleMesh s = sphere(50, 21);
    // The two caps give 50 triangles each and the 19 bands between rings 100 each: 100 + 1900 =
    // 2000.
    ASSERT_EQ(s.triangles.size(), 2000u);
    expectClosedAndConsistent(s);
}

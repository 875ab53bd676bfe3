// The polyface mesh of the 3D export: vertex numbers as a search of the
// vertex list from its start gives them, face records of signed vertex
// numbers, fans past four corners, degenerate faces and the mesh's limit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "io/polyface_mesh.h"

namespace {

// The numbers a search of the vertex list from its start gives.
std::vector<int> linearNumbers(const std::vector<Point3D>& points) {
    std::vector<Point3D> list;
    std::vector<int> numbers;
    for (const Point3D& p : points) {
        int found = 0;
        for (std::size_t i = 0; i < list.size() && found == 0; ++i)
            if (std::fabs(list[i].x - p.x) < 1e-8 && std::fabs(list[i].y - p.y) < 1e-8 &&
                std::fabs(list[i].z - p.z) < 1e-8)
                found = static_cast<int>(i) + 1;
        if (found == 0) {
            list.push_back(p);
            found = static_cast<int>(list.size());
        }
        numbers.push_back(found);
    }
    return numbers;
}

TEST(PolyfaceMeshTest, VertexNumbersAreThoseOfTheSearchFromTheStart) {
    // Clusters of points within a few 1e-8 of each other, across cell
    // borders and on both sides of zero, so that chains (a near b, b near c,
    // a not near c) and exact 1e-8 steps occur.
    std::mt19937 random(92);
    std::uniform_real_distribution<double> jitter(-2.5e-8, 2.5e-8);
    std::uniform_int_distribution<int> cluster(0, 40);
    std::vector<Point3D> points;
    for (int i = 0; i < 6000; ++i) {
        const int c = cluster(random);
        const Point3D base{-2e-7 + 1e-8 * c, 1000.0 + 0.5e-8 * (c % 7), -35.5 + 1e-8 * (c % 3)};
        points.push_back({base.x + jitter(random), base.y + jitter(random), base.z + jitter(random)});
        if (i % 97 == 0) points.push_back({base.x + 1e-8, base.y, base.z});
    }
    PolyfaceMesh mesh(1 << 20);
    std::vector<int> numbers;
    for (const Point3D& p : points) numbers.push_back(mesh.vertexNumber(p));
    EXPECT_EQ(numbers, linearNumbers(points));
}

struct FaceCase {
    const char* name;
    std::vector<FaceCorner> corners;
    std::vector<MeshFace> records;
    int vertices;
};

MeshFace record(int count, int a, int b, int c, int d) { return {count, {a, b, c, d}}; }

TEST(PolyfaceMeshTest, FacesBecomeRecordsOfThreeOrFourSignedVertexNumbers) {
    const Point3D p0{0, 0, 1}, p1{4, 0, 1}, p2{4, 3, 2}, p3{0, 3, 2}, p4{-1, 1.5, 1.5};
    const FaceCase cases[] = {
        {"triangle, second edge hidden", {{p0}, {p1, true}, {p2}}, {record(3, 1, -2, 3, 0)}, 3},
        {"quadrilateral, first edge hidden", {{p0, true}, {p1}, {p2}, {p3}}, {record(4, -1, 2, 3, 4)}, 4},
        {"corners within 1e-8 are one",
         {{p0}, {{4 + 0.6e-8, -0.4e-8, 1}}, {p2}, {{p0.x, p0.y, p0.z + 0.9e-8}}},
         {record(4, 1, 2, 3, 1)},
         3},
        // Past four corners: a fan from the first corner, its inner edges
        // hidden, the outline edges keeping their own state.
        {"pentagon as a fan",
         {{p0}, {p1, true}, {p2}, {p3}, {p4, true}},
         {record(3, 1, -2, -3, 0), record(3, -1, 3, -4, 0), record(3, -1, 4, -5, 0)},
         5},
        {"a fan triangle without area is left out",
         {{p0}, {p1}, {p1}, {p2}, {p3}},
         {record(3, -1, 2, -3, 0), record(3, -1, 3, 4, 0)},
         4},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PolyfaceMesh mesh;
        ASSERT_EQ(mesh.addFace(c.corners.data(), static_cast<int>(c.corners.size())), MeshFaceResult::Added);
        ASSERT_EQ(mesh.faces().size(), c.records.size());
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(mesh.faces()[i].edgeCount, c.records[i].edgeCount) << i;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(mesh.faces()[i].slots[k], c.records[i].slots[k]) << i << " " << k;
        }
        EXPECT_EQ(static_cast<int>(mesh.vertices().size()), c.vertices);
    }
}

TEST(PolyfaceMeshTest, AFaceOfFewerThanThreeDistinctCornersAddsNothing) {
    const Point3D a{1, 1, 1}, b{2, 1, 1};
    const std::vector<std::vector<FaceCorner>> faces = {
        {{a}, {b}, {{1 + 0.5e-8, 1, 1}}},
        {{a}, {a}, {a}, {a}},
        {{a}, {b}},
    };
    PolyfaceMesh mesh;
    for (const auto& f : faces)
        EXPECT_EQ(mesh.addFace(f.data(), static_cast<int>(f.size())), MeshFaceResult::Degenerate);
    EXPECT_TRUE(mesh.vertices().empty());
    EXPECT_TRUE(mesh.empty());
}

TEST(PolyfaceMeshTest, AFaceThatWouldPassTheLimitIsRefusedWhole) {
    PolyfaceMesh mesh(5);
    const std::vector<FaceCorner> quad = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};
    const std::vector<FaceCorner> triangle = {{{0, 0, 0}}, {{1, 1, 0}}, {{2, 2, 1}}};
    ASSERT_EQ(mesh.addFace(quad.data(), 4), MeshFaceResult::Added);
    EXPECT_EQ(mesh.addFace(triangle.data(), 3), MeshFaceResult::Full);
    EXPECT_EQ(mesh.vertices().size(), 4u);
    EXPECT_EQ(mesh.faces().size(), 1u);
    mesh.clear();
    EXPECT_EQ(mesh.addFace(triangle.data(), 3), MeshFaceResult::Added);
    EXPECT_EQ(mesh.faces()[0].slots[0], 1);
}

}  // namespace

#pragma once
// The estimation of vertex normals (TinRecord::estimateNormals) with a
// choice of how the vertices that wait for a normal are found.

#include <cstdint>
#include <vector>

class TinRecord;

enum class NormalPass {
    // Finds the waiting vertices directly when they are few, else passes
    // over every edge record (what TinRecord::estimateNormals does).
    Auto,
    // Passes over every edge record.
    Everywhere,
    // Finds the waiting vertices directly.
    Pending,
};

// Vertices per waiting vertex above which Auto finds them directly.
constexpr int64_t kPendingShare = 64;

// Every pass gives each waiting vertex the same normal; true when it ran to
// the end, false when the user cancelled.
bool estimateNormals(TinRecord& t, double from, double to, NormalPass pass);

// Estimates the normals of the origins of the listed edges that wait for
// one, each as every pass would, and leaves the others waiting; then
// refreshes the profiles. For a network whose surface is read at a few
// places only.
void estimateNormalsAt(TinRecord& t, const std::vector<int32_t>& edges);

// The weight of an edge from the length of its dual edge, its own length and
// the distance between their midpoints, with the network's weight exponents
// 1 to 3: the product of each value to the power of its exponent, a value
// within 1e-8 of zero giving 1e101 for a negative exponent and 0 for any
// other.
double edgeWeightProduct(const double exponents[6], double dual, double edge, double offset);

// Constraint chains for the network and terrain-model tests, and a poll that
// cancels at a chosen report.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "terrain/build_progress.h"
#include "terrain/constraint_stores.h"
#include "terrain/network_build.h"
#include "terrain/terrain_model.h"
#include "terrain/tin_record.h"

// One record of a chain as a test describes it.
struct ChainPoint {
    Point3D point;
    int32_t flags = 0;
    Point3D vector{0.0, 0.0, 1.0};
    int32_t serial = 0;
};

// Appends a chain of the records (in order) to the set; the indices of the
// records in the chain store.
inline std::vector<int32_t> addChain(ConstraintSet& c, int32_t kind, int32_t subkind,
                                     const std::vector<ChainPoint>& points) {
    std::vector<ConstraintVertex> vertices;
    for (const ChainPoint& p : points) {
        ConstraintVertex v;
        v.point = p.point;
        v.vector = p.vector;
        v.flags = p.flags;
        v.serial = p.serial;
        vertices.push_back(v);
    }
    const int32_t link = c.addChain(kind, subkind, vertices.data(), static_cast<int32_t>(vertices.size()));
    std::vector<int32_t> indices;
    for (int32_t i = link >= 0 ? c.linkAt(link).chain.head : -1; i >= 0; i = c.chains.at(i).next)
        indices.push_back(i);
    return indices;
}

// A lattice of n x n points at the spacing, each moved by up to a tenth of
// the spacing, with z from the function.
template <typename Height>
std::vector<ChainPoint> jitteredLattice(int n, double spacing, Height height, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.1 * spacing, 0.1 * spacing);
    std::vector<ChainPoint> out;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = i * spacing + jitter(rng), y = j * spacing + jitter(rng);
            out.push_back(ChainPoint{Point3D{x, y, height(x, y)}});
        }
    return out;
}

// Builds the model's surface from the points under the serial: the points
// as one chain stamped with it, then the network pushed into the ring.  True
// when the build completed.
inline bool buildSurfaceFrom(TerrainModel& model, std::vector<ChainPoint> points, int32_t serial) {
    for (ChainPoint& p : points) p.serial = serial;
    addChain(model, 1, 0, points);
    TinRecord t;
    if (buildTinFromChains(t, model, 0.0, 1.0) != BuildResult::Complete) return false;
    t.header.serial = serial;
    model.pushRecord(t);
    return true;
}

// A progress poll that answers cancel at its n-th call (from 1; 0 never)
// and counts its calls and the positions reported.
struct CountingPoll {
    static int& cancelAt() {
        static int n = 0;
        return n;
    }
    static std::vector<int>& positions() {
        static std::vector<int> p;
        return p;
    }
    static int poll(int, int position) {
        positions().push_back(position);
        return static_cast<int>(positions().size()) == cancelAt() ? 0 : 1;
    }
};

// Installs the counting poll for a scope.
class ScopedPoll {
public:
    explicit ScopedPoll(int cancelAt) {
        CountingPoll::cancelAt() = cancelAt;
        CountingPoll::positions().clear();
        previous_ = setProgressPoll(&CountingPoll::poll);
    }
    ~ScopedPoll() { setProgressPoll(previous_); }
    ScopedPoll(const ScopedPoll&) = delete;
    ScopedPoll& operator=(const ScopedPoll&) = delete;
    int calls() const { return static_cast<int>(CountingPoll::positions().size()); }

private:
    ProgressPoll previous_ = nullptr;
};

inline double length3(const Point3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The surface faces (kind 1) of the open site model in plan buckets, read
// as the exporters read them, to read the model's ground at a point.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "face_corners.h"
#include "terrain/site_model.h"

class GroundFaces {
public:
    void read() {
        triangles_.clear();
        buckets_.clear();
        for (int i = 0; i < get3DFaceCount(); ++i) {
            const Handle f = get3DFace(i);
            if (get3DFaceKind(f) != 1) continue;
            std::vector<Point3D> corners;
            for (Site3DHandle v : faceOuterCorners(f)) corners.push_back(get3DVertexPoint(v));
            // Faces of more corners are fans from the first (planar).
            for (std::size_t k = 1; k + 1 < corners.size(); ++k) add({corners[0], corners[k], corners[k + 1]});
        }
    }

    // The height of the face under (x, y); false when none lies there.
    bool heightAt(double x, double y, double& z) const {
        const auto it = buckets_.find(key(x, y));
        if (it == buckets_.end()) return false;
        for (std::size_t t : it->second) {
            const auto& c = triangles_[t];
            const double det = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
            if (det == 0.0) continue;
            const double u = ((x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (y - c[0].y)) / det;
            const double v = ((c[1].x - c[0].x) * (y - c[0].y) - (x - c[0].x) * (c[1].y - c[0].y)) / det;
            if (u < -1e-9 || v < -1e-9 || u + v > 1.0 + 1e-9) continue;
            z = c[0].z + u * (c[1].z - c[0].z) + v * (c[2].z - c[0].z);
            return true;
        }
        return false;
    }

private:
    static constexpr double kBucket = 8.0;
    static std::pair<long, long> key(double x, double y) {
        return {std::lround(std::floor(x / kBucket)), std::lround(std::floor(y / kBucket))};
    }
    void add(const std::array<Point3D, 3>& c) {
        triangles_.push_back(c);
        const double x0 = std::min({c[0].x, c[1].x, c[2].x}), x1 = std::max({c[0].x, c[1].x, c[2].x});
        const double y0 = std::min({c[0].y, c[1].y, c[2].y}), y1 = std::max({c[0].y, c[1].y, c[2].y});
        for (long i = key(x0, y0).first; i <= key(x1, y1).first; ++i)
            for (long j = key(x0, y0).second; j <= key(x1, y1).second; ++j)
                buckets_[{i, j}].push_back(triangles_.size() - 1);
    }
    std::vector<std::array<Point3D, 3>> triangles_;
    std::map<std::pair<long, long>, std::vector<std::size_t>> buckets_;
};

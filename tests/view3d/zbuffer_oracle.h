// A plain z-buffer written for the tests: the judge of what the 3D views may
// show. Triangles given by their picture points (column, row and nearness,
// larger being nearer) are drawn at every pixel centre inside them (edges
// included) with the nearness and a light factor interpolated linearly over
// them; each pixel keeps the nearest triangle's values and owner.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

struct OraclePoint {
    double x, y, near;
};

class ZBuffer {
public:
    struct Pixel {
        double near = -1e300;
        double light = 0.0;
        int owner = -1;  // -1: nothing drawn
    };

    ZBuffer(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}

    void draw(const OraclePoint p[3], const double light[3], int owner) {
        const double area = edge(p[0], p[1], p[2].x, p[2].y);
        if (area == 0.0) return;
        const int x0 = std::max(0, static_cast<int>(std::ceil(std::min({p[0].x, p[1].x, p[2].x}))));
        const int x1 = std::min(width - 1, static_cast<int>(std::floor(std::max({p[0].x, p[1].x, p[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::ceil(std::min({p[0].y, p[1].y, p[2].y}))));
        const int y1 = std::min(height - 1, static_cast<int>(std::floor(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double w0 = edge(p[1], p[2], x, y) / area, w1 = edge(p[2], p[0], x, y) / area,
                             w2 = edge(p[0], p[1], x, y) / area;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                Pixel& px = pixels[static_cast<std::size_t>(x + y * width)];
                const double near = w0 * p[0].near + w1 * p[1].near + w2 * p[2].near;
                if (near <= px.near) continue;
                px = {near, w0 * light[0] + w1 * light[1] + w2 * light[2], owner};
            }
    }

    const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(x + y * width)]; }

    int width, height;
    std::vector<Pixel> pixels;

private:
    static double edge(const OraclePoint& a, const OraclePoint& b, double x, double y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    }
};

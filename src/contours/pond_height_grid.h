// The two height sources of pond finding.
//
// PondHeightGrid samples the designed surface once, at the nodes of the
// site boundary's surface grid: plateau and house-plot levels first, then
// the elevation of a live path, else the terrain with the site features over
// it.  The basin finder and every level trace read these stored heights (the
// tracer puts a CachedHeightGrid in front) and never resample the surface.
// It is also the progress interface of a pond run.
//
// LevelTraceClient lets the quadtree tracer trace the closed lines of one
// water level over an inner height source: its interval is so large that
// the tracer sees a single level.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/contour_set.h"
#include "contours/quad_grid.h"
#include "geometry/kernel/point_lists.h"

// The progress side of a pond run, in the order the tracer calls it.
class PondProgress {
public:
    virtual ~PondProgress() = default;
    // Shows "Finding ponds..." and switches the progress indicator on.
    virtual void beginTrace() = 0;
    // Polls for cancel at the fraction 0..1; false when the run must stop.
    virtual bool reportProgress(double fraction) = 0;
    // Switches the indicator off and restores the prompt.
    virtual void endTrace() = 0;
};

class PondHeightGrid : public PondProgress, public GridHeightSource {
public:
    // The most nodes a pond grid holds; a larger surface grid is refused.
    static constexpr std::int64_t kMaxNodes = 1000000;
    // The program's large value: the height of a node that does not exist.
    static constexpr double kNoHeight = 1e101;
    // The height range is widened by this share of it, at least kMinMargin.
    static constexpr double kMarginShare = 0.05;
    static constexpr double kMinMargin = 0.25;

    // Samples the current document's designed surface at once.  The grid
    // stays invalid without a site boundary or surface grid, with fewer than
    // 2 or more than kMaxNodes nodes, or when a sampled height is not finite
    // (the reason goes to the program log).
    explicit PondHeightGrid(bool cancellable);

    bool valid() const { return !heights_.empty(); }
    bool cancellable() const { return cancellable_; }

    void beginTrace() override;
    bool reportProgress(double fraction) override;
    void endTrace() override;

    void gridSize(std::int32_t& nx, std::int32_t& ny) override;
    bool extents(Point3D& low, Point3D& high) override;
    double gridHeight(std::int32_t i, std::int32_t j) override;
    double heightAt(double x, double y) override;
    std::int32_t inRange(std::int32_t i, std::int32_t j) override;
    bool boundaryPolygon(PointBuffer& list) override;

private:
    bool build();
    double nodeHeight(std::int32_t i, std::int32_t j) const;

    bool cancellable_ = false;
    std::int32_t nx_ = 0, ny_ = 0;
    double x0_ = 0.0, y0_ = 0.0, zmin_ = 0.0;
    double x1_ = 0.0, y1_ = 0.0, zmax_ = 0.0;
    double dx_ = 0.0, dy_ = 0.0;
    std::vector<double> heights_;         // node (i, j) at i + j * nx
    std::vector<Point3D> outline_;        // the site boundary, an open ring
    std::vector<Point3D> closedOutline_;  // the same ring closed, for the inside test
};

// The designed height at (x, y): the innermost plateau or house-plot level,
// else a live path's elevation, else the base (the surface-grid node height
// when a node is given, the terrain model's height when not) with the site
// features over it.  Node -1, -1 means no node.
double sampleDesignedHeight(double x, double y, std::int32_t i = -1, std::int32_t j = -1);

// Whether a world point lies inside the site boundary ring (closed: its last
// point repeats the first), by the jittered point-in-outline test.
bool pointInsideSiteOutline(double x, double y, const std::vector<Point3D>& ring);

class LevelTraceClient : public ContourTraceClient {
public:
    // The interval the tracer sees: larger than any site, so one level.
    static constexpr double kSingleLevelInterval = 100000.0;

    LevelTraceClient(GridHeightSource* inner, double level, double tolerance);

    void beginTrace() override {}
    bool reportProgress(double&) override { return true; }
    void endTrace() override {}
    void clearLevels() override;
    bool addLevel(const ContourLevel& level) override;
    double interval() override { return kSingleLevelInterval; }
    double firstLevel() override { return level_; }
    std::int32_t countLevels(double zLow, double zHigh) override;
    bool smoothContours() override { return false; }
    void resetKnownPoints() override {}
    bool nextKnownPoint(std::uint8_t&, std::uint8_t&, Point3D&, Point2D&) override { return false; }

    void gridSize(std::int32_t& nx, std::int32_t& ny) override;
    bool extents(Point3D& low, Point3D& high) override;
    double gridHeight(std::int32_t i, std::int32_t j) override;
    double heightAt(double x, double y) override;
    std::int32_t inRange(std::int32_t i, std::int32_t j) override;
    bool boundaryPolygon(PointBuffer& list) override;

    // Copies the first traced level (empty with the level's z when nothing
    // was traced).
    void takeLevels(ContourLevel& out) const;

private:
    GridHeightSource* inner_ = nullptr;
    double level_ = 0.0;
    double tolerance_ = 0.0;
    ContourSet levels_;
};

// The client of the quadtree tracer when the contour finder traces the
// current document's contours by the adaptive method: node heights from the
// site boundary's surface grid, terrain heights and known contour points
// from the terrain model, the interval from the document, progress on the
// status bar, and every finished level into the document's contour set.
// The document must have a site boundary; the finder checks that first.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/quad_grid.h"
#include "database/document_record.h"
#include "terrain/terrain_model.h"

class ContourFinderContext : public ContourTraceClient {
public:
    // A context over the current document.
    ContourFinderContext();

    void beginTrace() override;
    // Esc (or Ctrl+C) cancels only while the document's
    // contourFindCancelAllowed flag is set.
    bool reportProgress(double& fraction) override;
    void endTrace() override;
    void clearLevels() override;
    bool addLevel(const ContourLevel& level) override;
    double interval() override;
    // The first multiple of the interval at or above the site's lowest
    // height; 0 without extents.
    double firstLevel() override;
    // Multiples of the interval from the first at or above zLow up to zHigh.
    std::int32_t countLevels(double zLow, double zHigh) override;
    bool smoothContours() override { return true; }
    // Fills the list from the terrain model on the first call, then rewinds.
    void resetKnownPoints() override;
    bool nextKnownPoint(std::uint8_t& hasDirection, std::uint8_t& isFixed, Point3D& point,
                        Point2D& direction) override;

    void gridSize(std::int32_t& nx, std::int32_t& ny) override;
    bool extents(Point3D& low, Point3D& high) override;
    // Node (i, j) of the surface grid; NaN for a node the stored grid does
    // not hold.
    double gridHeight(std::int32_t i, std::int32_t j) override;
    double heightAt(double x, double y) override;
    std::int32_t inRange(std::int32_t i, std::int32_t j) override;

private:
    DocumentRecord* doc_;
    std::int32_t position_ = -1;  // next known point; -1 before the first reset
    bool listFilled_ = false;
    std::vector<ContourPointRecord> knownPoints_;
};

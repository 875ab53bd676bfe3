// A document with a site for the site model and rotation preview tests: a
// site boundary over the extent (0, 0)-(size, size) whose second grid carries
// node heights, the boundary grid index built from it, and the rotation
// preview's view mapping with a chosen view matrix. Every buffer is released
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "database/document_record.h"
#include "database/site_boundary.h"
#include "database/view_mapping.h"
#include "terrain/boundary_grid.h"
#include "terrain/site_model.h"

class PreviewSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = new DocumentRecord;
        doc_->viewKind = 4;
        currentDocument = doc_;
        currentPageLayout = nullptr;
        createGridIndex();
        setTopDownView(10.0, 200, 200);
    }

    void TearDown() override {
        releaseGridIndex();
        for (int i = 0; i < doc_->boundaries.count; ++i)
            freeBoundaryRecord(tableRecord<BoundaryItem>(doc_->boundaries, i));
        disposeHandle(doc_->boundaries.storage);
        disposeHandle(doc_->boundaryEdgeFlags);
        disposeHandle(doc_->boundaryEdgeAngles);
        releaseDocumentViews(doc_);
        releaseModelRecords();
        currentDocument = nullptr;
        delete doc_;
    }

    // The site: the boundary ring (closed by repeating the first point is
    // not needed) with the stored direction angle of each segment, over the
    // extent (0, 0)-(size, size) with a second grid of n x n nodes at the
    // heights `height` gives; elevations from zMin to zMax.
    void installSite(const std::vector<Point2D>& ring, const std::vector<double>& segmentAngles, double size,
                     int n, const std::function<double(double, double)>& height, double zMin, double zMax) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        b.header.itemId = 7;
        initBoundaryRecord(&b);
        const int count = static_cast<int>(ring.size());
        for (int i = 0; i <= count; ++i)
            setBoundaryNode(&b, Point3D{ring[i % count].x, ring[i % count].y, 0.0}, i);
        for (int i = 0; i < count && i < static_cast<int>(segmentAngles.size()); ++i)
            setBoundaryEdgeAngle(&b, segmentAngles[static_cast<size_t>(i)], i);
        b.extentMin = Point3D{0.0, 0.0, zMin};
        b.extentMax = Point3D{size, size, zMax};
        b.gridBColumns = n;
        b.gridBRows = n;
        std::vector<double> framed(static_cast<size_t>((n + 2) * (n + 2)), 0.0);
        const double step = size / (n - 1);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                framed[static_cast<size_t>((i + 1) * (n + 2) + j + 1)] = height(i * step, j * step);
        setHandleSize(b.gridBData, static_cast<std::int32_t>(framed.size() * sizeof(double)));
        std::copy(framed.begin(), framed.end(), handleData<double>(b.gridBData));
        RecordTable& t = doc_->boundaries;
        if (!t.storage) t.storage = newHandle(0);
        setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(BoundaryItem)));
        handleData<BoundaryItem>(t.storage)[t.count] = b;
        doc_->boundaryIndex = t.count;
        ++t.count;
        doc_->minElevation = zMin;
        doc_->maxElevation = zMax;
        rebuildGridIndex(0);
    }

    // A view straight down on the plan: projected x = x - x0, projected
    // y = y - y0, depth z; `scale` pixels per metre.
    void setTopDownView(double scale, int width, int height) {
        const double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        setView(m, scale, width, height);
    }

    void setView(const double m[3][3], double scale, int width, int height) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) doc_->viewMatrix[r][c] = m[r][c];
        ViewWindow& v = documentViews(doc_)->forMode(4);
        v = ViewWindow{};
        v.scaleX = v.scaleY = scale;
        v.clientRect[2] = width;
        v.clientRect[3] = height;
    }

    DocumentRecord* doc_ = nullptr;
};

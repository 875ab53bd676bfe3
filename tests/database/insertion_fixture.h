// A document set up through the database's own set-up for the insertion
// tests: operation serial 1, nothing drawn on insertion, the feature refresh
// switched as the test asks, tiles over (0,0)-(80,60), and an empty message
// box log.  The switches are restored and the document released afterwards.
#pragma once

#include <gtest/gtest.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/site_boundary.h"
#include "database/tile_index.h"
#include "desktop/message_box.h"

class InsertionDocumentTest : public ::testing::Test {
protected:
    explicit InsertionDocumentTest(bool autoRefresh) : autoRefresh_(autoRefresh) {}

    void SetUp() override {
        currentDocument = &doc_;
        initDocumentDatabase();
        doc_.currentSerial = 1;
        savedDraw_ = drawOnInsert;
        savedRefresh_ = autoRefreshFeatures;
        drawOnInsert = false;
        autoRefreshFeatures = autoRefresh_;
        buildTileGrid(0, 0, 80, 60, documentTiles());
        desktop::clearMessageBoxLog();
        desktop::clearMessageBoxAnswers();
    }
    void TearDown() override {
        releaseDocumentDatabase();
        currentDocument = nullptr;
        drawOnInsert = savedDraw_;
        autoRefreshFeatures = savedRefresh_;
        desktop::clearMessageBoxLog();
    }

    // A line from (x, 1) to (x + 1, 2).
    static LineItem line(double x) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x, 1, 0};
        l.end = {x + 1, 2, 0};
        return l;
    }

    // A closed square site boundary with its lower left corner at (x0, y0).
    static BoundaryItem squareBoundary(double x0, double y0, double size) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        initBoundaryRecord(&b);
        const Point3D nodes[5] = {
            {x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}, {x0, y0, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, nodes[i], i);
        return b;
    }
    static BoundaryItem squareBoundary(double size) { return squareBoundary(0, 0, size); }

    DocumentRecord doc_;

private:
    bool autoRefresh_;
    bool savedDraw_ = true;
    bool savedRefresh_ = true;
};

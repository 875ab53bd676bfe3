// A document set up through the database's own set-up for the insertion
// tests: operation serial 1, nothing drawn on insertion, the feature refresh
// switched as the test asks, tiles over (0,0)-(80,60), and an empty message
// box log.  The switches are restored and the document released afterwards.
#pragma once

#include <gtest/gtest.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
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

    DocumentRecord doc_;

private:
    bool autoRefresh_;
    bool savedDraw_ = true;
    bool savedRefresh_ = true;
};

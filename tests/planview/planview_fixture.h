// A document made current for a test, with a plan view whose mapping is
// simple to follow: one pixel per metre, no zoom, shift or scroll, so that
// world (x, y) lands on device (x + 10, height - y + 10).
#pragma once

#include <gtest/gtest.h>

#include "database/document_record.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "database/view_mapping.h"

class PlanViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = new DocumentRecord;
        doc_->viewKind = 2;
        currentDocument = doc_;
        currentPageLayout = nullptr;
        setPlanScale(1.0, 400);
    }
    void TearDown() override {
        currentPageLayout = nullptr;
        releaseDocumentGrid(doc_);
        releaseDocumentViewBitmaps(doc_);
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        currentDocument = nullptr;
        delete doc_;
    }
    // Pixels per metre of the plan view and the client height.
    void setPlanScale(double scale, int height, int width = 600) {
        ViewWindow& v = documentViews(doc_)->forMode(2);
        v = ViewWindow{};
        v.scaleX = v.scaleY = scale;
        v.clientRect[2] = width;
        v.clientRect[3] = height;
    }
    ViewWindow& plan() { return documentViews(doc_)->forMode(2); }
    DocumentRecord* doc_ = nullptr;
};

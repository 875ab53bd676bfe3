// A document with a headless plan view for the dimension tests: the plan
// view maps one metre to one pixel with world (0, 0) at device
// (10, kViewHeight + 10), so text layout has a device to measure on and the
// drawing can be judged by its pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/line_styles.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "database/dimension_records.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "support/plan_view_window.h"

class DimensionTest : public ::testing::Test {
protected:
    static constexpr int kViewWidth = 320;
    static constexpr int kViewHeight = 240;

    void SetUp() override {
        doc_ = new DocumentRecord;
        doc_->viewKind = 2;
        currentDocument = doc_;
        createDefaultLineStyles();
        ASSERT_TRUE(view_.open(doc_, "DimensionTest"));
    }
    void TearDown() override {
        view_.close();
        forEachRecord(ItemTable::Dimensions, [](ItemHeader& h, int) { releaseItemBuffers(&h); });
        disposeHandle(doc_->dimensions.storage);
        freeLineStyles();
        releaseDocumentPaper(doc_);
        releaseDocumentGrid(doc_);
        releaseDocumentViews(doc_);
        currentDocument = nullptr;
        delete doc_;
    }

    // The device pixel of a world point.
    static int deviceX(double x) { return static_cast<int>(x) + 10; }
    static int deviceY(double y) { return kViewHeight + 10 - static_cast<int>(y); }

    // A dimension of the sub-kind between p1 and p2 measuring p3 and p4,
    // with visible settings: black line, markers and text of height 12.
    static void makeDimension(DimensionRecord& d, std::uint32_t subKind, Point3D p1, Point3D p2,
                              Point3D p3 = {}, Point3D p4 = {}) {
        initDimensionRecord(&d);
        d.header.kind = subKind == DimensionSubKind::Angular ? Kind::DimensionVariant : Kind::Dimension;
        d.props.flags = subKind;
        d.p1 = p1;
        d.p2 = p2;
        d.p3 = p3;
        d.p4 = p4;
        d.markerKind = DimensionMarker::OpenArrow;
        d.markerSize = 10.0;
        d.markerColour = 1;
        d.lineColour = 1;
        d.witnessColour = 1;
        d.text.props.colour = 1;
        d.text.font.height = 12.0;
        d.text.box.alignment = 513;
    }

    DocumentRecord* doc_ = nullptr;
    PlanViewWindow view_{kViewWidth, kViewHeight};
};

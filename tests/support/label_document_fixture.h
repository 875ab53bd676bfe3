// A contour document whose plan view lays labels out on a headless device
// (ten units a metre), with a site boundary over a 100 x 100 ramp from 0 to
// 20 and a label on every fourth 0.5 contour: index levels every 2.0.
#pragma once

#include <gtest/gtest.h>

#include "contours/contour_test_support.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/resources.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"

namespace contour_test {

class LabelDocumentTest : public ContourDocumentTest {
protected:
    void SetUp() override {
        ContourDocumentTest::SetUp();
        desktop::clearResources();
        registerProgramResources();
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {800, 600}));
        currentDrawingDC = desktop::CreateCompatibleDC(nullptr);
        ViewWindow& v = documentViews(doc_)->forMode(2);
        v.scaleX = v.scaleY = 10.0;
        v.zoomX = 1.0;
        doc_->settings.contourStep = 0.5;
        doc_->settings.contourLabelStep = 4;
        installBoundary(TestGrid(
            3, 3, [](int a, int b) { return 10.0 * (a + b) / 4.0 * 2.0; }, 100.0, 100.0));
    }
    void TearDown() override {
        desktop::DeleteDC(currentDrawingDC);
        currentDrawingDC = nullptr;
        desktop::stopDesktop();
        ContourDocumentTest::TearDown();
    }
};

}  // namespace contour_test

// A render sink for tests and benchmarks that only carries the mapping of the
// projected view plane to pixels (originX, originY, scaleX, scaleY): it takes
// every band and reports a fixed image size.
#pragma once

#include "view3d/render_state.h"

class PlaneSink : public RenderSink {
public:
    bool isReady() override { return true; }
    bool getSize(int& width, int& height) override {
        width = 640;
        height = 480;
        return true;
    }
    bool wantsBand(int, int) override { return true; }
    bool takeBand(DibBitmap*, const desktop::Rect*) override { return true; }
};

// The site model opened empty (no document) for the store and face tests,
// with helpers that make vertices, edges and loops and read a face back as
// the exporters do.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "desktop/message_box.h"
#include "face_corners.h"
#include "terrain/site_model.h"
#include "terrain/site_model_open.h"

class SiteModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::clearMessageBoxLog();
        openModelStore(100);
        setModelToleranceValue(1e-8);
    }
    void TearDown() override {
        for (IntList& l : loops_) disposeIntList(l);
        closeModelStore();
        setModelRecordLimit(kMaxModelRecords);
    }

    Site3DHandle vertex(double x, double y, double z = 0.0) { return add3DVertex(x, y, z); }

    // A loop list of the given edges, released with the fixture.
    IntList loop(std::initializer_list<Site3DHandle> edges) {
        IntList l = newIntList();
        for (Site3DHandle e : edges) intListAppend(l, e);
        loops_.push_back(l);
        return l;
    }
    IntList loop(const std::vector<Site3DHandle>& edges) {
        IntList l = newIntList();
        for (Site3DHandle e : edges) intListAppend(l, e);
        loops_.push_back(l);
        return l;
    }

    // The face's corners as the exporters take them (face_corners.h).
    static std::vector<Site3DHandle> outerCorners(Handle face) { return faceOuterCorners(face); }

    // The corners in walk order (the references as stored).
    static std::vector<Site3DHandle> walkCorners(Handle face) {
        const int n = get3DFaceEdgeCount(face);
        const std::int32_t* refs = handleData<std::int32_t>(get3DFaceEdgeRefs(face));
        std::vector<Site3DHandle> corners;
        for (int k = 0; k < n; ++k) {
            const Site3DHandle e = get3DEdgeOfRef(refs[k] < 0 ? -refs[k] : refs[k]);
            corners.push_back(refs[k] > 0 ? get3DEdgeStart(e) : get3DEdgeEnd(e));
        }
        return corners;
    }

private:
    std::vector<IntList> loops_;
};

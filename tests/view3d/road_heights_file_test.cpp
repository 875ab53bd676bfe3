// A road saved in a document and opened again stands at its centre-line
// heights in the 3D views.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "database/road_records.h"
#include "docfile/document_save.h"
#include "docfile/reader_fixture.h"
#include "docfile/stream_files.h"
#include "view3d/scene_features.h"

namespace {

constexpr int kRoadKind = 22;

class RoadHeightsFileTest : public ReaderDocumentTest {
protected:
    // A straight road 4 m wide between centre nodes at heights 10 and 20.
    void addStraightRoad() {
        RoadItem r;
        r.header.kind = Kind::Road;
        r.header.state = 1;
        r.header.itemId = doc_.roads.nextId++;
        initRoadRecord(&r);
        const Point3D outline[5] = {{0, -2, 10}, {0, 2, 10}, {10, 2, 20}, {10, -2, 20}, {0, -2, 10}};
        r.nodeCount = 5;
        setHandleSize(r.nodes, 5 * sizeof(Point3D));
        for (int i = 0; i < 5; ++i) handleData<Point3D>(r.nodes)[i] = outline[i];
        setHandleSize(r.edgeAngles, 5 * sizeof(double));
        setHandleSize(r.edgeFlags, 5);
        r.centreCount = 2;
        setHandleSize(r.centreLine, 2 * sizeof(Point3D));
        handleData<Point3D>(r.centreLine)[0] = {0, 0, 10};
        handleData<Point3D>(r.centreLine)[1] = {10, 0, 20};
        r.width = 4.0;
        place(doc_.roads, r);
    }
};

TEST_F(RoadHeightsFileTest, ARoadOpenedFromAFileStandsAtItsCentreLineHeights) {
    addStraightRoad();
    const std::string file = streamfiles::streamPath();
    ASSERT_EQ(saveDocumentFile(file.c_str(), false), DocumentSaveResult::Saved);
    newDocument();
    ASSERT_EQ(doc_.roads.count, 0);
    ASSERT_TRUE(openDocumentFile(file.c_str()));
    std::remove(file.c_str());
    ASSERT_EQ(doc_.roads.count, 1);
    // A quarter of the way along, across the whole cross-section.
    for (double y : {0.0, 1.5, -1.9}) EXPECT_DOUBLE_EQ(sceneFeatureElevation(kRoadKind, 0, 2.5, y), 12.5) << y;
    EXPECT_EQ(sceneFeatureElevation(kRoadKind, 0, 14, 0), 20.0) << "outside: the nearest node";
}

}  // namespace

// A document for the tests of the feature records: the current document is
// set for the test's life, tables are filled with records directly, and
// every buffer is released afterwards.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the document exists, so whatever the test allocates afterwards must be gone
        // again at the end.
        bytesBefore_ = handleByteCount();
        doc_ = new DocumentRecord;
        currentDocument = doc_;
    }

    // The order matters: the buffers owned by the records go first, while the table storage that
    // holds their handles can still be read, then the storage, then the document.
    void TearDown() override {
        for (int i = 0; i < doc_->roads.count; ++i) freeRoadRecord(tableRecord<RoadItem>(doc_->roads, i));
        for (int i = 0; i < doc_->paths.count; ++i) freePathRecord(tableRecord<PathItem>(doc_->paths, i));
        for (int i = 0; i < doc_->plateaus.count; ++i)
            freePlateauRecord(tableRecord<PlateauItem>(doc_->plateaus, i));
        for (int i = 0; i < doc_->housePlots.count; ++i)
            freeHousePlotRecord(tableRecord<HousePlotItem>(doc_->housePlots, i));
        for (int i = 0; i < doc_->blockModels.count; ++i)
            freeBlockModelRecord(tableRecord<BlockModelItem>(doc_->blockModels, i));
        for (int i = 0; i < doc_->boundaries.count; ++i)
            freeBoundaryRecord(tableRecord<BoundaryItem>(doc_->boundaries, i));
        // The lines table appears only here: its storage is disposed of, but its records are not
        // visited.
        for (RecordTable* t : {&doc_->roads, &doc_->paths, &doc_->plateaus, &doc_->housePlots,
                               &doc_->blockModels, &doc_->boundaries, &doc_->lines})
            disposeHandle(t->storage);
        // Cleared before the delete so that the global never points at a freed document.
        currentDocument = nullptr;
        delete doc_;
        EXPECT_EQ(handleByteCount(), bytesBefore_) << "buffers leaked";
    }

public:
    // Appends a copy of the record (its buffers move into the table) and
    // returns its index.
    template <class T>
    int append(RecordTable& table, const T& record) {
        // The storage is made on first use and then sized to exactly one record more, so the third
        // append asks for 3 * sizeof(T) bytes. Afterwards the table's copy holds the same handles
        // as the caller's record, which therefore must not be freed as well. Resizing may move the
        // storage, so fetch pointers to earlier records again.
        const int index = table.count;
        if (!table.storage) table.storage = newHandle(0);
        setHandleSize(table.storage, static_cast<std::int32_t>((index + 1) * sizeof(T)));
        handleData<T>(table.storage)[index] = record;
        table.count = index + 1;
        return index;
    }

    // Five nodes, the last repeating the first to close the ring, counter-clockwise for a positive
    // size. The buffers belong to the caller until the record is appended to a table.
    static PlateauItem squarePlateau(double x0, double y0, double size, double level, std::int32_t id) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.itemId = id;
        initPlateauRecord(&p);
        const Point3D nodes[5] = {{x0, y0, level},
                                  {x0 + size, y0, level},
                                  {x0 + size, y0 + size, level},
                                  {x0, y0 + size, level},
                                  {x0, y0, level}};
        for (int i = 0; i < 5; ++i) setPlateauNode(&p, nodes[i], i);
        p.level = level;
        return p;
    }

    static RoadItem squareRoad(double x0, double y0, double size, std::int32_t id) {
        RoadItem r;
        r.header.kind = Kind::Road;
        r.header.itemId = id;
        initRoadRecord(&r);
        const Point3D nodes[5] = {
            {x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}, {x0, y0, 0}};
        // Each node's space is made before the node is written. The edge angles and flags get
        // their room too, but no values here.
        for (int i = 0; i < 5; ++i) {
            sizeNodes(r, i + 1);
            handleData<Point3D>(r.nodes)[i] = nodes[i];
        }
        return r;
    }

    // Keeps the three buffers and the count in step: 24 bytes for a point of three doubles, 8 for
    // an angle and 1 for a flag, so five nodes take 120, 40 and 5 bytes.
    static void sizeNodes(RoadItem& r, int n) {
        setHandleSize(r.nodes, n * 24);
        setHandleSize(r.edgeAngles, n * 8);
        setHandleSize(r.edgeFlags, n);
        r.nodeCount = n;
    }

    // A square slope face (closed, five points) with the plane z = h.
    static SlopeFace flatFace(double x0, double y0, double size, double h, bool active) {
        SlopeFace f;
        initSlopeFace(&f);
        const Point3D pts[5] = {
            {x0, y0, h}, {x0 + size, y0, h}, {x0 + size, y0 + size, h}, {x0, y0 + size, h}, {x0, y0, h}};
        for (int i = 0; i < 5; ++i) setSlopeFacePoint(&f, pts[i], i);
        f.active = active ? 1 : 0;
        // With c = 1 and d = -h the plane reads z - h = 0, so h = 3 gives z = 3. Other
        // coefficients keep what initSlopeFace gave them.
        f.c = 1.0;
        f.d = -h;
        return f;
    }

    DocumentRecord* doc_ = nullptr;
    std::int64_t bytesBefore_ = 0;
};

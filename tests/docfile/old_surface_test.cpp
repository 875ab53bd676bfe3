// Documents of files older than the terrain-model record get their model
// when they open: the stored nodes of the site boundary's surface grid
// become the surface, and files that carry the record do not rebuild it.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "database/item_insertion.h"
#include "database/site_boundary.h"
#include "desktop/message_box.h"
#include "docfile/terrain_record.h"
#include "reader_fixture.h"
#include "stream_files.h"
#include "stream_fixture.h"
#include "terrain/build_progress.h"
#include "terrain/terrain_model.h"

namespace {

constexpr int kNodes = 75;
constexpr double kLow = 100.0, kHigh = 174.0;

// The stored height of node (i, j): a smooth, uneven terrain.
double storedHeight(int i, int j) {
    return 10.0 + 0.1 * i + 0.05 * j + 2.0 * std::sin(0.3 * i) * std::cos(0.2 * j);
}

double nodeX(int i) { return kLow + i * (kHigh - kLow) / (kNodes - 1); }

// The stream without its records of the type.
Bytes withoutRecord(const Bytes& stream, std::int16_t type) {
    Bytes out(stream.begin(), stream.begin() + 528);
    std::size_t at = 528;
    while (at + 8 <= stream.size()) {
        const std::int32_t total = i32At(stream, at + 4);
        if (total < 8 || at + static_cast<std::size_t>(total) > stream.size()) break;
        if (i16At(stream, at + 2) != type)
            out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(total)));
        at += static_cast<std::size_t>(total);
    }
    return out;
}

class OldSurfaceTest : public ReaderDocumentTest {
protected:
    // A site boundary over (100, 100)-(174, 174) whose 75 x 75 surface grid
    // holds the stored heights (and a border of zeros).
    void addBoundary() {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        b.header.itemId = doc_.boundaries.nextId++;
        initBoundaryRecord(&b);
        const Point3D corners[5] = {
            {kLow, kLow, 0}, {kHigh, kLow, 0}, {kHigh, kHigh, 0}, {kLow, kHigh, 0}, {kLow, kLow, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
        b.gridAColumns = b.gridARows = kNodes;
        setHandleSize(b.gridAData, (kNodes + 2) * (kNodes + 2) * 8);
        double* v = handleData<double>(b.gridAData);
        double low = 1e101, high = -1e101;
        for (int i = 0; i < kNodes; ++i)
            for (int j = 0; j < kNodes; ++j) {
                const double z = storedHeight(i, j);
                v[(i + 1) * (kNodes + 2) + (j + 1)] = z;
                low = std::min(low, z);
                high = std::max(high, z);
            }
        for (auto [columns, rows, data] : {std::tuple{&b.gridBColumns, &b.gridBRows, &b.gridBData},
                                           std::tuple{&b.gridCColumns, &b.gridCRows, &b.gridCData}}) {
            *columns = *rows = 2;
            setHandleSize(*data, 4 * 4 * 8);
        }
        b.extentMin = Point3D{kLow, kLow, low};
        b.extentMax = Point3D{kHigh, kHigh, high};
        place(doc_.boundaries, b);
        doc_.boundaryIndex = 0;
    }

    // The document saved, without its terrain-model record, as a file of
    // the version.
    Bytes oldFile(std::int32_t version) {
        const StreamRun run = runStream(false);
        EXPECT_TRUE(run.pass1 && run.pass2);
        Bytes bytes = withoutRecord(run.bytes, kTerrainModelRecord);
        EXPECT_LT(findRecord(bytes, kTerrainModelRecord), 0);
        streamfiles::put32(bytes, 8, version);
        return bytes;
    }
};

TEST_F(OldSurfaceTest, AVersion55000FileOpensWithItsStoredGridAsTheSurface) {
    addBoundary();
    const Bytes file = oldFile(55000);
    newDocument();
    ASSERT_TRUE(readStream(file));
    ASSERT_GE(doc_.boundaryIndex, 0);
    TerrainModel& model = *doc_.terrain;
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j)
            ASSERT_NEAR(model.heightAt(nodeX(i), nodeX(j)), storedHeight(i, j), 1e-9) << i << "," << j;
    // Between the nodes the surface stays within the heights around it.
    const double between = model.heightAt(nodeX(10) + 0.5, nodeX(20) + 0.5);
    EXPECT_GT(between, std::min({storedHeight(10, 20), storedHeight(11, 21)}) - 1.0);
    EXPECT_LT(between, std::max({storedHeight(10, 20), storedHeight(11, 21)}) + 1.0);
    EXPECT_EQ(doc_.earthBalanceValid, 1);
}

TEST_F(OldSurfaceTest, A55615FileIsNotRebuiltOnOpen) {
    addBoundary();
    const Bytes file = oldFile(55615);
    newDocument();
    ASSERT_TRUE(readStream(file));
    ASSERT_GE(doc_.boundaryIndex, 0);
    // No terrain-model record and no rebuild: the model is still empty.
    EXPECT_EQ(doc_.terrain->heightAt(nodeX(10), nodeX(20)), 0.0);
}

// A cancel in the first frame of the rebuild fails it: the document opens
// with the model it had.
TEST_F(OldSurfaceTest, ACancelDuringTheRebuildKeepsTheEmptyModel) {
    addBoundary();
    const Bytes file = oldFile(55000);
    newDocument();
    const ProgressPoll before = setProgressPoll([](int, int) { return 0; });
    const bool read = readStream(file);
    setProgressPoll(before);
    ASSERT_TRUE(read);
    EXPECT_EQ(doc_.terrain->heightAt(nodeX(10), nodeX(20)), 0.0);
    EXPECT_EQ(doc_.terrain->links._count, 0);
}

// The oldest files kept the surface grid and the boundary nodes in records
// of their own: the boundary made from them becomes the site boundary, with
// the stored grid and its other grids filled from the new surface.
TEST_F(OldSurfaceTest, TheGridOfAVersion50030FileBecomesTheSiteBoundary) {
    constexpr int nx = 4, ny = 5;
    const auto height = [](int i, int j) { return 3.0 + i + 0.5 * j + 0.25 * i * j; };
    Built grid(40 + (nx + 2) * (ny + 2) * 8, ByteOrder::Little);
    grid.opening(3).i32(16, nx).i32(20, ny).i32(32, (nx + 2) * (ny + 2) * 8);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            grid.f64(40 + 8 * static_cast<std::size_t>((i + 1) * (ny + 2) + (j + 1)), height(i, j));
    const Point3D corners[5] = {{0, 0, 0}, {30, 0, 0}, {30, 40, 0}, {0, 40, 0}, {0, 0, 0}};
    Built nodes(40 + 5 * 24, ByteOrder::Little);
    nodes.opening(4).i32(8, 5).i32(12, 5 * 24);
    for (int k = 0; k < 5; ++k)
        nodes.f64(40 + 24 * static_cast<std::size_t>(k), corners[k].x)
            .f64(48 + 24 * static_cast<std::size_t>(k), corners[k].y);
    Built settings(1920, ByteOrder::Little);
    settings.opening(1).f64(264 + 3 * 8, 30.0).f64(264 + 4 * 8, 40.0);
    newDocument();
    ASSERT_TRUE(readStream(join({streamHeader(50030), grid.bytes(), nodes.bytes(), settings.bytes()})));
    ASSERT_GE(doc_.boundaryIndex, 0);
    const BoundaryItem* b = tableRecord<BoundaryItem>(doc_.boundaries, doc_.boundaryIndex);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->gridAColumns, nx);
    ASSERT_EQ(b->gridARows, ny);
    ASSERT_EQ(getHandleSize(b->gridAData), (nx + 2) * (ny + 2) * 8);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double x = 30.0 * i / (nx - 1), y = 40.0 * j / (ny - 1);
            EXPECT_EQ(handleData<double>(b->gridAData)[(i + 1) * (ny + 2) + (j + 1)], height(i, j));
            EXPECT_NEAR(doc_.terrain->heightAt(x, y), height(i, j), 1e-9) << i << "," << j;
        }
    // The 3D-view grid was sampled from the new surface.
    ASSERT_GE(b->gridBColumns, 2);
    ASSERT_GE(b->gridBRows, 2);
    ASSERT_EQ(getHandleSize(b->gridBData), (b->gridBColumns + 2) * (b->gridBRows + 2) * 8);
    const double* view = handleData<double>(b->gridBData);
    EXPECT_NEAR(view[1 * (b->gridBRows + 2) + 1], doc_.terrain->heightAt(0, 0), 1e-9);
}

// A file whose terrain-model record alone is damaged opens with all its other
// records: its items and its site boundary, the surface built again from
// the boundary's stored grid as for a file without the record, and the user
// told. A file damaged beyond that record still does not open.
TEST_F(OldSurfaceTest, AFileWhoseTerrainModelAloneIsDamagedOpensWithItsSurfaceBuiltAgain) {
    addBoundary();
    const Bytes old = oldFile(55000);
    newDocument();
    ASSERT_TRUE(readStream(old));
    ASSERT_GT(doc_.terrain->links._count, 0);
    PointItem p;
    p.header.kind = Kind::Point;
    p.position = Point3D{120.5, 130.25, 7.0};
    ASSERT_GE(insertItem(Kind::Point, &p.header), 0);
    const Bytes good = runStream(false).bytes;
    const std::int64_t at = findRecord(good, kTerrainModelRecord);
    ASSERT_GE(at, 0);
    // The first chain record (after the chain store's container head) gets
    // the head type of another record.
    const std::size_t firstChainHead = static_cast<std::size_t>(at) + 32 + 40 + 8;
    ASSERT_EQ(i16At(good, firstChainHead + 2), 1025);
    Bytes damaged = good;
    streamfiles::put16(damaged, firstChainHead + 2, 1099);

    desktop::clearMessageBoxLog();
    newDocument();
    ASSERT_TRUE(readStream(good));
    EXPECT_FALSE(readerState().terrainModelRefused);
    EXPECT_TRUE(desktop::messageBoxLog().empty());

    newDocument();
    ASSERT_TRUE(readStream(damaged));
    EXPECT_TRUE(readerState().terrainModelRefused);
    EXPECT_NE(terrainRecordError(), "");
    ASSERT_EQ(doc_.points.count, 1);
    EXPECT_EQ(doc_.points.storage.elementAt(0)->position.x, 120.5);
    ASSERT_GE(doc_.boundaryIndex, 0);
    for (int i = 0; i < kNodes; i += 7)
        for (int j = 0; j < kNodes; j += 5)
            ASSERT_NEAR(doc_.terrain->heightAt(nodeX(i), nodeX(j)), storedHeight(i, j), 1e-9) << i << "," << j;
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_NE(desktop::messageBoxLog()[0].text.find("terrain model stored in this document is damaged"),
              std::string::npos);

    // Damaged beyond the record: its length runs past the end of the stream,
    // or the stream is cut after it.
    Bytes longer = damaged;
    streamfiles::put32(longer, static_cast<std::size_t>(at) + 4, static_cast<std::int32_t>(good.size()));
    const std::size_t terrainEnd = static_cast<std::size_t>(at) +
                                   static_cast<std::size_t>(i32At(good, static_cast<std::size_t>(at) + 4));
    const Bytes cut(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(terrainEnd));
    const Bytes* const beyond[] = {&longer, &cut};
    for (const Bytes* b : beyond) {
        desktop::clearMessageBoxLog();
        newDocument();
        EXPECT_FALSE(readStream(*b));
        EXPECT_TRUE(desktop::messageBoxLog().empty());
    }
}

}  // namespace

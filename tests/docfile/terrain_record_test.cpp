// The terrain-model record: its layout as written (checked by a walker of
// its own over the nesting, in both byte orders), the round trip through the
// reader, the older revisions 1127 and 1027 with its whole network 1026, and
// damaged records, which must fail the read without a crash.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "database/document_tables.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "docfile/stream_reader.h"
#include "docfile/terrain_record.h"
#include "stream_files.h"
#include "stream_fixture.h"
#include "stream_twin.h"
#include "terrain/build_progress.h"
#include "terrain/network_build.h"
#include "terrain/terrain_model.h"

namespace {

using namespace streamfiles;

// ---- an independent walker over record 1227 ---------------------------------------------

// Fields of a stream in the byte order of its mark.
struct Fields {
    // The stream is held by reference, so a Fields must not outlive the Bytes it was made from.
    const Bytes& b;
    bool big;
    // Builds the value from its most significant byte down, whichever end of the field that byte
    // is stored at. The bytes 23 01 give 0x0123 when little-endian, since i starts at at + 1 and
    // moves back, and 0x2301 when big-endian. The result doesn't depend on the byte order of the
    // host.
    std::uint64_t raw(std::size_t at, std::size_t n) const {
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = big ? at + k : at + n - 1 - k;
            v = (v << 8) | b.at(i);
        }
        return v;
    }
    // The cast keeps the sign: a stored FF FF comes out as -1, the type word the walker expects in
    // a container's head.
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(raw(at, 2)); }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(raw(at, 4)); }
    // raw has already put the bits in the host's order, so copying them into a double serves both
    // byte orders. A cast from the integer would convert its numeric value instead of its bit
    // pattern.
    double f64(std::size_t at) const {
        const std::uint64_t v = raw(at, 8);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
};

// What a walk found. The offsets count from the start of the stream, not of the record, so a test
// can read or damage a field at a fixed distance from one of them. A container's offset is that of
// its 40-byte head; its first element stands 40 bytes further on.
struct TerrainWalk {
    std::string fault;  // empty when the nesting is sound
    std::size_t chainHead = 0, linkHead = 0, grid = 0, pointHead = 0, bucketHead = 0, network = 0, end = 0;
    std::int32_t chains = 0, links = 0, points = 0, buckets = 0;
};

// Walks the record front to back and checks that each nested total ends where the next part
// begins. Inside the 8-byte outer head stand the constraint set 1021 (a list head 1020 and the
// containers of chains and links), the grid 1032 (64 bytes, a list head, the containers of points
// and buckets) and the 160-byte network 1126. The caller should test `fault` before using the
// offsets, since a walk that met a fault has stopped inside a container.
TerrainWalk walkTerrainRecord(const Bytes& b, std::size_t at, bool big) {
    const Fields f{b, big};
    TerrainWalk w;
    // Keeps the first fault it finds. Where the caller passes a total just read from the same
    // head, the comparison proves nothing by itself; the end offsets compared further down are
    // what test those totals.
    auto head = [&](std::size_t p, std::int16_t type, std::int32_t total) {
        if (w.fault.empty() &&
            (f.i16(p) != 0x2323 || f.i16(p + 2) != type || (total >= 0 && f.i32(p + 4) != total)))
            w.fault = "head " + std::to_string(type) + " at " + std::to_string(p);
    };
    // A container of elements; `element` checks one element at its offset.
    auto container = [&](std::size_t p, std::size_t size, std::int32_t& count, auto element) {
        // The count goes back to the caller through the reference, while the return value is the
        // offset just past the last element, where the next part starts.
        count = f.i32(p + 12);
        const std::int32_t payload = f.i32(p + 32);
        // A container's total covers its own head: 3 buckets of 16 bytes make a payload of 48 and
        // a total of 88. Count, element size and payload must agree, or the walk would step to
        // wrong offsets.
        if (f.i16(p) != 0x2323 || f.i16(p + 2) != -1 || f.i32(p + 4) != 40 + payload ||
            payload != count * static_cast<std::int32_t>(size) || f.i32(p + 24) != -1 || f.i32(p + 28) != 32)
            w.fault = "container at " + std::to_string(p);
        p += 40;
        // The walk ends at the first bad element, so a damaged count can't lead it on through the
        // rest of the stream.
        for (std::int32_t i = 0; i < count && w.fault.empty(); ++i, p += size) element(p);
        return p;
    };
    // The outer total is taken on trust here and tested at the very end, against the place the
    // walk arrived at.
    const std::int32_t total = f.i32(at + 4);
    head(at, 1227, total);
    const std::int32_t setTotal = f.i32(at + 12);
    head(at + 8, 1021, setTotal);
    head(at + 16, 1020, 16);
    w.chainHead = at + 32;
    // A chain element has 72 bytes: a word pair of 8, the first of which is the index of the next
    // record, then the 1025 record of 64.
    std::size_t p = container(w.chainHead, 72, w.chains, [&](std::size_t e) { head(e + 8, 1025, 64); });
    w.linkHead = p;
    // A link element has 32 bytes: the 1024 part and then a 1019 list head, each of 16. The index
    // of the chain's first record is therefore 16 + 8 = 24 bytes into the element.
    p = container(p, 32, w.links, [&](std::size_t e) {
        head(e, 1024, 16);
        head(e + 16, 1019, 16);
    });
    // The set's total counts from its own head at at + 8 and takes in both containers. For an
    // empty set it is 8 + 16 + 40 + 40 = 104.
    if (p != at + 8 + static_cast<std::size_t>(setTotal)) w.fault = "1021 total";
    w.grid = p;
    const std::int32_t gridTotal = f.i32(p + 4);
    head(p, 1032, gridTotal);
    head(p + 64, 1020, 16);
    w.pointHead = p + 80;
    // A grid point has 64 bytes: 8 bytes of links, then the 1031 record of 56.
    p = container(w.pointHead, 64, w.points, [&](std::size_t e) { head(e + 8, 1031, 56); });
    w.bucketHead = p;
    // A bucket is a bare 1019 list head, so its first index is 8 bytes into the element, not 24 as
    // in a link.
    p = container(p, 16, w.buckets, [&](std::size_t e) { head(e, 1019, 16); });
    if (p != w.grid + static_cast<std::size_t>(gridTotal)) w.fault = "1032 total";
    w.network = p;
    head(p, 1126, 160);
    w.end = p + 160;
    if (w.end != at + static_cast<std::size_t>(total)) w.fault = "1227 total";
    return w;
}

// ---- the fixture ------------------------------------------------------------------------

class TerrainRecordTest : public StreamDocumentTest {
protected:
    // Goes through the document at each call. A test should do the same and not hold a reference
    // across renewDocument, which tears the document down.
    TerrainModel& model() { return *doc_.terrain; }

    // A chain of the kind with the points; returns the record indices.
    std::vector<std::int32_t> chain(std::int32_t kind, std::int32_t subkind, const std::vector<Point3D>& points,
                                    std::int32_t flags = 0, Point3D vector = {0, 0, 1}) {
        // All vertices get the same flags and vector, and serial 9. The nonzero serial matters:
        // the round trip expects 0 after reading, which would prove nothing had the records
        // started at 0.
        std::vector<ConstraintVertex> vertices;
        for (const Point3D& pt : points) {
            ConstraintVertex v;
            v.point = pt;
            v.vector = vector;
            v.flags = flags;
            v.serial = 9;
            vertices.push_back(v);
        }
        const std::int32_t link = model().addChain(kind, subkind, vertices.data(),
                                                   static_cast<std::int32_t>(vertices.size()));
        std::vector<std::int32_t> out;
        // Follows the chain by its next indices from the head until a negative one ends it, so
        // out[k] is the record of points[k] wherever the store has put it.
        for (std::int32_t i = model().linkAt(link).chain.head; i >= 0; i = model().chains.at(i).next)
            out.push_back(i);
        return out;
    }

    // A model with a lattice of 3D points (one hidden), a contour chain, a
    // built network and a point grid with three points (one hidden).
    void makeTerrain() {
        // The 36 points cover x from 0 to 20.3 and y from 0 to 20, with each odd row shifted by
        // 0.3. The ASSERT lines below return from this helper alone; the calling test goes on
        // after a failure here.
        std::vector<Point3D> lattice;
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i)
                lattice.push_back({i * 4.0 + 0.3 * (j % 2), j * 4.0, 0.2 * i * j + 1.0});
        const auto points = chain(1, 0, lattice);
        // Point 7 is i = 1, j = 1, at (4.3, 4, 1.2). It is hidden before the build and the save,
        // so that the reader has a record to put on its free list.
        model().chains.at(points[7]).flags |= ChainFlag::Hidden;
        // The second chain differs from the first in kind, subkind, flags and vector, so a reader
        // that mixed up the two links or dropped those fields would show in the comparison.
        chain(37, 28, {{2, 21, 3.0}, {9, 21.5, 3.0}, {17, 21, 3.0}}, 2, {1, 0, 0});
        // The network is built in a record outside the model and then pushed on the ring, which
        // leaves the earlier, empty network in the slot below as the one an undo returns to.
        TinRecord t;
        ASSERT_EQ(buildTinFromChains(t, model(), 0.0, 1.0), BuildResult::Complete);
        t.header.serial = 9;
        model().pushRecord(t);
        ASSERT_TRUE(model().grid.setUp(4, 3, Point2D{0, 0}, Point2D{20, 12}));
        // The first point is visible and inside the grid's extent, the second is hidden, and the
        // third lies outside the extent of 20 by 12 and must still be accepted. After a round trip
        // the first and third remain.
        const GridPoint g[3] = {{1, 2, 3, 0.5, 0.25, 0, 9, -1},
                                {15, 7, 4, -0.5, 0.75, GridPointFlag::Hidden, 9, -1},
                                {30, 40, 5, 0, 1, 0, 9, -1}};
        for (const GridPoint& p : g) ASSERT_TRUE(model().grid.insert(p));
    }

    // Saves with the quiet flag off and checks that the counting pass and the writing pass agree
    // on the size. The checks are EXPECT because an ASSERT can't be used in a function that
    // returns a value.
    Bytes saved() {
        const StreamRun run = runStream(false);
        EXPECT_TRUE(run.pass1 && run.pass2);
        EXPECT_EQ(run.counted, run.written);
        return run.bytes;
    }

    // A fresh document to read into.
    void renewDocument() {
        // Calls the base fixture by name for a full teardown and setup, then puts back the default
        // layers and line styles. The setup here is matched by the teardown the framework runs at
        // the end of the test.
        TearDownDocument();
        InsertionDocumentTest::SetUp();
        createDefaultLayers();
        createDefaultLineStyles();
    }
    void TearDownDocument() { InsertionDocumentTest::TearDown(); }

    // The visible records of every chain: kind, subkind and points.
    struct ChainImage {
        std::int32_t kind, subkind;
        std::vector<Point3D> points;
        std::vector<std::int32_t> flags;
    };
    // Takes the chains by following their links, not by record index, so two images compare equal
    // even if the records sit at other places in the store. Serials are left out because a save
    // and read resets them.
    std::vector<ChainImage> chainImages() {
        std::vector<ChainImage> out;
        for (std::int32_t j = 0; j < model().links._count; ++j) {
            ConstraintLink& l = model().linkAt(j);
            ChainImage c{l.kind, l.subkind, {}, {}};
            for (std::int32_t i = l.chain.head; i >= 0; i = model().chains.at(i).next) {
                const ChainRecord& r = model().chains.at(i);
                // A chain whose records are all hidden still gives an entry, with no points, so
                // the number of images equals the number of links.
                if (r.flags & ChainFlag::Hidden) continue;
                c.points.push_back(r.point);
                c.flags.push_back(r.flags);
            }
            out.push_back(c);
        }
        return out;
    }
};

// The 528-byte head that opens a hand-made stream: magic at 0, total at 4, version at 8. The
// numbers are copied in the host's byte order, so the stream reads as little-endian on a
// little-endian host.
Bytes header(std::int32_t version) {
    Bytes b(528, 0);
    const std::int16_t magic = 0x2323;
    std::memcpy(b.data(), &magic, 2);
    const std::int32_t total = 528;
    std::memcpy(b.data() + 4, &total, 4);
    std::memcpy(b.data() + 8, &version, 4);
    b[12] = 'W';
    b[13] = 'W';
    return b;
}

// Overwrites four bytes in place in the host's order; the size stays the same, and so does every
// total around the field. The offset isn't checked, so it must lie within the buffer.
void put32(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
void putF64(Bytes& b, std::size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }

// ------------------------------------------------------------------ writing

TEST_F(TerrainRecordTest, ANewDocumentsRecordTotals432Bytes) {
    // The total adds up as 8 for the outer head, 104 for the empty constraint set, 64 + 16 + 40 +
    // 40 = 160 for the empty grid and 160 for the network: 432.
    const Bytes b = saved();
    const std::int64_t at = findRecord(b, 1227);
    ASSERT_GE(at, 0);
    const TerrainWalk w = walkTerrainRecord(b, static_cast<std::size_t>(at), false);
    EXPECT_EQ(w.fault, "");
    EXPECT_EQ(i32At(b, static_cast<std::size_t>(at) + 4), 432);
    EXPECT_EQ(w.chains, 0);
    EXPECT_EQ(w.buckets, 0);
    // The record stands right after the owner record.
    const std::int64_t owner = findRecord(b, 1015);
    ASSERT_GE(owner, 0);
    // A record's total counts from its own head, so owner plus its total is the offset of whatever
    // follows it.
    EXPECT_EQ(owner + i32At(b, static_cast<std::size_t>(owner) + 4), at);
}

TEST_F(TerrainRecordTest, ChainRecordsGoOutSegmentBySegment) {
    // The room is five segments of 1024. The 5000 records fill four of them and 904 places of the
    // fifth, so the test covers both full segments and a part-filled last one.
    ASSERT_TRUE(model().chains.setUpPinned(5120, 1024, 1024));
    std::vector<Point3D> many;
    for (int i = 0; i < 5000; ++i) many.push_back({i * 0.5, (i % 70) * 0.25, i * 0.001});
    chain(1, 0, many);
    const Bytes b = saved();
    const auto at = static_cast<std::size_t>(findRecord(b, 1227));
    const TerrainWalk w = walkTerrainRecord(b, at, false);
    ASSERT_EQ(w.fault, "");
    EXPECT_EQ(i32At(b, w.chainHead + 8), 5120);
    EXPECT_EQ(w.chains, 5000);
    EXPECT_EQ(i32At(b, w.chainHead + 16), 1024);
    EXPECT_EQ(i32At(b, w.chainHead + 20), 1024);
    // The payload is 5000 * 72 = 360000 bytes: the records in use are written, not the 120 spare
    // places of the last segment, although the capacity field says 5120.
    EXPECT_EQ(i32At(b, w.chainHead + 32), 360000);
    // The last record of the last segment is the 5000th.
    const std::size_t last = w.chainHead + 40 + 4999 * 72;
    // The first word is the next index, and -1 ends the chain. The x coordinate stands 16 bytes
    // in, after the word pair and the head of the 1025, and is 2499.5 here.
    EXPECT_EQ(i32At(b, last), -1);
    EXPECT_EQ(f64At(b, last + 16), 4999 * 0.5);
}

TEST_F(TerrainRecordTest, ElementLayoutsInBothByteOrders) {
    // The coordinates are exact in binary and differ from one another, so an exact comparison is
    // sound and two swapped fields would be noticed.
    const auto r = chain(1, 0, {{1.5, -2.25, 3.125}}, 0x21, {0.25, 0.5, 0.75});
    model().chains.at(r[0]).serial = 77;
    model().currentRecord()->header.itemId = 4242;
    const StreamRun quiet = runStream(true);  // a quiet save keeps serials
    ASSERT_TRUE(quiet.pass2);
    const Bytes twin = twin::bigEndianTwin(quiet.bytes);
    for (const bool big : {false, true}) {
        const Bytes& b = big ? twin : quiet.bytes;
        // The offset is looked up in the stream as saved and used for the twin too: reversing the
        // bytes within each field moves no field to another place.
        const auto at = static_cast<std::size_t>(findRecord(quiet.bytes, 1227));
        const TerrainWalk w = walkTerrainRecord(b, at, big);
        ASSERT_EQ(w.fault, "") << big;
        const Fields f{b, big};
        const std::size_t rec = w.chainHead + 40 + 8;  // the 1025 after its word pair
        // The 64 bytes are 8 of head, 24 for the point, 24 for the vector, 4 for the flags and 4
        // for the serial.
        EXPECT_EQ(f.i32(rec + 4), 64);
        EXPECT_EQ(f.f64(rec + 8), 1.5);
        EXPECT_EQ(f.f64(rec + 24), 3.125);
        EXPECT_EQ(f.f64(rec + 32), 0.25);
        EXPECT_EQ(f.f64(rec + 48), 0.75);
        EXPECT_EQ(f.i32(rec + 56), 0x21);
        EXPECT_EQ(f.i32(rec + 60), 77);
        EXPECT_EQ(f.i32(w.network + 8), 35);         // kind of the network's header
        EXPECT_EQ(f.i32(w.network + 8 + 24), 4242);  // its item id
        // No network was built in this test, so the 88 bytes after the item header, 72 to 159,
        // must be zero. Checking them byte by byte also catches stray memory written as padding.
        for (std::size_t k = 72; k < 160; ++k) EXPECT_EQ(b[w.network + k], 0) << k;
    }
}

// ------------------------------------------------------------------ reading

TEST_F(TerrainRecordTest, ARecordReadsBackInBothByteOrders) {
    makeTerrain();
    const std::vector<ChainImage> before = chainImages();
    // Two heights sampled before the save stand for the whole surface. They are compared exactly
    // later on, which works because the rebuild gets the same points in the same order.
    const double h1 = model().heightAt(7.3, 9.1), h2 = model().heightAt(15.0, 19.5);
    const Bytes b = saved();
    for (const bool big : {false, true}) {
        // Each byte order gets a fresh document, or the second read could pass on what the first
        // left behind.
        renewDocument();
        ASSERT_TRUE(readStream(big ? twin::bigEndianTwin(b) : b)) << terrainRecordError();
        const std::vector<ChainImage> after = chainImages();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t j = 0; j < after.size(); ++j) {
            EXPECT_EQ(after[j].kind, before[j].kind);
            EXPECT_EQ(after[j].subkind, before[j].subkind);
            ASSERT_EQ(after[j].points.size(), before[j].points.size());
            for (std::size_t i = 0; i < after[j].points.size(); ++i) {
                EXPECT_EQ(after[j].points[i].x, before[j].points[i].x);
                EXPECT_EQ(after[j].points[i].z, before[j].points[i].z);
                EXPECT_EQ(after[j].flags[i], before[j].flags[i]);
            }
        }
        // The hidden record is on the free list; every kept one has serial 0.
        EXPECT_GE(model().chains.freeHead, 0);
        EXPECT_TRUE(model().chains.at(model().chains.freeHead).flags & ChainFlag::Hidden);
        for (std::int32_t j = 0; j < model().links._count; ++j)
            for (std::int32_t i = model().linkAt(j).chain.head; i >= 0; i = model().chains.at(i).next)
                EXPECT_EQ(model().chains.at(i).serial, 0);
        // The grid: the two visible points, serial 0; the hidden one gone.
        int points = 0;
        // The scan position is kept in the grid itself, so beginScan must come before the loop.
        model().grid.beginScan();
        while (GridPoint* g = model().grid.nextPoint()) {
            ++points;
            EXPECT_EQ(g->serial, 0);
            EXPECT_FALSE(g->flags & GridPointFlag::Hidden);
        }
        // The two are (1, 2, 3) and (30, 40, 5); the one outside the grid's extent survives the
        // trip as well.
        EXPECT_EQ(points, 2);
        ASSERT_NE(model().grid.find(Point3D{1, 2, 3}), nullptr);
        EXPECT_EQ(model().grid.find(Point3D{1, 2, 3})->vectorY, 0.25);
        EXPECT_EQ(model().grid.columns, 4);
        // One network rebuilt into the other slot of the ring, serial 0: the
        // same surface as the one saved.
        EXPECT_EQ(model().count, 2);
        // Slot 0 still holds the empty network of the new document and slot 1 the rebuilt one.
        EXPECT_EQ(model().current, 1);
        EXPECT_EQ(model().currentRecord()->header.serial, 0);
        EXPECT_EQ(model().heightAt(7.3, 9.1), h1);
        EXPECT_EQ(model().heightAt(15.0, 19.5), h2);
        // An undo of a later operation leaves the read surface alone.
        doc_.currentSerial = 12;
        model().removeOperation(false);
        EXPECT_EQ(model().heightAt(7.3, 9.1), h1);
    }
}

// Answers 0 at each call, which the builder's progress poll takes as a request to stop.
int alwaysCancel(int, int) { return 0; }

// The rebuild at open must complete: a cancel key does not stop it.
TEST_F(TerrainRecordTest, TheRebuildAtOpenIgnoresTheCancelKey) {
    makeTerrain();
    const double h = model().heightAt(7.3, 9.1);
    const Bytes b = saved();
    renewDocument();
    // The old poll is put back before the first ASSERT, so that a failed read can't leave the
    // cancelling one installed for later tests.
    const ProgressPoll before = setProgressPoll(alwaysCancel);
    const bool ok = readStream(b);
    setProgressPoll(before);
    ASSERT_TRUE(ok) << terrainRecordError();
    EXPECT_EQ(model().heightAt(7.3, 9.1), h);
}

// A file's elevation offset moves its items down by the offset; its
// terrain model, stored with its own heights, keeps them.
TEST_F(TerrainRecordTest, AnElevationOffsetMovesTheItemsButNotTheTerrain) {
    makeTerrain();
    PointItem p;
    p.header.kind = Kind::Point;
    p.position = Point3D{3, 4, 5.0};
    ASSERT_EQ(insertItem(Kind::Point, &p.header), 0);
    const std::vector<ChainImage> chains = chainImages();
    const double h = model().heightAt(7.3, 9.1);
    Bytes b = saved();
    const std::int64_t settings = findRecord(b, 1);
    ASSERT_GE(settings, 0);
    // The offset is patched into the saved settings record, 488 bytes from its head, so the stored
    // heights stay as they were. The point saved at 5.0 must then read as 5.0 - 2.5 = 2.5.
    putF64(b, static_cast<std::size_t>(settings) + 488, 2.5);
    renewDocument();
    ASSERT_TRUE(readStream(b)) << terrainRecordError();
    EXPECT_DOUBLE_EQ(doc_.points.storage.elementAt(0)->position.z, 2.5);
    EXPECT_EQ(model().heightAt(7.3, 9.1), h);
    const std::vector<ChainImage> after = chainImages();
    ASSERT_EQ(after.size(), chains.size());
    for (std::size_t j = 0; j < after.size(); ++j) {
        ASSERT_EQ(after[j].points.size(), chains[j].points.size());
        for (std::size_t i = 0; i < after[j].points.size(); ++i)
            EXPECT_EQ(after[j].points[i].z, chains[j].points[i].z);
    }
}

// Record 1127: the same without the point grid, whose earlier state stays.
TEST_F(TerrainRecordTest, TheMiddleRevisionReadsNoGrid) {
    makeTerrain();
    const Bytes b = saved();
    const auto at = static_cast<std::size_t>(findRecord(b, 1227));
    const TerrainWalk w = walkTerrainRecord(b, at, false);
    ASSERT_EQ(w.fault, "");
    // Takes the bytes up to the grid and then the network, leaving out the 1032 between them. The
    // grid stands beside the 1021 set and not within it, so the outer type and total are all that
    // need changing.
    Bytes record(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(w.grid));
    record.insert(record.end(), b.begin() + static_cast<std::ptrdiff_t>(w.network),
                  b.begin() + static_cast<std::ptrdiff_t>(w.end));
    const std::int16_t type = 1127;
    std::memcpy(record.data() + 2, &type, 2);
    put32(record, 4, static_cast<std::int32_t>(record.size()));
    renewDocument();
    // The small grid is set up before the read, in the same document. Its two columns and its
    // point must still be there afterwards, which shows that the reader doesn't clear a grid the
    // record doesn't mention.
    ASSERT_TRUE(model().grid.setUp(2, 2, Point2D{-5, -5}, Point2D{5, 5}));
    ASSERT_TRUE(model().grid.insert(GridPoint{1, 1, 1, 0, 0, 0, 0, -1}));
    Bytes stream = header(56000);
    stream.insert(stream.end(), record.begin(), record.end());
    ASSERT_TRUE(readStream(stream)) << terrainRecordError();
    EXPECT_EQ(model().grid.columns, 2);
    EXPECT_NE(model().grid.find(Point3D{1, 1, 1}), nullptr);
    // The two links are the lattice and the contour; the count of 2 shows that the network was
    // rebuilt from them and pushed above the empty one.
    EXPECT_EQ(model().links._count, 2);
    EXPECT_EQ(model().count, 2);
}

// Record 1027 with a whole network 1026 made from a built network: the
// network is taken as stored, not rebuilt.
class StoredNetworkTest : public TerrainRecordTest {
protected:
    // 1027: an empty constraint set and the network in its stored form.
    static Bytes oldestRecord(const TinRecord& t) {
        // Room for the outer head, filled in last because its total is known only when everything
        // else has been appended.
        Bytes r(8, 0);
        // Returns an offset and not a pointer, since a later resize may move the buffer. The new
        // bytes are zero, so fields not set below are written as 0.
        auto append = [&](std::size_t n) {
            const std::size_t at = r.size();
            r.resize(at + n, 0);
            return at;
        };
        auto smallHead = [&](std::size_t at, std::int16_t type, std::int32_t total) {
            const std::int16_t magic = 0x2323;
            std::memcpy(r.data() + at, &magic, 2);
            std::memcpy(r.data() + at + 2, &type, 2);
            put32(r, at + 4, total);
        };
        // Writes the 40-byte head alone; the caller must append exactly count elements of the
        // given size after it. The capacity is the count rounded up to whole segments of 1024: 25
        // gives 1024, 1025 gives 2048 and 0 stays 0.
        auto containerHead = [&](std::int32_t count, std::int32_t size) {
            const std::size_t at = append(40);
            smallHead(at, -1, 40 + count * size);
            const std::int32_t capacity = count == 0 ? 0 : ((count + 1023) / 1024) * 1024;
            put32(r, at + 8, capacity);
            put32(r, at + 12, count);
            put32(r, at + 16, 1024);
            put32(r, at + 20, count == 0 ? 0 : 1024);
            put32(r, at + 24, -1);
            put32(r, at + 28, 32);
            put32(r, at + 32, count * size);
        };
        // The set's 104 bytes are its head of 8, the free-list head of 16 and two empty containers
        // of 40. The -1 below marks the free list as empty.
        smallHead(append(8), 1021, 8 + 16 + 80);
        const std::size_t free = append(16);
        smallHead(free, 1020, 16);
        put32(r, free + 8, -1);
        containerHead(0, 72);
        containerHead(0, 32);
        const std::size_t net = append(160);
        smallHead(net, 1026, 160);
        put32(r, net + 8, 35);
        // The bounds and the six exponents fill bytes 72 to 151 of the 1026 record, where 104 + 6
        // * 8 = 152 is the next field.
        putF64(r, net + 72, t.minX);
        putF64(r, net + 80, t.minY);
        putF64(r, net + 88, t.maxX);
        putF64(r, net + 96, t.maxY);
        for (int k = 0; k < 6; ++k) putF64(r, net + 104 + 8 * k, t.weightExponents[k]);
        put32(r, net + 152, -1);
        put32(r, net + 156, 0);
        containerHead(t.vertexCount(), 64);
        for (std::int32_t i = 0; i < t.vertexCount(); ++i) {
            const std::size_t at = append(64);
            smallHead(at, 1022, 64);
            const TinVertex& v = t.vertex(i);
            putF64(r, at + 8, v.x);
            putF64(r, at + 16, v.y);
            putF64(r, at + 24, v.z);
            putF64(r, at + 32, v.vector.x);
            putF64(r, at + 40, v.vector.y);
            putF64(r, at + 48, v.vector.z);
            put32(r, at + 56, v.flags);
        }
        containerHead(t.edgeRecordCount(), 80);
        for (std::int32_t e = 0; e < t.edgeRecordCount(); ++e) {
            const std::size_t at = append(80);
            smallHead(at, 1023, 80);
            // An edge record carries four directed edges, numbered (e << 2) | k, in entries of 16
            // bytes: a tag, the target record and an origin. The tag holds k in its low two bits
            // and the target's edge number in the next two. For k = 1 and next = 14 the tag is 1 |
            // (2 << 2) = 9 and the target record 14 >> 2 = 3.
            for (int k = 0; k < 4; ++k) {
                const DirectedEdge d = (e << 2) | k;
                const DirectedEdge next = t.onext(d);
                const auto tag = static_cast<std::int16_t>(k | ((next & 3) << 2));
                std::memcpy(r.data() + at + 8 + 16 * k, &tag, 2);
                put32(r, at + 8 + 16 * k + 4, next >> 2);
                // Origins are taken from the even directed edges; the odd ones get 0.
                put32(r, at + 8 + 16 * k + 8, k % 2 == 0 ? t.origin(d) : 0);
            }
            put32(r, at + 72, e);
        }
        smallHead(0, 1027, static_cast<std::int32_t>(r.size()));
        return r;
    }
};

TEST_F(StoredNetworkTest, TheOldestRevisionTakesTheStoredNetwork) {
    // The network is built from a constraint set of the test's own, so the document read into has
    // no chains of this terrain to rebuild from.
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    std::vector<ConstraintVertex> lattice;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            ConstraintVertex v;
            v.point = Point3D{i * 3.0 + 0.1 * j, j * 3.0, 2.0 + std::sin(i + 0.5 * j)};
            lattice.push_back(v);
        }
    ASSERT_EQ(set.addChain(1, 0, lattice.data(), 25), 0);
    TinRecord t;
    ASSERT_EQ(buildTinFromChains(t, set, 0.0, 1.0), BuildResult::Complete);
    const Bytes record = oldestRecord(t);
    Bytes stream = header(56000);
    stream.insert(stream.end(), record.begin(), record.end());
    ASSERT_TRUE(readStream(stream)) << terrainRecordError();
    TinRecord* read = model().currentRecord();
    ASSERT_NE(read, nullptr);
    // With no links in the model a rebuild would have nothing to work on, so the equal heights
    // below must come from the stored vertices and edges.
    EXPECT_EQ(model().links._count, 0);
    EXPECT_EQ(read->vertexCount(), t.vertexCount());
    EXPECT_EQ(read->edgeRecordCount(), t.edgeRecordCount());
    for (const Point2D p : {Point2D{4.1, 5.3}, Point2D{10.0, 2.2}, Point2D{7.7, 11.9}})
        EXPECT_EQ(read->heightAt(p.x, p.y), t.heightAt(p.x, p.y));

    // A link that leaves the ring of its entry fails the record's read: the
    // document opens without it.
    Bytes broken = record;
    // The edge container is the last thing in the record, so its first element is found by
    // counting back from the end.
    const std::size_t firstEdge = broken.size() - static_cast<std::size_t>(t.edgeRecordCount()) * 80;
    const std::size_t victim = firstEdge + 80 * 5 + 8 + 4;  // record 5, entry 0: the target record
    // The new target is another index within range, so a range check alone would let it pass. The
    // read has to notice that the edge rings no longer close properly.
    put32(broken, victim, (i32At(broken, victim) + 1) % t.edgeRecordCount());
    Bytes bad = header(56000);
    bad.insert(bad.end(), broken.begin(), broken.end());
    renewDocument();
    EXPECT_TRUE(readStream(bad));
    EXPECT_TRUE(readerState().terrainModelRefused);
    EXPECT_NE(terrainRecordError(), "");
    EXPECT_EQ(model().heightAt(4.1, 5.3), 0.0);
}

// Everything the ring holds: the slot in use, the reachable records, and
// each slot's network (its vertices, edge records and header) and storage.
struct RingImage {
    // A copy by value of the vertices, edges and header fields, so it can be compared after the
    // model has changed. The storage is kept as an address: equality therefore also demands that a
    // slot still uses the same memory.
    std::int32_t current, count, offset;
    struct Slot {
        std::vector<double> vertices;  // x, y, z, flags of each
        std::vector<std::int32_t> edges;
        std::int32_t kind, serial, itemId, start;
        const void* storage;
        bool operator==(const Slot&) const = default;
    } slots[2];
    bool operator==(const RingImage&) const = default;
};

RingImage ringImage(TerrainModel& m) {
    RingImage image{m.current, m.count, m.offset, {}};
    for (int k = 0; k < 2; ++k) {
        TinRecord& t = *m.ring.recordAt(k);
        RingImage::Slot& s = image.slots[k];
        for (std::int32_t i = 0; i < t.vertexCount(); ++i)
            s.vertices.insert(s.vertices.end(), {t.vertex(i).x, t.vertex(i).y, t.vertex(i).z,
                                                 static_cast<double>(t.vertex(i).flags)});
        for (std::int32_t r = 0; r < t.edgeRecordCount(); ++r)
            for (int e = 0; e < 4; ++e) {
                // Each edge record adds six numbers: the successor of all four directed edges and
                // the origin of the two even ones. The shift binds tighter than the bar, so r << 2
                // | e is (r << 2) | e.
                s.edges.push_back(t.onext(r << 2 | e));
                if (e % 2 == 0) s.edges.push_back(t.origin(r << 2 | e));
            }
        s.kind = t.header.kind;
        s.serial = t.header.serial;
        s.itemId = t.header.itemId;
        s.start = t.startEdge;
        // A slot without vertex storage is recorded as null, since it has no segment 0 to ask.
        s.storage = t.vertices.isValid() ? t.vertices.segment(0)->data : nullptr;
    }
    return image;
}

// A read that fails leaves the ring as it was: the network read before and
// the one under it for an undo, in the same storage.
TEST_F(TerrainRecordTest, AFailedReadKeepsBothNetworksOfTheRing) {
    makeTerrain();
    const Bytes good = saved();
    const auto at = static_cast<std::size_t>(findRecord(good, 1227));
    const TerrainWalk w = walkTerrainRecord(good, at, false);
    ASSERT_EQ(w.fault, "");
    Bytes noNetwork = good;
    // Changes the type word in the head, so the record's size and nesting stay right but no
    // network 1126 is found where one is due.
    put16(noNetwork, w.network + 2, 1099);
    Bytes cycle = good;
    // With 39 chain records, 36 of the lattice and 3 of the contour, the index is 35: the last
    // lattice record. Its next index, which ended the chain, now leads back to record 0.
    put32(cycle, w.chainHead + 40 + 72 * static_cast<std::size_t>(w.chains - 4), 0);
    // The record alone damaged, the document opens; the stream cut in it,
    // the document does not.
    const struct {
        const char* what;
        Bytes bytes;
        bool opens;
    } cases[] = {
        {"network record missing", noNetwork, true},
        {"network record cut short",
         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(w.network + 60)), false},
        {"chain in a cycle", cycle, true},
    };
    for (const auto& c : cases) {
        renewDocument();
        // The good stream is read first so that the ring has two networks to lose; the damaged one
        // is then read into the same document.
        ASSERT_TRUE(readStream(good)) << terrainRecordError();
        const RingImage before = ringImage(model());
        ASSERT_EQ(before.count, 2);
        const double h = model().heightAt(7.3, 9.1);
        EXPECT_EQ(readStream(c.bytes), c.opens) << c.what;
        EXPECT_NE(terrainRecordError(), "") << c.what;
        EXPECT_TRUE(ringImage(model()) == before) << c.what;
        EXPECT_EQ(model().heightAt(7.3, 9.1), h) << c.what;
        // The undo record is still there to step back to.
        doc_.currentSerial = 0;
        model().removeOperation(false);
        EXPECT_EQ(model().heightAt(7.3, 9.1), 0.0) << c.what;
    }
}

// A document made new keeps the storage of the network the read built, and
// the next read builds the same network in it: the fuzz targets' cycle,
// which then maps no new memory for the network.
TEST_F(TerrainRecordTest, AReadAfterARenewalBuildsTheSameNetworkInTheKeptStorage) {
    makeTerrain();
    const Bytes good = saved();
    renewDocument();
    ASSERT_TRUE(readStream(good)) << terrainRecordError();
    // The reference is the first read and not the model that was saved, because the reader resets
    // serials and drops hidden records.
    const RingImage first = ringImage(model());
    const Bytes firstSaved = saved();
    for (int round = 0; round < 2; ++round) {
        // This renewal, unlike the fixture's renewDocument, is the one expected to keep the
        // network's storage.
        renewDocumentDatabase(false);
        createDefaultLayers();
        createDefaultLineStyles();
        const void* kept = nullptr;
        {
            // The probe shows the address of the kept storage. The inner block ends it before the
            // read, which needs that storage for its own build.
            ScratchNetwork probe(model());
            ASSERT_TRUE(probe.record.vertices.isValid()) << round;
            kept = probe.record.vertices.segment(0)->data;
        }
        ASSERT_TRUE(readStream(good)) << terrainRecordError();
        const RingImage again = ringImage(model());
        EXPECT_EQ(again.slots[1].storage, kept) << round;
        EXPECT_TRUE(again.slots[1].vertices == first.slots[1].vertices) << round;
        EXPECT_TRUE(again.slots[1].edges == first.slots[1].edges) << round;
        EXPECT_EQ(again.slots[1].start, first.slots[1].start) << round;
        EXPECT_EQ(again.slots[0].vertices, first.slots[0].vertices) << round;
        EXPECT_EQ(again.current, first.current);
        EXPECT_EQ(again.count, first.count);
        // Saving again must give the same bytes, which covers what the ring image doesn't hold,
        // such as the chains and the grid.
        EXPECT_TRUE(saved() == firstSaved) << round;
    }
}

// ------------------------------------------------------------------ damaged records

TEST_F(TerrainRecordTest, DamagedRecordsFailTheRead) {
    makeTerrain();
    const Bytes good = saved();
    const auto at = static_cast<std::size_t>(findRecord(good, 1227));
    const TerrainWalk w = walkTerrainRecord(good, at, false);
    ASSERT_EQ(w.fault, "");
    // The first four bytes of an element are its next index, so this offset serves directly for
    // the cases that damage a link between records.
    const std::size_t firstChain = w.chainHead + 40;
    const std::int32_t lastChain = w.chains - 1;
    const std::size_t secondLink = w.linkHead + 40 + 32;
    // Each case overwrites one field, and `d` counts only where isDouble is set. The values sit
    // close to the rule they break: the valid indices end at w.chains - 1, so w.chains is the
    // first one too high, and -2 is the first below the end mark -1. Giving the second link head 0
    // makes both links claim the first link's records, though the index itself is in range.
    const struct {
        const char* what;
        std::size_t at;
        std::int32_t value;
        bool isDouble;
        double d;
    } cases[] = {
        {"capacity above 10,000,000", w.chainHead + 8, 10000001, false, 0},
        {"count above capacity", w.chainHead + 12, 5000, false, 0},
        {"negative count", w.chainHead + 12, -1, false, 0},
        {"segment not a power of two", w.chainHead + 20, 1000, false, 0},
        {"next index out of range", firstChain, w.chains, false, 0},
        {"next index below -1", firstChain, -2, false, 0},
        {"free head out of range", at + 16 + 8, 1 << 20, false, 0},
        {"chain head out of range", w.linkHead + 40 + 24, w.chains + 3, false, 0},
        {"chain in a cycle", firstChain + 72 * static_cast<std::size_t>(lastChain) - 72 * 3, 0, false, 0},
        {"two links share records", secondLink + 24, 0, false, 0},
        {"buckets do not match the grid", w.grid + 40, 5, false, 0},
        {"cell width zero", w.grid + 48, 0, true, 0.0},
        {"cell height not finite", w.grid + 56, 0, true, std::nan("")},
        {"grid point links out of range", w.pointHead + 40, 99, false, 0},
        {"bucket head out of range", w.bucketHead + 40 + 8, -7, false, 0},
        {"element head damaged", firstChain + 8 + 2, 1099, false, 0},
        {"points beyond the file", w.pointHead + 12, 4000, false, 0},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        if (c.isDouble)
            putF64(b, c.at, c.d);
        else
            put32(b, c.at, c.value);
        // A new document for each case, so the empty model found below can't be hiding leftovers
        // of the case before.
        renewDocument();
        // The record alone is damaged: the reader passes over it and the
        // document opens with an empty, usable model.
        EXPECT_TRUE(readStream(b)) << c.what;
        EXPECT_TRUE(readerState().terrainModelRefused) << c.what;
        EXPECT_NE(terrainRecordError(), "") << c.what;
        EXPECT_EQ(model().heightAt(3, 3), 0.0) << c.what;
        EXPECT_EQ(model().links._count, 0) << c.what;
        EXPECT_EQ(model().grid.columns, 0) << c.what;
    }
}

// Files written while a store kept the room of a larger model carry a
// capacity far above the count: they open, the store sized to what the
// records need.
TEST_F(TerrainRecordTest, ARoomFarAboveTheCountIsCutToTheSegmentsInUse) {
    makeTerrain();
    const std::vector<ChainImage> before = chainImages();
    const double h = model().heightAt(7.3, 9.1);
    Bytes b = saved();
    const auto at = static_cast<std::size_t>(findRecord(b, 1227));
    const TerrainWalk w = walkTerrainRecord(b, at, false);
    ASSERT_EQ(w.fault, "");
    // Both rooms stay under the limit of 10,000,000 that the reader enforces, so the record is
    // accepted and the room cut down rather than refused.
    put32(b, w.chainHead + 8, 9000000);
    put32(b, w.linkHead + 8, 1 << 20);
    renewDocument();
    ASSERT_TRUE(readStream(b)) << terrainRecordError();
    EXPECT_FALSE(readerState().terrainModelRefused);
    // The expected limit is the segment size from the container's head, that is one segment, which
    // is enough for the few records here.
    EXPECT_EQ(model().chains._limit, i32At(b, w.chainHead + 20));
    EXPECT_EQ(model().links._limit, i32At(b, w.linkHead + 20));
    EXPECT_EQ(chainImages().size(), before.size());
    EXPECT_EQ(model().heightAt(7.3, 9.1), h);
}

// A build that takes most chains away leaves the link store the room of the
// larger model. The save writes the room the links need, and the file opens
// again with the same chains and surface and saves the same again.
TEST_F(TerrainRecordTest, AModelThatShrankSavesAFileThatOpensAgain) {
    constexpr int kLarger = 6000, kSmaller = 120;
    // Each point is a chain of its own, set out in 75 rows of 80. For k = 161 the column is 1 and
    // the row 2, giving (2.02, 4, 1.13). The shift of 0.01 per row keeps the columns from lining
    // up exactly.
    for (int k = 0; k < kLarger; ++k)
        chain(1, 0, {{(k % 80) * 2.0 + 0.01 * (k / 80), (k / 80) * 2.0, 1.0 + 0.01 * (k % 37)}});
    // The smaller build hid the rest; its commit takes them and their links.
    for (std::int32_t j = kSmaller; j < model().links._count; ++j)
        model().chains.at(model().linkAt(j).chain.head).flags |= ChainFlag::Hidden;
    model().commit(10);
    ASSERT_EQ(model().links._count, kSmaller);
    // This is the state under test: 120 links in a store that still has room for at least 6000.
    // Without it the check on the saved capacity would prove nothing.
    ASSERT_GE(model().links._limit, kLarger);
    TinRecord t;
    ASSERT_EQ(buildTinFromChains(t, model(), 0.0, 1.0), BuildResult::Complete);
    model().pushRecord(t);
    const std::vector<ChainImage> before = chainImages();
    // The 120 points left are row 0, with x from 0 to 158, and half of row 1, with x up to 78.01;
    // both samples fall between the two rows.
    const double h1 = model().heightAt(31.3, 1.7), h2 = model().heightAt(101.0, 0.4);
    const Bytes b = saved();
    const auto at = static_cast<std::size_t>(findRecord(b, 1227));
    const TerrainWalk w = walkTerrainRecord(b, at, false);
    ASSERT_EQ(w.fault, "");
    EXPECT_EQ(w.links, kSmaller);
    EXPECT_EQ(i32At(b, w.linkHead + 8), 256);  // one segment of links
    renewDocument();
    ASSERT_TRUE(readStream(b)) << terrainRecordError();
    EXPECT_FALSE(readerState().terrainModelRefused);
    const std::vector<ChainImage> after = chainImages();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t j = 0; j < after.size(); ++j) {
        ASSERT_EQ(after[j].points.size(), before[j].points.size()) << j;
        EXPECT_EQ(after[j].points[0].x, before[j].points[0].x) << j;
        EXPECT_EQ(after[j].points[0].z, before[j].points[0].z) << j;
    }
    EXPECT_EQ(model().heightAt(31.3, 1.7), h1);
    EXPECT_EQ(model().heightAt(101.0, 0.4), h2);
    EXPECT_TRUE(saved() == b);
}

TEST_F(TerrainRecordTest, ACutRecordFailsAndTheSeedCorpusHoldsOne) {
    makeTerrain();
    const Bytes good = saved();
    const auto at = static_cast<std::size_t>(findRecord(good, 1227));
    // All four cuts fall in the constraint set: the first in the free-list head, the others in
    // chain records, which start 72 bytes into the record. For 600 that is record (600 - 72) / 72
    // = 7.
    for (const std::size_t keep : {at + 20, at + 100, at + 600, at + 2000}) {
        renewDocument();
        EXPECT_FALSE(readStream(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep)))) << keep;
    }
    // The reader's fuzz target starts from a stream with a terrain model.
    if (const char* dir = std::getenv("LUMBRIX_SEED_CORPUS")) {
        writeAll(std::string(dir) + "/terrain.rxq", good);
        writeAll(std::string(dir) + "/terrain-mm.rxq", twin::bigEndianTwin(good));
    }
}

TEST_F(TerrainRecordTest, AStreamCutAtOrJustAfterAnyRecordHeadNeverOpensAsWhole) {
    makeTerrain();
    // Label values set by the test, so that reading them back shows the last record of the stream
    // was taken in.
    doc_.settings.contourLabelHeight = 2.75;
    doc_.settings.contourLabelColour = 5;
    std::snprintf(doc_.settings.contourLabelFace, sizeof doc_.settings.contourLabelFace, "%s", "Serif Narrow");
    const Bytes good = saved();
    std::vector<std::size_t> heads;
    std::size_t at = 0;
    while (at + 8 <= good.size()) {
        heads.push_back(at);
        const std::int32_t total = i32At(good, at + 4);
        // A total below 8 couldn't cover its own head, and a total of 0 would keep this loop at
        // the same place for ever.
        ASSERT_GE(total, 8) << at;
        at += static_cast<std::size_t>(total);
    }
    ASSERT_EQ(at, good.size());
    // The terrain model and the label settings are the last records of all.
    ASSERT_GE(heads.size(), 3u);
    ASSERT_EQ(i16At(good, heads[heads.size() - 2] + 2), 1227);
    ASSERT_EQ(i16At(good, heads.back() + 2), 1030);
    renewDocument();
    ASSERT_TRUE(readStream(good));
    EXPECT_EQ(doc_.settings.contourLabelHeight, 2.75);
    EXPECT_EQ(doc_.settings.contourLabelColour, 5);
    for (const std::size_t head : heads) {
        // A cut at `head` leaves a stream of whole records with the rest missing, and a cut one
        // byte later leaves a torn head. The first head is at 0, so the empty stream is tried too;
        // the full length isn't in the list.
        for (const std::size_t keep : {head, head + 1}) {
            renewDocument();
            EXPECT_FALSE(readStream(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep))))
                << keep;
        }
    }
}

}  // namespace

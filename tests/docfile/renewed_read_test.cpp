// A document renewed in place (as the fuzz targets renew theirs for every
// input) keeps the storage of its points, texts and contour lines, more room
// than a new table's included; a file read into that storage gives the same
// document as the file read into a new one, after a larger file filled it.
#include <gtest/gtest.h>

#include "database/contour_line_ops.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "reader_fixture.h"

namespace {

class RenewedReadTest : public ReaderDocumentTest {
protected:
    // Points, texts and contour lines, n of each, then the saved stream.
    Bytes savedWith(int n) {
        newDocument();
        newOperationSerial();
        for (int i = 0; i < n; ++i) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.position = Point3D{1.0 * i, 2.0, 3.0 + i};
            EXPECT_GE(insertItem(Kind::Point, &p.header), 0);
            DBText t;
            t.text = DString(i % 2 ? "odd" : "an even label");
            EXPECT_GE(insertItem(Kind::Text, &t.header), 0);
            ContourLine c;
            c.level = 0.5 * i;
            EXPECT_GE(insertItem(Kind::ContourLine, &c.header), 0);
            freeContourLine(&c);
        }
        doc_.currentSerial = 5;
        const StreamRun run = runStream(false);
        EXPECT_TRUE(run.pass1 && run.pass2);
        return run.bytes;
    }
    // The document emptied in place, with the default layers and line styles.
    void renew() {
        renewDocumentDatabase(false);
        createDefaultLayers();
        createDefaultLineStyles();
        doc_.currentSerial = 5;
    }
    // The stream of the document read from the bytes.
    Bytes readAndSaved(const Bytes& file) {
        EXPECT_TRUE(readStream(file));
        doc_.currentSerial = 5;
        return runStream(false).bytes;
    }
};

TEST_F(RenewedReadTest, ALargeThenASmallFileReadIntoKeptStorageGiveWhatFreshReadsGive) {
    const Bytes small = savedWith(3);
    const Bytes large = savedWith(kInitialTableRecords + 40);
    newDocument();
    const Bytes freshSmall = readAndSaved(small);
    newDocument();
    const Bytes freshLarge = readAndSaved(large);
    ASSERT_NE(freshSmall, freshLarge);

    renew();
    EXPECT_EQ(readAndSaved(large), freshLarge);
    ASSERT_GT(doc_.texts.storage._limit, kInitialTableRecords + 40);
    const void* points = doc_.points.storage.elementAt(0);
    const void* texts = doc_.texts.storage.elementAt(0);
    const void* contours = doc_.contours.storage.elementAt(0);
    const int room = doc_.contours.storage._limit;

    // The larger tables are kept through the renewal and the next read.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        renew();
        EXPECT_EQ(doc_.texts.count, 0);
        EXPECT_EQ(doc_.contours.count, 0);
        EXPECT_EQ(readAndSaved(small), freshSmall);
        EXPECT_EQ(doc_.points.storage.elementAt(0), points);
        EXPECT_EQ(doc_.texts.storage.elementAt(0), texts);
        EXPECT_EQ(doc_.contours.storage.elementAt(0), contours);
        EXPECT_EQ(doc_.contours.storage._limit, room);
    }
    // Slots past the small file's records own nothing and hold nothing of
    // the large file.
    const DBText* beyond = doc_.texts.storage.elementAt(kInitialTableRecords + 10);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->text.buffer.data, nullptr);
    EXPECT_EQ(beyond->text.length, 0);
    EXPECT_EQ(doc_.contours.storage.elementAt(kInitialTableRecords + 10)->pieces._data.data, nullptr);

    // Renewed again, the document saves what a new one saves.
    newDocument();
    doc_.currentSerial = 5;
    const Bytes fresh = runStream(false).bytes;
    renew();
    EXPECT_EQ(readAndSaved(large), freshLarge);
    renew();
    EXPECT_EQ(runStream(false).bytes, fresh);
}

}  // namespace

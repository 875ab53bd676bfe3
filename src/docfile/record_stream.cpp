/*
 * Runs both passes of a save and supplies the pieces that record writers build on. The pass 1
 * helpers reserve, fill and stamp a head at a cursor in the block; the pass 2 helpers read that
 * head back, copy it out and write payload chunks behind it. Both cursors start at 0 and move by
 * head sizes, so the two passes have to call their record functions in the same order. Progress,
 * byte count and output function are shared by the whole file, so two saves cannot overlap.
 */
#include "docfile/record_stream.h"

#include <cstring>

#include "database/document_record.h"
#include "docfile/site_records.h"
#include "docfile/stream_writers.h"
#include "platform/file_object.h"
#include "platform/alerts.h"
#include "database/engine_services.h"

namespace {

// Progress state of the save under way.
struct ProgressState {
    int text = 0;
    int position = 0;
    int divisor = 1;
    // Points at the caller's own int and stays set after a pass returns, until the next
    // startProgress; the int has to live as long as steps may be counted.
    int* counter = nullptr;
};
ProgressState progress;

std::int32_t bytesWritten = 0;
StreamOutput output = nullptr;

std::int32_t writeToGlobalFile(const void* data, std::int32_t count) {
    std::int32_t n = count;
    writeFile(0, n, data);
    return n;
}

std::int32_t writeOut(const void* data, std::int32_t count) {
    return output ? output(data, count) : writeToGlobalFile(data, count);
}

void startProgress(int text, int position, int divisor, int* counter) {
    progress.text = text;
    progress.position = position;
    // A divisor of 0 or less becomes 1, because progressStep takes remainders by it.
    progress.divisor = divisor > 0 ? divisor : 1;
    progress.counter = counter;
}

void stepIfShown(bool quiet) {
    if (!quiet) progressStep(1);
}

}  // namespace

bool reserveBlockSpace(Handle block, std::int32_t offset, std::int32_t n) {
    if (!block) return false;
    // Added in 64 bits, since offset plus n can exceed the 32-bit range. Example: size 10240,
    // offset 10000 and n 528 need 10528, so the block grows by one step to 534528. The loop below
    // matters when the offset itself lies beyond the present size.
    const std::int64_t need = static_cast<std::int64_t>(offset) + n;
    const std::int32_t size = getHandleSize(block);
    if (need <= size) return true;
    // Whole 512 KB steps, enough for the n bytes asked for.
    std::int64_t grown = size + static_cast<std::int64_t>(n / kStreamBlockGrowth + 1) * kStreamBlockGrowth;
    while (grown < need) grown += kStreamBlockGrowth;
    setHandleSize(block, static_cast<std::int32_t>(grown));
    return true;
}

bool writePaddedRecord(std::int32_t, std::int32_t n, const void* data) {
    static const std::uint8_t zeros[8] = {};
    // A null pointer is accepted for an empty chunk, which writes nothing and succeeds. A chunk of
    // 13 bytes gets 3 zeros and counts as 16.
    if (n < 0 || (n > 0 && !data)) return false;
    if (n > 0 && writeOut(data, n) != n) return false;
    const std::int32_t pad = chunkPadding(n);
    if (pad > 0 && writeOut(zeros, pad) != pad) return false;
    bytesWritten += n + pad;
    return true;
}

std::int32_t streamBytesWritten() { return bytesWritten; }

void setStreamOutput(StreamOutput fn) { output = fn; }

int progressStep(int mode) {
    // Without a counter nothing is counted or polled, and the result is 1.
    if (!progress.counter) return 1;
    int result = 1;
    if (mode == 1) {
        ++*progress.counter;
        // With a divisor of 4 this polls when the counter reaches 32, 64 and so on; the other mode
        // polls at positions 4, 8, 12. A poll result of 0 is what turns the answer into 2.
        if (*progress.counter % (8 * progress.divisor) == 0 && checkCancel(1000, progress.position) == 0)
            result = 2;
    } else {
        ++progress.position;
        ++*progress.counter;
        if (progress.position % progress.divisor == 0 && checkCancel(1000, progress.position) == 0) result = 2;
    }
    return result;
}

// ---- the cursor of the passes ---------------------------------------------------------

bool reserveHead(StreamPass1& p, std::int32_t size, std::int32_t& headOffset) {
    if (!reserveBlockSpace(p.block, p.offset, size)) return false;
    // Handed out as an offset rather than a pointer, so it still holds if a later reservation
    // grows the block and its data moves.
    headOffset = p.offset;
    p.offset += size;
    return true;
}

// Takes the data pointer at the time of the call and checks no bounds: reserve the range first,
// and get a new writer after any further reservation.
RecordWriter blockWriter(Handle block, std::int32_t offset, std::int32_t size) {
    return RecordWriter(static_cast<std::uint8_t*>(block->data) + offset, static_cast<std::size_t>(size),
                        ByteOrder::Little);
}

// Stamps the first 8 bytes of a head: magic at 0, type at 2, total at 4. It comes last because the
// total may be known only once the record's chunks are added up.
void finishHead(Handle block, std::int32_t offset, std::int16_t type, std::int32_t total) {
    RecordWriter w = blockWriter(block, offset, 8);
    w.putI16(0, kRecordMagic);
    w.putI16(2, type);
    w.putI32(4, total);
}

// Leaves the cursor where it is, so a head can be read for its counts before copyHead moves past
// it. A head that would reach beyond the block gives a reader over zero bytes.
RecordReader headReader(const StreamPass2& p, std::int32_t size) {
    if (!p.block || p.offset < 0 || static_cast<std::int64_t>(p.offset) + size > getHandleSize(p.block))
        return RecordReader(nullptr, 0, ByteOrder::Little);
    return RecordReader(static_cast<const std::uint8_t*>(p.block->data) + p.offset,
                        static_cast<std::size_t>(size), ByteOrder::Little);
}

bool copyHead(StreamPass2& p, std::int32_t size) {
    if (!p.block || static_cast<std::int64_t>(p.offset) + size > getHandleSize(p.block)) return false;
    if (!writePaddedRecord(p.fileRef, size, static_cast<const std::uint8_t*>(p.block->data) + p.offset))
        return false;
    // Moves on only after the write succeeded, to the head that pass 1 reserved next.
    p.offset += size;
    return true;
}

bool writeChunk(StreamPass2& p, const void* data, std::int32_t n) {
    return writePaddedRecord(p.fileRef, n, data);
}

// ---- the two passes -------------------------------------------------------------------

bool serializeSiteModel(Handle block, int progressText, int progressPosition, int progressDivisor,
                        int* progressCounter, std::int32_t* total, bool quiet) {
    startProgress(progressText, progressPosition, progressDivisor, progressCounter);
    DocumentRecord* doc = currentDocument;
    if (!doc || !block || !total) return false;
    StreamPass1 p{block, 0, quiet};
    // Kept apart from the caller's total, so a pass that fails partway leaves that total
    // unchanged.
    std::int32_t sum = 0;
    if (!serializeHeaderRecord(p, sum)) return false;
    stepIfShown(quiet);
    if (!serializeSettingsRecord(*doc, p, sum)) return false;
    stepIfShown(quiet);
    if (!serializeLayerRecord(*doc, p, sum)) return false;
    stepIfShown(quiet);
    if (!serializeLineStyleRecord(*doc, p, sum)) return false;
    stepIfShown(quiet);
    if (!serializeDefaultRecords(*doc, p, sum, !quiet)) return false;
    if (!serializeDraftingTables(*doc, p, sum, !quiet)) return false;
    if (!serializeSiteRecords(*doc, p, sum)) return false;
    if (!serializeOwnerRecord(p, sum)) return false;
    if (!serializeClosingRecords(*doc, p, sum)) return false;
    stepIfShown(quiet);
    *total += sum;
    return true;
}

bool writeSiteModel(std::int32_t fileRef, Handle block, int progressText, int progressPosition,
                    int progressDivisor, int* progressCounter, std::int32_t* total, bool quiet) {
    startProgress(progressText, progressPosition, progressDivisor, progressCounter);
    // Reset for each run; otherwise the total would include the bytes of the previous save.
    bytesWritten = 0;
    DocumentRecord* doc = currentDocument;
    if (!doc || !block || !total) return false;
    StreamPass2 p{fileRef, block, 0, quiet};
    // After the first failure the remaining writers are skipped, but the total is still set to the
    // bytes written up to then. Only the null checks above return without touching it.
    bool ok = writeHeaderRecord(p);
    if (ok) stepIfShown(quiet);
    ok = ok && writeSettingsRecord(p);
    if (ok) stepIfShown(quiet);
    ok = ok && writeLayerRecord(*doc, p);
    if (ok) stepIfShown(quiet);
    ok = ok && writeLineStyleRecord(*doc, p);
    if (ok) stepIfShown(quiet);
    ok = ok && writeDefaultRecords(*doc, p, !quiet);
    ok = ok && writeDraftingTables(*doc, p, !quiet);
    ok = ok && writeSiteRecords(*doc, p);
    ok = ok && writeOwnerRecord(p);
    ok = ok && writeClosingRecords(*doc, p);
    if (ok) stepIfShown(quiet);
    *total = bytesWritten;
    return ok;
}

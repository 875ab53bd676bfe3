/*
 * Writes the current document as a terrain-model file or a bare record stream, and owns the
 * program-wide state that the reader shares. writeDocumentFile prepares that state and the site
 * model, then writeLibraryPartSections runs the sections in file order. Each section advances
 * writePosition and fills its directory slot in memory, so the next one knows where it starts. The
 * SITE stream is gone through twice, once to count its bytes and once to write them. A failure or
 * a cancel stops the sections, but the cleanup in writeDocumentFile still runs.
 */
#include <algorithm>
#include <cstring>

#include "records/record_codec.h"
#include "database/document_services.h"
#include "database/site_boundary.h"
#include "docfile/drawing_section.h"
#include "docfile/library_part.h"
#include "docfile/record_stream.h"
#include "platform/alerts.h"
#include "platform/file_object.h"
#include "database/engine_services.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model_open.h"

namespace {

LibraryPartState state;

using Result = PartWriteResult;

// The part's extent: the site boundary's stored extent pulled in by its
// margin in x and y, with the document's elevation range; all zero without
// a site boundary.
void computeLibraryPartExtent(double extent[6]) {
    std::fill(extent, extent + 6, 0.0);
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0, zmin = 0, zmax = 0, margin = 0;
    if (!siteExtentWithElevations(xmin, ymin, xmax, ymax, zmin, zmax)) return;
    // The margin comes off both sides: a stored range of 0 to 100 with a margin of 5 becomes 5 to
    // 95.
    if (siteExtentHalfMargin(margin)) {
        xmin += margin;
        ymin += margin;
        xmax -= margin;
        ymax -= margin;
    }
    // The call above groups x and y before z; the stored extent keeps each corner's three
    // coordinates together.
    const double values[6] = {xmin, ymin, zmin, xmax, ymax, zmax};
    std::copy(values, values + 6, extent);
}

// One progress step between the parts of the write; false on a cancel.
bool progressTick() { return modelProgressStep(); }

// Shows the progress; the poll's answer is not used.
void showProgress() {
    const ModelProgress& p = modelProgress();
    checkCancel(p.total, p.done);
}

Result resultOf(bool ok) { return ok ? Result::Written : Result::Failed; }

// A step that fails with 0 and is followed by a progress tick that may
// cancel.
Result stepThenTick(bool ok) {
    if (!ok) return Result::Failed;
    return progressTick() ? Result::Written : Result::Cancelled;
}

}  // namespace

LibraryPartState& libraryPartState() { return state; }

// ---- file access ----------------------------------------------------------------------------

bool writeExact(std::int32_t file, std::int32_t n, const void* bytes) {
    if (n < 0 || (n > 0 && !bytes)) return false;
    if (n == 0) return true;
    std::int32_t count = n;
    writeFile(file, count, bytes);
    return count == n;
}

bool writeHandleExact(std::int32_t file, std::int32_t n, Handle handle) {
    // More than the handle holds is refused, as the write would read past its block.
    if (!handle || n > getHandleSize(handle)) return false;
    return writeExact(file, n, handle->data);
}

bool seekExact(std::int32_t file, std::int32_t offset) {
    if (offset < 0) return false;
    std::int32_t at = offset;
    seekFileAbsolute(file, at);
    // Both the position handed back by the seek and the one the file reports must match the
    // offset.
    return at == offset && getFilePosition(file) == offset;
}

// ---- sections -------------------------------------------------------------------------------

void encodeSectionHeader(const SectionEntry& entry, std::uint8_t out[kSectionHeaderSize]) {
    RecordWriter w(out, kSectionHeaderSize, ByteOrder::Little);
    w.putZero(0, kSectionHeaderSize);
    w.putI32(0, entry.code);
    // The section carries its own mark, from which findSection takes the byte order of this
    // header.
    w.putI16(4, kPartMarkLittle);
    w.putI16(6, kPartFormatVersion);
    w.putI32(8, entry.length);
}

void setDirectorySlot(int slot, const SectionEntry& entry) {
    // Slot 19 ends at byte 320 and just fits a directory of 20 entries; a slot outside the handle
    // is ignored without an error.
    if (!state.directory || slot < 0 || (slot + 1) * kDirectoryEntrySize > getHandleSize(state.directory))
        return;
    RecordWriter w(static_cast<std::uint8_t*>(state.directory->data) + slot * kDirectoryEntrySize,
                   kDirectoryEntrySize, ByteOrder::Little);
    w.putZero(0, kDirectoryEntrySize);
    w.putI32(0, entry.code);
    w.putI32(4, entry.offset);
    w.putI32(8, entry.length);
    w.putU8(12, entry.flags);
}

bool writeSectionBytes(std::int32_t file, std::int32_t n, const void* bytes) {
    // The counters move only after a full write, so a failed one leaves them as they were.
    if (!writeExact(file, n, bytes)) return false;
    state.writePosition += n;
    state.sectionLength += n;
    return true;
}

bool beginDeferredSection(std::int32_t file, std::int32_t& start) {
    static const std::uint8_t zeros[kSectionHeaderSize] = {};
    // Taken before the place-holder is written, which itself goes through writeSectionBytes and so
    // counts in the length. A section started at 384 with 100 bytes of contents ends with length
    // 116 and writePosition 500.
    start = state.writePosition;
    state.sectionLength = 0;
    return writeSectionBytes(file, kSectionHeaderSize, zeros);
}

bool finishDeferredSection(std::int32_t file, int slot, std::int32_t code, std::uint8_t flags,
                           std::int32_t start) {
    const SectionEntry entry{code, start, state.sectionLength, flags};
    setDirectorySlot(slot, entry);
    std::uint8_t head[kSectionHeaderSize];
    encodeSectionHeader(entry, head);
    // The header overwrites bytes already counted, so it goes through writeExact and leaves
    // writePosition alone. The last seek returns to the end of the section, where the next one
    // must start.
    return seekExact(file, start) && writeExact(file, kSectionHeaderSize, head) &&
           seekExact(file, state.writePosition);
}

// ---- state ----------------------------------------------------------------------------------

void beginLibraryPartIo(bool libraryPart) {
    setModelTolerance();
    setupModelProgress(0, libraryPart);
    state.writePosition = 0;
    state.sectionLength = 0;
    std::memset(state.header, 0, sizeof state.header);
    // Handles still held from an earlier run are released before new ones take their place.
    endLibraryPartIo();
    state.directory = newHandle(kDirectorySize);
    state.streamBuffer = newHandle(kPartStreamBufferSize);
}

void endLibraryPartIo() {
    if (state.directory) disposeHandle(state.directory);
    if (state.streamBuffer) disposeHandle(state.streamBuffer);
    // Set to null so that a second call does nothing; beginLibraryPartIo relies on this when no
    // handles exist yet.
    state.directory = nullptr;
    state.streamBuffer = nullptr;
}

void getLibraryPartProgress(std::int32_t& total, std::int32_t& done) {
    total = modelProgress().total;
    done = modelProgress().done;
}

// ---- header, directory and SITE -------------------------------------------------------------

bool writeLibraryPartHeader(std::int32_t file) {
    std::memset(state.header, 0, sizeof state.header);
    RecordWriter w(state.header, kPartHeaderSize, ByteOrder::Little);
    w.putI16(0, kPartMarkLittle);
    w.putI16(2, kPartFormatVersion);
    // One byte longer than the title field, so that a 32-character title still has a zero for
    // strlen. The field covers bytes 4 to 35 and the entry count follows at 36.
    char title[kPartTitleSize + 1] = {};
    copyDocumentTitle(title, sizeof title);
    // The first 32 bytes of the title; a title that fills them has no zero.
    w.putBytes(4, title, std::strlen(title));
    w.putI32(36, kDirectoryEntries);
    w.putI32(40, kCodeSymbol);
    w.putI32(44, kCodeCreator);
    w.putI32(48, kCodeHead);
    w.putI32(52, kDirectoryOffset);
    w.putI32(56, kDirectorySize);
    if (!writeExact(file, kPartHeaderSize, state.header)) return false;
    state.writePosition += kPartHeaderSize;
    return true;
}

bool writeSectionDirectory(std::int32_t file) {
    if (!writeHandleExact(file, kDirectorySize, state.directory)) return false;
    // Also added when the finished directory is written over the place-holder. writePosition then
    // no longer marks the end of the file, which is harmless only because no section follows.
    state.writePosition += kDirectorySize;
    return true;
}

bool writeSiteSection(std::int32_t file, bool libraryPart, bool quiet) {
    ModelProgress& progress = modelProgress();
    // The stream's progress refreshes every 8 x divisor records: kept where
    // that product fits an int.
    const int divisor = std::clamp(progress.stepA, 1, 1 << 20);
    state.sectionLength = 0;
    // The first pass yields the stream's length, so the SITE header can be written complete, with
    // no seek back as in a deferred section.
    if (!serializeSiteModel(state.streamBuffer, 0, progress.done, divisor, &progress.counter,
                            &state.sectionLength, quiet))
        return false;
    const std::int32_t counted = state.sectionLength;
    if (!quiet) {
        progressTick();
        showProgress();
    }
    if (libraryPart) {
        // The offset is that of the section header, not of the stream behind it. A counted stream
        // of 5000 bytes gives a length of 5016.
        const SectionEntry entry{kCodeSite, state.writePosition, counted + kSectionHeaderSize, 0};
        setDirectorySlot(kSlotSite, entry);
        std::uint8_t head[kSectionHeaderSize];
        encodeSectionHeader(entry, head);
        if (!writeExact(file, kSectionHeaderSize, head)) return false;
        state.writePosition += kSectionHeaderSize;
    }
    // The second pass counts again from zero, without the section header, so that its total can be
    // compared with the first.
    state.sectionLength = 0;
    if (!writeSiteModel(file, state.streamBuffer, 0, progress.done, divisor, &progress.counter,
                        &state.sectionLength, quiet))
        return false;
    state.writePosition += state.sectionLength;
    // The header already states the first count; if the second pass wrote another number of bytes,
    // the section would not match it and the write fails.
    return state.sectionLength == counted;
}

// ---- the write ------------------------------------------------------------------------------

PartWriteResult writeLibraryPartSections(std::int32_t file, bool libraryPart, bool quiet) {
    state.writePosition = 0;
    std::int32_t directoryPosition = 0;
    if (libraryPart) {
        // The faces of the terrain and the earthwork; without a model (result
        // 0) the 3D sections are written empty.
        const int balance = site3DModelOpen() ? computeEarthBalance(0, nullptr) : 0;
        // 2 is a cancel and 0 means no model; with other results the model's faces are there for
        // the 3D sections.
        if (balance == 2) return Result::Cancelled;
        setBinaryModelEmpty(balance == 0);
        if (!progressTick()) return Result::Cancelled;
        // The contour segments join the model it built.
        if (balance != 0 && collect3DContourLines() == Result::Cancelled) return Result::Cancelled;
        if (!progressTick()) return Result::Cancelled;
        // The sections in file order, each filling its directory slot: the
        // plan drawing, the parameters and scripts, the binary 3D sections
        // and the comment.
        bool (*const scripts[])(std::int32_t) = {writeParameterSection, writePropertySection,
                                                 write2DScriptSection, write3DScriptSection};
        Result r = stepThenTick(writeLibraryPartHeader(file));
        directoryPosition = state.writePosition;
        if (r == Result::Written) r = stepThenTick(writeSectionDirectory(file));
        // Returns a result of its own, so a cancel inside the drawing is passed on; the next line
        // only adds the progress tick.
        if (r == Result::Written) r = write2DDrawingSection(file);
        if (r == Result::Written) r = stepThenTick(true);
        // After a failure or cancel the remaining sections are not called, and r keeps the first
        // bad result.
        for (bool (*section)(std::int32_t) : scripts)
            if (r == Result::Written) r = stepThenTick(section(file));
        if (r == Result::Written) r = writeBinarySections(file);
        if (r == Result::Written) r = stepThenTick(writeCommentSection(file));
        if (r != Result::Written) return r;
    }
    if (!writeSiteSection(file, libraryPart, quiet)) return Result::Failed;
    if (!quiet) showProgress();
    if (!libraryPart) return Result::Written;
    // Must stay the last step: only now are the slots filled, and an earlier return leaves the
    // zero place-holder in the file.
    return resultOf(seekExact(file, directoryPosition) && writeSectionDirectory(file));
}

PartWriteResult writeDocumentFile(std::int32_t file, bool libraryPart, bool quiet) {
    computeLibraryPartExtent(state.libraryPartExtent);
    prepareOwnerStrings();
    beginLibraryPartIo(libraryPart);
    if (!quiet) {
        inputBarBeginProgress();
        ModelProgress& p = modelProgress();
        ++p.counter;
        // stepA is tested first, since a step of 0 would divide by zero. With a step of 10 the
        // progress shows when the counter reaches 10, 20 and so on.
        if (p.stepA > 0 && p.counter % p.stepA == 0) showProgress();
    }
    // The site model the 3D sections are taken from; when it cannot be
    // opened (a message said so) they are written empty.
    if (libraryPart) open3DModel(1);
    // The result is kept rather than returned at once, so that the model, the handles, the owner
    // strings and the input bar are released after a failure or cancel as well.
    const Result result = writeLibraryPartSections(file, libraryPart, quiet);
    if (result == Result::Written && !quiet) showProgress();
    if (libraryPart) close3DModel(1);
    endLibraryPartIo();
    releaseOwnerStrings();
    if (!quiet) {
        inputBarEndProgress();
        inputBarClearPrompt();
    }
    return result;
}

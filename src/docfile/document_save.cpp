/*
 * Saves the current document in two passes over the site model, first into a memory block and then
 * into the open global file, and accepts the result only if both totals agree. saveDocumentFile
 * hands this writer to writeFileInPlace as a callback and translates the outcome.
 */
#include "docfile/document_save.h"

#include <cstdint>
#include <string>

#include "database/document_record.h"
#include "docfile/record_stream.h"
#include "platform/file_object.h"

bool writeDocumentStream(bool quiet) {
    if (!currentDocument || !globalFile().isOpen()) return false;
    prepareOwnerStrings();
    Handle block = newHandle(kStreamBlockSize);
    int counter = 0;
    std::int32_t counted = 0;
    std::int32_t written = 0;
    bool ok = serializeSiteModel(block, 0, 0, 1, &counter, &counted, quiet);
    // The second pass has to start from the same counter value as the first.
    counter = 0;
    ok = ok && writeSiteModel(0, block, 0, 0, 1, &counter, &written, quiet);
    // The call stands before the && so that the flush runs even after a failed pass.
    ok = globalFile().flushToDisk() && ok;
    disposeHandle(block);
    releaseOwnerStrings();
    return ok && counted == written;
}

DocumentSaveResult saveDocumentFile(const char* path, bool quiet) {
    if (!path || !*path || !currentDocument) return DocumentSaveResult::CannotCreate;
    auto write = [](void* quiet) { return writeDocumentStream(*static_cast<bool*>(quiet)); };
    switch (writeFileInPlace(path, write, &quiet)) {
    case FileInPlaceResult::Written:
        return DocumentSaveResult::Saved;
    case FileInPlaceResult::CannotCreate:
        return DocumentSaveResult::CannotCreate;
    case FileInPlaceResult::WriteFailed:
        break;
    }
    return DocumentSaveResult::WriteFailed;
}

// Saving the current document as a record-stream file.
#pragma once

enum class DocumentSaveResult {
    Saved,
    CannotCreate,  // no temporary file could be made beside the target
    WriteFailed,   // a write fell short, the disk refused the data or the two passes disagreed
};

// Writes the record stream of the current document into the open global
// file and hands it to the disk. False when a write fell short, the disk
// refused the data or the two passes disagreed. The registered owner and
// organisation are read from the settings for the write and released after
// it. `quiet` is the autosave mode of the writer.
bool writeDocumentStream(bool quiet);

// Writes the current document to `path`.  The stream goes to a temporary
// file in the target's folder, is flushed to the disk and only then renamed
// over the target, so a failed save leaves the previous file as it was.
DocumentSaveResult saveDocumentFile(const char* path, bool quiet);

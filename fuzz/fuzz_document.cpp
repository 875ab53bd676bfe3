#include "fuzz_document.h"

#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "desktop/message_box.h"
#include "docfile/library_part.h"
#include "docfile/post_load.h"
#include "docfile/stream_reader.h"
#include "platform/file_object.h"
#include "platform/program_resources.h"

namespace {

void newDocumentContents() {
    initDocumentDatabase();
    createDefaultLayers();
    createDefaultLineStyles();
}

// The run's input file: a file in memory, so that writing an input costs no
// disk work (a file on disk truncated for every input made each input take
// milliseconds).  The reader opens it by its /proc name as any file.
struct InputFile {
    int fd = ::memfd_create("fuzz_input", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    ~InputFile() {
        if (fd >= 0) ::close(fd);
    }
    // The input is written over the last one, then the file is cut to its
    // size: the pages the last input filled are written again instead of
    // freed and taken anew.
    bool write(const std::uint8_t* data, std::size_t size) const {
        if (fd < 0) return false;
        std::size_t done = 0;
        while (done < size) {
            const ::ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<::off_t>(done));
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return ::ftruncate(fd, static_cast<::off_t>(size)) == 0;
    }
};

const InputFile& inputFile() {
    static const InputFile file;
    return file;
}

// Whether the last input reached the terrain model (true until an input
// was read).
bool terrainTouched = true;

// The record buffer the reader fills, kept from one input to the next: the
// reader grows it as a record needs and clears only the bytes of the record
// it reads, so a buffer an earlier input grew reads as a new one.  One that
// an input grew beyond this size is given back when the next input asks.
constexpr std::int32_t kKeptRecordBufferBytes = 64 * 1024;

Handle recordBuffer() {
    static Handle buffer = nullptr;
    if (buffer && getHandleSize(buffer) > kKeptRecordBufferBytes) {
        disposeHandle(buffer);
        buffer = nullptr;
    }
    if (!buffer) buffer = newHandle(16);
    return buffer;
}

}  // namespace

void setUpFuzzDocument() {
    static DocumentRecord* const doc = [] {
        ensureProgramResources();
        // Never freed: the run ends with the process.
        auto* d = new DocumentRecord;
        currentDocument = d;
        newDocumentContents();
        return d;
    }();
    currentDocument = doc;
}

const char* writeFuzzInputFile(const std::uint8_t* data, std::size_t size) {
    const InputFile& input = inputFile();
    return input.write(data, size) ? input.path.c_str() : nullptr;
}

bool readFuzzInput(const std::uint8_t* data, std::size_t size, bool postLoad) {
    terrainTouched = false;
    const char* path = writeFuzzInputFile(data, size);
    if (!path || openFile(path, -1, nullptr, true) != 0) return false;
    const bool ok = readDocumentRecords(0, recordBuffer(), getFileSize());
    const ReaderState& state = readerState();
    terrainTouched = state.terrainModelRead;
    if (ok && postLoad) {
        // The surface rebuild fills the model; the contour rebuild walks it,
        // and so do the contour finder and the elevation dimensions after
        // the shift by the file's elevation offset.
        const unsigned steps = postLoadSteps(state.fileVersion, state.contourSettingsSeen);
        if ((steps & (PostLoadStep::SurfaceRebuild | PostLoadStep::ContourRebuild)) != 0 ||
            state.elevationOffset != 0.0)
            terrainTouched = true;
        finishDocumentRead();
    } else if (ok) {
        abandonDocumentRead();
    }
    closeFile();
    return ok;
}

bool readFuzzPart(const std::uint8_t* data, std::size_t size) {
    // The stream of a part is read whole, post-load pass included.
    terrainTouched = true;
    const char* path = writeFuzzInputFile(data, size);
    return path && readDocumentFile(path, true);
}

void renewFuzzDocument() {
    // A model the input never reached is as new: it is kept as it is, and
    // one it reached is made new in place; so are the tables it never
    // reached.
    renewDocumentDatabase(!terrainTouched);
    createDefaultLayers();
    createDefaultLineStyles();
    terrainTouched = true;
    // The alerts of a damaged file are kept in a log; emptied for every
    // input, what one input allocates is released before the next.
    desktop::clearMessageBoxLog();
}

// Feeds arbitrary bytes to the document reader as a whole document file.
// Every input must end the read (success or failure) without a crash, a
// leak or a hang, and leave a document that can be released.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "docfile/stream_reader.h"
#include "platform/program_resources.h"

namespace {

std::string inputPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/docfile_fuzz_" + std::to_string(::getpid()) + ".rxq";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (ensureProgramResources(), true);
    (void)ready;
    static const std::string path = inputPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    DocumentRecord doc;
    currentDocument = &doc;
    initDocumentDatabase();
    createDefaultLayers();
    createDefaultLineStyles();
    openDocumentFile(path.c_str());
    releaseDocumentDatabase();
    currentDocument = nullptr;
    std::remove(path.c_str());
    return 0;
}

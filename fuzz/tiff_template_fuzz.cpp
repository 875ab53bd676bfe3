// Feeds arbitrary bytes to the raster template: the first byte chooses the
// TIFF loader (even) or the expander of the document's template code (odd);
// the rest is the TIFF file or the code block. Every input must end without
// a crash, a leak or a hang, and leave a document that can be released.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "desktop/backend.h"
#include "desktop/message_box.h"
#include "io/raster_template.h"
#include "io/template_code.h"
#include "platform/program_resources.h"

namespace {

std::string inputPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/tiff_template_fuzz_" + std::to_string(::getpid()) + ".tif";
}

void expandBlock(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> block(data, data + size);
    // The length the block claims, bounded as a template's bitmap is.
    const std::uint32_t length = codeUncompressedLength(block);
    if (length > (1u << 24)) return;
    std::vector<std::uint8_t> out(length);
    huffmanExpand(block, out.data(), out.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (ensureProgramResources(),
                               desktop::startDesktop(desktop::BackendKind::headless, {640, 480}), true);
    (void)ready;
    if (size == 0) return 0;
    if (data[0] & 1) {
        expandBlock(data + 1, size - 1);
        return 0;
    }
    static const std::string path = inputPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    DocumentRecord doc;
    currentDocument = &doc;
    initDocumentDatabase();
    openTemplate(path.c_str());
    releaseDocumentDatabase();
    currentDocument = nullptr;
    desktop::clearMessageBoxLog();
    std::remove(path.c_str());
    return 0;
}

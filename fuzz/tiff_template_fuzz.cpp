// Feeds arbitrary bytes to the raster template: the first byte chooses the
// TIFF loader (even) or the expander of the document's template code (odd);
// the rest is the TIFF file or the code block. Every input must end without
// a crash, a leak or a hang, and leave a document that can be released.
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/backend.h"
#include "fuzz_document.h"
#include "io/raster_template.h"
#include "docfile/template_code.h"
#include "platform/program_resources.h"

namespace {

void expandBlock(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> block(data, data + size);
    // The length the block claims, bounded as a template's bitmap is.
    const std::uint32_t length = codeUncompressedLength(block);
    if (length > (1u << 24)) return;
    // Of the exact length, so that a write past its end is caught, and left
    // unfilled: the expansion writes every byte it gives, and zeroing up to
    // 16 MB for every input is time the fuzzer does not spend on inputs.
    const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(length);
    huffmanExpand(block, out.get(), length);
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
    const char* path = writeFuzzInputFile(data + 1, size - 1);
    if (!path) return 0;
    setUpFuzzDocument();
    openTemplate(path);
    renewFuzzDocument();
    return 0;
}

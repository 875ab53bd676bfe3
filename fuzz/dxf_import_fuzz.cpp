// Feeds arbitrary bytes to the drawing-exchange kit's DXF reader and, when it
// loads them, to the drawing import's walk. The first byte chooses the answer
// to the 3D question and the length unit; the rest is the file. Every input
// must end the import without a crash, a leak or a hang, and leave a document
// that can be released.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "desktop/backend.h"
#include "desktop/message_box.h"
#include "io/dwg_import.h"
#include "io/transfer_units.h"
#include "platform/program_resources.h"

namespace {

std::string inputPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/dxf_import_fuzz_" + std::to_string(::getpid()) + ".dxf";
}

constexpr int kUnits[4] = {3, 1, 6, 11};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (ensureProgramResources(),
                               desktop::startDesktop(desktop::BackendKind::headless, {640, 480}), true);
    (void)ready;
    if (size == 0) return 0;
    static const std::string path = inputPath();
    const std::uint8_t mode = data[0];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    DocumentRecord doc;
    currentDocument = &doc;
    initDocumentDatabase();
    createDefaultLayers();
    createDefaultLineStyles();
    metresPerUnit = metresPerUnitOfLengthUnit(kUnits[(mode >> 1) & 3]);
    desktop::pushMessageBoxAnswer((mode & 1) ? desktop::IDYES : desktop::IDNO);
    DwgImport(path.c_str(), 3);
    desktop::clearMessageBoxAnswers();
    releaseDocumentDatabase();
    currentDocument = nullptr;
    desktop::clearMessageBoxLog();
    std::remove(path.c_str());
    return 0;
}

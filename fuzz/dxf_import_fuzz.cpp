// Feeds arbitrary bytes to the drawing-exchange kit's DXF reader and, when it
// loads them, to the drawing import's walk. The first byte chooses the answer
// to the 3D question and the length unit; the rest is the file. Every input
// must end the import without a crash, a leak or a hang, and leave a document
// that can be released.
#include <cstdint>

#include "desktop/backend.h"
#include "desktop/message_box.h"
#include "fuzz_document.h"
#include "io/dwg_import.h"
#include "io/transfer_units.h"
#include "platform/program_resources.h"

namespace {

constexpr int kUnits[4] = {3, 1, 6, 11};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (ensureProgramResources(),
                               desktop::startDesktop(desktop::BackendKind::headless, {640, 480}), true);
    (void)ready;
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const char* path = writeFuzzInputFile(data + 1, size - 1);
    if (!path) return 0;
    setUpFuzzDocument();
    metresPerUnit = metresPerUnitOfLengthUnit(kUnits[(mode >> 1) & 3]);
    desktop::pushMessageBoxAnswer((mode & 1) ? desktop::IDYES : desktop::IDNO);
    DwgImport(path, 3);
    desktop::clearMessageBoxAnswers();
    renewFuzzDocument();
    return 0;
}

// Feeds arbitrary bytes to the point-list import and the grid import. The
// first bytes choose the reader and the point-list settings (decimal and
// grouping characters, separators, column layout, length unit); the rest is
// the file. Every input must end the read without a crash, a leak or a hang,
// and leave a document that can be released.
#include <cstdint>

#include "desktop/backend.h"
#include "fuzz_document.h"
#include "io/grid_import.h"
#include "io/point_import.h"
#include "io/transfer_units.h"
#include "platform/program_resources.h"

namespace {

// Takes the settings off the front of the input: a mode byte (bit 0: grid,
// bits 1-3: length unit), decimal, grouping, a count and that many
// separators, a count and that many layout letters.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t take() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

PointListSettings settingsFrom(Input& in) {
    PointListSettings s;
    s.decimal = static_cast<char>(in.take());
    s.grouping = static_cast<char>(in.take());
    clearCharSet(s.separators);
    for (int n = in.take() % 16; n > 0; --n) addCharToSet(s.separators, in.take());
    for (int n = in.take() % 16; n > 0; --n) s.layout += static_cast<char>(in.take());
    return s;
}

constexpr int kUnits[8] = {0, 1, 3, 6, 10, 11, 12, 3};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (ensureProgramResources(),
                               desktop::startDesktop(desktop::BackendKind::headless, {640, 480}), true);
    (void)ready;
    Input in{data, size};
    const std::uint8_t mode = in.take();
    const PointListSettings settings = settingsFrom(in);
    const char* path = writeFuzzInputFile(in.data, in.size);
    if (!path) return 0;
    setUpFuzzDocument();
    metresPerUnit = metresPerUnitOfLengthUnit(kUnits[(mode >> 1) & 7]);
    if (mode & 1)
        importGridFile(path);
    else
        importPointTextFile(path, settings, "XYZ");
    renewFuzzDocument();
    return 0;
}

/*
 * Multiplies the system's page count by its page size and raises one alert when the known total is
 * too small.
 */
#include "planview/memory_check.h"

#include <unistd.h>

#include "platform/alerts.h"

namespace {
constexpr int kAlertOk = 2;
constexpr int kTextTooLittleMemory = 8056;
}  // namespace

std::uint64_t totalPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell; 0 then stands for unknown and keeps the check
    // silent.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void checkMinimumMemoryOf(std::uint64_t bytes) {
    if (bytes == 0) return;
    const double mib = static_cast<double>(bytes) / 1048576.0;
    if (mib < kMinimumMemoryMiB) alertFormatted(kAlertOk, kTextTooLittleMemory, kMinimumMemoryShownMB);
}

void checkMinimumMemory() { checkMinimumMemoryOf(totalPhysicalMemory()); }

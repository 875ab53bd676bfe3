// The start-up memory check warns below 63 MiB, naming 64 MB, and never
// stops anything.
#include <gtest/gtest.h>

#include "desktop/backend.h"
#include "desktop/message_box.h"
#include "planview/memory_check.h"
#include "platform/program_resources.h"

namespace dt = desktop;

namespace {

TEST(MemoryCheck, WarnsOnlyBelowSixtyThreeMebibytes) {
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {800, 600}));
    ensureProgramResources();
    constexpr std::uint64_t kMiB = 1048576;
    struct Case {
        std::uint64_t bytes;
        bool warns;
    };
    // The limit is exact to the byte: 63 * 1048576 is 66060288, so 66060287 bytes warn and
    // 66060288 do not. A size of zero must stay silent too, although it lies below the limit.
    const Case cases[] = {
        {62 * kMiB, true}, {63 * kMiB - 1, true}, {63 * kMiB, false}, {8192 * kMiB, false}, {0, false}};
    for (const Case& c : cases) {
        // Emptying the log for each case makes its size count this case's boxes only, and makes
        // front() this case's box.
        dt::clearMessageBoxLog();
        checkMinimumMemoryOf(c.bytes);
        ASSERT_EQ(dt::messageBoxLog().size(), c.warns ? 1u : 0u) << c.bytes;
        if (c.warns) {
            EXPECT_EQ(dt::messageBoxLog().front().text, "Lumbrix needs a minimum of 64 MB RAM.");
            EXPECT_NE(dt::messageBoxLog().front().style & dt::MB_ICONEXCLAMATION, 0u);
        }
    }
    // This machine has far more than that.
    EXPECT_GT(totalPhysicalMemory(), 63 * kMiB);
    dt::stopDesktop();
}

}  // namespace

// Runs a piece of work in a forked child that must finish within a bound:
// a run that hangs is killed and fails the test instead of holding up the
// whole suite. The bound is generous (the work is expected to take a small
// part of it) and grows under the sanitizers, which slow everything down.
// It counts the processor time the child has used, not the time on the
// clock: a child that shares a loaded machine gets a small share of a core
// and takes longer by the clock without being any nearer a hang. A child
// that hangs blocked, using no processor time, is caught by a backstop on
// the clock, which stretches with the test time factor.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "support/test_time.h"

namespace test_support {

#ifdef LUMBRIX_SANITIZED_BUILD
inline constexpr int kBoundScale = 5;
#else
inline constexpr int kBoundScale = 1;
#endif

// What a bounded child gave: whether it ended by itself within the bound,
// and the text it reported.
struct BoundedRun {
    bool finished = false;
    std::string report;
};

// The processor time (user and system) a live child has used, in seconds;
// a negative number where the system does not tell.
inline double childProcessorSeconds(pid_t child) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(child));
    std::FILE* file = std::fopen(path, "r");
    if (!file) return -1.0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The command name in parentheses may hold spaces: the fields are
    // counted from the last ')'. After it come the state (field 3) and, as
    // fields 14 and 15, the user and system times in clock ticks.
    const char* rest = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long user = 0, system = 0;
    if (!rest ||
        std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return -1.0;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<double>(user + system) / static_cast<double>(ticks) : -1.0;
}

// Runs work in a child process and returns its report; the child is killed
// once it has used `seconds` (times kBoundScale) of processor time without
// its end, or once five times that (stretched by the test time factor) has
// passed on the clock.
inline BoundedRun runBounded(const std::function<std::string()>& work, int seconds) {
    BoundedRun run;
    int channel[2];
    if (::pipe(channel) != 0) return run;
    const pid_t child = ::fork();
    if (child < 0) return run;
    if (child == 0) {
        ::close(channel[0]);
        const std::string report = work();
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(channel[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    const double processorBound = static_cast<double>(seconds) * kBoundScale;
    const auto deadline = test_time::deadlineAfter(std::chrono::seconds(5 * seconds * kBoundScale));
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (childProcessorSeconds(child) > processorBound) break;
        // Looks at the processor time again every quarter second.
        pollfd wait{channel[0], POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 250))) <= 0) continue;
        char piece[4096];
        const ssize_t n = ::read(channel[0], piece, sizeof piece);
        if (n > 0)
            run.report.append(piece, static_cast<std::size_t>(n));
        else
            open = false;  // the child closed its end: it is exiting
    }
    ::close(channel[0]);
    if (open) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.finished = !open && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

}  // namespace test_support

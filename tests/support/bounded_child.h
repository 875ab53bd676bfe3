// Runs a piece of work in a forked child that must finish within a bound:
// a run that hangs is killed and fails the test instead of holding up the
// whole suite. The bound is generous (the work is expected to take a small
// part of it) and grows under the sanitizers, which slow everything down.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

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

// Runs work in a child process and returns its report; the child is killed
// once `seconds` (times kBoundScale) have passed without its end.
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds * kBoundScale);
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd wait{channel[0], POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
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

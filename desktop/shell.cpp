#include "desktop/shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace desktop {

namespace {

// Children that were still running when shellOpen returned; reaped later so
// they do not stay behind as zombies.
std::vector<pid_t>& runningChildren() {
    static std::vector<pid_t> pids;
    return pids;
}

void reapFinished() {
    auto& pids = runningChildren();
    for (auto it = pids.begin(); it != pids.end();) {
        int status = 0;
        pid_t r = ::waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = pids.erase(it);
        else
            ++it;
    }
}

// How long to wait for xdg-open's answer before taking a still-running
// xdg-open as success.
constexpr auto kAnswerWait = std::chrono::seconds(5);

}  // namespace

bool shellOpen(const std::string& target) {
    reapFinished();
    if (target.empty()) return false;
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;

    auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // posix_spawnp may report a missing program only through the
            // child's exit status 127.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (r < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            runningChildren().push_back(pid);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace desktop

// An Xvfb server of a test's own, on the first free display number
// (-displayfd), for the tests that run the SDL2 backend in a real X server.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/test_time.h"

namespace xtest {

// True when an executable of that name is on PATH.
inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        struct stat st;
        if (!candidate.empty() && ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

class VirtualServer {
public:
    // Whether Xvfb is installed at all; a test without it is skipped.
    static bool available() { return onPath("Xvfb"); }

    // Starts the server with one screen of that geometry ("640x480x24").
    bool start(const char* screen = "640x480x24") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = test_time::deadlineAfter(std::chrono::seconds(20));
        while (std::chrono::steady_clock::now() < deadline) {
            if (poll(&p, 1, 200) <= 0) continue;
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0) break;
            if (c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    ~VirtualServer() { stop(); }
    const std::string& display() const { return display_; }

    // Points this process's X clients (SDL among them) at the server.
    void exportDisplay() const {
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The one server of a test program whose suites run the SDL2 backend in
// this process: SDL keeps its connection to the display it opened first, and
// a second server coming and going would take that connection away. Started
// (and exported as DISPLAY) on first use, stopped when the program ends; null
// when Xvfb is missing or did not start.
inline VirtualServer* programServer() {
    static VirtualServer server;
    static const bool started = [] {
        if (!VirtualServer::available() || !server.start("1024x768x24")) return false;
        server.exportDisplay();
        return true;
    }();
    return started ? &server : nullptr;
}

}  // namespace xtest

/*
 * Checks that shellOpen hands its target to xdg-open as one argument and turns the exit status
 * into success or failure. The fixture makes a temporary folder whose bin is the whole PATH;
 * installOpener writes a recording script there and recordedArgs reads back what it was given. A
 * test that wants an opener must install it before calling shellOpen. PATH belongs to the whole
 * process, so it is saved at the start and put back at the end.
 */
#include "desktop/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Puts a stand-in "xdg-open" first on PATH (and nothing else): it writes its
// arguments, each ended by a zero byte, into a file and exits with the status
// found in another file.
class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "lumbrix-shell-XXXXXX").string();
        std::vector<char> buf(templ.begin(), templ.end());
        // mkdtemp fills in the name in place, so it needs a writable copy with a closing zero.
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
        bin_ = dir_ + "/bin";
        fs::create_directory(bin_);
        out_ = dir_ + "/args";
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        ::setenv("PATH", bin_.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The exit status is written into the script itself, so a second call replaces both.
    void installOpener(int exitStatus) {
        std::string script = bin_ + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << out_ << "'\n"
                              << "exit " << exitStatus << "\n";
        ::chmod(script.c_str(), 0755);
    }

    // A zero byte cannot occur inside an argument, so tabs, quotes and spaces come back unchanged.
    // Without a record the list is empty.
    std::vector<std::string> recordedArgs() {
        std::ifstream in(out_, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string cur;
        for (char c : all) {
            if (c == '\0') {
                args.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        return args;
    }

    std::string dir_, bin_, out_, oldPath_;
};

TEST_F(ShellOpenTest, TargetReachesXdgOpenAsOneUntouchedArgument) {
    installOpener(0);
    const std::vector<std::string> targets = {
        "https://www.example.com/support?a=1&b=2",       "mailto:support@example.com?subject=Site plan",
        "https://x.example/; touch " + dir_ + "/pwned1", "https://x.example/$(touch " + dir_ + "/pwned2)",
        "https://x.example/`touch " + dir_ + "/pwned3`", "a  b\t'c' \"d\" | e > f",
    };
    for (const std::string& target : targets) {
        // Otherwise the record of the previous target could stand in for a call that ran nothing.
        fs::remove(out_);
        EXPECT_TRUE(desktop::shellOpen(target)) << target;
        EXPECT_EQ(recordedArgs(), std::vector<std::string>{target}) << target;
    }
    for (const char* name : {"pwned1", "pwned2", "pwned3", "f"})
        EXPECT_FALSE(fs::exists(dir_ + "/" + name)) << name << ": the target went through a shell";
}

TEST_F(ShellOpenTest, FailureStatusOfXdgOpenIsReported) {
    for (int status : {1, 2, 3, 4}) {
        installOpener(status);
        EXPECT_FALSE(desktop::shellOpen("https://www.example.com/")) << status;
        EXPECT_EQ(recordedArgs(), std::vector<std::string>{"https://www.example.com/"});
    }
}

TEST_F(ShellOpenTest, MissingXdgOpenIsReported) {
    EXPECT_FALSE(desktop::shellOpen("https://www.example.com/"));
}

TEST_F(ShellOpenTest, EmptyTargetRunsNothing) {
    installOpener(0);
    EXPECT_FALSE(desktop::shellOpen(""));
    // The script creates its record even without arguments, so a missing file shows that it never
    // ran.
    EXPECT_FALSE(fs::exists(out_));
}

}  // namespace
